#pragma once
// Input actions over keyboard, mouse and touchscreen devices.
//
// The window (or a test) feeds device events with the Queue* calls; Update()
// applies them in order and runs the action callbacks. Update first returns
// the relative controls (mouse delta and scroll, touch deltas) to zero, so a
// wheel notch or a drag step is a value for one update only. Attached to a
// MainThreadQueue, the system schedules its own updates there, which puts the
// callbacks into the scene's pump phase.
//
// Phases: a value action starts and performs when its control leaves zero,
// performs on every change and cancels when it returns to zero; a button
// action (or any action with the "Press" interaction) starts and performs when
// pressed past 0.5 and cancels when released; a pass-through action performs
// on every change of any bound control. Of several bound controls the most
// actuated one drives the action. Disabling an action in progress cancels it;
// removing a device first releases all of its controls.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DataError.h"
#include "Event.h"
#include "MainThreadQueue.h"
#include "Math.h"

namespace Tarnwick::Platform {

// Key names as binding paths spell them ("<Keyboard>/numpadEnter").
#define TARNWICK_INPUT_KEYS(K_)                                                                              \
    K_(A, "a") K_(B, "b") K_(C, "c") K_(D, "d") K_(E, "e") K_(F, "f") K_(G, "g") K_(H, "h") K_(I, "i") K_(J, "j")     \
    K_(K, "k") K_(L, "l") K_(M, "m") K_(N, "n") K_(O, "o") K_(P, "p") K_(Q, "q") K_(R, "r") K_(S, "s") K_(T, "t")     \
    K_(U, "u") K_(V, "v") K_(W, "w") K_(X, "x") K_(Y, "y") K_(Z, "z")                                             \
    K_(Digit0, "0") K_(Digit1, "1") K_(Digit2, "2") K_(Digit3, "3") K_(Digit4, "4") K_(Digit5, "5")               \
    K_(Digit6, "6") K_(Digit7, "7") K_(Digit8, "8") K_(Digit9, "9")                                             \
    K_(Space, "space") K_(Enter, "enter") K_(Tab, "tab") K_(Backquote, "backquote") K_(Quote, "quote")           \
    K_(Semicolon, "semicolon") K_(Comma, "comma") K_(Period, "period") K_(Slash, "slash")                       \
    K_(Backslash, "backslash") K_(LeftBracket, "leftBracket") K_(RightBracket, "rightBracket")                 \
    K_(Minus, "minus") K_(Equals, "equals") K_(Escape, "escape") K_(Backspace, "backspace")                     \
    K_(LeftShift, "leftShift") K_(RightShift, "rightShift") K_(LeftAlt, "leftAlt") K_(RightAlt, "rightAlt")     \
    K_(LeftCtrl, "leftCtrl") K_(RightCtrl, "rightCtrl") K_(LeftMeta, "leftMeta") K_(RightMeta, "rightMeta")     \
    K_(ContextMenu, "contextMenu") K_(UpArrow, "upArrow") K_(DownArrow, "downArrow")                           \
    K_(LeftArrow, "leftArrow") K_(RightArrow, "rightArrow") K_(Insert, "insert") K_(Delete, "delete")           \
    K_(Home, "home") K_(End, "end") K_(PageUp, "pageUp") K_(PageDown, "pageDown") K_(CapsLock, "capsLock")       \
    K_(NumLock, "numLock") K_(PrintScreen, "printScreen") K_(ScrollLock, "scrollLock") K_(Pause, "pause")       \
    K_(Numpad0, "numpad0") K_(Numpad1, "numpad1") K_(Numpad2, "numpad2") K_(Numpad3, "numpad3")                 \
    K_(Numpad4, "numpad4") K_(Numpad5, "numpad5") K_(Numpad6, "numpad6") K_(Numpad7, "numpad7")                 \
    K_(Numpad8, "numpad8") K_(Numpad9, "numpad9") K_(NumpadEnter, "numpadEnter")                               \
    K_(NumpadDivide, "numpadDivide") K_(NumpadMultiply, "numpadMultiply") K_(NumpadPlus, "numpadPlus")         \
    K_(NumpadMinus, "numpadMinus") K_(NumpadPeriod, "numpadPeriod") K_(NumpadEquals, "numpadEquals")           \
    K_(F1, "f1") K_(F2, "f2") K_(F3, "f3") K_(F4, "f4") K_(F5, "f5") K_(F6, "f6") K_(F7, "f7") K_(F8, "f8")         \
    K_(F9, "f9") K_(F10, "f10") K_(F11, "f11") K_(F12, "f12")

enum class Key : int {
#define TARNWICK_KEY_ENUM(id, text) id,
    TARNWICK_INPUT_KEYS(TARNWICK_KEY_ENUM)
#undef TARNWICK_KEY_ENUM
};
std::string_view KeyName(Key key);
std::optional<Key> KeyFromName(std::string_view name);

enum class MouseButton { Left, Right, Middle, Forward, Back };
enum class TouchPhase { Began, Moved, Ended, Canceled };
enum class DeviceLayout { Keyboard, Mouse, Touchscreen };
std::string_view LayoutName(DeviceLayout layout);
std::optional<DeviceLayout> LayoutFromName(std::string_view name);

enum class InputDeviceChange {
    Added,
    Removed,
    Disconnected,
    Reconnected,
    Enabled,
    Disabled,
    UsageChanged,
    ConfigurationChanged,
};

using DeviceId = std::uint32_t;
inline constexpr int kMaxTouches = 10;

enum class ControlKind { Button, Axis, Vector2 };

class InputDevice;

// One readable value of a device: a button, an axis or a 2-D vector.
class InputControl {
public:
    InputControl(const InputDevice& device, std::string path, ControlKind kind, int slotX, int slotY, bool relative,
                 int index);

    const std::string& name() const { return name_; }  // last path segment, e.g. "3" or "y"
    const std::string& path() const { return path_; }  // within the device, e.g. "touch0/delta/y"
    ControlKind kind() const { return kind_; }
    const InputDevice& device() const { return device_; }
    bool relative() const { return relative_; }
    int index() const { return index_; }

    float ReadFloat() const;
    Vec2 ReadVector2() const;
    float magnitude() const;

private:
    friend class InputDevice;
    friend struct StateChange;
    float Slot(const std::vector<float>& state, int s) const { return s < 0 ? 0.0f : state[static_cast<std::size_t>(s)]; }
    const InputDevice& device_;
    std::string path_;
    std::string name_;
    ControlKind kind_;
    int slotX_, slotY_;
    bool relative_;
    int index_;
};

class InputDevice {
public:
    InputDevice(DeviceId id, DeviceLayout layout, std::string name);
    InputDevice(const InputDevice&) = delete;
    InputDevice& operator=(const InputDevice&) = delete;

    DeviceId id() const { return id_; }
    DeviceLayout layout() const { return layout_; }
    const std::string& name() const { return name_; }
    const InputControl* TryGetControl(std::string_view path) const;
    const std::vector<std::unique_ptr<InputControl>>& allControls() const { return controls_; }
    const std::vector<float>& state() const { return state_; }

    // Whether a control of this path exists on every device of the layout.
    static bool LayoutHasControl(DeviceLayout layout, std::string_view path, ControlKind* kind = nullptr);

private:
    friend class InputSystem;
    void AddControl(std::string path, ControlKind kind, int slotX, int slotY = -1, bool relative = false);
    void BuildKeyboard();
    void BuildMouse();
    void BuildTouchscreen();

    DeviceId id_;
    DeviceLayout layout_;
    std::string name_;
    std::vector<float> state_;
    std::vector<char> relativeSlot_;
    std::vector<std::unique_ptr<InputControl>> controls_;
    std::map<std::string, const InputControl*, std::less<>> byPath_;
    // Touch bookkeeping: which finger holds each touch slot; the primary slot.
    std::vector<std::int64_t> fingerOfSlot_;
    int primarySlot_ = -1;
};

// What one device event changed; actions read old and new values from it.
struct StateChange {
    const InputDevice* device = nullptr;
    std::vector<float> oldState;
    std::vector<char> written;
    bool Changed(const InputControl& c) const;
};

class InputSystem;
class InputActionMap;
class InputActionAsset;

enum class InputActionType { Value, Button, PassThrough };
enum class InputActionPhase { Disabled, Waiting, Started, Performed, Canceled };

// A binding as the action set spells it.
struct InputBinding {
    std::string name;
    std::string path;
    std::string interactions;
    std::string processors;
    std::string groups;
    std::string action;
    bool isComposite = false;
    bool isPartOfComposite = false;
};

struct InputControlScheme {
    struct DeviceRequirement {
        std::string devicePath;
        bool isOptional = false;
        bool isOR = false;
    };
    std::string name;
    std::string bindingGroup;
    std::vector<DeviceRequirement> devices;
};

class InputAction {
public:
    struct CallbackContext {
        InputAction* action = nullptr;
        InputActionPhase phase = InputActionPhase::Waiting;
        const InputControl* control = nullptr;  // valid during the callback
        Vec2 value;
        template <typename T>
        T ReadValue() const;
        bool started() const { return phase == InputActionPhase::Started; }
        bool performed() const { return phase == InputActionPhase::Performed; }
        bool canceled() const { return phase == InputActionPhase::Canceled; }
    };

    InputAction(InputActionMap& map, std::string name, InputActionType type, std::string expectedControlType,
                bool pressInteraction);
    ~InputAction();
    InputAction(const InputAction&) = delete;
    InputAction& operator=(const InputAction&) = delete;

    Event<const CallbackContext&> started;
    Event<const CallbackContext&> performed;
    Event<const CallbackContext&> canceled;

    const std::string& name() const { return name_; }
    InputActionType type() const { return type_; }
    const std::string& expectedControlType() const { return expectedControlType_; }
    bool hasPressInteraction() const { return press_; }
    InputActionMap& actionMap() const { return map_; }

    void Enable();
    void Disable();
    bool enabled() const { return enabled_; }
    InputActionPhase phase() const { return phase_; }
    bool IsInProgress() const { return phase_ == InputActionPhase::Started || phase_ == InputActionPhase::Performed; }
    template <typename T>
    T ReadValue() const;
    // The control that drove the last callback, while its device exists.
    const InputControl* activeControl() const;

private:
    friend class InputActionMap;
    friend class InputActionAsset;
    friend class InputSystem;
    struct Part {
        int partIndex;  // up, down, left, right / negative, positive
        DeviceLayout layout;
        std::string controlPath;
        std::string groups;
    };
    struct Entry {
        int bindingIndex;  // in the map's binding list
        bool composite = false;
        int compositeKind = 0;  // 2: 2-D vector, 1: 1-D axis
        DeviceLayout layout = DeviceLayout::Keyboard;
        std::string controlPath;
        std::string groups;
        std::vector<Part> parts;
    };
    struct Source {
        int entry;
        const InputControl* control;
        Vec2 value;
        float magnitude;
        bool changed;
        bool composite;
    };
    void Evaluate(const StateChange* change);
    std::vector<Source> CollectSources(const StateChange* change) const;
    bool IsDriver(const Source& s) const;
    void SetDriver(const Source& s);
    void Fire(InputActionPhase phase, const InputControl* control);
    InputSystem* system() const;

    InputActionMap& map_;
    std::string name_;
    InputActionType type_;
    std::string expectedControlType_;
    bool press_;
    std::vector<Entry> entries_;
    bool enabled_ = false;
    InputActionPhase phase_ = InputActionPhase::Disabled;
    Vec2 value_;
    int driverEntry_ = -1;
    DeviceId driverDevice_ = 0;
    int driverControl_ = -1;
    std::shared_ptr<InputAction*> cell_;
};

template <>
inline float InputAction::CallbackContext::ReadValue<float>() const { return value.x; }
template <>
inline Vec2 InputAction::CallbackContext::ReadValue<Vec2>() const { return value; }
template <>
inline float InputAction::ReadValue<float>() const { return value_.x; }
template <>
inline Vec2 InputAction::ReadValue<Vec2>() const { return value_; }

class InputActionMap {
public:
    InputActionMap(InputActionAsset& asset, std::string name) : asset_(asset), name_(std::move(name)) {}
    InputActionMap(const InputActionMap&) = delete;
    InputActionMap& operator=(const InputActionMap&) = delete;

    const std::string& name() const { return name_; }
    InputActionAsset& asset() const { return asset_; }
    const std::vector<std::unique_ptr<InputAction>>& actions() const { return actions_; }
    const std::vector<InputBinding>& bindings() const { return bindings_; }
    InputAction* FindAction(std::string_view actionName) const;
    void Enable();
    void Disable();

private:
    friend class InputActionAsset;
    InputActionAsset& asset_;
    std::string name_;
    std::vector<std::unique_ptr<InputAction>> actions_;
    std::vector<InputBinding> bindings_;
};

// A named set of action maps loaded from JSON text. Bound to one input
// system for its whole life; the system may end first.
class InputActionAsset {
public:
    // Throws DataError ("file: path.to.field: problem") listing every problem.
    static std::unique_ptr<InputActionAsset> FromJson(InputSystem& system, std::string_view json,
                                                      const std::string& fileName);
    static std::unique_ptr<InputActionAsset> LoadFile(InputSystem& system, const std::string& path);

    ~InputActionAsset();
    InputActionAsset(const InputActionAsset&) = delete;
    InputActionAsset& operator=(const InputActionAsset&) = delete;

    const std::string& name() const { return name_; }
    const std::vector<std::unique_ptr<InputActionMap>>& actionMaps() const { return maps_; }
    const std::vector<InputControlScheme>& controlSchemes() const { return schemes_; }
    InputActionMap* FindActionMap(std::string_view mapName) const;
    // "Map/Action", or an action name searched in every map.
    InputAction* FindAction(std::string_view nameOrPath) const;
    void Enable();
    void Disable();

    // Restricts the live bindings to one binding group; bindings without a
    // group stay live under any mask. Empty: every binding is live.
    void SetBindingMask(std::optional<std::string> group) { bindingMask_ = std::move(group); }
    const std::optional<std::string>& bindingMask() const { return bindingMask_; }
    bool BindingLive(const std::string& groups) const;

private:
    friend class InputAction;
    explicit InputActionAsset(InputSystem& system);
    InputSystem* system() const;

    std::weak_ptr<InputSystem*> system_;
    std::string name_;
    std::vector<std::unique_ptr<InputActionMap>> maps_;
    std::vector<InputControlScheme> schemes_;
    std::optional<std::string> bindingMask_;
};

class InputSystem {
public:
    InputSystem();
    ~InputSystem();
    InputSystem(const InputSystem&) = delete;
    InputSystem& operator=(const InputSystem&) = delete;

    // Device name and kind of change, raised right after the change.
    Event<const std::string&, InputDeviceChange> onDeviceChange;

    // An empty name gives the layout's name, numbered when taken ("Mouse1").
    DeviceId AddDevice(DeviceLayout layout, std::string name = {});
    // Releases the device's controls (cancelling what they drive), then removes it.
    bool RemoveDevice(DeviceId id);
    const InputDevice* GetDevice(DeviceId id) const;
    std::vector<const InputDevice*> devices() const;

    // Device events; unknown devices and devices of another layout are ignored.
    // Mouse events that the window system makes up from touches must not be
    // fed: the touchscreen already reports them.
    void QueueKey(DeviceId keyboard, Key key, bool pressed);
    void QueueMouseButton(DeviceId mouse, MouseButton button, bool pressed);
    // Position in pixels from the bottom-left corner; delta with y up.
    void QueueMouseMotion(DeviceId mouse, Vec2 position, Vec2 delta);
    // Wheel units, 120 per notch; positive y turns away from the user.
    void QueueMouseScroll(DeviceId mouse, Vec2 scroll);
    // fingerId: any number that stays the same for one finger's touch.
    void QueueTouch(DeviceId touchscreen, std::int64_t fingerId, TouchPhase phase, Vec2 position,
                    Vec2 delta = {});
    std::size_t queuedEvents() const { return queue_.size(); }

    // Resets the relative controls, then applies the events queued so far.
    void Update();
    // Schedules Update on this queue whenever there is something to do.
    void ScheduleUpdatesOn(MainThreadQueue* queue);

private:
    friend class InputAction;
    friend class InputActionAsset;
    enum class EventKind { Key, MouseButton, MouseMotion, MouseScroll, Touch };
    struct QueuedEvent {
        QueuedEvent(EventKind k, DeviceId d) : kind(k), device(d) {}
        EventKind kind;
        DeviceId device;
        int code = 0;
        bool pressed = false;
        std::int64_t finger = 0;
        TouchPhase touchPhase = TouchPhase::Began;
        Vec2 position, delta;
    };
    using Writes = std::vector<std::pair<int, float>>;
    InputDevice* Find(DeviceId id) const;
    Writes TranslateTouch(InputDevice& d, const QueuedEvent& e);
    void Apply(InputDevice& d, const Writes& writes);
    void Enqueue(QueuedEvent e);
    void RequestUpdate();
    void DoRemove(DeviceId id);
    void Register(InputAction& action);
    void Unregister(InputAction& action);
    std::vector<const InputDevice*> DevicesOf(DeviceLayout layout) const;

    std::shared_ptr<InputSystem*> self_;
    std::vector<std::unique_ptr<InputDevice>> devices_;
    DeviceId nextId_ = 1;
    std::vector<QueuedEvent> queue_;
    std::vector<std::shared_ptr<InputAction*>> enabled_;
    std::vector<DeviceId> pendingRemovals_;
    int dispatching_ = 0;
    bool updating_ = false;
    MainThreadQueue* pump_ = nullptr;
    bool updatePosted_ = false;
};

}  // namespace Tarnwick::Platform
