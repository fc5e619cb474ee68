#pragma once
// The bridge to the instanced crowd renderer: keeps the controllers of the
// crowd-drawn bodies, starts clips on their instances and turns the
// renderer's animation events into the units' attack-cycle calls.
#include <string>
#include <vector>

#include "platform/CrowdRenderer.h"
#include "platform/Event.h"
#include "platform/TransformRef.h"

namespace Tarnwick::System {

class System_Animation_Controller;

class System_GPUI_Events : public Platform::Component {
public:
    Platform::CrowdRenderer* gpuiCrowdManager = nullptr;
    std::vector<Platform::Ref<System_Animation_Controller>> animationControllers;
    Platform::TransformRef tranformsGPUIParent;
    int totalInstanceGPUICount = 0;

    void Event(Platform::CrowdInstance& crowdInstance, float floatParam, int intParam, const std::string& stringParam);
    void SetAnimation(const Platform::Prefab* modelObject, Platform::CrowdInstanceId indexGPUI, int numberClip);

protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void Listen();
    Platform::Subscription listening_;
    Platform::CrowdRenderer* listened_ = nullptr;
};

}  // namespace Tarnwick::System
