/*
 * Runs a turret. Once the base has a named user, Update applies the learned bonuses a single time;
 * FixedUpdate counts down and fires at whatever FixedTarget set. Shoot launches a projectile that
 * carries the turret and the target, and the projectile calls Damage on arrival, so range, armor
 * and dodge are judged then and not at firing.
 */
#include "units/System_Base_AttackPoint.h"

#include "account/DB_User.h"
#include "units/System_Shell.h"
#include "units/System_Unit.h"

namespace Tarnwick::System {

using Platform::Vec3;

void System_Base_AttackPoint::Update() {
    IUnitOwner* base = myBase.get();
    const DB::DB_User* user = base ? base->GetThisUser() : nullptr;
    if (!user || user->userName.empty() || isSetupBonus) return;
    isSetupBonus = true;
    // Bonuses compound: damage 10 with two bonuses of 0.1 becomes 11, then 12.1.
    for (const auto& b : base->GetCurrentBonus(-1, TypeStats::attack)) damage += b.statBonus.countStats * damage;
    // Reaches the running countdown only, which is normally 0 here.
    for (const auto& b : base->GetCurrentBonus(-1, TypeStats::speedAttack))
        cooldownTimer -= b.statBonus.countStats * cooldownTimer;
    const System_Unit* building = base->GetThisBase();
    const int race = building ? building->numberUnitRace : 0;
    // The last bonus that has a projectile for this race wins; with none the present shell stays.
    for (const auto& b : base->GetCurrentBonus(-1, TypeStats::shell))
        if (const Platform::Prefab* projectile = b.statBonus.GetShell(race)) shell = projectile;
}

void System_Base_AttackPoint::FixedUpdate() {
    // This also drops a transform that carries no System_Unit, so the turret does not fire at it.
    if (targetTransform && (!target || target->health <= 0)) {
        target = nullptr;
        targetTransform = nullptr;
    }
    if (cooldownTimer > 0)
        cooldownTimer -= scene().time.fixedDeltaTime;
    else if (targetTransform)
        Shoot();
}

void System_Base_AttackPoint::FixedTarget(Platform::Transform* newTargetTransform) {
    targetTransform = newTargetTransform;
    target = newTargetTransform ? newTargetTransform->gameObject().GetComponent<System_Unit>() : nullptr;
}

void System_Base_AttackPoint::Shoot() {
    // Restarted before the checks, so a turret without a shell also waits a full cooldown before
    // trying again.
    cooldownTimer = cooldown;
    Platform::Transform* aim = targetTransform.get();
    if (!shell || !aim) return;
    Platform::GameObject* copy = scene().Instantiate(*shell, transform().position(), Platform::Quat::identity());
    if (copy->transform().childCount() == 0) return;
    System_Shell* projectile = copy->transform().GetChild(0)->gameObject().GetComponent<System_Shell>();
    if (!projectile) return;
    projectile->attackPoint = this;
    // Must be set before the projectile arrives, as it deals damage only if the turret still has
    // this same target.
    projectile->target = target;
    projectile->StartShell(aim->position() + Vec3{0, 2, 0});
}

void System_Base_AttackPoint::Damage() {
    Platform::Transform* aim = targetTransform.get();
    System_Unit* t = target.get();
    if (!aim || !t) return;
    IUnitOwner* base = myBase.get();
    const float d = HorizontalDistance(transform().position(), aim->position());
    // Armor comes off before the computer player's bonus: damage 10, armor 4 and bonus 0.5 give 9.
    float a = damage - t->armor;
    if (base && base->GetAI()) a += a * base->GetBonusAI();
    const int r = scene().random.RangeInclusive(0, 99);
    // The range has a margin of 3: with distanceAttack 20, a target up to 23 away is still hit.
    if (a <= 0 || d - 3.0f > distanceAttack) return;
    if (r <= t->dodge[1]) return;
    t->SetHealth(t->health - a);
    if (base && !base->GetAI()) base->AddExperience(-1, a);
    if (t->effectBlood) {
        Vec3 p = aim->position() - transform().forward() * 0.75f + Vec3{0, 1.5f, 0};
        scene().Instantiate(*t->effectBlood, p, Platform::Quat::identity())->SetActive(true);
    }
    if (t->health <= 0 && base) base->AddGold(t->myReward, true);
}

}  // namespace Tarnwick::System
