// tarnwick battle-bench: whole headless battles, simulated seconds per wall
// second and the share of the frame outside the crowd update, per crowd
// avoidance quality.
#include <chrono>
#include <cstdio>

#include "app/BattleRun.h"
#include "app/Commands.h"
#include "cli/Flags.h"

namespace Tarnwick::App {

namespace {
const char* kHelp =
    "usage: tarnwick battle-bench [--seconds S] [--seed N]\n"
    "  --seconds S  simulated seconds per battle (default 900)\n"
    "  --seed N     random seed (default 1)\n";
}

// Runs eight battles one after another, four avoidance qualities with default settings and the
// same four under stress, and prints a table row for each.
int BattleBench(const Args& args) {
    double seconds;
    std::uint32_t seed;
    try {
        Flags flags(args, {"--seconds", "--seed"}, {"--help"});
        if (flags.Has("--help")) {
            std::fputs(kHelp, stdout);
            return kExitOk;
        }
        seconds = flags.Number("--seconds", 900, 1, 24 * 3600);
        // The upper bound is the largest 32-bit unsigned value, so the cast loses nothing.
        seed = static_cast<std::uint32_t>(flags.Integer("--seed", 1, 0, 4294967295LL));
    } catch (const UsageError& e) {
        std::fprintf(stderr, "tarnwick battle-bench: %s\n%s", e.what(), kHelp);
        return kExitUsage;
    }
    std::unique_ptr<BattleAssets> assets;
    try {
        // Loaded once and shared by the battles, so loading is not part of the measured times.
        assets = BattleAssets::Load();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return kExitFailure;
    }
    std::printf("%-8s %-8s %10s %8s %10s %12s %10s %8s\n", "battle", "quality", "sim s", "wall s", "x realtime",
                "logic share", "spawned", "ended");
    using Platform::AvoidanceQuality;
    for (bool stress : {false, true}) {
        for (AvoidanceQuality q : {AvoidanceQuality::None, AvoidanceQuality::Low, AvoidanceQuality::Medium, AvoidanceQuality::High}) {
            BattleOptions o;
            // The same seed and policy go into each battle; within a group of four rows only the
            // avoidance quality differs.
            o.seed = seed;
            o.policy = "greedy";
            o.maxSeconds = seconds;
            o.avoidance = q;
            // Stress raises the cap factor and the starting gold, so that the greedy policy can
            // afford far larger crowds.
            if (stress) {
                o.capFactor = 10;
                o.startGoldOverride = 200000;
            }
            // A new clock for each battle, so crowd time does not add up across rows.
            BattleScene::CrowdClock crowd;
            o.crowdClock = &crowd;
            auto t0 = std::chrono::steady_clock::now();
            BattleResult r = RunBattle(*assets, o);
            // Covers the whole RunBattle call, with scene setup and the summary as well as the
            // frames.
            double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            const auto& sides = r.summary["sides"];
            int spawned = sides["player"]["unitsSpawned"].get<int>() + sides["computer"]["unitsSpawned"].get<int>();
            // For 900 simulated seconds in 3 s of wall time, x realtime is 300; if 1.2 s of those
            // went to the crowd, the logic share is 100 * (3 - 1.2) / 3 = 60%.
            std::printf("%-8s %-8s %10.1f %8.2f %10.0f %11.0f%% %10d %8s\n", stress ? "stress" : "default",
                        Platform::AvoidanceQualityName(q), r.simulatedSeconds, wall, r.simulatedSeconds / wall,
                        100.0 * (wall - crowd.seconds) / wall, spawned, r.ended ? "yes" : "no");
            // Flushed per row, so progress shows during a long run even when stdout is a pipe.
            std::fflush(stdout);
        }
    }
    return kExitOk;
}

}  // namespace Tarnwick::App
