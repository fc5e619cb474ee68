#pragma once
// One quest of the catalogue: what makes progress, how much is needed, what
// it pays. The progress and the completed flag describe the current player only.
#include <cstdint>
#include <string>

#include "account/DB_User.h"
#include "account/Text_Message.h"

namespace Tarnwick {

enum class TypeQuestion : std::int32_t {
    daily = 0,
    weekly = 1,
    monthly = 2,
};

enum class TypeActionQuestion : std::int32_t {
    viewingAds = 0,
    killTypeUnit = 1,
    buyTypeUnit = 2,
};

class Question {
public:
    std::string nameQuestion;
    LanguageTexts descriptionQuestion;
    std::int32_t chanceQuestion = 0;  // percent per draw attempt
    TypeQuestion typeQuestion = TypeQuestion::daily;
    TypeActionQuestion typeActionQuestion = TypeActionQuestion::viewingAds;
    // A unit type's class name, or "All"; not consulted for viewingAds.
    std::string targetNameQuestion;
    // x: made (runtime), y: required.
    DB::Vector2Int progressQuestion;
    bool completedQuestion = false;
    std::string indexQuestion;
    std::int32_t scoreRewardQuestion = 0;

    const std::string& GetNameQuestion() const { return nameQuestion; }
    const LanguageTexts& GetDescriptionQuestion() const { return descriptionQuestion; }
    std::int32_t GetChanceQuestion() const { return chanceQuestion; }
    TypeQuestion GetTypeQuestion() const { return typeQuestion; }
    TypeActionQuestion GetTypeActionQuestion() const { return typeActionQuestion; }
    const std::string& GetTargetNameQuestion() const { return targetNameQuestion; }
    DB::Vector2Int GetProgressQuestion() const { return progressQuestion; }
    bool GetCompletedQuestion() const { return completedQuestion; }
    const std::string& GetIndexQuestion() const { return indexQuestion; }
    std::int32_t GetScoreRewardQuestion() const { return scoreRewardQuestion; }

    // One step of progress, never past the required amount.
    void SetProgressQuestion() {
        if (progressQuestion.x < progressQuestion.y) ++progressQuestion.x;
        if (progressQuestion.x >= progressQuestion.y) {
            progressQuestion.x = progressQuestion.y;
            completedQuestion = true;
        }
    }
};

}  // namespace Tarnwick
