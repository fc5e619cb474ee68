#pragma once
// A weapon model on a unit's bone, carrying the unit's fighting values.
// Made from a catalogue template, whose values each model copies.
#include <string>
#include <vector>

#include "catalogue/System_Abilities.h"
#include "platform/Random.h"
#include "platform/TransformRef.h"
#include "units/UnitTypes.h"

namespace Tarnwick::Platform {
class Animator;
}

namespace Tarnwick::System {

class System_Unit;

// A fresh clock-seeded generator per draw: two draws in one clock tick agree.
class RandomNextValue {
public:
    explicit RandomNextValue(const Platform::Scene* clock = nullptr) : clock_(clock) {}
    std::unique_ptr<Platform::SeededRandom> newRandomValue;
    int NextRandom(int minValue, int maxValue);
    void SetClock(const Platform::Scene* clock) { clock_ = clock; }

private:
    const Platform::Scene* clock_;
};

// Creates a sound player at a position, plays one of the clips at volume 0.25
// and removes the player 3 s later.
void PlayRandomClip(Platform::Scene& scene, const Platform::Prefab* audioPlayer, const std::vector<std::string>& clips,
                    RandomNextValue& random, Platform::Vec3 position);

class System_Weapon : public Platform::Component {
public:
    System_Weapon() = default;
    // A model's own weapon component starts as a copy of its template's values.
    void CopyValuesFrom(const WeaponTemplate& weapon);
    // Creates the template's model on the carrier's bone (on the body itself when the
    // bone is missing) and records it as the carrier's weapon, or as its shield,
    // adding the shield's armour. Returns the model's weapon component.
    static System_Weapon* SetupWeapon(const WeaponTemplate& weapon, System_Unit& carrier, Platform::Animator* animator);

    std::string name;  // the template's name in the catalogue
    const Platform::Prefab* weaponObject = nullptr;
    WeaponType weaponType = WeaponType::oneHand;
    AttackType attackType = AttackType::melee;
    WeaponBone weaponBone = WeaponBone::rightHand;
    Platform::Vec3 offsetPosition;
    Platform::Vec3 spawnRotation;
    System_Weapon_Characteristics weaponCharacteristics;
    Platform::TransformRef spawnShellPoint;
    float cooldown = 0;
    int indexClipGPUI = 0;
    const Platform::Prefab* audioPlayer = nullptr;
    std::vector<std::string> audioClips;
    RandomNextValue randomNextValue;
    Platform::Ref<System_Unit> unit;
    Platform::Ref<Platform::GameObject> newWeapon;

    void PlayAudio(Platform::Vec3 currentPosition);
    int GetAttackType() const { return static_cast<int>(attackType); }

protected:
    void Awake() override;
    void Update() override;
};

}  // namespace Tarnwick::System
