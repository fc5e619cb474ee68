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
    scene->physics.cellSize = 6;
    float half = std::sqrt(static_cast<float>(bodies) * 25.0f) * 0.5f;
    for (int i = 0; i < bodies; ++i) {
        GameObject* o = scene->CreateGameObject("b");
        o->transform().localPosition = {scene->random.Range(-half, half), 0, scene->random.Range(-half, half)};
        auto* rb = o->AddComponent<Rigidbody>();
        rb->useGravity = false;
        rb->velocity = {scene->random.Range(-3.0f, 3.0f), 0, scene->random.Range(-3.0f, 3.0f)};
        auto* body = o->AddComponent<SphereCollider>();
        body->radius = 0.5f;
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
    scene->physics.Step(0.02f);
    for (auto _ : state) {
        scene->physics.Step(0.02f);
        scene->physics.DispatchTriggers();
    }
    state.counters["ns_per_body"] = benchmark::Counter(static_cast<double>(bodies),
                                                       benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
    state.counters["overlaps"] = static_cast<double>(scene->physics.overlapCount());
}

void BM_TriggersGrid(benchmark::State& s) { TriggerDetection(s, PhysicsWorld::Broadphase::Grid); }
void BM_TriggersAllPairs(benchmark::State& s) { TriggerDetection(s, PhysicsWorld::Broadphase::AllPairs); }

}  // namespace

BENCHMARK(BM_TriggersGrid)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TriggersAllPairs)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
