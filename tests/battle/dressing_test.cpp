/*
 * Checks the scenery and switches around a battle: clouds that are spawned, drift and vanish, a
 * parent that shows one of its children, and an activator that follows global flags. The cloud
 * tests share CloudScene, which wires a spawner to a bare cloud prefab and a holder, and they
 * change the spawner's limits before the scene first runs. The other tests build their own small
 * scene.
 */
#include <gtest/gtest.h>

#include "SceneFixture.h"
#include "battle/Activator.h"
#include "battle/System_Child_RandomSelect.h"

using namespace TestBattle;
using Tarnwick::System::System_Cloud_Move;
using Tarnwick::System::System_Cloud_Spawner;

namespace {

struct CloudScene {
    Scene scene{"clouds", 3};
    // The cloud body has no gravity, so a cloud keeps the height it was spawned at, which the
    // height test relies on.
    Prefab cloud{"Cloud", [](GameObject& root) {
                     root.AddComponent<Rigidbody>()->useGravity = false;
                     root.AddComponent<System_Cloud_Move>();
                 }};
    System_Cloud_Spawner* spawner = nullptr;
    GameObject* holder = nullptr;
    CloudScene() {
        holder = scene.CreateGameObject("Clouds");
        spawner = scene.CreateGameObject("Spawner")->AddComponent<System_Cloud_Spawner>();
        spawner->cloudPrefab = &cloud;
        spawner->cloudsParent = &holder->transform();
    }
};

TEST(Clouds, SpawnerRetriesUntilTheHolderIsSet) {
    CloudScene c;
    c.spawner->cloudsParent = nullptr;
    // The spawner is switched off and StartSpawner is called by hand, so its first try surely
    // meets the empty holder.
    c.spawner->SetEnabled(false);
    GameObject* waiting = c.scene.Instantiate(c.cloud, {}, {}, &c.holder->transform());
    waiting->SetActive(false);
    c.spawner->StartSpawner();
    c.scene.RunSeconds(1.0);
    EXPECT_FALSE(waiting->activeSelf());
    c.spawner->cloudsParent = &c.holder->transform();
    // Once the holder is set, 0.4 s must be enough for another try. That try wakes the inactive
    // cloud already under the holder and gives it the spawner's speed.
    c.scene.RunSeconds(0.4);
    EXPECT_TRUE(waiting->activeSelf());
    EXPECT_FLOAT_EQ(waiting->GetComponent<System_Cloud_Move>()->speed, c.spawner->speedClouds);
}

TEST(Clouds, EqualHeightLimitsPinTheHeight) {
    CloudScene c;
    c.spawner->limitHeight = {47, 47};
    // Equal limits fix the pause at 0.1 s, so 2 s leaves ample room for the five clouds required
    // below. The far end position keeps them from leaving before they are measured.
    c.spawner->rateSpawn = {0.1f, 0.1f};
    c.spawner->endPosition = 1e6f;
    c.scene.RunSeconds(2.0);
    ASSERT_GE(c.holder->transform().childCount(), 5);
    for (Transform* t : c.holder->transform().children()) EXPECT_FLOAT_EQ(t->position().y, 47);
    for (Transform* t : c.holder->transform().children()) {
        float z = t->position().z;
        EXPECT_GE(z, c.spawner->limitStartPosition.x);
        EXPECT_LE(z, c.spawner->limitStartPosition.y);
        Vec3 s = t->localScale;
        EXPECT_GE(s.x, 5);
        EXPECT_LE(s.x, 49);
    }
}

TEST(Clouds, ACloudBeyondTheEndDisappearsOnItsFirstFrame) {
    CloudScene c;
    c.spawner->SetEnabled(false);
    GameObject* far = c.scene.Instantiate(c.cloud, {200, 50, 0});
    far->GetComponent<System_Cloud_Move>()->endPosition = 150;
    // The Ref turns false once the object is destroyed. The plain pointer cannot show that and
    // must not be used after the frame has run.
    Ref<GameObject> ref = far;
    c.scene.RunFrames(1);
    EXPECT_FALSE(ref);
}

TEST(Dressing, RandomSelectActivatesOneChild) {
    // One child is the edge case where there is nothing to choose from; it must still be
    // activated.
    for (int children : {1, 4}) {
        Scene scene("select", 5);
        GameObject* parent = scene.CreateGameObject("Variants");
        std::vector<GameObject*> kids;
        for (int i = 0; i < children; ++i) {
            kids.push_back(scene.CreateGameObject("v" + std::to_string(i), &parent->transform()));
            // All children start inactive, so an active one can only be the component's choice.
            kids.back()->SetActive(false);
        }
        parent->AddComponent<Tarnwick::System::System_Child_RandomSelect>();
        scene.RunFrames(1);
        int active = 0;
        for (auto* k : kids) active += k->activeSelf() ? 1 : 0;
        EXPECT_EQ(active, 1);
    }
}

TEST(Dressing, ActivatorSetsDebugAndFollowsTheComponentsFlag) {
    Scene scene("activator", 1);
    GameObject* a = scene.CreateGameObject("Activator");
    // The object is inactive while debugerConstant is set, so the component first wakes with the
    // value in place.
    a->SetActive(false);
    auto* act = a->AddComponent<Tarnwick::Activator>();
    act->debugerConstant = true;
    a->SetActive(true);
    auto* gm = scene.CreateGameObject("GameManager")->AddComponent<Tarnwick::GameManager>();
    Oskan::Constants::isActiveCompanents = false;
    scene.RunFrames(2);
    EXPECT_TRUE(Oskan::Constants::debugerConstant);
    EXPECT_FALSE(gm->enabled());
    Oskan::Constants::isActiveCompanents = true;
    scene.RunFrames(2);
    EXPECT_TRUE(gm->enabled());
    // The constants are static and outlive the scene, so the debug flag is put back for tests that
    // run later in the same process.
    Oskan::Constants::debugerConstant = false;
}

}  // namespace
