#pragma once
#include <vector>

#include "catalogue/IRaceBody.h"
#include "catalogue/Scriptables_Unit_Type.h"
#include "platform/Ref.h"

namespace Tarnwick {

// A race: its unit types, its base, and the set-up of bodies as those types.
class Scriptables_Unit_Race {
public:
    TypeRace typeRace = TypeRace::elfs;
    std::vector<Scriptables_Unit_Type*> unitTypes;
    const Platform::Prefab* blodEffect = nullptr;
    Scriptables_Unit_Type* raceBace = nullptr;
    const Platform::Prefab* baseTerrain = nullptr;
    // Working reference: the body the next set-up call configures; set by the caller.
    Platform::Ref<IRaceBody> unit;

    void FixedTypeUnit(int numberTypeUnit, const std::vector<System_Ability_BonusStats>& bonusStats);
    void FixedTypeBase(const std::vector<System_Ability_BonusStats>& bonusStats);
    void SetupBonusStat(const System_Ability_BonusStats& bonusStats);
    void SetupBonusStatAI(float bonusStat);
    void SpawnWeapon(const WeaponTemplate* newWeapon);
    void SpawnShild(const WeaponTemplate* newShield);

private:
    // Applies the catalogue alternatives whose index the owner's list selects.
    void ApplyLearned(const std::vector<System_Abilities>& steps, const std::vector<System_Ability_BonusStats>& owned);
};

}  // namespace Tarnwick
