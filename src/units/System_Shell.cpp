#include "units/System_Shell.h"

#include "account/Constants.h"
#include "units/System_AI_Target.h"
#include "units/System_Base_AttackPoint.h"
#include "units/System_Unit.h"

namespace Tarnwick::System {

using Platform::Vec3;

void System_Shell::Awake() { randomNextValue.SetClock(&scene()); }

// A projectile that never reached its zone must not hold its shooter's shot for good.
void System_Shell::OnDestroy() {
    if (System_Unit* shooter = unit.get()) shooter->ReleaseShot(*this);
}

Platform::GameObject& System_Shell::Root() const {
    Platform::Transform* parent = transform().parent();
    return parent ? parent->gameObject() : gameObject();
}

void System_Shell::StartShell(Vec3 aim) {
    if (Oskan::Constants::GetMobilePlatform() && thisLight) thisLight->castShadows = false;
    transform().LookAt(aim);
    if (Platform::Collider* zone = targetZone.get()) {
        zone->transform().SetPosition(aim);
        zone->SetEnabled(true);
    }
    if (thisRigidbody) thisRigidbody->AddForce(transform().forward() * (speed * 1000.0f));
    timeToTaraget = Vec3::Distance(transform().position(), aim) / (speed * 20.0f);
    scene().Destroy(&Root(), timeToTaraget + 5.0f);
    PlayRandomClip(scene(), audioPlayer, audioClips, randomNextValue, aim);
}

void System_Shell::OnTriggerEnter(Platform::Collider& other) {
    if (!targetZone || &other != targetZone.get()) return;
    if (thisRigidbody) thisRigidbody->velocity = Vec3::zero();
    if (thisLight) thisLight->SetEnabled(false);
    if (System_Unit* shooter = unit.get()) {
        if (shooter->aITarget && shooter->aITarget->targetTransform && shooter->aITarget->target == target)
            shooter->Damage();
        // Hit or not, the shot is over once it arrives.
        shooter->ReleaseShot(*this);
    }
    if (System_Base_AttackPoint* turret = attackPoint.get())
        if (turret->targetTransform && turret->target == target) turret->Damage();
    // Zone and body have served: the projectile stays put and only waits to be removed.
    targetZone->SetEnabled(false);
    if (auto* own = GetComponent<Platform::Collider>()) own->SetEnabled(false);
    if (hitDestroy)
        scene().Destroy(&gameObject(), 0.3f);
    else
        scene().Destroy(&Root(), 5.0f);
    if (explosion) explosion->Play();
}

}  // namespace Tarnwick::System
