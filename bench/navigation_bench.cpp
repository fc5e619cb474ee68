// Crowd steering cost on the battlefield mesh.
//
// BM_CrowdUpdate: one bare dtCrowd::update of N agents walking between the two
// bases (two-way traffic through the middle, turned round on arrival), per
// avoidance quality. BM_NavigationSystemFrame: the same through the scene's
// NavigationSystem and NavMeshAgent components (transform write-back, arrival
// and parameter checks included).
#include <benchmark/benchmark.h>

#include <DetourCrowd.h>

#include <memory>
#include <random>
#include <vector>

#include "platform/Battlefield.h"
#include "platform/Navigation.h"
#include "platform/Scene.h"

using namespace Tarnwick::Platform;

namespace {

// Simulated seconds per update, so the 50 warm-up updates further down amount to one second of
// walking.
constexpr float kFrame = 0.02f;

struct Field {
    Battlefield bf;
    std::shared_ptr<NavMesh> mesh;
    Vec3 front[2];  // ground in front of each base
};

// The field is loaded and its mesh built once, on the first call, and then shared by the
// benchmarks. They call this before their timed loops, so the build is never part of a
// measurement. The result is const because later runs reuse it.
const Field& GetField() {
    static const Field f = [] {
        Field out;
        out.bf = LoadBattlefield(DefaultBattlefieldPath());
        out.mesh = NavMesh::Build(out.bf);
        for (int b = 0; b < 2; ++b) {
            const BattlefieldBox& base = out.bf.bases[static_cast<std::size_t>(b)];
            // The sign points from the base to the middle of the ground. With the ground centre at
            // z 0, a base at z -40 that is 10 deep gives +1 and a front point at -40 + (5 + 6) =
            // -29, which is 6 units clear of the box.
            float towardCentre = base.center.z < out.bf.groundCenter.z ? 1.0f : -1.0f;
            out.front[b] = {base.center.x, out.bf.groundCenter.y, base.center.z + towardCentre * (base.size.z * 0.5f + 6.0f)};
        }
        return out;
    }();
    return f;
}

// A random point up to 30 units sideways and 5 units in depth from the front of a base, at ground
// height. Braces evaluate left to right, so x is drawn before z and a fixed seed repeats the same
// points.
Vec3 Spread(const Field& f, int side, std::mt19937& rng) {
    std::uniform_real_distribution<float> x(-30.0f, 30.0f), z(-5.0f, 5.0f);
    Vec3 p = f.front[side];
    return {p.x + x(rng), p.y, p.z + z(rng)};
}

// The second benchmark argument is cast unchecked, so registrations must pass values the enum
// knows.
AvoidanceQuality QualityArg(const benchmark::State& state) { return static_cast<AvoidanceQuality>(state.range(1)); }

void BM_CrowdUpdate(benchmark::State& state) {
    const Field& f = GetField();
    const int n = static_cast<int>(state.range(0));
    const AvoidanceQuality q = QualityArg(state);
    dtCrowd* crowd = dtAllocCrowd();
    // The crowd has exactly n slots and n agents are added, so indices 0 to n - 1 cover the whole
    // crowd and can index `goal` directly.
    crowd->init(n, f.bf.crowd.maxAgentRadius, f.mesh->detour());
    ConfigureCrowdAvoidance(*crowd);

    dtCrowdAgentParams p{};
    p.radius = 0.5f;
    p.height = 2.0f;
    p.maxAcceleration = 8.0f;
    p.maxSpeed = 3.5f;
    // Ranges follow from the radius: 0.5 gives a neighbour query range of 6 and a path
    // optimisation range of 15.
    p.collisionQueryRange = p.radius * 12.0f;
    p.pathOptimizationRange = p.radius * 30.0f;
    p.separationWeight = 2.0f;
    p.updateFlags = CrowdUpdateFlags(q);
    p.obstacleAvoidanceType = CrowdAvoidanceType(q);

    std::mt19937 rng(7);
    // The side each agent is walking to, by agent index.
    std::vector<int> goal(static_cast<std::size_t>(n));
    auto send = [&](int idx, int side) {
        // Detour wants a polygon and a point on it as the target, so the random point is snapped
        // to the mesh first.
        Vec3 target = Spread(f, side, rng), q2;
        dtPolyRef ref = f.mesh->FindNearest(target, q2);
        crowd->requestMoveTarget(idx, ref, &q2.x);
        goal[static_cast<std::size_t>(idx)] = side;
    };
    for (int i = 0; i < n; ++i) {
        // Even agents start at side 0 and odd ones at side 1, each sent to the other side, which
        // makes the two streams meet.
        int side = i % 2;
        Vec3 start = Spread(f, side, rng);
        int idx = crowd->addAgent(&start.x, &p);
        send(idx, 1 - side);
    }
    // Let the path queue serve the first requests and the columns form.
    for (int i = 0; i < 50; ++i) crowd->update(kFrame, nullptr);

    for (auto _ : state) {
        crowd->update(kFrame, nullptr);
        for (int i = 0; i < n; ++i) {
            const dtCrowdAgent* ag = crowd->getAgent(i);
            const float* t = ag->targetPos;
            float dx = ag->npos[0] - t[0], dz = ag->npos[2] - t[2];
            // The distance is squared and ignores height, so 4.0 means within 2 units. Agents
            // whose request is still being served are passed over, or they could be sent off again
            // before having a path. Turning round is part of the timed work.
            if (ag->targetState == DT_CROWDAGENT_TARGET_VALID && dx * dx + dz * dz < 4.0f)
                send(i, 1 - goal[static_cast<std::size_t>(i)]);
        }
    }
    // The inverted rate reads as time per agent and update: 1000 agents in a 2 ms update give 2
    // microseconds.
    state.counters["per_agent"] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetLabel(AvoidanceQualityName(q));
    dtFreeCrowd(crowd);
}

void BM_NavigationSystemFrame(benchmark::State& state) {
    const Field& f = GetField();
    const int n = static_cast<int>(state.range(0));
    const AvoidanceQuality q = QualityArg(state);
    Scene scene;
    // A copy, because the quality changes per run while the field is shared.
    CrowdSettings settings = f.bf.crowd;
    settings.avoidanceQuality = q;
    NavigationSystem& nav = NavigationSystem::Install(scene, f.mesh, settings);
    std::mt19937 rng(7);
    struct Walker {
        NavMeshAgent* agent;
        // The side being walked to, not the one the walker started from.
        int side;
    };
    std::vector<Walker> walkers;
    for (int i = 0; i < n; ++i) {
        GameObject* o = scene.CreateGameObject("Unit");
        o->transform().SetPosition(Spread(f, i % 2, rng));
        walkers.push_back({o->AddComponent<NavMeshAgent>(), 1 - i % 2});
        walkers.back().agent->SetDestination(Spread(f, walkers.back().side, rng));
    }
    for (int i = 0; i < 50; ++i) nav.FrameUpdate(kFrame);
    for (auto _ : state) {
        // Only the navigation system is driven, not a whole scene step, so other scene work stays
        // out of the figure.
        nav.FrameUpdate(kFrame);
        // The arrival distance is the same 2 units as in the bare crowd run, here not squared. A
        // walker with a pending path is left alone.
        for (auto& w : walkers)
            if (!w.agent->pathPending() && w.agent->remainingDistance() < 2.0f) {
                w.side = 1 - w.side;
                w.agent->SetDestination(Spread(f, w.side, rng));
            }
    }
    state.counters["per_agent"] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetLabel(AvoidanceQualityName(q));
}

void Args(benchmark::internal::Benchmark* b) {
    // Four qualities times four sizes give 16 runs. The order {n, q} must match range(0) and
    // range(1) in the benchmarks.
    for (int q = 0; q <= 3; ++q)
        for (int n : {10, 100, 1000, 5000}) b->Args({n, q});
    b->Unit(benchmark::kMicrosecond);
}

}  // namespace

BENCHMARK(BM_CrowdUpdate)->Apply(Args);
BENCHMARK(BM_NavigationSystemFrame)->Args({1000, 2})->Args({5000, 2})->Args({5000, 0})->Unit(benchmark::kMicrosecond);
