#pragma once
// The quests screens: the compact panel and the full window, which also
// builds the battle-pass track. Built once when the screen first starts from
// the quest catalogue's live entries and a copy of the profile's slots;
// rows and widgets follow language changes but are not rebuilt.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "account/DB_User.h"
#include "account/GameManager.h"
#include "account/IQuestCatalogue.h"
#include "menu/UI_Battlepass_Reward.h"
#include "menu/UI_Question_Row.h"
#include "platform/Component.h"
#include "platform/Ref.h"
#include "platform/Scene.h"
#include "platform/Widgets.h"
#include "progression/Scriptables_Questions.h"
#include "progression/Scriptables_User_Items.h"

namespace Tarnwick::Menu {

// One slot of the screen: a quest identifier (empty: free) and its progress.
struct UI_Question {
    std::string indexQuestion;
    DB::Vector2Int progressQuestion;  // x current, y total

    void SetQuestion(const std::string& index, DB::Vector2Int progress) {
        indexQuestion = index;
        progressQuestion = progress;
    }
    void ClearQuestion() {
        indexQuestion.clear();
        progressQuestion = {};
    }
};

class Menu_Quests_Manager : public Platform::Component {
public:
    static constexpr float kReturnDelay = 0.15f;

    Platform::Ref<GameManager> gameManager;
    Scriptables_Questions* questionsLibrary = nullptr;
    std::vector<Platform::Ref<UI::UI_Question_Row>> questionRows;
    std::string questionIndexAds;
    bool iAmQuestionsWindows = false;
    std::array<std::int32_t, 3> countPanelRows{3, 3, 3};
    std::array<std::int32_t, 3> countWindowRows{3, 5, 10};
    const Scriptables_User_Items* userItemsLibrary = nullptr;
    Platform::Ref<Platform::ScrollRect> battlepassScrollRect;
    const Platform::Prefab* battlepassRewardObject = nullptr;
    std::int32_t battlepassLevelCount = 0;
    std::int32_t battlepassLevel = 0;  // nothing uses it
    DB::Vector2Int battlepassScoreLevel;
    std::vector<DB::DB_User_Question> userQuestions;
    std::vector<UI_Question> userDailyQuestions;
    std::vector<UI_Question> userWeeklyQuestions;
    std::vector<UI_Question> userMonthlyQuestions;

    // The scene's bindings of the row buttons.
    Platform::Subscriptions editorListeners;
    // Where the track lays out its level widgets: the first one's corner and the step to the next.
    Platform::Vec2 battlepassRewardOrigin;
    Platform::Vec2 battlepassRewardSpacing{152, 0};

    void InstallQuestsManager(Vector3Int counts);
    void SortQuestions();
    void InstallCellQuestions();
    void InstallBattlePass();
    // Bound to the reward button of row `numberSell`.
    void GetRewardQuestions(int numberSell);
    void ChangeMenu();

    // The level widgets of the track, in level order.
    const std::vector<Platform::Ref<UI::UI_Battlepass_Reward>>& rewards() const { return rewards_; }

protected:
    void Start() override;

private:
    std::vector<UI_Question>& Slots(TypeQuestion type);
    static void SetRow(UI::UI_Question_Row& row, const Question& q);

    std::vector<Platform::Ref<UI::UI_Battlepass_Reward>> rewards_;
};

}  // namespace Tarnwick::Menu
