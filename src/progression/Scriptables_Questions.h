#pragma once
// The quest catalogue. It restores the current player's progress from the
// profile's slots, fills free slots by a weighted random draw (re-checked by
// the game manager every 0.1 s until each category holds its number of
// quests), counts progress from the advertisement reward and the scene
// driver's kill and buy events, and pays a collected quest's battle-pass points.
//
// The draws come from the owning game manager's scene generator, so a seed
// fixes them.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "account/DB_User.h"
#include "account/IQuestCatalogue.h"
#include "platform/Event.h"
#include "platform/Math.h"
#include "platform/Ref.h"
#include "progression/BattlePass.h"
#include "progression/Question.h"

namespace Tarnwick {

// The quests screens' scene values, kept with the catalogue they refer to.
struct QuestScreenSettings {
    // The advertisement quest shown in the first row.
    std::string questionIndexAds;
    std::array<std::int32_t, 3> countPanelRows{3, 3, 3};
    std::array<std::int32_t, 3> countWindowRows{3, 5, 10};
    // The kind of each row, top to bottom.
    std::vector<TypeQuestion> panelRows{TypeQuestion::daily, TypeQuestion::weekly, TypeQuestion::monthly};
    std::vector<TypeQuestion> windowRows{TypeQuestion::daily,  TypeQuestion::daily,  TypeQuestion::daily,
                                         TypeQuestion::weekly, TypeQuestion::weekly, TypeQuestion::monthly};
    // Top left corners in canvas units (1920 x 1080), and the window's drawing order among canvases.
    Platform::Vec2 panelPosition{1300, 460};
    Platform::Vec2 windowPosition{160, 60};
    std::int32_t windowSortingOrder = -1;
};

class Scriptables_Questions;

// Everything data/quests.json holds.
struct QuestsData {
    Vector3Int questionsCount;
    std::vector<Question> questions;
    BattlePassSettings battlepass;
    QuestScreenSettings screen;
};

class Scriptables_Questions final : public IQuestCatalogue {
public:
    // The target that every unit type matches.
    static constexpr const char* kAllTargets = "All";

    Scriptables_Questions() = default;
    Scriptables_Questions(Vector3Int limits, std::vector<Question> catalogue);
    explicit Scriptables_Questions(const QuestsData& data)
        : Scriptables_Questions(data.questionsCount, data.questions) {}
    Scriptables_Questions(const Scriptables_Questions&) = delete;
    Scriptables_Questions& operator=(const Scriptables_Questions&) = delete;

    Vector3Int questionsCount;
    Platform::Ref<GameManager> gameManager;
    std::vector<Question> questions;
    Vector3Int currentQuestionsCount;
    ChangeQuestionsCount OnChangeQuestionsCount_Event;

    Platform::Vec3 GetQuestionsCount() const;
    std::vector<Question>& GetQuestions() { return questions; }
    const std::vector<Question>& GetQuestions() const { return questions; }
    // Null for a position outside the catalogue.
    Question* GetQuestion(int number);
    // The first entry with this identifier; null when there is none.
    const Question* FindQuestion(const std::string& indexQuestion) const;

    void SetQuestionsCount(Vector3Int newQuestionsCount);
    void SetDataQuestions() override;
    void CheckQuestions() override;
    void SearchQuestion(const DB::DB_User_Question& slot);
    void SetProgressQuestionAds(bool value);
    void SetProgressQuestionKill(const std::string& nameClass);
    void SetProgressQuestionBuy(const std::string& nameClass);
    void GetRewardQuestion(const std::string& indexQuestion);

    void SetGameManager(GameManager* owner) override;
    Vector3Int GetQuestionsLimit() const override { return questionsCount; }
    Vector3Int GetCurrentQuestionsCount() const override { return currentQuestionsCount; }
    ChangeQuestionsCount& CountEvent() override { return OnChangeQuestionsCount_Event; }

    // Checks every problem at once and throws Platform::DataError
    // ("file: path: problem"). Targets must be one of `unitClassNames` or "All".
    static QuestsData LoadFile(const std::string& path, const std::vector<std::string>& unitClassNames);
    static QuestsData LoadText(const std::string& text, const std::string& fileName,
                               const std::vector<std::string>& unitClassNames);
    static std::string DefaultPath();

private:
    DB::DB_User* CurrentUser() const;
    void ListenToSources();
    // Applies one step to every entry of `action` that names `nameClass` (or
    // "All"), and copies the new progress into the slots that hold it.
    void Progress(TypeActionQuestion action, const std::string* nameClass);

    Platform::Subscription adsSubscription_;
    Platform::Subscription killSubscription_;
    Platform::Subscription buySubscription_;
};

}  // namespace Tarnwick
