/*
 * Fills the labels of one button for either the battle HUD or the main menu. Widgets that are not
 * assigned are skipped, which lets both screens share the class. Either setter marks the button
 * ready, and UI_Manager then stops refilling unit buttons and only recolours their price.
 */
#include "battle/UI_Button.h"

#include <cmath>

#include "account/Constants.h"
#include "catalogue/Scriptables_Unit_Race.h"

namespace Tarnwick::UI {

using Platform::FormatFloat;

namespace {
// Index into two-language texts: language 1 picks the second entry, any other value the first.
std::size_t Language() { return Oskan::Constants::language == 1 ? 1u : 0u; }
}  // namespace

void UI_Button::SetButtonGame(const Scriptables_Unit_Race& unitRace, int numberUnit, float priceGold, float priceFood,
                              float purchase) {
    const Scriptables_Unit_Type* named = nullptr;
    // A number outside the race's unit types leaves the name as it was, while prices and time are
    // still written.
    if (numberUnit == -1)
        named = unitRace.raceBace;
    else if (numberUnit >= 0 && numberUnit < static_cast<int>(unitRace.unitTypes.size()))
        named = unitRace.unitTypes[static_cast<std::size_t>(numberUnit)];
    if (textButton && named) textButton->text = named->gameUnitNames[Language()];
    // A price of 0 shows as blank, as for a base at level 3.
    if (textPriceGold) textPriceGold->text = priceGold == 0 ? std::string() : FormatFloat(priceGold);
    if (textPriceFood) textPriceFood->text = FormatFloat(priceFood);
    if (textPurchase) textPurchase->text = FormatFloat(purchase) + secondText[Language()];
    buttonReady_ = true;
}

void UI_Button::SetButtonMenu(float curExpUnit, float reqExpUnit, int curLvl, bool levelUp) {
    if (experienceCountText)
        experienceCountText->text =
            FormatFloat(curExpUnit) + "/" + FormatFloat(reqExpUnit) + " (Lvl: " + std::to_string(curLvl) + ")";
    // A requirement of 0 gives an empty bar instead of a division by zero; 30 of 120 fills a
    // quarter.
    if (experienceProgressBar) experienceProgressBar->SetFillAmount(reqExpUnit != 0 ? curExpUnit / reqExpUnit : 0);
    if (levelUpIcon) levelUpIcon->SetActive(levelUp);
    if (curLevelText) {
        curLevelText->text = std::to_string(curLvl);
        curLevelText->color = levelUp ? kLevelUpColor : Platform::Color::white();
    }
    buttonReady_ = true;
}

void UI_Button::OnSelectButton() {
    if (button) button->Select();
}

}  // namespace Tarnwick::UI
