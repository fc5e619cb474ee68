// The quest and item files: the shipped ones load against the shipped unit
// catalogue, and broken ones are refused with every problem named.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "catalogue/Catalogue.h"
#include "platform/DataError.h"
#include "progression/ProgressionAssets.h"
#include "progression/Scriptables_Questions.h"
#include "progression/Scriptables_User_Items.h"

using namespace Tarnwick;

namespace {

// The unit classes LoadText accepts as quest targets here. "Dragon" must stay out of the list, as
// a case below relies on its being unknown.
const std::vector<std::string> kUnits{"Footman", "Knight", "Skeleton"};

// Turns a load into text that can be compared: the DataError message, with one problem per line,
// or an empty string when the load succeeds. Any other exception passes through and fails the
// test.
std::string Problems(const std::function<void()>& load) {
    try {
        load();
    } catch (const Platform::DataError& e) {
        return e.what();
    }
    return "";
}

// A valid file with `questions` as its list and `extra` members before it.
std::string QuestsText(const std::string& questions, const std::string& extra = "") {
    // `extra` is spliced in directly before "questions", so it must end with its own comma. The
    // limits ask for one daily quest, which kKill supplies; a list without a daily quest may add a
    // problem about the limits.
    return R"({"questionsCount": [1, 0, 0], "battlepass": {"battlepassLevelCount": 5, "battlepassScoreLevel": [100, 0]},)" +
           extra + R"("questions": [)" + questions + "]}";
}

// The valid quest that the broken cases are made from. With depends on its layout, so keep exactly
// one space after each member's colon.
const std::string kKill =
    R"({"indexQuestion": "k", "nameQuestion": "Kill", "descriptionQuestion": ["Kill", "Убейте"], "chanceQuestion": 50,
        "typeQuestion": "daily", "typeActionQuestion": "killTypeUnit", "targetNameQuestion": "Footman",
        "progressQuestion": 5, "scoreRewardQuestion": 10})";

// Returns a copy of the entry with one member's value replaced. The value is inserted as raw JSON,
// so a string must bring its own quotes, and the member must be present because a failed search is
// not checked.
std::string With(std::string entry, const std::string& member, const std::string& value) {
    const auto at = entry.find("\"" + member + "\"");
    const auto colon = entry.find(':', at);
    // The value starts two characters after the colon and runs to the next comma or brace, so
    // "chanceQuestion": 50 gives up just the 50. For an array the search starts at its closing
    // bracket, which keeps the commas between its entries from ending it early. A string value
    // containing a comma would be cut short.
    const auto end = entry.find_first_of(",}", entry[colon + 2] == '[' ? entry.find(']', colon) : colon);
    return entry.replace(colon + 2, end - colon - 2, value);
}

TEST(QuestsFile, TheShippedFilesLoadAgainstTheShippedCatalogue) {
    auto catalogue = Catalogue::LoadFile(Catalogue::DefaultPath());
    const auto assets = ProgressionAssets::Load(*catalogue);
    const QuestsData& data = assets->quests;
    // Limits of zero in all three categories would leave players without quests, so at least one
    // must be positive.
    EXPECT_GT(data.questionsCount.x + data.questionsCount.y + data.questionsCount.z, 0);
    auto offers = [&](auto matches) { return std::any_of(data.questions.begin(), data.questions.end(), matches); };
    // Every category and every action must be used by some shipped quest, so removing the last
    // quest of a kind from the data fails here.
    for (auto type : {TypeQuestion::daily, TypeQuestion::weekly, TypeQuestion::monthly})
        EXPECT_TRUE(offers([&](const Question& q) { return q.typeQuestion == type; }));
    for (auto action :
         {TypeActionQuestion::viewingAds, TypeActionQuestion::killTypeUnit, TypeActionQuestion::buyTypeUnit})
        EXPECT_TRUE(offers([&](const Question& q) { return q.typeActionQuestion == action; }));
    EXPECT_TRUE(offers([&](const Question& q) { return q.targetNameQuestion == Scriptables_Questions::kAllTargets; }));
    // Stricter than the loader, which accepts an item of type none with an amount of 0. A reward
    // like that would load but give the player nothing.
    const auto reward = assets->items.GetItem(Scriptables_User_Items::kBattlepassRewardItem);
    EXPECT_NE(reward.itemType, UserItemType::none);
    EXPECT_GT(reward.itemСharacteristics, 0);
}

TEST(QuestsFile, ReadsEveryMemberOfAQuest) {
    const QuestsData data = Scriptables_Questions::LoadText(
        QuestsText(
            kKill,
            R"("screen": {"questionIndexAds": "", "windowRows": ["weekly", "daily"], "panelPosition": [10, 20]},)"),
        "q.json", kUnits);
    // An assertion rather than an expectation, because the next line indexes the list and must not
    // run when it is empty.
    ASSERT_EQ(data.questions.size(), 1u);
    const Question& q = data.questions[0];
    EXPECT_EQ(q.indexQuestion, "k");
    EXPECT_EQ(q.descriptionQuestion[1], "Убейте");
    EXPECT_EQ(q.chanceQuestion, 50);
    EXPECT_EQ(q.typeActionQuestion, TypeActionQuestion::killTypeUnit);
    EXPECT_EQ(q.targetNameQuestion, "Footman");
    // The file gives only the required amount, 5; the loader places it in y and starts x at 0.
    EXPECT_EQ(q.progressQuestion, (DB::Vector2Int{0, 5}));
    EXPECT_EQ(q.scoreRewardQuestion, 10);
    EXPECT_FALSE(q.completedQuestion);
    EXPECT_EQ(data.battlepass.battlepassScoreLevel.x, 100);
    // Weekly comes before daily in the text, so this also proves that the rows keep the file's
    // order.
    EXPECT_EQ(data.screen.windowRows, (std::vector<TypeQuestion>{TypeQuestion::weekly, TypeQuestion::daily}));
    EXPECT_EQ(data.screen.panelPosition.y, 20);
}

TEST(QuestsFile, RefusesBrokenFilesNamingEveryProblem) {
    struct Case {
        const char* name;
        std::string text;
        // The complete set of expected problems, in any order; the loop below also checks their
        // number.
        std::vector<std::string> lines;
    };
    // Most cases alter kKill through With, so that only the altered members can be at fault. The
    // limits case writes its own header: 10 + 5 + 4 is 19, one over the 18 slots, and each
    // category also asks for more quests than the single daily one listed, which makes four
    // problems. The last case expects nine, one for each missing member, with no follow-on
    // complaints about values that were never read.
    const std::vector<Case> cases{
        {"an unknown unit class",
         QuestsText(With(kKill, "targetNameQuestion", "\"Dragon\"")),
         {"q.json: questions[0].targetNameQuestion: must be a unit class of the catalogue or \"All\", not \"Dragon\""}},
        {"a duplicate index",
         QuestsText(kKill + "," + kKill),
         {"q.json: questions[1].indexQuestion: \"k\" is already the index of questions[0]"}},
        {"a chance above 100",
         QuestsText(With(kKill, "chanceQuestion", "101")),
         {"q.json: questions[0].chanceQuestion: must be from 0 to 100"}},
        {"a negative chance",
         QuestsText(With(kKill, "chanceQuestion", "-1")),
         {"q.json: questions[0].chanceQuestion: must be from 0 to 100"}},
        {"nothing required",
         QuestsText(With(kKill, "progressQuestion", "0")),
         {"q.json: questions[0].progressQuestion: must be from 1 to 2147483647"}},
        {"an unknown category and action",
         QuestsText(With(With(kKill, "typeQuestion", "\"yearly\""), "typeActionQuestion", "\"win\"")),
         {"q.json: questions[0].typeQuestion: must be one of daily, weekly, monthly, not \"yearly\"",
          "q.json: questions[0].typeActionQuestion: must be one of viewingAds, killTypeUnit, buyTypeUnit, not "
          "\"win\""}},
        {"one description",
         QuestsText(With(kKill, "descriptionQuestion", "[\"Kill\"]")),
         {"q.json: questions[0].descriptionQuestion: must have 2 entries"}},
        {"limits beyond the slots",
         R"({"questionsCount": [10, 5, 4], "battlepass": {"battlepassLevelCount": 1, "battlepassScoreLevel": [1, 0]}, "questions": [)" +
             kKill + "]}",
         {"q.json: questionsCount: must add up to at most 18 (a profile's quest slots)",
          "q.json: questionsCount: holds 10 daily quests but the catalogue has 1",
          "q.json: questionsCount: holds 5 weekly quests but the catalogue has 0",
          "q.json: questionsCount: holds 4 monthly quests but the catalogue has 0"}},
        {"a free battle-pass level",
         R"({"questionsCount": [1, 0, 0], "battlepass": {"battlepassLevelCount": 3, "battlepassScoreLevel": [0, 0]}, "questions": [)" +
             kKill + "]}",
         {"q.json: battlepass.battlepassScoreLevel[0]: must be from 1 to 2147483647"}},
        {"an advertisement row naming a kill quest",
         QuestsText(kKill, R"("screen": {"questionIndexAds": "k"},)"),
         {"q.json: screen.questionIndexAds: must be the index of a viewingAds quest, not \"k\""}},
        {"missing members",
         R"({"questions": [{"indexQuestion": "x"}]})",
         {"q.json: questionsCount: missing", "q.json: questions[0].nameQuestion: missing",
          "q.json: questions[0].descriptionQuestion: missing", "q.json: questions[0].chanceQuestion: missing",
          "q.json: questions[0].typeQuestion: missing", "q.json: questions[0].typeActionQuestion: missing",
          "q.json: questions[0].progressQuestion: missing", "q.json: questions[0].scoreRewardQuestion: missing",
          "q.json: battlepass: missing"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The second argument is the name that starts every problem line, so it has to match the
        // "q.json" in the expected texts.
        const std::string got = Problems([&] { Scriptables_Questions::LoadText(c.text, "q.json", kUnits); });
        for (const std::string& line : c.lines) EXPECT_NE(got.find(line), std::string::npos) << got;
        // Finding each expected line would not reveal extra ones, so the lines are counted too:
        // four problems are joined by three newlines. A file that loads gives an empty text, which
        // also counts as one line, but then the search above fails.
        EXPECT_EQ(std::count(got.begin(), got.end(), '\n') + 1, static_cast<long>(c.lines.size())) << got;
    }
}

TEST(ItemsFile, RefusesBrokenFilesNamingEveryProblem) {
    // The fifth letter of the amount's key is Cyrillic. Retyping it with a Latin C would break
    // every case that includes this item.
    const std::string reward =
        R"({"itemName": "Crate", "itemID": "Oskan21", "itemType": "supply", "itemСharacteristics": 3})";
    struct Case {
        const char* name;
        std::string text;
        // Compared with the whole message, so the order of the problems matters here, unlike in
        // the quest cases.
        std::string problems;  // empty: loads
    };
    // Each list that is meant to fail for another reason still holds an "Oskan21" item, which
    // keeps the missing-reward problem out of its message. In the case with two faults, the type
    // is reported before the amount, following the order of the members.
    const std::vector<Case> cases{
        {"the reward item alone", R"({"items": [)" + reward + "]}", ""},
        {"no reward item",
         R"({"items": [{"itemName": "Week", "itemID": "Oskan7", "itemType": "premium", "itemСharacteristics": 7}]})",
         "i.json: items: must hold the battle-pass reward item \"Oskan21\""},
        {"the Latin C",
         R"({"items": [{"itemName": "Crate", "itemID": "Oskan21", "itemType": "supply", "itemCharacteristics": 3}]})",
         "i.json: items[0].itemСharacteristics: missing (its fifth letter is the Cyrillic С, not the Latin C of "
         "\"itemCharacteristics\")"},
        {"an unknown type and a negative amount",
         R"({"items": [{"itemName": "Crate", "itemID": "Oskan21", "itemType": "gold", "itemСharacteristics": -3}]})",
         "i.json: items[0].itemType: must be one of none, premium, supply, not \"gold\"\n"
         "i.json: items[0].itemСharacteristics: must be from 0 to 2147483647"},
        {"an empty identifier",
         R"({"items": [)" + reward +
             R"(, {"itemName": "X", "itemID": "", "itemType": "none", "itemСharacteristics": 0}]})",
         "i.json: items[1].itemID: must not be empty"},
        {"no list", R"({"things": []})", "i.json: items: missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One comparison covers both outcomes, since Problems returns an empty string for a file
        // that loads.
        EXPECT_EQ(Problems([&] { Scriptables_User_Items::LoadText(c.text, "i.json"); }), c.problems);
    }
}

}  // namespace
