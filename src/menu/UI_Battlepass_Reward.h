#pragma once
// One level of the battle-pass track: its reward item, its share of the
// player's points, and the button that collects the reward once the level is full.
#include <cstdint>
#include <string>

#include "account/GameManager.h"
#include "account/Text_Message.h"
#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/Ref.h"
#include "platform/Widgets.h"
#include "progression/Scriptables_User_Item.h"

namespace Tarnwick::UI {

class UI_Battlepass_Reward : public Platform::Component {
public:
    Platform::Ref<GameManager> gameManager;
    Platform::Ref<Platform::Text> bpReward_LevelTxt;
    LanguageTexts levelTexts{"Level: ", "Уровень: "};
    std::int32_t level = 0;  // 1-based
    Platform::Ref<Platform::Image> bpReward_IconImg;
    Platform::Ref<Platform::Text> bpReward_Count;
    Platform::Ref<Platform::Image> bpReward_ProgressFill;
    Platform::Ref<Platform::Text> bpReward_ProgressTxt;
    Platform::Ref<Platform::Button> bpReward_GetReward;
    std::string bpReward_ItemID;
    Platform::Ref<Platform::GameObject> bpReward_ReceivedObject;

    void InstallBattlepassReward(std::int32_t levelUser, std::int32_t currentLevel, float totalProgress,
                                 float currentProgress, const Scriptables_User_Item& item, const std::string& itemID);
    void GetReward();
    void ChangeLanguage(std::int32_t language);

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    Platform::Subscription languageSubscription_;
    Platform::Subscription clickSubscription_;
};

}  // namespace Tarnwick::UI
