#include "units/System_Weapon.h"

#include "platform/Animator.h"
#include "units/System_Animation_Controller.h"
#include "units/System_AudioPlayer.h"
#include "units/System_Unit.h"

namespace Tarnwick::System {

int RandomNextValue::NextRandom(int minValue, int maxValue) {
    newRandomValue = std::make_unique<Platform::SeededRandom>(clock_ ? clock_->ClockTicks() : 0);
    return newRandomValue->Next(minValue, maxValue);
}

void PlayRandomClip(Platform::Scene& scene, const Platform::Prefab* audioPlayer, const std::vector<std::string>& clips,
                    RandomNextValue& random, Platform::Vec3 position) {
    const int i = random.NextRandom(0, static_cast<int>(clips.size()));
    if (!audioPlayer || clips.empty()) return;
    Platform::GameObject* player = scene.Instantiate(*audioPlayer, position, Platform::Quat::identity());
    scene.Destroy(player, 3.0f);
    if (auto* sound = player->GetComponent<System_AudioPlayer>()) {
        sound->volume = 0.25f;
        sound->AudioPlay(clips[static_cast<std::size_t>(i)]);
    }
}

void System_Weapon::PlayAudio(Platform::Vec3 currentPosition) {
    PlayRandomClip(scene(), audioPlayer, audioClips, randomNextValue, currentPosition);
}

void System_Weapon::CopyValuesFrom(const System_Weapon& o) {
    name = o.name;
    weaponObject = o.weaponObject;
    weaponType = o.weaponType;
    attackType = o.attackType;
    weaponBone = o.weaponBone;
    offsetPosition = o.offsetPosition;
    spawnRotation = o.spawnRotation;
    weaponCharacteristics = o.weaponCharacteristics;
    indexClipGPUI = o.indexClipGPUI;
    audioPlayer = o.audioPlayer;
    audioClips = o.audioClips;
}

void System_Weapon::Awake() { randomNextValue.SetClock(&scene()); }

namespace {
Platform::HumanBodyBones BoneOf(WeaponBone b) {
    switch (b) {
        case WeaponBone::leftHand: return Platform::HumanBodyBones::leftHand;
        case WeaponBone::rightHand: return Platform::HumanBodyBones::rightHand;
        case WeaponBone::leftForearm: return Platform::HumanBodyBones::leftForearm;
        case WeaponBone::rightForearm: return Platform::HumanBodyBones::rightForearm;
    }
    return Platform::HumanBodyBones::rightHand;
}
}  // namespace

void System_Weapon::SetupWeapon(Platform::Animator* animator) {
    System_Unit* carrier = unit.get();
    if (!carrier || !weaponObject) return;
    Platform::Transform* bone = animator ? animator->GetBoneTransform(BoneOf(weaponBone)) : nullptr;
    // A body without that bone carries the model on itself.
    if (!bone) bone = &carrier->transform();
    Platform::Scene& s = carrier->scene();
    Platform::GameObject* model = s.Instantiate(*weaponObject, {}, {}, bone);
    model->layer = carrier->isDummy ? 13 : 8;
    model->transform().localPosition = offsetPosition;
    model->transform().localRotation = Platform::Quat::Euler(spawnRotation);
    newWeapon = model;
    System_Weapon* copy = model->GetComponent<System_Weapon>();
    if (!copy) return;
    copy->unit = carrier;
    if (weaponType == WeaponType::shield) {
        carrier->armor += weaponCharacteristics.armor;
        carrier->curShield = copy;
        return;
    }
    carrier->curWeapon = copy;
    if (animator) animator->SetInteger("WeaponType", static_cast<int>(weaponType));
    if (carrier->animationController)
        if (System_Animation_Preference* attack = carrier->animationController->AttackPreference())
            attack->indexClipGPUI = indexClipGPUI;
}

void System_Weapon::Update() {
    if (cooldown > 0)
        cooldown -= scene().time.deltaTime;
    else
        cooldown = 0;
}

}  // namespace Tarnwick::System
