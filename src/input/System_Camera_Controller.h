#pragma once
// The battle camera. The component sits on the rig: drags pan the rig, and
// past the sideways limits turn the camera a little; zoom steps lower and
// raise the camera and tilt it when low. Every frame the camera is kept in a
// box whose near edge moves forward as the camera gets lower, and with no
// drag held its turn drifts back to straight ahead.
//
// Positions, limits and rotations are those relative to the parent of the
// rig and the camera: a battle camera under a parent placed and turned at its
// side of the battlefield keeps one set of limits for either side, with z
// pointing at the enemy. Without a parent they are world values.
//
// Positions, limits and rotations are taken in the frame of the rig's parent:
// a battle camera under a parent placed and turned at its side of the field
// keeps one set of limits for either side, with z towards the enemy. Without
// a parent they are world values.
//
// Rotations are computed from the rig's rotation and applied to the camera,
// so turns and tilts only accumulate when the camera is the rig itself: the
// battle camera is one object carrying Platform::Camera and this component,
// and an unset cameraTransform means that object.
#include <array>
#include <cstdint>
#include <functional>

#include "account/DB_User.h"
#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/Math.h"
#include "platform/TransformRef.h"

namespace Tarnwick::Controller {

using Platform::Vec2;

class System_Camera_Controller : public Platform::Component {
public:
    // The game manager's current user, asked whenever settings are applied
    // (null while there is none).
    using CurrentUser = std::function<DB::DB_User*()>;

    Platform::TransformRef cameraTransform;
    CurrentUser gameManager;
    float cameraSpeed = 4.0f;
    bool enteringUI = false;
    Vec2 userCameraSpeed;
    float userScrollSpeed = 0.0f;
    Vec2 limitAngleCamera{20.0f, 80.0f};
    Vec2 limitHeightsCamera{5.0f, 50.0f};
    Vec2 limitPositionAxisX{-40.0f, 40.0f};
    float limitPositionAxisZ = 40.0f;
    float limitAxisY = 0.2f;
    std::array<float, 7> limitZ{-15, -10, -5, 0, 5, 10, 15};
    std::array<std::int32_t, 7> cameraHeightLimitZ{50, 30, 20, 15, 10, 7, 5};
    std::int32_t curLimitZ = 0;
    float deltaSpeed = 0.0f;
    bool actionCameraMove = false;
    bool zoomingCamera = false;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    void SetUserCameraSpeed(Vec2 value);
    void SetUserScrollSpeed(float value);
    void EnteringUI(bool entering);
    void SetActionCameraMove(bool action);
    void SetZoomingCamera(bool action);
    void GetCameraInput(Vec2 inputDelta);
    void GetScrollInput(float inputDelta);

    // Interpolates direction by angle and length linearly, t clamped to [0, 1].
    static Platform::Vec3 SlerpVector(Platform::Vec3 a, Platform::Vec3 b, float t);

private:
    void ZoomScroll(float axis);
    void ResetTurn();
    DB::DB_User* CurrentUserOrNull() const { return gameManager ? gameManager() : nullptr; }

    Platform::Subscriptions subscriptions_;
};

}  // namespace Tarnwick::Controller
