/*
 * Switches a body's animation on two outputs, a bool of the skeletal animator and a clip of the
 * crowd instance, either of which may be absent. SetAnimationBehaviour makes the switch and raises
 * the change event; Update calls it only in test mode, when testAnimationBehaviour differs.
 */
#include "units/System_Animation_Controller.h"

#include "platform/Animator.h"
#include "platform/CrowdRenderer.h"
#include "units/System_GPUI_Events.h"

namespace Tarnwick::System {

System_Animation_Preference* System_Animation_Controller::AttackPreference() {
    if (attackPreference < 0 || attackPreference >= static_cast<int>(animationPreferences.size())) return nullptr;
    return &animationPreferences[static_cast<std::size_t>(attackPreference)];
}

const char* System_Animation_Controller::BehaviourName(AnimationBehaviour b) {
    switch (b) {
        case AnimationBehaviour::Idle: return "Idle";
        case AnimationBehaviour::Run: return "Run";
        case AnimationBehaviour::Attack: return "Attack";
        case AnimationBehaviour::Dead: return "Dead";
    }
    return "Idle";
}

void System_Animation_Controller::Awake() {
    // The scan does not stop at a match, so the last Attack entry wins.
    for (std::size_t i = 0; i < animationPreferences.size(); ++i)
        if (animationPreferences[i].animationBehaviour == AnimationBehaviour::Attack) attackPreference = static_cast<int>(i);
}

void System_Animation_Controller::StartCrowdClip(AnimationBehaviour b) {
    System_GPUI_Events* bridge = eventsGPUI.get();
    Platform::CrowdInstance* instance = instancerPrefabGPUI.get();
    if (!bridge || !instance) return;
    // The behaviour's value is the list index, so a list too short for it leaves the crowd clip
    // unchanged.
    const auto index = static_cast<std::size_t>(b);
    if (index >= animationPreferences.size()) return;
    const Platform::CrowdPrototype* proto = instance->prototype();
    bridge->SetAnimation(proto ? proto->modelObject : nullptr, instance->id(), animationPreferences[index].indexClipGPUI);
}

void System_Animation_Controller::SetAnimationBehaviour(AnimationBehaviour b) {
    Platform::Animator* a = animator.get();
    // The old bool must be cleared before animationBehaviour is overwritten, or it would stay true
    // beside the new one.
    if (a) a->SetBool(BehaviourName(animationBehaviour), false);
    StartCrowdClip(AnimationBehaviour::Idle);
    // Kept equal so that Update in test mode does not switch back to an earlier choice.
    testAnimationBehaviour = b;
    animationBehaviour = b;
    OnChangeAnimationBehaviour_Event.Raise(b);
    if (a) a->SetBool(BehaviourName(b), true);
    StartCrowdClip(b);
}

void System_Animation_Controller::Update() {
    if (isTest && testAnimationBehaviour != animationBehaviour) SetAnimationBehaviour(testAnimationBehaviour);
}

}  // namespace Tarnwick::System
