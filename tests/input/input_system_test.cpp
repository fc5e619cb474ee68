// The input-action system: loading the action set, phases, composites,
// binding choice, masks, device changes and where callbacks run in a frame.
#include "platform/InputSystem.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/MainThreadQueue.h"
#include "platform/Scene.h"

using namespace Tarnwick::Platform;

namespace {

// Copies the whole file into a string. A file that cannot be opened gives an empty string and no
// error here, so a wrong data path shows up only in what the caller makes of the text.
std::string ReadData(const std::string& file) {
    std::ifstream in(std::string(TARNWICK_TEST_DATA_DIR) + "/" + file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Records every phase of the actions it watches as "Action:phase:value".
class PhaseLog {
public:
    // Subscribes one handler to each of the three phase events. The handlers keep the log's
    // address and a reference to the action, so both must stay where they are for as long as the
    // action can raise a phase.
    void Watch(InputAction& a) {
        // Builds the handler for one phase. The phase name is kept as a bare pointer, which works
        // because the callers pass string literals.
        auto put = [this, &a](const char* phase) {
            return [this, &a, phase](const InputAction::CallbackContext& c) {
                std::ostringstream s;
                s << a.name() << ":" << phase;
                // Only performed lines carry a value. Single-number controls show it in x with y
                // at 0, so a wheel notch of 120 reads "120,0" and a pressed button reads "1,0".
                if (c.performed()) s << ":" << c.value.x << "," << c.value.y;
                // The name is the last part of the control's path: the binding "<Mouse>/scroll/y"
                // is logged as "@y". The suffix is left out when a phase comes without a control.
                if (c.control) s << "@" << c.control->name();
                lines.push_back(s.str());
            };
        };
        subs.Add(a.started.Subscribe(put("started")));
        subs.Add(a.performed.Subscribe(put("performed")));
        subs.Add(a.canceled.Subscribe(put("canceled")));
    }
    // Hands over the lines and empties the log, so each check covers just what was raised since
    // the previous Take.
    std::vector<std::string> Take() { return std::exchange(lines, {}); }
    std::vector<std::string> lines;
    Subscriptions subs;
};

// Small set in which the actions differ in what the tests need. Walk and Lift are composites with
// a Press interaction, Pick and Ok have two keys each, and Look is the one PassThrough. Parts
// belong to the composite listed before them, so their order in the array matters. Lift has e as
// negative and q as positive, so q alone gives 1 and e alone gives -1.
const char* kSmallSet = R"({
  "name": "Test",
  "maps": [{
    "name": "M",
    "actions": [
      {"name": "Fire", "type": "Button", "expectedControlType": "Button"},
      {"name": "Zoom", "type": "Value", "expectedControlType": "Axis"},
      {"name": "Look", "type": "PassThrough", "expectedControlType": "Vector2"},
      {"name": "Walk", "type": "Value", "expectedControlType": "Vector2", "interactions": "Press"},
      {"name": "Lift", "type": "Value", "expectedControlType": "Axis", "interactions": "Press"},
      {"name": "Pick", "type": "Button", "expectedControlType": "Button"},
      {"name": "Ok", "type": "Button"}
    ],
    "bindings": [
      {"path": "<Mouse>/leftButton", "action": "Fire", "groups": "PC"},
      {"path": "<Mouse>/scroll/y", "action": "Zoom", "groups": "PC"},
      {"path": "<Mouse>/delta", "action": "Look", "groups": "PC"},
      {"name": "WASD", "path": "2DVector", "action": "Walk", "isComposite": true},
      {"name": "up", "path": "<Keyboard>/w", "action": "Walk", "groups": "PC", "isPartOfComposite": true},
      {"name": "down", "path": "<Keyboard>/s", "action": "Walk", "groups": "PC", "isPartOfComposite": true},
      {"name": "left", "path": "<Keyboard>/a", "action": "Walk", "groups": "PC", "isPartOfComposite": true},
      {"name": "right", "path": "<Keyboard>/d", "action": "Walk", "groups": "PC", "isPartOfComposite": true},
      {"name": "QE", "path": "1DAxis", "action": "Lift", "isComposite": true},
      {"name": "negative", "path": "<Keyboard>/e", "action": "Lift", "groups": "PC", "isPartOfComposite": true},
      {"name": "positive", "path": "<Keyboard>/q", "action": "Lift", "groups": "PC", "isPartOfComposite": true},
      {"path": "<Keyboard>/1", "action": "Pick", "groups": "PC"},
      {"path": "<Keyboard>/3", "action": "Pick", "groups": "PC"},
      {"path": "<Keyboard>/enter", "action": "Ok", "groups": ""},
      {"path": "<Keyboard>/numpadEnter", "action": "Ok", "groups": "PC"}
    ]
  }],
  "controlSchemes": [
    {"name": "Mobile", "bindingGroup": "Mobile", "devices": [{"devicePath": "<Touchscreen>"}]},
    {"name": "PC", "bindingGroup": "PC", "devices": [{"devicePath": "<Keyboard>"}, {"devicePath": "<Mouse>"}]}
  ]
})";

// Fixture with one keyboard, one mouse and the small set, already enabled and watched. Tests queue
// raw device events, run an update and compare the logged phases with the exact lines they expect.
class InputSystemTest : public ::testing::Test {
protected:
    // The log is attached before the set is enabled because enabling can itself raise phases, as
    // it does for a Value action whose key is already down.
    void SetUp() override {
        keyboard = input.AddDevice(DeviceLayout::Keyboard);
        mouse = input.AddDevice(DeviceLayout::Mouse);
        asset = InputActionAsset::FromJson(input, kSmallSet, "test.json");
        // The result of FindAction is dereferenced unchecked, so a name added here must also exist
        // in kSmallSet.
        for (const char* n : {"Fire", "Zoom", "Look", "Walk", "Lift", "Pick", "Ok"}) log.Watch(*asset->FindAction(n));
        asset->Enable();
    }
    // For names known to be in the set; an unknown one would dereference null.
    InputAction& A(const char* n) { return *asset->FindAction(n); }
    // Queues one key change and runs an update for it alone, so two calls are never merged into
    // one update. The parameter type is written in full because this method's own name hides the
    // enum inside the class; "Key::W" still works in the tests, since lookup before "::" skips
    // functions.
    void Key(Tarnwick::Platform::Key k, bool down) {
        input.QueueKey(keyboard, k, down);
        input.Update();
    }

    // Members are destroyed in reverse order, so the log goes first, then the action set, then the
    // system they both depend on. Keep the system declared first.
    InputSystem input;
    DeviceId keyboard = 0, mouse = 0;
    std::unique_ptr<InputActionAsset> asset;
    PhaseLog log;
};

using Lines = std::vector<std::string>;

// Pins down the action set file that the game's own code relies on: a renamed action, a changed
// type or a dropped Press interaction fails here with the path of the action in the trace.
TEST(InputActionSet, TheGameSetHasItsMapsActionsAndSchemes) {
    InputSystem input;
    auto asset = InputActionAsset::FromJson(input, ReadData("input_actions.json"), "input_actions.json");
    EXPECT_EQ(asset->name(), "MyGameController");
    struct Row {
        const char* path;
        InputActionType type;
        const char* control;
        bool press;
    };
    // Paths are "Map/Action", which keeps Touch/Scroll and Mouse/Scroll apart although the action
    // names are the same.
    const Row rows[] = {
        {"Touch/Move", InputActionType::PassThrough, "Vector2", false},
        {"Touch/Scroll", InputActionType::Value, "Axis", false},
        {"Touch/Touch", InputActionType::Button, "Button", false},
        {"Mouse/Scroll", InputActionType::Value, "Axis", false},
        {"Mouse/Move", InputActionType::PassThrough, "Vector2", false},
        {"Mouse/MoveAction", InputActionType::Button, "Button", false},
        {"Key/MoveKey", InputActionType::Value, "Vector2", true},
        {"Key/UpDown", InputActionType::Value, "Axis", true},
        {"Key/Numbers", InputActionType::Button, "Button", true},
        {"Key/Cancel", InputActionType::Button, "Button", true},
        {"Key/Enter", InputActionType::Button, "Button", true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.path);
        InputAction* a = asset->FindAction(r.path);
        // Stops the test at a missing action, since the checks below dereference the pointer.
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->type(), r.type);
        EXPECT_EQ(a->expectedControlType(), r.control);
        EXPECT_EQ(a->hasPressInteraction(), r.press);
    }
    // An ASSERT, because the next line indexes the third map and must not run when there are
    // fewer. That map is Key, and its five actions are the last five rows above.
    ASSERT_EQ(asset->actionMaps().size(), 3u);
    EXPECT_EQ(asset->actionMaps()[2]->actions().size(), 5u);
    ASSERT_EQ(asset->controlSchemes().size(), 2u);
    EXPECT_EQ(asset->controlSchemes()[0].bindingGroup, "Mobile");
    EXPECT_EQ(asset->controlSchemes()[0].devices.at(0).devicePath, "<Touchscreen>");
    EXPECT_EQ(asset->controlSchemes()[1].bindingGroup, "PC");
    EXPECT_EQ(asset->controlSchemes()[1].devices.size(), 2u);
}

// One faulty action set and the text its error must contain. The label becomes the test's name, so
// it may hold only letters, digits and underscores.
struct BadSet {
    const char* label;
    std::string json;
    std::string expected;  // a line of the error
};

// Wraps raw JSON list items in a set with a single map "M" and a single PC scheme. The pieces are
// pasted in unchanged, so several items need their own commas. With one map, problems are reported
// under "maps[0]", which is what the expected texts count on.
std::string MapWith(const std::string& actions, const std::string& bindings) {
    return R"({"name":"S","maps":[{"name":"M","actions":[)" + actions + R"(],"bindings":[)" + bindings +
           R"(]}],"controlSchemes":[{"name":"PC","bindingGroup":"PC","devices":[{"devicePath":"<Keyboard>"}]}]})";
}
// A correct action for cases whose fault lies in the binding, so that the action adds no problem
// of its own.
const std::string kFire = R"({"name":"Fire","type":"Button","expectedControlType":"Button"})";

class BadActionSet : public ::testing::TestWithParam<BadSet> {};

// Searches the whole message for the expected part, so a case can leave out the file name or stop
// before a detail it does not want to fix. FAIL is reached only when loading throws nothing; an
// exception of another type escapes the handler and fails the test as well.
TEST_P(BadActionSet, IsReportedWithFileFieldAndProblem) {
    InputSystem input;
    try {
        InputActionAsset::FromJson(input, GetParam().json, "input_actions.json");
        FAIL() << "accepted";
    } catch (const DataError& e) {
        std::string all = e.what();
        EXPECT_NE(all.find(GetParam().expected), std::string::npos) << all;
    }
}

// Each case is built around one fault. "deep" has 40 opening and 40 closing brackets, so it is
// balanced JSON and is refused for its depth; its expected text ends before the limit, which can
// therefore change freely. "group" shows that group names are case-sensitive, as "Pc" does not
// match "PC". In "part_name" the fault is at bindings[1], because the composite itself takes index
// 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadActionSet,
    ::testing::Values(
        BadSet{"syntax", "{\"name\": ", "input_actions.json: (root): not valid JSON"},
        BadSet{"no_maps", R"({"name":"S"})", "input_actions.json: maps: missing"},
        BadSet{"deep", std::string(40, '[') + std::string(40, ']'), "input_actions.json: (root): nested deeper than"},
        BadSet{"type", MapWith(R"({"name":"Fire","type":"Toggle"})", ""),
               "input_actions.json: maps[0].actions[0].type: must be one of Value, Button, PassThrough, not \"Toggle\""},
        BadSet{"interaction", MapWith(R"({"name":"Fire","type":"Button","interactions":"Hold"})", ""),
               "maps[0].actions[0].interactions: unsupported interaction \"Hold\""},
        BadSet{"action", MapWith(kFire, R"({"path":"<Keyboard>/a","action":"Jump","groups":"PC"})"),
               "maps[0].bindings[0].action: no action named \"Jump\" in map \"M\""},
        BadSet{"control", MapWith(kFire, R"({"path":"<Mouse>/wheel","action":"Fire","groups":"PC"})"),
               "maps[0].bindings[0].path: no control named \"wheel\" on <Mouse>"},
        BadSet{"device", MapWith(kFire, R"({"path":"<Gamepad>/buttonSouth","action":"Fire","groups":"PC"})"),
               "maps[0].bindings[0].path: no device named \"<Gamepad>\""},
        BadSet{"kind", MapWith(kFire, R"({"path":"<Mouse>/delta","action":"Fire","groups":"PC"})"),
               "maps[0].bindings[0].path: control gives Vector2 but action \"Fire\" expects Button"},
        BadSet{"group", MapWith(kFire, R"({"path":"<Keyboard>/a","action":"Fire","groups":"Pc"})"),
               "maps[0].bindings[0].groups: no control scheme has the binding group \"Pc\""},
        BadSet{"orphan_part",
               MapWith(kFire, R"({"name":"up","path":"<Keyboard>/w","action":"Fire","isPartOfComposite":true})"),
               "maps[0].bindings[0]: composite part without a composite before it"},
        BadSet{"part_name", MapWith(R"({"name":"Lift","type":"Value"})",
                                    R"({"name":"QE","path":"1DAxis","action":"Lift","isComposite":true},
                                       {"name":"up","path":"<Keyboard>/q","action":"Lift","isPartOfComposite":true})"),
               "maps[0].bindings[1].name: must be one of negative, positive, not \"up\""},
        BadSet{"empty_composite", MapWith(R"({"name":"Lift","type":"Value"})",
                                          R"({"name":"QE","path":"1DAxis","action":"Lift","isComposite":true})"),
               "maps[0].bindings[0]: composite has no parts"},
        BadSet{"wrong_type", R"({"name":"S","maps":[{"name":7,"actions":[],"bindings":[]}]})",
               "maps[0].name: must be a string, not 7"}),
    [](const auto& info) { return std::string(info.param.label); });

// Loading collects problems instead of stopping at the first one. The unknown type is at fault in
// the action and the unknown control in the binding, and a single exception has to name both.
TEST(InputActionSet, EveryProblemOfOneFileIsReportedAtOnce) {
    InputSystem input;
    std::string json = MapWith(R"({"name":"Fire","type":"Toggle"})",
                               R"({"path":"<Mouse>/wheel","action":"Fire","groups":"PC"})");
    try {
        InputActionAsset::FromJson(input, json, "f.json");
        FAIL();
    } catch (const DataError& e) {
        std::string all = e.what();
        EXPECT_NE(all.find("f.json: maps[0].actions[0].type"), std::string::npos);
        EXPECT_NE(all.find("f.json: maps[0].bindings[0].path"), std::string::npos);
    }
}

TEST(InputActionSet, AnUnreadableFileNamesTheFile) {
    InputSystem input;
    // The inner handler checks the message and then rethrows. Without the rethrow the exception
    // would end there, and EXPECT_THROW would report that nothing was thrown.
    EXPECT_THROW(
        {
            try {
                InputActionAsset::LoadFile(input, "/nonexistent/dir/input_actions.json");
            } catch (const DataError& e) {
                // Compares the full text, which ends with the operating system's own message for a
                // missing file, so this line depends on the platform's wording.
                EXPECT_STREQ(e.what(), "/nonexistent/dir/input_actions.json: (root): cannot be read: No such file or directory");
                throw;
            }
        },
        DataError);
}

// Press and release are traced through three updates: the press raises started and performed
// together, holding raises nothing, and the release raises canceled. Afterwards the phase is
// Waiting and not Disabled, because the action is still enabled.
TEST_F(InputSystemTest, AButtonStartsAndPerformsOnPressAndCancelsOnRelease) {
    input.QueueMouseButton(mouse, MouseButton::Left, true);
    input.Update();
    EXPECT_EQ(log.Take(), (Lines{"Fire:started@leftButton", "Fire:performed:1,0@leftButton"}));
    EXPECT_TRUE(A("Fire").IsInProgress());
    input.Update();  // held: nothing new
    EXPECT_TRUE(log.Take().empty());
    input.QueueMouseButton(mouse, MouseButton::Left, false);
    input.Update();
    EXPECT_EQ(log.Take(), (Lines{"Fire:canceled@leftButton"}));
    EXPECT_EQ(A("Fire").phase(), InputActionPhase::Waiting);
}

// No event ever says that a wheel stops. The second update, with nothing queued, brings the scroll
// back to zero and so cancels the action, and the third finds nothing left to change.
TEST_F(InputSystemTest, AWheelNotchIsAValueForOneUpdate) {
    input.QueueMouseScroll(mouse, {0, 120});
    input.Update();
    EXPECT_EQ(log.Take(), (Lines{"Zoom:started@y", "Zoom:performed:120,0@y"}));
    input.Update();
    EXPECT_EQ(log.Take(), (Lines{"Zoom:canceled@y"}));
    input.Update();
    EXPECT_TRUE(log.Take().empty());
}

// Queued events are applied one after another and not summed: the result is 120 twice, not 240
// once. Started comes once, since the action is already in progress when the second notch arrives.
TEST_F(InputSystemTest, TwoNotchesInOneUpdatePerformTwice) {
    input.QueueMouseScroll(mouse, {0, 120});
    input.QueueMouseScroll(mouse, {0, 120});
    input.Update();
    EXPECT_EQ(log.Take(), (Lines{"Zoom:started@y", "Zoom:performed:120,0@y", "Zoom:performed:120,0@y"}));
}

// A PassThrough action logs no started or canceled. Both motions are delivered separately, then
// the return of the delta to zero is performed as 0,0 exactly once, which lets a listener see that
// the motion has ended.
TEST_F(InputSystemTest, PassThroughPerformsForEveryMotionAndOnceWhenTheDeltaRests) {
    input.QueueMouseMotion(mouse, {100, 100}, {10, -4});
    input.QueueMouseMotion(mouse, {101, 100}, {1, 0});
    input.Update();
    EXPECT_EQ(log.Take(), (Lines{"Look:performed:10,-4@delta", "Look:performed:1,0@delta"}));
    input.Update();
    EXPECT_EQ(log.Take(), (Lines{"Look:performed:0,0@delta"}));
    input.Update();
    EXPECT_TRUE(log.Take().empty());
}

// W alone gives (0,1). W with D would be (1,1), of length 1.414, and is scaled to length 1, so
// both parts become 0.7071 and a diagonal is no faster than a straight direction.
TEST_F(InputSystemTest, TwoDimensionalCompositeGivesUnitDirections) {
    Key(Key::W, true);
    EXPECT_EQ(log.Take(), (Lines{"Walk:started@w", "Walk:performed:0,1@w"}));
    Key(Key::D, true);  // held press: the value follows without callbacks
    EXPECT_TRUE(log.Take().empty());
    // Read from the action itself, as the Press interaction raises no new performed while the
    // composite stays held.
    Vec2 v = A("Walk").ReadValue<Vec2>();
    EXPECT_NEAR(v.x, 0.70710678f, 1e-5f);
    EXPECT_NEAR(v.y, 0.70710678f, 1e-5f);
    // Letting go of W leaves D at (1,0), so the press goes on without a line. Only the release of
    // D brings the composite to zero, and that is why the single cancel names d.
    Key(Key::W, false);
    Key(Key::D, false);
    EXPECT_EQ(log.Take(), (Lines{"Walk:canceled@d"}));
}

// The two sides add up: q gives 1, q with e gives 0, e alone gives -1. Zero counts as released, so
// pressing the second key cancels the action, and lifting the first starts a new press driven by
// e.
TEST_F(InputSystemTest, OneDimensionalCompositeCancelsWhileBothSidesAreHeld) {
    Key(Key::Q, true);
    EXPECT_EQ(log.Take(), (Lines{"Lift:started@q", "Lift:performed:1,0@q"}));
    Key(Key::E, true);
    EXPECT_EQ(log.Take(), (Lines{"Lift:canceled@q"}));
    Key(Key::Q, false);
    EXPECT_EQ(log.Take(), (Lines{"Lift:started@e", "Lift:performed:-1,0@e"}));
}

// Pressing 3 while 1 is held changes nothing, because its value of 1 is no greater than the one
// already driving. When 1 goes up the action moves over to 3 without a cancel, so the later cancel
// names 3.
TEST_F(InputSystemTest, AHeldBindingKeepsDrivingTheActionAgainstAnEqualOne) {
    Key(Key::Digit1, true);
    Key(Key::Digit3, true);
    Key(Key::Digit1, false);  // 3 is still held: the press goes on
    EXPECT_EQ(log.Take(), (Lines{"Pick:started@1", "Pick:performed:1,0@1"}));
    Key(Key::Digit3, false);
    EXPECT_EQ(log.Take(), (Lines{"Pick:canceled@3"}));
    Key(Key::Digit3, true);
    EXPECT_EQ(log.Take(), (Lines{"Pick:started@3", "Pick:performed:1,0@3"}));
}

// Checks that the choice of driving key does not stick to the one used last.
TEST_F(InputSystemTest, ANewPressIsDrivenByTheKeyJustPressed) {
    Key(Key::Digit1, true);
    Key(Key::Digit1, false);
    log.Take();
    // Digit1 goes down while the set is off, so that press goes unseen. Enabling Pick afterwards
    // does not start it either: a Button action waits for a new press, unlike a Value action.
    asset->Disable();
    Key(Key::Digit1, true);
    A("Pick").Enable();
    Key(Key::Digit3, true);  // 1 drove the last press and is held again, but 3 made this one
    EXPECT_EQ(log.Take(), (Lines{"Pick:started@3", "Pick:performed:1,0@3"}));
}

// A mask, the key pressed under it and whether the Ok action should respond.
struct MaskCase {
    const char* mask;
    Key key;
    bool live;
};
class BindingMask : public InputSystemTest, public ::testing::WithParamInterface<MaskCase> {};

// Ok is bound to both enter keys, but only the numpadEnter binding is in the PC group. Under the
// Mobile mask that key therefore goes silent while the main enter key still works.
TEST_P(BindingMask, UngroupedBindingsStayLiveUnderAnyMask) {
    // The set is already enabled at this point, so a mask has to take effect without disabling and
    // enabling again.
    asset->SetBindingMask(std::string(GetParam().mask));
    Key(GetParam().key, true);
    EXPECT_EQ(A("Ok").IsInProgress(), GetParam().live);
}

INSTANTIATE_TEST_SUITE_P(Cases, BindingMask,
                         ::testing::Values(MaskCase{"Mobile", Key::Enter, true},
                                           MaskCase{"Mobile", Key::NumpadEnter, false},
                                           MaskCase{"PC", Key::Enter, true}, MaskCase{"PC", Key::NumpadEnter, true},
                                           MaskCase{"", Key::NumpadEnter, true}));

// Disable raises the cancel on the spot: the log is read with no update in between. Listeners can
// thus rely on a started action being ended even when it is switched off halfway.
TEST_F(InputSystemTest, DisablingAnActionInProgressCancelsIt) {
    input.QueueMouseButton(mouse, MouseButton::Left, true);
    input.Update();
    log.Take();
    asset->Disable();
    EXPECT_EQ(log.Take(), (Lines{"Fire:canceled@leftButton"}));
    // A full release and new press, which would give a cancel and a start if the action were still
    // listening.
    input.QueueMouseButton(mouse, MouseButton::Left, false);
    input.QueueMouseButton(mouse, MouseButton::Left, true);
    input.Update();
    EXPECT_TRUE(log.Take().empty());
    EXPECT_EQ(A("Fire").phase(), InputActionPhase::Disabled);
}

// Enable itself raises the phases, without an update, because a Value action has to report the
// state its control is already in. With q held, Lift starts at 1 straight away.
TEST_F(InputSystemTest, AValueActionPicksUpAHeldControlWhenEnabled) {
    asset->Disable();
    Key(Key::Q, true);
    EXPECT_TRUE(log.Take().empty());
    A("Lift").Enable();
    EXPECT_EQ(log.Take(), (Lines{"Lift:started@q", "Lift:performed:1,0@q"}));
}

// Adds a second mouse while the first holds the button, then removes the first. The held action
// must be canceled by the removal, and the new mouse must be able to drive it afterwards.
TEST_F(InputSystemTest, DeviceChangesAreAnnouncedAndRemovalReleasesControls) {
    std::vector<std::string> changes;
    // Subscribed after SetUp has added its devices, so only the changes made below are listed.
    auto sub = input.onDeviceChange.Subscribe([&](const std::string& name, InputDeviceChange c) {
        changes.push_back(name + (c == InputDeviceChange::Added ? " added" : " removed"));
    });
    input.QueueMouseButton(mouse, MouseButton::Left, true);
    input.Update();
    log.Take();
    // A second device of the same layout gets a numbered name, here "Mouse1", so that both can be
    // told apart.
    DeviceId second = input.AddDevice(DeviceLayout::Mouse);
    EXPECT_TRUE(input.RemoveDevice(mouse));
    // Removing a device twice is allowed; the second call returns false and announces nothing, as
    // the list of changes shows.
    EXPECT_FALSE(input.RemoveDevice(mouse));
    EXPECT_EQ(log.Take(), (Lines{"Fire:canceled@leftButton"}));
    EXPECT_EQ(changes, (std::vector<std::string>{"Mouse1 added", "Mouse removed"}));
    EXPECT_EQ(A("Fire").activeControl(), nullptr);
    // Events for the removed device are dropped; the new one works.
    input.QueueMouseButton(mouse, MouseButton::Left, true);
    input.QueueMouseButton(second, MouseButton::Left, true);
    input.Update();
    EXPECT_EQ(log.Take(), (Lines{"Fire:started@leftButton", "Fire:performed:1,0@leftButton"}));
    // The binding names the layout "<Mouse>" and not one device, so a mouse added after the set
    // was loaded drives the action too.
    EXPECT_EQ(&A("Fire").activeControl()->device(), input.GetDevice(second));
}

// The removal is accepted at once but carried out later. The running callback can still read its
// control, performed still follows, and the cancel caused by the removal comes last. By the end of
// the same update the device is gone.
TEST_F(InputSystemTest, ARemovalAskedForInsideACallbackWaitsForTheCallbackToEnd) {
    auto sub = A("Fire").started.Subscribe([&](const InputAction::CallbackContext& c) {
        EXPECT_TRUE(input.RemoveDevice(mouse));
        EXPECT_EQ(c.control->name(), "leftButton");  // the device is still there
    });
    input.QueueMouseButton(mouse, MouseButton::Left, true);
    input.Update();
    EXPECT_EQ(input.GetDevice(mouse), nullptr);
    EXPECT_EQ(log.Take(), (Lines{"Fire:started@leftButton", "Fire:performed:1,0@leftButton", "Fire:canceled@leftButton"}));
}

// Covers the order of destruction opposite to the fixture's. A key is held when the system goes,
// so Pick is in progress at that moment, and the actions must be left disabled instead of pointing
// at a system that no longer exists.
TEST(InputSystemLifetime, TheSystemMayEndBeforeItsActions) {
    auto input = std::make_unique<InputSystem>();
    DeviceId kb = input->AddDevice(DeviceLayout::Keyboard);
    auto asset = InputActionAsset::FromJson(*input, kSmallSet, "test.json");
    asset->Enable();
    input->QueueKey(kb, Key::Digit1, true);
    input->Update();
    input.reset();
    EXPECT_FALSE(asset->FindAction("Pick")->enabled());
    asset->Enable();  // no system: stays off
    EXPECT_FALSE(asset->FindAction("Pick")->enabled());
    // Destroyed explicitly after the system, so that the set's own cleanup is part of the test.
    asset.reset();
}

// The set is dropped while enabled, and then a key that Pick was bound to is pressed. The system
// must have forgotten the bindings by then.
TEST(InputSystemLifetime, AnActionSetMayEndBeforeTheSystem) {
    InputSystem input;
    DeviceId kb = input.AddDevice(DeviceLayout::Keyboard);
    auto asset = InputActionAsset::FromJson(input, kSmallSet, "test.json");
    asset->Enable();
    asset.reset();
    input.QueueKey(kb, Key::Digit1, true);
    input.Update();
    SUCCEED();  // the sanitizer build checks that nothing freed was touched
}

// Finger ids and slots are different things: fingers 7 and 9 take touch0 and touch1 in the order
// they land. The controls without a slot follow the primary touch, and these steps check when a
// finger becomes primary.
TEST(Touchscreen, ThePrimaryTouchIsTheFirstFingerOnAnEmptyScreen) {
    InputSystem input;
    DeviceId screen = input.AddDevice(DeviceLayout::Touchscreen);
    const InputDevice& d = *input.GetDevice(screen);
    // Both helpers dereference the control unchecked, so the paths used below must exist on the
    // touchscreen.
    auto read = [&](const char* path) { return d.TryGetControl(path)->ReadVector2(); };
    auto press = [&](const char* path) { return d.TryGetControl(path)->ReadFloat(); };

    input.QueueTouch(screen, 7, TouchPhase::Began, {10, 10});
    input.QueueTouch(screen, 9, TouchPhase::Began, {50, 50});
    input.QueueTouch(screen, 9, TouchPhase::Moved, {53, 54}, {3, 4});
    input.Update();
    EXPECT_EQ(press("press"), 1.0f);
    EXPECT_EQ(read("position"), (Vec2{10, 10}));
    EXPECT_EQ(read("delta"), (Vec2{0, 0}));  // the second finger does not move the pointer
    EXPECT_EQ(read("touch1/delta"), (Vec2{3, 4}));
    EXPECT_EQ(press("touch1/press"), 1.0f);

    // The primary finger lifts while finger 9 stays down. Finger 9 is not promoted, so its motion
    // of (7,6) does not show in the primary delta.
    input.QueueTouch(screen, 7, TouchPhase::Ended, {10, 10});
    input.QueueTouch(screen, 9, TouchPhase::Moved, {60, 60}, {7, 6});
    input.Update();
    EXPECT_EQ(press("press"), 0.0f);
    EXPECT_EQ(read("delta"), (Vec2{0, 0}));  // no primary until the screen is empty
    EXPECT_EQ(press("touch0/press"), 0.0f);

    // The order of these two events matters. Finger 9 lifts first, so the screen is empty when 11
    // lands, even though both happen in one update. The other way round, 11 would not become
    // primary.
    input.QueueTouch(screen, 9, TouchPhase::Ended, {60, 60});
    input.QueueTouch(screen, 11, TouchPhase::Began, {5, 5});
    input.Update();
    EXPECT_EQ(press("press"), 1.0f);
    EXPECT_EQ(press("touch0/press"), 1.0f);  // the freed first slot is reused
    EXPECT_EQ(read("position"), (Vec2{5, 5}));
}

TEST(Keys, NamesRoundTrip) {
    // The sample mixes letters, digits, numpad and function keys, because enum name and key name
    // do not follow one pattern: Digit3 is "3", NumpadPeriod is "numpadPeriod".
    for (Key k : {Key::A, Key::X, Key::Digit3, Key::Escape, Key::NumpadEnter, Key::NumpadPeriod, Key::F12}) {
        auto back = KeyFromName(KeyName(k));
        ASSERT_TRUE(back.has_value()) << KeyName(k);
        EXPECT_EQ(*back, k);
    }
    EXPECT_EQ(KeyName(Key::Digit3), "3");
    EXPECT_EQ(KeyName(Key::NumpadPeriod), "numpadPeriod");
    // Names are case-sensitive: the control is "enter", as the bindings spell it.
    EXPECT_FALSE(KeyFromName("Enter").has_value());
}

// Callbacks run in the scene's pump phase: before any component's Update.
struct Probe : Component {
    // Not owned, and used by Update without a null check, so it must be set before the scene's
    // first step.
    std::vector<std::string>* log = nullptr;
    void Update() override { log->push_back("Update"); }
};

// The test never calls the input system's Update itself; the scene's queue does it. The first step
// delivers the notch, the second the return to zero, and the third has nothing to deliver, so only
// the component's Update is logged.
TEST(InputInTheFrame, CallbacksRunInThePumpPhaseAndTheQueueGoesQuiet) {
    Scene scene("S", 1);
    MainThreadQueue pump;
    scene.SetMainThreadQueue(&pump);
    InputSystem input;
    // From here on queued input is processed when the scene runs this queue, so the callbacks land
    // in the order under test.
    input.ScheduleUpdatesOn(&pump);
    DeviceId mouse = input.AddDevice(DeviceLayout::Mouse);
    auto asset = InputActionAsset::FromJson(input, kSmallSet, "test.json");
    asset->Enable();
    std::vector<std::string> order;
    scene.CreateGameObject("probe")->AddComponent<Probe>()->log = &order;
    auto s1 = asset->FindAction("Zoom")->started.Subscribe([&](const auto&) { order.push_back("started"); });
    auto s2 = asset->FindAction("Zoom")->canceled.Subscribe([&](const auto&) { order.push_back("canceled"); });

    input.QueueMouseScroll(mouse, {0, 120});
    scene.Step();
    scene.Step();
    scene.Step();
    EXPECT_EQ(order, (std::vector<std::string>{"started", "Update", "canceled", "Update", "Update"}));
    // The system must not keep rescheduling itself once the wheel is at rest, or work would stay
    // pending here.
    EXPECT_EQ(pump.Pending(), 0u);
}

}  // namespace
