#pragma once
#include "platform/Ref.h"
#include "platform/TransformRef.h"

namespace Tarnwick::System {

class System_Unit;

enum class TypeTarget : int { none = 0, unit = 1, building = 2 };

// The current target of a body.
class System_AI_Target {
public:
    explicit System_AI_Target(System_Unit* owner) : unit(owner) {}

    Platform::Ref<System_Unit> unit;
    Platform::Ref<System_Unit> target;
    Platform::TransformRef targetTransform;
    TypeTarget typeTarget = TypeTarget::none;
};

}  // namespace Tarnwick::System
