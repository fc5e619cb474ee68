/*
 * Tests drive animators frame by frame and check which state plays, which events reach the
 * components beside it, and how bad animation data is reported. The flow tests use the shipped
 * "Humanoid" controller through Body, which switches behaviour flags, and Recorder, which logs
 * each event with its scene time and state. Timing and condition tests build small controllers
 * from JSON text instead, so their clip lengths and thresholds are known exactly. Parameters are
 * set first and take effect in the next scene step, so a test steps the scene before it reads a
 * state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/Animator.h"
#include "platform/DataError.h"
#include "platform/Log.h"
#include "platform/Scene.h"

using namespace Tarnwick::Platform;

namespace {

// The state name is copied at the moment of delivery, because the animator may have moved on by
// the time a test looks at the log.
struct Fired {
    std::string function;
    double sceneTime;
    std::string state;
};

// Logs every event with the time of the frame that delivered it.
class Recorder : public Component, public AnimationEventReceiver {
public:
    std::vector<Fired> fired;
    // The hook runs after the event has been logged, so a handler that calls Count already sees
    // the current event. It may also change the animator in the middle of delivery, which some
    // tests rely on.
    std::function<void(std::string_view)> onEvent;
    void OnAnimationEvent(std::string_view function) override {
        // The recorder looks for the animator on its own object, so it must be added to an object
        // that has one.
        auto* a = GetComponent<Animator>();
        fired.push_back({std::string(function), scene().time.time, std::string(a->GetCurrentStateName())});
        if (onEvent) onEvent(function);
    }
    int Count(std::string_view f) const {
        int n = 0;
        for (auto& e : fired) n += e.function == f ? 1 : 0;
        return n;
    }
};

// The data file is loaded once, on first use, and shared by the tests that need the real
// controller.
const AnimationLibrary& Library() {
    static const AnimationLibrary lib = AnimationLibrary::Load(AnimationLibrary::DefaultPath());
    return lib;
}

// How the unit's animation controller drives the animator: the old behaviour's
// flag off, the new one on, every call.
class Body {
public:
    explicit Body(Scene& scene) {
        GameObject* o = scene.CreateGameObject("Body");
        animator = o->AddComponent<Animator>();
        animator->SetController(Library().GetController("Humanoid"));
        recorder = o->AddComponent<Recorder>();
    }
    // The old flag is cleared before the new one is set, so at most one behaviour is on. Repeating
    // the current behaviour turns its flag off and on again within the call, and the next step
    // sees it on.
    void Set(const char* behaviour) {
        animator->SetBool(current, false);
        current = behaviour;
        animator->SetBool(current, true);
    }
    Animator* animator;
    Recorder* recorder;
    // Only the pointer is kept, so Set must be given text that outlives the Body, such as a string
    // literal.
    const char* current = "Idle";
};

constexpr float kFrame = 0.02f;

TEST(AnimatorData, HumanoidControllerHasTheGameStatesAndParameters) {
    // This guards the names the game code uses as plain strings. Renaming a state or a parameter
    // in the data file would break that code without any compile error.
    auto c = Library().GetController("Humanoid");
    ASSERT_TRUE(c);
    for (const char* p : {"Idle", "Run", "Attack", "Dead"}) {
        int i = c->FindParameter(p);
        ASSERT_GE(i, 0) << p;
        EXPECT_EQ(c->parameters[static_cast<std::size_t>(i)].type, AnimatorParameterType::Bool);
    }
    ASSERT_GE(c->FindParameter("WeaponType"), 0);
    ASSERT_EQ(c->layers.size(), 1u);
    EXPECT_GE(c->layers[0].FindState("Bow_Load"), 0);
    // The controller stores its default state as an index into the layer's states, so it is looked
    // up to compare the name.
    EXPECT_EQ(c->layers[0].states[static_cast<std::size_t>(c->layers[0].defaultState)].name, "Idle");
    auto crowd = Library().GetCrowdClips("Humanoid");
    ASSERT_TRUE(crowd);
    // Behaviour values index the first four crowd clips.
    ASSERT_GE(crowd->clips.size(), 4u);
    EXPECT_EQ(crowd->clips[0].name, "Idle");
    EXPECT_EQ(crowd->clips[1].name, "Run");
    EXPECT_EQ(crowd->clips[3].name, "Dead");
}

TEST(AnimatorFlow, IdleRunAttackByParametersWithEventsOncePerSwing) {
    Scene scene;
    Body body(scene);
    body.Set("Idle");
    scene.Step(kFrame);
    EXPECT_EQ(body.animator->GetCurrentStateName(), "Idle");

    body.Set("Run");
    scene.Step(kFrame);
    EXPECT_EQ(body.animator->GetCurrentStateName(), "Run");
    body.Set("Run");  // repeated every frame by the unit logic
    scene.Step(kFrame);
    EXPECT_TRUE(body.animator->IsInState("Run"));
    EXPECT_TRUE(body.animator->GetBool("Run"));
    EXPECT_FALSE(body.animator->GetBool("Idle"));

    // The weapon type chooses the attack state: 0 leads to Attack_OneHand, 1 to Attack_TwoHand and
    // 2 to Bow_Load in these tests.
    body.animator->SetInteger("WeaponType", 0);
    // The unit asks for the attack every frame until the swing's end event.
    body.recorder->onEvent = [&](std::string_view f) {
        if (f == "EndAttackAnimation") body.Set("Idle");
    };
    bool attacking = true;
    double entered = -1;
    // 150 frames of 0.02 s give 3 s, enough for one swing and the return to Idle, with time left
    // in which a wrong second swing would show up.
    for (int i = 0; i < 150; ++i) {
        if (attacking && body.recorder->Count("EndAttackAnimation") == 0) {
            // Both calls happen before the step, so the animator never sees Idle as the wanted
            // state here. The flag is simply raised again, and that must not restart the swing.
            body.Set("Idle");
            body.Set("Attack");
        } else {
            // Once the end event has been counted, the request stays off for the rest of the loop,
            // so exactly one swing is expected.
            attacking = false;
            body.Set("Idle");
        }
        scene.Step(kFrame);
        // The time is taken after the step and only for the first frame in the state, so it is the
        // end of the entry frame.
        if (entered < 0 && body.animator->IsInState("Attack_OneHand")) entered = scene.time.time;
    }
    ASSERT_GT(entered, 0);
    EXPECT_EQ(body.recorder->Count("Damage"), 1);
    EXPECT_EQ(body.recorder->Count("EndAttackAnimation"), 1);
    EXPECT_EQ(body.animator->GetCurrentStateName(), "Idle");
    // Damage at 0.45 s into the swing, counted from the frame after entry.
    for (auto& f : body.recorder->fired)
        if (f.function == "Damage") {
            // The expected distance is 0.45 + 0.02 = 0.47 s with one frame of tolerance, so a
            // delivery from 0.45 to 0.49 s after entry passes.
            EXPECT_NEAR(f.sceneTime - entered, 0.45 + kFrame, kFrame + 1e-6);
        }
}

TEST(AnimatorFlow, BowLoadsThenShoots) {
    Scene scene;
    Body body(scene);
    body.animator->SetInteger("WeaponType", 2);
    body.Set("Attack");
    scene.Step(kFrame);
    EXPECT_EQ(body.animator->GetCurrentStateName(), "Bow_Load");
    EXPECT_TRUE(body.animator->GetCurrentAnimatorStateInfo(0).IsName("Bow_Load"));
    // While loading the unit leaves the attack flag off; loading still finishes.
    body.Set("Idle");
    // Loading is still going on after 0.72 s in total and has given way to the shot by 0.92 s. The
    // Shoot event must come from the second state, so its count is still 0 here.
    scene.RunSeconds(0.7);
    EXPECT_TRUE(body.animator->IsInState("Bow_Load"));
    EXPECT_EQ(body.recorder->Count("Shoot"), 0);
    scene.RunSeconds(0.2);
    EXPECT_TRUE(body.animator->IsInState("Bow_Shoot"));
    scene.RunSeconds(0.8);
    // By 1.72 s the shot has fired once, ended once and fallen back to Idle, all without the
    // attack flag being raised again.
    EXPECT_EQ(body.recorder->Count("Shoot"), 1);
    EXPECT_EQ(body.recorder->Count("EndAttackAnimation"), 1);
    EXPECT_TRUE(body.animator->IsInState("Idle"));
}

TEST(AnimatorFlow, DeadInterruptsAnySwingAndSilencesIt) {
    Scene scene;
    Body body(scene);
    body.animator->SetInteger("WeaponType", 1);
    body.Set("Attack");
    // The swing is stopped 0.3 s in, before its Damage event. The count of 0 after three more
    // seconds shows that the event was dropped with the state and not delivered late.
    scene.RunSeconds(0.3);
    ASSERT_TRUE(body.animator->IsInState("Attack_TwoHand"));
    body.Set("Dead");
    // A single frame must be enough to reach Dead; the swing is not allowed to finish first.
    scene.Step(kFrame);
    EXPECT_TRUE(body.animator->IsInState("Dead"));
    scene.RunSeconds(3.0);
    EXPECT_TRUE(body.animator->IsInState("Dead"));
    EXPECT_EQ(body.recorder->Count("Damage"), 0);
}

// One state playing one clip with events, for timing cases.
std::shared_ptr<const AnimatorController> TimingController(float length, bool loop, std::vector<float> eventTimes) {
    // The events are named E0, E1 and so on after their place in the list. Times {0.5, 1} become
    // two objects joined by a comma, and an empty list leaves the array empty.
    std::string events;
    for (std::size_t i = 0; i < eventTimes.size(); ++i)
        events += (i ? "," : "") + std::string(R"({"time": )") + std::to_string(eventTimes[i]) + R"(, "function": "E)" +
                  std::to_string(i) + R"("})";
    std::string text = R"({"controllers": [{"name": "T", "parameters": [],
        "clips": [{"name": "C", "length": )" + std::to_string(length) + R"(, "loop": )" + (loop ? "true" : "false") +
                       R"(, "events": [)" + events + R"(]}],
        "layers": [{"name": "L", "defaultState": "S", "states": [{"name": "S", "clip": "C"}]}]}]})";
    // Every library built here is kept until the program ends. The controller is returned as a
    // shared pointer, so it stays good for the caller even when the vector grows and moves its
    // libraries.
    static std::vector<AnimationLibrary> keep;
    keep.push_back(AnimationLibrary::ParseText(text, "animations.json"));
    return keep.back().GetController("T");
}

// A case sets the frame length and the number of frames, which together give the total time. The
// expected list has one count for each entry in the events list.
struct TimingCase {
    const char* name;
    bool loop;
    std::vector<float> events;
    float frame;
    int frames;
    std::vector<int> expected;  // firings per event
};

class EventTimingTest : public ::testing::TestWithParam<TimingCase> {};

// The count alone would not notice an event that fires early or late, so the time of each firing
// is also compared with the moment it was due.
TEST_P(EventTimingTest, FiresOncePerCycleInTheFrameThatCrossesIt) {
    const TimingCase& c = GetParam();
    const float length = 1.0f;
    Scene scene;
    GameObject* o = scene.CreateGameObject("Body");
    auto* animator = o->AddComponent<Animator>();
    animator->SetController(TimingController(length, c.loop, c.events));
    auto* rec = o->AddComponent<Recorder>();
    for (int i = 0; i < c.frames; ++i) scene.Step(c.frame);

    for (std::size_t e = 0; e < c.events.size(); ++e) {
        std::string name = "E" + std::to_string(e);
        EXPECT_EQ(rec->Count(name), c.expected[e]) << name;
        int k = 0;
        for (const auto& f : rec->fired) {
            if (f.function != name) continue;
            // The k-th firing belongs to the frame whose interval holds event + k cycles.
            double due = c.events[e] + k * length;
            // The due time must lie between the frame's start and its end. The small margin
            // absorbs the rounding that builds up when many short frames are added.
            EXPECT_LE(f.sceneTime - c.frame, due + 1e-4) << name << " firing " << k;
            EXPECT_GE(f.sceneTime + 1e-4, due) << name << " firing " << k;
            ++k;
        }
    }
}

// A run of 125 frames of 0.02 s lasts 2.5 s. An event at the start is due at 0, 1 and 2, so three
// times, and one at the end is due at 1 and 2. One frame of 2.5 s must still deliver an event at
// 0.5 three times, for 0.5, 1.5 and 2.5. A clip that does not loop fires each event once, even
// when 4 s pass.
INSTANTIATE_TEST_SUITE_P(
    Cases, EventTimingTest,
    ::testing::Values(TimingCase{"LoopAtStart", true, {0.0f}, 0.02f, 125, {3}},
                      TimingCase{"LoopAtEnd", true, {1.0f}, 0.02f, 125, {2}},
                      TimingCase{"LoopMiddle", true, {0.5f}, 0.02f, 120, {2}},
                      TimingCase{"LoopStartAndEndBothAtWrap", true, {0.0f, 1.0f}, 0.02f, 125, {3, 2}},
                      TimingCase{"OnceAtStart", false, {0.0f}, 0.02f, 200, {1}},
                      TimingCase{"OnceAtEnd", false, {1.0f}, 0.02f, 200, {1}},
                      TimingCase{"OnceMiddle", false, {0.5f}, 0.02f, 200, {1}},
                      TimingCase{"FramesLandOnEvents", true, {0.5f, 1.0f}, 0.25f, 8, {2, 2}},
                      TimingCase{"CoarseFrames", true, {0.5f}, 0.3f, 10, {3}},
                      TimingCase{"FrameLongerThanClip", true, {0.5f}, 2.5f, 1, {3}}),
    [](const auto& info) { return std::string(info.param.name); });

// Two states joined by one condition on a number parameter.
struct ConditionCase {
    // The mode and type are pasted into the JSON as they stand, so they must be spelled as the
    // data format has them.
    const char* mode;
    const char* type;
    float threshold;
    float value;
    bool moves;
};

class ConditionTest : public ::testing::TestWithParam<ConditionCase> {};

TEST_P(ConditionTest, TransitionFollowsTheCondition) {
    const ConditionCase& c = GetParam();
    // The transition has no exit time, so nothing but the condition decides whether the state
    // changes in the first frame.
    std::string text = std::string(R"({"controllers": [{"name": "T",
        "parameters": [{"name": "N", "type": ")") + c.type + R"("}],
        "clips": [{"name": "C", "length": 1, "loop": true}],
        "layers": [{"name": "L", "defaultState": "A",
          "states": [{"name": "A", "clip": "C"}, {"name": "B", "clip": "C"}],
          "transitions": [{"from": "A", "to": "B",
            "conditions": [{"parameter": "N", "mode": ")" + c.mode + R"(", "threshold": )" +
                       std::to_string(c.threshold) + "}]}]}]}]}";
    AnimationLibrary lib = AnimationLibrary::ParseText(text, "animations.json");
    Scene scene;
    auto* a = scene.CreateGameObject("Body")->AddComponent<Animator>();
    a->SetController(lib.GetController("T"));
    // The setter has to fit the declared type, because setting a parameter through the wrong one
    // leaves its value as it was.
    if (std::string(c.type) == "int")
        a->SetInteger("N", static_cast<int>(c.value));
    else
        a->SetFloat("N", c.value);
    scene.Step(kFrame);
    EXPECT_EQ(a->GetCurrentStateName(), c.moves ? "B" : "A");
}

// Greater and Less are strict: 0.5 against a threshold of 0.5 does not move, and neither does 1
// against 1. Less is also tried on an int, so it is not limited to floats.
INSTANTIATE_TEST_SUITE_P(Modes, ConditionTest,
                         ::testing::Values(ConditionCase{"Equals", "int", 2, 2, true},
                                           ConditionCase{"Equals", "int", 2, 3, false},
                                           ConditionCase{"NotEqual", "int", 2, 3, true},
                                           ConditionCase{"NotEqual", "int", 2, 2, false},
                                           ConditionCase{"Greater", "float", 0.5f, 0.75f, true},
                                           ConditionCase{"Greater", "float", 0.5f, 0.5f, false},
                                           ConditionCase{"Less", "float", 0.5f, 0.25f, true},
                                           ConditionCase{"Less", "int", 1, 1, false}));

// Receivers are called in the order they were added. The first one replaces the state while E0 is
// being delivered, and that ends the delivery: the second receiver does not get E0 and nobody gets
// E1.
TEST(AnimatorEvents, ReachEveryReceiverAndStopWhenTheStateChanges) {
    Scene scene;
    GameObject* o = scene.CreateGameObject("Body");
    auto* a = o->AddComponent<Animator>();
    a->SetController(TimingController(1.0f, false, {0.2f, 0.3f}));
    auto* first = o->AddComponent<Recorder>();
    auto* second = o->AddComponent<Recorder>();
    second->SetEnabled(false);  // disabled components still get their events
    first->onEvent = [&](std::string_view f) {
        // The event being delivered can be read from the animator only during the delivery. After
        // the step it is null again, as checked below.
        EXPECT_NE(a->firingEvent(), nullptr);
        // Playing the state that is already current still counts as replacing it. The new time of
        // 0.5 lies beyond the events at 0.2 and 0.3.
        if (f == "E0") a->Play("S", 0, 0.5f);  // jumps past both events
    };
    scene.Step(0.5f);  // both events are crossed in this one frame
    ASSERT_EQ(first->fired.size(), 1u);
    EXPECT_EQ(first->fired[0].function, "E0");
    EXPECT_EQ(second->fired.size(), 0u) << "an event went on after the state was replaced";
    EXPECT_EQ(a->firingEvent(), nullptr);
    // The clip goes on from the place it was moved to, so the events before that place are not
    // made up for.
    scene.Step(0.1f);
    EXPECT_EQ(first->Count("E0"), 1);
    EXPECT_EQ(first->Count("E1"), 0) << "jumped over";

    // Fresh state: both receivers see both events, in time order.
    a->Play("S");
    // The handler has to go first. Otherwise it would answer the next E0 with another jump and cut
    // this delivery short as well.
    first->onEvent = nullptr;
    scene.Step(0.5f);
    // The count includes the E0 from the first half of the test, so 2 means one new delivery.
    EXPECT_EQ(first->Count("E0"), 2);
    EXPECT_EQ(first->Count("E1"), 1);
    ASSERT_EQ(second->fired.size(), 2u);
    EXPECT_EQ(second->fired[0].function, "E0");
    EXPECT_EQ(second->fired[1].function, "E1");
}

TEST(AnimatorEvents, DisabledAnimatorHoldsItsState) {
    Scene scene;
    GameObject* o = scene.CreateGameObject("Body");
    auto* a = o->AddComponent<Animator>();
    a->SetController(TimingController(1.0f, false, {0.5f}));
    auto* rec = o->AddComponent<Recorder>();
    // 15 frames of 0.02 s bring the clip to 0.3, before its event at 0.5. The 50 frames while
    // disabled add a second of scene time that must not count. The last 15 frames take the clip
    // from 0.3 to 0.6, so the event fires once.
    scene.RunFrames(15, kFrame);
    a->SetEnabled(false);
    scene.RunFrames(50, kFrame);
    EXPECT_EQ(rec->fired.size(), 0u);
    EXPECT_NEAR(a->GetCurrentAnimatorStateInfo().normalizedTime, 0.3f, 1e-3f);
    a->SetEnabled(true);
    scene.RunFrames(15, kFrame);
    EXPECT_EQ(rec->Count("E0"), 1);
    EXPECT_EQ(scene.GetSystem<AnimationSystem>()->animatorCount(), 1u);
    scene.Destroy(o);
    // The system's count is checked after one more step, by which time the destroyed object's
    // animator must have left it.
    scene.Step(kFrame);
    EXPECT_EQ(scene.GetSystem<AnimationSystem>()->animatorCount(), 0u);
}

TEST(AnimatorParameters, UnknownOrMistypedNamesChangeNothing) {
    std::vector<std::string> warnings;
    // SetSink returns the sink it replaces. The new one refers to the local list of warnings, so
    // the old sink has to be restored before the test ends.
    auto old = Log::SetSink([&](LogLevel l, std::string_view m) {
        if (l == LogLevel::Warning) warnings.emplace_back(m);
    });
    Scene scene;
    Body body(scene);
    // The three calls cover an unknown name, a bool written to the int parameter and an int
    // written to a bool parameter. Each must give a warning and leave the stored value alone.
    body.animator->SetBool("Jump", true);
    body.animator->SetBool("WeaponType", true);
    body.animator->SetInteger("Run", 1);
    EXPECT_FALSE(body.animator->GetBool("Run"));
    EXPECT_EQ(body.animator->GetInteger("WeaponType"), 0);
    Log::SetSink(old);
    EXPECT_GE(warnings.size(), 3u);
    scene.Step(kFrame);
    // The refused values must not trigger a transition either, so the animator is still in its
    // default state after a step.
    EXPECT_TRUE(body.animator->IsInState("Idle"));
}

TEST(AnimatorBones, FoundByChildNamesAtAnyDepth) {
    Scene scene;
    Prefab unit{"Unit", [](GameObject& root) {
                    // The animator sits on the root while the hands are three levels below it, so
                    // the search has to go deeper than direct children.
                    Scene& s = root.scene();
                    auto* model = s.CreateGameObject("Model", &root.transform());
                    auto* fl = s.CreateGameObject("leftForearm", &model->transform());
                    s.CreateGameObject("leftHand", &fl->transform());
                    auto* fr = s.CreateGameObject("rightForearm", &model->transform());
                    s.CreateGameObject("rightHand", &fr->transform());
                    root.AddComponent<Animator>()->SetController(Library().GetController("Humanoid"));
                }};
    GameObject* u = scene.Instantiate(unit);
    auto* a = u->GetComponent<Animator>();
    Transform* lh = a->GetBoneTransform(HumanBodyBones::leftHand);
    ASSERT_NE(lh, nullptr);
    EXPECT_EQ(lh->gameObject().name, "leftHand");
    EXPECT_EQ(lh->parent()->gameObject().name, "leftForearm");
    EXPECT_EQ(a->GetBoneTransform(HumanBodyBones::rightForearm)->gameObject().name, "rightForearm");
    EXPECT_EQ(a->GetBoneTransform(HumanBodyBones::leftHand), lh) << "same answer twice";

    // The left hand has been looked up before, so any remembered answer would now point to a
    // destroyed object. After the step the lookup must give null instead.
    scene.Destroy(&lh->gameObject());
    scene.Step(kFrame);
    EXPECT_EQ(a->GetBoneTransform(HumanBodyBones::leftHand), nullptr);

    // Bone names are stored by the enumeration's number and can be changed at run time. The next
    // lookup uses the new name, even after the earlier one found nothing.
    a->boneNames[static_cast<int>(HumanBodyBones::leftHand)] = "leftForearm";
    EXPECT_EQ(a->GetBoneTransform(HumanBodyBones::leftHand)->gameObject().name, "leftForearm");
}

// The expected text only has to occur somewhere in the message, so a case may leave out the file
// name or the start of the path.
struct BadAnimationCase {
    const char* name;
    const char* json;
    const char* expected;
};

class AnimationDataTest : public ::testing::TestWithParam<BadAnimationCase> {};

// Only DataError is caught, so bad data that causes any other kind of exception also fails the
// test. If the text is accepted, FAIL ends it.
TEST_P(AnimationDataTest, ReportsFileFieldAndProblem) {
    try {
        AnimationLibrary::ParseText(GetParam().json, "animations.json");
        FAIL() << "accepted bad data";
    } catch (const DataError& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().expected), std::string::npos) << e.what();
    }
}

// The arguments are joined to the surrounding text as neighbouring string literals, so each has to
// be a literal and not a variable. The macros are removed again after the table.
#define CTRL(params, clips, layers) \
    R"({"controllers": [{"name": "T", "parameters": )" params R"(, "clips": )" clips R"(, "layers": )" layers "}]}"
// This clip is valid, so a case that uses it gets its error from another part of the text.
#define CLIP R"([{"name": "C", "length": 1}])"
// The layer has one valid state, A, that plays clip C, and only the transitions change. Cases that
// need a bad state or default write out the whole layer.
#define LAYER(transitions) \
    R"([{"name": "L", "defaultState": "A", "states": [{"name": "A", "clip": "C"}], "transitions": )" transitions "}]"
// Each case breaks one thing in otherwise usable data, and the expected path leads to that field
// by its indices. An event time is limited by its own clip, so 1.5 in a clip of length 1 is
// refused with "from 0 to 1". A null value is reported as missing, just like an absent field.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnimationDataTest,
    ::testing::Values(
        BadAnimationCase{"NotJson", "[", "animations.json: (root): not valid JSON"},
        BadAnimationCase{"NoControllers", "{}", "animations.json: controllers: missing"},
        BadAnimationCase{"ClipWithoutLength", CTRL("[]", R"([{"name": "C"}])", LAYER("[]")),
                         "animations.json: controllers[0].clips[0].length: missing"},
        BadAnimationCase{"NegativeLength", CTRL("[]", R"([{"name": "C", "length": -1}])", LAYER("[]")),
                         "animations.json: controllers[0].clips[0].length: must be above 0"},
        BadAnimationCase{"EventPastTheEnd",
                         CTRL("[]", R"([{"name": "C", "length": 1, "events": [{"time": 1.5, "function": "Damage"}]}])",
                              LAYER("[]")),
                         "animations.json: controllers[0].clips[0].events[0].time: must be from 0 to 1"},
        BadAnimationCase{"EventWithoutFunction",
                         CTRL("[]", R"([{"name": "C", "length": 1, "events": [{"time": 0.5}]}])", LAYER("[]")),
                         "animations.json: controllers[0].clips[0].events[0].function: missing"},
        BadAnimationCase{"StateWithUnknownClip",
                         CTRL("[]", CLIP, R"([{"name": "L", "defaultState": "A", "states": [{"name": "A", "clip": "X"}]}])"),
                         "animations.json: controllers[0].layers[0].states[0].clip: no clip named \"X\""},
        BadAnimationCase{"UnknownDefault",
                         CTRL("[]", CLIP, R"([{"name": "L", "defaultState": "Z", "states": [{"name": "A", "clip": "C"}]}])"),
                         "animations.json: controllers[0].layers[0].defaultState: no state named \"Z\""},
        BadAnimationCase{"TransitionToNowhere",
                         CTRL("[]", CLIP, LAYER(R"([{"from": "A", "to": "B", "hasExitTime": true}])")),
                         "animations.json: controllers[0].layers[0].transitions[0].to: no state named \"B\""},
        BadAnimationCase{"UnknownParameter",
                         CTRL("[]", CLIP,
                              LAYER(R"([{"from": "Any State", "to": "A", "conditions": [{"parameter": "Run", "mode": "If"}]}])")),
                         "animations.json: controllers[0].layers[0].transitions[0].conditions[0].parameter: no parameter"},
        BadAnimationCase{"BoolWithGreater",
                         CTRL(R"([{"name": "Run", "type": "bool"}])", CLIP,
                              LAYER(R"([{"from": "A", "to": "A", "conditions": [{"parameter": "Run", "mode": "Greater"}]}])")),
                         "conditions[0].mode: a bool parameter takes If or IfNot"},
        BadAnimationCase{"UnknownType", CTRL(R"([{"name": "Run", "type": "string"}])", CLIP, LAYER("[]")),
                         "animations.json: controllers[0].parameters[0].type: must be one of bool, int, float, not \"string\""},
        BadAnimationCase{"CrowdEventWithoutString",
                         R"({"controllers": [], "crowdClipSets": [{"name": "H", "clips": [{"name": "C", "length": 1, "events": [{"time": 0.1}]}]}]})",
                         "animations.json: crowdClipSets[0].clips[0].events[0].stringParameter: missing"},
        // Used to index the empty parameter list.
        BadAnimationCase{"NoParameters",
                         R"({"controllers": [{"name": "T", "clips": )" CLIP R"(, "layers": )"
                         LAYER(R"([{"from": "A", "to": "A", "conditions": [{"parameter": "Run", "mode": "If"}]}])") "}]}",
                         "animations.json: controllers[0].parameters: missing"},
        BadAnimationCase{"ConditionWithoutParameter",
                         CTRL("[]", CLIP, LAYER(R"([{"from": "A", "to": "A", "conditions": [{"mode": "If"}]}])")),
                         "animations.json: controllers[0].layers[0].transitions[0].conditions[0].parameter: missing"},
        BadAnimationCase{"NullMode",
                         CTRL(R"([{"name": "Run", "type": "bool"}])", CLIP,
                              LAYER(R"([{"from": "A", "to": "A", "conditions": [{"parameter": "Run", "mode": null}]}])")),
                         "conditions[0].mode: missing"},
        BadAnimationCase{"NoClips", CTRL("[]", "[]", LAYER("[]")),
                         "animations.json: controllers[0].clips: must have at least 1 entry"},
        BadAnimationCase{"HugeSpeed",
                         CTRL("[]", CLIP,
                              R"([{"name": "L", "defaultState": "A", "states": [{"name": "A", "clip": "C", "speed": 1e300}]}])"),
                         "animations.json: controllers[0].layers[0].states[0].speed: must be from 0 to 1000000"}),
    [](const auto& info) { return std::string(info.param.name); });
#undef CTRL
#undef CLIP
#undef LAYER

TEST(ClipEvents, LoopWrapsVisitEachCycleOnce) {
    // Event A lies at the very start and B at the very end of a looping clip, so at every wrap
    // both are due at the same moment and only their order tells the cycles apart.
    AnimationClip clip{"C", 1.0f, true, {{0.0f, "A", 0, 0, ""}, {1.0f, "B", 0, 0, ""}}};
    std::vector<std::string> order;
    // The interval from 0.9 to 2.1 is longer than the clip and contains two wraps. The start event
    // at 0 lies before it, so the first event visited is B. The callback returns true each time to
    // let the visit go on.
    ForEachCrossedEvent(clip, clip.loop, 0.9, 2.1, false, [&](const AnimationEvent& e) {
        order.push_back(e.functionName);
        return true;
    });
    // Wraps at 1 and 2: the end event of a cycle, then the start event of the next.
    EXPECT_EQ(order, (std::vector<std::string>{"B", "A", "B", "A"}));
}

}  // namespace
