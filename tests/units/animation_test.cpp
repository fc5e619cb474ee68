/*
 * Tests how a unit's animation behaviour reaches its animator and the crowd renderer. Puppet holds
 * a lone controller with an animator; Crowd extends the combat fixture with a renderer, a parent
 * object and the bridge between them. In the crowd tests a body counts only while it is a child of
 * that parent, and a step has to run before the bridge takes it in. Many tests then call the
 * controller, renderer or bridge directly and read the playback back.
 */
#include <gtest/gtest.h>

#include "CombatFixture.h"
#include "platform/CrowdRenderer.h"
#include "platform/Log.h"
#include "units/System_GPUI_Events.h"
#include "units/System_Weapon.h"

using namespace TestUnits;

namespace {

// Returned by value, so a test can add entries without touching the defaults.
std::vector<System_Animation_Preference> Preferences() { return UnitTemplateSettings::Default().animationPreferences; }

// The object stays inactive while the animator, its controller and the preferences are put in
// place, so the component wakes up with all of them set.
struct Puppet {
    Scene scene{"animation", 3};
    System_Animation_Controller* controller = nullptr;
    Animator* animator = nullptr;
    explicit Puppet(std::vector<System_Animation_Preference> prefs = Preferences()) {
        GameObject* o = scene.CreateGameObject("puppet");
        o->SetActive(false);  // wakes once its editor values are in
        animator = o->AddComponent<Animator>();
        animator->SetController(UnitTemplateSettings::Default().controller);
        controller = o->AddComponent<System_Animation_Controller>();
        controller->animator = animator;
        controller->animationPreferences = std::move(prefs);
        o->SetActive(true);
    }
};

TEST(AnimationController, RunTwiceLeavesOnlyRunSet) {
    Puppet p;
    int raised = 0;
    auto sub = p.controller->OnChangeAnimationBehaviour_Event.Subscribe([&](AnimationBehaviour) { ++raised; });
    p.controller->SetAnimationBehaviour(AnimationBehaviour::Run);
    p.controller->SetAnimationBehaviour(AnimationBehaviour::Run);
    EXPECT_TRUE(p.animator->GetBool("Run"));
    EXPECT_FALSE(p.animator->GetBool("Idle"));
    // The event is raised for the repeated call too, although the behaviour did not change.
    EXPECT_EQ(raised, 2);
    p.controller->SetAnimationBehaviour(AnimationBehaviour::Attack);
    EXPECT_FALSE(p.animator->GetBool("Run"));
    EXPECT_TRUE(p.animator->GetBool("Attack"));
    // Setting a behaviour also moves the test field along with it.
    EXPECT_EQ(p.controller->testAnimationBehaviour, AnimationBehaviour::Attack);
}

TEST(AnimationController, LastAttackEntryIsTheAttackPreference) {
    auto prefs = Preferences();
    // The defaults hold four entries, so this one lands at index 4. The controller keeps the list
    // index, while the 5 is the clip number stored in the entry.
    prefs.push_back({"Second attack", AnimationBehaviour::Attack, "Attack_Stab", 5});
    Puppet p(prefs);
    ASSERT_NE(p.controller->AttackPreference(), nullptr);
    EXPECT_EQ(p.controller->AttackPreference()->indexClipGPUI, 5);
    EXPECT_EQ(p.controller->attackPreference, 4);
}

TEST(AnimationController, TestModeFollowsTheWantedBehaviour) {
    Puppet p;
    p.controller->isTest = true;
    // Only the field is set; the controller has to pick it up by itself during the frames.
    p.controller->testAnimationBehaviour = AnimationBehaviour::Dead;
    p.scene.RunFrames(2);
    EXPECT_EQ(p.controller->animationBehaviour, AnimationBehaviour::Dead);
    EXPECT_TRUE(p.animator->IsInState("Dead"));
}

TEST(AnimationController, WeaponGivesItsAttackClip) {
    Combat s;
    System_Unit* archer = s.Still(s.home, 1, {0, 0, 0});
    // The clip comes from the weapon in the catalogue, not from the preference list the controller
    // started with.
    EXPECT_EQ(archer->animationController->AttackPreference()->indexClipGPUI,
              s.catalogue->Weapon("bow")->indexClipGPUI);
}

// Bodies drawn by the crowd renderer under one parent, with the bridge.
struct Crowd : Combat {
    CrowdRenderer* renderer;
    Prefab model{"Knight", [](GameObject&) {}};
    GameObject* parent;
    System_GPUI_Events* bridge;
    Crowd() {
        renderer = &CrowdRenderer::Ensure(*scene);
        auto clips = AnimationLibrary::Load(AnimationLibrary::DefaultPath()).GetCrowdClips("Humanoid");
        // The instances made by Body refer to this prototype by index 0.
        renderer->AddPrototype({"Knight", &model, clips, true});
        parent = scene->CreateGameObject("GPUI");
        bridge = scene->CreateGameObject("Bridge")->AddComponent<System_GPUI_Events>();
        bridge->gpuiCrowdManager = renderer;
        bridge->tranformsGPUIParent = &parent->transform();
    }
    // A started unit moved into the crowd, its own per-frame logic off.
    System_Unit* Body(Vec3 at, bool inCrowd = true) {
        System_Unit* u = Still(home, 0, at);
        auto* instance = u->gameObject().AddComponent<CrowdInstance>();
        instance->prototypeIndex = 0;
        // Adding the component enables it before its prototype index is assigned here. Switching
        // it off and on makes it start again with the index in place.
        instance->SetEnabled(false);
        instance->SetEnabled(true);
        u->animationController->instancerPrefabGPUI = instance;
        if (inCrowd) u->transform().SetParent(&parent->transform());
        return u;
    }
    const CrowdPlayback* Playback(System_Unit* u) {
        return renderer->GetPlayback(u->animationController->instancerPrefabGPUI->id());
    }
};

TEST(CrowdBridge, RegistersTheCrowdChildrenWhenTheCountChanges) {
    Crowd c;
    System_Unit* a = c.Body({0, 0, 0});
    System_Unit* b = c.Body({3, 0, 0});
    c.Steps(1);
    ASSERT_EQ(c.bridge->animationControllers.size(), 2u);
    EXPECT_EQ(c.bridge->totalInstanceGPUICount, 2);
    EXPECT_EQ(a->animationController->eventsGPUI.get(), c.bridge);
    // A new order without a new count is not noticed.
    a->transform().SetParent(nullptr);
    // Detaching and attaching puts a behind b among the children, but the count is 2 again by the
    // next step, so the bridge keeps its old list.
    a->transform().SetParent(&c.parent->transform());
    c.Steps(1);
    EXPECT_EQ(c.bridge->animationControllers[0].get(), a->animationController.get());
    System_Unit* d = c.Body({6, 0, 0});
    c.Steps(1);
    ASSERT_EQ(c.bridge->animationControllers.size(), 3u);
    // The third body changes the count, and the rebuilt list shows the real order of children: b,
    // a, d.
    EXPECT_EQ(c.bridge->animationControllers[0].get(), b->animationController.get());
    EXPECT_EQ(c.bridge->animationControllers[2].get(), d->animationController.get());
}

TEST(CrowdBridge, EachBehaviourRestartsItsClipFromTheStart) {
    Crowd c;
    System_Unit* a = c.Body({0, 0, 0});
    c.Steps(1);
    a->animationController->SetAnimationBehaviour(AnimationBehaviour::Run);
    c.Steps(10);
    // The clip has to be under way first, or the return to zero below would prove nothing.
    EXPECT_GT(c.Playback(a)->time, 0.1);
    a->animationController->SetAnimationBehaviour(AnimationBehaviour::Run);
    EXPECT_EQ(c.Playback(a)->clip, 1);
    // Read without another step, so the restart happens within the call itself. Setting the same
    // behaviour again is enough to cause it.
    EXPECT_DOUBLE_EQ(c.Playback(a)->time, 0);
    a->animationController->SetAnimationBehaviour(AnimationBehaviour::Attack);
    EXPECT_EQ(c.Playback(a)->clip, c.catalogue->Weapon("sword")->indexClipGPUI);
}

TEST(CrowdBridge, ClipEventsDriveTheAttackCycle) {
    Crowd c;
    System_Unit* a = c.Body({0, 0, 0});
    System_Unit* outside = c.Body({10, 0, 0}, false);
    c.Steps(1);
    // Both units get the same clip and flag; they differ only in whether they are children of the
    // crowd parent.
    for (System_Unit* u : {a, outside}) {
        ASSERT_TRUE(c.renderer->StartAnimation(u->animationController->instancerPrefabGPUI->id(), 2));
        u->takeDamage = true;
    }
    c.scene->RunSeconds(1.0);  // "Damage" at 0.45, "End Attack" at 0.95
    // attackSpeed 1 × factor 1, started at the end event and counted down since.
    EXPECT_GT(a->curWeapon->cooldown, 0.9f);
    EXPECT_LE(a->curWeapon->cooldown, 1.0f);
    EXPECT_FALSE(a->takeDamage);
    EXPECT_FLOAT_EQ(outside->curWeapon->cooldown, 0) << "not registered: nothing happens";
    EXPECT_TRUE(outside->takeDamage);
}

TEST(CrowdBridge, AssignEventStartsTheGivenClipAndLogs) {
    Crowd c;
    System_Unit* a = c.Body({0, 0, 0});
    c.Steps(1);
    std::vector<std::string> lines;
    auto old = Log::SetSink([&](LogLevel, std::string_view m) { lines.emplace_back(m); });
    CrowdInstance& instance = *a->animationController->instancerPrefabGPUI;
    // The event is raised by hand, so its handling is tested without waiting for a clip to reach
    // it.
    c.renderer->animationEvent.Raise(instance, 0.5f, 3, "na");
    // The old sink goes back before any check, because a failing ASSERT leaves the test and the
    // lambda refers to a local vector.
    Log::SetSink(old);
    EXPECT_EQ(c.Playback(a)->clip, 3);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "+");
    // The text names the prototype's model and the clip number from the event.
    EXPECT_EQ(lines[1], "Назначить игровому обекту Knight номер клипа 3");
}

TEST(CrowdBridge, OtherPrototypesAndStaleInstancesAreLeftAlone) {
    Crowd c;
    System_Unit* a = c.Body({0, 0, 0});
    c.Steps(1);
    Prefab stranger{"Stranger", [](GameObject&) {}};
    const CrowdInstanceId id = a->animationController->instancerPrefabGPUI->id();
    c.bridge->SetAnimation(&stranger, id, 2);
    // A clip of -1 means that nothing has been started on this instance.
    EXPECT_EQ(c.Playback(a)->clip, -1);
    // Same slot but another generation: the id must match in both parts to reach the instance.
    c.bridge->SetAnimation(&c.model, CrowdInstanceId{id.index, id.generation + 1}, 2);
    EXPECT_EQ(c.Playback(a)->clip, -1);
    // The right prototype and id do start the clip, which shows that the two calls before were
    // refused for their arguments.
    c.bridge->SetAnimation(&c.model, id, 2);
    EXPECT_EQ(c.Playback(a)->clip, 2);
}

}  // namespace
