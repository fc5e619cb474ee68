#pragma once
#include <array>
#include <string>
#include <vector>

#include "catalogue/System_Abilities.h"
#include "catalogue/WeaponTemplate.h"

namespace Tarnwick {

// One unit type of a race, or (as a race's raceBace) the race's base.
class Scriptables_Unit_Type {
public:
    Scriptables_Unit_Type() : gameUnitNames{"", ""}, gameRaceNames{"", ""} {}

    std::string unitClassName;
    Texts2 gameUnitNames;
    Texts2 gameRaceNames;
    std::string skinUnit;                              // mesh and material the body takes
    std::vector<const Platform::Prefab*> prefabsBases;  // base only: building per level
    const WeaponTemplate* weapon = nullptr;
    bool hasShield = false;
    const WeaponTemplate* shield = nullptr;
    int priceGold = 0;
    int priceFood = 0;
    float reward = 0;
    float timePurchase = 0;
    float health = 0;
    float armor = 0;
    float speedMove = 0;
    float attackSpeedFactor = 1;
    std::array<int, 2> dodge{0, 0};
    std::vector<System_Abilities> abilities;

    const std::string& GetUnitName(int language) const { return gameUnitNames.at(static_cast<std::size_t>(language)); }
    const std::string& GetRaceName(int language) const { return gameRaceNames.at(static_cast<std::size_t>(language)); }
};

}  // namespace Tarnwick
