#include "units/System_Unit.h"

#include "battle/SceneManager.h"
#include "battle/System_Base.h"
#include "platform/Navigation.h"
#include "units/System_AI_Target.h"
#include "units/System_Animation_Controller.h"
#include "units/System_TargetFinde.h"
#include "units/System_Weapon.h"

namespace Tarnwick::System {

System_Unit::System_Unit() = default;
System_Unit::~System_Unit() = default;

void System_Unit::Start() {
    if (!iAmBuilding) StartUnit();
    timeCheckUnit = timeCheckUnitStart;
}

void System_Unit::StartUnit() {
    Platform::GameObject* sm = scene().Find("SceneManager");
    sceneManager = sm ? sm->GetComponent<SceneManager>() : nullptr;
    thisRigidbody = GetComponent<Platform::Rigidbody>();
    // The body collider is the object's own; finder zones live on children.
    thisCollider = GetComponent<Platform::Collider>();
    if (!navMeshAgent) navMeshAgent = GetComponent<Platform::NavMeshAgent>();
    if (!navMeshObstacle) navMeshObstacle = GetComponent<Platform::NavMeshObstacle>();

    if (transformView && transformView->enabled()) {
        if (thisCollider) thisCollider->SetEnabled(false);
        if (thisRigidbody) thisRigidbody->useGravity = false;
    }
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
    if (randonRace) numberUnitRace = scene().random.Range(0, static_cast<int>(unitRaces.size()));
    if (randomTypeUnit && numberUnitRace >= 0 && numberUnitRace < static_cast<int>(unitRaces.size()))
        numberUnitType = scene().random.Range(0, static_cast<int>(unitRaces[static_cast<std::size_t>(numberUnitRace)]->unitTypes.size()));
    if (numberTeam != 0) SetupUnit();
}

void System_Unit::SetupUnit() {
    if (numberUnitRace < 0 || numberUnitRace >= static_cast<int>(unitRaces.size())) return;
    Scriptables_Unit_Race* race = unitRaces[static_cast<std::size_t>(numberUnitRace)];
    race->unit = this;
    if (iAmBuilding) {
        race->FixedTypeBase(bonusStats);
        if (thisBase) {
            thisBase->unitRace = race;
            thisBase->LevelUpBase(1);
        }
        if (baseTerrain) {
            Platform::Transform& place = baseTerrain->transform();
            baseTerrain->SetActive(false);
            if (curRaceTerrain) scene().Destroy(curRaceTerrain.get());
            curRaceTerrain = nullptr;
            if (race->baseTerrain)
                curRaceTerrain = scene().Instantiate(*race->baseTerrain, place.position(), place.rotation());
        }
    } else {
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

void System_Unit::AddHealth(float count, bool plus) { SetHealth(plus ? health + count : health - count); }

void System_Unit::SetHealth(float value) {
    health = value;
    OnChangeHealth_Event.Raise(health);
}

float System_Unit::speed() const { return navMeshAgent ? navMeshAgent->speed : speedWithoutAgent_; }

void System_Unit::SetSpeed(float value) {
    if (navMeshAgent)
        navMeshAgent->speed = value;
    else
        speedWithoutAgent_ = value;
}

bool System_Unit::IsLocalPlayers() const { return sceneManager && numberTeam == sceneManager->playerNumber + 1; }

}  // namespace Tarnwick::System
