/*
 * Turns queued device events into control state and raises action callbacks from the changes.
 * Queue calls store events and ask for an update; Update zeroes the relative slots, translates
 * each event into slot writes, and Apply stores them and lets the enabled actions evaluate the
 * change. An action gathers sources from its live bindings, lets the most actuated one drive, and
 * moves through started, performed and canceled. Devices are remembered by id and actions through
 * shared cells, because callbacks can remove devices or disable actions in mid-dispatch. Assets
 * are built from JSON, with binding paths checked against the same controls that real devices
 * carry.
 */
#include "InputSystem.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "DataReader.h"

namespace Tarnwick::Platform {

namespace {

// A press starts at 0.5 but ends only below 0.375 (0.5 * 0.75), so a value wavering around the
// press point does not fire repeatedly. At 0.4 a press in progress goes on, but a new one does not
// start.
constexpr float kPressPoint = 0.5f;
constexpr float kReleasePoint = kPressPoint * 0.75f;

// One row per key. KeyName indexes the table by the enum value and the keyboard uses the row
// number as state slot, so rows must stand in the order of Key's values, counting from 0.
struct KeyEntry {
    Key key;
    std::string_view name;
};
constexpr KeyEntry kKeys[] = {
#define TARNWICK_KEY_ENTRY(id, text) {Key::id, text},
    TARNWICK_INPUT_KEYS(TARNWICK_KEY_ENTRY)
#undef TARNWICK_KEY_ENTRY
};
constexpr int kKeyCount = static_cast<int>(std::size(kKeys));

// Touchscreen state: block 0 is the primary touch, block 1 + i is touch i.
constexpr int kTouchBlock = 5;  // press, position x, y, delta x, y
// Field 3 of touch 1 lies in block 2, so its slot is 2 * 5 + 3 = 13. The block count in
// BuildTouchscreen and the writes in TranslateTouch rest on this layout.
int TouchSlot(int block, int field) { return block * kTouchBlock + field; }

// Mouse state slots.
enum MouseSlot { kPosX, kPosY, kDeltaX, kDeltaY, kScrollX, kScrollY, kLeft, kRight, kMiddle, kForward, kBack, kMouseSlots };

}  // namespace

// A value outside the table gives an empty name instead of reading past the end.
std::string_view KeyName(Key key) {
    int i = static_cast<int>(key);
    return i >= 0 && i < kKeyCount ? kKeys[i].name : std::string_view{};
}

// Exact, case-sensitive match by linear search.
std::optional<Key> KeyFromName(std::string_view name) {
    for (const auto& k : kKeys)
        if (k.name == name) return k.key;
    return std::nullopt;
}

std::string_view LayoutName(DeviceLayout layout) {
    switch (layout) {
        case DeviceLayout::Keyboard: return "Keyboard";
        case DeviceLayout::Mouse: return "Mouse";
        case DeviceLayout::Touchscreen: return "Touchscreen";
    }
    // Reached only when the value is none of the listed layouts.
    return {};
}

// Compares against LayoutName, so the two directions cannot drift apart. A new layout must also be
// added to this list, or files cannot name it.
std::optional<DeviceLayout> LayoutFromName(std::string_view name) {
    for (auto l : {DeviceLayout::Keyboard, DeviceLayout::Mouse, DeviceLayout::Touchscreen})
        if (LayoutName(l) == name) return l;
    return std::nullopt;
}

// ---- controls and devices ----

InputControl::InputControl(const InputDevice& device, std::string path, ControlKind kind, int slotX, int slotY,
                           bool relative, int index)
    : device_(device), path_(std::move(path)), kind_(kind), slotX_(slotX), slotY_(slotY), relative_(relative),
      index_(index) {
    // The name is the last path segment: "touch0/position/x" gives "x", while a path without a
    // slash is its own name.
    auto slash = path_.rfind('/');
    name_ = slash == std::string::npos ? path_ : path_.substr(slash + 1);
}

float InputControl::ReadFloat() const { return Slot(device_.state(), slotX_); }

// A button or axis fills x and leaves y at 0, so that actions can handle every control kind as a
// Vec2.
Vec2 InputControl::ReadVector2() const {
    return {Slot(device_.state(), slotX_), kind_ == ControlKind::Vector2 ? Slot(device_.state(), slotY_) : 0.0f};
}

// The sign is dropped, so a scroll of -1 counts as just as strongly actuated as one of 1.
float InputControl::magnitude() const {
    return kind_ == ControlKind::Vector2 ? ReadVector2().magnitude() : std::fabs(ReadFloat());
}

// Compares the state saved before the writes with the device's live state. A control counts only
// if one of its own slots was written; for a Vector2 either axis is enough. Writing position (100,
// 50) over (100, 50) is no change, because position is not relative.
bool StateChange::Changed(const InputControl& c) const {
    if (&c.device() != device) return false;
    // A control without a second axis has a negative slotY_, which must not be used as an index.
    auto was = [&](int s) { return s >= 0 && written[static_cast<std::size_t>(s)]; };
    if (!was(c.slotX_) && !was(c.slotY_)) return false;
    Vec2 before{c.Slot(oldState, c.slotX_), c.Slot(oldState, c.slotY_)};
    Vec2 now{c.Slot(device->state(), c.slotX_), c.Slot(device->state(), c.slotY_)};
    // A relative control reports every new amount, also a repeat of the last one.
    return !(before == now) || (c.relative_ && !(now == Vec2{}));
}

InputDevice::InputDevice(DeviceId id, DeviceLayout layout, std::string name)
    : id_(id), layout_(layout), name_(std::move(name)) {
    switch (layout) {
        case DeviceLayout::Keyboard: BuildKeyboard(); break;
        case DeviceLayout::Mouse: BuildMouse(); break;
        case DeviceLayout::Touchscreen: BuildTouchscreen(); break;
    }
}

// The index is the control's position in controls_, which activeControl later uses to find it
// again. The path map keeps a plain pointer; it stays valid as controls_ grows because each
// control is allocated separately.
void InputDevice::AddControl(std::string path, ControlKind kind, int slotX, int slotY, bool relative) {
    auto c = std::make_unique<InputControl>(*this, std::move(path), kind, slotX, slotY, relative,
                                            static_cast<int>(controls_.size()));
    byPath_.emplace(c->path(), c.get());
    controls_.push_back(std::move(c));
}

// Slot i belongs to key i, which lets Update use the queued key code directly as the slot.
void InputDevice::BuildKeyboard() {
    state_.assign(kKeyCount, 0.0f);
    relativeSlot_.assign(kKeyCount, 0);
    for (int i = 0; i < kKeyCount; ++i) AddControl(std::string(kKeys[i].name), ControlKind::Button, i);
}

void InputDevice::BuildMouse() {
    state_.assign(kMouseSlots, 0.0f);
    relativeSlot_.assign(kMouseSlots, 0);
    // Slots marked here are set back to 0 at the start of the next Update, since they hold an
    // amount of movement and not a lasting state.
    for (int s : {kDeltaX, kDeltaY, kScrollX, kScrollY}) relativeSlot_[s] = 1;
    // The vector and its "/x" and "/y" axes read the same slots, so one write to kScrollY changes
    // both "scroll" and "scroll/y".
    auto vec = [&](const std::string& p, int x, int y, bool rel) {
        AddControl(p, ControlKind::Vector2, x, y, rel);
        AddControl(p + "/x", ControlKind::Axis, x, -1, rel);
        AddControl(p + "/y", ControlKind::Axis, y, -1, rel);
    };
    vec("position", kPosX, kPosY, false);
    vec("delta", kDeltaX, kDeltaY, true);
    vec("scroll", kScrollX, kScrollY, true);
    AddControl("leftButton", ControlKind::Button, kLeft);
    AddControl("rightButton", ControlKind::Button, kRight);
    AddControl("middleButton", ControlKind::Button, kMiddle);
    AddControl("forwardButton", ControlKind::Button, kForward);
    AddControl("backButton", ControlKind::Button, kBack);
    // Shares the slot of leftButton, so both names change together and need no extra write.
    AddControl("press", ControlKind::Button, kLeft);
}

void InputDevice::BuildTouchscreen() {
    const int blocks = 1 + kMaxTouches;
    state_.assign(static_cast<std::size_t>(blocks * kTouchBlock), 0.0f);
    relativeSlot_.assign(state_.size(), 0);
    // -1 marks a free touch slot. TranslateTouch takes any negative entry as free, so finger ids
    // must not be negative.
    fingerOfSlot_.assign(kMaxTouches, -1);
    auto touch = [&](const std::string& prefix, int block) {
        relativeSlot_[static_cast<std::size_t>(TouchSlot(block, 3))] = 1;
        relativeSlot_[static_cast<std::size_t>(TouchSlot(block, 4))] = 1;
        AddControl(prefix + "press", ControlKind::Button, TouchSlot(block, 0));
        AddControl(prefix + "position", ControlKind::Vector2, TouchSlot(block, 1), TouchSlot(block, 2));
        AddControl(prefix + "position/x", ControlKind::Axis, TouchSlot(block, 1));
        AddControl(prefix + "position/y", ControlKind::Axis, TouchSlot(block, 2));
        AddControl(prefix + "delta", ControlKind::Vector2, TouchSlot(block, 3), TouchSlot(block, 4), true);
        AddControl(prefix + "delta/x", ControlKind::Axis, TouchSlot(block, 3), -1, true);
        AddControl(prefix + "delta/y", ControlKind::Axis, TouchSlot(block, 4), -1, true);
    };
    touch("", 0);  // the pointer controls follow the primary touch
    // A second set of names for block 0: "primaryTouch/press" and "press" read the same slot.
    touch("primaryTouch/", 0);
    for (int i = 0; i < kMaxTouches; ++i) touch("touch" + std::to_string(i) + "/", 1 + i);
}

// The device owns the result, so the pointer is good only while the device exists. An unknown path
// gives null.
const InputControl* InputDevice::TryGetControl(std::string_view path) const {
    auto it = byPath_.find(path);
    return it == byPath_.end() ? nullptr : it->second;
}

// Asks template devices that are built on the first call and never join a system, so binding paths
// can be checked while no such hardware is connected. `kind` is written only when the control
// exists and the pointer is not null.
bool InputDevice::LayoutHasControl(DeviceLayout layout, std::string_view path, ControlKind* kind) {
    static const InputDevice keyboard(0, DeviceLayout::Keyboard, "Keyboard");
    static const InputDevice mouse(0, DeviceLayout::Mouse, "Mouse");
    static const InputDevice touch(0, DeviceLayout::Touchscreen, "Touchscreen");
    const InputDevice& d = layout == DeviceLayout::Keyboard ? keyboard : layout == DeviceLayout::Mouse ? mouse : touch;
    const InputControl* c = d.TryGetControl(path);
    if (c && kind) *kind = c->kind();
    return c != nullptr;
}

// ---- the system ----

InputSystem::InputSystem() : self_(std::make_shared<InputSystem*>(this)) {}

// Dropping self_ first makes system() return null for assets that outlive this object, so their
// actions will not call back into it. Enabled actions are switched off directly, without canceled
// events.
InputSystem::~InputSystem() {
    self_.reset();
    for (auto& cell : enabled_) {
        if (InputAction* a = *cell) {
            a->enabled_ = false;
            a->phase_ = InputActionPhase::Disabled;
        }
    }
}

DeviceId InputSystem::AddDevice(DeviceLayout layout, std::string name) {
    auto taken = [&](const std::string& n) {
        return std::any_of(devices_.begin(), devices_.end(), [&](const auto& d) { return d->name() == n; });
    };
    if (name.empty()) {
        std::string base(LayoutName(layout));
        name = base;
        // With "Mouse" and "Mouse1" present, the loop tries "Mouse", then "Mouse1", and settles on
        // "Mouse2". A name passed in by the caller is used as it is, even if already taken.
        for (int i = 1; taken(name); ++i) name = base + std::to_string(i);
    }
    // Ids count upwards and are not handed back on removal, so an event still queued for a removed
    // device cannot reach a later one.
    DeviceId id = nextId_++;
    devices_.push_back(std::make_unique<InputDevice>(id, layout, name));
    onDeviceChange.Raise(name, InputDeviceChange::Added);
    return id;
}

// False means the id is unknown. True can also mean that the removal is only scheduled: during a
// dispatch the device stays until the outermost Apply ends.
bool InputSystem::RemoveDevice(DeviceId id) {
    if (!Find(id)) return false;
    // Apply and the actions it runs hold plain pointers to the device and its controls, so erasing
    // it here would leave them dangling. The search keeps an id from being scheduled twice.
    if (dispatching_ > 0) {
        if (std::find(pendingRemovals_.begin(), pendingRemovals_.end(), id) == pendingRemovals_.end())
            pendingRemovals_.push_back(id);
        return true;
    }
    DoRemove(id);
    return true;
}

// Writes 0 to whatever is still actuated before the device goes. A key held at 1 is thereby
// released, and actions it drives can cancel while the control can still be looked up.
void InputSystem::DoRemove(DeviceId id) {
    if (InputDevice* d = Find(id)) {
        Writes release;
        for (std::size_t s = 0; s < d->state_.size(); ++s)
            if (d->state_[s] != 0.0f) release.emplace_back(static_cast<int>(s), 0.0f);
        if (!release.empty()) Apply(*d, release);
    }
    // Callbacks of the release may already have removed it.
    auto it = std::find_if(devices_.begin(), devices_.end(), [id](const auto& d) { return d->id() == id; });
    if (it == devices_.end()) return;
    // Copied because the device is destroyed before listeners are told its name; by then devices()
    // no longer lists it.
    std::string name = (*it)->name();
    devices_.erase(it);
    onDeviceChange.Raise(name, InputDeviceChange::Removed);
}

const InputDevice* InputSystem::GetDevice(DeviceId id) const { return Find(id); }

// Null for an unknown id. Callers look the id up again after running callbacks instead of keeping
// the pointer, as a callback may have removed the device.
InputDevice* InputSystem::Find(DeviceId id) const {
    for (const auto& d : devices_)
        if (d->id() == id) return d.get();
    return nullptr;
}

std::vector<const InputDevice*> InputSystem::devices() const {
    std::vector<const InputDevice*> out;
    for (const auto& d : devices_) out.push_back(d.get());
    return out;
}

// Devices come in the order they were added, which also sets the order of an action's sources.
std::vector<const InputDevice*> InputSystem::DevicesOf(DeviceLayout layout) const {
    std::vector<const InputDevice*> out;
    for (const auto& d : devices_)
        if (d->layout() == layout) out.push_back(d.get());
    return out;
}

// Neither the device nor the key is checked here; Update drops events whose device is gone, has
// another layout or whose code is out of range. The other Queue methods work the same way.
void InputSystem::QueueKey(DeviceId keyboard, Key key, bool pressed) {
    QueuedEvent e{EventKind::Key, keyboard};
    e.code = static_cast<int>(key);
    e.pressed = pressed;
    Enqueue(e);
}

void InputSystem::QueueMouseButton(DeviceId mouse, MouseButton button, bool pressed) {
    QueuedEvent e{EventKind::MouseButton, mouse};
    e.code = static_cast<int>(button);
    e.pressed = pressed;
    Enqueue(e);
}

void InputSystem::QueueMouseMotion(DeviceId mouse, Vec2 position, Vec2 delta) {
    QueuedEvent e{EventKind::MouseMotion, mouse};
    e.position = position;
    e.delta = delta;
    Enqueue(e);
}

// The scroll amount travels in the delta field, which Update reads back for this event kind.
void InputSystem::QueueMouseScroll(DeviceId mouse, Vec2 scroll) {
    QueuedEvent e{EventKind::MouseScroll, mouse};
    e.delta = scroll;
    Enqueue(e);
}

// fingerId is the caller's own identifier and must stay the same from Began to Ended;
// TranslateTouch maps it to a touch slot.
void InputSystem::QueueTouch(DeviceId touchscreen, std::int64_t fingerId, TouchPhase phase, Vec2 position,
                             Vec2 delta) {
    QueuedEvent e{EventKind::Touch, touchscreen};
    e.finger = fingerId;
    e.touchPhase = phase;
    e.position = position;
    e.delta = delta;
    Enqueue(e);
}

void InputSystem::Enqueue(QueuedEvent e) {
    queue_.push_back(e);
    RequestUpdate();
}

// With a null queue nothing is posted, and the owner must call Update itself. The queue is held as
// a plain pointer, so it must stay alive until it is replaced here. The flag is cleared because a
// job posted on the former queue says nothing about the new one, and events already waiting are
// scheduled at once.
void InputSystem::ScheduleUpdatesOn(MainThreadQueue* queue) {
    pump_ = queue;
    updatePosted_ = false;
    if (!queue_.empty()) RequestUpdate();
}

// Keeps at most one job pending: ten events queued in a row post a single Update that handles them
// all.
void InputSystem::RequestUpdate() {
    if (!pump_ || updatePosted_) return;
    updatePosted_ = true;
    // The job may run after this system is gone. It holds only a weak reference and then does
    // nothing.
    std::weak_ptr<InputSystem*> weak = self_;
    pump_->Post([weak] {
        if (auto s = weak.lock())
            if (*s) (*s)->Update();
    });
}

// Turns one touch event into slot writes and updates the finger table at once, before the writes
// are applied. Say finger 7 lands on an empty screen: it takes slot 0 and becomes primary, so
// blocks 1 and 0 are written. Finger 9 then takes slot 1 and writes block 2 only. When 7 lifts,
// the primary touch ends, and 9 does not inherit it.
InputSystem::Writes InputSystem::TranslateTouch(InputDevice& d, const QueuedEvent& e) {
    Writes w;
    auto slotOf = [&](std::int64_t finger) {
        for (int i = 0; i < kMaxTouches; ++i)
            if (d.fingerOfSlot_[static_cast<std::size_t>(i)] == finger) return i;
        return -1;
    };
    auto block = [&](int b, bool press, bool withPress) {
        // A move leaves the press slot out of the writes, so press controls do not count as
        // written; `press` is then ignored.
        if (withPress) w.emplace_back(TouchSlot(b, 0), press ? 1.0f : 0.0f);
        w.emplace_back(TouchSlot(b, 1), e.position.x);
        w.emplace_back(TouchSlot(b, 2), e.position.y);
        w.emplace_back(TouchSlot(b, 3), e.delta.x);
        w.emplace_back(TouchSlot(b, 4), e.delta.y);
    };
    int slot = slotOf(e.finger);
    switch (e.touchPhase) {
        case TouchPhase::Began: {
            if (slot >= 0) {  // a repeated begin is a move
                block(1 + slot, true, false);
                if (d.primarySlot_ == slot) block(0, true, false);
                break;
            }
            bool anyActive = false;
            for (int i = 0; i < kMaxTouches && slot < 0; ++i)
                if (d.fingerOfSlot_[static_cast<std::size_t>(i)] < 0) slot = i;
            // Must be worked out before the new finger is entered in the table below; afterwards
            // it would always be true and no touch could become primary.
            for (auto f : d.fingerOfSlot_) anyActive = anyActive || f >= 0;
            // The finger gets no slot, so its later moves and its end find none either and are
            // dropped too.
            if (slot < 0) break;  // more fingers than touch slots
            d.fingerOfSlot_[static_cast<std::size_t>(slot)] = e.finger;
            block(1 + slot, true, true);
            // The primary touch is the first finger down on an empty screen.
            if (!anyActive) {
                d.primarySlot_ = slot;
                block(0, true, true);
            }
            break;
        }
        case TouchPhase::Moved:
            if (slot < 0) break;
            block(1 + slot, true, false);
            if (d.primarySlot_ == slot) block(0, true, false);
            break;
        // Both endings release the touch alike and still write the last position and delta.
        case TouchPhase::Ended:
        case TouchPhase::Canceled:
            if (slot < 0) break;
            block(1 + slot, false, true);
            if (d.primarySlot_ == slot) {
                block(0, false, true);
                // No finger is primary now. One already down is not promoted; the next primary
                // touch needs an empty screen.
                d.primarySlot_ = -1;
            }
            // Frees the slot for the next finger; the writes already collected do not depend on
            // this entry.
            d.fingerOfSlot_[static_cast<std::size_t>(slot)] = -1;
            break;
    }
    return w;
}

// Stores all writes of one event before any action looks, so a Vector2 is never seen with one new
// and one old axis. The device may have been destroyed by the time this returns, so callers must
// not use it afterwards.
void InputSystem::Apply(InputDevice& d, const Writes& writes) {
    StateChange change;
    change.device = &d;
    // Saved before the loop below overwrites the slots; StateChange::Changed needs the earlier
    // values.
    change.oldState = d.state_;
    change.written.assign(d.state_.size(), 0);
    for (auto [slot, value] : writes) {
        d.state_[static_cast<std::size_t>(slot)] = value;
        change.written[static_cast<std::size_t>(slot)] = 1;
    }
    // A counter and not a flag, since a callback can lead to another Apply; only the outermost one
    // carries out removals.
    ++dispatching_;
    // Callbacks may enable, disable or destroy actions, which changes enabled_. The copy keeps the
    // loop valid, a destroyed action leaves a null cell, and a disabled one returns early from
    // Evaluate.
    auto snapshot = enabled_;
    for (auto& cell : snapshot)
        if (InputAction* a = *cell) a->Evaluate(&change);
    --dispatching_;
    if (dispatching_ == 0) {
        while (!pendingRemovals_.empty()) {
            DeviceId id = pendingRemovals_.front();
            // Taken off the list before DoRemove, which runs Apply again and would otherwise find
            // the same id still waiting.
            pendingRemovals_.erase(pendingRemovals_.begin());
            DoRemove(id);
        }
    }
}

// One input step. A call from inside a callback returns at once, so events are not handled while
// another event is still being worked on.
void InputSystem::Update() {
    if (updating_) return;
    updating_ = true;
    // Cleared before any callback runs, so that an event queued by a callback can post the next
    // job.
    updatePosted_ = false;

    // Callbacks may add or remove devices, so the loop goes over copied ids and looks each one up
    // again.
    std::vector<DeviceId> ids;
    for (const auto& d : devices_) ids.push_back(d->id());
    for (DeviceId id : ids) {
        InputDevice* d = Find(id);
        if (!d) continue;
        // Ends the movement of the previous update. A scroll of 1 left in a slot is written back
        // to 0, which cancels a Value action that it alone was driving.
        Writes reset;
        for (std::size_t s = 0; s < d->state_.size(); ++s)
            if (d->relativeSlot_[s] && d->state_[s] != 0.0f) reset.emplace_back(static_cast<int>(s), 0.0f);
        if (!reset.empty()) Apply(*d, reset);
    }

    std::vector<QueuedEvent> batch;
    // Events queued by callbacks land in the emptied queue_ and wait for the next update, so this
    // loop cannot be kept going by its own listeners.
    batch.swap(queue_);
    for (const auto& e : batch) {
        InputDevice* d = Find(e.device);
        if (!d) continue;
        Writes w;
        switch (e.kind) {
            case EventKind::Key:
                if (d->layout() == DeviceLayout::Keyboard && e.code >= 0 && e.code < kKeyCount)
                    w.emplace_back(e.code, e.pressed ? 1.0f : 0.0f);
                break;
            // Adds the code to the first button slot: code 3 goes to slot 6 + 3 = 9, kForward. The
            // order of the button slots must therefore match the values of MouseButton.
            case EventKind::MouseButton:
                if (d->layout() == DeviceLayout::Mouse && e.code >= 0 && e.code <= 4)
                    w.emplace_back(kLeft + e.code, e.pressed ? 1.0f : 0.0f);
                break;
            // Each motion event is applied on its own, so two in one batch are two changes; the
            // second delta replaces the first and is not added to it.
            case EventKind::MouseMotion:
                if (d->layout() == DeviceLayout::Mouse)
                    w = {{kPosX, e.position.x}, {kPosY, e.position.y}, {kDeltaX, e.delta.x}, {kDeltaY, e.delta.y}};
                break;
            case EventKind::MouseScroll:
                if (d->layout() == DeviceLayout::Mouse) w = {{kScrollX, e.delta.x}, {kScrollY, e.delta.y}};
                break;
            case EventKind::Touch:
                if (d->layout() == DeviceLayout::Touchscreen) w = TranslateTouch(*d, e);
                break;
        }
        if (!w.empty()) Apply(*d, w);
    }
    updating_ = false;

    // A relative slot that is not zero needs one more update to fall back to 0, even if no further
    // event arrives. Without this request, an action on a mouse delta would stay in progress after
    // the mouse had stopped.
    bool relativeHeld = false;
    for (const auto& d : devices_)
        for (std::size_t s = 0; s < d->state_.size(); ++s) relativeHeld = relativeHeld || (d->relativeSlot_[s] && d->state_[s] != 0.0f);
    if (!queue_.empty() || relativeHeld) RequestUpdate();
}

// Stores the shared cell and not the action, so a dispatch already under way can tell when an
// action has been destroyed.
void InputSystem::Register(InputAction& action) {
    enabled_.push_back(action.cell_);
}

void InputSystem::Unregister(InputAction& action) {
    enabled_.erase(std::remove(enabled_.begin(), enabled_.end(), action.cell_), enabled_.end());
}

// ---- actions ----

InputAction::InputAction(InputActionMap& map, std::string name, InputActionType type, std::string expectedControlType,
                         bool pressInteraction)
    : map_(map), name_(std::move(name)), type_(type), expectedControlType_(std::move(expectedControlType)),
      press_(pressInteraction), cell_(std::make_shared<InputAction*>(this)) {}

// Unregisters without a canceled event. Clearing the cell matters for copies of the list that
// Apply is still walking. The map and asset must still exist here, since system() goes through
// them.
InputAction::~InputAction() {
    if (enabled_)
        if (InputSystem* s = system()) s->Unregister(*this);
    *cell_ = nullptr;
}

// Null once the system has been destroyed; callers have to check.
InputSystem* InputAction::system() const { return map_.asset().system(); }

// Does nothing when already enabled or when the system is gone. The flag is set before Evaluate,
// which returns early for a disabled action. Button and PassThrough actions wait for a change
// instead of reading the present state.
void InputAction::Enable() {
    InputSystem* s = system();
    if (enabled_ || !s) return;
    enabled_ = true;
    phase_ = InputActionPhase::Waiting;
    s->Register(*this);
    // A value action picks up a control that is already actuated.
    if (type_ == InputActionType::Value) Evaluate(nullptr);
}

// Ends an action in progress with a canceled event carrying a zero value before switching off.
// PassThrough actions have no release and skip it.
void InputAction::Disable() {
    if (!enabled_) return;
    if (IsInProgress() && type_ != InputActionType::PassThrough) {
        value_ = {};
        Fire(InputActionPhase::Canceled, activeControl());
    }
    if (!enabled_) return;  // a cancel listener may have disabled it already
    enabled_ = false;
    phase_ = InputActionPhase::Disabled;
    if (InputSystem* s = system()) s->Unregister(*this);
}

// Looks the driver up again by device id and control index, so a device removed in the meantime
// gives null instead of a dangling pointer.
const InputControl* InputAction::activeControl() const {
    InputSystem* s = system();
    if (!s || driverControl_ < 0) return nullptr;
    const InputDevice* d = s->Find(driverDevice_);
    if (!d || driverControl_ >= static_cast<int>(d->allControls().size())) return nullptr;
    return d->allControls()[static_cast<std::size_t>(driverControl_)].get();
}

// Gives one source per matching control and device for a plain binding, and one source for a whole
// composite. With two keyboards connected, a binding to one key yields two sources. A null
// `change` marks all of them as changed, which is how Enable reads controls that are already held.
std::vector<InputAction::Source> InputAction::CollectSources(const StateChange* change) const {
    std::vector<Source> out;
    InputSystem* sys = system();
    if (!sys) return out;
    const InputActionAsset& asset = map_.asset();
    for (int ei = 0; ei < static_cast<int>(entries_.size()); ++ei) {
        const Entry& e = entries_[static_cast<std::size_t>(ei)];
        if (!e.composite) {
            // The mask is asked on each evaluation, so a new mask needs no rebuilding of the
            // entries.
            if (!asset.BindingLive(e.groups)) continue;
            for (const InputDevice* dev : sys->DevicesOf(e.layout))
                if (const InputControl* c = dev->TryGetControl(e.controlPath))
                    out.push_back({ei, c, c->ReadVector2(), c->magnitude(), change ? change->Changed(*c) : true, false});
            continue;
        }
        std::array<float, 4> part{};
        bool live = false, changed = false;
        const InputControl* best = nullptr;
        const InputControl* firstChanged = nullptr;
        // Starts below zero so that the first control found becomes `best` even when it is at
        // rest; `best` stays null only if no live part has a control.
        float bestMagnitude = -1;
        for (const Part& p : e.parts) {
            if (!asset.BindingLive(p.groups)) continue;
            live = true;
            for (const InputDevice* dev : sys->DevicesOf(p.layout)) {
                const InputControl* c = dev->TryGetControl(p.controlPath);
                if (!c) continue;
                float m = c->magnitude();
                auto& slot = part[static_cast<std::size_t>(p.partIndex)];
                // Several bindings or devices may feed one part. The strongest counts and they are
                // not added up, so two keys both bound to "up" still give 1.
                slot = std::max(slot, m);
                if (change ? change->Changed(*c) : true) {
                    changed = true;
                    if (!firstChanged) firstChanged = c;
                }
                if (m > bestMagnitude) bestMagnitude = m, best = c;
            }
        }
        if (!live || !best) continue;
        Vec2 v;
        if (e.compositeKind == 2) {
            // Parts count as pressed or not; diagonals keep unit length.
            auto on = [&](int i) { return part[static_cast<std::size_t>(i)] >= kPressPoint ? 1.0f : 0.0f; };
            // Indices are up 0, down 1, left 2 and right 3. Up and right together give (1, 1), of
            // length 1.41, scaled to about (0.71, 0.71); left and right together cancel to 0.
            v = {on(3) - on(2), on(0) - on(1)};
            float m = v.magnitude();
            if (m > 1.0f) v = v / m;
        } else {
            // Both sides actuated give 0, whatever their strengths; the negative part alone at
            // 0.25 gives -0.25. Parts hold magnitudes, so the direction comes from the part and
            // not from the sign of the control.
            float neg = part[0], pos = part[1];
            v = {neg > 0 && pos > 0 ? 0.0f : pos - neg, 0.0f};
        }
        float magnitude = e.compositeKind == 2 ? v.magnitude() : std::fabs(v.x);
        // The control reported to listeners. When all parts are back at 0 none is strongest, so
        // the one that was just released is named.
        const InputControl* c = bestMagnitude > 0 ? best : (firstChanged ? firstChanged : best);
        out.push_back({ei, c, v, magnitude, changed, true});
    }
    return out;
}

// A composite is recognised by its entry alone, because the control standing for it changes as its
// parts do: going from up to right is still the same driver. A plain source must also match in
// device and control.
bool InputAction::IsDriver(const Source& s) const {
    if (s.entry != driverEntry_) return false;
    if (s.composite) return true;
    return s.control->device().id() == driverDevice_ && s.control->index() == driverControl_;
}

// Remembers the device id and control index, not pointers, so they can outlive the device.
void InputAction::SetDriver(const Source& s) {
    driverEntry_ = s.entry;
    value_ = s.value;
    if (s.control) {
        driverDevice_ = s.control->device().id();
        driverControl_ = s.control->index();
    }
}

// The phase is set before listeners run, so they see it on the action as well as in the context.
void InputAction::Fire(InputActionPhase phase, const InputControl* control) {
    phase_ = phase;
    CallbackContext ctx{this, phase, control, value_};
    switch (phase) {
        case InputActionPhase::Started: started.Raise(ctx); break;
        case InputActionPhase::Performed: performed.Raise(ctx); break;
        case InputActionPhase::Canceled:
            canceled.Raise(ctx);
            // Goes back to Waiting only if the listener left the phase alone. If it disabled the
            // action, or caused a new press, that phase must stand.
            if (enabled_ && phase_ == InputActionPhase::Canceled) phase_ = InputActionPhase::Waiting;
            break;
        default: break;
    }
}

// Decides which events a change causes. It runs for each enabled action on each applied change,
// and from Enable with a null change.
void InputAction::Evaluate(const StateChange* change) {
    if (!enabled_) return;
    auto sources = CollectSources(change);
    // Changes on unrelated controls end here. Past this line at least one source exists, so a
    // driver is always found below.
    if (std::none_of(sources.begin(), sources.end(), [](const Source& s) { return s.changed; })) return;

    // Each changed source fires by itself, with no press point and no contest for the strongest. A
    // release fires too, as a performed event with a zero value.
    if (type_ == InputActionType::PassThrough) {
        for (const Source& s : sources) {
            if (!s.changed) continue;
            SetDriver(s);
            Fire(InputActionPhase::Performed, s.control);
            // A listener that disables the action also stops the remaining sources.
            if (!enabled_) return;
        }
        return;
    }

    // The most actuated source drives; on a tie the driver of a press in
    // progress keeps it, then a source that just changed wins.
    const bool held = IsInProgress();
    // Only settles equal magnitudes. With key A held at 1 and key B then pressed to 1, A keeps
    // driving (2 against 1); with nothing held, the key that just changed beats one that did not.
    auto rank = [&](const Source& s) { return held && IsDriver(s) ? 2 : s.changed ? 1 : 0; };
    const Source* driver = nullptr;
    for (const Source& s : sources)
        if (!driver || s.magnitude > driver->magnitude || (s.magnitude == driver->magnitude && rank(s) > rank(*driver)))
            driver = &s;
    // A press interaction gives a Value action the press and release points of a button and
    // silences its changes while held.
    const bool buttonLike = type_ == InputActionType::Button || press_;
    const float magnitude = driver ? driver->magnitude : 0.0f;

    if (!held) {
        // A button needs 0.5 to start; a plain value starts at anything above 0.
        if (!driver || !(buttonLike ? magnitude >= kPressPoint : magnitude > 0.0f)) return;
        SetDriver(*driver);
        const InputControl* control = driver->control;
        Fire(InputActionPhase::Started, control);
        // The started listener may have disabled the action or moved it to another phase;
        // performed would then be out of place.
        if (!enabled_ || phase_ != InputActionPhase::Started) return;
        Fire(InputActionPhase::Performed, control);
        return;
    }

    if (buttonLike ? magnitude < kReleasePoint : magnitude <= 0.0f) {
        // Names the control that was driving until now, since the strongest source at this point
        // may be a different one.
        const InputControl* control = activeControl();
        value_ = {};
        Fire(InputActionPhase::Canceled, control);
        return;
    }
    // If A and B are both held on a Value action and A is let go, B becomes the driver without
    // having changed itself. `switched` makes sure its value is still reported.
    bool switched = !IsDriver(*driver);
    if (buttonLike) {
        SetDriver(*driver);  // a press hands over quietly while held
        return;
    }
    // A weaker control that moves without taking over causes no event.
    if (switched || driver->changed) {
        SetDriver(*driver);
        Fire(InputActionPhase::Performed, driver->control);
    }
}

// ---- maps and assets ----

InputAction* InputActionMap::FindAction(std::string_view actionName) const {
    // Exact, case-sensitive match; null if there is none.
    for (const auto& a : actions_)
        if (a->name() == actionName) return a.get();
    return nullptr;
}

void InputActionMap::Enable() {
    for (auto& a : actions_) a->Enable();
}

void InputActionMap::Disable() {
    for (auto& a : actions_) a->Disable();
}

// Holds the system weakly, so an asset may outlive it; its actions then can no longer be enabled.
InputActionAsset::InputActionAsset(InputSystem& system) : system_(system.self_) {}

InputActionAsset::~InputActionAsset() {
    // Actions unregister themselves; the maps go first so that no action
    // outlives the asset it points back to.
    maps_.clear();
}

InputSystem* InputActionAsset::system() const {
    auto s = system_.lock();
    return s ? *s : nullptr;
}

InputActionMap* InputActionAsset::FindActionMap(std::string_view mapName) const {
    for (const auto& m : maps_)
        if (m->name() == mapName) return m.get();
    return nullptr;
}

// "Player/Jump" is split at the first slash and searched in that map only, with no fallback to
// other maps. A name without a slash takes the first match in map order, so actions sharing a name
// need the full form.
InputAction* InputActionAsset::FindAction(std::string_view nameOrPath) const {
    auto slash = nameOrPath.find('/');
    if (slash != std::string_view::npos) {
        InputActionMap* m = FindActionMap(nameOrPath.substr(0, slash));
        return m ? m->FindAction(nameOrPath.substr(slash + 1)) : nullptr;
    }
    for (const auto& m : maps_)
        if (InputAction* a = m->FindAction(nameOrPath)) return a;
    return nullptr;
}

void InputActionAsset::Enable() {
    for (auto& m : maps_) m->Enable();
}

void InputActionAsset::Disable() {
    for (auto& m : maps_) m->Disable();
}

namespace {
// Empty pieces are dropped, so ";A;;B" gives A and B. Spaces are kept and would make a group name
// differ.
std::vector<std::string> SplitGroups(const std::string& groups) {
    std::vector<std::string> out;
    std::stringstream ss(groups);
    std::string g;
    while (std::getline(ss, g, ';'))
        if (!g.empty()) out.push_back(g);
    return out;
}
}  // namespace

// With the mask "Touch", the groups "Keys;Touch" are live and "Keys" alone is not. A binding
// without groups is live under any mask, and an unset or empty mask lets everything through.
bool InputActionAsset::BindingLive(const std::string& groups) const {
    if (!bindingMask_ || bindingMask_->empty()) return true;
    auto list = SplitGroups(groups);
    return list.empty() || std::find(list.begin(), list.end(), *bindingMask_) != list.end();
}

// ---- loading ----

namespace {

using nlohmann::json;

std::string Trim(std::string s) {
    // Takes unsigned char because std::isspace is undefined for negative values, which plain char
    // can hold for non-ASCII text.
    auto notSpace = [](unsigned char c) { return !std::isspace(c); };
    s.erase(s.begin(), std::find_if(s.begin(), s.end(), notSpace));
    // base() of the reverse iterator points just past the last character to keep. A text of spaces
    // only is already empty by now.
    s.erase(std::find_if(s.rbegin(), s.rend(), notSpace).base(), s.end());
    return s;
}

// "<Mouse>/scroll/y" -> layout and control path.
bool ParseControlPath(const std::string& path, DeviceLayout& layout, std::string& control, ControlKind& kind,
                      std::string& problem) {
    // In "<Mouse>/scroll/y" the bracket closes at 6, so the layout is characters 1 to 5 and the
    // control starts at 8. On failure `problem` holds the text to report, and the other outputs
    // must not be used, as some may already be set.
    auto close = path.find('>');
    if (path.empty() || path[0] != '<' || close == std::string::npos || close + 1 >= path.size() ||
        path[close + 1] != '/') {
        problem = "binding path \"" + path + "\" must look like \"<Device>/control\"";
        return false;
    }
    std::string layoutName = path.substr(1, close - 1);
    auto l = LayoutFromName(layoutName);
    if (!l) {
        problem = NoSuchProblem("device", "<" + layoutName + ">");
        return false;
    }
    control = path.substr(close + 2);
    if (!InputDevice::LayoutHasControl(*l, control, &kind)) {
        problem = NoSuchProblem("control", control) + " on <" + layoutName + ">";
        return false;
    }
    layout = *l;
    return true;
}

std::string KindName(ControlKind k) {
    switch (k) {
        case ControlKind::Button: return "Button";
        case ControlKind::Axis: return "Axis";
        case ControlKind::Vector2: return "Vector2";
    }
    return {};
}

// Whether a control (or composite) of this kind can feed an action expecting `expected`.
bool KindFits(const std::string& expected, ControlKind kind) {
    // An action expecting "Axis" also takes a button, which reads as 0 or 1, but "Button" does not
    // take an axis. An action that states no expectation takes everything.
    if (expected.empty()) return true;
    if (expected == "Vector2") return kind == ControlKind::Vector2;
    if (expected == "Axis") return kind == ControlKind::Axis || kind == ControlKind::Button;
    if (expected == "Button") return kind == ControlKind::Button;
    return false;
}

}  // namespace

// The path serves both to read the file and to name it in error messages.
std::unique_ptr<InputActionAsset> InputActionAsset::LoadFile(InputSystem& system, const std::string& path) {
    return FromJson(system, DataReader::ReadFile(path), path);
}

namespace {
// A text member; absent gives the fallback.
std::string TextMember(const DataNode& n, std::string_view member, Need need, std::string fallback = {}) {
    n.Read(member, fallback, need);
    return fallback;
}
bool Flag(const DataNode& n, std::string_view member) {
    bool v = false;
    n.Read(member, v, Need::Optional);
    return v;
}
}  // namespace

// Builds the asset in file order while problems are reported to the reader and parsing goes on, so
// one load can show several mistakes. The asset is handed out only after ThrowIfAny at the end; if
// that throws, the half-built asset is freed with its pointer.
std::unique_ptr<InputActionAsset> InputActionAsset::FromJson(InputSystem& system, std::string_view text,
                                                             const std::string& fileName) {
    DataReader reader(fileName);
    const json doc = reader.Parse(text);
    DataNode root = reader.Root(doc);
    std::unique_ptr<InputActionAsset> asset(new InputActionAsset(system));
    if (!root.IsObject()) reader.ThrowIfAny();
    asset->name_ = TextMember(root, "name", Need::Required);

    // Control schemes first: bindings name their groups.
    std::vector<std::string> knownGroups;
    for (const DataNode& sn : root.List("controlSchemes", Need::Optional)) {
        if (!sn.IsObject()) continue;
        InputControlScheme scheme;
        scheme.name = TextMember(sn, "name", Need::Required);
        // A scheme without a binding group uses its own name as the group.
        scheme.bindingGroup = TextMember(sn, "bindingGroup", Need::Optional, scheme.name);
        for (const auto& other : asset->schemes_)
            if (!scheme.name.empty() && other.name == scheme.name)
                sn.Error("name", TwiceProblem("control scheme", scheme.name));
        for (const DataNode& dn : sn.List("devices", Need::Optional)) {
            if (!dn.IsObject()) continue;
            InputControlScheme::DeviceRequirement req;
            req.devicePath = TextMember(dn, "devicePath", Need::Required);
            req.isOptional = Flag(dn, "isOptional");
            req.isOR = Flag(dn, "isOR");
            // "<Mouse>" becomes "Mouse" for the layout lookup. A path without both brackets is
            // cleared, so that the lookup fails and a bare "Mouse" is reported as well.
            std::string inner = req.devicePath;
            if (inner.size() >= 2 && inner.front() == '<' && inner.back() == '>')
                inner = inner.substr(1, inner.size() - 2);
            else if (!req.devicePath.empty())
                inner.clear();
            if (!req.devicePath.empty() && !LayoutFromName(inner))
                dn.Error("devicePath", NoSuchProblem("device", req.devicePath));
            scheme.devices.push_back(std::move(req));
        }
        knownGroups.push_back(scheme.bindingGroup);
        asset->schemes_.push_back(std::move(scheme));
    }
    auto checkGroups = [&](const std::string& groups, const DataNode& bn) {
        // A file that declares no schemes may use any group names, as there is nothing to check
        // them against.
        if (asset->schemes_.empty()) return;
        for (const auto& g : SplitGroups(groups))
            if (std::find(knownGroups.begin(), knownGroups.end(), g) == knownGroups.end())
                bn.Error("groups", "no control scheme has the binding group \"" + g + "\"");
    };

    for (const DataNode& mn : root.List("maps", Need::Required)) {
        if (!mn.IsObject()) continue;
        std::string mapName = TextMember(mn, "name", Need::Required);
        // Checked before this map joins the asset, or it would find itself. A repeated map is
        // still read so that its other mistakes come to light.
        if (!mapName.empty() && asset->FindActionMap(mapName))
            mn.Error("name", TwiceProblem("action map", mapName));
        auto map = std::make_unique<InputActionMap>(*asset, mapName);

        // Actions come before bindings, which look them up by name.
        for (const DataNode& an : mn.List("actions", Need::Required)) {
            if (!an.IsObject()) continue;
            std::string name = TextMember(an, "name", Need::Required);
            std::string typeText = TextMember(an, "type", Need::Required);
            std::string expected = TextMember(an, "expectedControlType", Need::Optional);
            std::string interactions = Trim(TextMember(an, "interactions", Need::Optional));
            std::string processors = Trim(TextMember(an, "processors", Need::Optional));
            // Stays Value when the type text is unknown; the error is recorded and the rest of the
            // action can still be checked.
            InputActionType type = InputActionType::Value;
            if (typeText == "Value") type = InputActionType::Value;
            else if (typeText == "Button") type = InputActionType::Button;
            else if (typeText == "PassThrough") type = InputActionType::PassThrough;
            else if (!typeText.empty())
                an.Error("type", NameProblem({"Value", "Button", "PassThrough"}, typeText));
            if (!expected.empty() && expected != "Vector2" && expected != "Axis" && expected != "Button")
                an.Error("expectedControlType", NameProblem({"Vector2", "Axis", "Button"}, expected));
            bool press = false;
            if (interactions == "Press" || interactions == "Press()") press = true;
            else if (!interactions.empty())
                an.Error("interactions", "unsupported interaction \"" + interactions + "\" (only \"Press\")");
            if (!processors.empty()) an.Error("processors", "processors are not supported");
            if (!name.empty() && map->FindAction(name))
                an.Error("name", TwiceProblem("action", name) + " in map \"" + mapName + "\"");
            map->actions_.push_back(std::make_unique<InputAction>(*map, name, type, expected, press));
        }

        if (auto bindings = mn.Get("bindings", Need::Required); bindings && bindings->IsList()) {
            // The composite that following parts belong to. Its entry is kept as an index, because
            // entries_ may move its elements when it grows.
            InputAction* compositeAction = nullptr;
            int compositeEntry = -1;
            std::optional<DataNode> compositeNode;
            // Reports a composite left without a usable part, then closes it. compositeNode is set
            // together with the other two, so it holds a value whenever they do.
            auto closeComposite = [&] {
                if (compositeAction && compositeEntry >= 0 &&
                    compositeAction->entries_[static_cast<std::size_t>(compositeEntry)].parts.empty())
                    compositeNode->Error("composite has no parts");
                compositeAction = nullptr;
                compositeEntry = -1;
            };
            for (const DataNode& bn : bindings->Items()) {
                if (!bn.IsObject()) continue;
                InputBinding binding;
                binding.name = TextMember(bn, "name", Need::Optional);
                binding.path = TextMember(bn, "path", Need::Required);
                binding.interactions = Trim(TextMember(bn, "interactions", Need::Optional));
                binding.processors = Trim(TextMember(bn, "processors", Need::Optional));
                binding.groups = TextMember(bn, "groups", Need::Optional);
                binding.action = TextMember(bn, "action", Need::Optional);
                binding.isComposite = Flag(bn, "isComposite");
                binding.isPartOfComposite = Flag(bn, "isPartOfComposite");
                // The position this binding is about to take in bindings_. The binding is stored
                // before it is checked, so rejected ones count too and later indices still match
                // the list.
                int bindingIndex = static_cast<int>(map->bindings_.size());
                map->bindings_.push_back(binding);

                if (!binding.interactions.empty())
                    bn.Error("interactions", "interactions belong on the action, not the binding");
                if (!binding.processors.empty()) bn.Error("processors", "processors are not supported");
                checkGroups(binding.groups, bn);

                if (binding.isComposite && binding.isPartOfComposite) {
                    bn.Error("a binding cannot be both a composite and a part");
                    continue;
                }
                if (binding.isPartOfComposite) {
                    // Also reached for the parts that follow a rejected composite, since nothing
                    // was opened for them.
                    if (!compositeAction) {
                        bn.Error("composite part without a composite before it");
                        continue;
                    }
                    auto& entry = compositeAction->entries_[static_cast<std::size_t>(compositeEntry)];
                    // The position of a name here becomes partIndex, and CollectSources reads the
                    // parts by that number. Reordering these lists would swap directions: "right"
                    // must stay 3.
                    static const std::vector<std::string_view> parts2{"up", "down", "left", "right"};
                    static const std::vector<std::string_view> parts1{"negative", "positive"};
                    const auto& names = entry.compositeKind == 2 ? parts2 : parts1;
                    auto it = std::find(names.begin(), names.end(), binding.name);
                    if (it == names.end()) {
                        bn.Error("name", NameProblem(names, binding.name));
                        continue;
                    }
                    // A part may leave its action out; if it names one, it must be that of its
                    // composite.
                    if (!binding.action.empty() && binding.action != compositeAction->name())
                        bn.Error("action", "part of a composite of \"" + compositeAction->name() +
                                               "\" names another action");
                    InputAction::Part part;
                    part.partIndex = static_cast<int>(it - names.begin());
                    part.groups = binding.groups;
                    ControlKind kind{};
                    std::string problem;
                    if (!ParseControlPath(binding.path, part.layout, part.controlPath, kind, problem)) {
                        bn.Error("path", problem);
                        continue;
                    }
                    if (kind == ControlKind::Vector2) {
                        bn.Error("path", "a composite part needs a button or axis, not a Vector2");
                        continue;
                    }
                    entry.parts.push_back(std::move(part));
                    continue;
                }
                // Any binding that is not a part ends the open composite. This comes before the
                // checks below, so that parts after a faulty binding cannot attach to an earlier
                // composite.
                closeComposite();
                InputAction* action = map->FindAction(binding.action);
                if (!action) {
                    bn.Error("action", NoSuchProblem("action", binding.action) + " in map \"" + mapName + "\"");
                    continue;
                }
                InputAction::Entry entry;
                entry.bindingIndex = bindingIndex;
                entry.groups = binding.groups;
                if (binding.isComposite) {
                    // For a composite the path holds its kind and not a control; the controls come
                    // from the parts that follow.
                    std::string kindText = Trim(binding.path);
                    if (kindText == "2DVector" || kindText == "Dpad") entry.compositeKind = 2;
                    else if (kindText == "1DAxis" || kindText == "Axis") entry.compositeKind = 1;
                    else {
                        bn.Error("path", NameProblem({"2DVector", "Dpad", "1DAxis", "Axis"}, kindText));
                        continue;
                    }
                    entry.composite = true;
                    ControlKind produced = entry.compositeKind == 2 ? ControlKind::Vector2 : ControlKind::Axis;
                    if (!KindFits(action->expectedControlType(), produced) && action->expectedControlType() != "")
                        bn.Error("path", "composite gives " + KindName(produced) + " but action \"" + action->name() +
                                             "\" expects " + action->expectedControlType());
                    action->entries_.push_back(std::move(entry));
                    compositeAction = action;
                    // Taken after the push, so the last index is that of the new entry.
                    compositeEntry = static_cast<int>(action->entries_.size()) - 1;
                    compositeNode = bn;
                    continue;
                }
                ControlKind kind{};
                std::string problem;
                if (!ParseControlPath(binding.path, entry.layout, entry.controlPath, kind, problem)) {
                    bn.Error("path", problem);
                    continue;
                }
                // A mismatch is recorded, but the entry is still added; the error keeps the asset
                // from being returned.
                if (!KindFits(action->expectedControlType(), kind))
                    bn.Error("path", "control gives " + KindName(kind) + " but action \"" + action->name() +
                                         "\" expects " + action->expectedControlType());
                action->entries_.push_back(std::move(entry));
            }
            closeComposite();
        }
        // Moving the pointer leaves the map at its address, so the references its actions hold to
        // it stay valid.
        asset->maps_.push_back(std::move(map));
    }
    reader.ThrowIfAny();
    return asset;
}

}  // namespace Tarnwick::Platform
