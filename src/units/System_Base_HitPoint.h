#pragma once
#include <vector>

#include "platform/Component.h"
#include "platform/Ref.h"
#include "units/UnitTypes.h"

namespace Tarnwick::System {

class System_Unit;

// A place on a building's wall where attackers stand.
class System_Base_HitPoint : public Platform::Component {
public:
    AttackType typeHitPoint = AttackType::melee;
    std::vector<Platform::Ref<System_Unit>> attackingUnits;

protected:
    // Lets go of one attacker per frame that died or aims elsewhere.
    void Update() override;
};

}  // namespace Tarnwick::System
