// Trigger detection cost for moving bodies: grid broadphase against all pairs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "platform/Scene.h"

using namespace Tarnwick::Platform;

namespace {

// Bodies spread at a fixed density (about one per 25 square units, like a
// crowded battlefield), each with a finder trigger and a body collider.
std::unique_ptr<Scene> MakeField(int bodies, PhysicsWorld::Broadphase mode) {
    auto scene = std::make_unique<Scene>("bench", 7);
    scene->physics.broadphase = mode;
    // A finder is 5 units across, less than the cell edge, so it reaches into at most two cells
    // along an axis.
    scene->physics.cellSize = 6;
    // Half the side of a square that gives each body 25 square units: 100 bodies need 2500, a side
    // of 50, so half is 25. The density, and with it the neighbours per body, stays the same for
    // every count.
    float half = std::sqrt(static_cast<float>(bodies) * 25.0f) * 0.5f;
    for (int i = 0; i < bodies; ++i) {
        GameObject* o = scene->CreateGameObject("b");
        o->transform().localPosition = {scene->random.Range(-half, half), 0, scene->random.Range(-half, half)};
        auto* rb = o->AddComponent<Rigidbody>();
        // Without gravity the bodies stay in their plane however many iterations the benchmark
        // chooses to run.
        rb->useGravity = false;
        rb->velocity = {scene->random.Range(-3.0f, 3.0f), 0, scene->random.Range(-3.0f, 3.0f)};
        auto* body = o->AddComponent<SphereCollider>();
        body->radius = 0.5f;
        // The zone is a child without a rigidbody of its own, so it travels with the body it is
        // attached to.
        GameObject* zone = scene->CreateGameObject("zone", &o->transform());
        auto* trig = zone->AddComponent<SphereCollider>();
        trig->radius = 2.5f;
        trig->isTrigger = true;
    }
    return scene;
}

void TriggerDetection(benchmark::State& state, PhysicsWorld::Broadphase mode) {
    int bodies = static_cast<int>(state.range(0));
    auto scene = MakeField(bodies, mode);
    // One step runs before timing starts, which keeps first-step work out of the figure.
    scene->physics.Step(0.02f);
    for (auto _ : state) {
        scene->physics.Step(0.02f);
        // Delivering the trigger events is timed together with finding them.
        scene->physics.DispatchTriggers();
    }
    // The inverted rate is time per body and step: 1000 bodies in 200 microseconds give 200 ns.
    state.counters["ns_per_body"] = benchmark::Counter(static_cast<double>(bodies),
                                                       benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
    // Read once after the last step. Bodies drift, so the number also depends on how many
    // iterations ran.
    state.counters["overlaps"] = static_cast<double>(scene->physics.overlapCount());
}

// Battle-like finders: N upright capsule bodies (layer 8) at 0.5 per square
// unit, each with a radius-18 finder trigger child on layer 9 that meets only
// layer 8, so every finder holds a few hundred bodies. Second argument: cell edge.
void BM_TriggersDenseFinders(benchmark::State& state) {
    const int bodies = static_cast<int>(state.range(0));
    Scene scene("bench", 7);
    scene.physics.cellSize = static_cast<float>(state.range(1));
    // Layer 9 is switched off against all 32 layers except 8, itself included, so finders never
    // pair with each other.
    for (int layer = 0; layer < 32; ++layer) scene.physics.SetLayerCollision(9, layer, layer == 8);
    // 1000 bodies at 0.5 per square unit need 2000 square units, a side of about 44.7 and a half
    // of about 22.4.
    const float half = std::sqrt(static_cast<float>(bodies) / 0.5f) * 0.5f;
    for (int i = 0; i < bodies; ++i) {
        GameObject* o = scene.CreateGameObject("unit");
        o->layer = 8;
        o->transform().localPosition = {scene.random.Range(-half, half), 0, scene.random.Range(-half, half)};
        auto* rb = o->AddComponent<Rigidbody>();
        rb->useGravity = false;
        rb->velocity = {scene.random.Range(-3.0f, 3.0f), 0, scene.random.Range(-3.0f, 3.0f)};
        auto* body = o->AddComponent<CapsuleCollider>();
        body->radius = 0.5f;
        body->center = {0, 1, 0};
        GameObject* zone = scene.CreateGameObject("finder", &o->transform());
        zone->layer = 9;
        auto* trig = zone->AddComponent<SphereCollider>();
        // A circle of radius 18 covers about 1018 square units, so a finder far from the edges
        // holds about 509 bodies. Near an edge part of the circle is empty and the count drops.
        trig->radius = 18;
        trig->isTrigger = true;
    }
    scene.physics.Step(0.02f);
    for (auto _ : state) {
        scene.physics.Step(0.02f);
        scene.physics.DispatchTriggers();
    }
    state.counters["ns_per_body"] = benchmark::Counter(static_cast<double>(bodies),
                                                       benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
    state.counters["overlaps"] = static_cast<double>(scene.physics.overlapCount());
}

// Both modes run through the same set-up, so they start from the same layout and differ only in
// how pairs are found.
void BM_TriggersGrid(benchmark::State& s) { TriggerDetection(s, PhysicsWorld::Broadphase::Grid); }
void BM_TriggersAllPairs(benchmark::State& s) { TriggerDetection(s, PhysicsWorld::Broadphase::AllPairs); }

}  // namespace

BENCHMARK(BM_TriggersGrid)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
// Ten times the bodies means about a hundred times the pairs, so the largest count dominates the
// running time here.
BENCHMARK(BM_TriggersAllPairs)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
// Two body counts times three cell edges. The edges are the finder's diameter of 36, its half and
// its quarter.
BENCHMARK(BM_TriggersDenseFinders)
    ->ArgsProduct({{1000, 5000}, {36, 18, 9}})
    ->Unit(benchmark::kMicrosecond);
