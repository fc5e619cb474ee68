/*
 * Connects the battle HUD to the player's base and the enemy's. SetupBase subscribes to a base's
 * events and draws its current values, after which gold, unit count, health and level labels
 * follow the events. Update polls what has no event: the income icon, the match clock, price
 * colours and the end of the battle. Buttons and number keys go the other way, as orders to the
 * base. Both bases and most widgets may be missing, so methods test them before use.
 */
#include "battle/UI_Manager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "account/Constants.h"
#include "account/GameManager.h"
#include "battle/SceneManager.h"
#include "battle/System_Base.h"
#include "input/Input_Transmitting.h"
#include "units/System_Unit.h"

namespace Tarnwick::UI {

using Platform::FormatFloat;
using System::System_Base;

namespace {
std::size_t Language() { return Oskan::Constants::language == 1 ? 1u : 0u; }
}  // namespace

void UI_Manager::FindGameManager() {
    if (Platform::GameObject* o = scene().Find("GameManager")) gameManager = o->GetComponent<GameManager>();
}

void UI_Manager::Awake() {
    FindGameManager();
    // The handler captures this object and the event is static, so the subscription has to be
    // dropped in OnDestroy, or a key press would call into a destroyed manager.
    numberKeySubscription_ = Input::Input_Transmitting::OnChangeNumberKey_Event.Subscribe([this](int n) { BuyUnitInput(n); });
    if (surrenderButton)
        surrenderSubscription_ = surrenderButton->onClick.Subscribe([this] { OnSurrender(); });
}

// Releases each handler that captures this object, before the object goes away.
void UI_Manager::OnDestroy() {
    numberKeySubscription_.Reset();
    surrenderSubscription_.Reset();
    baseSubscriptions_.Clear();
    enemySubscriptions_.Clear();
    editorListeners.Clear();
}

// Gives null for a number without a button, for an empty slot and for a button without a marker,
// so callers need one test only.
UI_Button_Busy* UI_Manager::UnitBusy(int numberUnit) const {
    if (numberUnit < 0 || numberUnit >= static_cast<int>(buttonUnits.size())) return nullptr;
    UI_Button* b = buttonUnits[static_cast<std::size_t>(numberUnit)].get();
    return b ? b->buttonBusy.get() : nullptr;
}

// Prefers the race set on the base; before that it looks up the building's race number in its own
// list. Null means that neither is known yet.
const Scriptables_Unit_Race* UI_Manager::PlayerRace() const {
    const System_Base* base = playerBase.get();
    if (!base) return nullptr;
    if (base->unitRace) return base->unitRace;
    const System::System_Unit* b = base->thisBase.get();
    if (!b || b->numberUnitRace < 0 || b->numberUnitRace >= static_cast<int>(b->unitRaces.size())) return nullptr;
    return b->unitRaces[static_cast<std::size_t>(b->numberUnitRace)];
}

void UI_Manager::SetupBase(System_Base* curBase) {
    // Old subscriptions go first, since a second call would otherwise leave the previous base
    // still writing to the labels. A null base also detaches the enemy.
    baseSubscriptions_.Clear();
    playerBase = curBase;
    if (!curBase) {
        SetupEnemyBase(nullptr);
        return;
    }
    baseSubscriptions_.Add(curBase->OnChangeGold_Event.Subscribe([this](float g) { ChangeGold(g); }));
    baseSubscriptions_.Add(curBase->OnChangeUnitGroupCount_Event.Subscribe([this](int c, int m) { ChangeUnitGroupCount(c, m); }));
    baseSubscriptions_.Add(curBase->OnChangeLevel_Event.Subscribe([this](int l) { ChangeLevelBase(l); }));
    if (System::System_Unit* building = curBase->thisBase.get())
        baseSubscriptions_.Add(building->OnChangeHealth_Event.Subscribe([this](float h) { ChangeHealth(h); }));
    // Events report only later changes, so the present values are drawn by hand once.
    ChangeGold(curBase->gold());
    ChangeUnitGroupCount(curBase->unitGroupCount(), curBase->unitGroupCountMax());
    ChangeLevelBase(0);
    if (curBase->thisBase) ChangeHealth(curBase->thisBase->health);
    System::System_Unit* enemyBuilding = curBase->enemyBase.get();
    // The enemy is found through its building; with no building, Of gives null and the enemy side
    // is detached.
    SetupEnemyBase(System_Base::Of(enemyBuilding));
}

// The enemy has a separate set of subscriptions, so it can be replaced without disturbing those of
// the player's base.
void UI_Manager::SetupEnemyBase(System_Base* curBase) {
    enemySubscriptions_.Clear();
    enemyBase = curBase;
    if (!curBase) return;
    if (System::System_Unit* building = curBase->thisBase.get())
        enemySubscriptions_.Add(building->OnChangeHealth_Event.Subscribe([this](float h) { ChangeHealthEnemyBase(h); }));
    enemySubscriptions_.Add(curBase->OnChangeRealLevel_Event.Subscribe([this](int l) { ChangeLevelEnemyBase(l); }));
}

void UI_Manager::Update() {
    // The GameManager object may appear after Awake, so the search is repeated until it succeeds.
    if (!gameManager) FindGameManager();
    if (System_Base* base = playerBase.get(); base && iconIncom)
        iconIncom->SetFillAmount(base->incomeStartTimer != 0 ? base->incomeTimer / base->incomeStartTimer : 0);
    SceneManager* sm = sceneManager.get();
    // A result is looked for only while startGame is set.
    if (sm && sm->startGame) EndDecision();
    if (timeBattleText) {
        // The clock is shown only in a multiplayer battle that has a network manager; otherwise
        // its object is switched off.
        if (sm && sm->typeGame == TypeGame::multyPlayer && sm->networkManager) {
            timeBattleText->gameObject().SetActive(true);
            timeBattleText->text = FormatClock(sm->networkManager->MatchTimeLeft());
        } else {
            timeBattleText->gameObject().SetActive(false);
        }
    }
    // Runs each frame, not just at the start: it fills buttons as soon as a race is known and
    // keeps price colours in step with gold.
    StartManager();
}

// Needs both bases and both buildings before it decides anything. The enemy is tested first, so if
// both buildings are at 0 in the same frame the player wins.
void UI_Manager::EndDecision() {
    System_Base* mine = playerBase.get();
    System_Base* other = enemyBase.get();
    SceneManager* sm = sceneManager.get();
    if (!mine || !other || !sm || !mine->thisBase || !other->thisBase) return;
    if (other->thisBase->health <= 0) {
        // Asked before EndGame, so the answer reflects the base as the battle left it. Number -1
        // stands for the base itself.
        const bool addSupply = !mine->GetCurrentBonus(-1, TypeStats::supply).empty();
        sm->EndGame(true);
        if (victory) victory->SetActive(true);
        if (GameManager* gm = gameManager.get()) gm->AddBattleCount(true, addSupply);
    } else if (mine->thisBase->health <= 0) {
        sm->EndGame(false);
        if (defeat) defeat->SetActive(true);
        if (GameManager* gm = gameManager.get()) gm->AddBattleCount(false, false);
    }
}

std::string UI_Manager::FormatClock(float seconds) {
    // Negative time is held at 0 and fractions are dropped: 125.9 becomes 125, shown as 02:05.
    const int whole = static_cast<int>(std::floor(std::max(seconds, 0.0f)));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d", whole / 60, whole % 60);
    return buf;
}

void UI_Manager::StartManager() {
    // Repeated each frame, so a listed panel that is hidden elsewhere comes back on the next
    // Update.
    for (auto& p : panelsUI)
        if (Platform::GameObject* panel = p.get(); panel && !panel->activeSelf()) panel->SetActive(true);
    System_Base* base = playerBase.get();
    const Scriptables_Unit_Race* race = PlayerRace();
    if (!base) return;
    if (race) {
        for (std::size_t n = 0; n < buttonUnits.size() && n < race->unitTypes.size(); ++n) {
            UI_Button* button = buttonUnits[n].get();
            const Scriptables_Unit_Type* type = race->unitTypes[n];
            if (!button || !type) continue;
            // A button is filled once; from the next frame on it takes this branch and only its
            // price colour changes.
            if (button->buttonReady()) {
                if (button->textPriceGold)
                    button->textPriceGold->color =
                        button->ready[static_cast<float>(type->priceGold) <= base->gold() ? 0 : 1];
                continue;
            }
            const int number = static_cast<int>(n);
            float price = static_cast<float>(type->priceGold);
            // Each bonus is a fraction of what the earlier ones left, so they compound: 100 with
            // two bonuses of 0.1 goes to 90 and then 81, not 80. The time below works the same
            // way.
            for (const auto& b : base->GetCurrentBonus(number, TypeStats::priceGold)) price -= b.statBonus.countStats * price;
            float time = type->timePurchase;
            for (const auto& b : base->GetCurrentBonus(number, TypeStats::timePurchase)) time -= b.statBonus.countStats * time;
            button->SetButtonGame(*race, number, price, static_cast<float>(type->priceFood), time);
        }
    }
    if (UI_Button* up = buttonBuilding.get(); up && up->buttonReady() && up->textPriceGold)
        if (const Scriptables_Unit_Type* record = base->BaseRecord()) {
            // With an upgrade running at lvlBase 2, the gold is compared with 1 times the record's
            // price; with none running, with 2 times.
            const int level = base->timerQueuePurchaseBase != 0 ? base->lvlBase() - 1 : base->lvlBase();
            up->textPriceGold->color = up->ready[base->gold() >= static_cast<float>(record->priceGold * level) ? 0 : 1];
        }
    // Renewed each frame, so a base handed over later by SetupBase gets its link on the next
    // Update.
    base->uIManager = this;
}

void UI_Manager::OnBuyUnit(int numberUnit) {
    if (System_Base* base = playerBase.get()) base->OnBuyUnit(numberUnit);
}

void UI_Manager::BuyUnitInput(int number) {
    System_Base* base = playerBase.get();
    if (!base) return;
    // Keys beyond the race's unit types order nothing.
    if (!base->UnitTypeRecord(number)) return;
    base->OnBuyUnit(number);
    // Checked apart from the order, because a race can have more unit types than there are
    // buttons; the order still goes through and only the highlight is skipped.
    if (number >= 0 && number < static_cast<int>(buttonUnits.size()))
        if (UI_Button* b = buttonUnits[static_cast<std::size_t>(number)].get()) b->OnSelectButton();
}

void UI_Manager::OnUpdateBase(int nextLevel) {
    // The argument is a step, not a target: with lvlBase 1, a value of 1 asks for level 2.
    if (System_Base* base = playerBase.get()) base->LevelUpBase(base->lvlBase() + nextLevel);
}

void UI_Manager::OnCancelQueueUnits() {
    if (System_Base* base = playerBase.get()) base->CancelQueueUnits();
}

// Only brings up the question through the GameManager; nothing is given up until ConfirmSurrender
// is called.
void UI_Manager::OnSurrender() {
    if (!playerBase) return;
    if (GameManager* gm = gameManager.get()) gm->OnFindeTextMessage(TypeTextMessage::surrender);
}

void UI_Manager::ConfirmSurrender() {
    // A confirmation that comes after the battle has ended gives up nothing.
    System_Base* base = playerBase.get();
    if (!base) return;
    if (SceneManager* sm = sceneManager.get())
        if (sm->playerNumber >= 0 && sm->playerNumber < static_cast<int>(sm->bases.size()))
            base = sm->bases[static_cast<std::size_t>(sm->playerNumber)].get();
    // Passes the building's entire health to AddHealth and declares no result here. Defeat is
    // still declared by EndDecision, once it sees health at 0 or below.
    if (base && base->thisBase) base->thisBase->AddHealth(base->thisBase->health, false);
}

// Sets the flag only; the colours follow when each marker next refreshes.
void UI_Manager::ButtonsBusy(bool busy) {
    for (auto& b : buttonUnits)
        if (b && b->buttonBusy) b->buttonBusy->isBusy = busy;
}

void UI_Manager::ChangeGold(float gold) {
    if (textGold) textGold->text = FormatFloat(gold);
}

void UI_Manager::ChangeUnitGroupCount(int curCount, int maxCount) {
    if (textUnitCount) textUnitCount->text = std::to_string(curCount) + "/" + std::to_string(maxCount);
}

void UI_Manager::ChangeHealth(float health) {
    // Rounds down, so 99.6 shows as 99; the enemy label below rounds to the nearest and would show
    // 100.
    if (textBaseHealth) textBaseHealth->text = std::to_string(static_cast<long long>(std::floor(health)));
}

void UI_Manager::ChangeHealthEnemyBase(float health) {
    if (HP_text) HP_text->text = std::to_string(static_cast<long long>(std::nearbyint(health)));
    if (HP_bar)
        if (System_Base* b = enemyBase.get()) HP_bar->SetFillAmount(b->maxHealth != 0 ? health / b->maxHealth : 0);
}

void UI_Manager::ChangeLevelEnemyBase(int level) {
    if (!barName) return;
    std::string head = hpNames[Language()];
    SceneManager* sm = sceneManager.get();
    // In multiplayer the enemy's user name replaces the standard heading. The bracket is opened
    // here because the common ending closes it, giving a form like "name (2 lvl):".
    if (sm && sm->typeGame == TypeGame::multyPlayer)
        if (System_Base* b = enemyBase.get(); b && b->thisUser) head = b->thisUser->userName + " (";
    barName->text = head + std::to_string(level) + " lvl):";
}

void UI_Manager::ChangeLevelBase(int level) {
    UI_Button* up = buttonBuilding.get();
    System_Base* base = playerBase.get();
    if (!up || !base) return;
    // Visibility follows the real level of the base, not the level passed in, which only sets
    // price, food and time.
    up->gameObject().SetActive(base->realLvl() != 3);
    const Scriptables_Unit_Race* race = PlayerRace();
    const Scriptables_Unit_Type* record = race ? race->raceBace : nullptr;
    if (!race || !record) return;
    // Price and time scale with the level: at level 2 a record price of 100 gives 200 gold, 15
    // food and twice the record's time. Level 3 gives price 0, which the button shows as blank.
    const float price = level == 3 ? 0.0f : static_cast<float>(level * record->priceGold);
    const float food = level == 2 ? 15.0f : 5.0f;
    up->SetButtonGame(*race, -1, price, food, record->timePurchase * static_cast<float>(level));
}

// Fills the reward panel after a battle. The rewardAds flag adds only "(x5)" to the heading;
// amounts are printed as passed, so any multiplying has to be done by the caller.
void UI_Manager::VisibledReward(int expBase, const std::vector<int>& expUnit, bool rewardAds) {
    if (rewardPanel) rewardPanel->SetActive(true);
    const std::size_t lang = Language();
    if (rewardName) rewardName->text = rewardNameText[lang] + (rewardAds ? " (x5)" : "") + ":";
    const Scriptables_Unit_Race* race = PlayerRace();
    if (rewardBaseName && race && race->raceBace) rewardBaseName->text = race->raceBace->gameRaceNames[lang];
    if (rewardBaseExp) rewardBaseExp->text = "+" + std::to_string(expBase);
    for (std::size_t i = 0; i < rewardUnitsName.size(); ++i) {
        if (Platform::Text* name = rewardUnitsName[i].get(); name && race && i < race->unitTypes.size())
            name->text = race->unitTypes[i]->gameUnitNames[lang];
        if (i < rewardUnitsExp.size())
            if (Platform::Text* exp = rewardUnitsExp[i].get())
                exp->text = "+" + std::to_string(i < expUnit.size() ? expUnit[i] : 0);
    }
}

}  // namespace Tarnwick::UI
