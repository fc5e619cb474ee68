/*
 * Declares the target state of one body, which FixedTarget fills, CheckTarget keeps current and
 * RemoveTarget clears.
 */
#pragma once
#include "platform/Ref.h"
#include "platform/TransformRef.h"

namespace Tarnwick::System {

class System_Unit;

enum class TypeTarget : int { none = 0, unit = 1, building = 2 };

// The current target of a body: what it walks to, faces and attacks.
class System_AI_Target {
public:
    explicit System_AI_Target(System_Unit* owner) : unit(owner) {}

    Platform::Ref<System_Unit> unit;
    Platform::Ref<System_Unit> target;
    // For a building this may be a hit point's transform, which that point compares with its own
    // to decide whether the attacker stays listed.
    Platform::TransformRef targetTransform;
    TypeTarget typeTarget = TypeTarget::none;
    float distance = 0;
    float posBuildY = 0;

    void FixedTarget(Platform::Transform* newTarget);
    void CheckTarget();
    void RemoveTarget();

private:
    void ChooseHitPoint(System_Unit& owner, System_Unit& building);
    void Face(System_Unit& owner, Platform::Vec3 point) const;
};

}  // namespace Tarnwick::System
