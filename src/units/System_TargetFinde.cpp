/*
 * Sorts the bodies that enter a unit's finder zone into enemies and allies and turns those lists
 * into targets. The trigger callback only appends; dead or vanished entries are dropped later,
 * while the list is searched for its nearest member. Both check methods expect to be called
 * repeatedly, because a search that removes an entry ends there and the choice waits for the next
 * call. A mobile body targets its nearest enemy, a building feeds its turrets, and the ally check
 * borrows a neighbour's target.
 */
#include "units/System_TargetFinde.h"

#include <algorithm>
#include <cmath>

#include "units/System_AI_Target.h"
#include "units/System_Base_AttackPoint.h"
#include "units/System_Unit.h"
#include "units/System_Weapon.h"

namespace Tarnwick::System {

using Platform::Vec3;

void System_TargetFinde::OnTriggerEnter(Platform::Collider& other) {
    if (other.gameObject().layer != kUnitLayer) return;
    System_Unit* owner = unit.get();
    System_Unit* b = other.gameObject().GetComponent<System_Unit>();
    // Team 0 marks a body whose side is not set yet, so it can't be sorted into either list.
    if (!owner || !b || b->numberTeam == 0) return;
    if (b->health > 0 && b->numberTeam != owner->numberTeam)
        enemyTarget.emplace_back(b);
    else
        allyTarget.emplace_back(b);
}

// Positions are 1-based so that 0 can mean nothing found yet. With entries 5 and 3 units away, the
// squares 25 and 9 make found 1 and then 2, and minDistance ends at 3. Equal distances keep the
// earlier entry. If no entry lies within 10000 units, the previous position comes back, so callers
// must check it against the list size.
int System_TargetFinde::Nearest(std::vector<Platform::Ref<System_Unit>>& list, Vec3 from, int& count, float& minDistance,
                                bool& endCheck, int previous) {
    endCheck = false;
    minDistance = 10000;
    count = static_cast<int>(list.size());
    int found = previous;
    // Squared distances order the entries as the distances do.
    float best = minDistance * minDistance;
    for (int i = 0; i < count; ++i) {
        System_Unit* e = list[static_cast<std::size_t>(i)].get();
        if (!e || e->health <= 0) {
            // Erasing shifts the later entries and leaves count outdated, so the loop can't go on.
            // endCheck tells the caller not to use the position this time.
            list.erase(list.begin() + i);
            endCheck = true;
            if (best < 1e8f) minDistance = std::sqrt(best);
            return found;
        }
        const float d2 = (e->transform().position() - from).sqrMagnitude();
        if (d2 < best) {
            best = d2;
            found = i + 1;
        }
    }
    if (best < 1e8f) minDistance = std::sqrt(best);
    return found;
}

void System_TargetFinde::CheckEnemyTarget() {
    System_Unit* owner = unit.get();
    if (!owner) return;
    newNumberTargetEnemy = Nearest(enemyTarget, owner->transform().position(), enemyTargetCount, minDistanceEnemy,
                                   endCheckEnemy, newNumberTargetEnemy);
    const int k = newNumberTargetEnemy;
    // A position kept from an earlier, longer list may no longer exist.
    if (endCheckEnemy || k == 0 || k > static_cast<int>(enemyTarget.size())) return;
    System_Unit* chosen = enemyTarget[static_cast<std::size_t>(k - 1)].get();
    if (!owner->iAmBuilding) {
        if (owner->aITarget) owner->aITarget->FixedTarget(&chosen->transform());
        return;
    }
    // A building hands its turrets a ranged attacker whenever one is listed.
    // Bodies without a weapon sort first, so they are never handed over.
    static const auto byAttackKind = [](const Platform::Ref<System_Unit>& a, const Platform::Ref<System_Unit>& b) {
        auto kind = [](const Platform::Ref<System_Unit>& u) {
            const System_Weapon* w = u ? u->curWeapon.get() : nullptr;
            return w ? static_cast<int>(w->attackType) : -1;
        };
        return kind(a) < kind(b);
    };
    // Sorting invalidates k, which the building branch no longer needs. The stable sort keeps the
    // order of entry among bodies of the same kind.
    if (!std::is_sorted(enemyTarget.begin(), enemyTarget.end(), byAttackKind))
        std::stable_sort(enemyTarget.begin(), enemyTarget.end(), byAttackKind);
    System_Unit* last = enemyTarget.back().get();
    if (!last) return;
    if (IUnitOwner* base = owner->thisBase.get())
        for (auto& turret : base->GetAttackPoints())
            if (turret && !turret->targetTransform) turret->FixedTarget(&last->transform());
}

void System_TargetFinde::CheckAllyTarget() {
    System_Unit* owner = unit.get();
    if (!owner) return;
    newNumberTargetAlly = Nearest(allyTarget, owner->transform().position(), allyTargetCount, minDistanceAlly,
                                  endCheckAlly, newNumberTargetAlly);
    const int k = newNumberTargetAlly;
    if (endCheckAlly || k == 0 || k > static_cast<int>(allyTarget.size())) return;
    System_Unit* ally = allyTarget[static_cast<std::size_t>(k - 1)].get();
    // Only a unit target is borrowed; an ally heading for a building has no influence here.
    const System_AI_Target* theirs = ally->aITarget.get();
    if (theirs && theirs->targetTransform && theirs->typeTarget == TypeTarget::unit && owner->aITarget)
        owner->aITarget->FixedTarget(theirs->targetTransform.get());
}

}  // namespace Tarnwick::System
