/*
 * Drives one base through a battle: gold, income, the unit queue, building levels and the
 * computer's decisions. SetupUser and SetupBase prepare it in that order; from then on FixedUpdate
 * runs the timers while Update clears dead units and lets the computer buy. An order goes from
 * OnBuyUnit, which takes the gold, through ProcessQueue to SpawnUnit, and a level goes from
 * LevelUpBase through ProcessUpgrade to UpgradeBase. lvlBase_ is the level ordered and realLvl_
 * the level built, so the two differ while construction runs.
 */
#include "battle/System_Base.h"

#include <algorithm>

#include "battle/SceneManager.h"
#include "battle/UI_Manager.h"
#include "units/System_Base_AttackPoint.h"
#include "units/System_Base_Components.h"
#include "units/System_Unit.h"

namespace Tarnwick::System {

System_Base::System_Base() : thisUser(std::make_shared<DB::DB_User>()) {}
System_Base::~System_Base() = default;

std::string& System_Base::DoubleGoldAccount() {
    // The name is returned by reference to a single static string, so a change made through it
    // applies to all bases.
    static std::string name = "qyldun4";
    return name;
}

int System_Base::GroupCapForLevel(int level) {
    if (level == 3) return 20;
    if (level == 2) return 13;
    return 7;
}

const Scriptables_Unit_Type* System_Base::BaseRecord() const {
    // A race set directly on the base wins over the building's race number. GetDataBase uses this
    // to show the opponent's race.
    if (unitRace) return unitRace->raceBace;
    const System_Unit* b = thisBase.get();
    if (!b || b->numberUnitRace < 0 || b->numberUnitRace >= static_cast<int>(b->unitRaces.size())) return nullptr;
    return b->unitRaces[static_cast<std::size_t>(b->numberUnitRace)]->raceBace;
}

const Scriptables_Unit_Type* System_Base::UnitTypeRecord(int numberUnit) const {
    const System_Unit* b = thisBase.get();
    const Scriptables_Unit_Race* race = unitRace;
    if (!race && b && b->numberUnitRace >= 0 && b->numberUnitRace < static_cast<int>(b->unitRaces.size()))
        race = b->unitRaces[static_cast<std::size_t>(b->numberUnitRace)];
    if (!race || numberUnit < 0 || numberUnit >= static_cast<int>(race->unitTypes.size())) return nullptr;
    return race->unitTypes[static_cast<std::size_t>(numberUnit)];
}

System_Base* System_Base::Of(const System_Unit* building) {
    // Null comes back both for no building and for an owner of another type.
    return building ? dynamic_cast<System_Base*>(building->thisBase.get()) : nullptr;
}

void System_Base::AddExperience(int numberUnitType, float damage) {
    // These totals decide the loser in TimeEndGame and the payout in EndGame. Damage with an
    // unknown unit type still counts for the base.
    totalExperienceBase += damage;
    if (numberUnitType >= 0 && numberUnitType < static_cast<int>(totalExperienceUnits.size()))
        totalExperienceUnits[static_cast<std::size_t>(numberUnitType)] += damage;
}

void System_Base::AddToUnitGroup(System_Unit& unit) { unitGroup.emplace_back(&unit); }

bool System_Base::InOnlineBattle() const {
    const SceneManager* sm = sceneManager.get();
    return sm && sm->typeGame == TypeGame::multyPlayer;
}

void System_Base::AddGold(float count, bool plus) {
    // Doubling applies to gold received, not to gold spent.
    if (plus && thisUser && thisUser->userName == DoubleGoldAccount()) count *= 2;
    // There is no lower limit here, so buyers compare the price with gold_ before they call.
    gold_ = plus ? gold_ + count : gold_ - count;
    OnChangeGold_Event.Raise(gold_);
}

void System_Base::SetupUser(std::shared_ptr<DB::DB_User> curUser) {
    thisUser = std::move(curUser);
    // A missing profile becomes a blank one, so the code below can use thisUser without a check.
    if (!thisUser) thisUser = std::make_shared<DB::DB_User>();
    if (thisBase) thisBase->numberUnitRace = thisUser->lastSelectRace;
    levelRace = thisUser->GetLevelRace(thisUser->lastSelectRace);
}

void System_Base::SetupBase() {
    timerQueuePurchase = kQueueIdle;
    curAIBehavior = nullptr;
    // The first behaviour of the matching complexity is taken. If none matches the pointer stays
    // null, and the computer then raises building levels but buys no units.
    for (const Scriptables_AI_Behavior* b : aIBehaviors)
        if (b && b->aIComplexity == aIComplexity) {
            curAIBehavior = b;
            break;
        }
    // Index 0 marks an empty ability slot, and -1 asks for the base's own abilities. The list is
    // extended, not replaced, so a second call on the same base would add the bonuses again.
    if (levelRace && thisBase)
        for (int index : levelRace->baseLevel.numbersAbility)
            if (index != 0) thisBase->bonusStats.push_back(GetUserBonus(-1, index));
    ChangeLevelBase(0);
    if (thisBase) thisBase->StartUnit();
}

void System_Base::ActiveBase(bool isActive) {
    startIncom = isActive;
    // Activation starts a full interval, so the first income does not arrive at once.
    if (isActive) incomeTimer = incomeStartTimer;
    for (auto& t : attackPoints)
        if (t) t->SetEnabled(isActive);
}

int System_Base::BusyDelta(int numberUnit, int delta) {
    UI::UI_Manager* hud = uIManager.get();
    UI::UI_Button_Busy* busy = hud ? hud->UnitBusy(numberUnit) : nullptr;
    // Without a HUD no count is kept and 0 is returned; orders themselves do not depend on it.
    if (!busy) return 0;
    busy->countBusy += delta;
    return busy->countBusy;
}

void System_Base::OnBuyUnit(int buyNumberUnit) {
    const Scriptables_Unit_Type* type = UnitTypeRecord(buyNumberUnit);
    if (!type) return;
    int price = type->priceGold;
    // Discounts are applied one after another to the reduced price, with fractions cut off. A
    // price of 100 with 0.25 and 0.5 goes to 75, then loses 37 and ends at 38.
    for (const auto& b : GetCurrentBonus(buyNumberUnit, TypeStats::priceGold))
        price -= static_cast<int>(b.statBonus.countStats * static_cast<float>(price));
    if (gold_ < static_cast<float>(price)) return;
    AddGold(static_cast<float>(price), false);
    float time = type->timePurchase;
    for (const auto& b : GetCurrentBonus(buyNumberUnit, TypeStats::timePurchase)) time -= b.statBonus.countStats * time;
    // The order keeps its own time and the gold actually charged, because CancelQueueUnits refunds
    // that amount and not the list price.
    queuePurchasesList.push_back({buyNumberUnit, time, static_cast<float>(price)});
    BusyDelta(buyNumberUnit, +1);
}

void System_Base::SpawnUnit(int numberNewUnit) {
    System_Unit* building = thisBase.get();
    if (!unitObject || !building) return;
    // Without a spawn point the unit appears at the base itself.
    Platform::Vec3 at = spawnUnitPoint ? spawnUnitPoint->position() : transform().position();
    Platform::GameObject* obj = scene().Instantiate(*unitObject, at, Platform::Quat::identity());
    if (building->globalTarget) {
        Platform::Vec3 aim = building->globalTarget->position();
        // The target's height is replaced by the unit's own, so it turns sideways without tilting
        // up or down.
        obj->transform().LookAt({aim.x, at.y, aim.z});
    }
    System_Unit* u = obj->GetComponent<System_Unit>();
    if (!u) return;
    u->timeDead = building->timeDead;
    u->unitRaces = building->unitRaces;
    u->numberTeam = building->numberTeam;
    u->globalTarget = building->globalTarget;
    u->myBase = this;
    u->numberUnitRace = building->numberUnitRace;
    u->numberUnitType = numberNewUnit;

    SceneManager* sm = sceneManager.get();
    // Teams count from 1 and seats from 0, so seat 0 owns team 1. Purchases of the other side are
    // not announced.
    if (sm && sm->playerNumber + 1 == building->numberTeam)
        if (const Scriptables_Unit_Type* type = UnitTypeRecord(numberNewUnit)) sm->SetBuyUnit(type->unitClassName);

    // Units learn from the owner's record of their own race.
    if (thisUser)
        if (DB::DB_User_LevelUnit_Race* record = thisUser->GetLevelRace(u->numberUnitRace))
            if (DB::DB_User_LevelUnit_Type* entry = record->GetLevelCurrentUnit(numberNewUnit))
                for (int index : entry->numbersAbility)
                    if (index != 0) u->bonusStats.push_back(GetUserBonus(numberNewUnit, index));

    unitGroup.emplace_back(u);
    // The object is activated after its fields and bonuses are filled, so it does not start with
    // half of its data.
    obj->SetActive(true);
    SetUnitGroupCount(static_cast<int>(unitGroup.size()), unitGroupCountMax_);
    // This takes back the count that OnBuyUnit added for the order.
    BusyDelta(numberNewUnit, -1);
}

void System_Base::LevelUpBase(int curLevel) {
    const Scriptables_Unit_Type* record = BaseRecord();
    if (!record) return;
    // A level without a building model cannot be built, so it is not sold either.
    if (curLevel < 1 || curLevel > static_cast<int>(record->prefabsBases.size())) return;
    // Price and time grow with the present level: going from 1 to 2 costs one price, from 2 to 3
    // two. Both are worked out before ChangeLevelBase, which raises the factor they use.
    if (lvlBase_ > 0 && gold_ >= static_cast<float>(record->priceGold * lvlBase_)) {
        timerQueuePurchaseBase = record->timePurchase * static_cast<float>(lvlBase_);
        AddGold(static_cast<float>(record->priceGold * lvlBase_), false);
        ChangeLevelBase(curLevel);
    } else if (lvlBase_ == 0) {
        // The first building is free. Its tiny timer is not zero, so ProcessUpgrade sees it and
        // builds on the next physics step.
        ChangeLevelBase(curLevel);
        timerQueuePurchaseBase = 0.01f;
    }
}

void System_Base::UpgradeBase(int newLevel) {
    const Scriptables_Unit_Type* record = BaseRecord();
    if (!record || newLevel < 1 || newLevel > static_cast<int>(record->prefabsBases.size())) return;
    // The built level is set after the checks, so a refused level changes nothing.
    SetRealLevelBase(newLevel);

    if (curBasePrefab) scene().Destroy(curBasePrefab.get());
    Platform::Quat facing = transform().rotation();
    if (thisBase && thisBase->globalTarget) {
        Platform::Vec3 from = transform().position(), to = thisBase->globalTarget->position();
        // The height difference is left out so that the building stands upright while facing the
        // enemy.
        facing = Platform::Quat::LookRotation({to.x - from.x, 0, to.z - from.z});
    }
    const Platform::Prefab* model = record->prefabsBases[static_cast<std::size_t>(newLevel - 1)];
    Platform::GameObject* built = model ? scene().Instantiate(*model, transform().position(), facing, &transform()) : nullptr;
    curBasePrefab = built;
    baseComponents = built ? built->GetComponentInChildren<System_Base_Components>(true) : nullptr;
    // The old points belong to the model just destroyed, so the list is rebuilt from the new one.
    attackPoints.clear();
    if (baseComponents)
        for (auto& t : baseComponents->attackPoints)
            if (t) {
                t->myBase = this;
                attackPoints.push_back(t);
            }

    // With a record health of 1000, level 1 gives a maximum of 1500 and level 2 gives 2500.
    maxHealth = record->health * static_cast<float>(newLevel) + 500.0f;
    if (System_Unit* b = thisBase.get()) {
        // Health is added to the present value, so damage already taken is not healed away by a
        // new level.
        b->SetHealth(b->health + record->health);
        b->armor += record->armor;
        b->attackSpeedFactor -= record->attackSpeedFactor;
    }
    SetUnitGroupCount(static_cast<int>(unitGroup.size()), GroupCapForLevel(lvlBase_));
    OnChangeLevel_Event.Raise(lvlBase_);
}

void System_Base::CancelQueueUnits() {
    for (const QueuePurchase& order : queuePurchasesList) {
        // Counter and gold are both restored for each waiting order before the list is emptied.
        BusyDelta(order.numberUnit, -1);
        AddGold(order.chargedGold, true);
    }
    queuePurchasesList.clear();
    // Without this reset, the next order would inherit the time left from a cancelled one.
    timerQueuePurchase = kQueueIdle;
}

const std::vector<System_Abilities>* System_Base::LearningSteps(int numberUnit) const {
    if (numberUnit == -1) {
        const Scriptables_Unit_Type* record = BaseRecord();
        return record ? &record->abilities : nullptr;
    }
    const Scriptables_Unit_Type* type = UnitTypeRecord(numberUnit);
    return type ? &type->abilities : nullptr;
}

System_Ability_BonusStats System_Base::GetUserBonus(int numberUnit, int indexBonus) const {
    const System_Ability_BonusStats* found = nullptr;
    // The search does not stop at a match, so if an index occurs twice the last one counts. An
    // unknown index returns a default bonus.
    if (const auto* steps = LearningSteps(numberUnit))
        for (const auto& step : *steps)
            for (const auto& alternative : step.bonusStats)
                if (alternative.indexAbility == indexBonus) found = &alternative;
    return found ? *found : System_Ability_BonusStats{};
}

const DB::DB_User_LevelUnit_Type* System_Base::LearnedEntry(int numberUnit) const {
    if (!levelRace) return nullptr;
    // As in LearningSteps, -1 means the base rather than a unit type.
    if (numberUnit == -1) return &levelRace->baseLevel;
    return levelRace->GetLevelCurrentUnit(numberUnit);
}

std::vector<System_Ability_BonusStats> System_Base::GetCurrentBonus(int numberUnit, TypeStats typeStats) const {
    std::vector<System_Ability_BonusStats> kept;
    const DB::DB_User_LevelUnit_Type* entry = LearnedEntry(numberUnit);
    if (!entry) return kept;
    for (int index : entry->numbersAbility) {
        if (index == 0) continue;
        System_Ability_BonusStats b = GetUserBonus(numberUnit, index);
        // An index the catalogue does not know has no effect.
        if (b.hasStatBonus && b.statBonus.typeStats == typeStats) kept.push_back(std::move(b));
    }
    return kept;
}

void System_Base::SetUnitGroupCount(int curCount, int maxCount) {
    unitGroupCount_ = curCount;
    unitGroupCountMax_ = maxCount;
    // Listeners receive count and limit together, so callers that change one pass the other along
    // unchanged.
    OnChangeUnitGroupCount_Event.Raise(curCount, maxCount);
}

void System_Base::SetRealLevelBase(int level) {
    realLvl_ = level;
    OnChangeRealLevel_Event.Raise(level);
}

void System_Base::ChangeLevelBase(int level) {
    lvlBase_ = level;
    OnChangeLevel_Event.Raise(level);
}

void System_Base::SetBonusAI() {
    // Units take their statistics times (1 + bonusAI): a weakening bonus stops doubling
    // before that factor would reach zero, so no unit is bought dead and turrets still hurt.
    if (bonusAI >= 0 || bonusAI * 2 > -1) bonusAI *= 2;
    // The gift grows with the built level, 2500 gold per level, and is zero before the first
    // building stands.
    AddGold(static_cast<float>(realLvl_ * 2500), true);
}

void System_Base::FixedUpdate() {
    const float dt = scene().time.fixedDeltaTime;
    ProcessIncome(dt);
    ProcessQueue(dt);
    ProcessUpgrade(dt);
    if (aI) ProcessBonusAI(dt);
}

void System_Base::ProcessIncome(float dt) {
    if (!startIncom) return;
    if (incomeTimer <= 0) {
        // Income is multiplied by the built level, so an upgrade still under construction pays
        // nothing extra: an income of 10 at level 2 brings 20.
        AddGold(static_cast<float>(income * realLvl_), true);
        incomeTimer = incomeStartTimer;
    } else {
        incomeTimer -= dt;
    }
}

void System_Base::ProcessQueue(float dt) {
    // A full group halts the timer as well, and the oldest order goes on from where it stopped
    // once a place is free.
    if (unitGroupCount_ >= unitGroupCountMax_ || queuePurchasesList.empty()) return;
    QueuePurchase& oldest = queuePurchasesList.front();
    // The idle mark means that no order is being counted down, so the time is loaded once per
    // order.
    if (timerQueuePurchase == kQueueIdle) timerQueuePurchase = oldest.timerQueuePurchase;
    if (timerQueuePurchase <= 0) {
        // The number is copied because erasing the order ends the life of the reference.
        int n = oldest.numberUnit;
        lastBuyNumberUnit_ = n;
        SpawnUnit(n);
        queuePurchasesList.erase(queuePurchasesList.begin());
        timerQueuePurchase = kQueueIdle;
        return;
    }
    timerQueuePurchase -= dt;
    if (uIManager)
        if (UI::UI_Button_Busy* busy = uIManager->UnitBusy(oldest.numberUnit))
            if (const Scriptables_Unit_Type* type = UnitTypeRecord(oldest.numberUnit))
                busy->timer = type->timePurchase != 0 ? timerQueuePurchase / type->timePurchase : 0;
}

void System_Base::ProcessUpgrade(float dt) {
    // Zero means that nothing is being built.
    if (timerQueuePurchaseBase == 0) return;
    UI::UI_Button_Busy* busy = uIManager ? uIManager->BuildingBusy() : nullptr;
    // Building finishes with up to a second left on the timer, which also lets the 0.01 of the
    // first level complete at once.
    if (timerQueuePurchaseBase <= 1) {
        UpgradeBase(lvlBase_);
        timerQueuePurchaseBase = 0;
        if (busy) busy->countBusy = 0;
        return;
    }
    timerQueuePurchaseBase -= dt;
    if (busy) {
        busy->countBusy = 1;
        const Scriptables_Unit_Type* record = BaseRecord();
        // The ordered level was already raised, so one is taken off to get back the factor
        // LevelUpBase used. For the first level the whole is 0 and the division is avoided.
        float whole = record ? record->timePurchase * static_cast<float>(lvlBase_ - 1) : 0;
        busy->timer = whole != 0 ? timerQueuePurchaseBase / whole : 0;
    }
}

void System_Base::ProcessBonusAI(float dt) {
    if (bonusTimerAI <= 0) {
        SetBonusAI();
        bonusTimerAI = bonusTimerAIStart;
    } else {
        bonusTimerAI -= dt;
    }
}

void System_Base::SweepDeadUnit() {
    // AddToUnitGroup does not update the count, so the list can be longer than it; the smaller of
    // the two bounds the search, and a negative count is treated as zero.
    std::size_t limit = std::min(unitGroup.size(), static_cast<std::size_t>(std::max(unitGroupCount_, 0)));
    for (std::size_t i = 0; i < limit; ++i) {
        System_Unit* u = unitGroup[i].get();
        // A unit already freed counts as dead.
        if (!u || u->health <= 0) {
            unitGroup.erase(unitGroup.begin() + static_cast<std::ptrdiff_t>(i));
            SetUnitGroupCount(static_cast<int>(unitGroup.size()), unitGroupCountMax_);
            // One entry is removed per call, since the erase shifts those behind it. Further dead
            // units go in the following frames.
            return;
        }
    }
}

void System_Base::UpdateAI() {
    // The computer orders when its queue is empty and the group has room, so it has at most one
    // order of its own waiting.
    if (curAIBehavior && unitGroupCount_ < unitGroupCountMax_ && queuePurchasesList.empty()) {
        const auto& order = curAIBehavior->procedurePurchasingUnits;
        const int n = static_cast<int>(order.size());
        int p = curNumPurchasingUnits;
        if (n >= 2 && p >= 0 && p < n && gold_ >= static_cast<float>(order[static_cast<std::size_t>(p)])) {
            p += 1;
            if (p == n - 1) p = 0;
            curNumPurchasingUnits = p;
            OnBuyUnit(order[static_cast<std::size_t>(p)]);
        }
    }
    // At level 0 the needed gold is 0, so the computer starts its free first building right away.
    // The next levels need one and two prices, and at level 3 it stops.
    if (const Scriptables_Unit_Type* record = BaseRecord())
        if (lvlBase_ <= 2 && gold_ >= static_cast<float>(record->priceGold * lvlBase_)) LevelUpBase(lvlBase_ + 1);
}

void System_Base::Update() {
    // Dead units are cleared first, so the button state and the computer's choice below work with
    // the place just freed.
    SweepDeadUnit();
    if (uIManager) uIManager->ButtonsBusy(static_cast<int>(unitGroup.size()) == unitGroupCountMax_);
    if (aI) UpdateAI();
    if (SceneManager* sm = sceneManager.get())
        if (sm->typeGame == TypeGame::multyPlayer && sm->startGame) sm->SendDataBase();
}

}  // namespace Tarnwick::System
