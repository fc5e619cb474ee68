#pragma once
// What a race's set-up operations need of the body they configure: a unit,
// a base building or the showcase figure. The unit code implements it.
#include <array>

#include "catalogue/WeaponTemplate.h"
#include "platform/Component.h"

namespace Tarnwick {

class IRaceBody : public Platform::Component {
public:
    // Setting health raises the body's health-change event.
    virtual float GetHealth() const = 0;
    virtual void SetHealth(float value) = 0;
    // Navigation speed.
    virtual float GetSpeed() const = 0;
    virtual void SetSpeed(float value) = 0;
    // Values the set-up changes in place.
    virtual float& Armor() = 0;
    virtual float& AttackSpeedFactor() = 0;
    virtual float& MyReward() = 0;
    virtual std::array<int, 2>& Dodge() = 0;
    virtual float& DistanceAttack() = 0;

    virtual bool IsBuilding() const = 0;
    virtual bool IsDummy() const = 0;
    virtual int NumberTeam() const = 0;
    virtual int NumberUnitRace() const = 0;
    virtual int NumberUnitType() const = 0;

    // A unit's owning base: played by the computer, with this strength multiplier.
    virtual bool OwnerIsComputer() const = 0;
    virtual float OwnerBonusAI() const = 0;
    // A building's own base: gold per payment and the payment interval; null for a unit.
    virtual int* BaseIncome() = 0;
    virtual float* BaseIncomeStartTimer() = 0;

    // The current weapon model's own values; null without a weapon.
    virtual System_Weapon_Characteristics* CurrentWeapon() = 0;
    virtual void RemoveCurrentWeapon() = 0;
    // Creates the model of a weapon or shield on the body and records it there.
    virtual void CarryWeapon(const WeaponTemplate& weapon) = 0;
    // The weapon kind the animation controller plays.
    virtual void SetWeaponKind(System::WeaponType kind) = 0;
};

}  // namespace Tarnwick
