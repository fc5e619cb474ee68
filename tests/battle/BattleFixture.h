#pragma once
// A small catalogue with round numbers and a scene with two bases, so that
// tests can check exact gold, timing and statistics.
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "battle/Catalogue.h"
#include "battle/SceneManager.h"
#include "battle/System_Base.h"
#include "platform/Scene.h"
#include "units/System_Unit.h"
#include "units/System_Weapon.h"

namespace TestBattle {

using nlohmann::json;
using namespace Tarnwick;
using namespace Tarnwick::Platform;
using Tarnwick::System::System_Base;
using Tarnwick::System::System_Unit;

inline json Ability(const std::string& kind, double c, int index, json extra = json::object()) {
    json st = {{"typeStats", kind}, {"countStats", c}};
    st.update(extra);
    return {{"nameAbility", kind}, {"indexAbility", index}, {"statBonus", st},
            {"gameNameAbilites", {kind, kind}}, {"gameDescriptionAbilites", {"", ""}}};
}

// Every race has five identical types: a melee type 0, a bow type 1, a
// shield carrier 2, a fast type 3 and a heavy type 4. Tests edit the JSON.
inline json FixtureCatalogue() {
    json races = json::array();
    const char* names[] = {"elfs", "kingdoms", "goblins", "undeads"};
    json weapons = {
        {"sword", {{"weaponType", "oneHand"}, {"attackType", "melee"}, {"weaponBone", "rightHand"}, {"attack", 10},
                   {"attackSpeed", 1.0}, {"attackDistance", 1.0}}},
        {"blade", {{"weaponType", "oneHand"}, {"attackType", "melee"}, {"weaponBone", "rightHand"}, {"attack", 30},
                   {"attackSpeed", 1.0}, {"attackDistance", 2.0}}},
        {"bow", {{"weaponType", "bow"}, {"attackType", "range"}, {"weaponBone", "leftHand"}, {"attack", 8},
                 {"attackSpeed", 2.0}, {"attackDistance", 12.0}, {"shell", "arrow"}}},
        {"buckler", {{"weaponType", "shield"}, {"attackType", "melee"}, {"weaponBone", "leftForearm"}, {"armor", 4}}},
    };
    for (int r = 0; r < 4; ++r) {
        json types = json::array();
        for (int t = 0; t < 5; ++t) {
            types.push_back({{"unitClassName", std::string(names[r]) + "_" + std::to_string(t)},
                             {"gameUnitNames", {"U", "Ю"}},
                             {"gameRaceNames", {"R", "Р"}},
                             {"skinUnit", "skin" + std::to_string(t)},
                             {"weapon", t == 1 ? "bow" : "sword"},
                             {"hasShield", t == 2},
                             {"shield", "buckler"},
                             {"priceGold", 100},
                             {"priceFood", 1},
                             {"reward", 20},
                             {"timePurchase", 5.0},
                             {"health", 100},
                             {"armor", 10},
                             {"speedMove", t == 3 ? 6.0 : 3.0},
                             {"attackSpeedFactor", 1.0},
                             {"dodge", {10, 15}},
                             {"abilities", json::array()}});
        }
        json base = {{"gameUnitNames", {"Upgrade", "Улучшить"}},
                     {"gameRaceNames", {"R", "Р"}},
                     {"prefabsBases", {"hall1", "hall2", "hall3"}},
                     {"priceGold", 300},
                     {"timePurchase", 20.0},
                     {"health", 1000},
                     {"armor", 5},
                     {"attackSpeedFactor", 0.1},
                     {"abilities", json::array()}};
        races.push_back({{"typeRace", names[r]}, {"blodEffect", "blood"}, {"baseTerrain", "ground"},
                         {"unitTypes", types}, {"raceBace", base}});
    }
    json hall = {{"size", {10, 6, 10}},
                 {"turrets", {{{"position", {0, 6, 0}}, {"damage", 10}, {"distanceAttack", 20}, {"cooldown", 2},
                               {"shell", "arrow"}}}},
                 {"hitPointsMelee", {{0, 0, 6}, {6, 0, 0}}},
                 {"hitPointsRange", {{0, 0, 15}}}};
    return {{"shells", {{"arrow", {{"speed", 2}}}, {"fire", {{"speed", 3}}}}},
            {"effects", {{"blood", {{"kind", "blood"}}}, {"ground", {{"kind", "terrain"}}}}},
            {"weapons", weapons},
            {"buildings", {{"hall1", hall}, {"hall2", hall}, {"hall3", hall}}},
            {"races", races},
            {"aiBehaviors",
             {{{"aIComplexity", "easy"}, {"rewardGoldBonus", 0.0}, {"procedurePurchasingUnits", {2, 0, 1, 3}}},
              {{"aIComplexity", "normal"}, {"rewardGoldBonus", 0.1}, {"procedurePurchasingUnits", {0, 1}}},
              {{"aIComplexity", "hard"}, {"rewardGoldBonus", 0.5}, {"procedurePurchasingUnits", {0, 1}}}}}};
}

inline std::unique_ptr<Catalogue> Load(const json& j) {
    return Catalogue::LoadText(j.dump(), "fixture.json", Catalogue::DefaultBuilders());
}

// A scene with the scene driver and one base (index 0, team 1) of race 0 by
// default, bound to a fresh profile; the base is set up but not activated.
struct Battle {
    std::unique_ptr<Catalogue> catalogue;
    std::unique_ptr<Scene> scene;
    SceneManager* sceneManager = nullptr;
    Prefab unitTemplate;

    explicit Battle(const json& data = FixtureCatalogue(), std::uint32_t seed = 1)
        : catalogue(Load(data)), scene(std::make_unique<Scene>("battle", seed)) {
        GameObject* sm = scene->CreateGameObject("SceneManager");
        sceneManager = sm->AddComponent<SceneManager>();
        unitTemplate = {"Unit", [](GameObject& root) {
                            root.layer = 8;
                            root.AddComponent<Rigidbody>()->useGravity = false;
                            root.AddComponent<CapsuleCollider>()->radius = 0.5f;
                            root.AddComponent<System_Unit>();
                        }};
    }

    // Creates a base with its building; SetupUser and SetupBase as the scene driver does.
    System_Base* AddBase(int team, std::shared_ptr<DB::DB_User> user = nullptr, bool setUp = true) {
        GameObject* b = scene->CreateGameObject("Base " + std::to_string(team));
        auto* base = b->AddComponent<System_Base>();
        GameObject* building = scene->CreateGameObject("Building", &b->transform());
        building->layer = 8;
        building->AddComponent<BoxCollider>()->size = {10, 6, 10};
        auto* unit = building->AddComponent<System_Unit>();
        unit->iAmBuilding = true;
        unit->thisBase = base;
        unit->numberTeam = team;
        unit->unitRaces = catalogue->races;
        base->thisBase = unit;
        base->unitObject = &unitTemplate;
        base->sceneManager = sceneManager;
        base->aIBehaviors = catalogue->aiBehaviors;
        sceneManager->bases.emplace_back(base);
        if (setUp) {
            base->SetupUser(user ? user : std::make_shared<DB::DB_User>());
            base->SetupBase();
        }
        return base;
    }

    void Steps(int n) { scene->RunFrames(n, 0.02f); }
};

}  // namespace TestBattle
