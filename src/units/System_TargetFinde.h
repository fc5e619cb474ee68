#pragma once
#include <vector>

#include "platform/Physics.h"

namespace Tarnwick::System {

class System_Unit;

// The finder zone of a body: a sphere trigger collecting enemies and allies.
class System_TargetFinde : public Platform::Component {
public:
    Platform::Ref<System_Unit> unit;
    Platform::Ref<Platform::SphereCollider> targetFindeZone;
    std::vector<Platform::Ref<System_Unit>> enemyUnits;
    std::vector<Platform::Ref<System_Unit>> allyUnits;
};

}  // namespace Tarnwick::System
