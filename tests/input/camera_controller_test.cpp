// The battle camera on a headless scene, fed through the real devices and
// transmitter where the path matters, and called directly for the geometry.
#include "input/System_Camera_Controller.h"

#include <gtest/gtest.h>

#include <cmath>

#include "InputFixture.h"
#include "account/DB_User.h"
#include "platform/Camera.h"

namespace InputTest {
namespace {

using Tarnwick::Controller::System_Camera_Controller;
using Tarnwick::DB::DB_User;

constexpr float kTol = 1e-3f;

class CameraTest : public InputFixture {
protected:
    // The base comes first, as it builds the devices and the transmitter. Zero sensitivity is the
    // neutral setting, at which a pan of {4, 2} moves the rig by exactly 4 and 2; a test that
    // wants another value sets it before Make().
    void SetUp() override {
        InputFixture::SetUp();
        user.cameraSensitivity = {0, 0};
        user.cameraScroll = 0;
    }

    // The battle camera as the game builds it: one object that is both rig
    // and camera; with childCamera a separate camera hangs under the rig.
    System_Camera_Controller* Make(Vec3 rigPosition, Vec3 rigEuler = {}, float cameraSpeed = 4.0f,
                                   bool childCamera = false) {
        // The function configures the controller while the object is being instantiated, so its
        // limits and its user are in place before the first Frame(). The tables below are worked
        // out from the limits set here.
        Prefab prefab{"BattleCamera", [this, cameraSpeed, childCamera](GameObject& root) {
                          auto* c = root.AddComponent<System_Camera_Controller>();
                          if (childCamera) {
                              GameObject* cam = root.scene().CreateGameObject("Camera", &root.transform());
                              cam->AddComponent<Camera>();
                              c->cameraTransform = &cam->transform();
                          } else {
                              root.AddComponent<Camera>();
                          }
                          c->gameManager = [this] { return &user; };
                          c->cameraSpeed = cameraSpeed;
                          c->limitHeightsCamera = {2, 100};
                          c->limitPositionAxisX = {-40, 40};
                          c->limitPositionAxisZ = 50;
                          c->limitAngleCamera = {20, 80};
                          c->limitAxisY = 0.2f;
                      }};
        GameObject* rig = scene.Instantiate(prefab, rigPosition, Quat::Euler(rigEuler));
        return rig->GetComponent<System_Camera_Controller>();
    }
    // Make() fills in cameraTransform only for a separate camera and otherwise leaves that to the
    // controller, so the tests step a Frame() before they first call this.
    static Transform& Cam(System_Camera_Controller* c) { return *c->cameraTransform.get(); }
    // 50 × 0.02 s: every interpolation of the controller lands on its target.
    static constexpr float kExact = 50.0f;

    // The controller reaches this object through a pointer, so a test can change the profile after
    // Make() and see whether the camera follows.
    DB_User user;
};

// A starting height and z, then the band and the z expected after one frame. Across the table the
// rear limit is 5 × band - 15: band 6 starts at 15, band 3 at 0 and band 0 at -15.
struct BandCase {
    float height;
    float z;
    int band;
    float expectedZ;
};
class Bands : public CameraTest, public ::testing::WithParamInterface<BandCase> {};

// Make()'s default speed covers only a fraction of the way in a frame, so reaching the full limit
// after a single Frame() shows that the limit is applied at once and not approached. x and y must
// stay untouched.
TEST_P(Bands, TheLowerTheCameraTheFurtherForwardItStays) {
    const BandCase& c = GetParam();
    auto* cam = Make({3, c.height, c.z});
    Frame();
    EXPECT_EQ(cam->curLimitZ, c.band);
    Vec3 p = Cam(cam).position();
    EXPECT_NEAR(p.z, c.expectedZ, kTol);
    EXPECT_NEAR(p.x, 3.0f, kTol);
    EXPECT_NEAR(p.y, c.height, kTol);
}

// Most rows start behind their band's limit and are moved up to it. {40, 7} is already in front of
// -15 and keeps its z, while {12, 80} is too far forward and is brought back to
// limitPositionAxisZ, 50.
INSTANTIATE_TEST_SUITE_P(Heights, Bands,
                         ::testing::Values(BandCase{12, -3, 3, 0}, BandCase{4, 0, 6, 15}, BandCase{5, 0, 6, 15},
                                           BandCase{6, 0, 5, 10}, BandCase{10, 0, 4, 5}, BandCase{15, -20, 3, 0},
                                           BandCase{20, -20, 2, -5}, BandCase{30, -20, 1, -10},
                                           BandCase{50, -20, 0, -15}, BandCase{40, 7, 0, 7},
                                           BandCase{12, 80, 3, 50}));

TEST_F(CameraTest, AboveTheHighestBandTheBandStaysAsItWas) {
    auto* fresh = Make({0, 60, -40});
    Frame();
    EXPECT_EQ(fresh->curLimitZ, 0);
    EXPECT_NEAR(Cam(fresh).position().z, -15, kTol);

    auto* cam = Make({0, 12, 0});
    Frame();
    ASSERT_EQ(cam->curLimitZ, 3);
    // Height 60 lies above the bands, so band 3 with its limit of 0 stays in force and -3 is moved
    // to 0. Had the band changed to 0, -3 would have been well in front of -15 and stayed.
    Cam(cam).SetPosition({0, 60, -3});
    Frame();
    EXPECT_EQ(cam->curLimitZ, 3);
    EXPECT_NEAR(Cam(cam).position().z, 0, kTol);
}

TEST_F(CameraTest, LimitsMoveTheCameraAndPanningMovesTheRig) {
    user.cameraSensitivity = {0, 0};
    // With a separate camera the two corrections can be told apart: the limit moves the camera
    // from z -3 to 0 and leaves the rig at -3. The pan of 2 then takes the rig to -1 and the
    // camera, still 3 ahead, to 2.
    auto* cam = Make({0, 12, -3}, {}, kExact, true);
    Frame();
    EXPECT_NEAR(Cam(cam).position().z, 0, kTol);
    EXPECT_NEAR(cam->transform().position().z, -3, kTol);
    cam->SetActionCameraMove(true);
    cam->GetCameraInput({4, 2});
    EXPECT_NEAR(cam->transform().position().x, 4, kTol);
    EXPECT_NEAR(cam->transform().position().z, -1, kTol);
    EXPECT_NEAR(Cam(cam).position().z, 2, kTol);  // carried along by the rig
}

// The far side's camera hangs under a frame turned to face the other way:
// the same limits, pans and turn reset hold in that frame.
TEST_F(CameraTest, UnderATurnedSideFrameTheLimitsAndPansAreTheFramesOwn) {
    GameObject* side = scene.CreateGameObject("CameraSpace_1");
    side->transform().SetPositionAndRotation({0, 0, 97}, Quat::Euler(0, 180, 0));
    auto* cam = Make({0, 0, 0}, {}, kExact);
    // false keeps the local values instead of the world position; the next two lines then place
    // the camera in the side's own frame.
    cam->transform().SetParent(&side->transform(), false);
    cam->transform().localPosition = {0, 38, -40};
    cam->transform().localRotation = Quat::Euler(35, 0, 0);
    Frame();
    // Local z -40 is below the band-0 edge of -15: in the world that is z 112, facing -z.
    EXPECT_NEAR(cam->transform().localPosition.z, -15, kTol);
    EXPECT_NEAR(cam->transform().position().z, 112, kTol);
    EXPECT_NEAR(cam->transform().forward().z, -std::cos(35 * Tarnwick::Platform::Mathf::Deg2Rad), 1e-3f);
    cam->SetActionCameraMove(true);
    // Local z goes from -15 to -13, which in the turned frame is 97 + 13 = 110 in the world.
    cam->GetCameraInput({4, 2});
    // A pan to the frame's right and forwards is, in the world, to the left and towards -z.
    EXPECT_NEAR(cam->transform().localPosition.x, 4, kTol);
    EXPECT_NEAR(cam->transform().position().x, -4, kTol);
    EXPECT_NEAR(cam->transform().position().z, 110, kTol);
}

// z 20 lies in front of the rear limits of all bands and short of the forward limit of 50, so only
// the height is corrected.
TEST_F(CameraTest, TheHeightIsClampedToItsLimits) {
    auto* low = Make({0, 1, 20});
    auto* high = Make({0, 140, 20});
    Frame();
    EXPECT_NEAR(Cam(low).position().y, 2, kTol);
    EXPECT_NEAR(Cam(high).position().y, 100, kTol);
}

TEST_F(CameraTest, SensitivityScalesAMouseDragIntoAPan) {
    user.cameraSensitivity = {0.5f, 1.0f};
    auto* cam = Make({0, 20, 0}, {}, kExact);
    Frame();
    EXPECT_EQ(cam->userCameraSpeed, (Vec2{0.5f, 1.0f}));
    // The button is queued before the motion, so that the motion already counts as a drag when one
    // frame delivers both. The results fit a factor of 1 + 3 × sensitivity: 10 × 2.5 = 25 along x
    // and 10 × 4 = 40 along z.
    input.QueueMouseButton(mouse, MouseButton::Left, true);
    input.QueueMouseMotion(mouse, {0, 0}, {-10, -10});  // the transmitter reverses it to (10, 10)
    Frame();
    Vec3 rig = cam->transform().position();
    EXPECT_NEAR(rig.x, 25, kTol);
    EXPECT_NEAR(rig.y, 20, kTol);
    EXPECT_NEAR(rig.z, 40, kTol);
}

TEST_F(CameraTest, AProfileChangeOfSensitivityReachesTheCamera) {
    auto* cam = Make({0, 20, 0});
    Frame();
    // The setters are used here, not the fields, because they announce the change. No frame runs
    // before the checks, so the new values have to arrive through the events.
    user.SetCameraSensitivity({1, 0.25f});
    user.SetCameraScroll(0.75f);
    EXPECT_EQ(cam->userCameraSpeed, (Vec2{1, 0.25f}));
    EXPECT_EQ(cam->userScrollSpeed, 0.75f);
}

TEST_F(CameraTest, ADragOverTheInterfacePansNothingWhileTheWheelStillZooms) {
    auto* cam = Make({0, 20, 0}, {}, kExact);
    Frame();
    // Goes through the setter so that the camera is told; the assertion below makes sure the drag
    // is tested with the flag already in place.
    Oskan::Constants::SetEneringUI(true);
    ASSERT_TRUE(cam->enteringUI);
    input.QueueMouseButton(mouse, MouseButton::Left, true);
    input.QueueMouseMotion(mouse, {0, 0}, {-10, -10});
    Frame();
    EXPECT_NEAR(cam->transform().position().x, 0, kTol);
    EXPECT_NEAR(cam->transform().position().z, 0, kTol);

    input.QueueMouseScroll(mouse, {0, 120});
    Frame();
    Vec3 p = Cam(cam).position();
    EXPECT_NEAR(p.y, 18, kTol);  // scroll sensitivity 0: 2 lower and 1 forward
    EXPECT_NEAR(p.z, 1, kTol);
}

// Calls the controller directly, without the SetZoomingCamera(true) that the Zoom and Pitch tests
// give first.
TEST_F(CameraTest, ScrollWithoutZoomHeldDoesNothing) {
    auto* cam = Make({0, 20, 0}, {}, kExact);
    Frame();
    cam->GetScrollInput(1);
    EXPECT_NEAR(Cam(cam).position().y, 20, kTol);
}

struct ZoomCase {
    // Also used as the test's name, so it must be unique in its table and consist of letters,
    // digits and underscores.
    const char* label;
    float height;
    float scroll;
    float scrollSensitivity;
    float expectedHeight;
    float expectedZ;
};
class Zoom : public CameraTest, public ::testing::WithParamInterface<ZoomCase> {};

TEST_P(Zoom, AStepLowersAndMovesForwardUnlessItWouldReachALimit) {
    const ZoomCase& c = GetParam();
    user.cameraScroll = c.scrollSensitivity;
    auto* cam = Make({0, c.height, 20}, {}, kExact);
    Frame();
    cam->SetZoomingCamera(true);
    cam->GetScrollInput(c.scroll);
    Vec3 p = Cam(cam).position();
    EXPECT_NEAR(p.y, c.expectedHeight, kTol);
    EXPECT_NEAR(p.z, c.expectedZ, kTol);
}

// A scroll of 1 lowers the camera by 2 and moves it forward by 1; sensitivity 1 makes that 8 and
// 4, hence 12 and 24. A step that would touch a height limit is dropped whole: from 4 the target
// is 2, the limit itself, so neither height nor z changes. The same holds for 98 + 2 = 100.
INSTANTIATE_TEST_SUITE_P(
    Steps, Zoom,
    ::testing::Values(ZoomCase{"down", 20, 1, 0, 18, 21}, ZoomCase{"up", 20, -1, 0, 22, 19},
                      ZoomCase{"sensitive", 20, 1, 1, 12, 24},  // axis 4
                      ZoomCase{"reaches_low_limit", 4, 1, 0, 4, 20}, ZoomCase{"passes_low_limit", 3, 1, 0, 3, 20},
                      ZoomCase{"reaches_high_limit", 98, -1, 0, 98, 20}),
    [](const auto& info) { return std::string(info.param.label); });

struct PitchCase {
    const char* label;
    float height;
    float scroll;
    float expectedPitch;
};
class Pitch : public CameraTest, public ::testing::WithParamInterface<PitchCase> {};

TEST_P(Pitch, TiltsOnlyWhenTheAskedHeightIsAtMostEightyPercentOfTheTop) {
    const PitchCase& c = GetParam();
    auto* cam = Make({0, c.height, 20}, {45, 0, 0}, kExact);
    Frame();
    cam->SetZoomingCamera(true);
    cam->GetScrollInput(c.scroll);
    EXPECT_NEAR(Cam(cam).eulerAngles().x, c.expectedPitch, 1e-2f);
}

// A unit of scroll tilts by 1.6 degrees: 45 - 1.6 = 43.4, and -2 units give 48.2. The height asked
// for decides, not the present one: 82 - 2 = 80 still tilts, 83 - 2 = 81 does not. Twenty units
// would tilt to 13, below the lower limit of 20, so the pitch stays as it was.
INSTANTIATE_TEST_SUITE_P(Steps, Pitch,
                         ::testing::Values(PitchCase{"one_unit", 40, 1, 43.4f}, PitchCase{"up", 40, -2, 48.2f},
                                           PitchCase{"at_eighty_percent", 82, 1, 43.4f},
                                           PitchCase{"above_eighty_percent", 83, 1, 45.0f},
                                           PitchCase{"past_angle_limit", 40, 20, 45.0f}),
                         [](const auto& info) { return std::string(info.param.label); });

// Brings the angle into the range around zero, so that a left turn reported as 350 compares as
// -10.
float Yaw(const Transform& t) {
    float y = t.eulerAngles().y;
    return y > 180 ? y - 360 : y;
}

// The side limit is 40 either way. 35 + 10 would pass it, so the rig stays at 35 and the camera
// turns by 10 instead. At yaw 26 the turn limit is already passed and nothing moves. From -45 a
// drag of 2 still ends outside, at -43, and neither pans nor turns.
struct TurnCase {
    const char* label;
    float rigX;
    float dragX;
    float startYaw;  // of the camera before the drag
    float expectedYaw;
    float expectedRigX;
};
class Turn : public CameraTest, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(Turn, ADragPastTheSideLimitTurnsWithinTheLimit) {
    const TurnCase& c = GetParam();
    auto* cam = Make({c.rigX, 20, 0}, {30, 0, 0}, kExact);
    Frame();
    cam->SetActionCameraMove(true);
    // Set after the frame, because a frame without a drag turns the camera back towards straight
    // ahead and would spoil the starting yaw. The pitch of 30 matters too: a steep camera does not
    // turn.
    Cam(cam).SetRotation(Quat::Euler(30, c.startYaw, 0));
    cam->GetCameraInput({c.dragX, 0});
    EXPECT_NEAR(Yaw(Cam(cam)), c.expectedYaw, 1e-2f);
    EXPECT_NEAR(cam->transform().position().x, c.expectedRigX, kTol);
}

// limitAxisY 0.2 is about 23 degrees of turn.
INSTANTIATE_TEST_SUITE_P(Drags, Turn,
                         ::testing::Values(TurnCase{"inside_pans", 0, 10, 0, 0, 10},
                                           TurnCase{"right_past_limit", 35, 10, 0, 10, 35},
                                           TurnCase{"left_past_limit", -35, -10, 0, -10, -35},
                                           TurnCase{"right_at_turn_limit", 35, 10, 26, 26, 35},
                                           TurnCase{"left_at_turn_limit", -35, -10, -26, -26, -35},
                                           TurnCase{"outside_dragging_back", -45, 2, 0, 0, -45}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(CameraTest, RepeatedDragsPastTheLimitTurnUpToTheTurnLimit) {
    auto* cam = Make({35, 20, 0}, {30, 0, 0}, kExact);
    Frame();
    cam->SetActionCameraMove(true);
    // The limit is compared with the y part of the rotation, not with degrees. In steps of 10 the
    // yaw reaches 20, where y is about 0.17 and one more turn is allowed, and then 30, where y is
    // about 0.25 and the remaining drags change nothing.
    for (int i = 0; i < 10; ++i) cam->GetCameraInput({10, 0});
    float yaw = Yaw(Cam(cam));
    EXPECT_GT(yaw, 20.0f);
    EXPECT_LT(yaw, 35.0f);  // the last turn starts below the limit and ends at most one step past it
    EXPECT_GE(Cam(cam).rotation().y, 0.2f);
}

// The same rig position and drag turn the camera by 10 in the Turn table, where the pitch is 30;
// here only the pitch differs.
TEST_F(CameraTest, ASteepCameraDoesNotTurn) {
    auto* cam = Make({35, 20, 0}, {50, 0, 0}, kExact);
    Frame();
    cam->SetActionCameraMove(true);
    cam->GetCameraInput({10, 0});
    EXPECT_NEAR(Yaw(Cam(cam)), 0, 1e-2f);
}

TEST_F(CameraTest, WithoutADragTheTurnDriftsBackToStraightAhead) {
    auto* cam = Make({0, 20, 0}, {30, 20, 0});  // speed 4 at 0.02 s: 2 × 0.08 = 0.16 of the way
    Frame();
    EXPECT_NEAR(Yaw(Cam(cam)), 20 * (1 - 0.16f), 0.05f);
    Frame();
    // The share is taken from what is left, not from the start: 20 becomes 16.8 and then 14.11.
    EXPECT_NEAR(Yaw(Cam(cam)), 20 * (1 - 0.16f) * (1 - 0.16f), 0.05f);
    EXPECT_NEAR(Cam(cam).eulerAngles().x, 30, 0.05f);  // the pitch is kept
    // A mouse movement with no button held does the same.
    Cam(cam).SetRotation(Quat::Euler(30, 20, 0));
    input.QueueMouseMotion(mouse, {0, 0}, {3, 0});
    pump.Drain();  // only the input update, not the frame's own reset
    EXPECT_NEAR(Yaw(Cam(cam)), 20 * (1 - 0.16f), 0.05f);
    EXPECT_NEAR(cam->transform().position().x, 0, kTol);
}

TEST_F(CameraTest, ADestroyedCameraNoLongerListens) {
    auto* cam = Make({0, 20, 0}, {}, kExact);
    Frame();
    GameObject* rig = &cam->gameObject();
    scene.Destroy(rig);
    // Destruction takes effect during this frame; neither cam nor rig may be used after it.
    Frame();
    ASSERT_EQ(scene.Find("BattleCamera(Clone)"), nullptr);
    EXPECT_EQ(Input_Transmitting::OnChangeCameraDelta_Event.ListenerCount(), 0u);
    EXPECT_EQ(user.OnChangeCameraSensitivityEvent.ListenerCount(), 0u);
    // With the camera gone, raising these events must reach nobody. There is nothing to compare:
    // the test passes if the calls return.
    Input_Transmitting::ChangeActionCameraMove(true);
    Input_Transmitting::ChangeCameraDelta({5, 5});
    Oskan::Constants::SetEneringUI(false);
}

// Halfway between the axes the direction is at 45 degrees and the length is 15, so x and z are
// each 15 × √0.5. A factor of 3 is held to 1 and gives the end vector. Parallel vectors have no
// angle between them, so only the length changes.
TEST(VectorSlerp, InterpolatesDirectionByAngleAndLengthLinearly) {
    Vec3 half = System_Camera_Controller::SlerpVector({10, 0, 0}, {0, 0, 20}, 0.5f);
    EXPECT_NEAR(half.x, 15 * std::sqrt(0.5f), 1e-4f);
    EXPECT_NEAR(half.z, 15 * std::sqrt(0.5f), 1e-4f);
    Vec3 clamped = System_Camera_Controller::SlerpVector({10, 0, 0}, {0, 0, 20}, 3.0f);
    EXPECT_NEAR(clamped.z, 20, 1e-4f);
    Vec3 same = System_Camera_Controller::SlerpVector({1, 2, 3}, {2, 4, 6}, 0.5f);
    EXPECT_NEAR(same.y, 3, 1e-4f);
    // Opposite vectors leave the plane of the turn open, so only what holds for any choice is
    // checked: the length stays 5 and the halfway point is perpendicular to x.
    Vec3 opposite = System_Camera_Controller::SlerpVector({5, 0, 0}, {-5, 0, 0}, 0.5f);
    EXPECT_NEAR(opposite.magnitude(), 5, 1e-4f);
    EXPECT_NEAR(opposite.x, 0, 1e-4f);
}

}  // namespace
}  // namespace InputTest
