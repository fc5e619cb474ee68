// Two computer-played bases in a battle of the game's own assembly, run
// headless: they earn, order, spawn, fight and upgrade while the log shows
// each event.
#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>

#include "account/Constants.h"
#include "app/Commands.h"
#include "battle/BattleScene.h"
#include "cli/Flags.h"
#include "battle/System_Base.h"
#include "units/System_Unit.h"

namespace Tarnwick::App {

namespace {

using namespace Platform;
using System::System_Base;

const char* kHelp =
    "usage: tarnwick demo-economy [--seconds S] [--seed N] [--races A,B] [--gold G]\n"
    "  --seconds S  simulated seconds (default 60)\n"
    "  --seed N     random seed (default 1)\n"
    "  --races A,B  races of the two bases (default elfs,goblins)\n"
    "  --gold G     start gold of each base (default 300)\n";

// One base with what its event handlers need: the subscriptions and the spawns counted by unit
// type number, 0 to 4. The pointer does not own the base; the driver's list does.
struct Side {
    System_Base* base = nullptr;
    std::vector<Subscription> subs;
    std::array<int, 5> spawned{};
};

}  // namespace

int DemoEconomy(const Args& args) {
    // Set inside the try block. The catch returns, so the code below it reads them only once they
    // are filled.
    double seconds;
    long long seed, gold;
    std::vector<TypeRace> races;
    try {
        Flags flags(args, {"--seconds", "--seed", "--races", "--gold"}, {"--help"});
        if (flags.Has("--help")) {
            std::fputs(kHelp, stdout);
            return kExitOk;
        }
        seconds = flags.Number("--seconds", 60, 0, 24 * 3600);
        // The limits fit the casts further down: 4294967295 is the largest 32-bit unsigned value,
        // and 1000000000 gold stays within an int.
        seed = flags.Integer("--seed", 1, 0, 4294967295LL);
        gold = flags.Integer("--gold", 300, 0, 1000000000);
        std::stringstream list(flags.String("--races", "elfs,goblins"));
        // Splits at commas: "elfs,goblins" gives two names in base order, while "elfs" gives one
        // and fails the count below. An unknown name is reported before the count is checked.
        for (std::string name; std::getline(list, name, ',');) {
            auto r = ParseTypeRace(name);
            if (!r) throw UsageError("unknown race '" + name + "' (elfs, kingdoms, goblins, undeads)");
            races.push_back(*r);
        }
        if (races.size() != 2) throw UsageError("--races needs two races, as A,B");
    } catch (const UsageError& e) {
        std::fprintf(stderr, "tarnwick demo-economy: %s\n%s", e.what(), kHelp);
        return kExitUsage;
    }

    // Declared ahead of the battle that is built from it, so it is destroyed after the battle.
    std::unique_ptr<BattleAssets> assets;
    try {
        assets = BattleAssets::Load();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return kExitFailure;
    }

    // A solo battle of the game's assembly whose local side the computer plays too.
    Oskan::Constants::isActiveCompanents = true;
    BattleScene::Options options;
    options.seed = static_cast<std::uint32_t>(seed);
    // The second race reaches the computer's side through the options, the first reaches the local
    // side through the profile's lastSelectRace.
    options.computerRace = static_cast<int>(races[1]);
    BattleScene battle(*assets, options);
    Scene& scene = battle.scene();
    SceneManager& driver = battle.sceneManager();
    driver.startGold = static_cast<int>(gold);
    auto profile = std::make_shared<DB::DB_User>();
    profile->userIndex = "0";
    profile->userName = "demo";
    profile->lastSelectRace = static_cast<int>(races[0]);
    battle.SetReadyPlayer(profile);
    battle.StartSoloBattle();
    // Both bases need not exist right after the start call, so the scene gets up to 50 steps to
    // bring them in; at 0.02 s a step that is one simulated second.
    for (int f = 0; f < 50 && driver.baseCount() != 2; ++f) scene.Step();
    if (driver.baseCount() != 2) {
        std::fprintf(stderr, "tarnwick demo-economy: the battle did not start\n");
        return kExitFailure;
    }

    // Reads the scene's clock when called, so a handler stamps its line with the time of the event
    // and not of the subscription.
    auto now = [&scene] {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%7.2f", scene.time.fixedTime);
        return std::string(buf);
    };
    // Sized once and not grown, because a handler keeps a reference to its element. Declared after
    // the battle and the clock helper, so the subscriptions are destroyed before both.
    std::vector<Side> sides(2);
    for (int i = 0; i < 2; ++i) {
        // Base 1 is the local player and base 2 the enemy, in step with races[0] and races[1]
        // whatever slots the driver gave them.
        const int index = i == 0 ? driver.playerNumber : driver.enemyNumber;
        System_Base* base = driver.bases[static_cast<std::size_t>(index)].get();
        base->aI = true;
        Side& side = sides[static_cast<std::size_t>(i)];
        side.base = base;
        std::string who = "base " + std::to_string(i + 1) + " (" + std::string(ToString(races[static_cast<std::size_t>(i)])) + ")";
        std::printf("%s  %s gold %.0f\n", now().c_str(), who.c_str(), base->gold());
        // The label is copied because it ends with this pass of the loop; the clock helper
        // outlives the handlers and is held by reference.
        side.subs.push_back(base->OnChangeLevel_Event.Subscribe([=, &now](int level) {
            if (level > 0) std::printf("%s  %s ordered level %d\n", now().c_str(), who.c_str(), level);
        }));
        side.subs.push_back(base->OnChangeRealLevel_Event.Subscribe(
            [=, &now](int level) { std::printf("%s  %s built level %d\n", now().c_str(), who.c_str(), level); }));
        side.subs.push_back(base->OnChangeUnitGroupCount_Event.Subscribe([=, &now, &side](int count, int max) {
            // The event carries just a count and a maximum, so a spawn is inferred: the group must
            // hold exactly that many units and its last one must be of the type bought last. With
            // count 3, three units in the group and type 2 both last and bought last, spawned[2]
            // goes up by one. The test for zero also keeps back() off an empty group.
            if (count > 0 && side.base->unitGroup.size() == static_cast<std::size_t>(count)) {
                int type = side.base->lastBuyNumberUnit();
                if (side.base->unitGroup.back()->numberUnitType == type) {
                    ++side.spawned[static_cast<std::size_t>(type)];
                    const auto* t = side.base->UnitTypeRecord(type);
                    std::printf("%s  %s spawned %s (%d of %d)\n", now().c_str(), who.c_str(),
                                t ? t->GetUnitName(0).c_str() : "?", count, max);
                }
            }
        }));
        // The handler keeps the previous amount between calls, hence mutable: from 300, a change
        // to 250 prints "300 -> 250" and leaves 250 for the next line.
        side.subs.push_back(base->OnChangeGold_Event.Subscribe([=, &now, last = base->gold()](float g) mutable {
            std::printf("%s  %s gold %.0f -> %.0f\n", now().c_str(), who.c_str(), last, g);
            last = g;
        }));
    }
    std::printf("demo: %.0f simulated seconds, seed %lld\n", seconds, seed);
    // The battle ends when a building falls; the scene reset takes the bases' state away.
    const long long frames = static_cast<long long>(std::ceil(seconds / 0.02));
    for (long long f = 0; f < frames && driver.startGame; ++f) scene.Step();
    if (!driver.startGame) std::printf("%s  the battle ended: a building fell\n", now().c_str());

    std::printf("\nafter %.2f s (%lld frames):\n", scene.time.fixedTime, scene.time.frameCount);
    for (std::size_t i = 0; i < sides.size(); ++i) {
        const System_Base& b = *sides[i].base;
        std::printf("  base %zu (%s, %s): gold %.0f, level %d built / %d ordered, units %d of %d, queued %zu, spawned",
                    i + 1, std::string(ToString(races[i])).c_str(), std::string(ToString(b.aIComplexity)).c_str(),
                    b.gold(), b.realLvl(), b.lvlBase(), b.unitGroupCount(), b.unitGroupCountMax(),
                    b.queuePurchasesList.size());
        for (int n : sides[i].spawned) std::printf(" %d", n);
        std::printf("\n");
    }
    return kExitOk;
}

}  // namespace Tarnwick::App
