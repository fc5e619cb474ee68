/*
 * Fills a quest screen from two sources, the catalogue entries and a copy of the profile's quests.
 * Start passes the catalogue's counts on; the profile copy is sorted, dealt into daily, weekly and
 * monthly slots, and the slots are then handed out to the rows that the prefab created. A slot is
 * emptied as its quest goes to a row, so the slot lists work as queues rather than as a record of
 * what is shown. The full window also lays out one widget per battle-pass level. A reward press
 * runs the other way, from row number to catalogue entry, and then returns to the main menu.
 */
#include "menu/Menu_Quests_Manager.h"

#include <algorithm>

#include "account/Constants.h"
#include "platform/GameObject.h"
#include "platform/Transform.h"

namespace Tarnwick::Menu {

namespace {

// Compares current progress only, not the share of the total: 5 of 50 comes before 4 of 4.
bool ByProgressDescending(const DB::Vector2Int& a, const DB::Vector2Int& b) { return a.x > b.x; }

// Widgets are placed in canvas units: a widget made at the origin moves to its slot.
void Move(Platform::GameObject& o, Platform::Vec2 by) {
    // The offset is added to each graphic at every depth, because children hold canvas positions
    // of their own and do not follow their parent. A second call would shift the widget again.
    for (auto* g : o.GetComponents<Platform::Graphic>()) g->position = g->position + by;
    for (Platform::Transform* child : o.transform().children()) Move(child->gameObject(), by);
}

}  // namespace

void Menu_Quests_Manager::Start() {
    // The game manager is taken from the catalogue, so without one neither the rows nor the track
    // can be built.
    if (!questionsLibrary) return;
    gameManager = questionsLibrary->gameManager;
    InstallQuestsManager(questionsLibrary->currentQuestionsCount);
    if (iAmQuestionsWindows) InstallBattlePass();
}

std::vector<UI_Question>& Menu_Quests_Manager::Slots(TypeQuestion type) {
    switch (type) {
        case TypeQuestion::weekly: return userWeeklyQuestions;
        case TypeQuestion::monthly: return userMonthlyQuestions;
        case TypeQuestion::daily: break;
    }
    return userDailyQuestions;
}

void Menu_Quests_Manager::InstallQuestsManager(Vector3Int counts) {
    // One zero among the three counts leaves the whole screen unfilled, even if the other two are
    // positive.
    if (counts.x == 0 || counts.y == 0 || counts.z == 0) return;
    GameManager* gm = gameManager.get();
    if (!gm || !gm->thisUser) return;
    // A copy, so the sorting below does not reorder the profile's own list.
    userQuestions = gm->thisUser->questions;
    const auto& capacity = iAmQuestionsWindows ? countWindowRows : countPanelRows;
    // Capacities run daily, weekly, monthly. A negative one is raised to 0 first, as the cast
    // would otherwise turn it into a huge size.
    userDailyQuestions.assign(static_cast<std::size_t>(std::max(capacity[0], 0)), UI_Question{});
    userWeeklyQuestions.assign(static_cast<std::size_t>(std::max(capacity[1], 0)), UI_Question{});
    userMonthlyQuestions.assign(static_cast<std::size_t>(std::max(capacity[2], 0)), UI_Question{});
    SortQuestions();
}

void Menu_Quests_Manager::SortQuestions() {
    std::stable_sort(userQuestions.begin(), userQuestions.end(), [](const auto& a, const auto& b) {
        return ByProgressDescending(a.progressQuestion, b.progressQuestion);
    });
    // Slots are given out in catalogue order, so that order decides who gets in when a kind is
    // full: with three daily slots and four held daily quests, the one listed last in the
    // catalogue is left out whatever its progress.
    if (questionsLibrary)
        for (const Question& q : questionsLibrary->questions)
            for (const DB::DB_User_Question& u : userQuestions) {
                if (u.indexQuestion != q.indexQuestion) continue;
                std::vector<UI_Question>& slots = Slots(q.typeQuestion);
                auto free = std::find_if(slots.begin(), slots.end(),
                                         [](const UI_Question& s) { return s.indexQuestion.empty(); });
                if (free != slots.end()) free->SetQuestion(u.indexQuestion, u.progressQuestion);
            }
    InstallCellQuestions();
}

void Menu_Quests_Manager::SetRow(UI::UI_Question_Row& row, const Question& q) {
    row.SetQuestionRow(q.indexQuestion, q.descriptionQuestion, q.progressQuestion, q.completedQuestion,
                       q.scoreRewardQuestion);
}

void Menu_Quests_Manager::InstallCellQuestions() {
    // The slots were filled in catalogue order and need sorting again: progress 2, 5, 0 becomes 5,
    // 2, 0. Free slots have zero progress and can sit among quests not yet started, so the row
    // loop tests the identifier instead of stopping at a gap.
    for (auto* slots : {&userDailyQuestions, &userWeeklyQuestions, &userMonthlyQuestions})
        std::stable_sort(slots->begin(), slots->end(), [](const auto& a, const auto& b) {
            return ByProgressDescending(a.progressQuestion, b.progressQuestion);
        });
    if (!questionsLibrary) return;

    // The quest named by questionIndexAds goes to the first row whatever kind that row has, but
    // only if the profile holds it. This must come before the general filling, which would
    // otherwise claim that row.
    if (UI::UI_Question_Row* first = questionRows.empty() ? nullptr : questionRows.front().get())
        for (const Question& q : questionsLibrary->questions) {
            if (q.indexQuestion != questionIndexAds) continue;
            const bool held =
                std::any_of(userQuestions.begin(), userQuestions.end(),
                            [&](const DB::DB_User_Question& u) { return u.indexQuestion == q.indexQuestion; });
            if (held) SetRow(*first, q);
        }

    for (const auto& ref : questionRows) {
        UI::UI_Question_Row* row = ref.get();
        // A row that already has a quest keeps it, which protects the first row.
        if (!row || !row->indexQuestion.empty()) continue;
        for (UI_Question& slot : Slots(row->typeQuestion)) {
            const Question* q =
                slot.indexQuestion.empty() ? nullptr : questionsLibrary->FindQuestion(slot.indexQuestion);
            // Quests of the ad-viewing kind are passed over and stay in their slot; they reach a
            // row only through the step above.
            if (!q || q->typeActionQuestion == TypeActionQuestion::viewingAds) continue;
            SetRow(*row, *q);
            // Emptying the slot makes the next row of the same kind take the next quest instead of
            // repeating this one.
            slot.ClearQuestion();
            break;
        }
    }
}

void Menu_Quests_Manager::GetRewardQuestions(int numberSell) {
    if (!questionsLibrary || numberSell < 0 || numberSell >= static_cast<int>(questionRows.size())) return;
    UI::UI_Question_Row* row = questionRows[static_cast<std::size_t>(numberSell)].get();
    if (!row) return;
    for (const Question& q : questionsLibrary->questions) {
        // A press on a row whose quest is not completed matches nothing and has no effect.
        if (q.indexQuestion != row->indexQuestion || !q.completedQuestion) continue;
        // Copied so that the identifier does not depend on the catalogue entry while the reward is
        // being granted.
        const std::string index = q.indexQuestion;
        for (UI_Question& slot : Slots(row->typeQuestion))
            if (slot.indexQuestion == index) {
                slot.ClearQuestion();
                break;
            }
        questionsLibrary->GetRewardQuestion(index);
        scene().Invoke([this] { ChangeMenu(); }, kReturnDelay, this);
        // Leaving here also means the entry list is not walked any further after the reward call.
        return;
    }
}

void Menu_Quests_Manager::ChangeMenu() { Oskan::Constants::SetMenuState(Oskan::MenuState::Main, true); }

void Menu_Quests_Manager::InstallBattlePass() {
    GameManager* gm = gameManager.get();
    if (!gm || !gm->thisUser || !battlepassRewardObject) return;
    const std::int32_t levels = battlepassLevelCount;
    const BattlePassSettings track{levels, battlepassLevel, battlepassScoreLevel};
    // Must hold at least one share per level: level k reads element k - 1.
    const std::vector<std::int32_t> shares = track.Shares(gm->thisUser->GetScoreBattlePass());
    const std::int32_t claimed = gm->thisUser->GetLevelBattlePass();
    const Scriptables_User_Item item = userItemsLibrary
                                           ? userItemsLibrary->GetItem(Scriptables_User_Items::kBattlepassRewardItem)
                                           : Scriptables_User_Item{};
    Platform::ScrollRect* track_view = battlepassScrollRect.get();
    Platform::GameObject* content = track_view ? track_view->content.get() : nullptr;
    for (std::int32_t k = 1; k <= levels; ++k) {
        Platform::GameObject* widget =
            scene().Instantiate(*battlepassRewardObject, {}, {}, content ? &content->transform() : nullptr);
        // Level 1 sits at the origin and each later one a step further: with the default step of
        // 152, level 3 is shifted by 304.
        Move(*widget, battlepassRewardOrigin + battlepassRewardSpacing * static_cast<float>(k - 1));
        auto* reward = widget->GetComponent<UI::UI_Battlepass_Reward>();
        if (!reward) continue;
        reward->gameManager = gm;
        reward->InstallBattlepassReward(claimed, k, static_cast<float>(battlepassScoreLevel.x),
                                        static_cast<float>(shares[static_cast<std::size_t>(k - 1)]), item,
                                        Scriptables_User_Items::kBattlepassRewardItem);
        rewards_.emplace_back(reward);
    }
    // Scrolls towards the claimed level, scaled down by 2.5: 10 claimed of 20 gives 0.5 / 2.5 =
    // 0.2, and a finished track gives 0.4. The test on levels prevents a division by zero.
    if (levels > 0 && track_view)
        track_view->normalizedPosition.x = static_cast<float>(claimed) / static_cast<float>(levels) / 2.5f;
}

}  // namespace Tarnwick::Menu
