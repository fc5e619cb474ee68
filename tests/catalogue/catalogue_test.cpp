/*
 * Tests catalogue loading from both sides. The shipped file has to load, keep the content rules
 * that the loader does not all enforce, and give a look of the right kind to each model it uses.
 * The small fixture is then damaged in one place at a time, dumped to text and loaded again, and
 * the error has to name the exact path and the problem. A last test damages two places and expects
 * both in a single error.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "CatalogueFixture.h"
#include "catalogue/Catalogue.h"

using namespace TestCatalogue;
using namespace Tarnwick;
using Tarnwick::Platform::DataError;

namespace {

// Expects loading to fail with a line naming the path and problem.
std::unique_ptr<Catalogue> Load(const json& j) { return Catalogue::LoadText(j.dump(), "fixture.json"); }

// The needle may be any part of the message, so a case can give just the tail of a long path. Only
// DataError counts as a refusal; another exception type escapes and fails the test.
void ExpectRefused(const json& data, const std::string& needle) {
    try {
        Load(data);
        // Reached only when loading did not throw. The failure is recorded without leaving the
        // function, so the handler below is not involved.
        ADD_FAILURE() << "accepted; wanted an error containing: " << needle;
    } catch (const DataError& e) {
        EXPECT_NE(std::string(e.what()).find(needle), std::string::npos) << e.what();
        // Searching backwards from position 0 can match only at the very start, so this asks
        // whether the message begins with the source name.
        EXPECT_EQ(std::string(e.what()).rfind("fixture.json: ", 0), 0u) << e.what();
    }
}

}  // namespace

TEST(CatalogueData, ShippedCatalogueLoadsAndMeetsTheDesignRules) {
    auto cat = Catalogue::LoadFile(Catalogue::DefaultPath());
    ASSERT_EQ(cat->races.size(), 4u);
    // Filled across all races and checked after the loop, so a kind of bonus has to occur
    // somewhere, not in each race.
    std::set<TypeStats> baseKinds, unitKinds;
    for (std::size_t r = 0; r < cat->races.size(); ++r) {
        const Scriptables_Unit_Race& race = *cat->races[r];
        ASSERT_EQ(race.unitTypes.size(), 5u);
        // Reset for each race: one ranged and one shielded type among its five are enough.
        bool ranged = false, shielded = false;
        // Start values beyond any real speed, so the first type replaces both.
        float slowest = 1e9f, fastest = 0;
        for (const Scriptables_Unit_Type* t : race.unitTypes) {
            ranged |= t->weapon->attackType == System::AttackType::range;
            // The flag alone is not enough; the type must also have a shield to carry.
            shielded |= t->hasShield && t->shield;
            slowest = std::min(slowest, t->speedMove);
            fastest = std::max(fastest, t->speedMove);
            EXPECT_EQ(t->abilities.size(), 10u) << t->unitClassName;
            // One set per type, spanning its ten steps: the same index may return in another type,
            // but not in a later step of this one.
            std::set<int> indexes;
            for (const auto& step : t->abilities) {
                EXPECT_GE(step.bonusStats.size(), 1u);
                // A step offers one bonus or a choice between two.
                EXPECT_LE(step.bonusStats.size(), 2u);
                for (const auto& b : step.bonusStats) {
                    EXPECT_NE(b.indexAbility, 0);
                    EXPECT_TRUE(indexes.insert(b.indexAbility).second) << t->unitClassName << " " << b.indexAbility;
                    unitKinds.insert(b.statBonus.typeStats);
                }
            }
        }
        EXPECT_TRUE(ranged) << ToString(race.typeRace);
        EXPECT_TRUE(shielded) << ToString(race.typeRace);
        // Strictly more than one and a half times: 3 against 4.5 fails, 3 against 6 passes.
        EXPECT_GT(fastest, slowest * 1.5f) << "no fast type in " << ToString(race.typeRace);
        // Stops the test here, because the lines below go through the pointer.
        ASSERT_NE(race.raceBace, nullptr);
        EXPECT_EQ(race.raceBace->prefabsBases.size(), 3u);
        EXPECT_EQ(race.raceBace->abilities.size(), 10u);
        for (const auto& step : race.raceBace->abilities)
            for (const auto& b : step.bonusStats) baseKinds.insert(b.statBonus.typeStats);
    }
    // These kinds must be found on a base. The loop after it is looser and accepts a kind found on
    // either a unit or a base.
    for (TypeStats k : {TypeStats::incomeCount, TypeStats::incomeTime, TypeStats::shell, TypeStats::supply,
                        TypeStats::attack, TypeStats::health, TypeStats::armor, TypeStats::speedAttack})
        EXPECT_TRUE(baseKinds.count(k)) << "bases never use " << ToString(k);
    // Walks the kinds by number, so the enumeration has to run from 0 without gaps up to the
    // count.
    for (int k = 0; k < kTypeStatsCount; ++k)
        EXPECT_TRUE(unitKinds.count(static_cast<TypeStats>(k)) || baseKinds.count(static_cast<TypeStats>(k)))
            << "no bonus of kind " << ToString(static_cast<TypeStats>(k));
    EXPECT_EQ(cat->aiBehaviors.size(), 3u);
}

// The window draws what the data says: every model of the shipped catalogue has a look of its kind.
TEST(CatalogueData, ShippedModelsAllHaveALook) {
    auto cat = Catalogue::LoadFile(Catalogue::DefaultPath());
    const auto& looks = cat->Looks();
    // A mesh without a look gives -1, which equals no kind, so the comparison fails with the name
    // printed instead of an exception ending the test.
    auto kindOf = [&](const std::string& mesh) {
        auto it = looks.find(mesh);
        return it == looks.end() ? -1 : static_cast<int>(it->second.kind);
    };
    // Types share weapons, so the names are gathered first and each is checked once.
    std::set<std::string> weapons;
    for (const Scriptables_Unit_Race* race : cat->races) {
        for (const Scriptables_Unit_Type* t : race->unitTypes) {
            EXPECT_EQ(kindOf(t->skinUnit), static_cast<int>(ModelLook::Kind::Unit)) << t->skinUnit;
            // Either pointer may be null, as for a type without a shield.
            for (const WeaponTemplate* w : {t->weapon, t->shield})
                if (w) weapons.insert(w->name);
            // A weapon that only a bonus hands out is drawn too once a unit has earned it, so it
            // needs a look as much as the starting ones.
            for (const auto& step : t->abilities)
                for (const auto& b : step.bonusStats)
                    for (const WeaponTemplate* w : b.statBonus.weapons) weapons.insert(w->name);
        }
        // Looks are keyed by mesh, not by building name, so the level's name is first turned into
        // its building; compare kingdoms_base_3 and kingdoms_hall_3 below.
        for (const Platform::Prefab* level : race->raceBace->prefabsBases)
            EXPECT_EQ(kindOf(cat->Building(level->name)->mesh), static_cast<int>(ModelLook::Kind::Building))
                << level->name;
        EXPECT_EQ(kindOf(race->blodEffect->name), static_cast<int>(ModelLook::Kind::Blood));
        EXPECT_EQ(kindOf(race->baseTerrain->name), static_cast<int>(ModelLook::Kind::Terrain));
    }
    for (const std::string& w : weapons) EXPECT_EQ(kindOf(w), static_cast<int>(ModelLook::Kind::Weapon)) << w;
    // Listed by hand, not gathered from the weapons, so a new projectile is covered only once it
    // is added here.
    for (const char* shell : {"elfs_arrow", "kingdoms_bolt", "goblins_fire_bolt"})
        EXPECT_EQ(kindOf(shell), static_cast<int>(ModelLook::Kind::Shell)) << shell;
    // Samples that pin single fields of a look beyond its kind. A missing name throws from at()
    // and fails the test.
    const ModelLook& rider = looks.at("goblins_wolfrider");
    EXPECT_EQ(rider.model, "humanoid");
    EXPECT_EQ(rider.parts, std::vector<std::string>{"mount"});
    EXPECT_TRUE(rider.hasColor);
    EXPECT_EQ(looks.at("kingdoms_hall_3").level, 3);
    EXPECT_EQ(looks.at("kingdoms_hall_3").size, cat->Building("kingdoms_base_3")->size);
    EXPECT_GT(looks.at("elfs_runeblade").glowRadius, 0);
}

TEST(CatalogueData, BadDataIsRefusedWithItsPath) {
    struct Case {
        const char* what;
        // Damages a copy of the fixture; empty for the one case whose input is not JSON at all.
        std::function<void(json&)> edit;
        const char* error;
    };
    // Edits address the fixture by position: erasing aiBehaviors entry 2 removes "hard", for
    // instance. Reordering the fixture therefore changes the expected paths and messages.
    const Case cases[] = {
        {"unknown race", [](json& j) { j["races"][1]["typeRace"] = "dwarfs"; }, "races[1].typeRace: must be one of elfs, kingdoms, goblins, undeads, not \"dwarfs\""},
        {"race twice", [](json& j) { j["races"][1]["typeRace"] = "elfs"; }, "races[1].typeRace: race \"elfs\" appears twice"},
        {"purchase order too short",
         [](json& j) { j["aiBehaviors"][0]["procedurePurchasingUnits"] = {1}; },
         "aiBehaviors[0].procedurePurchasingUnits: must have at least 2 entries"},
        {"unit type number outside the list",
         [](json& j) { j["aiBehaviors"][1]["procedurePurchasingUnits"] = {0, 5}; },
         "aiBehaviors[1].procedurePurchasingUnits[1]: must be from 0 to 4"},
        {"difficulty without behaviour", [](json& j) { j["aiBehaviors"].erase(2); },
         "aiBehaviors: no behaviour for difficulty \"hard\""},
        {"weapon bonus without every race's weapon",
         [](json& j) {
             // Three names where each of the four races needs one.
             j["races"][0]["unitTypes"][0]["abilities"] = {
                 {{"bonusStats", {Ability("weapon", 0, 1, {{"weapons", {"blade", "blade", "blade"}}})}}}};
         },
         "races[0].unitTypes[0].abilities[0].bonusStats[0].statBonus.weapons: must have 4 entries"},
        {"weapon bonus naming an unknown weapon",
         [](json& j) {
             // The list has its four entries, so the length passes and the error points at the
             // third, index 2.
             j["races"][0]["unitTypes"][0]["abilities"] = {
                 {{"bonusStats", {Ability("weapon", 0, 1, {{"weapons", {"blade", "blade", "axe", "blade"}}})}}}};
         },
         "statBonus.weapons[2]: no weapon named \"axe\""},
        {"income bonus on a unit type",
         [](json& j) {
             j["races"][2]["unitTypes"][3]["abilities"] = {{{"bonusStats", {Ability("incomeCount", 5, 1)}}}};
         },
         "races[2].unitTypes[3].abilities[0].bonusStats[0].statBonus.typeStats: \"incomeCount\" acts only on a base"},
        {"index 0", [](json& j) { j["races"][0]["unitTypes"][0]["abilities"] = {{{"bonusStats", {Ability("health", 0.1, 0)}}}}; },
         "indexAbility: must be from 1 to 2147483647"},
        {"index twice in one type",
         [](json& j) {
             // The two uses sit in different steps, which shows that the check covers the whole
             // type; the later one is reported.
             j["races"][0]["unitTypes"][0]["abilities"] = {{{"bonusStats", {Ability("health", 0.1, 7)}}},
                                                           {{"bonusStats", {Ability("armor", 0.1, 7)}}}};
         },
         "abilities[1].bonusStats[0].indexAbility: index \"7\" appears twice in this type"},
        {"three alternatives",
         [](json& j) {
             j["races"][0]["raceBace"]["abilities"] = {
                 {{"bonusStats", {Ability("health", 0.1, 1), Ability("armor", 0.1, 2), Ability("attack", 0.1, 3)}}}};
         },
         "raceBace.abilities[0].bonusStats: must have 1 or 2 entries"},
        {"four unit types", [](json& j) { j["races"][3]["unitTypes"].erase(4); }, "races[3].unitTypes: must have 5 entries"},
        {"two building levels", [](json& j) { j["races"][0]["raceBace"]["prefabsBases"] = {"hall1", "hall2"}; },
         "races[0].raceBace.prefabsBases: must have 3 entries"},
        {"negative price", [](json& j) { j["races"][0]["unitTypes"][1]["priceGold"] = -5; }, "unitTypes[1].priceGold: must be from 0 to 1000000000"},
        {"missing health", [](json& j) { j["races"][0]["unitTypes"][1].erase("health"); }, "unitTypes[1].health: missing"},
        {"ranged weapon without projectile", [](json& j) { j["weapons"]["bow"].erase("shell"); }, "weapons.bow.shell: a ranged weapon needs a projectile"},
        // Bounds: values that used to pass and then broke the battle's arithmetic.
        {"dodge above certain", [](json& j) { j["races"][0]["unitTypes"][2]["dodge"] = {150, 0}; },
         "races[0].unitTypes[2].dodge[0]: must be from 0 to 100"},
        {"dodge as a fraction", [](json& j) { j["races"][0]["unitTypes"][2]["dodge"] = {15, 1e39}; },
         "races[0].unitTypes[2].dodge[1]: must be a whole number, not 1e+39"},
        {"no health", [](json& j) { j["races"][1]["raceBace"]["health"] = 0; },
         "races[1].raceBace.health: must be above 0 and at most 1000000000"},
        {"negative preparation", [](json& j) { j["races"][1]["unitTypes"][0]["timePurchase"] = -2; },
         "races[1].unitTypes[0].timePurchase: must be from 0 to 3600"},
        {"strike every frame", [](json& j) { j["weapons"]["sword"]["attackSpeed"] = 0; },
         "weapons.sword.attackSpeed: must be from 0.01 to 3600"},
        {"price bonus past free",
         [](json& j) { j["races"][0]["unitTypes"][0]["abilities"] = {{{"bonusStats", {Ability("priceGold", 2, 1)}}}}; },
         "races[0].unitTypes[0].abilities[0].bonusStats[0].statBonus.countStats: must be from -100 to 0.99"},
        {"huge health bonus",
         [](json& j) { j["races"][0]["unitTypes"][0]["abilities"] = {{{"bonusStats", {Ability("health", 1e30, 1)}}}}; },
         "statBonus.countStats: must be from -1 to 100"},
        {"weapon bonus with a hole",
         [](json& j) {
             // A null still counts as an entry, so the complaint is about its type, not about the
             // length of the list.
             j["races"][0]["unitTypes"][0]["abilities"] = {
                 {{"bonusStats", {Ability("weapon", 0, 1, {{"weapons", {"blade", nullptr, "blade", "blade"}}})}}}};
         },
         "statBonus.weapons[1]: must be a string, not null"},
        {"turret without a projectile", [](json& j) { j["buildings"]["hall1"]["turrets"][0].erase("shell"); },
         "buildings.hall1.turrets[0].shell: missing"},
        {"null speed", [](json& j) { j["shells"]["arrow"]["speed"] = nullptr; }, "shells.arrow.speed: missing"},
        {"look of an unknown shape", [](json& j) { j["weapons"]["sword"]["look"] = {{"model", "axe"}}; },
         "weapons.sword.look.model: must be one of blade, spear, bow, shield, not \"axe\""},
        {"look part of a building", [](json& j) { j["buildings"]["hall1"]["look"] = {{"model", "keep"}, {"parts", {"hood"}}}; },
         "buildings.hall1.look.parts: only a body has parts"},
        {"look part unknown",
         [](json& j) { j["races"][0]["unitTypes"][0]["look"] = {{"model", "humanoid"}, {"parts", {"tail"}}}; },
         "races[0].unitTypes[0].look.parts[0]: must be one of hood, helmet, pauldrons, cape, mount, ears, jaw, not \"tail\""},
        {"two looks for one skin",
         [](json& j) {
             // Both types wear skin0, and a look belongs to the mesh, so the second definition is
             // refused even though it is identical.
             j["races"][0]["unitTypes"][0]["look"] = {{"model", "humanoid"}};
             j["races"][1]["unitTypes"][0]["look"] = {{"model", "humanoid"}};
         },
         "races[1].unitTypes[0].look: look of mesh \"skin0\" appears twice"},
        {"not JSON", nullptr, "not valid JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Calling an empty function would throw, so this case is handled first. It also cannot use
        // ExpectRefused, whose input is a dumped JSON value and thus well formed.
        if (!c.edit) {
            try {
                Catalogue::LoadText("{ \"races\": [", "fixture.json");
                ADD_FAILURE() << "accepted broken JSON";
            } catch (const DataError& e) {
                EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
            }
            continue;
        }
        // A new fixture for each case, so that one edit cannot cause the error of the next.
        json j = FixtureCatalogue();
        c.edit(j);
        ExpectRefused(j, c.error);
    }
}

TEST(CatalogueData, EveryProblemIsReportedAtOnce) {
    // The two problems lie in separate sections, so a loader that stopped at the first would
    // report only one of them.
    json j = FixtureCatalogue();
    j["races"][0]["typeRace"] = "dwarfs";
    j["aiBehaviors"][0]["procedurePurchasingUnits"] = {1};
    try {
        Load(j);
        FAIL();
    } catch (const DataError& e) {
        std::string m = e.what();
        EXPECT_NE(m.find("races[0].typeRace"), std::string::npos);
        EXPECT_NE(m.find("aiBehaviors[0].procedurePurchasingUnits"), std::string::npos);
        // The problems are on separate lines, hence at least one line break.
        EXPECT_NE(m.find('\n'), std::string::npos);
    }
}
