/*
 * Connects the actions of a JSON input asset to shared static state and events. Install finds the
 * actions and subscribes a callback to each phase of interest; Enable and Disable are separate
 * calls that do nothing until a controller is installed. A callback converts its reading and hands
 * it to a setter, which stores the value before raising the matching event, so handlers can also
 * read the stored state. Device changes skip that state and are passed on as hub values.
 */
#include "input/Input_Transmitting.h"

#include <charconv>
#include <filesystem>

#include "platform/DataDir.h"

namespace Tarnwick::Input {

using Oskan::Constants;
using Platform::InputActionAsset;
using CallbackContext = Platform::InputAction::CallbackContext;

namespace {
Oskan::InputDeviceChange ToHub(Platform::InputDeviceChange change) {
    using P = Platform::InputDeviceChange;
    using H = Oskan::InputDeviceChange;
    switch (change) {
        case P::Added: return H::Added;
        case P::Removed: return H::Removed;
        case P::Disconnected: return H::Disconnected;
        case P::Reconnected: return H::Reconnected;
        case P::Enabled: return H::Enabled;
        case P::Disabled: return H::Disabled;
        case P::UsageChanged: return H::UsageChanged;
        case P::ConfigurationChanged: return H::ConfigurationChanged;
    }
    // Reached only by a value that no case names.
    return H::ConfigurationChanged;
}
}  // namespace

MyTouchController::MyTouchController(Platform::InputSystem& system, std::string_view json,
                                     const std::string& fileName)
    : MyTouchController(InputActionAsset::FromJson(system, json, fileName), fileName) {}

MyTouchController::MyTouchController(std::unique_ptr<InputActionAsset> asset, const std::string& fileName)
    : asset_(std::move(asset)) {
    Platform::DataErrors errors(fileName);
    auto find = [&](const char* map, const char* action) {
        InputAction* a = asset_->FindAction(std::string(map) + "/" + action);
        // A missing action is recorded rather than thrown at once, so the remaining lookups still
        // run and one error can report them together.
        if (!a) errors.Add(std::string("maps.") + map + ".actions." + action, "action is missing");
        return a;
    };
    // These groups are filled by position, so each list must follow the field order of its struct.
    // Touch starts with Move, but Mouse starts with Scroll.
    Touch = {find("Touch", "Move"), find("Touch", "Scroll"), find("Touch", "Touch")};
    Mouse = {find("Mouse", "Scroll"), find("Mouse", "Move"), find("Mouse", "MoveAction")};
    Key = {find("Key", "MoveKey"), find("Key", "UpDown"), find("Key", "Numbers"), find("Key", "Cancel"),
           find("Key", "Enter")};
    // Must stay after the last lookup: it stops construction before a null action can reach
    // AttachCallbacks.
    errors.ThrowIfAny();
}

std::unique_ptr<MyTouchController> MyTouchController::Load(Platform::InputSystem& system, const std::string& path) {
    std::string fileName = std::filesystem::path(path).filename().string();
    return std::make_unique<MyTouchController>(InputActionAsset::LoadFile(system, path), fileName);
}

std::string MyTouchController::DefaultPath() { return Platform::DataDir() + "/input_actions.json"; }

void Input_Transmitting::Install(Platform::InputSystem& system, Platform::Cursor& cursor,
                                 const std::string& actionsPath) {
    Install(MyTouchController::Load(system, actionsPath), system, cursor);
}

void Input_Transmitting::Install(std::unique_ptr<MyTouchController> wrapper, Platform::InputSystem& system,
                                 Platform::Cursor& cursor) {
    // Drops the previous installation first; otherwise its device subscription would remain and
    // one change would be reported twice.
    Uninstall();
    controller = std::move(wrapper);
    // Only the address is kept, so the cursor must outlive the installation or be released by
    // Uninstall.
    cursor_ = &cursor;
    callbacks_.Add(system.onDeviceChange.Subscribe(
        [](const std::string& device, Platform::InputDeviceChange change) {
            deviceChange.Raise(device, ToHub(change));
        }));
    // Needs the controller set above, which it dereferences without a check.
    AttachCallbacks();
}

void Input_Transmitting::Uninstall() {
    // Subscriptions go before the controller, because it owns the actions whose events they are
    // attached to.
    callbacks_.Clear();
    controller.reset();
    cursor_ = nullptr;
}

void Input_Transmitting::Enable() {
    if (controller) controller->Enable();
}

void Input_Transmitting::Disable() {
    if (controller) controller->Disable();
}

void Input_Transmitting::AttachCallbacks() {
    auto& c = *controller;
    // Keeps every subscription in callbacks_, so that Uninstall can end them together.
    auto on = [](Platform::Event<const CallbackContext&>& phase, auto fn) { callbacks_.Add(phase.Subscribe(fn)); };

    // Touch scroll is scaled down ten times more than the mouse wheel below: a reading of 600
    // gives 0.5 here and 5 there.
    on(c.Touch.Scroll->performed, [](const CallbackContext& ctx) { ChangeScrollMouse(ctx.ReadValue<float>() / 1200.0f); });
    // The negative divisor reverses the drag as well as scaling it: (10, -5) becomes (-2, 1). The
    // mouse version only reverses it, to (-10, 5).
    on(c.Touch.Move->performed, [](const CallbackContext& ctx) { ChangeCameraDelta(ctx.ReadValue<Platform::Vec2>() / -5.0f); });
    on(c.Touch.Touch->started, [](const CallbackContext&) { ChangeActionCameraMove(true); });
    on(c.Touch.Touch->canceled, [](const CallbackContext&) { ChangeActionCameraMove(false); });

    // The wheel drives the same up/down flag as the UpDown keys, besides sending its scroll
    // amount.
    on(c.Mouse.Scroll->started, [](const CallbackContext&) { ChangeCameraUpDown(true); });
    on(c.Mouse.Scroll->performed, [](const CallbackContext& ctx) { ChangeScrollMouse(ctx.ReadValue<float>() / 120.0f); });
    on(c.Mouse.Scroll->canceled, [](const CallbackContext&) { ChangeCameraUpDown(false); });
    on(c.Mouse.Move->performed, [](const CallbackContext& ctx) { ChangeCameraDelta(ctx.ReadValue<Platform::Vec2>() / -1.0f); });
    on(c.Mouse.MoveAction->started, [](const CallbackContext&) { ChangeActionCameraMove(true); });
    on(c.Mouse.MoveAction->canceled, [](const CallbackContext&) { ChangeActionCameraMove(false); });

    on(c.Key.Numbers->performed, [](const CallbackContext& ctx) {
        // The key's name is its digit: keys 1 to 5 give 0 to 4.
        if (!ctx.control) return;
        const std::string& name = ctx.control->name();
        int n = 0;
        auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), n);
        // The whole name must be a number: "3" sends 2, while "3a" stops the parse early and sends
        // nothing.
        if (ec == std::errc{} && end == name.data() + name.size()) ChangeNumberKey(n - 1);
    });
    on(c.Key.UpDown->started, [](const CallbackContext&) { ChangeCameraUpDown(true); });
    on(c.Key.UpDown->canceled, [](const CallbackContext&) { ChangeCameraUpDown(false); });
    // Only the performed phase is needed for Cancel and Enter, since their setters lower the flag
    // themselves.
    on(c.Key.Cancel->performed, [](const CallbackContext&) { SetCancel(true); });
    on(c.Key.Enter->performed, [](const CallbackContext&) { SetEnter(true); });
}

// Does not compare with the stored number, so pressing the same key again notifies handlers again.
void Input_Transmitting::ChangeNumberKey(std::int32_t number) {
    numberKey = number;
    OnChangeNumberKey_Event.Raise(number);
}

void Input_Transmitting::ChangeCameraDelta(Platform::Vec2 delta) {
    cameraDelta = delta;
    OnChangeCameraDelta_Event.Raise(delta);
}

void Input_Transmitting::ChangeScrollMouse(float delta) {
    scrollMouse = delta;
    OnChangeScrollMouse_Event.Raise(delta);
}

void Input_Transmitting::ChangeActionCameraMove(bool action) {
    actionCameraMove = action;
    // Handlers are notified before the cursor conditions are read, so a menu state they change
    // here decides whether the pointer is captured.
    OnChangeActionCameraMove_Event.Raise(action);
    // A desktop drag in battle captures the pointer; touch has no cursor.
    if (cursor_ && !Constants::mobilePlatform && !Constants::enteringUI &&
        Constants::typeMenuState == Oskan::TypeMenuState::gameMenu) {
        cursor_->visible = !action;
        cursor_->lockState = action ? Platform::CursorLockMode::Locked : Platform::CursorLockMode::None;
    }
}

void Input_Transmitting::ChangeCameraUpDown(bool action) {
    cameraUpDown = action;
    OnChangeCameraUpDwon_Event.Raise(action);
}

// The flag is a pulse, up only while the event is raised. Code that polls it later reads false and
// must use the event instead.
void Input_Transmitting::SetCancel(bool value) {
    cancel = value;
    OnCancel_Event.Raise(value);
    cancel = false;
}

void Input_Transmitting::SetEnter(bool value) {
    enter = value;
    OnEnter_Event.Raise(value);
    // Passed on after the event but before the flag drops, so enter still holds the value during
    // this call.
    Constants::SetEnterInput(value);
    enter = false;
}

}  // namespace Tarnwick::Input
