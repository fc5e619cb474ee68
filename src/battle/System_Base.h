/*
 * Declares the component that keeps one side's battle state and announces changes through events.
 * UI_Manager subscribes to gold, group count and level on the player's base and to the real level
 * on the enemy's, and sends orders back through OnBuyUnit, LevelUpBase and CancelQueueUnits. Unit
 * code reaches the same object through the IUnitOwner overrides. Gold, group counts and levels are
 * private behind plain getters, while most other state is public and is read directly, so a change
 * to one of those fields raises no event by itself.
 */
#pragma once
// One side's economy in a battle: gold, income, purchase queue, unit group,
// levels and the timed upgrade, and the computer opponent's decisions.
#include <array>
#include <memory>
#include <vector>

#include "account/DB_User.h"
#include "catalogue/Scriptables_AI_Behavior.h"
#include "catalogue/Scriptables_Unit_Race.h"
#include "platform/Scene.h"
#include "platform/TransformRef.h"
#include "units/IUnitOwner.h"

namespace Tarnwick {
class SceneManager;
}
namespace Tarnwick::UI {
class UI_Manager;
}

namespace Tarnwick::System {

// Forward declarations are enough here because the header uses these types only through Ref and
// pointers.
class System_Unit;
class System_Base_Components;
class System_Base_AttackPoint;

// One waiting order: which unit type, its timer, and the gold to return.
struct QueuePurchase {
    int numberUnit = 0;
    float timerQueuePurchase = 0;
    // What the order cost, bonuses applied; a cancellation gives back this, not the list price.
    float chargedGold = 0;
};

class System_Base : public IUnitOwner {
public:
    using ChangeGold = Platform::Event<float>;
    using ChangeUnitGroupCount = Platform::Event<int, int>;
    using ChangeRealLevel = Platform::Event<int>;
    using ChangeLevel = Platform::Event<int>;

    // Starting value of timerQueuePurchase. It lies well below zero, so it differs from a
    // countdown that has just reached 0.
    static constexpr float kQueueIdle = -10.0f;

    System_Base();
    ~System_Base() override;

    Platform::Ref<SceneManager> sceneManager;
    // Shared ownership keeps the account alive while the base holds it; GetThisUser hands out a
    // bare pointer that does not.
    std::shared_ptr<DB::DB_User> thisUser;
    DB::DB_User_LevelUnit_Race* levelRace = nullptr;
    float totalExperienceBase = 0;
    // Five slots, so a unit number used as an index here must stay within 0 to 4.
    std::array<float, 5> totalExperienceUnits{};
    float bonusAI = 0;
    float bonusTimerAI = 150;
    float bonusTimerAIStart = 150;
    // This side's building. UI_Manager ends the battle when its health is 0 or less.
    Platform::Ref<System_Unit> thisBase;
    bool startIncom = false;
    float incomeTimer = 0;
    // Length of one income period. The HUD shows incomeTimer divided by this, so 15 of 30 fills
    // half the icon, and 0 shows an empty one.
    float incomeStartTimer = 30;
    int income = 25;
    Platform::TransformRef spawnUnitPoint;
    Platform::Ref<System_Unit> enemyBase;
    Platform::Ref<System_Base_Components> baseComponents;
    std::vector<Platform::Ref<System_Base_AttackPoint>> attackPoints;
    // Null until a race is set. UI_Manager then falls back on the race number stored in the
    // building.
    Scriptables_Unit_Race* unitRace = nullptr;
    const Platform::Prefab* unitObject = nullptr;
    std::vector<Platform::Ref<System_Unit>> unitGroup;
    std::vector<QueuePurchase> queuePurchasesList;
    float timerQueuePurchase = kQueueIdle;
    // Zero means that no base upgrade is running; CancelQueueBase and UI_Manager both rely on
    // that.
    float timerQueuePurchaseBase = 0;
    Platform::Ref<Platform::GameObject> curBasePrefab;
    Platform::Ref<UI::UI_Manager> uIManager;
    // Divisor of the enemy health bar; while it is 0 the bar stays empty.
    float maxHealth = 0;
    bool aI = false;
    AIComplexity aIComplexity = AIComplexity::easy;
    std::vector<const Scriptables_AI_Behavior*> aIBehaviors;
    // May be null, in which case GetRewardGoldBonus answers 0.
    const Scriptables_AI_Behavior* curAIBehavior = nullptr;
    int curNumPurchasingUnits = 0;

    ChangeGold OnChangeGold_Event;
    ChangeUnitGroupCount OnChangeUnitGroupCount_Event;
    ChangeRealLevel OnChangeRealLevel_Event;
    ChangeLevel OnChangeLevel_Event;

    // The account whose gains count twice; a setting of the game.
    static std::string& DoubleGoldAccount();

    void AddGold(float count, bool plus) override;
    void SetupUser(std::shared_ptr<DB::DB_User> curUser);
    void SetupBase();
    void ActiveBase(bool isActive);
    void OnBuyUnit(int buyNumberUnit);
    void SpawnUnit(int numberNewUnit);
    void LevelUpBase(int curLevel) override;
    void UpgradeBase(int newLevel);
    void CancelQueueUnits();
    // Clears the timer only; gold and levels are not touched here.
    void CancelQueueBase() { timerQueuePurchaseBase = 0; }
    System_Ability_BonusStats GetUserBonus(int numberUnit, int indexBonus) const override;
    // UI_Manager applies each returned entry in turn to a running price or time, so an empty list
    // leaves the list value as it is.
    std::vector<System_Ability_BonusStats> GetCurrentBonus(int numberUnit, TypeStats typeStats) const override;
    void SetUnitGroupCount(int curCount, int maxCount);
    void SetRealLevelBase(int level);
    void ChangeLevelBase(int level);
    void SetBonusAI();

    float gold() const { return gold_; }
    int unitGroupCount() const { return unitGroupCount_; }
    int unitGroupCountMax() const { return unitGroupCountMax_; }
    int realLvl() const { return realLvl_; }
    int lvlBase() const { return lvlBase_; }
    int lastBuyNumberUnit() const { return lastBuyNumberUnit_; }

    // Cap of the unit group for a level: 3 → 20, 2 → 13, any other → 7.
    static int GroupCapForLevel(int level);
    // The race's base record, or null before the building has its race.
    const Scriptables_Unit_Type* BaseRecord() const;
    // A null result marks a number without a unit type; UI_Manager uses this to ignore such number
    // keys.
    const Scriptables_Unit_Type* UnitTypeRecord(int numberUnit) const;
    // The base a building belongs to, or null.
    static System_Base* Of(const System_Unit* building);

    // What the unit code asks of its base.
    void AddExperience(int numberUnitType, float damage) override;
    bool GetAI() const override { return aI; }
    float GetBonusAI() const override { return bonusAI; }
    float GetRewardGoldBonus() const override { return curAIBehavior ? curAIBehavior->rewardGoldBonus : 0.0f; }
    DB::DB_User* GetThisUser() const override { return thisUser.get(); }
    void AddToUnitGroup(System_Unit& unit) override;
    bool InOnlineBattle() const override;
    System_Unit* GetThisBase() const override { return thisBase.get(); }
    System_Base_Components* GetBaseComponents() const override { return baseComponents.get(); }
    const std::vector<Platform::Ref<System_Base_AttackPoint>>& GetAttackPoints() const override { return attackPoints; }
    void SetUnitRace(Scriptables_Unit_Race* race) override { unitRace = race; }
    // Returns a reference, so callers change the income in place and no event is raised.
    int& Income() override { return income; }
    float& IncomeStartTimer() override { return incomeStartTimer; }

protected:
    void FixedUpdate() override;
    void Update() override;

private:
    void ProcessIncome(float dt);
    void ProcessQueue(float dt);
    void ProcessUpgrade(float dt);
    void ProcessBonusAI(float dt);
    void SweepDeadUnit();
    void UpdateAI();
    const std::vector<System_Abilities>* LearningSteps(int numberUnit) const;
    const DB::DB_User_LevelUnit_Type* LearnedEntry(int numberUnit) const;
    int BusyDelta(int numberUnit, int delta);

    float gold_ = 0;
    int unitGroupCount_ = 0;
    int unitGroupCountMax_ = 0;
    // At 3 the HUD hides the upgrade button.
    int realLvl_ = 0;
    // While an upgrade is running, UI_Manager takes one off this level to work out the upgrade
    // price.
    int lvlBase_ = 0;
    int lastBuyNumberUnit_ = 0;
};

}  // namespace Tarnwick::System
