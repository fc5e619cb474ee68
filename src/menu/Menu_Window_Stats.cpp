/*
 * Turns the showcased unit into the text of the statistics window. A unit change or a language
 * change stores the unit and queues one delayed rebuild; the rebuild then reads the unit, its
 * weapon, its type record and the learned bonuses from the main menu, and writes the nine figures
 * and their improvement cells. The main menu's isRandomDummy flag decides whether a rebuild may
 * show anything: closing the window sets it, and rebuilds do nothing while it is set.
 */
#include "menu/Menu_Window_Stats.h"

#include <string>

#include "account/Constants.h"
#include "input/Input_Transmitting.h"
#include "menu/MenuCommon.h"
#include "menu/Menu_Main.h"
#include "units/System_Weapon.h"

namespace Tarnwick::Menu {

using Input::Input_Transmitting;

namespace {
constexpr float kRebuildDelay = 0.03f;

enum class Shape { Whole, TwoDecimals, Percent };

std::string Show(float v, Shape shape) {
    switch (shape) {
        case Shape::Whole: return FormatFloor(v);
        case Shape::TwoDecimals: return FormatN2(v);
        case Shape::Percent: break;
    }
    // The sign is appended without scaling the value here, so dodge figures are expected in
    // percent already, not as fractions.
    return FormatN2(v) + "%";
}
}  // namespace

void Menu_Window_Stats::Awake() {
    if (Menu_Main* menu = mainMenu.get()) menu->windowStats = this;
    subscriptions_.Add(Oskan::Constants::ChangeLanguageEvent.Subscribe([this](std::int32_t l) { ChangeLanguage(l); }));
    subscriptions_.Add(Input_Transmitting::OnCancel_Event.Subscribe([this](bool v) { CloseWindow(v); }));
}

void Menu_Window_Stats::OnDestroy() {
    // The handlers capture this object, so they must be withdrawn before it goes away.
    subscriptions_.Clear();
    dummySubscription_.Reset();
}

void Menu_Window_Stats::Update() {
    // Tried on each update until the main menu has its showcase; the flag then keeps the window
    // from subscribing twice.
    if (isSubscribed) return;
    Menu_Main* menu = mainMenu.get();
    if (!menu || !menu->rotateRenderObject) return;
    dummySubscription_ =
        menu->rotateRenderObject->ChangeDummyEvent.Subscribe([this](System::System_Unit* u) { UpdateUnitStats(u); });
    isSubscribed = true;
}

void Menu_Window_Stats::UpdateUnitStats(System::System_Unit* newUnit) {
    unit = newUnit;
    // Several changes within the delay share one rebuild. The unit is stored before this test, so
    // the rebuild shows the latest one.
    if (isUpdateUnit) return;
    isUpdateUnit = true;
    scene().Invoke([this] { SetUnit(); }, kRebuildDelay, this);
}

void Menu_Window_Stats::ChangeLanguage(int) {
    // The unit name depends on the language, so the same unit is rebuilt. Before the showcase
    // subscription there is nothing to redraw.
    if (isSubscribed) UpdateUnitStats(unit.get());
}

void Menu_Window_Stats::SetUnit() {
    // Cleared before the early returns; otherwise a rebuild that shows nothing would block all
    // later ones.
    isUpdateUnit = false;
    Menu_Main* menu = mainMenu.get();
    // While the showcase picks units at random, its changes must not open the window.
    if (!menu || menu->isRandomDummy) return;
    System::System_Unit* u = unit.get();
    const Scriptables_Unit_Type* type = u ? u->UnitType() : nullptr;
    if (!type) return;

    // The loop below adds cells, so those of the previous unit have to go first.
    if (improvementList) improvementList->ClearList();
    if (!Shown(panelStats)) {
        SetShown(barUnitSelect, false);
        SetShown(panelStats, true);
    }
    const int r = u->numberUnitRace, t = u->numberUnitType;
    if (nameWindow)
        nameWindow->text = type->gameUnitNames[Lang()] + " (lvl: " + std::to_string(menu->GetLevelDummy(r, t)) + ")";

    // Attack is read from the weapon the unit holds; an unarmed unit shows 0 for attack and attack
    // speed.
    const System::System_Weapon* weapon = u->curWeapon.get();
    const float weaponAttack = weapon ? weapon->weaponCharacteristics.attack : 0;
    const float weaponSpeed = weapon ? weapon->weaponCharacteristics.attackSpeed : 0;
    const DB::DB_User* user = menu->gameManager ? menu->gameManager->thisUser.get() : nullptr;

    // One line of the window: its bonuses add cells in list order and, unless the
    // base value already carries them, compound on it (v ± v × c each).
    struct Line {
        const Ref<Platform::Text>& text;
        const std::vector<int>& bonuses;
        float base;
        TypeImprovement kind;
        TypeValue sign;
        bool lowers;   // v − v × c
        bool carried;  // the showcase unit applied these bonuses to itself
        Shape shape;
    };
    // Most bases come from the type record, which has no bonuses in it. Attack and armor come from
    // the live unit and are marked carried, since applying their bonuses again would count them
    // twice. Attack speed has an adding cell although its figure is lowered.
    const Line lines[] = {
        {healthCount, bonusHP, type->health, TypeImprovement::health, TypeValue::adding, false, false, Shape::Whole},
        {attackCount, bonusAttack, weaponAttack, TypeImprovement::attack, TypeValue::adding, false, true, Shape::Whole},
        {armorCount, bonusArmor, u->armor, TypeImprovement::armor, TypeValue::adding, false, true, Shape::Whole},
        {dodgeMeleeCount, bonusDodgeMelee, static_cast<float>(type->dodge[0]), TypeImprovement::dodgeMelee,
         TypeValue::adding, false, false, Shape::Percent},
        {dodgeRangeCount, bonusDodgeRange, static_cast<float>(type->dodge[1]), TypeImprovement::dodgeRange,
         TypeValue::adding, false, false, Shape::Percent},
        {goldCount, bonusPriceGold, static_cast<float>(type->priceGold), TypeImprovement::price, TypeValue::deduct,
         true, false, Shape::Whole},
        {timeCount, bonusTime, type->timePurchase, TypeImprovement::preparation, TypeValue::deduct, true, false,
         Shape::TwoDecimals},
        {attackSpeedCount, bonusAttackSpeed, weaponSpeed * type->attackSpeedFactor, TypeImprovement::speedAttack,
         TypeValue::adding, true, false, Shape::TwoDecimals},
        {attackMoveCount, bonusSpeed, type->speedMove, TypeImprovement::speedMove, TypeValue::adding, false, false,
         Shape::Whole},
    };
    for (const Line& line : lines) {
        float v = line.base;
        for (int index : line.bonuses) {
            const System_Ability_BonusStats option = menu->GetUserBonus(r, t, index, false);
            // An option the player has not learned gives neither a cell nor a change.
            if (option.indexAbility == 0) continue;
            const float c = option.statBonus.countStats;
            if (improvementList) improvementList->SpawnString(user, line.kind, c, line.sign, true, true);
            // Each bonus works on the result of the one before: a base of 100 with 0.1 and 0.2
            // becomes 110, then 132. On a lowered line it becomes 90, then 72.
            if (!line.carried) v = line.lowers ? v - v * c : v + v * c;
        }
        if (line.text) line.text->text = Show(v, line.shape);
    }
}

void Menu_Window_Stats::CloseWindow(bool) { OnCloseStatWindow(); }

void Menu_Window_Stats::OnCloseStatWindow() {
    // Set first of all, so that a rebuild still waiting for its delay finds the flag and does not
    // open the window again.
    if (Menu_Main* menu = mainMenu.get()) menu->isRandomDummy = true;
    SetShown(barUnitSelect, true);
    SetShown(panelStats, false);
}

}  // namespace Tarnwick::Menu
