/*
 * Runs a fighting body from spawn to removal: race setup, targeting, attacks, health, death and
 * sinking. StartUnit finds the components and calls SetupUnit once a team is known; a network copy
 * starts with team 0 and gets there through SetNewUnit, which runs StartUnit again. Update then
 * drives targeting while health lasts and the sinking once the Dead animation is set. Attacks
 * arrive as animation events, with takeDamage and isShoot keeping one swing or shot from counting
 * twice. The race reads and changes the body through the small accessors near the end.
 */
#include "units/System_Unit.h"

#include "account/DB_User.h"
#include "platform/Navigation.h"
#include "units/System_AI_Target.h"
#include "units/System_Animation_Controller.h"
#include "units/System_Shell.h"
#include "units/System_TargetFinde.h"
#include "units/System_Weapon.h"

namespace Tarnwick::System {

using Platform::Vec3;

// Constructor and destructor are defined here because the header only forward-declares
// System_AI_Target, and the unique_ptr needs the complete type to delete it.
System_Unit::System_Unit() = default;
System_Unit::~System_Unit() = default;

// A building gets just its timer here; the component lookup and race setup in StartUnit are not
// run for it.
void System_Unit::Start() {
    if (!iAmBuilding) StartUnit();
    timeCheckUnit = timeCheckUnitStart;
}

// Runs twice on a network copy: first from Start with team 0, then from SetNewUnit with the real
// numbers. Everything in it must therefore stand being repeated; aITarget, for one, is replaced by
// a new object.
void System_Unit::StartUnit() {
    Platform::GameObject* sm = scene().Find("SceneManager");
    sceneManager = sm ? sm->GetComponent<IBattleReferee>() : nullptr;
    thisRigidbody = GetComponent<Platform::Rigidbody>();
    // The body collider is the object's own; finder zones live on children.
    thisCollider = GetComponent<Platform::Collider>();
    if (!navMeshAgent) navMeshAgent = GetComponent<Platform::NavMeshAgent>();
    if (!navMeshObstacle) navMeshObstacle = GetComponent<Platform::NavMeshObstacle>();

    // An enabled view means the position comes from the network, so gravity and the body's own
    // collider must not act on it. With the collider off, the width test below leaves
    // distanceAttack at 0.
    if (transformView && transformView->enabled()) {
        if (thisCollider) thisCollider->SetEnabled(false);
        if (thisRigidbody) thisRigidbody->useGravity = false;
    }
    // Reset before SetupUnit, since the race gets both values by reference and would otherwise
    // start from those of an earlier run.
    attackSpeedFactor = 20;
    distanceAttack = 0;
    if (thisCollider && thisCollider->isActiveAndEnabled()) distanceAttack = thisCollider->bounds().size().x;

    if (!isDummy) {
        aITarget = std::make_unique<System_AI_Target>(this);
        if (targetFinde) {
            targetFinde->unit = this;
            if (targetFinde->targetFindeZone) targetFinde->targetFindeZone->radius = targetFindeRadius;
        }
        oldTargetFindeRadius = targetFindeRadius;
    }
    // The race is drawn before the type because the type's range is the length of that race's own
    // list.
    if (randonRace) numberUnitRace = scene().random.Range(0, static_cast<int>(unitRaces.size()));
    if (randomTypeUnit && numberUnitRace >= 0 && numberUnitRace < static_cast<int>(unitRaces.size()))
        numberUnitType = scene().random.Range(0, static_cast<int>(unitRaces[static_cast<std::size_t>(numberUnitRace)]->unitTypes.size()));
    // Team 0 means the owner's data has not arrived, so the setup waits for SetNewUnit.
    if (numberTeam != 0) SetupUnit();
}

void System_Unit::SetupUnit() {
    if (numberUnitRace < 0 || numberUnitRace >= static_cast<int>(unitRaces.size())) return;
    Scriptables_Unit_Race* race = unitRaces[static_cast<std::size_t>(numberUnitRace)];
    // Bodies share race objects, as SetNewUnit copies the building's pointers. The race must be
    // pointed at this body before each FixedType call, or it would set up the body that used it
    // last.
    race->unit = this;
    if (iAmBuilding) {
        race->FixedTypeBase(bonusStats);
        if (thisBase) {
            thisBase->SetUnitRace(race);
            thisBase->LevelUpBase(1);
        }
        if (baseTerrain) {
            // The placeholder terrain is only deactivated, not destroyed, so its transform stays
            // valid for placing the race's terrain and for a later change of race.
            Platform::Transform& place = baseTerrain->transform();
            baseTerrain->SetActive(false);
            if (curRaceTerrain) scene().Destroy(curRaceTerrain.get());
            curRaceTerrain = nullptr;
            if (race->baseTerrain)
                curRaceTerrain = scene().Instantiate(*race->baseTerrain, place.position(), place.rotation());
        }
    } else {
        // Old models go before the race hands out new ones, so repeating the setup doesn't leave
        // two weapons on the body.
        if (curWeapon) scene().Destroy(&curWeapon->gameObject());
        if (curShield) scene().Destroy(&curShield->gameObject());
        race->FixedTypeUnit(numberUnitType, bonusStats);
        effectBlood = race->blodEffect;
        if (numberUnitType >= 0 && numberUnitType < static_cast<int>(race->unitTypes.size()))
            SetupSkin(race->unitTypes[static_cast<std::size_t>(numberUnitType)]->skinUnit);
    }
    if (!isDummy && highlightEffect) {
        highlightEffect->SetEnabled(true);
        highlightEffect->Refresh();
        // Colour 0 is for the local player's bodies, colour 1 for everyone else's.
        Platform::Color c = teamColors[IsLocalPlayers() ? 0 : 1];
        highlightEffect->seeThroughBorderColor = c;
        highlightEffect->seeThroughTintColor = c;
    }
}

void System_Unit::SetupSkin(const std::string& skin) {
    if (!rootSkin) return;
    rootSkin->sharedMesh = skin;
    rootSkin->sharedMaterial = skin;
}

// Turns a network copy into an opponent's unit. Side, race, type and bonuses must all be in place
// before the closing StartUnit, because that call passes them on to SetupUnit.
void System_Unit::SetNewUnit(int newNumberTeam, int newNumberRace, int newNumberType) {
    IBattleReferee* sm = sceneManager.get();
    // sceneManager is set by StartUnit, so a call before that is ignored. It also leaves the flag
    // unset, and the fallback in Update can still do the work.
    if (!sm || madeEnemyUnit_) return;
    madeEnemyUnit_ = true;
    numberTeam = newNumberTeam;
    // A copy always belongs to the opponent's side, whatever team it was given.
    IUnitOwner* base = sm->GetBase(sm->GetEnemyNumber());
    myBase = base;
    System_Unit* building = base ? base->GetThisBase() : nullptr;
    if (building) {
        if (building->globalTarget) {
            // Looking at the goal from the body's own height turns it sideways only, without
            // tilting it up or down.
            Vec3 from = transform().position(), to = building->globalTarget->position();
            transform().LookAt({to.x, from.y, to.z});
        }
        timeDead = building->timeDead;
        unitRaces = building->unitRaces;
        globalTarget = building->globalTarget;
    }
    numberUnitRace = newNumberRace;
    // A type of -1 keeps the current one; the fallback in Update passes it because it knows no
    // type.
    if (newNumberType != -1) numberUnitType = newNumberType;
    // The network moves this body, so its own navigation is switched off. The view must be enabled
    // before StartUnit, which tests it to decide on collider and gravity.
    if (navMeshAgent) navMeshAgent->SetEnabled(false);
    if (transformView) transformView->SetEnabled(true);
    // Each link in this chain may be missing, and then the copy simply gets no bonuses. An ability
    // index of 0 is an empty slot and is skipped.
    if (DB::DB_User* user = base ? base->GetThisUser() : nullptr)
        if (DB::DB_User_LevelUnit_Race* record = user->GetLevelRace(numberUnitRace))
            if (DB::DB_User_LevelUnit_Type* entry = record->GetLevelCurrentUnit(numberUnitType))
                for (int index : entry->numbersAbility)
                    if (index != 0) bonusStats.push_back(base->GetUserBonus(numberUnitType, index));
    if (base) base->AddToUnitGroup(*this);
    gameObject().SetActive(true);
    StartUnit();
}

// The result is not clamped: 10 minus 15 stores -5, which the health tests treat as dead just like
// 0.
void System_Unit::AddHealth(float count, bool plus) { SetHealth(plus ? health + count : health - count); }

void System_Unit::SetHealth(float value) {
    health = value;
    OnChangeHealth_Event.Raise(health);
}

// Received health raises no event, but Update reads the field every frame, so a value of 0 still
// leads to the Dead animation.
void System_Unit::OnPhotonSerializeView(bool isWriting, float& streamValue) {
    if (isWriting)
        streamValue = health;
    else
        health = streamValue;
}

float System_Unit::speed() const { return navMeshAgent ? navMeshAgent->speed : speedWithoutAgent_; }

void System_Unit::SetSpeed(float value) {
    if (navMeshAgent)
        navMeshAgent->speed = value;
    else
        speedWithoutAgent_ = value;
}

// Team numbers are one above player numbers, so player 0 owns team 1 and team 0 stays free for
// bodies without a side. Before sceneManager is known the answer is false.
bool System_Unit::IsLocalPlayers() const { return sceneManager && numberTeam == sceneManager->GetPlayerNumber() + 1; }

const Scriptables_Unit_Type* System_Unit::UnitType() const {
    if (numberUnitRace < 0 || numberUnitRace >= static_cast<int>(unitRaces.size())) return nullptr;
    const Scriptables_Unit_Race* race = unitRaces[static_cast<std::size_t>(numberUnitRace)];
    if (!race || numberUnitType < 0 || numberUnitType >= static_cast<int>(race->unitTypes.size())) return nullptr;
    return race->unitTypes[static_cast<std::size_t>(numberUnitType)];
}

void System_Unit::Update() {
    const float dt = scene().time.deltaTime;
    if (!isDummy) {
        if (!iAmBuilding) {
            // The timer gives the owner's data time to arrive, 2.5 seconds by default. It keeps
            // restarting, so the fallback is tried again if no referee was there.
            if (timeCheckUnit > 0) {
                timeCheckUnit -= dt;
            } else {
                timeCheckUnit = timeCheckUnitStart;
                if (numberTeam == 0) {
                    // Nothing arrived from the owner: the copy is the opponent's, of its building's race.
                    IBattleReferee* sm = sceneManager.get();
                    int race = numberUnitRace;
                    if (IUnitOwner* enemy = sm ? sm->GetBase(sm->GetEnemyNumber()) : nullptr)
                        if (System_Unit* building = enemy->GetThisBase()) race = building->numberUnitRace;
                    if (sm) SetNewUnit(sm->GetEnemyNumber() + 1, race, -1);
                }
            }
        }
        if (targetFindeRadius != oldTargetFindeRadius && targetFinde && targetFinde->targetFindeZone)
            targetFinde->targetFindeZone->radius = targetFindeRadius;
        if (health > 0) {
            if (aITarget) aITarget->CheckTarget();
        } else if (animationController) {
            animationController->SetAnimationBehaviour(AnimationBehaviour::Dead);
            if (highlightEffect) highlightEffect->SetEnabled(false);
        }
    }
    // The animation state starts the sinking, not health, so this also applies to a dummy that is
    // set to Dead.
    if (animationController && animationController->animationBehaviour == AnimationBehaviour::Dead) Sink(dt);
    if (isDummy) return;
    TargetUpkeep();
}

// Called each frame after death. Navigation and physics are switched off first, so that they don't
// hold or move the body while its position is set directly.
void System_Unit::Sink(float dt) {
    if (navMeshAgent) navMeshAgent->SetEnabled(false);
    if (navMeshObstacle) navMeshObstacle->SetEnabled(false);
    if (thisRigidbody) {
        thisRigidbody->useGravity = false;
        thisRigidbody->velocity = Vec3::zero();
    }
    if (thisCollider) thisCollider->SetEnabled(false);
    Platform::Transform& t = transform();
    Vec3 p = t.position();
    // A zero deadPos means no resting point is chosen yet. It is fixed once, straight below the
    // body; its height of -1 keeps it from looking unset on the next frame.
    if (deadPos == Vec3::zero()) deadPos = {p.x, -1.0f, p.z};
    // On the last frame the body is gone anyway; a spent timer must not push it away.
    const float step = timeDead > 0 ? dt / timeDead : (deadPos - p).magnitude();
    t.SetPosition(Vec3::MoveTowards(p, deadPos, step));
    if (timeDead > 0)
        timeDead -= dt;
    else if (!gameObject().destroyRequested())
        scene().Destroy(&gameObject());
}

void System_Unit::TargetUpkeep() {
    if (System_TargetFinde* finder = targetFinde.get()) {
        // The enemy check may remove the last listed enemy, and the ally test below then sees the
        // empty list in the same frame.
        if (!finder->enemyTarget.empty()) finder->CheckEnemyTarget();
        if (!finder->allyTarget.empty() && finder->enemyTarget.empty()) finder->CheckAllyTarget();
    }
    if (!aITarget) return;
    const TypeTarget kind = aITarget->typeTarget;
    // With no target, or once the targeted unit is dead, the body returns to its global target.
    if (kind == TypeTarget::none ||
        (kind == TypeTarget::unit && aITarget->target && aITarget->target->health <= 0))
        aITarget->FixedTarget(globalTarget.get());
}

// Ends one attack and arms the next: clearing takeDamage lets the next swing hit. With the factor
// of 20 from StartUnit, an attackSpeed of 0.1 gives a cooldown of 2 seconds.
void System_Unit::EndAttackAnimation() {
    if (System_Weapon* w = curWeapon.get()) {
        if (w->attackType == AttackType::melee) takeDamage = false;
        w->cooldown = w->weaponCharacteristics.attackSpeed * attackSpeedFactor;
    }
    if (animationController) animationController->SetAnimationBehaviour(AnimationBehaviour::Idle);
}

void System_Unit::Shoot() {
    System_Weapon* w = curWeapon.get();
    // While isShoot is set a shot is still pending, and a second release is refused.
    if (!w || w->attackType != AttackType::range || !aITarget || !aITarget->target || isShoot) return;
    Platform::Transform* aim = aITarget->targetTransform.get();
    const Platform::Prefab* shell = w->weaponCharacteristics.shell;
    if (!aim || !shell) return;
    Vec3 from = w->spawnShellPoint ? w->spawnShellPoint->position() : w->transform().position();
    Platform::GameObject* copy = scene().Instantiate(*shell, from, Platform::Quat::identity());
    // The projectile component is expected on the prefab's first child, not on its root.
    System_Shell* projectile = copy->transform().childCount() > 0
                                   ? copy->transform().GetChild(0)->gameObject().GetComponent<System_Shell>()
                                   : nullptr;
    // Pending only once something is on its way that can end it.
    if (!projectile) {
        scene().Destroy(copy);
        return;
    }
    isShoot = true;
    pendingShell_ = projectile;
    // Shooter and target are filled in before StartShell sends the projectile off, aimed 2 units
    // above the target's origin.
    projectile->unit = this;
    projectile->target = aITarget->target;
    projectile->StartShell(aim->position() + Vec3{0, 2, 0});
}

// Damage clears isShoot itself, so a newer shot may be pending when an older projectile ends.
// Comparing with pendingShell_ keeps the old one from releasing the new one.
void System_Unit::ReleaseShot(const System_Shell& shell) {
    if (pendingShell_.get() == &shell) isShoot = false;
}

void System_Unit::Damage() {
    if (!aITarget || !aITarget->target || !aITarget->targetTransform) return;
    System_Unit* target = aITarget->target.get();
    System_Weapon* w = curWeapon.get();
    if (w) w->PlayAudio(w->transform().position());
    // Three units are taken off the horizontal distance before the reach test: at 7 units apart, a
    // distanceAttack of 4 is enough.
    const float d = HorizontalDistance(transform().position(), aITarget->targetTransform->position()) - 3.0f;
    // The flag is set even if armour or distance stops the blow, so one swing gets one try until
    // EndAttackAnimation clears it.
    if (!takeDamage && w && w->attackType == AttackType::melee) {
        takeDamage = true;
        const float dmg = w->weaponCharacteristics.attack - target->armor;
        if (dmg > 0 && d <= distanceAttack) GetDamage(dmg, AttackType::melee);
    }
    if (isShoot) {
        // Cleared before the hit is worked out, so a pending shot counts once. Armour is
        // subtracted: attack 12 against armour 5 deals 7, and attack 5 or less deals nothing.
        isShoot = false;
        const float dmg = (w ? w->weaponCharacteristics.attack : 0.0f) - target->armor;
        if (dmg > 0 && d <= distanceAttack) GetDamage(dmg, AttackType::range);
    }
}

void System_Unit::GetDamage(float getDamage, AttackType attackType) {
    if (!aITarget) return;
    System_Unit* target = aITarget->target.get();
    if (!target) return;
    // Dodge is looked up by attack kind; buildings have none. The roll runs from 0 to 99 and
    // misses unless it is above v, so a dodge of 20 misses on the 21 values from 0 to 20.
    const int v = aITarget->typeTarget == TypeTarget::building ? 0 : target->dodge[static_cast<std::size_t>(attackType)];
    const int r = scene().random.RangeInclusive(0, 99);
    if (r <= v) return;
    target->SetHealth(target->health - getDamage);
    SpawnBloodSFX();
    if (target->health <= 0) {
        if (IUnitOwner* base = myBase.get()) {
            // The bonus is a fraction of the reward: 10 gold with a bonus of 0.5 pays 15.
            const float m = target->myReward;
            base->AddGold(m + m * base->GetRewardGoldBonus(), true);
        }
        // IsLocalPlayers is true only with a sceneManager, so the pointer needs no test of its
        // own.
        if (IsLocalPlayers()) {
            const Scriptables_Unit_Type* type = target->UnitType();
            sceneManager->SetKilledUnit(aITarget->targetTransform.get(), type ? type->unitClassName : std::string());
        }
    }
    // Experience follows the damage dealt, not the kill, and computer-run bases get none.
    if (IUnitOwner* base = myBase.get(); base && !base->GetAI()) base->AddExperience(numberUnitType, getDamage);
}

void System_Unit::SpawnBloodSFX() {
    if (!aITarget || !aITarget->target || !aITarget->targetTransform) return;
    const Platform::Prefab* blood = aITarget->target->effectBlood;
    if (!blood) return;
    // The burst is pulled back 0.75 units against the attacker's facing, so it shows on the near
    // side of the target, and is raised by 1.5.
    Vec3 p = aITarget->targetTransform->position() - transform().forward() * 0.75f;
    Platform::GameObject* copy = scene().Instantiate(*blood, p + Vec3{0, 1.5f, 0}, Platform::Quat::identity());
    copy->SetActive(true);
}

void System_Unit::Stop() {
    if (navMeshAgent) navMeshAgent->SetEnabled(false);
    if (animationController) animationController->SetAnimationBehaviour(AnimationBehaviour::Idle);
    SetEnabled(false);
}

void System_Unit::RemoveUnit() { scene().Destroy(&gameObject(), 1.0f); }

bool System_Unit::OwnerIsComputer() const { return myBase && myBase->GetAI(); }

float System_Unit::OwnerBonusAI() const { return myBase ? myBase->GetBonusAI() : 0.0f; }

// A pointer, because a body without a base has no income; null tells the race so. Otherwise the
// race changes the base's own value through it.
int* System_Unit::BaseIncome() { return thisBase ? &thisBase->Income() : nullptr; }

float* System_Unit::BaseIncomeStartTimer() { return thisBase ? &thisBase->IncomeStartTimer() : nullptr; }

// Points into the weapon component itself, so it must not be kept after that weapon is destroyed.
System_Weapon_Characteristics* System_Unit::CurrentWeapon() {
    System_Weapon* w = curWeapon.get();
    return w ? &w->weaponCharacteristics : nullptr;
}

void System_Unit::RemoveCurrentWeapon() {
    if (curWeapon) scene().Destroy(&curWeapon->gameObject());
}

// SetupWeapon stores the new weapon or shield on this body itself, so its return value isn't
// needed.
void System_Unit::CarryWeapon(const WeaponTemplate& weapon) {
    System_Weapon::SetupWeapon(weapon, *this, animationController ? animationController->animator.get() : nullptr);
}

void System_Unit::SetWeaponKind(WeaponType kind) {
    if (animationController) animationController->weaponType = kind;
}

// The names must match the events in the animation clips exactly; other names are ignored.
void System_Unit::OnAnimationEvent(std::string_view function) {
    if (function == "Damage")
        Damage();
    else if (function == "Shoot")
        Shoot();
    else if (function == "EndAttackAnimation")
        EndAttackAnimation();
}

}  // namespace Tarnwick::System
