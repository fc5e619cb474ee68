#pragma once
// Learnable bonuses: one learning step offers one or two alternatives.
#include <string>
#include <vector>

#include "catalogue/BattleTypes.h"
#include "platform/Event.h"
#include "platform/Scene.h"

namespace Tarnwick {

struct WeaponTemplate;

// Fighting values carried by a weapon template; every weapon model owns a copy.
struct System_Weapon_Characteristics {
    float attack = 0;
    float attackSpeed = 1;
    float attackDistance = 0;
    const Platform::Prefab* shell = nullptr;
    float armor = 0;
};

class System_Unit_Stats {
public:
    TypeStats typeStats = TypeStats::health;
    float countStats = 0;
    std::vector<const WeaponTemplate*> weapons;  // by race number
    std::vector<const Platform::Prefab*> shells;  // by race number
    bool hasShield = false;

    TypeStats GetTypeStat() const { return typeStats; }
    float GetCountStat() const { return countStats; }
    bool GetHasShield() const { return hasShield; }
    const WeaponTemplate* GetWeapon(int numberRace) const;
    const Platform::Prefab* GetShell(int numberRace) const;
};

class System_Ability_BonusStats {
public:
    System_Ability_BonusStats() : gameNameAbilites{"", ""}, gameDescriptionAbilites{"", ""} {}

    std::string nameAbility;
    int indexAbility = 0;
    // Empty on a record that matched no catalogue entry.
    bool hasStatBonus = false;
    System_Unit_Stats statBonus;
    std::string gameIconAbilites;
    Texts2 gameNameAbilites;
    Texts2 gameDescriptionAbilites;

    const std::string& GetAbilityName(int language) const { return gameNameAbilites.at(static_cast<std::size_t>(language)); }
    const Texts2& GetAbilityNames() const { return gameNameAbilites; }
    const Texts2& GetAbilityDescriptions() const { return gameDescriptionAbilites; }
    const std::string& GetAbilityIcon() const { return gameIconAbilites; }
    float GetBonusCount(float stats) const { return statBonus.countStats * stats; }
    float GetBonusCountPlus(float stats) const { return statBonus.countStats + stats; }
};

class System_Abilities {
public:
    using ChangeBonusStats = Platform::Event<const System_Ability_BonusStats&>;

    std::vector<System_Ability_BonusStats> bonusStats;

    // Declared for designers' tools; nothing raises it.
    ChangeBonusStats ChangeStatsBonusEvent;
    Platform::Subscription SubscribeChangeStatsBonus(ChangeBonusStats::Handler h) {
        return ChangeStatsBonusEvent.Subscribe(std::move(h));
    }
};

}  // namespace Tarnwick
