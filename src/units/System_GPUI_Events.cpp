/*
 * Links crowd instances with the controllers of their bodies, in both directions. Update rebuilds
 * the controller list from the parent's children when the total instance count changes, and hands
 * each controller a pointer to this bridge for starting clips. Listen subscribes to the renderer,
 * whose events reach Event, which finds the controller by instance id and calls its unit.
 */
#include "units/System_GPUI_Events.h"

#include "platform/Log.h"
#include "units/System_Animation_Controller.h"
#include "units/System_Unit.h"

namespace Tarnwick::System {

void System_GPUI_Events::Listen() {
    // Update calls this too, so a renderer assigned or swapped after Start is picked up, while an
    // unchanged one keeps its single subscription.
    if (listened_ == gpuiCrowdManager) return;
    listened_ = gpuiCrowdManager;
    listening_.Reset();
    if (!gpuiCrowdManager) return;
    listening_ = gpuiCrowdManager->animationEvent.Subscribe(
        [this](Platform::CrowdInstance& instance, float f, int i, const std::string& s) { Event(instance, f, i, s); });
}

void System_GPUI_Events::Start() { Listen(); }

// The handler captures this object, so the subscription must not outlive it.
void System_GPUI_Events::OnDestroy() { listening_.Reset(); }

void System_GPUI_Events::Update() {
    Listen();
    if (!gpuiCrowdManager) return;
    int total = 0;
    for (int p = 0; p < static_cast<int>(gpuiCrowdManager->prototypes().size()); ++p)
        total += gpuiCrowdManager->InstanceCount(p);
    if (total == totalInstanceGPUICount) return;
    totalInstanceGPUICount = total;
    // Rebuilt from empty, so bodies that left the parent drop out and none is listed twice.
    animationControllers.clear();
    Platform::Transform* parent = tranformsGPUIParent.get();
    if (!parent) return;
    for (Platform::Transform* child : parent->children())
        if (auto* controller = child->gameObject().GetComponent<System_Animation_Controller>()) {
            animationControllers.emplace_back(controller);
            controller->eventsGPUI = this;
        }
}

void System_GPUI_Events::SetAnimation(const Platform::Prefab* modelObject, Platform::CrowdInstanceId indexGPUI,
                                      int numberClip) {
    Platform::CrowdRenderer* r = gpuiCrowdManager;
    if (!r) return;
    const auto& prototypes = r->prototypes();
    for (int p = 0; p < static_cast<int>(prototypes.size()); ++p) {
        const Platform::CrowdPrototype& proto = prototypes[static_cast<std::size_t>(p)];
        // The first animated prototype with this model decides: the search ends there even when
        // the id is not among its instances.
        if (!proto.animationData || !proto.useCrowdAnimator || proto.modelObject != modelObject) continue;
        for (const Platform::CrowdInstanceId& id : r->Instances(p))
            if (id == indexGPUI) {
                r->StartAnimation(id, numberClip, 0, 1, 0);
                break;
            }
        return;
    }
}

void System_GPUI_Events::Event(Platform::CrowdInstance& crowdInstance, float /*floatParam*/, int intParam,
                               const std::string& stringParam) {
    Platform::Log::Info("+");
    System_Animation_Controller* controller = nullptr;
    // The renderer knows instances, not bodies, so the id is the link; an event from an instance
    // without a listed controller is dropped.
    for (auto& ref : animationControllers)
        if (ref && ref->instancerPrefabGPUI && ref->instancerPrefabGPUI->id() == crowdInstance.id()) {
            controller = ref.get();
            break;
        }
    if (!controller) return;
    System_Unit* unit = controller->unit.get();
    if (stringParam == "Damage" && unit) unit->Damage();
    if (stringParam == "End Attack" && unit) unit->EndAttackAnimation();
    if (stringParam == "Shoot" && unit) unit->Shoot();
    // Here the event's number is the clip itself. It starts directly on the instance, so the
    // controller's animationBehaviour stays unchanged and no change event is raised.
    if (stringParam == "na") {
        const Platform::CrowdPrototype* proto = crowdInstance.prototype();
        const Platform::Prefab* model = proto ? proto->modelObject : nullptr;
        SetAnimation(model, crowdInstance.id(), intParam);
        Platform::Log::Info("Назначить игровому обекту " + (model ? model->name : std::string()) + " номер клипа " +
                            std::to_string(intParam));
    }
}

}  // namespace Tarnwick::System
