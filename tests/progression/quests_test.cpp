// The quest catalogue with a signed-in player: the draw and its re-checks,
// restoring stored progress, progress from kills, purchases and watched
// videos, collecting rewards, and signing in again within one run.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "../account/TestSupport.h"
#include "ProgressionRig.h"
#include "account/Constants.h"
#include "platform/Log.h"

using namespace Tarnwick;
using namespace ProgressionTest;

namespace {

using A = TypeActionQuestion;
using Q = TypeQuestion;

// By default the quest counts kills of every unit class and has a chance of 100. Tests that store
// their own slots pass a chance of 0, so that the draw adds nothing to what they set up.
Question Kill(const std::string& index, Q type, const std::string& target = "All", int required = 5, int chance = 100) {
    return MakeQuestion(index, type, A::killTypeUnit, target, required, chance);
}
// Advertisement quests have no target class, hence the empty string.
Question Ads(const std::string& index, Q type, int required = 1, int chance = 100) {
    return MakeQuestion(index, type, A::viewingAds, "", required, chance);
}

// A set drops duplicates, so comparing its size with the number of held slots reveals a quest held
// twice.
std::set<std::string> Indices(const std::vector<Slot>& slots) {
    std::set<std::string> out;
    for (const auto& s : slots) out.insert(s.index);
    return out;
}

// Four daily, three weekly and two monthly quests, all drawn at the first attempt.
std::vector<Question> Plenty(int chance) {
    std::vector<Question> list;
    for (int i = 0; i < 4; ++i) list.push_back(Kill("d" + std::to_string(i), Q::daily, "All", 5, chance));
    for (int i = 0; i < 3; ++i) list.push_back(Kill("w" + std::to_string(i), Q::weekly, "All", 20, chance));
    for (int i = 0; i < 2; ++i) list.push_back(Kill("m" + std::to_string(i), Q::monthly, "All", 50, chance));
    return list;
}

// Each category of the catalogue has one quest more than its limit, so a draw that ignored the
// limits 3, 2 and 1 would hold more than six. Several seeds are tried because the order and the
// chances depend on the seed.
TEST(QuestDraw, CertainChancesFillEveryLimitOfANewProfileWithinAFewRechecks) {
    for (std::uint32_t seed : {1u, 2u, 3u, 7u, 42u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Rig rig(QuestCatalogue({3, 2, 1}, Plenty(100)), seed);
        ASSERT_TRUE(rig.SignIn("acc-new"));  // registers: the profile has no slots yet
        // Lets scheduled re-checks run, as a first draw can miss a quest even at a chance of 100.
        rig.Seconds(1.0);
        const auto held = rig.Held();
        ASSERT_EQ(held.size(), 6u);
        EXPECT_EQ(rig.Free(), 12);
        EXPECT_EQ(rig.quests.currentQuestionsCount, (Vector3Int{3, 2, 1}));
        EXPECT_EQ(Indices(held).size(), 6u) << "a quest held twice";
        int daily = 0, weekly = 0, monthly = 0;
        for (const Slot& s : held) {
            const Question* q = rig.quests.FindQuestion(s.index);
            ASSERT_NE(q, nullptr);
            EXPECT_EQ(s.x, 0);
            // A newly drawn slot starts at zero progress and copies the requirement from its quest
            // in the catalogue.
            EXPECT_EQ(s.y, q->progressQuestion.y);
            (q->typeQuestion == Q::daily ? daily : q->typeQuestion == Q::weekly ? weekly : monthly)++;
        }
        EXPECT_EQ((Vector3Int{daily, weekly, monthly}), (Vector3Int{3, 2, 1}));
        // A certain chance misses only when the draw is 100 (1 in 101): full after the first draw or two.
        EXPECT_LE(rig.countEvents, 3);
        // With all limits reached, another second must not raise the event count; a growing count
        // would mean that re-checks keep rescheduling themselves for the rest of the session.
        const int settled = rig.countEvents;
        rig.Seconds(1.0);
        EXPECT_EQ(rig.countEvents, settled) << "re-checks go on once every category is full";
    }
}

// When no quest can ever be drawn, a re-check could never succeed, so none may be scheduled even
// though every category is below its limit.
TEST(QuestDraw, ChancesOfZeroDrawNothingAndScheduleNoRecheck) {
    Rig rig(QuestCatalogue({3, 2, 1}, Plenty(0)));
    ASSERT_TRUE(rig.SignIn("acc-zero"));
    rig.Seconds(2.0);
    EXPECT_TRUE(rig.Held().empty());
    EXPECT_EQ(rig.Free(), DB::DB_User::kQuestionSlots);
    EXPECT_EQ(rig.countEvents, 0);
}

TEST(QuestDraw, RechecksRepeatUntilUnlikelyQuestsFillEveryCategory) {
    Rig rig(QuestCatalogue({3, 2, 1}, Plenty(1)), 5);
    ASSERT_TRUE(rig.SignIn("acc-slow"));
    // Counted right after signing in, before time passes. Being below six here proves that the
    // later re-checks filled the remaining slots, not the first draw.
    const std::size_t first = rig.Held().size();
    rig.Seconds(20.0);
    EXPECT_LT(first, 6u);
    EXPECT_EQ(rig.Held().size(), 6u);
    EXPECT_GT(rig.countEvents, 2);
}

TEST(QuestDraw, ASeedFixesTheDraw) {
    // Compares the whole slot array, empty slots included, so two runs with one seed must agree on
    // the position of each quest and not just on the selection.
    auto draw = [](std::uint32_t seed) {
        Rig rig(QuestCatalogue({3, 2, 1}, Plenty(50)), seed);
        // EXPECT instead of ASSERT, because the lambda returns a value.
        EXPECT_TRUE(rig.SignIn("acc-seeded"));
        rig.Seconds(0.5);
        std::vector<std::string> slots;
        for (const auto& s : rig.user().questions) slots.push_back(s.indexQuestion);
        return slots;
    };
    EXPECT_EQ(draw(11), draw(11));
}

TEST(QuestDraw, TheShuffleKeepsAdvertisementQuestsInTheirPlaces) {
    // Last in the catalogue, the advertisement quest is tried after five
    // certain quests of its category, so it is never the one drawn; a plain
    // shuffle would move it to the front for about one seed in six.
    std::vector<Question> list;
    for (int i = 0; i < 5; ++i) list.push_back(Kill("d" + std::to_string(i), Q::daily));
    list.push_back(Ads("ads", Q::daily));
    for (std::uint32_t seed = 1; seed <= 30; ++seed) {
        // A limit of one daily quest means that the first quest to succeed ends the draw, which
        // turns the order of attempts into something the test can observe.
        Rig rig(QuestCatalogue({1, 0, 0}, list), seed);
        ASSERT_TRUE(rig.SignIn("acc-" + std::to_string(seed)));
        ASSERT_EQ(rig.Held().size(), 1u);
        EXPECT_NE(rig.Held()[0].index, "ads") << "seed " << seed;
    }
}

TEST(QuestDraw, PremiumProfilesAreNeverGivenAnAdvertisementQuest) {
    // First in the catalogue, the advertisement quest is the first one tried.
    std::vector<Question> list{Ads("ads", Q::daily), Kill("d0", Q::daily), Kill("d1", Q::daily)};
    // Without premium days the advertisement quest should nearly always win, being tried first at
    // a chance of 100. The final check asks for 9 of 10 seeds, leaving room for one missed
    // attempt; without this count the test would also pass if the quest were never given to
    // anyone.
    int adsWithoutPremium = 0;
    for (std::uint32_t seed = 1; seed <= 10; ++seed) {
        for (int premium : {0, 3}) {
            Rig rig(QuestCatalogue({1, 0, 0}, list), seed);
            auto record = ProfileRecord(0, "acc-p");
            record["premiumDays"] = premium;
            rig.Store({record});
            ASSERT_TRUE(rig.SignIn("acc-p"));
            ASSERT_EQ(rig.Held().size(), 1u);
            if (premium > 0)
                EXPECT_NE(rig.Held()[0].index, "ads") << "seed " << seed;
            else
                adsWithoutPremium += rig.Held()[0].index == "ads";
        }
    }
    EXPECT_GE(adsWithoutPremium, 9);
}

// The two slots hold d0 at 1 and at 2 of 5; the later slot survives with its own progress of 2,
// and the quest counts once towards the limit. The chances are 0, so the freed slot stays empty
// and can be checked.
TEST(QuestDraw, OfTwoSlotsHoldingOneQuestTheFirstIsFreed) {
    Rig rig(QuestCatalogue({2, 0, 0}, {Kill("d0", Q::daily, "All", 5, 0), Kill("d1", Q::daily, "All", 5, 0)}));
    rig.Store({ProfileRecord(0, "acc-dup", {{"d0", 1, 5}, {"d0", 2, 5}})});
    ASSERT_TRUE(rig.SignIn("acc-dup"));
    const auto& slots = rig.user().questions;
    EXPECT_TRUE(slots[0].indexQuestion.empty());
    EXPECT_EQ(slots[1].indexQuestion, "d0");
    EXPECT_EQ(slots[1].progressQuestion, (DB::Vector2Int{2, 5}));
    EXPECT_EQ(rig.quests.currentQuestionsCount, (Vector3Int{1, 0, 0}));
}

// Restoring caps the quest in the catalogue at 3 of 3 but leaves the stored slot at 5. The next
// kill writes the capped value back, so the slot drops to 3 instead of rising to 6.
TEST(QuestRestore, StoredProgressAboveTheRequirementCompletesTheQuestAtItsRequirement) {
    Rig rig(QuestCatalogue({1, 0, 0}, {Kill("d0", Q::daily, "All", 3)}));
    rig.Store({ProfileRecord(0, "acc-over", {{"d0", 5, 3}})});
    ASSERT_TRUE(rig.SignIn("acc-over"));
    const Question& q = rig.quests.questions[0];
    EXPECT_TRUE(q.completedQuestion);
    EXPECT_EQ(q.progressQuestion.x, 3);
    EXPECT_EQ(rig.SlotProgress("d0"), 5);
    rig.Kill("Footman");
    EXPECT_EQ(rig.SlotProgress("d0"), 3);
    EXPECT_EQ(q.progressQuestion.x, 3);
}

// The unknown identifier takes up the single daily place, so d0 is not drawn even at a chance of
// 100, while the weekly place is filled as usual. Kills leave the slot at 1, since no quest in the
// catalogue matches it.
TEST(QuestRestore, ASlotNamingARemovedQuestCountsAsAHeldDailyQuestAndIsNeverFreed) {
    Rig rig(QuestCatalogue({1, 1, 0}, {Kill("d0", Q::daily), Kill("w0", Q::weekly)}));
    rig.Store({ProfileRecord(0, "acc-gone", {{"retired", 1, 4}})});
    ASSERT_TRUE(rig.SignIn("acc-gone"));
    rig.Seconds(1.0);
    for (int i = 0; i < 10; ++i) rig.Kill("Footman");
    EXPECT_EQ(Indices(rig.Held()), (std::set<std::string>{"retired", "w0"}));
    EXPECT_EQ(rig.SlotProgress("retired"), 1);
    EXPECT_EQ(rig.quests.currentQuestionsCount, (Vector3Int{1, 1, 0}));
}

// Each step lists the running totals of all six quests after it, so an event that advances a quest
// of the wrong action or class is caught along with one that advances nothing.
TEST(QuestProgress, EventsAdvanceTheQuestsOfTheirActionAndTarget) {
    struct Step {
        const char* what;  // "kill", "buy", "ads on", "ads off"
        const char* nameClass;
        std::vector<int> progress;  // kill-footman, kill-all, kill-knight, buy-footman, buy-all, ads
    };
    // Killing a Footman advances kf and ka but not kk; a Skeleton advances only ka. Purchases
    // follow the same rule for bf and ba, and a video reported as not watched changes nothing.
    const std::vector<Step> steps{
        {"kill", "Footman", {1, 1, 0, 0, 0, 0}}, {"kill", "Skeleton", {1, 2, 0, 0, 0, 0}},
        {"buy", "Footman", {1, 2, 0, 1, 1, 0}},  {"buy", "Knight", {1, 2, 0, 1, 2, 0}},
        {"kill", "Knight", {1, 3, 1, 1, 2, 0}},  {"ads off", "", {1, 3, 1, 1, 2, 0}},
        {"ads on", "", {1, 3, 1, 1, 2, 1}},      {"ads on", "", {1, 3, 1, 1, 2, 2}},
    };
    const std::vector<std::string> order{"kf", "ka", "kk", "bf", "ba", "ad"};
    // All six quests are stored in the profile beforehand and have a chance of 0, so the draw
    // cannot alter the set under test.
    Rig rig(QuestCatalogue(
        {6, 0, 0}, {Kill("kf", Q::daily, "Footman", 5, 0), Kill("ka", Q::daily, "All", 5, 0),
                    Kill("kk", Q::daily, "Knight", 5, 0), MakeQuestion("bf", Q::daily, A::buyTypeUnit, "Footman", 5, 0),
                    MakeQuestion("ba", Q::daily, A::buyTypeUnit, "All", 5, 0), Ads("ad", Q::daily, 5, 0)}));
    std::vector<Slot> slots;
    for (const auto& index : order) slots.push_back({index, 0, 5});
    rig.Store({ProfileRecord(0, "acc-events", slots)});
    ASSERT_TRUE(rig.SignIn("acc-events"));
    for (const Step& step : steps) {
        const std::string what = step.what;
        if (what == "kill")
            rig.Kill(step.nameClass);
        else if (what == "buy")
            rig.Buy(step.nameClass);
        else
            rig.quests.SetProgressQuestionAds(what == "ads on");
        // Read in the fixed order of identifiers, as the expected lists rely on position.
        std::vector<int> seen;
        for (const auto& index : order) seen.push_back(rig.SlotProgress(index));
        EXPECT_EQ(seen, step.progress) << "after " << step.what << " " << step.nameClass;
    }
}

// Both reports pass the transform of the same object, as happens when two blows land on one unit.
// Progress has to follow the unit and not the number of reports, so it ends at 1.
TEST(QuestProgress, OneUnitKilledByTwoBlowsCountsOnce) {
    Rig rig(QuestCatalogue({1, 0, 0}, {Kill("d0", Q::daily, "All", 5, 0)}));
    rig.Store({ProfileRecord(0, "acc-blows", {{"d0", 0, 5}})});
    ASSERT_TRUE(rig.SignIn("acc-blows"));
    Platform::GameObject* victim = rig.scene.CreateGameObject("Victim");
    rig.driver->SetKilledUnit(&victim->transform(), "Footman");
    rig.driver->SetKilledUnit(&victim->transform(), "Footman");
    EXPECT_EQ(rig.SlotProgress("d0"), 1);
}

TEST(QuestProgress, AWatchedVideoAdvancesAnAdvertisementQuestUnlessThePlayerHasPremiumDays) {
    for (int premium : {0, 4}) {
        SCOPED_TRACE("premium days " + std::to_string(premium));
        Rig rig(QuestCatalogue({1, 0, 0}, {Ads("ads", Q::daily, 3, 0)}));
        auto record = ProfileRecord(0, "acc-video", {{"ads", 0, 3}});
        record["premiumDays"] = premium;
        rig.Store({record});
        ASSERT_TRUE(rig.SignIn("acc-video"));
        // Gives the scene a few frames before the video result arrives; the frames after it let
        // the game manager act on that result.
        rig.Frames(2);
        // The scene driver's rewarded video finished: the game manager's ad reward follows.
        rig.driver->OnAdsDidFinish(SceneManager::kRewardedPlacement, Platform::ShowResult::Finished);
        rig.Frames(2);
        // The ad reward itself is given with or without premium days; only the quest's progress
        // depends on them.
        EXPECT_TRUE(rig.gm->rewardAds);
        EXPECT_EQ(rig.SlotProgress("ads"), premium > 0 ? 0 : 1);
    }
}

// Guards against handlers left over from the first session: if they stayed connected, the second
// kill would be counted twice and the slot would read 3 instead of 2.
TEST(QuestProgress, SigningOutAndInAgainWithinOneRunAdvancesAQuestByExactlyOne) {
    Rig rig(QuestCatalogue({1, 0, 0}, {Kill("d0", Q::daily, "All", 10, 0)}));
    rig.Store({ProfileRecord(0, "acc-again", {{"d0", 0, 10}})});
    ASSERT_TRUE(rig.SignIn("acc-again"));
    rig.Kill("Footman");
    EXPECT_EQ(rig.SlotProgress("d0"), 1);
    rig.SignOut();
    // Signing out has to store the progress, because the next sign-in restores the quest from this
    // record.
    EXPECT_EQ(rig.store.Record("Users/0.json")["questions"][0]["progressQuestion"]["x"], 1);
    ASSERT_TRUE(rig.SignIn("acc-again"));
    rig.Kill("Footman");
    EXPECT_EQ(rig.SlotProgress("d0"), 2);
    // The quest object in the catalogue survives the sign-out, so its progress has to be replaced
    // by the restored value and not added to it.
    EXPECT_EQ(rig.quests.questions[0].progressQuestion.x, 2);
}

TEST(QuestReward, CollectingPaysThePointsFreesTheSlotAndDrawsAnotherQuest) {
    TestSupport::LogCapture log;
    // d0 is stored as complete and cannot be drawn again at a chance of 0, d1 can take its place,
    // and w0 stays held throughout. That w0 is still held matters: the next test shows that
    // collecting the only held quest is not followed by a draw.
    Rig rig(QuestCatalogue({1, 1, 0}, {Kill("d0", Q::daily, "All", 2, 0), Kill("d1", Q::daily), Kill("w0", Q::weekly)}));
    rig.quests.questions[0].scoreRewardQuestion = 40;
    rig.Store({ProfileRecord(0, "acc-reward", {{"d0", 2, 2}, {"w0", 1, 5}})});
    ASSERT_TRUE(rig.SignIn("acc-reward"));
    ASSERT_TRUE(rig.quests.questions[0].completedQuestion);
    rig.quests.GetRewardQuestion("d0");
    EXPECT_EQ(rig.user().scoreBattlePass, 40);
    // The rig answers -1 when no slot holds the quest, which sets a freed slot apart from one at
    // zero progress.
    EXPECT_EQ(rig.SlotProgress("d0"), -1);
    // Only the category of the collected quest loses one; the weekly count is left alone.
    EXPECT_EQ(rig.quests.currentQuestionsCount, (Vector3Int{0, 1, 0}));
    EXPECT_TRUE(log.Contains("Получена нарграда с задани Quest d0 в размере 40 очков"));
    // The collected quest stays completed, so the re-check draws the other one.
    rig.Seconds(1.0);
    EXPECT_EQ(Indices(rig.Held()), (std::set<std::string>{"d1", "w0"}));
    EXPECT_TRUE(rig.quests.questions[0].completedQuestion);
}

// After the last held quest is collected the profile stays empty, although d1 has a chance of 100
// and the daily place is free. Only signing out and in again runs the set-up that draws a new
// quest.
TEST(QuestReward, CollectingTheOnlyHeldQuestDrawsNothingUntilTheNextSetUp) {
    Rig rig(QuestCatalogue({1, 0, 0}, {Kill("d0", Q::daily, "All", 2, 0), Kill("d1", Q::daily)}));
    rig.Store({ProfileRecord(0, "acc-last", {{"d0", 2, 2}})});
    ASSERT_TRUE(rig.SignIn("acc-last"));
    ASSERT_EQ(Indices(rig.Held()), (std::set<std::string>{"d0"}));
    rig.quests.GetRewardQuestion("d0");
    rig.Seconds(2.0);
    EXPECT_TRUE(rig.Held().empty());
    rig.SignOut();
    ASSERT_TRUE(rig.SignIn("acc-last"));
    rig.Seconds(0.5);
    EXPECT_EQ(rig.Held().size(), 1u);
}

// The held quest is complete and ready to pay, so a lookup that fell back to another quest would
// show up as points or as a freed slot.
TEST(QuestReward, AnUnknownIdentifierChangesNothing) {
    Rig rig(QuestCatalogue({1, 0, 0}, {Kill("d0", Q::daily, "All", 2, 0)}));
    rig.Store({ProfileRecord(0, "acc-unknown", {{"d0", 2, 2}})});
    ASSERT_TRUE(rig.SignIn("acc-unknown"));
    rig.quests.GetRewardQuestion("nothing");
    EXPECT_EQ(rig.user().scoreBattlePass, 0);
    EXPECT_EQ(rig.SlotProgress("d0"), 2);
    EXPECT_EQ(rig.quests.currentQuestionsCount, (Vector3Int{1, 0, 0}));
}

}  // namespace
