#include "platform/Physics.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/Scene.h"

using namespace Tarnwick::Platform;

namespace {

struct TriggerLog : Component {
    std::vector<std::string>* log = nullptr;
    explicit TriggerLog(std::vector<std::string>* l) : log(l) {}
    void OnTriggerEnter(Collider& other) override { log->push_back(gameObject().name + "<" + other.gameObject().name); }
};

GameObject* Body(Scene& scene, std::string name, Vec3 at, float radius, bool trigger, std::vector<std::string>& log) {
    GameObject* o = scene.CreateGameObject(std::move(name));
    o->transform().localPosition = at;
    auto* rb = o->AddComponent<Rigidbody>();
    rb->useGravity = false;
    auto* s = o->AddComponent<SphereCollider>();
    s->radius = radius;
    s->isTrigger = trigger;
    o->AddComponent<TriggerLog>(&log);
    return o;
}

}  // namespace

TEST(Physics, ForceChangesVelocityByForceTimesStepOverMass) {
    Scene scene;
    GameObject* o = scene.CreateGameObject("shell");
    auto* rb = o->AddComponent<Rigidbody>();
    rb->useGravity = false;
    rb->mass = 2;
    rb->AddForce({0, 0, 100});
    scene.Step(0.02f);
    EXPECT_NEAR(rb->velocity.z, 1.0f, 1e-5);  // 100 * 0.02 / 2
    EXPECT_NEAR(o->transform().position().z, 0.02f, 1e-5);
    scene.Step(0.02f);
    EXPECT_NEAR(rb->velocity.z, 1.0f, 1e-5);  // a force acts for one step only
}

TEST(Physics, GravityPullsDynamicBodiesOnly) {
    Scene scene;
    auto* a = scene.CreateGameObject("a")->AddComponent<Rigidbody>();
    auto* k = scene.CreateGameObject("k")->AddComponent<Rigidbody>();
    k->isKinematic = true;
    scene.RunFrames(50);
    EXPECT_NEAR(a->velocity.y, -9.81f, 1e-3);
    EXPECT_EQ(k->transform().position(), Vec3::zero());
}

TEST(Physics, TriggerEntersOncePerNewOverlap) {
    std::vector<std::string> log;
    Scene scene;
    Body(scene, "zone", {0, 0, 0}, 5, true, log);
    GameObject* walker = Body(scene, "unit", {20, 0, 0}, 0.5f, false, log);
    scene.Step();
    EXPECT_TRUE(log.empty());
    walker->transform().localPosition = {3, 0, 0};
    scene.RunFrames(5);
    EXPECT_EQ(log, (std::vector<std::string>{"zone<unit", "unit<zone"}));
    walker->transform().localPosition = {20, 0, 0};
    scene.Step();
    walker->transform().localPosition = {1, 0, 0};
    scene.Step();
    EXPECT_EQ(log.size(), 4u);  // left and came back: a new overlap
}

TEST(Physics, DisabledCollidersLayersAndSolidPairsDoNotTrigger) {
    std::vector<std::string> log;
    Scene scene;
    GameObject* zone = Body(scene, "zone", {0, 0, 0}, 5, true, log);
    GameObject* solid = Body(scene, "solid", {1, 0, 0}, 0.5f, false, log);
    GameObject* solid2 = Body(scene, "solid2", {1.2f, 0, 0}, 0.5f, false, log);
    (void)solid2;
    solid->GetComponent<SphereCollider>()->SetEnabled(false);
    solid2->layer = 8;
    scene.physics.SetLayerCollision(0, 8, false);
    scene.RunFrames(3);
    EXPECT_TRUE(log.empty());
    solid->GetComponent<SphereCollider>()->SetEnabled(true);
    scene.Step();
    EXPECT_EQ(log, (std::vector<std::string>{"zone<solid", "solid<zone"}));
    (void)zone;
}

TEST(Physics, ChildTriggerReportsToItselfAndToTheBodyAbove) {
    std::vector<std::string> log;
    Scene scene;
    GameObject* unit = Body(scene, "unit", {0, 0, 0}, 0.5f, false, log);
    GameObject* finder = scene.CreateGameObject("finder", &unit->transform());
    auto* zone = finder->AddComponent<SphereCollider>();
    zone->radius = 10;
    zone->isTrigger = true;
    finder->AddComponent<TriggerLog>(&log);
    Body(scene, "enemy", {6, 0, 0}, 0.5f, false, log);
    scene.Step();
    EXPECT_EQ(log, (std::vector<std::string>{"finder<enemy", "unit<enemy", "enemy<finder"}));
}

TEST(Physics, DestroyInsideTriggerIsSafe) {
    std::vector<std::string> log;
    Scene scene;
    struct Killer : Component {
        void OnTriggerEnter(Collider& other) override { scene().Destroy(&other.gameObject()); }
    };
    GameObject* zone = Body(scene, "zone", {0, 0, 0}, 5, true, log);
    zone->AddComponent<Killer>();
    Ref<GameObject> a(Body(scene, "a", {1, 0, 0}, 0.5f, false, log));
    Ref<GameObject> b(Body(scene, "b", {-1, 0, 0}, 0.5f, false, log));
    scene.Step();
    EXPECT_FALSE(a);
    EXPECT_FALSE(b);
    scene.Step();
    EXPECT_EQ(scene.physics.overlapCount(), 0u);
}

TEST(Physics, ShapesOverlapExactly) {
    Scene scene;
    auto* s = scene.CreateGameObject("s")->AddComponent<SphereCollider>();
    s->radius = 1;
    GameObject* boxObj = scene.CreateGameObject("b");
    auto* box = boxObj->AddComponent<BoxCollider>();
    box->size = {2, 2, 2};
    GameObject* capObj = scene.CreateGameObject("c");
    auto* cap = capObj->AddComponent<CapsuleCollider>();
    cap->radius = 0.5f;
    cap->height = 4;

    struct Case {
        Vec3 box, capsule;
        float boxYaw;
        bool sphereBox, sphereCapsule, boxCapsule;
    };
    const Case cases[] = {
        {{1.9f, 0, 0}, {0, 0, 1.4f}, 0, true, true, false},
        {{1.9f, 0, 0}, {0.5f, 0, 1.2f}, 0, true, true, true},
        {{2.1f, 0, 0}, {0, 0, 1.6f}, 0, false, false, false},
        {{1.8f, 0, 1.8f}, {0, 1.9f, 1.4f}, 0, false, true, false},
        {{2.2f, 0, 0}, {3.4f, 0, 0}, 45, true, false, true},  // a turned box reaches √2 further
    };
    for (const Case& c : cases) {
        boxObj->transform().localPosition = c.box;
        boxObj->transform().localRotation = Quat::Euler(0, c.boxYaw, 0);
        capObj->transform().localPosition = c.capsule;
        EXPECT_EQ(Overlaps(*s, *box), c.sphereBox) << c.box.x;
        EXPECT_EQ(Overlaps(*s, *cap), c.sphereCapsule) << c.capsule.z;
        EXPECT_EQ(Overlaps(*box, *cap), c.boxCapsule) << c.box.x;
    }
}

TEST(Physics, GridAndAllPairsFindTheSameEnters) {
    auto run = [](PhysicsWorld::Broadphase mode) {
        std::vector<std::string> log;
        Scene scene("s", 9);
        scene.physics.broadphase = mode;
        scene.physics.cellSize = 4;
        for (int i = 0; i < 300; ++i) {
            Vec3 p{scene.random.Range(-60.0f, 60.0f), 0, scene.random.Range(-60.0f, 60.0f)};
            GameObject* o = Body(scene, "o" + std::to_string(i), p, scene.random.Range(0.3f, 6.0f), i % 3 == 0, log);
            o->GetComponent<Rigidbody>()->velocity = {scene.random.Range(-5.0f, 5.0f), 0, scene.random.Range(-5.0f, 5.0f)};
        }
        GameObject* huge = Body(scene, "huge", {0, 0, 0}, 200, true, log);  // spans more cells than the grid keeps
        (void)huge;
        scene.RunFrames(100);
        return log;
    };
    auto grid = run(PhysicsWorld::Broadphase::Grid);
    auto naive = run(PhysicsWorld::Broadphase::AllPairs);
    EXPECT_GT(grid.size(), 300u);
    EXPECT_EQ(grid, naive);
}

TEST(Physics, OverlapSphereFiltersByLayer) {
    Scene scene;
    std::vector<std::string> log;
    GameObject* a = Body(scene, "a", {1, 0, 0}, 0.5f, false, log);
    a->layer = 8;
    Body(scene, "b", {-1, 0, 0}, 0.5f, false, log);
    auto hits = scene.physics.OverlapSphere({0, 0, 0}, 1.0f, 1u << 8);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(&hits[0]->gameObject(), a);
}
