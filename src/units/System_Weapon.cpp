/*
 * Puts weapon models on a unit's body, counts down their cooldown and plays their sounds.
 * SetupWeapon builds the model from a template and registers it with the carrier as weapon or
 * shield. Sounds go through a shared helper that picks a clip with a clock-seeded generator and
 * plays it on a short-lived object.
 */
#include "units/System_Weapon.h"

#include "platform/Animator.h"
#include "units/System_Animation_Controller.h"
#include "units/System_AudioPlayer.h"
#include "units/System_Unit.h"

namespace Tarnwick::System {

// A new generator is seeded on each call, so two calls in the same clock tick with the same range
// return the same number. Without a clock the seed is 0 and the result repeats.
int RandomNextValue::NextRandom(int minValue, int maxValue) {
    newRandomValue = std::make_unique<Platform::SeededRandom>(clock_ ? clock_->ClockTicks() : 0);
    return newRandomValue->Next(minValue, maxValue);
}

void PlayRandomClip(Platform::Scene& scene, const Platform::Prefab* audioPlayer, const std::vector<std::string>& clips,
                    RandomNextValue& random, Platform::Vec3 position) {
    const int i = random.NextRandom(0, static_cast<int>(clips.size()));
    // This test must come before the clip is looked up, since an empty list has no valid index.
    if (!audioPlayer || clips.empty()) return;
    Platform::GameObject* player = scene.Instantiate(*audioPlayer, position, Platform::Quat::identity());
    // Removal is scheduled at once, so the object goes after 3 seconds even if it carries no audio
    // component.
    scene.Destroy(player, 3.0f);
    if (auto* sound = player->GetComponent<System_AudioPlayer>()) {
        sound->volume = 0.25f;
        sound->AudioPlay(clips[static_cast<std::size_t>(i)]);
    }
}

void System_Weapon::PlayAudio(Platform::Vec3 currentPosition) {
    PlayRandomClip(scene(), audioPlayer, audioClips, randomNextValue, currentPosition);
}

// Takes over the template's data and leaves per-copy state such as unit, newWeapon and cooldown
// alone.
void System_Weapon::CopyValuesFrom(const WeaponTemplate& o) {
    name = o.name;
    weaponObject = o.weaponObject;
    weaponType = o.weaponType;
    attackType = o.attackType;
    weaponBone = o.weaponBone;
    offsetPosition = o.offsetPosition;
    spawnRotation = o.spawnRotation;
    weaponCharacteristics = o.weaponCharacteristics;
    indexClipGPUI = o.indexClipGPUI;
    audioClips = o.audioClips;
}

// The clock has to be set before the first PlayAudio, or each clip choice would use seed 0.
void System_Weapon::Awake() { randomNextValue.SetClock(&scene()); }

namespace {
Platform::HumanBodyBones BoneOf(WeaponBone b) {
    switch (b) {
        case WeaponBone::leftHand: return Platform::HumanBodyBones::leftHand;
        case WeaponBone::rightHand: return Platform::HumanBodyBones::rightHand;
        case WeaponBone::leftForearm: return Platform::HumanBodyBones::leftForearm;
        case WeaponBone::rightForearm: return Platform::HumanBodyBones::rightForearm;
    }
    // Reached only by a value outside the enum; the right hand then serves as the default.
    return Platform::HumanBodyBones::rightHand;
}
}  // namespace

System_Weapon* System_Weapon::SetupWeapon(const WeaponTemplate& weapon, System_Unit& carrier, Platform::Animator* animator) {
    if (!weapon.weaponObject) return nullptr;
    Platform::Transform* bone = animator ? animator->GetBoneTransform(BoneOf(weapon.weaponBone)) : nullptr;
    // A body without that bone carries the model on itself.
    if (!bone) bone = &carrier.transform();
    Platform::GameObject* model = carrier.scene().Instantiate(*weapon.weaponObject, {}, {}, bone);
    // The layer separates showcase figures from fighting units; the finder zones react to
    // kUnitLayer alone.
    model->layer = carrier.isDummy ? kDummyLayer : kUnitLayer;
    model->transform().localPosition = weapon.offsetPosition;
    model->transform().localRotation = Platform::Quat::Euler(weapon.spawnRotation);
    System_Weapon* copy = model->GetComponent<System_Weapon>();
    // Without a weapon component the model stays on the body, but the carrier's weapon and shield
    // are unchanged.
    if (!copy) return nullptr;
    copy->unit = &carrier;
    copy->newWeapon = model;
    // A shield adds to the carrier's armour and returns early, so it neither replaces the weapon
    // in hand nor changes the attack animation.
    if (weapon.weaponType == WeaponType::shield) {
        carrier.armor += weapon.weaponCharacteristics.armor;
        carrier.curShield = copy;
        return copy;
    }
    carrier.curWeapon = copy;
    if (animator) animator->SetInteger("WeaponType", static_cast<int>(weapon.weaponType));
    if (carrier.animationController)
        if (System_Animation_Preference* attack = carrier.animationController->AttackPreference())
            attack->indexClipGPUI = weapon.indexClipGPUI;
    return copy;
}

// The countdown may overshoot, say from 0.01 to -0.01, and the next frame sets it back to exactly
// 0.
void System_Weapon::Update() {
    if (cooldown > 0)
        cooldown -= scene().time.deltaTime;
    else
        cooldown = 0;
}

}  // namespace Tarnwick::System
