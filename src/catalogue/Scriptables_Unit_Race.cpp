/*
 * Writes a catalogue type's figures onto the body held in unit, then lays learned bonuses over
 * them and, for a computer-owned unit, a strength multiplier. The caller must set unit first;
 * without a body the set-up calls change nothing. FixedTypeUnit and FixedTypeBase assign the
 * starting values, and ApplyLearned selects bonuses for SetupBonusStat, which may go on to swap a
 * weapon or add a shield. Scaling bonuses work on the value they find, so starting values must
 * come first.
 */
#include "catalogue/Scriptables_Unit_Race.h"

#include <string>

namespace Tarnwick {

// Gives null for a race number outside the list, an empty list included; SpawnWeapon then keeps
// the weapon already carried.
const WeaponTemplate* System_Unit_Stats::GetWeapon(int numberRace) const {
    return numberRace >= 0 && numberRace < static_cast<int>(weapons.size()) ? weapons[static_cast<std::size_t>(numberRace)] : nullptr;
}

const Platform::Prefab* System_Unit_Stats::GetShell(int numberRace) const {
    return numberRace >= 0 && numberRace < static_cast<int>(shells.size()) ? shells[static_cast<std::size_t>(numberRace)] : nullptr;
}

void Scriptables_Unit_Race::ApplyLearned(const std::vector<System_Abilities>& steps,
                                         const std::vector<System_Ability_BonusStats>& owned) {
    // Bonuses run in catalogue order, not learning order. The owner's entry supplies only the
    // index, and the figures come from the catalogue. An index owned twice applies twice: 0.1 on
    // health 100 gives 110, then 121.
    for (const System_Abilities& step : steps)
        for (const System_Ability_BonusStats& alternative : step.bonusStats)
            for (const System_Ability_BonusStats& entry : owned)
                if (entry.indexAbility == alternative.indexAbility) SetupBonusStat(alternative);
}

void Scriptables_Unit_Race::FixedTypeUnit(int numberTypeUnit, const std::vector<System_Ability_BonusStats>& bonusStats) {
    IRaceBody* u = unit.get();
    if (!u || numberTypeUnit < 0 || numberTypeUnit >= static_cast<int>(unitTypes.size())) return;
    const Scriptables_Unit_Type& type = *unitTypes[static_cast<std::size_t>(numberTypeUnit)];
    u->SetHealth(type.health);
    u->Armor() = type.armor;
    u->SetSpeed(type.speedMove);
    u->AttackSpeedFactor() = type.attackSpeedFactor;
    u->MyReward() = type.reward;
    u->Dodge() = type.dodge;
    // The weapon must be on the body before the bonuses, since attack and range bonuses change the
    // carried weapon's own values.
    SpawnWeapon(type.weapon);
    ApplyLearned(type.abilities, bonusStats);
    // Read after the bonuses so that a longer range or a swapped weapon counts. The range is added
    // to the distance the body already has.
    if (const System_Weapon_Characteristics* w = u->CurrentWeapon()) u->DistanceAttack() += w->attackDistance;
    // Comes last, so it multiplies the learned bonuses too: armor 10 with a 0.2 bonus is 12, and a
    // multiplier of 0.5 makes it 18.
    if (!u->IsDummy() && u->OwnerIsComputer()) SetupBonusStatAI(u->OwnerBonusAI());
}

void Scriptables_Unit_Race::FixedTypeBase(const std::vector<System_Ability_BonusStats>& bonusStats) {
    IRaceBody* u = unit.get();
    if (!u || !raceBace) return;
    u->gameObject().name =
        "Base Team " + std::to_string(u->NumberTeam()) + " (" + std::string(ToString(typeRace)) + ")";
    u->SetHealth(raceBace->health);
    u->Armor() = raceBace->armor;
    ApplyLearned(raceBace->abilities, bonusStats);
}

void Scriptables_Unit_Race::SetupBonusStat(const System_Ability_BonusStats& bonus) {
    IRaceBody* u = unit.get();
    if (!u || !bonus.hasStatBonus) return;
    const TypeStats kind = bonus.statBonus.typeStats;
    const float c = bonus.statBonus.countStats;
    System_Weapon_Characteristics* weapon = u->CurrentWeapon();
    switch (kind) {
        case TypeStats::attack:
            if (!u->IsBuilding() && weapon) weapon->attack += c * weapon->attack;
            break;
        case TypeStats::armor: u->Armor() += c * u->Armor(); break;
        case TypeStats::dodge: {
            std::array<int, 2>& dodge = u->Dodge();
            dodge[0] += static_cast<int>(c * static_cast<float>(dodge[0]));
            // The second value is halved as an integer before scaling: with c = 0.5, dodge {10,
            // 25} becomes {15, 31}, because 25 / 2 is 12 and half of that is 6.
            dodge[1] += static_cast<int>(c * static_cast<float>(dodge[1] / 2));
            break;
        }
        case TypeStats::health: u->SetHealth(u->GetHealth() + c * u->GetHealth()); break;
        case TypeStats::speedAttack:
            if (!u->IsBuilding()) u->AttackSpeedFactor() += c * u->AttackSpeedFactor();
            break;
        case TypeStats::speedMove: u->SetSpeed(u->GetSpeed() + c * u->GetSpeed()); break;
        case TypeStats::rangeAttack:
            if (weapon) weapon->attackDistance += c * weapon->attackDistance;
            break;
        case TypeStats::incomeCount:
            // Unlike the scaling bonuses, this adds a flat amount: 5 on an income of 10 gives 15.
            // A unit has no income, so the null pointer skips it.
            if (int* income = u->BaseIncome()) *income = static_cast<int>(c + static_cast<float>(*income));
            break;
        case TypeStats::incomeTime:
            // A positive bonus shortens the interval: 0.1 on 10 leaves 9.
            if (float* interval = u->BaseIncomeStartTimer()) *interval -= c * *interval;
            break;
        case TypeStats::weapon: SpawnWeapon(bonus.statBonus.GetWeapon(u->NumberUnitRace())); break;
        case TypeStats::shield:
            if (bonus.statBonus.hasShield && u->NumberUnitType() >= 0 &&
                u->NumberUnitType() < static_cast<int>(unitTypes.size()))
                SpawnShild(unitTypes[static_cast<std::size_t>(u->NumberUnitType())]->shield);
            break;
        default: break;  // acts elsewhere (purchase, turrets, victory) or nowhere
    }
}

void Scriptables_Unit_Race::SetupBonusStatAI(float m) {
    IRaceBody* u = unit.get();
    if (!u) return;
    if (System_Weapon_Characteristics* w = u->CurrentWeapon()) w->attack += w->attack * m;
    u->Armor() += u->Armor() * m;
    u->SetHealth(u->GetHealth() + u->GetHealth() * m);
}

void Scriptables_Unit_Race::SpawnWeapon(const WeaponTemplate* newWeapon) {
    IRaceBody* u = unit.get();
    if (!u || !newWeapon) return;
    u->RemoveCurrentWeapon();
    u->CarryWeapon(*newWeapon);
    u->SetWeaponKind(newWeapon->weaponType);
}

// Nothing is removed here, so the shield joins the weapon in hand, and the animated weapon kind
// stays as it was.
void Scriptables_Unit_Race::SpawnShild(const WeaponTemplate* newShield) {
    IRaceBody* u = unit.get();
    if (!u || !newShield) return;
    u->CarryWeapon(*newShield);
}

}  // namespace Tarnwick
