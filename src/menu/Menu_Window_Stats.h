#pragma once
// The unit statistics window: replaces the unit-selection bar while a unit
// type is picked, and shows the unit's name and level, nine statistics with
// the bonuses the player has learned for it, and one improvement cell per bonus.
//
// Lifecycle:
//   Awake   registers with the main menu; language and Cancel key subscriptions
//   Update  subscribes to the showcase's unit changes once the main menu has a showcase
//   OnDestroy  all three withdrawn
// Timed: a rebuild runs 0.03 s after the first change that asks for it.
#include <vector>

#include "menu/Menu_Improvement_List.h"
#include "platform/Event.h"
#include "platform/Ref.h"
#include "platform/Widgets.h"
#include "units/System_Unit.h"

namespace Tarnwick::Menu {

class Menu_Main;

class Menu_Window_Stats : public Platform::Component {
public:
    template <typename T>
    using Ref = Platform::Ref<T>;

    Ref<Platform::GameObject> panelStats;
    Ref<Menu_Main> mainMenu;
    Ref<Platform::GameObject> barUnitSelect;
    bool isSubscribed = false;
    Ref<System::System_Unit> unit;
    Ref<Platform::Text> nameWindow;
    Ref<Platform::Text> healthCount, attackCount, armorCount, dodgeMeleeCount, dodgeRangeCount, goldCount, timeCount,
        attackSpeedCount, attackMoveCount;
    Ref<Menu_Improvement_List> improvementList;
    // The indexAbility numbers of the options that change each statistic.
    std::vector<int> bonusHP, bonusAttack, bonusArmor, bonusDodgeMelee, bonusDodgeRange, bonusPriceGold, bonusTime,
        bonusAttackSpeed, bonusSpeed;
    bool isUpdateUnit = false;

    void UpdateUnitStats(System::System_Unit* newUnit);
    void SetUnit();
    void OnCloseStatWindow();
    void CloseWindow(bool value);
    void ChangeLanguage(int language);

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    Platform::Subscriptions subscriptions_;
    Platform::Subscription dummySubscription_;
};

}  // namespace Tarnwick::Menu
