#pragma once
// The static input transmitter: turns the callbacks of the "MyGameController"
// action set into a few game values, each with a change event. Camera, HUD
// and menus listen to these events and never to devices.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "account/Constants.h"
#include "platform/Cursor.h"
#include "platform/Event.h"
#include "platform/InputSystem.h"
#include "platform/Math.h"

namespace Tarnwick::Input {

using Platform::InputAction;

// The action-set wrapper: builds the set from its JSON text and finds every
// action by map and action name.
class MyTouchController {
public:
    // Throws Platform::DataError for bad JSON and for any missing action.
    MyTouchController(Platform::InputSystem& system, std::string_view json, const std::string& fileName);
    MyTouchController(std::unique_ptr<Platform::InputActionAsset> asset, const std::string& fileName);
    static std::unique_ptr<MyTouchController> Load(Platform::InputSystem& system,
                                                   const std::string& path = DefaultPath());
    static std::string DefaultPath();

    Platform::InputActionAsset& asset() const { return *asset_; }
    void Enable() { asset_->Enable(); }
    void Disable() { asset_->Disable(); }

    struct TouchActions {
        InputAction* Move;
        InputAction* Scroll;
        InputAction* Touch;
    };
    struct MouseActions {
        InputAction* Scroll;
        InputAction* Move;
        InputAction* MoveAction;
    };
    struct KeyActions {
        InputAction* MoveKey;
        InputAction* UpDown;
        InputAction* Numbers;
        InputAction* Cancel;
        InputAction* Enter;
    };
    TouchActions Touch{};
    MouseActions Mouse{};
    KeyActions Key{};

private:
    std::unique_ptr<Platform::InputActionAsset> asset_;
};

class Input_Transmitting {
public:
    Input_Transmitting() = delete;

    static inline std::int32_t numberKey = 0;
    static inline Platform::Vec2 cameraDelta;
    static inline float scrollMouse = 0.0f;
    static inline bool actionCameraMove = false;
    static inline bool cameraUpDown = false;
    static inline bool cancel = false;
    static inline bool enter = false;

    static inline Platform::Event<std::int32_t> OnChangeNumberKey_Event;
    static inline Platform::Event<Platform::Vec2> OnChangeCameraDelta_Event;
    static inline Platform::Event<float> OnChangeScrollMouse_Event;
    static inline Platform::Event<bool> OnChangeActionCameraMove_Event;
    static inline Platform::Event<bool> OnChangeCameraUpDwon_Event;
    static inline Platform::Event<bool> OnCancel_Event;
    static inline Platform::Event<bool> OnEnter_Event;

    static inline std::unique_ptr<MyTouchController> controller;

    // The input system's device notifications in the hub's form, for
    // Oskan::Constants::SetKeyboardLayouts; fed while installed.
    static inline Oskan::InputDeviceChangeEvent deviceChange;

    // Creates the action set and attaches the callbacks. The system and the
    // cursor must outlive the installation (or Uninstall must come first);
    // a second Install replaces the first.
    static void Install(Platform::InputSystem& system, Platform::Cursor& cursor,
                        const std::string& actionsPath = MyTouchController::DefaultPath());
    static void Install(std::unique_ptr<MyTouchController> wrapper, Platform::InputSystem& system,
                        Platform::Cursor& cursor);
    static void Uninstall();
    static void Enable();
    static void Disable();

    static void ChangeNumberKey(std::int32_t number);
    static void ChangeCameraDelta(Platform::Vec2 delta);
    static void ChangeScrollMouse(float delta);
    static void ChangeActionCameraMove(bool action);
    static void ChangeCameraUpDown(bool action);
    static void SetCancel(bool value);
    static void SetEnter(bool value);

private:
    static void AttachCallbacks();
    static inline Platform::Cursor* cursor_ = nullptr;
    static inline Platform::Subscriptions callbacks_;
};

}  // namespace Tarnwick::Input
