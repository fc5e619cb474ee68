// The quests panel and window over a signed-in player: which quest each row
// shows and how, collecting a quest's reward, and the battle-pass track with
// its shares, marks, claims and scroll position, in both languages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProgressionRig.h"
#include "account/Constants.h"
#include "menu/MenuCommon.h"
#include "menu/Menu_Quests_Manager.h"
#include "menu/QuestsScreenPrefab.h"

using namespace Tarnwick;
using namespace ProgressionTest;
using Menu::Menu_Quests_Manager;
using Oskan::Constants;
using UI::UI_Battlepass_Reward;
using UI::UI_Question_Row;

namespace {

using A = TypeActionQuestion;
using Q = TypeQuestion;

// The defaults let a case name only the index and kind. Tests that check completion or payment
// pass their own need and points, such as 4 kills for 20 points.
Question Kill(const std::string& index, Q type, int required = 10, int score = 10) {
    return MakeQuestion(index, type, A::killTypeUnit, "All", required, 0, score);
}

// The catalogue holds a single item, under the id the battle pass uses for its reward. Its 3 is
// the amount per claim: the track shows it as "x3", and two claims add 6 to the food reserve.
Scriptables_User_Items RewardItems() {
    Scriptables_User_Item crate;
    crate.itemName = "Crate";
    crate.itemID = Scriptables_User_Items::kBattlepassRewardItem;
    crate.itemIcon = "icons/crate";
    crate.itemType = UserItemType::supply;
    crate.itemСharacteristics = 3;
    Scriptables_User_Items items;
    items.items = {crate};
    return items;
}

// A signed-in profile with these slots, and the quests screens over it.
struct Screens {
    // The points and claimed levels are written into the record before it is stored, so sign-in
    // reads them like saved progress. The check is an EXPECT because a fatal ASSERT cannot be used
    // in a constructor.
    Screens(QuestsData data, const std::vector<Slot>& slots, int score = 0, int claimed = 0)
        : rig(std::move(data), 1, RewardItems()) {
        auto record = ProfileRecord(0, "acc-screen", slots);
        record["scoreBattlePass"] = score;
        record["levelBattlePass"] = claimed;
        rig.Store({record});
        EXPECT_TRUE(rig.SignIn("acc-screen"));
    }
    // The screen after its first frame, when it builds itself.
    Menu_Quests_Manager& Open(bool window) {
        // Each call creates another screen over the same player, so one test can open the panel
        // and the window in turn. The scene owns the result, and the reference is good only while
        // this Screens lives.
        const Platform::Prefab prefab =
            Menu::MakeQuestsScreenPrefab(window, {&rig.quests, &rig.items, &rig.data, &reward});
        Platform::GameObject* o = rig.scene.Instantiate(prefab);
        rig.Frames(1);
        return *o->GetComponent<Menu_Quests_Manager>();
    }
    Rig rig;
    Platform::Prefab reward = Menu::MakeBattlepassRewardPrefab();
};

// A row without a quest gives "", so the result has one entry per row and also shows where the
// gaps are.
std::vector<std::string> RowIndices(const Menu_Quests_Manager& m) {
    std::vector<std::string> out;
    for (const auto& row : m.questionRows) out.push_back(row->indexQuestion);
    return out;
}

using Menu::Shown;

// The rows list sets the kind of each window row from top to bottom. The limits are the daily,
// weekly and monthly counts, in that order. The compact panel does not use this list of rows.
QuestsData WindowOf(std::vector<Q> rows, std::vector<Question> questions, Vector3Int limits, std::string ads = "") {
    QuestsData data = QuestCatalogue(limits, std::move(questions));
    data.screen.windowRows = std::move(rows);
    data.screen.questionIndexAds = std::move(ads);
    return data;
}

// One empty kind blanks the daily and monthly rows too, although the player holds three daily
// quests and two monthly ones with progress.
TEST(QuestsScreen, ACategoryHoldingNoQuestLeavesEveryRowEmpty) {
    // Held counts (3, 0, 2): the weekly quest is never drawn.
    Screens s(WindowOf({Q::daily, Q::weekly, Q::monthly},
                       {Kill("d0", Q::daily), Kill("d1", Q::daily), Kill("d2", Q::daily), Kill("w0", Q::weekly),
                        Kill("m0", Q::monthly), Kill("m1", Q::monthly)},
                       {3, 1, 2}),
              {{"d0", 1, 10}, {"d1", 2, 10}, {"d2", 3, 10}, {"m0", 1, 10}, {"m1", 1, 10}});
    // This guards the setup. The weekly limit is 1, but the profile has no weekly slot, and if one
    // were drawn at sign-in the rest of the test would prove nothing.
    ASSERT_EQ(s.rig.quests.currentQuestionsCount, (Vector3Int{3, 0, 2}));
    for (bool window : {false, true}) {
        Menu_Quests_Manager& m = s.Open(window);
        // The panel and the window differ in row count, so the expected list takes its length from
        // the screen being checked.
        EXPECT_EQ(RowIndices(m), std::vector<std::string>(m.questionRows.size(), ""));
        EXPECT_TRUE(m.questionRows[0]->questionDescriptionTxt->text.empty());
    }
}

// The slots are stored out of catalogue order on purpose. In the second case d2 leads with 5, then
// d0 and d1 tie at 4 and fall back to catalogue order although d1 is stored first. Every need here
// is 10, so ranking by count and by share gives the same order.
TEST(QuestsScreen, RowsShowTheMostProgressFirstAndTiesInCatalogueOrder) {
    const std::vector<Question> list{Kill("d0", Q::daily), Kill("d1", Q::daily), Kill("d2", Q::daily),
                                     Kill("w0", Q::weekly), Kill("m0", Q::monthly)};
    struct Case {
        std::vector<Slot> slots;
        std::vector<std::string> rows;
    };
    // The first case holds only two daily quests for three daily rows, so its third row stays
    // empty while the weekly and monthly rows below keep their places.
    const std::vector<Case> cases{
        {{{"d1", 4, 10}, {"d0", 4, 10}, {"w0", 1, 10}, {"m0", 1, 10}}, {"d0", "d1", "", "w0", "m0"}},
        {{{"d1", 4, 10}, {"d2", 5, 10}, {"d0", 4, 10}, {"w0", 1, 10}, {"m0", 1, 10}}, {"d2", "d0", "d1", "w0", "m0"}},
        {{{"d2", 0, 10}, {"d1", 0, 10}, {"d0", 7, 10}, {"w0", 0, 10}, {"m0", 0, 10}}, {"d0", "d1", "d2", "w0", "m0"}},
    };
    for (const Case& c : cases) {
        // The slots belong to the signed-in profile, so each case needs a new player and scene.
        Screens s(WindowOf({Q::daily, Q::daily, Q::daily, Q::weekly, Q::monthly}, list, {3, 1, 1}), c.slots);
        EXPECT_EQ(RowIndices(s.Open(true)), c.rows);
    }
}

// The first row is weekly, yet it shows the daily quest named by questionIndexAds. The other
// viewing quest is held but gets no row, so d0 is followed by two empty daily rows. The weekly
// quest is not shown either, because its only row is taken.
TEST(QuestsScreen, OnlyTheFirstRowShowsTheAdvertisementQuestWhateverItsKind) {
    Screens s(WindowOf({Q::weekly, Q::daily, Q::daily, Q::daily},
                       {MakeQuestion("ads", Q::daily, A::viewingAds, "", 1, 0),
                        MakeQuestion("ads-other", Q::daily, A::viewingAds, "", 1, 0), Kill("d0", Q::daily),
                        Kill("w0", Q::weekly), Kill("m0", Q::monthly)},
                       {3, 1, 1}, "ads"),
              {{"ads", 0, 1}, {"ads-other", 0, 1}, {"d0", 2, 10}, {"w0", 0, 10}, {"m0", 0, 10}});
    EXPECT_EQ(RowIndices(s.Open(true)), (std::vector<std::string>{"ads", "d0", "", ""}));
}

// Two daily rows: d1 completed (4 of 4, 20 points), d0 open (3 of 10, 30 points).
QuestsData OneDoneOneOpen() {
    // The open quest comes first in the catalogue, so when d1 is seen in the first row it got
    // there by progress and not by position.
    return WindowOf(
        {Q::daily, Q::daily, Q::weekly, Q::monthly},
        {Kill("d0", Q::daily, 10, 30), Kill("d1", Q::daily, 4, 20), Kill("w0", Q::weekly), Kill("m0", Q::monthly)},
        {2, 1, 1});
}
// The last number of each slot repeats the need from the catalogue above; d1 is complete because
// its 4 equals that need.
const std::vector<Slot> kOneDoneOneOpen{{"d0", 3, 10}, {"d1", 4, 4}, {"w0", 0, 10}, {"m0", 0, 10}};

TEST(QuestsScreen, ARowShowsProgressPointsAndTheRewardButtonInEitherLanguage) {
    Screens s(OneDoneOneOpen(), kOneDoneOneOpen);
    Menu_Quests_Manager& m = s.Open(true);
    // Progress 4 beats 3, so the completed quest takes row 0. The two index checks that follow
    // stop the test if that order changes, since the later checks depend on it.
    UI_Question_Row& done = *m.questionRows[0];
    UI_Question_Row& open = *m.questionRows[1];
    ASSERT_EQ(done.indexQuestion, "d1");
    ASSERT_EQ(open.indexQuestion, "d0");
    EXPECT_EQ(open.questionProgressCountTxt->text, "3");
    // The bar's fill is progress over need: 3 / 10 = 0.3 here, and 4 / 4 = 1 for the completed
    // quest.
    EXPECT_FLOAT_EQ(open.questionProrgessImg->fillAmount(), 0.3f);
    EXPECT_FALSE(Shown(open.questionReadyGo));
    // An open quest's button exists in the window but cannot be pressed. In the compact panel the
    // button is absent altogether.
    EXPECT_FALSE(open.questionButtonGetReward->interactable);
    EXPECT_TRUE(Shown(done.questionReadyGo));
    EXPECT_TRUE(done.questionButtonGetReward->interactable);
    EXPECT_FLOAT_EQ(done.questionProrgessImg->fillAmount(), 1.0f);

    struct Case {
        int language;
        const char* description;
        const char* score;
    };
    // The language changes while the window is open, so its texts have to be rewritten in place.
    // The loop ends on language 0, which leaves the shared setting in English for what follows.
    for (const Case c : {Case{1, "Сделайте d0", "Очков: 30"}, Case{0, "Do d0", "Score: 30"}}) {
        Constants::SetLanguage(c.language);
        EXPECT_EQ(open.questionDescriptionTxt->text, c.description);
        EXPECT_EQ(open.questionTextScore->text, c.score);
    }
    // The compact panel's rows have no points and no button.
    Menu_Quests_Manager& panel = s.Open(false);
    // The panel has one row per kind. Of the two daily quests, d1 wins the only daily row through
    // its greater progress.
    EXPECT_EQ(RowIndices(panel), (std::vector<std::string>{"d1", "w0", "m0"}));
    EXPECT_FALSE(panel.questionRows[0]->questionButtonGetReward);
    EXPECT_FALSE(panel.questionRows[0]->questionTextScore);
}

TEST(QuestsScreen, CollectingACompletedQuestPaysItsPointsAndReturnsToTheMainMenu) {
    Screens s(OneDoneOneOpen(), kOneDoneOneOpen);
    Menu_Quests_Manager& m = s.Open(true);
    // The state is set by hand because this window was not opened through the menu. Without it the
    // return to Main at the end could not be told from never having left.
    Constants::SetMenuState(Oskan::MenuState::Battlepass, false);

    // Neither an open quest, nor a row that is not there.
    m.GetRewardQuestions(1);
    m.GetRewardQuestions(7);
    m.GetRewardQuestions(-1);
    EXPECT_EQ(s.rig.user().scoreBattlePass, 0);

    ASSERT_TRUE(m.questionRows[0]->questionButtonGetReward->Click());
    // The 20 points are d1's own score from the catalogue, not its 4 kills.
    EXPECT_EQ(s.rig.user().scoreBattlePass, 20);
    // The value -1 means that no slot holds d1 any more. Collecting removes the quest, and the
    // daily count drops from 2 to 1 with it.
    EXPECT_EQ(s.rig.SlotProgress("d1"), -1);
    EXPECT_EQ(s.rig.quests.currentQuestionsCount, (Vector3Int{1, 1, 1}));
    // The return to the main menu is delayed. It has not happened after 0.1 s and has by 0.2 s, so
    // both halves of the wait are checked.
    s.rig.Seconds(0.1);
    EXPECT_EQ(Constants::menuState, Oskan::MenuState::Battlepass);
    s.rig.Seconds(0.1);
    EXPECT_EQ(Constants::menuState, Oskan::MenuState::Main);
}

// The inputs are the number of levels, the points each level costs, the player's points and the
// levels already claimed. The lists hold one expected value per level.
struct Track {
    int levels, cost, score, claimed;
    std::vector<std::string> progress;  // shown texts, "" where hidden
    // The two flags exclude each other for a level: a reached level shows the button until it is
    // claimed and the received mark afterwards. A level not yet reached shows neither.
    std::vector<bool> button, received;
    float scroll;
};

TEST(BattlepassTrack, EachLevelShowsItsShareAndWhetherItsRewardWaits) {
    // With 600 points at 250 a level, two levels are reached and 100 points go to the third,
    // giving "100/250" and then "0/250". The scroll position is claimed / levels / 2.5, so 2 of 4
    // claimed gives 0.2 and 5 of 5 gives 0.4. With nothing claimed it stays at 0, however many
    // levels are reached.
    const std::vector<Track> cases{
        {4, 250, 600, 2, {"", "", "100/250", "0/250"}, {false, false, false, false}, {true, true, false, false}, 0.2f},
        {4, 250, 600, 0, {"", "", "100/250", "0/250"}, {true, true, false, false}, {false, false, false, false}, 0},
        {3, 100, 250, 1, {"", "", "50/100"}, {false, true, false}, {true, false, false}, 1.0f / 3 / 2.5f},
        {5, 100, 500, 0, {"", "", "", "", ""}, {true, true, true, true, true}, {false, false, false, false, false}, 0},
        {5,
         100,
         500,
         5,
         {"", "", "", "", ""},
         {false, false, false, false, false},
         {true, true, true, true, true},
         0.4f},
    };
    for (const Track& c : cases) {
        SCOPED_TRACE(std::to_string(c.score) + " points, " + std::to_string(c.claimed) + " claimed");
        QuestsData data = QuestCatalogue(
            {1, 1, 1}, {Kill("d0", Q::daily), Kill("w0", Q::weekly), Kill("m0", Q::monthly)}, c.levels, c.cost);
        Screens s(std::move(data), {{"d0", 0, 10}, {"w0", 0, 10}, {"m0", 0, 10}}, c.score, c.claimed);
        Menu_Quests_Manager& m = s.Open(true);
        ASSERT_EQ(m.rewards().size(), static_cast<std::size_t>(c.levels));
        for (int k = 0; k < c.levels; ++k) {
            const UI_Battlepass_Reward& w = *m.rewards()[static_cast<std::size_t>(k)];
            SCOPED_TRACE("level " + std::to_string(k + 1));
            EXPECT_EQ(w.level, k + 1);
            // A hidden text is compared as "", whatever it still contains, which is how the table
            // marks levels that show no share.
            EXPECT_EQ(Shown(w.bpReward_ProgressTxt) ? w.bpReward_ProgressTxt->text : "",
                      c.progress[static_cast<std::size_t>(k)]);
            EXPECT_EQ(Shown(w.bpReward_GetReward), c.button[static_cast<std::size_t>(k)]);
            EXPECT_EQ(Shown(w.bpReward_ReceivedObject), c.received[static_cast<std::size_t>(k)]);
            EXPECT_EQ(w.bpReward_Count->text, "x3");
            EXPECT_EQ(w.bpReward_IconImg->sprite, "icons/crate");
        }
        EXPECT_FLOAT_EQ(m.battlepassScrollRect->normalizedPosition.x, c.scroll);
    }
}

// At 100 points a level, 250 points reach two of the three levels. The third stands at 50 of 100
// and must offer no button at the end.
TEST(BattlepassTrack, ClaimingAReachedLevelGrantsTheRewardItemOnceAndSaves) {
    Screens s(QuestCatalogue({1, 1, 1}, {Kill("d0", Q::daily), Kill("w0", Q::weekly), Kill("m0", Q::monthly)}, 3, 100),
              {{"d0", 0, 10}, {"w0", 0, 10}, {"m0", 0, 10}}, 250, 0);
    Menu_Quests_Manager& m = s.Open(true);
    // Sign-in and opening may already have written the record, so saves are counted from here. The
    // same holds for the food reserve on the next line.
    const int savesBefore = s.rig.store.Puts("Users/0.json");
    const int reserveBefore = s.rig.user().foodReservedCount;
    UI_Battlepass_Reward& second = *m.rewards()[1];
    UI_Battlepass_Reward& first = *m.rewards()[0];
    // In any order; each press claims once.
    ASSERT_TRUE(second.bpReward_GetReward->Click());
    // The first press has already claimed this level, so a second one is refused and must add
    // neither food nor a save.
    EXPECT_FALSE(second.bpReward_GetReward->Click());
    ASSERT_TRUE(first.bpReward_GetReward->Click());
    EXPECT_EQ(s.rig.user().levelBattlePass, 2);
    // Two claims of 3 units each make 6.
    EXPECT_EQ(s.rig.user().foodReservedCount, reserveBefore + 6);
    // Each claim writes the record once, so two claims make two writes. The stored record is then
    // read back to show that the claimed count reached it.
    EXPECT_EQ(s.rig.store.Puts("Users/0.json") - savesBefore, 2);
    EXPECT_EQ(s.rig.store.Record("Users/0.json")["levelBattlePass"], 2);
    for (const UI_Battlepass_Reward* w : {&first, &second}) {
        EXPECT_FALSE(Shown(w->bpReward_GetReward));
        EXPECT_TRUE(Shown(w->bpReward_ReceivedObject));
    }
    EXPECT_FALSE(Shown(m.rewards()[2]->bpReward_GetReward));
}

TEST(BattlepassTrack, LevelTextsFollowTheLanguage) {
    Screens s(QuestCatalogue({1, 1, 1}, {Kill("d0", Q::daily), Kill("w0", Q::weekly), Kill("m0", Q::monthly)}, 2, 100),
              {{"d0", 0, 10}, {"w0", 0, 10}, {"m0", 0, 10}});
    // The language is set once before the window is built and once while it is open, so both the
    // first text and its later update are covered.
    Constants::SetLanguage(1);
    Menu_Quests_Manager& m = s.Open(true);
    // Levels are numbered from 1, so the reward at index 1 is level 2.
    EXPECT_EQ(m.rewards()[1]->bpReward_LevelTxt->text, "Уровень: 2");
    Constants::SetLanguage(0);
    EXPECT_EQ(m.rewards()[1]->bpReward_LevelTxt->text, "Level: 2");
}

}  // namespace
