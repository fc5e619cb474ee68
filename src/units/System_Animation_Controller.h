#pragma once
// Animation behaviour of a unit body, passed to the skeletal animator and the
// instanced crowd renderer.
#include <string>
#include <vector>

#include "platform/Event.h"
#include "platform/Scene.h"
#include "units/UnitTypes.h"

namespace Tarnwick::Platform {
class Animator;
class CrowdInstance;
}  // namespace Tarnwick::Platform

namespace Tarnwick::System {

class System_Unit;
class System_GPUI_Events;

struct System_Animation_Preference {
    std::string namePreference;
    AnimationBehaviour animationBehaviour = AnimationBehaviour::Idle;
    std::string animationName;
    int indexClipGPUI = 0;
};

class System_Animation_Controller : public Platform::Component {
public:
    using ChangeAnimationBehaviour = Platform::Event<AnimationBehaviour>;

    Platform::Ref<System_Unit> unit;
    Platform::Ref<Platform::Animator> animator;
    Platform::Ref<Platform::CrowdInstance> instancerPrefabGPUI;
    Platform::Ref<System_GPUI_Events> eventsGPUI;
    bool isTest = false;
    AnimationBehaviour testAnimationBehaviour = AnimationBehaviour::Idle;
    AnimationBehaviour animationBehaviour = AnimationBehaviour::Idle;
    ChangeAnimationBehaviour OnChangeAnimationBehaviour_Event;
    WeaponType weaponType = WeaponType::oneHand;
    // One entry per behaviour, at the position of the behaviour's value.
    std::vector<System_Animation_Preference> animationPreferences;
    // Index into animationPreferences of the attack entry; -1 when there is none.
    int attackPreference = -1;

    System_Animation_Preference* AttackPreference();
    void SetAnimationBehaviour(AnimationBehaviour newBehaviour);

    // Name of a behaviour, which is also the animator's bool parameter.
    static const char* BehaviourName(AnimationBehaviour b);

protected:
    void Awake() override;
    void Update() override;

private:
    void StartCrowdClip(AnimationBehaviour b);
};

}  // namespace Tarnwick::System
