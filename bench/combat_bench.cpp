// Frame cost of a battle by unit count.
//
// BM_CombatFrame: one whole scene frame of the shipped battle assembly
// (physics step with finder-zone triggers, unit logic and targeting, weapons,
// projectiles, animators, the crowd, bases, turrets and HUD) with N units,
// half per side, mixed melee and ranged, placed in two facing bands at the
// same density for every N and fighting (a dense jam of 0.5 units per square
// metre; the Sparse series at 0.1). Units are made very tough and the
// computer buys nothing, so that N stays fixed while the benchmark runs.
// BM_CombatCrowdOnly: a bare dtCrowd::update of N agents at the same points
// on the same mesh, each walking to the other band, for comparison.
#include <benchmark/benchmark.h>

#include <DetourCrowd.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "Skirmish.h"
#include "platform/Battlefield.h"
#include "platform/Navigation.h"
#include "units/System_Unit.h"

using namespace Tarnwick;
using namespace Tarnwick::Platform;

namespace {

constexpr float kFrame = 0.02f;
constexpr float kDense = 0.5f;   // units per square metre in each band: a melee jam
constexpr float kSparse = 0.1f;  // skirmish lines  // units per square metre in each band
constexpr float kGap = 6.0f;      // from the middle line to each band


// Points of one side's band: side 0 south of the middle, side 1 north.
std::vector<Vec3> Band(int side, int count, float density, std::mt19937& rng) {
    const float width = std::min(90.0f, std::sqrt(static_cast<float>(count) / density));
    const float depth = static_cast<float>(count) / (density * width);
    std::uniform_real_distribution<float> x(-width * 0.5f, width * 0.5f), z(kGap, kGap + depth);
    std::vector<Vec3> out;
    for (int i = 0; i < count; ++i) out.push_back({x(rng), 0, side == 0 ? -z(rng) : z(rng)});
    return out;
}

void CombatFrame(benchmark::State& state, float density) {
    const int n = static_cast<int>(state.range(0));
    Testing::Skirmish s({.seed = 17, .races = {0, 1}, .crowdSlots = n + 64});
    std::mt19937 rng(5);
    for (int side = 0; side < 2; ++side) {
        std::vector<Vec3> points = Band(side, n / 2, density, rng);
        const int types[2] = {s.TypeWith(side, System::AttackType::melee), s.TypeWith(side, System::AttackType::range)};
        for (int i = 0; i < n / 2; ++i) {
            // Melee and ranged types alternate.
            s.Spawn(side, types[i % 2], 1);
            s.units(side).back()->transform().SetPosition(points[static_cast<std::size_t>(i)]);
        }
    }
    s.scene().Step(kFrame);  // units start and take their type's health
    for (int side = 0; side < 2; ++side)
        for (auto& u : s.units(side)) u->SetHealth(1e9f);
    // Let the path queue serve the first requests and the lines meet.
    for (int i = 0; i < 100; ++i) s.scene().Step(kFrame);

    for (auto _ : state) s.scene().Step(kFrame);

    state.counters["per_unit"] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["units"] = s.Alive(0) + s.Alive(1);
    state.counters["overlaps"] = static_cast<double>(s.scene().physics.overlapCount());
    state.counters["objects"] = static_cast<double>(s.scene().objectCount());
}

void BM_CombatFrame(benchmark::State& state) { CombatFrame(state, kDense); }
void BM_CombatFrameSparse(benchmark::State& state) { CombatFrame(state, kSparse); }

void CrowdOnly(benchmark::State& state, float density) {
    const BattleAssets& f = Testing::ShippedAssets();
    const int n = static_cast<int>(state.range(0));
    dtCrowd* crowd = dtAllocCrowd();
    crowd->init(n, f.battlefield.crowd.maxAgentRadius, f.navMesh->detour());
    ConfigureCrowdAvoidance(*crowd);
    const AvoidanceQuality q = f.battlefield.crowd.avoidanceQuality;

    dtCrowdAgentParams p{};
    p.radius = 0.5f;
    p.height = 2.0f;
    p.maxAcceleration = 8.0f;
    p.maxSpeed = 3.5f;
    p.collisionQueryRange = p.radius * 12.0f;
    p.pathOptimizationRange = p.radius * 30.0f;
    p.separationWeight = 2.0f;
    p.updateFlags = CrowdUpdateFlags(q);
    p.obstacleAvoidanceType = CrowdAvoidanceType(q);

    std::mt19937 rng(5);
    for (int side = 0; side < 2; ++side) {
        std::vector<Vec3> points = Band(side, n / 2, density, rng);
        std::vector<Vec3> goals = Band(1 - side, n / 2, density, rng);
        for (int i = 0; i < n / 2; ++i) {
            Vec3 start = points[static_cast<std::size_t>(i)], q2, s2;
            f.navMesh->FindNearest(start, s2);
            int idx = crowd->addAgent(&s2.x, &p);
            dtPolyRef ref = f.navMesh->FindNearest(goals[static_cast<std::size_t>(i)], q2);
            crowd->requestMoveTarget(idx, ref, &q2.x);
        }
    }
    for (int i = 0; i < 100; ++i) crowd->update(kFrame, nullptr);

    for (auto _ : state) crowd->update(kFrame, nullptr);

    state.counters["per_unit"] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetLabel(AvoidanceQualityName(q));
    dtFreeCrowd(crowd);
}

void BM_CombatCrowdOnly(benchmark::State& state) { CrowdOnly(state, kDense); }
void BM_CombatCrowdOnlySparse(benchmark::State& state) { CrowdOnly(state, kSparse); }

void Counts(benchmark::internal::Benchmark* b) {
    for (int n : {10, 100, 1000, 5000}) b->Arg(n);
    b->Unit(benchmark::kMicrosecond);
}
// The sparse lines of 5,000 would not fit on the field.
void SparseCounts(benchmark::internal::Benchmark* b) {
    for (int n : {10, 100, 1000}) b->Arg(n);
    b->Unit(benchmark::kMicrosecond);
}

}  // namespace

BENCHMARK(BM_CombatFrame)->Apply(Counts);
BENCHMARK(BM_CombatCrowdOnly)->Apply(Counts);
BENCHMARK(BM_CombatFrameSparse)->Apply(SparseCounts);
BENCHMARK(BM_CombatCrowdOnlySparse)->Apply(SparseCounts);
