#pragma once
// The battle HUD of the local player: top bar values, the enemy building's
// bar, the order and upgrade buttons with their markers, the surrender
// control and the reward panel. It passes presses to the player's base and
// runs the battle's end decision every frame.
#include <string>
#include <vector>

#include "battle/UI_Button.h"
#include "catalogue/BattleTypes.h"
#include "platform/Event.h"
#include "platform/Ref.h"
#include "platform/Widgets.h"

namespace Tarnwick {
class SceneManager;
class GameManager;
class Scriptables_Unit_Race;
}  // namespace Tarnwick
namespace Tarnwick::System {
class System_Base;
}

namespace Tarnwick::UI {

class UI_Manager : public Platform::Component {
public:
    Platform::Ref<System::System_Base> playerBase;
    Platform::Ref<System::System_Base> enemyBase;
    Platform::Ref<SceneManager> sceneManager;
    Platform::Ref<GameManager> gameManager;
    std::vector<Platform::Ref<Platform::GameObject>> panelsUI;
    Platform::Ref<Platform::Text> textGold;
    Platform::Ref<Platform::Text> textUnitCount;
    Platform::Ref<Platform::Text> textBaseHealth;
    Platform::Ref<Platform::Image> iconIncom;
    Platform::Ref<Platform::Text> timeBattleText;
    Platform::Ref<Platform::Text> barName;
    Platform::Ref<Platform::Text> HP_text;
    Platform::Ref<Platform::Image> HP_bar;
    Texts2 hpNames{"Enemy base (", "База противника ("};
    std::vector<Platform::Ref<UI_Button>> buttonUnits;
    Platform::Ref<UI_Button> buttonBuilding;
    Platform::Ref<Platform::Button> surrenderButton;
    Platform::Ref<Platform::GameObject> rewardPanel;
    Platform::Ref<Platform::GameObject> victory;
    Platform::Ref<Platform::GameObject> defeat;
    Platform::Ref<Platform::Text> rewardName;
    Texts2 rewardNameText{"Reward", "Награда"};
    Platform::Ref<Platform::Text> rewardBaseName;
    Platform::Ref<Platform::Text> rewardBaseExp;
    std::vector<Platform::Ref<Platform::Text>> rewardUnitsName = std::vector<Platform::Ref<Platform::Text>>(5);
    std::vector<Platform::Ref<Platform::Text>> rewardUnitsExp = std::vector<Platform::Ref<Platform::Text>>(5);

    // Click listeners wired by the HUD template; they live as long as the HUD.
    Platform::Subscriptions editorListeners;

    // Null lets go of both bases, as at the end of a battle: the texts keep their last values
    // and no order, upgrade, cancellation or surrender reaches a base any more.
    void SetupBase(System::System_Base* curBase);
    void SetupEnemyBase(System::System_Base* curBase);
    void StartManager();
    void OnBuyUnit(int numberUnit);
    void BuyUnitInput(int number);
    void OnUpdateBase(int nextLevel);
    void OnCancelQueueUnits();
    void OnSurrender();
    // What the message window's confirmation does: the own building loses all its health.
    void ConfirmSurrender();
    void ButtonsBusy(bool busy);
    void ChangeGold(float gold);
    void ChangeUnitGroupCount(int curCount, int maxCount);
    void ChangeLevelBase(int level);
    void ChangeHealth(float health);
    void ChangeHealthEnemyBase(float health);
    void ChangeLevelEnemyBase(int level);
    void VisibledReward(int expBase, const std::vector<int>& expUnit, bool rewardAds);

    UI_Button_Busy* UnitBusy(int numberUnit) const;
    UI_Button_Busy* BuildingBusy() const { return buttonBuilding ? buttonBuilding->buttonBusy.get() : nullptr; }

    // "{0:00}:{1:00}" of whole minutes and seconds: 900 → "15:00".
    static std::string FormatClock(float seconds);

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    const Scriptables_Unit_Race* PlayerRace() const;
    void EndDecision();
    void FindGameManager();

    Platform::Subscriptions baseSubscriptions_;
    Platform::Subscriptions enemySubscriptions_;
    Platform::Subscription numberKeySubscription_;
    Platform::Subscription surrenderSubscription_;
};

}  // namespace Tarnwick::UI
