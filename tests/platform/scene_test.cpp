/*
 * Drives a scene frame by frame and checks when it calls components, timers and routines, how it
 * destroys objects and how transforms follow their parents. Many tests attach a component that
 * writes its hooks into a shared list, run some steps and compare the list with the expected one.
 * A frame starts new components, then runs fixed updates, updates, due timers and late updates,
 * and carries out queued destruction at its end. Ref handles tell whether an object is gone
 * without touching freed memory.
 */
#include "platform/Scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace Tarnwick::Platform;

namespace {

// Logs every hook into a shared list, prefixed with its tag.
struct Logger : Component {
    Logger() = default;
    Logger(std::vector<std::string>* l, std::string t) : log(l), tag(std::move(t)) {}
    std::vector<std::string>* log = nullptr;
    std::string tag;
    std::function<void(Logger&)> onAwake, onUpdate, onStart;
    // The null check lets a default-made Logger go through Awake and OnEnable before a test has
    // set its log. The hook is written before its callback runs, so whatever the callback logs
    // comes after it.
    void Put(const char* hook) {
        if (log) log->push_back(tag + "." + hook);
    }
    void Awake() override {
        Put("Awake");
        if (onAwake) onAwake(*this);
    }
    void OnEnable() override { Put("OnEnable"); }
    void Start() override {
        Put("Start");
        if (onStart) onStart(*this);
    }
    void FixedUpdate() override { Put("FixedUpdate"); }
    void Update() override {
        Put("Update");
        if (onUpdate) onUpdate(*this);
    }
    void LateUpdate() override { Put("LateUpdate"); }
    void OnDisable() override { Put("OnDisable"); }
    void OnDestroy() override { Put("OnDestroy"); }
};

// The log and tag go through the constructor because AddComponent on an active object runs Awake
// and OnEnable before it returns; set afterwards, they would miss both.
Logger* AddLogger(GameObject& o, std::vector<std::string>& log, std::string tag) {
    return o.AddComponent<Logger>(&log, std::move(tag));
}

}  // namespace

TEST(SceneLifecycle, FramePhasesRunInTheWrittenOrder) {
    std::vector<std::string> log;  // outlives the scene, whose end runs hooks
    Scene scene;
    GameObject* o = scene.CreateGameObject("a");
    Logger* l = o->AddComponent<Logger>();  // added before log is set: Awake/OnEnable unlogged
    l->tag = "a";
    l->log = &log;
    scene.Invoke([&] { log.push_back("timer"); }, 0.0f);
    scene.Step(0.02f);
    EXPECT_EQ(log, (std::vector<std::string>{"a.Start", "a.FixedUpdate", "a.Update", "timer", "a.LateUpdate"}));
    log.clear();
    scene.Step(0.02f);
    EXPECT_EQ(log, (std::vector<std::string>{"a.FixedUpdate", "a.Update", "a.LateUpdate"}));
}

TEST(SceneLifecycle, AddComponentOnActiveObjectAwakesAndEnablesAtOnce) {
    std::vector<std::string> log;  // outlives the scene, whose end runs hooks
    Scene scene;
    GameObject* o = scene.CreateGameObject("a");
    AddLogger(*o, log, "x");
    EXPECT_EQ(log, (std::vector<std::string>{"x.Awake", "x.OnEnable"}));
    log.clear();
    // Awake runs once in a component's life, while each switch of the object repeats OnDisable or
    // OnEnable.
    o->SetActive(false);
    o->SetActive(true);
    EXPECT_EQ(log, (std::vector<std::string>{"x.OnDisable", "x.OnEnable"}));
}

TEST(SceneLifecycle, InactiveObjectAwakesOnlyWhenActivated) {
    std::vector<std::string> log;  // outlives the scene, whose end runs hooks
    Scene scene;
    GameObject* parent = scene.CreateGameObject("p");
    parent->SetActive(false);
    GameObject* child = scene.CreateGameObject("c", &parent->transform());
    Logger* l = child->AddComponent<Logger>();
    l->log = &log;
    l->tag = "c";
    scene.RunFrames(2);
    EXPECT_TRUE(log.empty());
    // Activating the parent wakes the child, which was inactive just through its parent. Had Awake
    // run too early, before log was set, it would be missing from the list here and the test would
    // still fail.
    parent->SetActive(true);
    EXPECT_EQ(log, (std::vector<std::string>{"c.Awake", "c.OnEnable"}));
    scene.Step();
    EXPECT_EQ(log.back(), "c.LateUpdate");
}

TEST(SceneLifecycle, DisabledComponentGetsAwakeButNoStartOrUpdate) {
    std::vector<std::string> log;  // outlives the scene, whose end runs hooks
    Scene scene;
    Prefab p{"thing", [&](GameObject& root) {
                 auto* l = AddLogger(root, log, "t");
                 // Works because hooks are held back while a prefab is being built. On an active
                 // object outside a prefab, OnEnable would already have run by the time SetEnabled
                 // is reached.
                 l->SetEnabled(false);
             }};
    scene.Instantiate(p);
    scene.RunFrames(2);
    EXPECT_EQ(log, (std::vector<std::string>{"t.Awake"}));
}

TEST(SceneLifecycle, InstantiateAwakesAfterTheWholeTreeIsBuilt) {
    std::vector<std::string> log;  // outlives the scene, whose end runs hooks
    Scene scene;
    Prefab p{"unit", [&](GameObject& root) {
                 AddLogger(root, log, "root");
                 log.push_back("built root");
                 // An object created inside the builder is held back too, as part of the same
                 // tree. That is why both \"built\" entries come first, and why Awake code may
                 // rely on children and components that are built later. Afterwards the root is
                 // woken and enabled before its child.
                 GameObject* child = scene.CreateGameObject("zone", &root.transform());
                 AddLogger(*child, log, "zone");
                 log.push_back("built zone");
             }};
    GameObject* o = scene.Instantiate(p, {1, 2, 3});
    EXPECT_EQ(o->name, "unit(Clone)");
    EXPECT_EQ(o->transform().position(), (Vec3{1, 2, 3}));
    EXPECT_EQ(log, (std::vector<std::string>{"built root", "built zone", "root.Awake", "root.OnEnable", "zone.Awake",
                                             "zone.OnEnable"}));
}

TEST(SceneLifecycle, InstantiateInsideAwakeBuildsAndWakesTheInnerTree) {
    std::vector<std::string> log;  // outlives the scene, whose end runs hooks
    Scene scene;
    scene.prefabs.Register({"inner", [&](GameObject& r) { AddLogger(r, log, "inner"); }});
    Prefab outer{"outer", [&](GameObject& r) {
                     auto* l = AddLogger(r, log, "outer");
                     // The inner tree is built and woken completely within the outer Awake, so
                     // ending the inner build must not disturb the outer one, whose OnEnable is
                     // still to come.
                     l->onAwake = [&](Logger&) { scene.Instantiate("inner"); };
                 }};
    scene.Instantiate(outer);
    EXPECT_EQ(log, (std::vector<std::string>{"outer.Awake", "inner.Awake", "inner.OnEnable", "outer.OnEnable"}));
    EXPECT_NE(scene.Find("inner(Clone)"), nullptr);
}

TEST(SceneLifecycle, ComponentAddedDuringUpdateStartsNextFrame) {
    std::vector<std::string> log;  // outlives the scene, whose end runs hooks
    Scene scene;
    GameObject* o = scene.CreateGameObject("a");
    Logger* l = AddLogger(*o, log, "a");
    bool added = false;
    l->onUpdate = [&](Logger& self) {
        // Without this guard each Update would add another Logger.
        if (!added) {
            added = true;
            AddLogger(self.gameObject(), log, "b");
        }
    };
    log.clear();
    scene.Step();
    // The new component is awake and enabled at once but gets no LateUpdate in this frame: it
    // takes part from its Start, at the beginning of the next frame, before the fixed updates.
    EXPECT_EQ(log, (std::vector<std::string>{"a.Start", "a.FixedUpdate", "a.Update", "b.Awake", "b.OnEnable",
                                             "a.LateUpdate"}));
    log.clear();
    scene.Step();
    EXPECT_EQ(log, (std::vector<std::string>{"b.Start", "a.FixedUpdate", "b.FixedUpdate", "a.Update", "b.Update",
                                             "a.LateUpdate", "b.LateUpdate"}));
}

TEST(SceneDestroy, IsDeferredToTheEndOfTheFrameAndRefsReadNullAfter) {
    std::vector<std::string> log;  // outlives the scene, whose end runs hooks
    Scene scene;
    GameObject* o = scene.CreateGameObject("a");
    GameObject* child = scene.CreateGameObject("child", &o->transform());
    AddLogger(*o, log, "a");
    AddLogger(*child, log, "child");
    Ref<GameObject> ref(o), childRef(child);
    Ref<Logger> comp(o->GetComponent<Logger>());
    scene.Step();
    log.clear();
    scene.Destroy(o);
    EXPECT_TRUE(ref);  // still there until the frame ends
    // The doomed tree still gets its whole frame. At the end OnDisable runs on parent and child
    // before the first OnDestroy, so no object sees a neighbour destroyed while it is being
    // disabled.
    scene.Step();
    EXPECT_FALSE(ref);
    EXPECT_FALSE(childRef);
    EXPECT_FALSE(comp);
    EXPECT_EQ(scene.objectCount(), 0u);
    EXPECT_EQ(log, (std::vector<std::string>{"a.FixedUpdate", "child.FixedUpdate", "a.Update", "child.Update",
                                             "a.LateUpdate", "child.LateUpdate", "a.OnDisable", "child.OnDisable",
                                             "a.OnDestroy", "child.OnDestroy"}));
}

TEST(SceneDestroy, DelayedDestroyWaitsForScaledTime) {
    Scene scene;
    Ref<GameObject> ref(scene.CreateGameObject("a"));
    scene.Destroy(ref.get(), 1.0f);
    // The two runs add up to about 0.9 s and 1.1 s, well to either side of the 1 s delay, so
    // rounding in the summed frame times cannot decide the result.
    scene.RunSeconds(0.9);
    EXPECT_TRUE(ref);
    scene.RunSeconds(0.2);
    EXPECT_FALSE(ref);
}

TEST(SceneDestroy, DestroyInsideOnDestroyIsServedInTheSameFlush) {
    std::vector<std::string> log;  // outlives the scene, whose end runs hooks
    Scene scene;
    GameObject* a = scene.CreateGameObject("a");
    GameObject* b = scene.CreateGameObject("b");
    struct Chain : Component {
        GameObject* next = nullptr;
        // Queues another object while the queue is being flushed, so the flush has to pick up
        // entries added during its own run. Otherwise b would outlive the single Step below.
        void OnDestroy() override { scene().Destroy(next); }
    };
    a->AddComponent<Chain>()->next = b;
    Ref<GameObject> rb(b);
    scene.Destroy(a);
    scene.Step();
    EXPECT_FALSE(rb);
}

TEST(SceneDestroy, DestroyingAComponentKeepsTheObject) {
    std::vector<std::string> log;  // outlives the scene, whose end runs hooks
    Scene scene;
    GameObject* o = scene.CreateGameObject("a");
    Logger* l = AddLogger(*o, log, "a");
    Ref<Logger> ref(l);
    log.clear();
    // Destroying a component is deferred as well, so this one, not started yet, still gets Start
    // and a full frame before it goes.
    scene.Destroy(l);
    scene.Step();
    EXPECT_FALSE(ref);
    EXPECT_EQ(o->GetComponent<Logger>(), nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"a.Start", "a.FixedUpdate", "a.Update", "a.LateUpdate", "a.OnDisable",
                                             "a.OnDestroy"}));
}

TEST(SceneFind, FindsFirstActiveObjectByName) {
    Scene scene;
    GameObject* first = scene.CreateGameObject("SceneManager");
    GameObject* second = scene.CreateGameObject("SceneManager");
    EXPECT_EQ(scene.Find("SceneManager"), first);
    first->SetActive(false);
    EXPECT_EQ(scene.Find("SceneManager"), second);
    EXPECT_EQ(scene.Find("Nothing"), nullptr);
}

TEST(SceneTime, PhysicsStepsFollowScaledTime) {
    Scene scene;
    int steps = 0;
    struct Counter : Component {
        // Has no default and is used unchecked, so it must be set before the first Step.
        int* n;
        void FixedUpdate() override { ++*n; }
    };
    scene.CreateGameObject("c")->AddComponent<Counter>()->n = &steps;
    scene.Step(0.02f);  // starts the component
    steps = 0;
    // A frame of 0.05 s holds two and a half physics steps. The remainder has to carry over to the
    // next frame to reach 0.5 / 0.02 = 25; dropping it would give 20.
    scene.RunFrames(10, 0.05f);  // 0.5 s at 0.02 s per step
    EXPECT_EQ(steps, 25);
    scene.time.timeScale = 0;
    scene.RunFrames(10, 0.05f);
    EXPECT_EQ(steps, 25);
}

TEST(SceneTime, TimersRunByDueTimeThenRequestOrderAndCanBeCancelled) {
    Scene scene;
    std::vector<int> order;
    scene.Invoke([&] { order.push_back(2); }, 0.3f);
    scene.Invoke([&] { order.push_back(1); }, 0.1f);
    TimerId cancelled = scene.Invoke([&] { order.push_back(99); }, 0.1f);
    scene.Invoke([&] { order.push_back(3); }, 0.3f);
    scene.CancelInvoke(cancelled);
    // The first 0.5 s frame passes the due times 0.1 and 0.3 together, so the order comes from
    // sorting, not from separate frames.
    scene.RunSeconds(1.0, 0.5f);  // one frame gathers all three
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(SceneTime, SameDueTimersRunInRequestOrder) {
    // Many ties among a few due times, requested out of order: a heap alone does not keep ties in order.
    Scene scene("timers", 4);
    std::vector<std::pair<int, int>> ran, expected;  // (due step, request)
    for (int i = 0; i < 300; ++i) {
        const int due = scene.random.Range(1, 5);
        // Range(1, 5) yields 1 to 4, so 300 requests share four delays. Equal steps give the same
        // float product and thus exact ties, and the longest delay, 0.4 s, is within the one frame
        // below. The lambda copies due and i because both end with the loop turn.
        scene.Invoke([&ran, due, i] { ran.emplace_back(due, i); }, 0.1f * static_cast<float>(due));
        expected.emplace_back(due, i);
    }
    std::stable_sort(expected.begin(), expected.end(), [](auto& a, auto& b) { return a.first < b.first; });
    scene.Step(1.0f);  // one frame gathers them all
    EXPECT_EQ(ran, expected);
}

TEST(SceneTime, TimerCancelledByAnEarlierOneOfTheSameFrameDoesNotRun) {
    struct Case {
        const char* name;
        float cancellerDelay, victimDelay;
    };
    const Case cases[] = {{"earlier due", 0.1f, 0.2f}, {"same due, requested first", 0.1f, 0.1f}};
    for (const Case& c : cases) {
        Scene scene;
        std::vector<std::string> log;
        // Filled in after the canceller has been requested; the lambda holds a reference and so
        // reads the real id when it runs.
        TimerId victim = 0;
        scene.Invoke(
            [&] {
                log.push_back("canceller");
                scene.CancelInvoke(victim);
            },
            c.cancellerDelay);
        victim = scene.Invoke([&] { log.push_back("victim"); }, c.victimDelay);
        scene.Invoke([&] { log.push_back("after"); }, 0.3f);
        scene.Step(0.5f);
        // A second frame shows that the victim was dropped and not just put off.
        scene.Step(0.5f);
        EXPECT_EQ(log, (std::vector<std::string>{"canceller", "after"})) << c.name;
    }
}

TEST(SceneTime, TimersAddedWhileTimersRunWaitForTheNextFrame) {
    Scene scene;
    std::vector<std::string> log;
    scene.Invoke(
        [&] {
            log.push_back("first");
            // Already due when requested, yet it has to wait: running it in the same frame would
            // let a timer that requests itself with no delay loop without end. The other one is
            // still pending at 0.04 s, after the second step, and runs in the third, which ends at
            // 0.08 s, past 0.02 + 0.05 = 0.07.
            scene.Invoke([&] { log.push_back("nested now"); }, 0.0f);
            scene.Invoke([&] { log.push_back("nested later"); }, 0.05f);
        },
        0.0f);
    scene.Invoke([&] { log.push_back("second"); }, 0.0f);
    scene.Step(0.02f);
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));
    scene.Step(0.02f);
    EXPECT_EQ(log.back(), "nested now");
    scene.Step(0.04f);
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second", "nested now", "nested later"}));
}

TEST(SceneTime, RunningTimersAndRoutinesCanCancelThemselvesAndEachOther) {
    Scene scene;
    std::vector<std::string> log;
    // A timed call cancelling itself while it runs, then its neighbour of the same frame.
    TimerId self = 0, neighbour = 0;
    self = scene.Invoke(
        [&] {
            log.push_back("self");
            scene.CancelInvoke(self);
            scene.CancelInvoke(neighbour);
        },
        0.0f);
    neighbour = scene.Invoke([&] { log.push_back("neighbour"); }, 0.0f);
    // Routines: one stops itself on its second turn, one is stopped by a timed call of the same
    // frame before its turn, one by the routine before it.
    int selfTurns = 0;
    RoutineId selfStopping = 0;
    selfStopping = scene.StartRoutine([&] {
        log.push_back("r-self");
        // Stopping wins over the return value: the routine still returns true, which otherwise
        // asks for another turn, but gets none.
        if (++selfTurns == 2) scene.StopRoutine(selfStopping);
        return true;
    });
    RoutineId byTimer = scene.StartRoutine([&] {
        log.push_back("r-timer");
        return true;
    });
    // Assigned after the stopper has been started. That is early enough, since routines take their
    // first turn in Step and the stopper reads the id on its second turn.
    RoutineId byRoutine = 0;
    int stopperTurns = 0;
    scene.StartRoutine([&] {
        log.push_back("r-stopper");
        if (++stopperTurns == 2) scene.StopRoutine(byRoutine);
        return stopperTurns < 3;
    });
    byRoutine = scene.StartRoutine([&] {
        log.push_back("r-routine");
        return true;
    });
    scene.Step(0.02f);
    // Timers run before routines within a frame, so r-timer is stopped before its second turn and
    // is missing from frame 2.
    scene.Invoke([&] { scene.StopRoutine(byTimer); }, 0.0f);
    scene.Step(0.02f);
    scene.Step(0.02f);
    EXPECT_EQ(log, (std::vector<std::string>{"self", "r-self", "r-timer", "r-stopper", "r-routine",  // frame 1
                                             "r-self", "r-stopper",                                    // frame 2
                                             "r-stopper"}));                                           // frame 3
    // The stopper returned false on its third turn and the other three were stopped, so this frame
    // adds nothing to the 5 + 2 + 1 = 8 entries.
    scene.Step(0.02f);
    EXPECT_EQ(log.size(), 8u);  // every routine has ended
}

TEST(SceneTime, TimerOfADestroyedOwnerIsDropped) {
    Scene scene;
    GameObject* o = scene.CreateGameObject("o");
    bool ran = false;
    scene.Invoke([&] { ran = true; }, 0.5f, o);
    // The owner is gone after the first frame, long before the timer is due at 0.5 s; the timer
    // must go with it, as its call might use the object.
    scene.Destroy(o);
    scene.RunSeconds(1.0);
    EXPECT_FALSE(ran);
}

TEST(SceneTime, ClockTicksRepeatWithTheSeed) {
    Scene a("a", 5), b("b", 5), c("c", 6);
    a.RunFrames(3);
    b.RunFrames(3);
    c.RunFrames(3);
    EXPECT_EQ(a.ClockTicks(), b.ClockTicks());
    EXPECT_NE(a.ClockTicks(), c.ClockTicks());
    // A fresh scene with the same seed gives the starting value, so the difference is what three
    // default frames add: 60 ticks. The start itself depends on the seed, which is why c differs
    // after equally many frames.
    EXPECT_EQ(a.ClockTicks() - Scene("z", 5).ClockTicks(), 60);
}

TEST(Transform, WorldAndLocalValuesFollowTheParent) {
    Scene scene;
    GameObject* p = scene.CreateGameObject("p");
    p->transform().localPosition = {10, 0, 0};
    p->transform().localRotation = Quat::Euler(0, 90, 0);
    p->transform().localScale = {2, 2, 2};
    GameObject* c = scene.CreateGameObject("c", &p->transform());
    c->transform().localPosition = {0, 0, 1};
    // The offset (0, 0, 1) is scaled by 2, turned by 90 degrees about y onto the x axis and moved
    // by the parent's 10, which gives x = 2 + 10 = 12.
    Vec3 w = c->transform().position();
    EXPECT_NEAR(w.x, 12, 1e-4);
    EXPECT_NEAR(w.z, 0, 1e-4);
    c->transform().SetParent(nullptr);  // keeps the world pose
    EXPECT_NEAR(c->transform().localPosition.x, 12, 1e-4);
    EXPECT_NEAR(c->transform().forward().x, 1, 1e-4);
}

TEST(Transform, EulerAnglesRoundTrip) {
    // Angles come back in the range from 0 to 360, so 350 must not return as -10, nor 270 as -90.
    for (Vec3 e : {Vec3{10, 20, 30}, Vec3{0, 270, 0}, Vec3{45, 0, 0}, Vec3{350, 100, 5}}) {
        Vec3 back = Quat::Euler(e).eulerAngles();
        EXPECT_NEAR(back.x, e.x, 1e-3) << e.x << "," << e.y << "," << e.z;
        EXPECT_NEAR(back.y, e.y, 1e-3);
        EXPECT_NEAR(back.z, e.z, 1e-3);
    }
}

TEST(Transform, LookAtFacesTheTarget) {
    Scene scene;
    GameObject* o = scene.CreateGameObject("o");
    // From the origin, equal x and z offsets mean a yaw of 45 degrees, and forward has length 1,
    // so both parts are sqrt(0.5).
    o->transform().LookAt({5, 0, 5});
    Vec3 f = o->transform().forward();
    EXPECT_NEAR(f.x, std::sqrt(0.5f), 1e-4);
    EXPECT_NEAR(f.z, std::sqrt(0.5f), 1e-4);
    EXPECT_NEAR(o->transform().eulerAngles().y, 45, 1e-3);
}

TEST(Transform, CannotBecomeItsOwnDescendant) {
    Scene scene;
    GameObject* a = scene.CreateGameObject("a");
    GameObject* b = scene.CreateGameObject("b", &a->transform());
    // The request is ignored and both links stay as they were. Accepting it would close a loop of
    // parents, and a walk up the tree would find no root.
    a->transform().SetParent(&b->transform());
    EXPECT_EQ(a->transform().parent(), nullptr);
    EXPECT_EQ(b->transform().parent(), &a->transform());
}
