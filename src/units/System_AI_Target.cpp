/*
 * Steers a body towards its target and starts its attacks. FixedTarget takes a transform, and for
 * a building ChooseHitPoint may swap it for a point on the wall, so target is the body under
 * attack while targetTransform is the place to walk to. Each CheckTarget call measures the
 * distance anew, picks running, standing or attacking, and drops the target through RemoveTarget
 * once it is dead or its place is gone.
 */
#include "units/System_AI_Target.h"

#include "platform/Animator.h"
#include "platform/Navigation.h"
#include "units/System_Animation_Controller.h"
#include "units/System_Base_Components.h"
#include "units/System_Base_HitPoint.h"
#include "units/System_Unit.h"
#include "units/System_Weapon.h"

namespace Tarnwick::System {

using Platform::Vec3;

void System_AI_Target::FixedTarget(Platform::Transform* newTarget) {
    System_Unit* owner = unit.get();
    if (!owner || !newTarget || newTarget == &owner->transform() || targetTransform == newTarget) return;
    System_Unit* body = newTarget->gameObject().GetComponent<System_Unit>();
    if (!body) return;
    // Set before ChooseHitPoint runs, so a building without a suitable point is still approached
    // at its own transform.
    targetTransform = newTarget;
    distance = HorizontalDistance(owner->transform().position(), newTarget->position());
    target = body;
    if (!body->iAmBuilding) {
        typeTarget = TypeTarget::unit;
        return;
    }
    typeTarget = TypeTarget::building;
    ChooseHitPoint(*owner, *body);
}

void System_AI_Target::ChooseHitPoint(System_Unit& owner, System_Unit& building) {
    IUnitOwner* base = building.thisBase.get();
    System_Base_Components* parts = base ? base->GetBaseComponents() : nullptr;
    System_Weapon* weapon = owner.curWeapon.get();
    if (!parts || !weapon) return;
    const bool melee = weapon->attackType == AttackType::melee;
    auto& points = melee ? parts->hitPointsMelee : parts->hitPointsRange;

    const IUnitOwner* ownerBase = owner.myBase.get();
    if (ownerBase && ownerBase->InOnlineBattle()) {
        // Online the other client keeps no attacker lists: stand at a point already reached.
        Vec3 from = owner.transform().position();
        from.y = 0;
        // Only points closer than 2 count, and the closest wins: of 1.9 and 1.5 the second is
        // taken. With none in reach the target transform stays as it was.
        float best = 2.0f;
        System_Base_HitPoint* nearest = nullptr;
        for (auto& ref : points) {
            System_Base_HitPoint* hp = ref.get();
            if (!hp) continue;
            float d = Vec3::Distance(from, hp->transform().position());
            if (d < best) {
                best = d;
                nearest = hp;
            }
        }
        if (nearest) targetTransform = &nearest->transform();
        return;
    }
    // The limit is one more than the smallest attacker count. With counts 2, 1 and 1 it is 2, so
    // the first point is full and the second is taken, which spreads attackers evenly.
    const int average = melee ? parts->averageAttackingM : parts->averageAttackingR;
    for (auto& ref : points) {
        System_Base_HitPoint* hp = ref.get();
        if (!hp || static_cast<int>(hp->attackingUnits.size()) >= average) continue;
        hp->attackingUnits.emplace_back(&owner);
        targetTransform = &hp->transform();
        return;
    }
}

void System_AI_Target::Face(System_Unit& owner, Vec3 point) const {
    Platform::Transform& t = owner.transform();
    Vec3 d = point - t.position();
    d.y = 0;  // bodies stay upright
    // A point straight above, below or at the body gives no direction to look in, so the old
    // rotation stays.
    if (d.sqrMagnitude() > 1e-8f) t.SetRotation(Platform::Quat::LookRotation(d));
}

void System_AI_Target::CheckTarget() {
    System_Unit* owner = unit.get();
    if (!owner) return;
    System_Unit* body = target.get();
    Platform::Transform* aim = targetTransform.get();
    if ((body && body->health <= 0) || !aim) {
        RemoveTarget();
        return;
    }
    const Vec3 at = aim->position();
    distance = HorizontalDistance(owner->transform().position(), at);
    // A building is approached at the height last stored for a target of another type, or at 0
    // before there was one, not at its hit point's height.
    float h = posBuildY;
    if (typeTarget != TypeTarget::building) {
        h = at.y;
        posBuildY = h;
    }
    const Vec3 p{at.x, h, at.z};

    System_Animation_Controller* anim = owner->animationController.get();
    if (!anim) return;
    float w = 0;
    if (body && body->thisCollider && body->thisCollider->isActiveAndEnabled()) w = body->thisCollider->bounds().size().x;
    // The target's collider width extends the reach. With distanceAttack 2 and width 1, r is 3:
    // beyond 2.5 the body runs and below 3 it may attack, so between the two it closes in while
    // attacking.
    const float r = owner->distanceAttack + w;

    Platform::NavMeshAgent* agent = owner->navMeshAgent.get();
    const bool agentOn = agent && agent->isActiveAndEnabled();
    if (distance > r - 0.5f) {
        if (agentOn) {
            const bool wasStopped = agent->isStopped;
            agent->isStopped = false;
            // Setting the same destination again changes nothing but costs a mesh query.
            if (wasStopped || !(agent->destination() == p)) agent->SetDestination(p);
        }
        anim->SetAnimationBehaviour(AnimationBehaviour::Run);
    } else {
        Face(*owner, p);
        if (agentOn) agent->isStopped = true;
        anim->SetAnimationBehaviour(AnimationBehaviour::Idle);
    }
    if (distance < r) {
        Face(*owner, p);
        if (Platform::Animator* animator = anim->animator.get())
            if (animator->GetCurrentStateName(0) == "Bow_Load") return;
        // Attack replaces the Run or Idle set above in the same call; while the weapon cools down,
        // that earlier choice stands.
        if (System_Weapon* weapon = owner->curWeapon.get(); weapon && weapon->cooldown <= 0)
            anim->SetAnimationBehaviour(AnimationBehaviour::Attack);
    }
}

// The hit point's attacker list is not touched here: System_Base_HitPoint::Update sees that
// targetTransform no longer matches and lets the body go.
void System_AI_Target::RemoveTarget() {
    if (System_Unit* owner = unit.get())
        if (owner->animationController) owner->animationController->SetAnimationBehaviour(AnimationBehaviour::Idle);
    target = nullptr;
    targetTransform = nullptr;
    typeTarget = TypeTarget::none;
    distance = 0;
}

}  // namespace Tarnwick::System
