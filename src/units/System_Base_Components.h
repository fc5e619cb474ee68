#pragma once
#include <vector>

#include "platform/Component.h"
#include "platform/Ref.h"

namespace Tarnwick::System {

class System_Base_HitPoint;
class System_Base_AttackPoint;

// The parts of a building model that the base and its attackers use.
class System_Base_Components : public Platform::Component {
public:
    std::vector<Platform::Ref<System_Base_HitPoint>> hitPointsMelee;
    std::vector<Platform::Ref<System_Base_HitPoint>> hitPointsRange;
    std::vector<Platform::Ref<System_Base_AttackPoint>> attackPoints;
    // One more than the smallest attacker count of the melee and ranged points.
    int averageAttackingM = 1;
    int averageAttackingR = 1;

protected:
    void Awake() override;
    void Update() override;
};

}  // namespace Tarnwick::System
