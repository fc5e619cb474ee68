#pragma once
// Every body that fights or can be fought: bought units, base buildings and
// the menu showcase figure.
#include <array>
#include <memory>
#include <string_view>
#include <vector>

#include "catalogue/Scriptables_Unit_Race.h"
#include "platform/Animator.h"
#include "platform/Event.h"
#include "platform/Physics.h"
#include "platform/Renderer.h"
#include "platform/TransformRef.h"
#include "units/IBattleReferee.h"
#include "units/IUnitOwner.h"
#include "units/UnitTypes.h"

namespace Tarnwick::Platform {
class NavMeshAgent;
class NavMeshObstacle;
}  // namespace Tarnwick::Platform

namespace Tarnwick::System {

class System_Weapon;
class System_Animation_Controller;
class System_TargetFinde;
class System_AI_Target;
class System_Shell;

class System_Unit : public IRaceBody, public Platform::AnimationEventReceiver {
public:
    using ChangeHealth = Platform::Event<float>;

    System_Unit();
    ~System_Unit() override;

    Platform::Ref<IBattleReferee> sceneManager;
    Platform::Ref<Platform::SkinnedMeshRenderer> rootSkin;
    Platform::Ref<System_Animation_Controller> animationController;
    float timeDead = 3;
    std::vector<Scriptables_Unit_Race*> unitRaces;
    int numberTeam = 0;
    int numberUnitRace = 0;
    int numberUnitType = 0;
    float health = 0;
    ChangeHealth OnChangeHealth_Event;
    std::array<int, 2> dodge{0, 0};
    float timeCheckUnit = 0;
    float timeCheckUnitStart = 2.5f;
    bool iAmBuilding = false;
    Platform::Ref<Platform::GameObject> baseTerrain;
    Platform::Ref<Platform::GameObject> curRaceTerrain;
    Platform::Ref<IUnitOwner> thisBase;
    float armor = 0;
    Platform::Ref<System_Weapon> curWeapon;
    Platform::Ref<System_Weapon> curShield;
    bool takeDamage = false;
    bool isShoot = false;
    float attackSpeedFactor = 1;
    const Platform::Prefab* effectBlood = nullptr;
    Platform::Ref<IUnitOwner> myBase;
    std::vector<System_Ability_BonusStats> bonusStats;
    float myReward = 0;
    Platform::Ref<System_TargetFinde> targetFinde;
    float targetFindeRadius = 10;
    std::unique_ptr<System_AI_Target> aITarget;
    Platform::TransformRef globalTarget;
    float oldTargetFindeRadius = 0;
    float distanceAttack = 0;
    Platform::Ref<Platform::HighlightEffect> highlightEffect;
    std::array<Platform::Color, 2> teamColors{Platform::Color{0.2f, 0.45f, 1.0f, 1}, Platform::Color{1.0f, 0.25f, 0.2f, 1}};
    bool randonRace = false;
    bool randomTypeUnit = false;
    Platform::Ref<Platform::Rigidbody> thisRigidbody;
    Platform::Ref<Platform::Collider> thisCollider;
    Platform::Vec3 deadPos;
    Platform::Ref<Platform::NavMeshAgent> navMeshAgent;
    Platform::Ref<Platform::NavMeshObstacle> navMeshObstacle;
    // The relay's transform stream of a networked body; enabled on a network copy.
    Platform::Ref<Platform::Component> transformView;
    bool isDummy = false;

    void StartUnit();
    void SetupUnit();
    void SetupSkin(const std::string& skin);
    void SetNewUnit(int newNumberTeam, int newNumberRace, int newNumberType);
    // The owner's announcement of a network copy: any record with the three numbers.
    template <typename UnitDataRecord>
    void GetDataUnit(const UnitDataRecord& data) {
        SetNewUnit(data.numberTeam, data.numberUnitRace, data.numberUnitType);
    }
    void AddHealth(float count, bool plus);
    void Damage();
    void Shoot();
    // The projectile carrying the pending shot has arrived, hit or not, or vanished on
    // the way: the next release may shoot again.
    void ReleaseShot(const System_Shell& shell);
    void EndAttackAnimation();
    void GetDamage(float getDamage, AttackType attackType);
    void SpawnBloodSFX();
    void Stop();
    void RemoveUnit();
    // Health stream of a networked body: writes health into the stream value,
    // or takes the received value without raising the change event.
    void OnPhotonSerializeView(bool isWriting, float& streamValue);

    // Stores a new health and raises the change event: every write but the stream's.
    void SetHealth(float value) override;
    // Navigation speed, kept here while no agent is attached.
    float speed() const;
    void SetSpeed(float value) override;
    bool IsLocalPlayers() const;
    // The unit type record of this body, if its numbers are valid.
    const Scriptables_Unit_Type* UnitType() const;

    void OnAnimationEvent(std::string_view function) override;

protected:
    void Start() override;
    void Update() override;

private:
    // The race's view of this body while it sets it up.
    float GetHealth() const override { return health; }
    float GetSpeed() const override { return speed(); }
    float& Armor() override { return armor; }
    float& AttackSpeedFactor() override { return attackSpeedFactor; }
    float& MyReward() override { return myReward; }
    std::array<int, 2>& Dodge() override { return dodge; }
    float& DistanceAttack() override { return distanceAttack; }
    bool IsBuilding() const override { return iAmBuilding; }
    bool IsDummy() const override { return isDummy; }
    int NumberTeam() const override { return numberTeam; }
    int NumberUnitRace() const override { return numberUnitRace; }
    int NumberUnitType() const override { return numberUnitType; }
    bool OwnerIsComputer() const override;
    float OwnerBonusAI() const override;
    int* BaseIncome() override;
    float* BaseIncomeStartTimer() override;
    System_Weapon_Characteristics* CurrentWeapon() override;
    void RemoveCurrentWeapon() override;
    void CarryWeapon(const WeaponTemplate& weapon) override;
    void SetWeaponKind(WeaponType kind) override;

    void Sink(float dt);
    void TargetUpkeep();

    float speedWithoutAgent_ = 0;
    Platform::Ref<System_Shell> pendingShell_;
    // A network copy is made an enemy unit once: by the owner's data or by the fallback, whichever comes first.
    bool madeEnemyUnit_ = false;
};

}  // namespace Tarnwick::System
