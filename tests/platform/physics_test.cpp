/*
 * Exercises the physics step on small scenes, from forces and trigger enters to layers, shape
 * overlap and the broadphase. Most objects come from Body, whose TriggerLog writes each enter into
 * a log the test owns, so comparing logs checks the order of callbacks as well as their content.
 * The larger tests compare with a slower reference: the grid with all pairs, overlap counts with a
 * recount by the pair rules, and capsule against box with a distance in double precision. Their
 * random fields are seeded, so both sides of a comparison see the same objects.
 */
#include "platform/Physics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/Scene.h"

using namespace Tarnwick::Platform;

namespace {

// Writes the notified object first and the one it met second: "zone<unit" means that zone was told
// about unit.
struct TriggerLog : Component {
    // Borrowed from the test, so the vector has to stay alive while the scene is stepped.
    std::vector<std::string>* log = nullptr;
    explicit TriggerLog(std::vector<std::string>* l) : log(l) {}
    void OnTriggerEnter(Collider& other) override { log->push_back(gameObject().name + "<" + other.gameObject().name); }
};

// Gives the object a non-kinematic body without gravity, so it stays where the test puts it unless
// it is given a velocity. Being a root object, its local position is also its world position.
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
    // 1 * 0.02: the position moves with the velocity of this same step. Moving before applying the
    // force would leave it at 0.
    EXPECT_NEAR(o->transform().position().z, 0.02f, 1e-5);
    scene.Step(0.02f);
    EXPECT_NEAR(rb->velocity.z, 1.0f, 1e-5);  // a force acts for one step only
}

TEST(Physics, GravityPullsDynamicBodiesOnly) {
    Scene scene;
    auto* a = scene.CreateGameObject("a")->AddComponent<Rigidbody>();
    auto* k = scene.CreateGameObject("k")->AddComponent<Rigidbody>();
    k->isKinematic = true;
    // Fifty default steps make one second, so the free body ends at -9.81, while the kinematic one
    // must not have moved at all.
    scene.RunFrames(50);
    EXPECT_NEAR(a->velocity.y, -9.81f, 1e-3);
    EXPECT_EQ(k->transform().position(), Vec3::zero());
}

TEST(Physics, TriggerEntersOncePerNewOverlap) {
    std::vector<std::string> log;
    Scene scene;
    // The zone reaches 5 from the origin and the walker 0.5 from its centre, so they overlap below
    // a distance of 5.5: not at 20, but at 3 and at 1.
    Body(scene, "zone", {0, 0, 0}, 5, true, log);
    GameObject* walker = Body(scene, "unit", {20, 0, 0}, 0.5f, false, log);
    scene.Step();
    EXPECT_TRUE(log.empty());
    walker->transform().localPosition = {3, 0, 0};
    // Five steps of lasting overlap give one enter for each side, not one per step.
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
    // Each silent pair has its own reason: solid is switched off, solid2 is on a layer that
    // ignores the zone's, and the two solids have no trigger between them, although they are only
    // 0.2 apart.
    solid->GetComponent<SphereCollider>()->SetEnabled(false);
    solid2->layer = 8;
    scene.physics.SetLayerCollision(0, 8, false);
    scene.RunFrames(3);
    EXPECT_TRUE(log.empty());
    // Enabling a collider that already lies inside the zone counts as a new overlap on the next
    // step.
    solid->GetComponent<SphereCollider>()->SetEnabled(true);
    scene.Step();
    EXPECT_EQ(log, (std::vector<std::string>{"zone<solid", "solid<zone"}));
    (void)zone;
}

TEST(Physics, ChildTriggerReportsToItselfAndToTheBodyAbove) {
    std::vector<std::string> log;
    Scene scene;
    GameObject* unit = Body(scene, "unit", {0, 0, 0}, 0.5f, false, log);
    // The child has no rigidbody of its own, so its collider belongs to the unit's body. That is
    // why the unit hears of the enemy at distance 6, far outside its own radius of 0.5, and why
    // child and unit do not trigger each other. The enemy is told of the child, the object that
    // holds the collider.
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
        // Destroys the other object while the step is still delivering enters, so the remaining
        // callbacks have to cope with objects that are going away.
        void OnTriggerEnter(Collider& other) override { scene().Destroy(&other.gameObject()); }
    };
    GameObject* zone = Body(scene, "zone", {0, 0, 0}, 5, true, log);
    zone->AddComponent<Killer>();
    // Ref turns false once its object is destroyed, where a raw pointer would dangle and could not
    // be tested.
    Ref<GameObject> a(Body(scene, "a", {1, 0, 0}, 0.5f, false, log));
    Ref<GameObject> b(Body(scene, "b", {-1, 0, 0}, 0.5f, false, log));
    scene.Step();
    EXPECT_FALSE(a);
    EXPECT_FALSE(b);
    scene.Step();
    // The zone's overlaps with the two must be dropped along with them, not kept as pairs with
    // missing colliders.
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
    // In the first row the box's near face is at 1.9 - 1 = 0.9, inside the sphere's radius of 1.
    // In the fourth its nearest edge is at (0.8, 0.8), about 1.13 from the centre: the bounding
    // boxes overlap there but the shapes do not.
    const Case cases[] = {
        {{1.9f, 0, 0}, {0, 0, 1.4f}, 0, true, true, false},
        {{1.9f, 0, 0}, {0.5f, 0, 1.2f}, 0, true, true, true},
        {{2.1f, 0, 0}, {0, 0, 1.6f}, 0, false, false, false},
        {{1.8f, 0, 1.8f}, {0, 1.9f, 1.4f}, 0, false, true, false},
        {{2.2f, 0, 0}, {3.4f, 0, 0}, 45, true, false, true},  // a turned box reaches √2 further
    };
    for (const Case& c : cases) {
        boxObj->transform().localPosition = c.box;
        // Set on each pass, also to zero, so that no row inherits a turn from the row before.
        boxObj->transform().localRotation = Quat::Euler(0, c.boxYaw, 0);
        capObj->transform().localPosition = c.capsule;
        // No step runs between moving the objects and asking, so Overlaps has to work from the
        // current transforms.
        EXPECT_EQ(Overlaps(*s, *box), c.sphereBox) << c.box.x;
        EXPECT_EQ(Overlaps(*s, *cap), c.sphereCapsule) << c.capsule.z;
        EXPECT_EQ(Overlaps(*box, *cap), c.boxCapsule) << c.box.x;
    }
}

TEST(Physics, GridAndAllPairsFindTheSameEnters) {
    auto run = [](PhysicsWorld::Broadphase mode) {
        std::vector<std::string> log;
        // Both runs use the same seed and draw in the same order, so they build the same field and
        // only the broadphase differs.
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
    // Two empty logs would be equal too, so the field has to produce plenty of enters first.
    EXPECT_GT(grid.size(), 300u);
    EXPECT_EQ(grid, naive);
}

TEST(Physics, OverlapSphereFiltersByLayer) {
    Scene scene;
    std::vector<std::string> log;
    GameObject* a = Body(scene, "a", {1, 0, 0}, 0.5f, false, log);
    a->layer = 8;
    Body(scene, "b", {-1, 0, 0}, 0.5f, false, log);
    // Both spheres are equally near, so only the mask, with bit 8 alone set, can tell them apart.
    auto hits = scene.physics.OverlapSphere({0, 0, 0}, 1.0f, 1u << 8);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(&hits[0]->gameObject(), a);
}

TEST(Physics, LayersOutsideTheMaskAreRefusedWhereverTheyAreSet) {
    std::vector<std::string> log;
    Scene scene;
    Body(scene, "zone", {0, 0, 0}, 5, true, log);
    GameObject* unit = Body(scene, "unit", {1, 0, 0}, 0.5f, false, log);
    PhysicsWorld& physics = scene.physics;
    unit->layer = 31;  // the highest layer works like any other
    physics.SetLayerCollision(0, 31, false);
    // Reads the answer for every pair of layers, so a refused call that still changed some other
    // pair shows up in the comparison afterwards.
    auto matrix = [&] {
        std::vector<bool> m;
        for (int a = 0; a < kLayerCount; ++a)
            for (int b = 0; b < kLayerCount; ++b) m.push_back(physics.LayersCollide(a, b));
        return m;
    };
    const std::vector<bool> before = matrix();
    // -1 and 32 are the nearest values outside 0 to 31, and the two limits of int catch a range
    // check that does arithmetic before comparing.
    for (int bad : {-1, 32, 33, 1000, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()}) {
        EXPECT_THROW(unit->layer = bad, std::out_of_range) << bad;
        // A refused assignment must leave the earlier layer in place.
        EXPECT_EQ(unit->layer, 31) << bad;
        EXPECT_THROW(physics.SetLayerCollision(bad, 0, true), std::out_of_range) << bad;
        EXPECT_THROW(physics.SetLayerCollision(0, bad, true), std::out_of_range) << bad;
        EXPECT_THROW(physics.LayersCollide(bad, 0), std::out_of_range) << bad;
        EXPECT_THROW(physics.LayersCollide(31, bad), std::out_of_range) << bad;
    }
    EXPECT_EQ(matrix(), before);
    // Set as (0, 31) and read as (31, 0): the order of the two layers does not matter.
    EXPECT_FALSE(physics.LayersCollide(31, 0));
    scene.Step();
    EXPECT_TRUE(log.empty());
    physics.SetLayerCollision(31, 0, true);
    // The bodies have overlapped from the start, but with their layers kept apart that did not
    // count, so this step reports it as new.
    scene.Step();
    EXPECT_EQ(log, (std::vector<std::string>{"zone<unit", "unit<zone"}));
}

namespace {

// A field of mixed shapes, layers, triggers, bodies, child parts, disabled
// colliders and outsized bounds, moving for a while; colliders are switched
// and objects destroyed on the way.
struct MixedRun {
    std::vector<std::string> log;
    // One entry per step in each: what the physics world reports and what the recount finds.
    std::vector<std::size_t> counts, expected;
};

// All choices are drawn from the scene's own generator, so the order of the draws is part of the
// scenario; one draw more or less changes everything after it. No draw depends on the broadphase,
// which makes runs of both modes comparable.
MixedRun RunMixed(PhysicsWorld::Broadphase mode, float cell, bool outliers, unsigned seed) {
    MixedRun run;
    Scene scene("mixed", seed);
    PhysicsWorld& physics = scene.physics;
    physics.broadphase = mode;
    physics.cellSize = cell;
    // Of the layers used here, 3 ignores 4 and 5 ignores itself; the other pairs can meet.
    physics.SetLayerCollision(3, 4, false);
    physics.SetLayerCollision(5, 5, false);
    const int layers[] = {0, 3, 4, 5};
    auto& rnd = scene.random;
    // Destroyed entries turn null but keep their place, so the index drawn later picks the same
    // entry in both modes.
    std::vector<Ref<Collider>> colliders;
    std::vector<Ref<GameObject>> objects;
    auto addShape = [&](GameObject& o) -> Collider* {
        Collider* c = nullptr;
        // For whole numbers the upper bound is left out, so this gives 0, 1 or 2, and the same
        // form stays within the bounds of the four-entry layers array.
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
        // Two in five are triggers, and one in ten of all shapes starts switched off.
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
        // Three in five get a rigidbody and one in six of those is kinematic. The rest are static,
        // which matters because two static colliders do not form a pair.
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
        // Only the one of radius 150 is a trigger; the one of 90 is solid, so oversized bounds are
        // tried in both roles.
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
                // At least one side needs a body, and two colliders of one body never count. When
                // both are static the two pointers are null, which the first test already handles.
                if ((!ra && !rb) || ra == rb) continue;
                n += Overlaps(*a, *b);
            }
        return n;
    };
    for (int frame = 0; frame < 40; ++frame) {
        scene.Step();
        // Both numbers are taken after the step and before anything is switched or destroyed, so
        // they describe the same state.
        run.counts.push_back(physics.overlapCount());
        run.expected.push_back(expected());
        // True at frames 3, 11, 19, 27 and 35. The collider and object indices are drawn even if
        // the entry is gone by then, which keeps the generators of both modes in step.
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
    // Cells run from smaller than many shapes to about the width of half the field, and two of the
    // rows add the far outliers.
    const Case cases[] = {{4, false, 3}, {1, false, 4}, {12, true, 5}, {40, false, 6}, {2.5f, true, 7}};
    for (const Case& c : cases) {
        MixedRun naive = RunMixed(PhysicsWorld::Broadphase::AllPairs, c.cell, c.outliers, c.seed);
        MixedRun grid = RunMixed(PhysicsWorld::Broadphase::Grid, c.cell, c.outliers, c.seed);
        EXPECT_GT(naive.log.size(), 100u) << c.seed;
        // All pairs is checked against the recount as well; equal logs alone would not reveal a
        // mistake that both modes share.
        EXPECT_EQ(naive.counts, naive.expected) << c.seed;
        EXPECT_EQ(grid.counts, grid.expected) << c.seed;
        EXPECT_EQ(grid.log, naive.log) << "cell " << c.cell << " seed " << c.seed;
    }
}

namespace {

struct D3 {
    double x, y, z;
};
// Widening from float to double is exact, so the reference starts from the same numbers as the
// tested code.
D3 ToD(Vec3 v) { return {v.x, v.y, v.z}; }
double Dot(D3 a, D3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Distance from a segment to an oriented box, worked out in double precision by golden-section search
// on the segment parameter: the distance from a point moving along a line to a convex body is convex.
double SegmentBoxDistance(const WorldShape& capsule, const WorldShape& box) {
    const Quat q = box.rotation;
    const double x = q.x, y = q.y, z = q.z, w = q.w;
    // The box's own x, y and z directions in the world, taken from a quaternion that must have
    // unit length. A quarter turn about y has y² = w² = 0.5, which sends the first axis to (0, 0,
    // -1).
    const D3 axes[3] = {{1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y)},
                        {2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x)},
                        {2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y)}};
    const double half[3] = {box.b.x, box.b.y, box.b.z};
    const D3 a = ToD(capsule.a), b = ToD(capsule.b), c = ToD(box.a);
    // Distance from the point at t to the box: along each axis only the part beyond the half size
    // counts, so a point inside gives 0. With half sizes of 1, a point at (3, 0.5, 2) is out by 2,
    // 0 and 1, which gives √5.
    auto at = [&](double t) {
        const D3 p{a.x + (b.x - a.x) * t - c.x, a.y + (b.y - a.y) * t - c.y, a.z + (b.z - a.z) * t - c.z};
        double sum = 0;
        for (int i = 0; i < 3; ++i) {
            const double out = std::max(std::fabs(Dot(p, axes[i])) - half[i], 0.0);
            sum += out * out;
        }
        return std::sqrt(sum);
    };
    // About 0.618, the ratio for which one of the two old probes falls on a probe position of the
    // shortened range, so a round needs only one new distance.
    const double g = (std::sqrt(5.0) - 1) / 2;
    double lo = 0, hi = 1, m1 = hi - g * (hi - lo), m2 = lo + g * (hi - lo), f1 = at(m1), f2 = at(m2);
    // 120 rounds shrink the range to about 1e-25 of its length, beyond what a double can resolve.
    for (int i = 0; i < 120; ++i) {
        if (f1 <= f2) {
            // The order matters: the old m1 and f1 must move into m2 and f2 before m1 is computed
            // again.
            hi = m2, m2 = m1, f2 = f1, m1 = hi - g * (hi - lo), f1 = at(m1);
        } else {
            lo = m1, m1 = m2, f1 = f2, m2 = lo + g * (hi - lo), f2 = at(m2);
        }
    }
    // The probes only approach 0 and 1, so both ends are measured directly. The capsule's radius
    // is not subtracted; the caller compares with it.
    return std::min({at(0), at(1), f1, f2});
}

// Takes half sizes, not the full size that BoxCollider holds.
WorldShape BoxShape(Vec3 center, Vec3 half, Quat rotation = {}) {
    return {.shape = Collider::Shape::Box, .a = center, .b = half, .rotation = rotation, .radius = 0};
}

WorldShape CapsuleShape(Vec3 a, Vec3 b, float radius) {
    return {.shape = Collider::Shape::Capsule, .a = a, .b = b, .rotation = {}, .radius = radius};
}

// Asks in both orders and records a failure if they disagree, so callers test the symmetry along
// with the answer.
bool CapsuleMeetsBox(const WorldShape& capsule, const WorldShape& box) {
    const bool one = ShapesMeet(capsule, box), other = ShapesMeet(box, capsule);
    EXPECT_EQ(one, other) << "the order of the shapes changed the answer";
    return one;
}

}  // namespace

TEST(Physics, CapsuleBoxOverlapIsExactOnBuiltCases) {
    // Axis-aligned cases in exactly representable numbers, so touching is decided without rounding.
    const WorldShape box = BoxShape({0, 0, 0}, {1, 1, 1});
    struct Case {
        const char* name;
        Vec3 a, b;
        float radius;
        bool meets;
    };
    // Touching counts as meeting. Along an edge the gaps are 0.375 and 0.5, which give a distance
    // of 0.625; passing an edge at 0.25 and 0.25 gives about 0.354, between the radii 0.35 and
    // 0.36; the point off a corner is √0.75, about 0.866, away.
    const Case cases[] = {
        {"parallel to a face, touching", {-5, 1.5f, 0}, {5, 1.5f, 0}, 0.5f, true},
        {"parallel to a face, just apart", {-5, 1.5f, 0}, {5, 1.5f, 0}, 0.499f, false},
        {"along an edge, touching", {1.375f, 1.5f, -9}, {1.375f, 1.5f, 9}, 0.625f, true},
        {"along an edge, just apart", {1.375f, 1.5f, -9}, {1.375f, 1.5f, 9}, 0.624f, false},
        {"end cap touching a face", {0, 3, 0}, {0, 9, 0}, 2, true},
        {"end cap short of a face", {0, 3, 0}, {0, 9, 0}, 1.99f, false},
        {"long and thin, closest between eighths of its length", {-11.25f, 1.25f, 0}, {8.75f, 1.25f, 0}, 0.3f, true},
        {"long and thin, passing an edge", {-22, 1.25f, 1.25f}, {18.5f, 1.25f, 1.25f}, 0.36f, true},
        {"long and thin, clear of an edge", {-22, 1.25f, 1.25f}, {18.5f, 1.25f, 1.25f}, 0.35f, false},
        {"crossing the box, no end inside", {-31.5f, 0.5f, -0.2f}, {29, -0.5f, 0.2f}, 0.001f, true},
        {"end point inside", {0.5f, 0.5f, 0.5f}, {7, 7, 7}, 0.01f, true},
        {"a point (no inner segment) near a corner", {1.5f, 1.5f, 1.5f}, {1.5f, 1.5f, 1.5f}, 0.87f, true},
        {"a point (no inner segment) off a corner", {1.5f, 1.5f, 1.5f}, {1.5f, 1.5f, 1.5f}, 0.86f, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CapsuleMeetsBox(CapsuleShape(c.a, c.b, c.radius), box), c.meets) << c.name;
}

TEST(Physics, CapsuleBoxOverlapMatchesADistanceOracle) {
    // A fixed field of rotated boxes against long thin capsules passing close by, capsules parallel to a
    // face, short fat ones and arbitrary ones; cases within the tolerance of touching are left out.
    Random rnd(2024);
    auto in = [&](float lo, float hi) { return rnd.Range(lo, hi); };
    auto unit = [&] { return Vec3{in(-1, 1), in(-1, 1), in(-1, 1)}.normalized(); };
    int decided = 0, meets = 0;
    std::vector<std::string> wrong;
    for (int i = 0; i < 20000; ++i) {
        const Quat rot = Quat::Euler(in(0, 360), in(0, 360), in(0, 360));
        const Vec3 half{in(0.05f, 3), in(0.05f, 3), in(0.05f, 3)};
        const WorldShape box = BoxShape({in(-3, 3), in(-3, 3), in(-3, 3)}, half, rot);
        // The box's directions in the world, which let the cases below place a capsule relative to
        // its faces however the box is turned.
        const Vec3 axis[3] = {rot * Vec3::right(), rot * Vec3::up(), rot * Vec3::forward()};
        const float h[3] = {half.x, half.y, half.z};
        Vec3 centre, dir;
        float length = 0, radius = 0;
        const int kind = i % 4;
        if (kind == 0) {  // long and thin, aimed near the surface
            centre = box.a + axis[0] * (h[0] * in(-1.2f, 1.2f)) + axis[1] * (h[1] * in(-1.2f, 1.2f)) +
                     axis[2] * (h[2] * in(-1.2f, 1.2f));
            dir = unit();
            length = in(5, 40);
            radius = in(0.005f, 0.3f);
            // Slides the capsule along itself by up to 0.4 of its length, so the closest point can
            // lie anywhere along it, not just near the middle.
            centre += dir * in(-length * 0.4f, length * 0.4f);
        } else if (kind == 1) {  // parallel to a face, about a radius off it
            // Picks three different axes: the second draw is 1 or 2, so off never equals along,
            // and the indices sum to 3, which leaves third. With along = 2 and a draw of 2, off is
            // 4 % 3 = 1 and third is 0.
            const int along = rnd.Range(0, 3), off = (along + rnd.Range(1, 3)) % 3, third = 3 - along - off;
            radius = in(0.01f, 1);
            dir = axis[along];
            length = in(0.5f, 20);
            const float side = rnd.Range(0, 2) ? 1.0f : -1.0f;
            // The factor from 0.95 to 1.05 puts the axis slightly nearer or farther than touching,
            // where a wrong answer is most likely.
            centre = box.a + axis[off] * (side * (h[off] + radius * in(0.95f, 1.05f))) +
                     axis[third] * (h[third] * in(-1.3f, 1.3f)) + axis[along] * in(-length, length);
        } else if (kind == 2) {  // short and fat
            centre = box.a + unit() * in(0, 6);
            dir = unit();
            length = in(0, 1);
            radius = in(0.1f, 2);
        } else {
            centre = {in(-8, 8), in(-8, 8), in(-8, 8)};
            dir = unit();
            length = in(0, 16);
            radius = in(0.02f, 2);
        }
        const WorldShape capsule = CapsuleShape(centre - dir * (length * 0.5f), centre + dir * (length * 0.5f), radius);
        const double distance = SegmentBoxDistance(capsule, box);
        // Grows with the coordinates because float rounding does. A centre at (1, 2, 3) with
        // length 10 gives 1e-4 * 17 = 0.0017.
        const double tolerance = 1e-4 * (1 + std::fabs(centre.x) + std::fabs(centre.y) + std::fabs(centre.z) + length);
        if (std::fabs(distance - radius) <= tolerance) continue;
        ++decided;
        const bool expected = distance < radius;
        meets += expected;
        // The overlap test stands first, so it still runs in both orders for each decided case
        // after ten failures have been collected.
        if (CapsuleMeetsBox(capsule, box) != expected && wrong.size() < 10)
            wrong.push_back("case " + std::to_string(i) + " (kind " + std::to_string(kind) + "): distance " +
                            std::to_string(distance) + ", radius " + std::to_string(radius));
    }
    EXPECT_TRUE(wrong.empty()) << ::testing::PrintToString(wrong);
    // The field must hold plenty of both answers to mean anything.
    EXPECT_GT(decided, 19000);
    // Counted by the reference, not by the tested code, so a function that gives one answer to
    // everything cannot pass.
    EXPECT_GT(meets, 5000);
    EXPECT_GT(decided - meets, 5000);
}
