#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Animator.h"
#include "platform/CrowdRenderer.h"
#include "platform/Scene.h"

using namespace Tarnwick::Platform;

namespace {

// Seconds per step. Frame counts below are chosen against it: 150 frames make 3 s, 100 make 2 s.
constexpr float kFrame = 0.02f;

// One delivered event with its payload and the scene time at delivery. The instance is kept as an
// id, not a pointer, so entries can still be compared after the body is destroyed.
struct Heard {
    CrowdInstanceId instance;
    float f;
    int i;
    std::string s;
    double time;
};

// The library is loaded on the first call and kept for the life of the process, so later calls
// skip the load.
std::shared_ptr<const CrowdClipSet> HumanoidClips() {
    static const AnimationLibrary lib = AnimationLibrary::Load(AnimationLibrary::DefaultPath());
    return lib.GetCrowdClips("Humanoid");
}

// Returns the first clip with the name, or -1. StartAnimation refuses -1, so a misspelt name fails
// the assertion around it.
int ClipIndex(const CrowdClipSet& set, std::string_view name) {
    for (std::size_t i = 0; i < set.clips.size(); ++i)
        if (set.clips[i].name == name) return static_cast<int>(i);
    return -1;
}

class CrowdTest : public ::testing::Test {
protected:
    // The prefab's lambda reads proto when a body is instantiated, not when the prefab is built.
    // That is why proto can be assigned afterwards in the constructor body, provided this happens
    // before the first Spawn.
    CrowdTest()
        : renderer(CrowdRenderer::Ensure(scene)),
          model{"Soldier", [this](GameObject& root) { root.AddComponent<CrowdInstance>()->prototypeIndex = proto; }} {
        proto = renderer.AddPrototype({"Soldier", &model, HumanoidClips(), true});
        listening = renderer.animationEvent.Subscribe([this](CrowdInstance& inst, float f, int i, const std::string& s) {
            // Logging comes before the handler, so an event still counts when its handler restarts
            // or disables the instance.
            heard.push_back({inst.id(), f, i, s, scene.time.time});
            if (onEvent) onEvent(inst, s, i);
        });
    }
    CrowdInstance* Spawn(Vec3 at = {}) { return scene.Instantiate(model, at)->GetComponent<CrowdInstance>(); }
    // Matches text and full id together, so events of a later body in the same slot are not mixed
    // in.
    int Count(const std::string& s, CrowdInstanceId id) const {
        int n = 0;
        for (auto& h : heard) n += (h.s == s && h.instance == id) ? 1 : 0;
        return n;
    }

    // Members are built in this order and destroyed in reverse: the renderer reference needs the
    // scene first, and the subscription, declared last, goes before the log and handler its
    // callback uses.
    Scene scene;
    CrowdRenderer& renderer;
    Prefab model;
    int proto = -1;
    std::vector<Heard> heard;
    std::function<void(CrowdInstance&, const std::string&, int)> onEvent;
    Subscription listening;
};

TEST_F(CrowdTest, InstancesRegisterInOrderWithDistinctHandles) {
    CrowdInstance* a = Spawn({1, 0, 0});
    CrowdInstance* b = Spawn({2, 0, 0});
    ASSERT_TRUE(a->registered());
    ASSERT_TRUE(b->registered());
    EXPECT_NE(a->id(), b->id());
    EXPECT_EQ(renderer.InstanceCount(proto), 2);
    // The list follows the order of spawning.
    EXPECT_EQ(renderer.Instances(proto), (std::vector<CrowdInstanceId>{a->id(), b->id()}));
    EXPECT_EQ(renderer.GetInstance(b->id()), b);
    EXPECT_EQ(a->prototype()->modelObject, &model);
    EXPECT_EQ(renderer.totalInstanceCount(), 2);
}

TEST_F(CrowdTest, AttackClipRaisesEachEventOnceAtItsTime) {
    CrowdInstance* a = Spawn();
    CrowdInstance* other = Spawn();
    const int attack = ClipIndex(*HumanoidClips(), "Attack_OneHand");
    ASSERT_GE(attack, 0);
    ASSERT_TRUE(renderer.StartAnimation(a->id(), attack));
    ASSERT_TRUE(renderer.StartAnimation(other->id(), ClipIndex(*HumanoidClips(), "Idle")));
    scene.RunFrames(150, kFrame);  // 3 s: a clip that does not loop plays once

    EXPECT_EQ(Count("Damage", a->id()), 1);
    EXPECT_EQ(Count("End Attack", a->id()), 1);
    EXPECT_EQ(heard.size(), 2u) << "idle clip has no events";
    for (auto& h : heard) {
        double due = h.s == "Damage" ? 0.45 : 0.95;
        // These two bounds pin delivery to the first frame that reaches the due time. For "Damage"
        // at 0.45, a delivery at 0.46 passes because 0.44 is still before it; one at 0.48 fails
        // because 0.46 is not. The 1e-6 absorbs rounding.
        EXPECT_GE(h.time + 1e-6, due) << h.s;
        EXPECT_LT(h.time - kFrame, due + 1e-6) << h.s;
    }
    // The clip ended long before, yet its playback is still reported rather than cleared.
    const CrowdPlayback* p = renderer.GetPlayback(a->id());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->clip, attack);
    EXPECT_FALSE(p->loop);
}

TEST_F(CrowdTest, SpeedStartTimeAndLoopShapeTheEvents) {
    auto set = std::make_shared<CrowdClipSet>();
    set->name = "Test";
    // Only "Early" carries a payload, 0.5 and 7, which is checked on arrival below.
    set->clips.push_back({"Swing", 1.0f, false, {{0.2f, "", 0.5f, 7, "Early"}, {0.8f, "", 0, 0, "Late"}}});
    int p2 = renderer.AddPrototype({"Test", nullptr, set, true});
    GameObject* o = scene.CreateGameObject("Body");
    auto* inst = o->AddComponent<CrowdInstance>();
    // The prototype is assigned after the component was added, and the instance has to be
    // registered by the time this returns.
    inst->SetPrototype(p2);
    ASSERT_TRUE(inst->registered());

    // Started past "Early", at double speed: "Late" is due after 0.3 s.
    ASSERT_TRUE(renderer.StartAnimation(inst->id(), 0, 0.2f, 2.0f));
    // 10 frames are 0.2 s, so clip time is 0.2 + 0.2 * 2 = 0.6, short of "Late" at 0.8.
    scene.RunFrames(10, kFrame);
    EXPECT_EQ(Count("Early", inst->id()), 1) << "an event at the start time fires";
    EXPECT_EQ(Count("Late", inst->id()), 0);
    // 6 more frames bring clip time to 0.2 + 0.32 * 2 = 0.84, just past 0.8.
    scene.RunFrames(6, kFrame);
    EXPECT_EQ(Count("Late", inst->id()), 1);
    ASSERT_FALSE(heard.empty());
    EXPECT_FLOAT_EQ(heard.front().f, 0.5f);
    EXPECT_EQ(heard.front().i, 7);

    // Forced to loop: once per cycle.
    heard.clear();
    // The last argument overrides the clip's own loop flag, which is false. 3 s over a 1 s clip
    // give three cycles, and the end at 3.0 lies well between "Late" at 2.8 and the next "Early"
    // at 3.2, so rounding cannot change the counts.
    ASSERT_TRUE(renderer.StartAnimation(inst->id(), 0, 0.0f, 1.0f, 0.0f, true));
    scene.RunFrames(150, kFrame);
    EXPECT_EQ(Count("Early", inst->id()), 3);
    EXPECT_EQ(Count("Late", inst->id()), 3);
}

TEST_F(CrowdTest, HandlerChainsClipsAndDropsTheOldClipsEvents) {
    // The bow's load clip ends with "na" naming the shooting clip, as the bridge expects.
    CrowdInstance* a = Spawn();
    const auto& clips = *HumanoidClips();
    const int load = ClipIndex(clips, "Bow_Load"), shoot = ClipIndex(clips, "Bow_Shoot");
    onEvent = [&](CrowdInstance& inst, const std::string& s, int i) {
        // The event's integer is used directly as the index of the next clip.
        if (s == "na") renderer.StartAnimation(inst.id(), i);
    };
    ASSERT_TRUE(renderer.StartAnimation(a->id(), load));
    // 2 s is enough for both the load clip and the shooting clip started from its event.
    scene.RunFrames(100, kFrame);
    EXPECT_EQ(Count("na", a->id()), 1);
    EXPECT_EQ(renderer.GetPlayback(a->id())->clip, shoot);
    EXPECT_EQ(Count("Shoot", a->id()), 1);
    EXPECT_EQ(Count("End Attack", a->id()), 1);

    // Restarting inside a handler drops the rest of that frame's events of the old clip.
    auto set = std::make_shared<CrowdClipSet>();
    set->clips.push_back({"Two", 1.0f, false, {{0.1f, "", 0, 0, "First"}, {0.2f, "", 0, 0, "Second"}}});
    int p2 = renderer.AddPrototype({"Two", nullptr, set, true});
    GameObject* o = scene.CreateGameObject("Body");
    auto* b = o->AddComponent<CrowdInstance>();
    b->SetPrototype(p2);
    onEvent = [&](CrowdInstance& inst, const std::string& s, int) {
        // Restarting at 0.5 lands beyond both events, so the new playback cannot raise either. A
        // "Second" in the log could come only from the abandoned playback.
        if (s == "First") renderer.StartAnimation(inst.id(), 0, 0.5f);
    };
    renderer.StartAnimation(b->id(), 0);
    scene.Step(0.3f);  // crosses both events in one frame
    EXPECT_EQ(Count("First", b->id()), 1);
    EXPECT_EQ(Count("Second", b->id()), 0);
}

TEST_F(CrowdTest, RemovedInstancesGoStaleAndStaySilent) {
    CrowdInstance* a = Spawn();
    CrowdInstance* b = Spawn();
    const int attack = ClipIndex(*HumanoidClips(), "Attack_OneHand");
    renderer.StartAnimation(a->id(), attack);
    renderer.StartAnimation(b->id(), attack);
    // Copied now because the pointer must not be used once the body is destroyed.
    CrowdInstanceId oldA = a->id();

    scene.Destroy(&a->gameObject());
    scene.Step(kFrame);
    EXPECT_FALSE(renderer.IsValid(oldA));
    EXPECT_EQ(renderer.GetInstance(oldA), nullptr);
    EXPECT_EQ(renderer.GetPlayback(oldA), nullptr);
    EXPECT_FALSE(renderer.StartAnimation(oldA, 0));
    EXPECT_FALSE(renderer.RemoveInstance(oldA));
    EXPECT_EQ(renderer.InstanceCount(proto), 1);

    // The freed slot serves the next body under a new generation.
    CrowdInstance* c = Spawn();
    // Same index but unequal ids: the difference lies in the generation, which keeps the old
    // handle stale after its slot is reused.
    EXPECT_EQ(c->id().index, oldA.index);
    EXPECT_NE(c->id(), oldA);
    EXPECT_FALSE(renderer.IsValid(oldA));
    // c comes after b although it took over the slot of the first body, so the order is that of
    // registration, not of slots.
    EXPECT_EQ(renderer.Instances(proto), (std::vector<CrowdInstanceId>{b->id(), c->id()}));

    // Removal from a handler: that instance hears nothing more, the others carry on.
    onEvent = [&](CrowdInstance& inst, const std::string& s, int) {
        // Disabling takes the instance out of the renderer in the middle of event delivery.
        if (s == "Damage" && inst.id() == b->id()) inst.SetEnabled(false);
    };
    renderer.StartAnimation(c->id(), attack);
    // Saved before the run, since the handler unregisters b during it.
    CrowdInstanceId idB = b->id();
    scene.RunFrames(100, kFrame);
    // The first body went before its "Damage" at 0.45, and c, though in the same slot, reports
    // under its own id.
    EXPECT_EQ(Count("Damage", oldA), 0);
    EXPECT_EQ(Count("Damage", idB), 1);
    EXPECT_EQ(Count("End Attack", idB), 0);
    EXPECT_FALSE(renderer.IsValid(idB));
    EXPECT_EQ(Count("End Attack", c->id()), 1);
}

TEST_F(CrowdTest, StartAnimationRejectsBadClipsAndUnanimatedPrototypes) {
    CrowdInstance* a = Spawn();
    EXPECT_FALSE(renderer.StartAnimation(a->id(), -1));
    // The clip count is one past the last valid index.
    EXPECT_FALSE(renderer.StartAnimation(a->id(), static_cast<int>(HumanoidClips()->clips.size())));
    // A prototype without clips still accepts instances; it just cannot be animated.
    int still = renderer.AddPrototype({"Rock", nullptr, nullptr, false});
    GameObject* o = scene.CreateGameObject("Rock");
    auto* r = o->AddComponent<CrowdInstance>();
    r->SetPrototype(still);
    EXPECT_TRUE(r->registered());
    EXPECT_FALSE(renderer.StartAnimation(r->id(), 0));
    scene.Step(kFrame);
    EXPECT_TRUE(heard.empty());
}

// The lookups a bridge does: the prototype by its model object, then the
// instance by its identifier, and the draw data of each prototype.
TEST_F(CrowdTest, BridgeLookupsAndDrawData) {
    CrowdInstance* a = Spawn({3, 0, 4});
    CrowdInstance* b = Spawn({-3, 0, 1});
    const Prefab* wanted = &model;
    CrowdInstanceId target = b->id();
    bool started = false;
    for (std::size_t p = 0; p < renderer.prototypes().size(); ++p) {
        const CrowdPrototype& proto_ = renderer.prototypes()[p];
        // Skips prototypes that cannot animate or that use another model. The break below ends the
        // search at the first match, whether or not the target was found in it.
        if (!proto_.animationData || !proto_.useCrowdAnimator || proto_.modelObject != wanted) continue;
        for (CrowdInstanceId id : renderer.Instances(static_cast<int>(p)))
            if (id == target) started = renderer.StartAnimation(id, 1, 0, 1, 0);
        break;
    }
    ASSERT_TRUE(started);
    scene.RunFrames(5, kFrame);

    std::vector<CrowdDraw> draws;
    renderer.CollectDraws(proto, draws);
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].position, (Vec3{3, 0, 4}));
    EXPECT_EQ(draws[0].clip, -1);
    EXPECT_EQ(draws[1].position, (Vec3{-3, 0, 1}));
    EXPECT_EQ(draws[1].clip, 1);
    // 5 frames at speed 1 give a clip time of 0.1 s. The other body never started a clip, which
    // shows as -1.
    EXPECT_NEAR(draws[1].clipTime, 5 * kFrame, 1e-5f);
    // The clip was started with a blend time of 0, so it has full weight at once.
    EXPECT_FLOAT_EQ(draws[1].blend, 1.0f);
    (void)a;
}

}  // namespace
