#pragma once
// A weapon model on a unit's bone, carrying the unit's fighting values.
// Catalogue templates are detached components: they hold editor values and
// run only SetupWeapon, which creates the model that the unit then uses.
#include <string>
#include <vector>

#include "battle/System_Abilities.h"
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
    void CopyValuesFrom(const System_Weapon& other);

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

    void SetupWeapon(Platform::Animator* animator);
    void PlayAudio(Platform::Vec3 currentPosition);
    int GetAttackType() const { return static_cast<int>(attackType); }

protected:
    void Awake() override;
    void Update() override;
};

}  // namespace Tarnwick::System
