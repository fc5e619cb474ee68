/*
 * Builds a complete catalogue as a JSON value: four races with a base each, and the weapons,
 * shells, effects, buildings and computer behaviours that go with them. Parts refer to each other
 * by name, so renaming a weapon or hall means changing its users too. Every call returns a new
 * value, which a test may damage freely before it is dumped and loaded; bonus lists start empty
 * and are filled with entries made by Ability.
 */
#pragma once
// A small catalogue with round numbers, so that tests can check exact gold,
// timing and statistics; tests edit the JSON.
#include <string>

#include <nlohmann/json.hpp>

namespace TestCatalogue {

using nlohmann::json;

// The extra fields go into statBonus, beside the kind and the count, and overwrite a field of the
// same name.
inline json Ability(const std::string& kind, double c, int index, json extra = json::object()) {
    json st = {{"typeStats", kind}, {"countStats", c}};
    st.update(extra);
    return {{"nameAbility", kind},
            {"indexAbility", index},
            {"statBonus", st},
            {"gameNameAbilites", {kind, kind}},
            {"gameDescriptionAbilites", {"", ""}}};
}

// Every race has five identical types: a melee type 0, a bow type 1, a
// shield carrier 2, a fast type 3 and a heavy type 4. Tests edit the JSON.
inline json FixtureCatalogue() {
    json races = json::array();
    // The order is the race number in tests: races[2] is goblins.
    const char* names[] = {"elfs", "kingdoms", "goblins", "undeads"};
    // No type carries the blade; it is there for weapon bonuses, with attack and reach unlike the
    // sword's. The bow alone is ranged and so alone needs a shell.
    json weapons = {
        {"sword",
         {{"weaponType", "oneHand"},
          {"attackType", "melee"},
          {"weaponBone", "rightHand"},
          {"attack", 10},
          {"attackSpeed", 1.0},
          {"attackDistance", 1.0}}},
        {"blade",
         {{"weaponType", "oneHand"},
          {"attackType", "melee"},
          {"weaponBone", "rightHand"},
          {"attack", 30},
          {"attackSpeed", 1.0},
          {"attackDistance", 2.0}}},
        {"bow",
         {{"weaponType", "bow"},
          {"attackType", "range"},
          {"weaponBone", "leftHand"},
          {"attack", 8},
          {"attackSpeed", 2.0},
          {"attackDistance", 12.0},
          {"shell", "arrow"}}},
        {"buckler", {{"weaponType", "shield"}, {"attackType", "melee"}, {"weaponBone", "leftForearm"}, {"armor", 4}}},
    };
    for (int r = 0; r < 4; ++r) {
        json types = json::array();
        for (int t = 0; t < 5; ++t) {
            // Only types 1, 2 and 3 differ in their numbers. Skins are named by type alone, so the
            // four races share skin0, which the test of two looks for one skin relies on. Each
            // type names the buckler, but hasShield is true for type 2 only.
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
        races.push_back({{"typeRace", names[r]},
                         {"blodEffect", "blood"},
                         {"baseTerrain", "ground"},
                         {"unitTypes", types},
                         {"raceBace", base}});
    }
    // The extra braces make turrets a list of one object; with one pair fewer the same fields
    // would be a plain object.
    json hall = {
        {"size", {10, 6, 10}},
        {"turrets",
         {{{"position", {0, 6, 0}}, {"damage", 10}, {"distanceAttack", 20}, {"cooldown", 2}, {"shell", "arrow"}}}},
        {"hitPointsMelee", {{0, 0, 6}, {6, 0, 0}}},
        {"hitPointsRange", {{0, 0, 15}}}};
    // Each difficulty needs its behaviour, and each purchase order at least two type numbers from
    // 0 to 4, or loading fails.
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

}  // namespace TestCatalogue
