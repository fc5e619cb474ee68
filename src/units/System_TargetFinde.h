#pragma once
#include <vector>

#include "platform/Physics.h"

namespace Tarnwick::System {

class System_Unit;

// The finder zone of a body: a sphere trigger collecting the bodies that
// enter it, as enemies or allies, in order of entry.
class System_TargetFinde : public Platform::Component {
public:
    Platform::Ref<System_Unit> unit;
    Platform::Ref<Platform::SphereCollider> targetFindeZone;
    std::vector<Platform::Ref<System_Unit>> enemyTarget;
    std::vector<Platform::Ref<System_Unit>> allyTarget;
    int enemyTargetCount = 0;
    int newNumberTargetEnemy = 0;
    int allyTargetCount = 0;
    int newNumberTargetAlly = 0;
    float minDistanceEnemy = 0;
    float minDistanceAlly = 0;
    bool endCheckEnemy = false;
    bool endCheckAlly = false;

    void CheckEnemyTarget();
    void CheckAllyTarget();
    void OnTriggerEnter(Platform::Collider& other) override;

private:
    // 1-based position of the nearest living entry, or 0 when an entry was removed.
    static int Nearest(std::vector<Platform::Ref<System_Unit>>& list, Platform::Vec3 from, int& count, float& minDistance,
                       bool& endCheck, int previous);
};

}  // namespace Tarnwick::System
