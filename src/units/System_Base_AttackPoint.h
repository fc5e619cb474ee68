#pragma once
#include "platform/Scene.h"
#include "platform/TransformRef.h"
#include "units/IUnitOwner.h"

namespace Tarnwick::System {

class System_Unit;

// A turret of a base building model: fires at the enemy its building hands it.
class System_Base_AttackPoint : public Platform::Component {
public:
    Platform::Ref<IUnitOwner> myBase;
    Platform::Ref<System_Unit> target;
    Platform::TransformRef targetTransform;
    float damage = 10;
    float distanceAttack = 20;
    float cooldown = 2;
    float cooldownTimer = 0;
    const Platform::Prefab* shell = nullptr;
    bool isSetupBonus = false;

    void FixedTarget(Platform::Transform* newTargetTransform);
    void Shoot();
    void Damage();

protected:
    void Update() override;
    void FixedUpdate() override;
};

}  // namespace Tarnwick::System
