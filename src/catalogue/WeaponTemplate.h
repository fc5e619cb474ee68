#pragma once
// Weapon kinds and the catalogue's weapon templates: the editor values from
// which the unit code builds the weapon model a body carries.
#include <string>
#include <vector>

#include "catalogue/System_Abilities.h"
#include "platform/Math.h"
#include "platform/Scene.h"

namespace Tarnwick::System {

enum class WeaponType : int { oneHand = 0, twoHand = 1, bow = 2, stab = 3, shield = 4 };
enum class AttackType : int { melee = 0, range = 1 };
enum class WeaponBone : int { leftHand = 0, rightHand = 1, leftForearm = 2, rightForearm = 3 };

}  // namespace Tarnwick::System

namespace Tarnwick {

// Plain values: every model made from a template starts with its own copy.
struct WeaponTemplate {
    std::string name;  // the template's name in the catalogue, also its model's
    const Platform::Prefab* weaponObject = nullptr;
    System::WeaponType weaponType = System::WeaponType::oneHand;
    System::AttackType attackType = System::AttackType::melee;
    System::WeaponBone weaponBone = System::WeaponBone::rightHand;
    Platform::Vec3 offsetPosition;
    Platform::Vec3 spawnRotation;
    System_Weapon_Characteristics weaponCharacteristics;
    int indexClipGPUI = 0;
    std::vector<std::string> audioClips;
};

}  // namespace Tarnwick
