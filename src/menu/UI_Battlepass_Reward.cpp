/*
 * Fills one level of the reward track and collects its item. InstallBattlepassReward writes the
 * texts, icon and fill, then picks the button or the received mark for a full level. A click leads
 * to GetReward, which updates the profile through the game manager and swaps the button for the
 * mark. A language event rewrites the level text.
 */
#include "menu/UI_Battlepass_Reward.h"

#include "account/Constants.h"
#include "menu/MenuCommon.h"

namespace Tarnwick::UI {

using Menu::SetShown;
using Oskan::Constants;

void UI_Battlepass_Reward::Awake() {
    languageSubscription_ = Constants::ChangeLanguageEvent.Subscribe([this](std::int32_t l) { ChangeLanguage(l); });
}

void UI_Battlepass_Reward::Start() {
    if (Platform::Button* b = bpReward_GetReward.get())
        clickSubscription_ = b->onClick.Subscribe([this] { GetReward(); });
}

void UI_Battlepass_Reward::OnDestroy() {
    languageSubscription_.Reset();
    clickSubscription_.Reset();
}

// Expects a widget whose button and received mark start hidden, as the template provides: this
// method shows one of them but hides neither.
void UI_Battlepass_Reward::InstallBattlepassReward(std::int32_t levelUser, std::int32_t currentLevel,
                                                   float totalProgress, float currentProgress,
                                                   const Scriptables_User_Item& item, const std::string& itemID) {
    level = currentLevel;
    bpReward_ItemID = itemID;
    // Needs level to be stored first, because ChangeLanguage builds the text from it.
    ChangeLanguage(Constants::language);
    if (Platform::Image* icon = bpReward_IconImg.get(); icon && !item.GetItemIcon().empty())
        icon->sprite = item.GetItemIcon();
    if (Platform::Text* t = bpReward_Count.get())
        t->text = "x" + std::to_string(item.GetUserItem(itemID).unitsGetUserItem);
    const float share = currentProgress / totalProgress;
    if (Platform::Image* fill = bpReward_ProgressFill.get()) fill->SetFillAmount(share);
    if (Platform::Text* t = bpReward_ProgressTxt.get())
        t->text = Platform::FormatFloat(currentProgress) + "/" + Platform::FormatFloat(totalProgress);
    if (share == 1.0f) {
        SetShown(bpReward_ProgressFill, false);
        SetShown(bpReward_ProgressTxt, false);
        // With levelUser 2, a full level 3 still offers its button, while a full level 2 shows the
        // received mark.
        if (levelUser < currentLevel)
            SetShown(bpReward_GetReward, true);
        else
            SetShown(bpReward_ReceivedObject, true);
    }
}

void UI_Battlepass_Reward::GetReward() {
    GameManager* gm = gameManager.get();
    if (!gm || !gm->thisUser) return;
    gm->thisUser->SetLevelBattlePass();
    Constants::UsedItem(bpReward_ItemID, 1);
    SetShown(bpReward_GetReward, false);
    SetShown(bpReward_ReceivedObject, true);
}

void UI_Battlepass_Reward::ChangeLanguage(std::int32_t language) {
    if (Platform::Text* t = bpReward_LevelTxt.get())
        t->text = levelTexts[LanguageIndex(language)] + std::to_string(level);
}

}  // namespace Tarnwick::UI
