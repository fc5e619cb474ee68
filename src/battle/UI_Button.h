#pragma once
// The shared button of the battle HUD (price, food, preparation time and a
// queue marker) and of the main menu (experience and level).
#include <array>

#include "battle/UI_Button_Busy.h"
#include "catalogue/BattleTypes.h"
#include "platform/Ref.h"
#include "platform/Widgets.h"

namespace Tarnwick {
class Scriptables_Unit_Race;
}

namespace Tarnwick::UI {

class UI_Button : public Platform::Component {
public:
    static constexpr Platform::Color kLevelUpColor{0, 1, 0, 1};

    Platform::Ref<Platform::Button> button;
    Platform::Ref<Platform::Text> textButton;
    Platform::Ref<Platform::Text> textPriceGold;
    Platform::Ref<Platform::Text> textPriceFood;
    Platform::Ref<Platform::Text> textPurchase;
    Texts2 secondText{" sec.", " сек."};
    Platform::Ref<UI_Button_Busy> buttonBusy;
    // [0] affordable, [1] not affordable.
    std::array<Platform::Color, 2> ready{Platform::Color{1, 1, 1, 1}, Platform::Color{1, 0.25f, 0.25f, 1}};
    Platform::Ref<Platform::Text> experienceCountText;
    Platform::Ref<Platform::Image> experienceProgressBar;
    Platform::Ref<Platform::GameObject> levelUpIcon;
    Platform::Ref<Platform::Text> curLevelText;

    bool buttonReady() const { return buttonReady_; }

    // numberUnit −1 fills the base-upgrade button.
    void SetButtonGame(const Scriptables_Unit_Race& unitRace, int numberUnit, float priceGold, float priceFood,
                       float purchase);
    void SetButtonMenu(float curExpUnit, float reqExpUnit, int curLvl, bool levelUp);
    void OnSelectButton();

private:
    bool buttonReady_ = false;
};

}  // namespace Tarnwick::UI
