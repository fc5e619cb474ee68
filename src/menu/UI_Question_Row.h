#pragma once
// One row of the quests screen: a quest's description, progress and points,
// and once it is completed the mark and the reward button.
#include <cstdint>
#include <string>

#include "account/DB_User.h"
#include "account/Text_Message.h"
#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/Ref.h"
#include "platform/Widgets.h"
#include "progression/Question.h"

namespace Tarnwick::UI {

class UI_Question_Row : public Platform::Component {
public:
    // The quest shown; empty: a free row.
    std::string indexQuestion;
    TypeQuestion typeQuestion = TypeQuestion::daily;
    Platform::Ref<Platform::Text> questionDescriptionTxt;
    LanguageTexts questionDescriptions;
    Platform::Ref<Platform::Image> questionProrgessImg;
    Platform::Ref<Platform::Text> questionProgressCountTxt;
    Platform::Ref<Platform::GameObject> questionReadyGo;
    Platform::Ref<Platform::Button> questionButtonGetReward;  // optional
    Platform::Ref<Platform::Text> questionTextScore;          // optional
    LanguageTexts textScore{"Score: ", "Очков: "};
    std::int32_t score = 0;

    void SetQuestionRow(const std::string& index, const LanguageTexts& descriptions, DB::Vector2Int progress,
                        bool ready, std::int32_t newScore);
    void ClearQuestionRow() { indexQuestion.clear(); }
    void ChangeLanguage(std::int32_t language);

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void WriteScore();
    Platform::Subscription languageSubscription_;
};

}  // namespace Tarnwick::UI
