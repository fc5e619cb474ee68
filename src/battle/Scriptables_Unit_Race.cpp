/*
 * Turns the catalogue values of a race into the live statistics of one unit or base building.
 * FixedTypeUnit and FixedTypeBase write the plain values into the linked unit, then ApplyLearned
 * matches the owned abilities against the catalogue and SetupBonusStat adds their effects. A
 * computer-owned unit gets its overall bonus last. Since bonuses are taken from the current value,
 * the order of these steps decides the result, and the linked unit must be set before any of them.
 */
#include "battle/Scriptables_Unit_Race.h"

#include <string>

#include "battle/System_Base.h"
#include "units/System_Animation_Controller.h"
#include "units/System_Unit.h"
#include "units/System_Weapon.h"

namespace Tarnwick {

using System::System_Unit;
using System::System_Weapon;

// A race without an entry gives null, which SpawnWeapon takes as a request to keep the present
// weapon.
System::System_Weapon* System_Unit_Stats::GetWeapon(int numberRace) const {
    return numberRace >= 0 && numberRace < static_cast<int>(weapons.size()) ? weapons[static_cast<std::size_t>(numberRace)] : nullptr;
}

const Platform::Prefab* System_Unit_Stats::GetShell(int numberRace) const {
    return numberRace >= 0 && numberRace < static_cast<int>(shells.size()) ? shells[static_cast<std::size_t>(numberRace)] : nullptr;
}

namespace {
// A unit without an animation controller yields null, and weapon setup is then called with no
// animator.
Platform::Animator* AnimatorOf(System_Unit& u) {
    return u.animationController ? u.animationController->animator.get() : nullptr;
}
}  // namespace

void Scriptables_Unit_Race::ApplyLearned(const std::vector<System_Abilities>& steps,
                                         const std::vector<System_Ability_BonusStats>& owned) {
    // The effect comes from the catalogue entry, while the owned entry serves just for its index.
    // Effects follow catalogue order, and an index owned twice is applied twice.
    for (const System_Abilities& step : steps)
        for (const System_Ability_BonusStats& alternative : step.bonusStats)
            for (const System_Ability_BonusStats& entry : owned)
                if (entry.indexAbility == alternative.indexAbility) SetupBonusStat(alternative);
}

void Scriptables_Unit_Race::FixedTypeUnit(int numberTypeUnit, const std::vector<System_Ability_BonusStats>& bonusStats) {
    System_Unit* u = unit.get();
    if (!u || numberTypeUnit < 0 || numberTypeUnit >= static_cast<int>(unitTypes.size())) return;
    const Scriptables_Unit_Type& type = *unitTypes[static_cast<std::size_t>(numberTypeUnit)];
    u->SetHealth(type.health);
    u->armor = type.armor;
    u->SetSpeed(type.speedMove);
    u->attackSpeedFactor = type.attackSpeedFactor;
    u->myReward = type.reward;
    u->dodge = type.dodge;
    // The weapon comes before the learned abilities, because attack and range bonuses change the
    // weapon's own values.
    SpawnWeapon(type.weapon);
    ApplyLearned(type.abilities, bonusStats);
    // Range is added after the abilities so that a learned range bonus is included: a weapon range
    // of 10 with a bonus of 0.5 adds 15.
    if (u->curWeapon) u->distanceAttack += u->curWeapon->weaponCharacteristics.attackDistance;
    // The computer's bonus comes last and so also scales what the abilities added.
    if (!u->isDummy && u->myBase && u->myBase->aI) SetupBonusStatAI(u->myBase->bonusAI);
}

void Scriptables_Unit_Race::FixedTypeBase(const std::vector<System_Ability_BonusStats>& bonusStats) {
    System_Unit* u = unit.get();
    // A race without a building record leaves the unit untouched, name included.
    if (!u || !raceBace) return;
    u->gameObject().name =
        "Base Team " + std::to_string(u->numberTeam) + " (" + std::string(ToString(typeRace)) + ")";
    u->SetHealth(raceBace->health);
    u->armor = raceBace->armor;
    ApplyLearned(raceBace->abilities, bonusStats);
}

void Scriptables_Unit_Race::SetupBonusStat(const System_Ability_BonusStats& bonus) {
    System_Unit* u = unit.get();
    if (!u || !bonus.hasStatBonus) return;
    const TypeStats kind = bonus.statBonus.typeStats;
    const float c = bonus.statBonus.countStats;
    System_Weapon* weapon = u->curWeapon.get();
    // Most effects are a share of the current value, so they compound: armor 100 with two bonuses
    // of 0.5 becomes 150, then 225.
    switch (kind) {
        case TypeStats::attack:
            if (!u->iAmBuilding && weapon) weapon->weaponCharacteristics.attack += c * weapon->weaponCharacteristics.attack;
            break;
        case TypeStats::armor: u->armor += c * u->armor; break;
        case TypeStats::dodge:
            // The lower bound grows by a share of itself, the upper one by a share of its half,
            // and fractions are cut off. Bounds of 10 and 20 with 0.5 become 15 and 25.
            u->dodge[0] += static_cast<int>(c * static_cast<float>(u->dodge[0]));
            u->dodge[1] += static_cast<int>(c * static_cast<float>(u->dodge[1] / 2));
            break;
        case TypeStats::health: u->SetHealth(u->health + c * u->health); break;
        case TypeStats::speedAttack:
            if (!u->iAmBuilding) u->attackSpeedFactor += c * u->attackSpeedFactor;
            break;
        case TypeStats::speedMove: u->SetSpeed(u->speed() + c * u->speed()); break;
        case TypeStats::rangeAttack:
            if (weapon) weapon->weaponCharacteristics.attackDistance += c * weapon->weaponCharacteristics.attackDistance;
            break;
        case TypeStats::incomeCount:
            // Income is the exception: the bonus is a flat amount, so 10 with a bonus of 5 gives
            // 15.
            if (u->thisBase) u->thisBase->income = static_cast<int>(c + static_cast<float>(u->thisBase->income));
            break;
        case TypeStats::incomeTime:
            // A positive bonus shortens the interval: 10 seconds with 0.5 become 5.
            if (u->thisBase) u->thisBase->incomeStartTimer -= c * u->thisBase->incomeStartTimer;
            break;
        case TypeStats::weapon: SpawnWeapon(bonus.statBonus.GetWeapon(u->numberUnitRace)); break;
        case TypeStats::shield:
            // The shield is looked up by unit type, so the type number is checked against the list
            // first.
            if (bonus.statBonus.hasShield && u->numberUnitType >= 0 &&
                u->numberUnitType < static_cast<int>(unitTypes.size()))
                SpawnShild(unitTypes[static_cast<std::size_t>(u->numberUnitType)]->shield);
            break;
        default: break;  // acts elsewhere (purchase, turrets, victory) or nowhere
    }
}

void Scriptables_Unit_Race::SetupBonusStatAI(float m) {
    System_Unit* u = unit.get();
    if (!u) return;
    // Attack, armor and health are multiplied by 1 + m: with -0.1, a value of 100 becomes 90. At
    // -1 health would reach zero, the limit that SetBonusAI keeps clear of.
    if (System_Weapon* w = u->curWeapon.get()) w->weaponCharacteristics.attack += w->weaponCharacteristics.attack * m;
    u->armor += u->armor * m;
    u->SetHealth(u->health + u->health * m);
}

void Scriptables_Unit_Race::SpawnWeapon(System_Weapon* newWeapon) {
    System_Unit* u = unit.get();
    // A missing new weapon returns before the old one is destroyed, so the unit is not disarmed by
    // an empty entry.
    if (!u || !newWeapon) return;
    if (u->curWeapon) u->scene().Destroy(&u->curWeapon->gameObject());
    // The owner is linked first so that it is in place when SetupWeapon runs.
    newWeapon->unit = u;
    newWeapon->SetupWeapon(AnimatorOf(*u));
    if (u->animationController) u->animationController->weaponType = newWeapon->weaponType;
}

void Scriptables_Unit_Race::SpawnShild(System_Weapon* newShield) {
    System_Unit* u = unit.get();
    if (!u || !newShield) return;
    newShield->unit = u;
    newShield->SetupWeapon(AnimatorOf(*u));
}

}  // namespace Tarnwick
