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

namespace {

// A field of mixed shapes, layers, triggers, bodies, child parts, disabled
// colliders and outsized bounds, moving for a while; colliders are switched
// and objects destroyed on the way.
struct MixedRun {
    std::vector<std::string> log;
    std::vector<std::size_t> counts, expected;
};

MixedRun RunMixed(PhysicsWorld::Broadphase mode, float cell, bool outliers, unsigned seed) {
    MixedRun run;
    Scene scene("mixed", seed);
    PhysicsWorld& physics = scene.physics;
    physics.broadphase = mode;
    physics.cellSize = cell;
    physics.SetLayerCollision(3, 4, false);
    physics.SetLayerCollision(5, 5, false);
    const int layers[] = {0, 3, 4, 5};
    auto& rnd = scene.random;
    std::vector<Ref<Collider>> colliders;
    std::vector<Ref<GameObject>> objects;
    auto addShape = [&](GameObject& o) -> Collider* {
        Collider* c = nullptr;
        switch (rnd.Range(0, 3)) {
            case 0: {
                auto* s = o.AddComponent<SphereCollider>();
                s->radius = rnd.Range(0.2f, 4.0f);
                c = s;
                break;
            }
            case 1: {
                auto* b = o.AddComponent<BoxCollider>();
                b->size = {rnd.Range(0.3f, 6.0f), rnd.Range(0.3f, 3.0f), rnd.Range(0.3f, 6.0f)};
                c = b;
                break;
            }
            default: {
                auto* k = o.AddComponent<CapsuleCollider>();
                k->radius = rnd.Range(0.2f, 1.5f);
                k->height = rnd.Range(0.5f, 6.0f);
                k->direction = rnd.Range(0, 3);
                c = k;
                break;
            }
        }
        c->center = {rnd.Range(-0.5f, 0.5f), rnd.Range(-0.5f, 0.5f), rnd.Range(-0.5f, 0.5f)};
        c->isTrigger = rnd.Range(0, 5) < 2;
        if (rnd.Range(0, 10) == 0) c->SetEnabled(false);
        colliders.emplace_back(c);
        return c;
    };
    for (int i = 0; i < 220; ++i) {
        GameObject* o = scene.CreateGameObject("o" + std::to_string(i));
        o->layer = layers[rnd.Range(0, 4)];
        o->transform().localPosition = {rnd.Range(-40.0f, 40.0f), rnd.Range(-2.0f, 2.0f), rnd.Range(-40.0f, 40.0f)};
        o->transform().localRotation = Quat::Euler(rnd.Range(-30.0f, 30.0f), rnd.Range(0.0f, 360.0f), 0);
        if (rnd.Range(0, 4) == 0) o->transform().localScale = {rnd.Range(0.5f, 2.0f), rnd.Range(0.5f, 2.0f), rnd.Range(0.5f, 2.0f)};
        if (rnd.Range(0, 5) < 3) {
            auto* rb = o->AddComponent<Rigidbody>();
            rb->useGravity = false;
            rb->isKinematic = rnd.Range(0, 6) == 0;
            rb->velocity = {rnd.Range(-6.0f, 6.0f), 0, rnd.Range(-6.0f, 6.0f)};
        }
        addShape(*o);
        if (rnd.Range(0, 3) == 0) {  // a part of the same body on a child
            GameObject* part = scene.CreateGameObject("o" + std::to_string(i) + "p", &o->transform());
            part->layer = layers[rnd.Range(0, 4)];
            part->transform().localPosition = {rnd.Range(-3.0f, 3.0f), 0, rnd.Range(-3.0f, 3.0f)};
            addShape(*part);
            part->AddComponent<TriggerLog>(&run.log);
        }
        o->AddComponent<TriggerLog>(&run.log);
        objects.emplace_back(o);
    }
    for (float r : {150.0f, 90.0f}) {  // bounds over more cells than the grid keeps
        GameObject* big = Body(scene, "big" + std::to_string(static_cast<int>(r)), {5, 0, -5}, r, r > 100, run.log);
        colliders.emplace_back(big->GetComponent<SphereCollider>());
    }
    if (outliers)  // far apart: the grid's rectangle would be mostly empty
        for (float x : {-5.0e4f, 6.0e4f}) {
            GameObject* far = Body(scene, "far", {x, 0, x * 0.5f}, 1.0f, true, run.log);
            colliders.emplace_back(far->GetComponent<SphereCollider>());
            colliders.emplace_back(Body(scene, "far2", {x + 0.5f, 0, x * 0.5f}, 1.0f, false, run.log)->GetComponent<SphereCollider>());
        }

    // Overlapping pairs by the rules, straight from the public tests.
    auto expected = [&] {
        std::size_t n = 0;
        for (std::size_t i = 0; i < colliders.size(); ++i)
            for (std::size_t j = i + 1; j < colliders.size(); ++j) {
                Collider* a = colliders[i].get();
                Collider* b = colliders[j].get();
                if (!a || !b || !a->isActiveAndEnabled() || !b->isActiveAndEnabled()) continue;
                if (!a->isTrigger && !b->isTrigger) continue;
                if (!physics.LayersCollide(a->gameObject().layer, b->gameObject().layer)) continue;
                Rigidbody* ra = a->attachedRigidbody();
                Rigidbody* rb = b->attachedRigidbody();
                if ((!ra && !rb) || ra == rb) continue;
                n += Overlaps(*a, *b);
            }
        return n;
    };
    for (int frame = 0; frame < 40; ++frame) {
        scene.Step();
        run.counts.push_back(physics.overlapCount());
        run.expected.push_back(expected());
        if (frame % 8 == 3) {
            Collider* c = colliders[static_cast<std::size_t>(rnd.Range(0, static_cast<int>(colliders.size())))].get();
            if (c) c->SetEnabled(!c->enabled());
            if (GameObject* o = objects[static_cast<std::size_t>(rnd.Range(0, static_cast<int>(objects.size())))].get()) {
                scene.Destroy(o);
                scene.FlushDestroyed();  // gone before the next step, as the reference sees it
            }
        }
    }
    return run;
}

}  // namespace

TEST(Physics, GridMatchesAllPairsOnMixedFields) {
    struct Case {
        float cell;
        bool outliers;
        unsigned seed;
    };
    const Case cases[] = {{4, false, 3}, {1, false, 4}, {12, true, 5}, {40, false, 6}, {2.5f, true, 7}};
    for (const Case& c : cases) {
        MixedRun naive = RunMixed(PhysicsWorld::Broadphase::AllPairs, c.cell, c.outliers, c.seed);
        MixedRun grid = RunMixed(PhysicsWorld::Broadphase::Grid, c.cell, c.outliers, c.seed);
        EXPECT_GT(naive.log.size(), 100u) << c.seed;
        EXPECT_EQ(naive.counts, naive.expected) << c.seed;
        EXPECT_EQ(grid.counts, grid.expected) << c.seed;
        EXPECT_EQ(grid.log, naive.log) << "cell " << c.cell << " seed " << c.seed;
    }
}
