// Two computer-played bases on the real catalogue, run headless: they earn,
// order, spawn and upgrade while the log shows each event.
#include <cstdio>
#include <memory>
#include <sstream>

#include "app/Commands.h"
#include "app/Flags.h"
#include "battle/SceneManager.h"
#include "battle/System_Base.h"
#include "catalogue/Catalogue.h"
#include "units/System_Unit.h"
#include "units/UnitTemplate.h"

namespace Tarnwick::App {

namespace {

using namespace Platform;
using System::System_Base;
using System::System_Unit;

const char* kHelp =
    "usage: tarnwick demo-economy [--seconds S] [--seed N] [--races A,B] [--gold G]\n"
    "  --seconds S  simulated seconds (default 60)\n"
    "  --seed N     random seed (default 1)\n"
    "  --races A,B  races of the two bases (default elfs,goblins)\n"
    "  --gold G     start gold of each base (default 300)\n";

struct Side {
    System_Base* base = nullptr;
    std::vector<Subscription> subs;
    std::array<int, 5> spawned{};
};

}  // namespace

int DemoEconomy(const Args& args) {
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
        seed = flags.Integer("--seed", 1, 0, 4294967295LL);
        gold = flags.Integer("--gold", 300, 0, 1000000000);
        std::stringstream list(flags.String("--races", "elfs,goblins"));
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

    std::unique_ptr<Catalogue> catalogue;
    try {
        catalogue = Catalogue::LoadFile(Catalogue::DefaultPath(), System::UnitModelBuilders());
    } catch (const DataError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return kExitFailure;
    }

    Scene scene("demo", static_cast<std::uint32_t>(seed));
    GameObject* driverObject = scene.CreateGameObject("SceneManager");
    auto* driver = driverObject->AddComponent<SceneManager>();
    driver->typeGame = TypeGame::soloGame;
    Prefab unitTemplate{"Unit", [](GameObject& root) {
                            root.layer = 8;
                            root.AddComponent<Rigidbody>()->useGravity = false;
                            root.AddComponent<CapsuleCollider>()->radius = 0.5f;
                            root.AddComponent<System_Unit>();
                        }};

    auto now = [&scene] {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%7.2f", scene.time.fixedTime);
        return std::string(buf);
    };
    std::vector<Side> sides(2);
    std::vector<GameObject*> baseObjects;
    for (int i = 0; i < 2; ++i) {
        GameObject* b = scene.CreateGameObject("Base " + std::to_string(i + 1));
        b->transform().localPosition = {0, 0, i == 0 ? -70.0f : 70.0f};
        baseObjects.push_back(b);
    }
    for (int i = 0; i < 2; ++i) {
        GameObject* b = baseObjects[static_cast<std::size_t>(i)];
        auto* base = b->AddComponent<System_Base>();
        GameObject* building = scene.CreateGameObject("Building", &b->transform());
        building->layer = 8;
        building->AddComponent<BoxCollider>()->size = {12, 8, 12};
        auto* unit = building->AddComponent<System_Unit>();
        unit->iAmBuilding = true;
        unit->thisBase = base;
        unit->numberTeam = i + 1;
        unit->unitRaces = catalogue->races;
        unit->globalTarget = &baseObjects[static_cast<std::size_t>(1 - i)]->transform();
        GameObject* spawn = scene.CreateGameObject("SpawnPoint", &b->transform());
        spawn->transform().localPosition = {0, 0, i == 0 ? 10.0f : -10.0f};
        base->thisBase = unit;
        base->spawnUnitPoint = &spawn->transform();
        base->unitObject = &unitTemplate;
        base->sceneManager = driver;
        base->aIBehaviors = catalogue->aiBehaviors;
        base->aI = true;
        base->aIComplexity = i == 0 ? AIComplexity::easy : AIComplexity::normal;
        driver->bases.emplace_back(base);

        auto profile = std::make_shared<DB::DB_User>();
        profile->userName = "demo " + std::to_string(i + 1);
        profile->lastSelectRace = static_cast<int>(races[static_cast<std::size_t>(i)]);
        base->SetupUser(profile);

        Side& side = sides[static_cast<std::size_t>(i)];
        side.base = base;
        std::string who = "base " + std::to_string(i + 1) + " (" + std::string(ToString(races[static_cast<std::size_t>(i)])) + ")";
        side.subs.push_back(base->OnChangeLevel_Event.Subscribe([=, &now](int level) {
            if (level > 0) std::printf("%s  %s ordered level %d\n", now().c_str(), who.c_str(), level);
        }));
        side.subs.push_back(base->OnChangeRealLevel_Event.Subscribe(
            [=, &now](int level) { std::printf("%s  %s built level %d\n", now().c_str(), who.c_str(), level); }));
        side.subs.push_back(base->OnChangeUnitGroupCount_Event.Subscribe([=, &now, &side](int count, int max) {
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
        side.subs.push_back(base->OnChangeGold_Event.Subscribe([=, &now, last = 0.0f](float g) mutable {
            std::printf("%s  %s gold %.0f -> %.0f\n", now().c_str(), who.c_str(), last, g);
            last = g;
        }));
    }
    // As the scene driver starts a battle: set up, start gold, then activate.
    for (Side& s : sides) s.base->SetupBase();
    for (Side& s : sides) {
        s.base->AddGold(static_cast<float>(gold), true);
        s.base->ActiveBase(true);
    }
    std::printf("demo: %.0f simulated seconds, seed %lld\n", seconds, seed);
    scene.RunSeconds(seconds);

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
