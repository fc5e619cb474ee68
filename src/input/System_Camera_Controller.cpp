/*
 * Pans, zooms and turns the battle view from input events and keeps it within its limits. Awake
 * hooks the handlers to the static events, and the drag and zoom flags some of them set decide
 * what a later delta does. Update computes deltaSpeed, the step the drag and scroll handlers
 * interpolate by, so a delta arriving before the first Update has a step of zero. The handlers
 * refuse steps that leave the limits, while Update clamps the camera's position. Limits are tested
 * in the frame of the rig's parent, and results are converted back before they are written.
 */
#include "input/System_Camera_Controller.h"

#include <cmath>

#include "account/Constants.h"
#include "input/Input_Transmitting.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"

namespace Tarnwick::Controller {

using Platform::Quat;
using Platform::Vec3;
using Input::Input_Transmitting;

namespace {

// Positions and rotations in the frame of the rig's parent (the battle space
// of one side); without a parent, world values.
struct Space {
    const Platform::Transform* frame;
    explicit Space(const Platform::Transform& rig) : frame(rig.parent()) {}
    Vec3 In(Vec3 world) const { return frame ? frame->InverseTransformPoint(world) : world; }
    Vec3 Out(Vec3 p) const { return frame ? frame->TransformPoint(p) : p; }
    // For a unit quaternion the conjugate is the inverse, so this strips the parent's rotation and
    // Out restores it. The parent's factor must stay on the left in both.
    Quat In(Quat world) const { return frame ? frame->rotation().conjugate() * world : world; }
    Quat Out(Quat q) const { return frame ? frame->rotation() * q : q; }
};

}  // namespace

void System_Camera_Controller::Awake() {
    // Without a camera of its own the rig is the camera: then every turn and
    // tilt builds on the last one, which is what lets the view drift back.
    if (!cameraTransform) cameraTransform = &transform();
    // gameManager has to be set before Awake, or changes to the user's settings are not followed.
    if (DB::DB_User* user = CurrentUserOrNull()) {
        subscriptions_.Add(user->OnChangeCameraSensitivityEvent.Subscribe([this](Vec2 v) { SetUserCameraSpeed(v); }));
        subscriptions_.Add(user->OnChangeCameraScrollEvent.Subscribe([this](float v) { SetUserScrollSpeed(v); }));
    }
    subscriptions_.Add(Oskan::Constants::OnChangeEnteringUI_Event.Subscribe([this](bool v) { EnteringUI(v); }));
    subscriptions_.Add(Input_Transmitting::OnChangeCameraDelta_Event.Subscribe([this](Vec2 d) { GetCameraInput(d); }));
    subscriptions_.Add(Input_Transmitting::OnChangeScrollMouse_Event.Subscribe([this](float s) { GetScrollInput(s); }));
    subscriptions_.Add(
        Input_Transmitting::OnChangeActionCameraMove_Event.Subscribe([this](bool a) { SetActionCameraMove(a); }));
    subscriptions_.Add(Input_Transmitting::OnChangeCameraUpDwon_Event.Subscribe([this](bool a) { SetZoomingCamera(a); }));
}

void System_Camera_Controller::Start() {
    SetUserCameraSpeed(userCameraSpeed);
    SetUserScrollSpeed(userScrollSpeed);
}

// The handlers capture this and the static events outlive the component, so they must be detached
// here.
void System_Camera_Controller::OnDestroy() { subscriptions_.Clear(); }

// The argument is ignored: the event only signals a change, and the value is read from the current
// user. Without a user the old speed stays.
void System_Camera_Controller::SetUserCameraSpeed(Vec2 /*value*/) {
    if (DB::DB_User* user = CurrentUserOrNull()) userCameraSpeed = user->cameraSensitivity;
}

void System_Camera_Controller::SetUserScrollSpeed(float /*value*/) {
    if (DB::DB_User* user = CurrentUserOrNull()) userScrollSpeed = user->cameraScroll;
}

void System_Camera_Controller::EnteringUI(bool entering) { enteringUI = entering; }
void System_Camera_Controller::SetActionCameraMove(bool action) { actionCameraMove = action; }
void System_Camera_Controller::SetZoomingCamera(bool action) { zoomingCamera = action; }

void System_Camera_Controller::Update() {
    // With the default speed 4 and a frame of 0.02 s this is 0.08: a pan covers 8 percent of its
    // way per call, turns and zoom steps 16 percent.
    deltaSpeed = scene().time.deltaTime * cameraSpeed;
    Platform::Transform* cam = cameraTransform.get();
    if (!cam) return;

    const Space space(transform());
    const Vec3 before = space.In(cam->position());
    Vec3 p = before;
    if (p.y < limitHeightsCamera.x) p.y = limitHeightsCamera.x;
    if (p.y > limitHeightsCamera.y) p.y = limitHeightsCamera.y;
    // The last band whose upper height the camera does not exceed; above
    // every band the band stays as it was.
    for (int i = 0; i < static_cast<int>(cameraHeightLimitZ.size()); ++i)
        if (p.y <= static_cast<float>(cameraHeightLimitZ[static_cast<std::size_t>(i)])) curLimitZ = i;
    // With the default bands, height 12 last matches index 3 (upper height 15), so the near edge
    // is 0; at height 5 it is index 6 and 15.
    float nearZ = limitZ[static_cast<std::size_t>(curLimitZ)];
    if (p.z < nearZ) p.z = nearZ;
    if (p.z > limitPositionAxisZ) p.z = limitPositionAxisZ;
    if (!(p == before)) cam->SetPosition(space.Out(p));

    if (!actionCameraMove) ResetTurn();
}

// Aims at the rig's own pitch and roll with yaw 0, so only the sideways turn fades.
void System_Camera_Controller::ResetTurn() {
    Platform::Transform* cam = cameraTransform.get();
    if (!cam) return;
    const Space space(transform());
    Quat rig = space.In(transform().rotation());
    Vec3 e = rig.eulerAngles();
    cam->SetRotation(space.Out(Quat::Slerp(rig, Quat::Euler(e.x, 0.0f, e.z), 2.0f * deltaSpeed)));
}

void System_Camera_Controller::GetCameraInput(Vec2 inputDelta) {
    // A sensitivity of 0 leaves the drag as it is, 1 makes it four times as large.
    Vec2 d{inputDelta.x * (1.0f + 3.0f * userCameraSpeed.x), inputDelta.y * (1.0f + 3.0f * userCameraSpeed.y)};
    if (enteringUI) return;
    if (!actionCameraMove) {
        ResetTurn();
        return;
    }
    Platform::Transform* cam = cameraTransform.get();
    Platform::Transform& rig = transform();
    const Space space(rig);
    Vec3 p = space.In(rig.position());
    Quat rigRotation = space.In(rig.rotation());
    Vec3 e = rigRotation.eulerAngles();
    float a = p.x + d.x;
    // Panning needs the new x strictly inside the limits. From x 38 a drag of 3 gives 41, past 40,
    // so the rig stays put, z included, and the turn below is tried.
    if (limitPositionAxisX.x < a && a < limitPositionAxisX.y) {
        rig.SetPosition(space.Out(SlerpVector(p, Vec3{a, p.y, p.z + d.y}, deltaSpeed)));
        return;
    }
    if (!cam) return;
    Quat q = space.In(cam->rotation());
    // These are quaternion components, not degrees: for a pure tilt x is the sine of half the
    // angle, so 0.3 is about 35 degrees, and a steeper camera does not turn.
    if (q.x > 0.3f) return;
    bool turnLeft = d.x < 0 && a < limitPositionAxisX.x && q.y > -limitAxisY;
    bool turnRight = d.x > 0 && a > limitPositionAxisX.y && q.y < limitAxisY;
    if (turnLeft || turnRight)
        cam->SetRotation(space.Out(Quat::Slerp(rigRotation, Quat::Euler(e.x, e.y + d.x, e.z), 2.0f * deltaSpeed)));
}

void System_Camera_Controller::GetScrollInput(float inputDelta) {
    if (!zoomingCamera) return;
    ZoomScroll(inputDelta * (1.0f + 3.0f * userScrollSpeed));
}

void System_Camera_Controller::ZoomScroll(float axis) {
    Platform::Transform* cam = cameraTransform.get();
    if (!cam) return;
    const Space space(transform());
    Vec3 c = space.In(cam->position());
    // Scrolling by 1 at height 20 aims at height 18 and one unit further forward; a step that
    // would reach a height limit is dropped whole.
    float h = c.y - 2.0f * axis;
    if (limitHeightsCamera.x < h && h < limitHeightsCamera.y)
        cam->SetPosition(space.Out(SlerpVector(c, Vec3{c.x, h, c.z + axis}, 2.0f * deltaSpeed)));
    // Tilting starts at height 40 by default and is tested apart from the move, so it can go on
    // when the height step was refused.
    if (h <= 0.8f * limitHeightsCamera.y) {
        Quat rig = space.In(transform().rotation());
        Vec3 e = rig.eulerAngles();
        float pitch = e.x - 1.6f * axis;
        if (limitAngleCamera.x < pitch && pitch < limitAngleCamera.y)
            cam->SetRotation(space.Out(Quat::Slerp(rig, Quat::Euler(pitch, e.y, e.z), 2.0f * deltaSpeed)));
    }
}

Vec3 System_Camera_Controller::SlerpVector(Vec3 a, Vec3 b, float t) {
    t = Platform::Mathf::Clamp01(t);
    float la = a.magnitude(), lb = b.magnitude();
    // A vector of almost no length has no direction to turn, and dividing by its length would
    // fail.
    if (la < 1e-6f || lb < 1e-6f) return Vec3::Lerp(a, b, t);
    Vec3 ua = a / la, ub = b / lb;
    float cosTheta = Platform::Mathf::Clamp(Vec3::Dot(ua, ub), -1.0f, 1.0f);
    float theta = std::acos(cosTheta);
    float length = la + (lb - la) * t;
    // Nearly equal directions would divide by a sine close to zero below, so they are blended
    // linearly.
    if (theta < 1e-4f) return (ua + (ub - ua) * t).normalized() * length;
    Vec3 dir;
    if (Platform::Mathf::PI - theta < 1e-4f) {
        // Opposite directions: turn about any axis square to the start.
        Vec3 axis = Vec3::Cross(ua, std::fabs(ua.x) < 0.9f ? Vec3::right() : Vec3::up()).normalized();
        dir = Quat::AngleAxis(theta * t * Platform::Mathf::Rad2Deg, axis) * ua;
    } else {
        // From (2,0,0) to (0,4,0) at t 0.5 both weights are 0.707 and the length is 3, giving
        // about (2.12, 2.12, 0).
        float s = std::sin(theta);
        dir = ua * (std::sin((1.0f - t) * theta) / s) + ub * (std::sin(t * theta) / s);
    }
    return dir.normalized() * length;
}

}  // namespace Tarnwick::Controller
