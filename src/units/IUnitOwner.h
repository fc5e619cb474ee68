#pragma once
// What bodies, turrets and finder zones need of a base, so that the unit code
// stays below the battle core, which implements it (System_Base).
#include <vector>

#include "catalogue/Scriptables_Unit_Race.h"
#include "platform/Component.h"
#include "platform/Ref.h"

namespace Tarnwick::DB {
class DB_User;
}

namespace Tarnwick::System {

class System_Unit;
class System_Base_Components;
class System_Base_AttackPoint;

class IUnitOwner : public Platform::Component {
public:
    // Gold: every gain and loss goes through here.
    virtual void AddGold(float count, bool plus) = 0;
    // Experience of this battle: damage dealt by a unit of a type, or with -1 by a turret.
    virtual void AddExperience(int numberUnitType, float damage) = 0;
    // Played by the computer: its strength multiplier and its kill reward bonus.
    virtual bool GetAI() const = 0;
    virtual float GetBonusAI() const = 0;
    virtual float GetRewardGoldBonus() const = 0;

    // The owner's profile and the learned bonuses it selects (numberUnit -1: the base).
    virtual DB::DB_User* GetThisUser() const = 0;
    virtual System_Ability_BonusStats GetUserBonus(int numberUnit, int indexBonus) const = 0;
    virtual std::vector<System_Ability_BonusStats> GetCurrentBonus(int numberUnit, TypeStats typeStats) const = 0;

    // The unit group, which a network copy joins when it is set up.
    virtual void AddToUnitGroup(System_Unit& unit) = 0;
    virtual bool InOnlineBattle() const = 0;

    // The base building, and the hit points and turrets of its current model.
    virtual System_Unit* GetThisBase() const = 0;
    virtual System_Base_Components* GetBaseComponents() const = 0;
    virtual const std::vector<Platform::Ref<System_Base_AttackPoint>>& GetAttackPoints() const = 0;

    // What the building's set-up does to its base: its race, its first level, income bonuses.
    virtual void SetUnitRace(Scriptables_Unit_Race* race) = 0;
    virtual void LevelUpBase(int curLevel) = 0;
    virtual int& Income() = 0;
    virtual float& IncomeStartTimer() = 0;
};

}  // namespace Tarnwick::System
