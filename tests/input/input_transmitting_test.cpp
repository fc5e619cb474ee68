// The transmitter fed through real devices: the values and events it turns
// the action callbacks into, its pulses and its cursor rule.
#include "input/Input_Transmitting.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "InputFixture.h"
#include "platform/Log.h"

namespace InputTest {
namespace {

using Tarnwick::Input::MyTouchController;

// Records what the transmitter raises while input comes from simulated devices. Most events become
// strings in one shared list, so a test checks their order across different events as well as
// their values.
class Transmitting : public InputFixture {
protected:
    // Every transmitter event in order, as "name(value)".
    void SetUp() override {
        InputFixture::SetUp();
        auto put = [this](std::string s) { events.push_back(std::move(s)); };
        subs.Add(Input_Transmitting::OnChangeNumberKey_Event.Subscribe(
            [put](int n) { put("number(" + std::to_string(n) + ")"); }));
        // A stream is used because it prints floats briefly: 1 becomes "1" and 0.2 becomes "0.2",
        // where std::to_string would give "1.000000".
        subs.Add(Input_Transmitting::OnChangeScrollMouse_Event.Subscribe([put](float s) {
            std::ostringstream o;
            o << "scroll(" << s << ")";
            put(o.str());
        }));
        subs.Add(Input_Transmitting::OnChangeCameraUpDwon_Event.Subscribe(
            [put](bool b) { put(std::string("zoom(") + (b ? "true" : "false") + ")"); }));
        subs.Add(Input_Transmitting::OnChangeActionCameraMove_Event.Subscribe(
            [put](bool b) { put(std::string("drag(") + (b ? "true" : "false") + ")"); }));
        // Deltas go into a list of their own, so they can be compared with a tolerance and do not
        // appear in the expected event lists of other tests.
        subs.Add(Input_Transmitting::OnChangeCameraDelta_Event.Subscribe([this](Vec2 d) { deltas.push_back(d); }));
    }
    // Empties the events but leaves the deltas alone.
    std::vector<std::string> Take() { return std::exchange(events, {}); }

    std::vector<std::string> events;
    std::vector<Vec2> deltas;
    // Declared last and so destroyed first, before the lists its callbacks write to. The events
    // are static and outlive the fixture.
    Subscriptions subs;
};

using Events = std::vector<std::string>;

class NumberKeys : public Transmitting, public ::testing::WithParamInterface<std::pair<Key, int>> {};

// Key 1 gives 0, key 3 gives 2 and key 5 gives 4. A tap raises a single event, and the number
// stays readable afterwards.
TEST_P(NumberKeys, TheKeysDigitLessOneIsTheNumber) {
    Tap(GetParam().first);
    EXPECT_EQ(Take(), (Events{"number(" + std::to_string(GetParam().second) + ")"}));
    EXPECT_EQ(Input_Transmitting::numberKey, GetParam().second);
}

INSTANTIATE_TEST_SUITE_P(Keys, NumberKeys,
                         ::testing::Values(std::pair{Key::Digit1, 0}, std::pair{Key::Digit3, 2},
                                           std::pair{Key::Digit5, 4}));

// Numpad3 is a different key from Digit3 and gives no number, even though it carries the same
// digit.
TEST_F(Transmitting, KeysOutsideOneToFiveGiveNoNumber) {
    Tap(Key::Digit6);
    Tap(Key::Numpad3);
    EXPECT_TRUE(Take().empty());
}

// A motion as the device reports it and the camera delta expected from it.
struct DeltaCase {
    const char* label;
    bool touchscreen;
    Vec2 fed;
    Vec2 expected;
};
class CameraDelta : public Transmitting, public ::testing::WithParamInterface<DeltaCase> {};

// Both devices reverse the drag, but touch is also scaled by 0.2: fed (10,-4), the mouse gives
// (-10,4) and the finger (-2,0.8).
TEST_P(CameraDelta, IsTheDragReversedAndScaledForItsDevice) {
    const DeltaCase& c = GetParam();
    if (c.touchscreen) {
        input.QueueTouch(touch, 1, TouchPhase::Began, {200, 200});
        // The position moves by the same amount as the delta, so the two agree as they would on a
        // real screen.
        input.QueueTouch(touch, 1, TouchPhase::Moved, Vec2{200, 200} + c.fed, c.fed);
    } else {
        input.QueueMouseMotion(mouse, Vec2{300, 300} + c.fed, c.fed);
    }
    Frame();
    // An ASSERT, since back() on an empty list is undefined.
    ASSERT_FALSE(deltas.empty());
    EXPECT_NEAR(deltas.back().x, c.expected.x, 1e-6f);
    EXPECT_NEAR(deltas.back().y, c.expected.y, 1e-6f);
    EXPECT_NEAR(Input_Transmitting::cameraDelta.x, c.expected.x, 1e-6f);
    Frame();  // the delta rests: one zero delta follows
    EXPECT_EQ(deltas.back(), (Vec2{0, 0}));
}

INSTANTIATE_TEST_SUITE_P(Devices, CameraDelta,
                         ::testing::Values(DeltaCase{"mouse", false, {10, -4}, {-10, 4}},
                                           DeltaCase{"touch", true, {10, -4}, {-2, 0.8f}}),
                         [](const auto& info) { return std::string(info.param.label); });

// The raw 120 of one notch comes out as 1. Zoom is switched on before the scroll is raised and off
// in the next frame, when the wheel returns to zero.
TEST_F(Transmitting, AWheelNotchScrollsOneFramedByZoomHeld) {
    input.QueueMouseScroll(mouse, {0, 120});
    Frame();
    EXPECT_EQ(Take(), (Events{"zoom(true)", "scroll(1)"}));
    EXPECT_TRUE(Input_Transmitting::cameraUpDown);
    Frame();
    EXPECT_EQ(Take(), (Events{"zoom(false)"}));
    EXPECT_FALSE(Input_Transmitting::cameraUpDown);
    // The last scroll value stays after the wheel rests; only the zoom flag goes back.
    EXPECT_EQ(Input_Transmitting::scrollMouse, 1.0f);
}

// The finger rises from 100 to 340, so 240 / 1200 gives 0.2. The touch also counts as a drag,
// which starts before the scroll and ends with the finger; lifting it raises no further scroll.
TEST_F(Transmitting, ATouchDragScrollsByTheFirstFingersRiseOver1200) {
    input.QueueTouch(touch, 4, TouchPhase::Began, {100, 100});
    input.QueueTouch(touch, 4, TouchPhase::Moved, {100, 340}, {0, 240});
    Frame();
    EXPECT_EQ(Take(), (Events{"drag(true)", "scroll(0.2)"}));
    input.QueueTouch(touch, 4, TouchPhase::Ended, {100, 340});
    Frame();
    EXPECT_EQ(Take(), (Events{"drag(false)"}));
}

// Each key is pressed and released alone. Take at the end of a round demands exactly one change
// each way and leaves the list empty for the next key.
TEST_F(Transmitting, ZoomIsHeldWhileAZoomKeyIsDown) {
    for (Key k : {Key::Q, Key::E, Key::Numpad0, Key::NumpadPeriod}) {
        SCOPED_TRACE(std::string(KeyName(k)));
        input.QueueKey(keyboard, k, true);
        Frame();
        EXPECT_TRUE(Input_Transmitting::cameraUpDown);
        input.QueueKey(keyboard, k, false);
        Frame();
        EXPECT_FALSE(Input_Transmitting::cameraUpDown);
        EXPECT_EQ(Take(), (Events{"zoom(true)", "zoom(false)"}));
    }
}

// A pulse means that the flag is true only while the callback runs. The event is raised once, with
// true, and the release adds no event with false, so code that polls the flag after the frame sees
// nothing.
TEST_F(Transmitting, EscapeIsACancelPulse) {
    std::vector<bool> during;
    auto s = Input_Transmitting::OnCancel_Event.Subscribe([&](bool v) {
        during.push_back(v);
        EXPECT_TRUE(Input_Transmitting::cancel);
    });
    Tap(Key::Escape);
    EXPECT_EQ(during, (std::vector<bool>{true}));
    EXPECT_FALSE(Input_Transmitting::cancel);
}

// The order is the transmitter's event, then the hub's, then the reset of the flag. Two taps give
// two of each, so releasing a key does not count.
TEST_F(Transmitting, EitherEnterKeyIsAnEnterPulsePassedToTheHub) {
    int enters = 0, hub = 0;
    auto s1 = Input_Transmitting::OnEnter_Event.Subscribe([&](bool v) {
        EXPECT_TRUE(v);
        EXPECT_TRUE(Input_Transmitting::enter);
        ++enters;
    });
    auto s2 = Oskan::Constants::OnEnterInput_Event.Subscribe([&](bool v) {
        EXPECT_TRUE(v);
        EXPECT_TRUE(Input_Transmitting::enter);  // before the reset
        ++hub;
    });
    Tap(Key::Enter);
    Tap(Key::NumpadEnter);
    EXPECT_EQ(enters, 2);
    EXPECT_EQ(hub, 2);
    EXPECT_FALSE(Input_Transmitting::enter);
    EXPECT_FALSE(Oskan::Constants::enterInput);
}

struct SchemeCase {
    const char* scheme;
    Key key;
    bool enters;
};
class SchemeMask : public Transmitting, public ::testing::WithParamInterface<SchemeCase> {};

// Same rule as the mask test of the input system, checked here on the transmitter's own action
// set: Mobile silences the numpad key but not the main one.
TEST_P(SchemeMask, TheMainEnterKeyWorksUnderEveryScheme) {
    Input_Transmitting::controller->asset().SetBindingMask(std::string(GetParam().scheme));
    int enters = 0;
    auto s = Input_Transmitting::OnEnter_Event.Subscribe([&](bool) { ++enters; });
    Tap(GetParam().key);
    EXPECT_EQ(enters, GetParam().enters ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Schemes, SchemeMask,
                         ::testing::Values(SchemeCase{"Mobile", Key::Enter, true},
                                           SchemeCase{"Mobile", Key::NumpadEnter, false},
                                           SchemeCase{"PC", Key::Enter, true},
                                           SchemeCase{"PC", Key::NumpadEnter, true}));

// The three conditions of the cursor rule and the result expected while the button is down.
struct CursorCase {
    const char* label;
    bool mobile;
    bool overInterface;
    Oskan::MenuState menu;
    bool captured;  // hidden and locked while the button is held
};
class CursorRule : public Transmitting, public ::testing::WithParamInterface<CursorCase> {};

// The drag flag is set in all the cases; only the cursor depends on the conditions. After the
// release the cursor is visible and unlocked whether or not it was captured.
TEST_P(CursorRule, ADesktopDragInBattleCapturesTheCursor) {
    const CursorCase& c = GetParam();
    Oskan::Constants::mobilePlatform = c.mobile;
    Oskan::Constants::enteringUI = c.overInterface;
    Oskan::Constants::SetMenuState(c.menu, false);
    input.QueueMouseButton(mouse, MouseButton::Left, true);
    Frame();
    EXPECT_TRUE(Input_Transmitting::actionCameraMove);
    EXPECT_EQ(cursor.visible, !c.captured);
    EXPECT_EQ(cursor.lockState, c.captured ? CursorLockMode::Locked : CursorLockMode::None);
    input.QueueMouseButton(mouse, MouseButton::Left, false);
    Frame();
    EXPECT_FALSE(Input_Transmitting::actionCameraMove);
    EXPECT_TRUE(cursor.visible);
    EXPECT_EQ(cursor.lockState, CursorLockMode::None);
}

// The first case meets all the conditions, and each of the others changes just one of them, so a
// failure points to the condition that is not respected.
INSTANTIATE_TEST_SUITE_P(
    Cases, CursorRule,
    ::testing::Values(CursorCase{"desktop_battle", false, false, Oskan::MenuState::GameMenu, true},
                      CursorCase{"mobile_battle", true, false, Oskan::MenuState::GameMenu, false},
                      CursorCase{"over_interface", false, true, Oskan::MenuState::GameMenu, false},
                      CursorCase{"main_menu", false, false, Oskan::MenuState::Main, false}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(Transmitting, OnAPhoneTheCursorIsNeverTouched) {
    Oskan::Constants::mobilePlatform = true;
    // Hidden and Confined is neither the captured nor the released state, so a write on the press
    // or on the release would show. Starting from a visible, unlocked cursor would miss the
    // second.
    cursor.visible = false;
    cursor.lockState = CursorLockMode::Confined;
    input.QueueTouch(touch, 1, TouchPhase::Began, {1, 1});
    Frame();
    input.QueueTouch(touch, 1, TouchPhase::Ended, {1, 1});
    Frame();
    EXPECT_EQ(Take(), (Events{"drag(true)", "drag(false)"}));
    EXPECT_FALSE(cursor.visible);
    EXPECT_EQ(cursor.lockState, CursorLockMode::Confined);
}

// Disable ends the drag at once, with no frame in between. The button is never released here, yet
// Enable brings no new drag(true), because a held button does not restart its action. Digit2 then
// gives 1 as usual.
TEST_F(Transmitting, DisableSilencesTheActionsAndEndsAHeldDrag) {
    input.QueueMouseButton(mouse, MouseButton::Left, true);
    Frame();
    Input_Transmitting::Disable();
    EXPECT_EQ(Take(), (Events{"drag(true)", "drag(false)"}));
    Tap(Key::Digit2);
    input.QueueMouseScroll(mouse, {0, 120});
    Frame();
    EXPECT_TRUE(Take().empty());
    Frame();  // let the wheel rest before the actions come back
    Input_Transmitting::Enable();
    Tap(Key::Digit2);
    EXPECT_EQ(Take(), (Events{"number(1)"}));
}

// These operations do not compare with the old value, so listeners must expect repeats.
// ChangeNumberKey passes on the number as given: 3 stays 3, while the key path takes one off the
// digit.
TEST_F(Transmitting, ChangeOperationsRaiseAlsoWithoutAChange) {
    Input_Transmitting::ChangeCameraUpDown(true);
    Input_Transmitting::ChangeCameraUpDown(true);
    Input_Transmitting::ChangeNumberKey(3);
    Input_Transmitting::ChangeNumberKey(3);
    EXPECT_EQ(Take(), (Events{"zoom(true)", "zoom(true)", "number(3)", "number(3)"}));
}

TEST_F(Transmitting, DeviceChangesReachTheHubLog) {
    std::vector<std::string> lines;
    // The sink is global and writes to a local list. It is put back before the checks, so later
    // log output cannot reach a list that no longer exists.
    auto previous = Log::SetSink([&](LogLevel, std::string_view m) { lines.emplace_back(m); });
    Oskan::Constants::SetKeyboardLayouts(Input_Transmitting::deviceChange);
    DeviceId extra = input.AddDevice(DeviceLayout::Keyboard);
    input.RemoveDevice(extra);
    Log::SetSink(std::move(previous));
    EXPECT_EQ(lines, (std::vector<std::string>{"Device Keyboard1 was added", "Device Keyboard1 was removed"}));
}

// Loading the JSON is not enough: the wrapper needs particular actions and names the absent ones
// by map and action. Scroll is absent from a map that exists, Enter belongs to a map that is
// absent altogether, and one exception reports both.
TEST(TransmittingInstall, AnActionSetWithoutAWrapperActionIsRefused) {
    InputSystem input;
    std::string json = R"({"name":"MyGameController","maps":[
        {"name":"Touch","actions":[{"name":"Move","type":"PassThrough"}],"bindings":[]}]})";
    try {
        MyTouchController c(input, json, "input_actions.json");
        FAIL();
    } catch (const DataError& e) {
        std::string all = e.what();
        EXPECT_NE(all.find("input_actions.json: maps.Touch.actions.Scroll: action is missing"), std::string::npos)
            << all;
        EXPECT_NE(all.find("input_actions.json: maps.Key.actions.Enter: action is missing"), std::string::npos);
    }
}

}  // namespace
}  // namespace InputTest
