/*
 * Shows one quest and rewrites its texts when the language changes. SetQuestionRow keeps the
 * descriptions and score it was given, so a later ChangeLanguage can rebuild both texts without
 * asking the caller again. Widgets that are not set are skipped.
 */
#include "menu/UI_Question_Row.h"

#include "account/Constants.h"
#include "menu/MenuCommon.h"

namespace Tarnwick::UI {

using Oskan::Constants;

void UI_Question_Row::Awake() {
    languageSubscription_ = Constants::ChangeLanguageEvent.Subscribe([this](std::int32_t l) { ChangeLanguage(l); });
}

void UI_Question_Row::OnDestroy() { languageSubscription_.Reset(); }

// progress.x is the amount done and progress.y the amount required: 3 of 4 fills 0.75, while the
// count text shows just 3.
void UI_Question_Row::SetQuestionRow(const std::string& index, const LanguageTexts& descriptions,
                                     DB::Vector2Int progress, bool ready, std::int32_t newScore) {
    indexQuestion = index;
    questionDescriptions = descriptions;
    if (Platform::Text* t = questionDescriptionTxt.get()) t->text = descriptions[Menu::Lang()];
    // The catalogue never requires 0; a row must not show a fraction of nothing.
    if (Platform::Image* fill = questionProrgessImg.get())
        fill->SetFillAmount(progress.y != 0 ? static_cast<float>(progress.x) / static_cast<float>(progress.y) : 0.0f);
    if (Platform::Text* t = questionProgressCountTxt.get()) t->text = std::to_string(progress.x);
    Menu::SetShown(questionReadyGo, ready);
    if (Platform::Button* b = questionButtonGetReward.get()) b->interactable = ready;
    score = newScore;
    WriteScore();
}

void UI_Question_Row::WriteScore() {
    if (Platform::Text* t = questionTextScore.get()) t->text = textScore[Menu::Lang()] + std::to_string(score);
}

void UI_Question_Row::ChangeLanguage(std::int32_t language) {
    // A row that has not received descriptions keeps the text its widget already has, instead of
    // being blanked by a language change; the score is rewritten regardless.
    const bool hasDescriptions = !questionDescriptions[0].empty() || !questionDescriptions[1].empty();
    if (Platform::Text* t = questionDescriptionTxt.get(); t && hasDescriptions)
        t->text = questionDescriptions[LanguageIndex(language)];
    WriteScore();
}

}  // namespace Tarnwick::UI
