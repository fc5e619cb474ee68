/*
 * Keeps the attacker lists of a building's wall points current and derives from them the limits by
 * which System_AI_Target spreads new attackers.
 */
#include <algorithm>

#include "units/System_AI_Target.h"
#include "units/System_Base_Components.h"
#include "units/System_Base_HitPoint.h"
#include "units/System_Unit.h"

namespace Tarnwick::System {

void System_Base_Components::Awake() {
    averageAttackingM = 1;
    averageAttackingR = 1;
}

namespace {
int LeastBusyPlusOne(const std::vector<Platform::Ref<System_Base_HitPoint>>& points) {
    // Counts of 3, 1 and 2 give 2; a list without points gives 100.
    int least = 100;
    for (const auto& p : points)
        if (p) least = std::min(least, static_cast<int>(p->attackingUnits.size()) + 1);
    return least;
}
}  // namespace

void System_Base_Components::Update() {
    averageAttackingM = LeastBusyPlusOne(hitPointsMelee);
    averageAttackingR = LeastBusyPlusOne(hitPointsRange);
}

void System_Base_HitPoint::Update() {
    for (auto it = attackingUnits.begin(); it != attackingUnits.end(); ++it) {
        System_Unit* u = it->get();
        const bool gone = !u || u->health <= 0 || !u->aITarget || !(u->aITarget->targetTransform == &transform());
        if (gone) {
            // Erasing invalidates the iterator, so the loop ends here and further leavers wait for
            // later frames.
            attackingUnits.erase(it);
            return;
        }
    }
}

}  // namespace Tarnwick::System
