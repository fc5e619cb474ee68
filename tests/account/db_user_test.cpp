/*
 * Checks how a player profile and the game settings record are written as JSON, what a read keeps,
 * clamps or refuses, and how battles, supply, quests and experience change a profile. The record
 * tests send text through Parse, inspect the fields and write them back with ToJson or Dump, so
 * reading and writing are held to the same layout. Golden files under ACCOUNT_TEST_DATA fix that
 * layout byte for byte. Levels and ability access are derived at run time: they stay at zero after
 * a read until SetupLevel or AddExperienceUnit computes them. The tests share no objects, so they
 * can run in any order.
 */
#include "account/DB_User.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "TestSupport.h"
#include "account/DB_GameSettings.h"

using namespace Tarnwick;
using namespace Tarnwick::DB;

namespace {

// Opens in binary mode so that line endings reach the byte comparison untouched. A file that
// cannot be opened gives an empty string, not an error, so a caller that needs the text has to
// check for that.
std::string ReadFile(const std::string& name) {
    std::ifstream in(std::string(ACCOUNT_TEST_DATA) + "/" + name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// ordered_json keeps insertion order, so the dump shows the order in which ToJson adds its
// members; plain nlohmann::json would sort the keys and hide a reordering. The final newline
// matches the end of the golden files.
std::string Pretty(const nlohmann::ordered_json& j) { return j.dump(2) + "\n"; }

// The profile that the golden file holds, built member by member.
void FillFullProfile(DB_User& u) {
    // A Cyrillic name shows that UTF-8 text passes through writing and reading without being
    // escaped or damaged.
    u.userName = "Бродяга";
    u.userIndex = "12";
    u.userIdXsolla = "acc-7f3e";
    // Day, month and year travel as x, y and z.
    u.lastDateActive = Vector3(23, 12, 2026);
    u.foodCount = 3;
    u.foodReservedCount = 2;
    u.battleCount = 17;
    u.battleCountWin = 10;
    u.battleCountDef = 7;
    u.lastSelectRace = 2;
    // The numbers differ by race and unit, so a swapped index changes the output. Race 2, for
    // instance, gets the statistic {7, 4} and a base experience of 3500.
    for (int r = 0; r < 4; ++r) {
        u.statisticRaces[r] = {r * 3 + 1, r * 2};
        auto& race = u.levelRaces[r];
        race.baseLevel.currentExperience = 1000 * (r + 1) + 500;
        race.baseLevel.numbersAbility[0] = r + 1;
        for (int t = 0; t < 5; ++t) {
            // For race 1 and unit 2 this gives 250 * 3 + 1 = 751.
            race.unitsLevel[t].currentExperience = 250 * (t + 1) + r;
            // Units 0, 2 and 4 get 11, 13 and 15 in their first slot, while units 1 and 3 keep an
            // empty list of abilities, so both forms are in the golden text.
            if (t % 2 == 0) race.unitsLevel[t].numbersAbility[0] = t + 11;
        }
    }
    // Must come before the loop below, which indexes slots 0 to 2: a fresh profile has an empty
    // quest list.
    u.SetNewQuestionArrow();
    for (int i = 0; i < 3; ++i) u.questions[i].SetQuestion("q" + std::to_string(i), {i, 10});
    u.scoreBattlePass = 340;
    u.levelBattlePass = 3;
    u.itemsCount = 4;
    u.premiumDays = 6;
    u.graphicsValue = 4;
    u.volumeGameValue = 0.8f;
    u.language = 1;
    u.cameraSensitivity = Vector2(0.5f, 0.25f);
    u.cameraScroll = 0.1f;
    u.mobilePlatform = true;
    // Runtime state that must never reach the record.
    u.intIndex = 12;
    // The values differ from the defaults on purpose. If one leaked into the record, the text
    // would no longer match the golden file.
    u.levelRaces[0].baseLevel.currentLevel = 3;
    u.levelRaces[0].baseLevel.accessAbility = true;
}

TEST(ProfileJson, FullProfileIsWrittenInMemberOrderAndReadsBackByteEqual) {
    const std::string golden = ReadFile("full_profile.json");
    // Stops here when the golden file is missing, instead of reporting a confusing text difference
    // further down.
    ASSERT_FALSE(golden.empty());
    DB_User u;
    FillFullProfile(u);
    EXPECT_EQ(Pretty(u.ToJson()), golden);

    // The opposite direction: the golden text is parsed and written again. Comparing whole texts
    // also catches a member that the reader drops, which a check of chosen fields could miss.
    auto back = DB_User::Parse(golden);
    ASSERT_TRUE(back);
    EXPECT_EQ(Pretty(back->ToJson()), golden);
    EXPECT_EQ(back->userName, "Бродяга");
    // The writer's profile had index 12 and level 3. A read profile shows the defaults -1 and 0,
    // so neither value travelled through the text.
    EXPECT_EQ(back->intIndex, -1);
    EXPECT_EQ(back->levelRaces[0].baseLevel.currentLevel, 0);
    EXPECT_FLOAT_EQ(back->cameraScroll, 0.1f);
}

TEST(ProfileJson, GameSettingsRecordRoundTrips) {
    const std::string golden = ReadFile("game_settings.json");
    DB_GameSettings s;
    s.versionGame = "1.4-beta";
    s.userCount = 8;
    s.isGetAllUsers = true;
    s.itemsRewardBattlepass = {"Oskan21", "Oskan22"};
    s.gameManager = nullptr;
    EXPECT_EQ(Pretty(s.ToJson()), golden);

    // A fresh object starts with a user count of -1, so the 8 below can come from the text alone.
    DB_GameSettings back;
    ASSERT_TRUE(back.ReadJson(nlohmann::json::parse(golden)));
    EXPECT_EQ(back.userCount, 8);
    EXPECT_EQ(back.versionGame, "1.4-beta");
    EXPECT_FALSE(back.isGetAllUsers);  // a runtime flag is never taken from the store
    EXPECT_EQ(back.itemsRewardBattlepass, (std::vector<std::string>{"Oskan21", "Oskan22"}));
}

// Covers partial records at several depths: an absent list, a list with one entry, an object with
// one coordinate, and runtime names that appear in the text but must not be taken.
TEST(ProfileJson, MissingMembersKeepConstructorValuesAndUnknownOnesAreIgnored) {
    auto u = DB_User::Parse(R"({
        "userName": "Ann", "unknownMember": {"deep": [1, 2]}, "intIndex": 5,
        "levelRaces": [{"baseLevel": {"currentExperience": 1200, "currentLevel": 9}}],
        "statisticRaces": [{"countWin": 2}],
        "cameraSensitivity": {"x": 0.75}
    })");
    ASSERT_TRUE(u);
    EXPECT_EQ(u->userName, "Ann");
    EXPECT_EQ(u->intIndex, -1);
    EXPECT_EQ(u->graphicsValue, 0);
    EXPECT_TRUE(u->questions.empty());
    EXPECT_EQ(u->levelRaces[0].baseLevel.currentExperience, 1200);
    // The stored level 9 is ignored. The level is also not derived yet, although 1200 points lie
    // above the first base threshold of 1000.
    EXPECT_EQ(u->levelRaces[0].baseLevel.currentLevel, 0);
    EXPECT_EQ(u->statisticRaces[0].countWin, 2);
    EXPECT_EQ(u->statisticRaces[0].countDef, 0);
    EXPECT_FLOAT_EQ(u->cameraSensitivity.x, 0.75f);
    // An object that is present but incomplete changes just the members it names; y keeps its
    // constructor value.
    EXPECT_FLOAT_EQ(u->cameraSensitivity.y, 0.0f);

    // Writing fills every nested record, including the ones that were missing.
    auto j = u->ToJson();
    // The input listed one race, yet four are written, because the list has a fixed length
    // whatever the text held.
    ASSERT_EQ(j["levelRaces"].size(), 4u);
    ASSERT_EQ(j["levelRaces"][3]["unitsLevel"].size(), 5u);
    EXPECT_EQ(j["levelRaces"][3]["unitsLevel"][4]["numbersAbility"].size(), 10u);
    EXPECT_EQ(j["statisticRaces"][3]["countDef"], 0);
    EXPECT_FALSE(j.contains("unknownMember"));
    EXPECT_FALSE(j.contains("intIndex"));
    EXPECT_FALSE(j["levelRaces"][0]["baseLevel"].contains("currentLevel"));
    // An empty quest list is written as [], not left out and not written as null.
    EXPECT_EQ(j["questions"], nlohmann::ordered_json::array());
}

TEST(ProfileJson, WrongTypesAndOddListLengthsKeepTheRecordUsable) {
    auto u = DB_User::Parse(R"({
        "userName": 7, "foodCount": "many", "battleCount": 4.9, "premiumDays": 99999999999,
        "mobilePlatform": 1, "statisticRaces": [{}, {}, {}, {}, {"countWin": 9}, {"countWin": 9}],
        "levelRaces": [null, {"unitsLevel": [{"numbersAbility": [3, "x", 7, 1, 1, 1, 1, 1, 1, 1, 1, 1]}]}]
    })");
    // A wrong type costs the one member it belongs to; the rest of the record is still read.
    ASSERT_TRUE(u);
    EXPECT_EQ(u->userName, "");
    EXPECT_EQ(u->foodCount, 0);
    EXPECT_EQ(u->battleCount, 4);
    // 99999999999 does not fit in 32 bits. It has to be limited before it is narrowed, or it would
    // wrap to an unrelated number.
    EXPECT_EQ(u->premiumDays, DB_User::kMaxCount);
    // The number 1 does not count as true; a flag must be a JSON boolean.
    EXPECT_FALSE(u->mobilePlatform);
    EXPECT_EQ(u->statisticRaces.size(), 4u);
    // The stored list has twelve entries for ten slots. The refused "x" leaves slot 1 at zero
    // without shifting its neighbours, so the 7 stays in slot 2, and the last two entries are
    // dropped.
    const auto& abilities = u->levelRaces[1].unitsLevel[0].numbersAbility;
    EXPECT_EQ(abilities[0], 3);
    EXPECT_EQ(abilities[1], 0);
    EXPECT_EQ(abilities[2], 7);
    EXPECT_EQ(abilities[9], 1);
}

// Each stored member that cannot be taken as it stands: what the profile holds
// afterwards and the note that says so (refused keeps the value, clamped fixes it).
struct BadMemberCase {
    // Becomes part of the test's name, so it must be unique and made of letters and digits.
    const char* name;
    // Holds exactly one faulty member, because the test expects exactly one note.
    const char* record;
    // A predicate instead of an expected value, since the cases look at members of different
    // types.
    std::function<bool(const DB_User&)> holds;
    // Compared as a whole, so the member's path, the range, the offending value and the outcome
    // are all fixed by the test.
    const char* note;
};

class ProfileMemberTest : public ::testing::TestWithParam<BadMemberCase> {};

TEST_P(ProfileMemberTest, IsRefusedOrClampedWithANote) {
    Json::RecordNotes notes;
    // Passing a list hands the notes to the caller; without it they go to the log, as
    // NotesAreLoggedWhenNobodyAsks shows.
    auto u = DB_User::Parse(GetParam().record, &notes);
    ASSERT_TRUE(u);
    EXPECT_TRUE(GetParam().holds(*u));
    // The message is built just when the check fails. The size is then zero or at least two, so
    // notes[1] exists whenever the list is not empty.
    ASSERT_EQ(notes.size(), 1u) << (notes.empty() ? "" : notes[1]);
    EXPECT_EQ(notes[0], GetParam().note);
    // What was written back reads without a note.
    notes.clear();
    // Writing repairs the record: a race of 7 was clamped to 3 and is stored as 3, which the
    // second read accepts. The list was cleared first so that the note from the first read is not
    // counted again.
    ASSERT_TRUE(DB_User::Parse(u->Dump(), &notes));
    EXPECT_TRUE(notes.empty()) << notes[0];
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileMemberTest,
    ::testing::Values(
        BadMemberCase{"RaceAboveTheList", R"({"lastSelectRace": 7})",
                      [](const DB_User& u) { return u.lastSelectRace == 3; },
                      "lastSelectRace: must be from 0 to 3, not 7; clamped to 3"},
        BadMemberCase{"RaceBelowTheList", R"({"lastSelectRace": -1})",
                      [](const DB_User& u) { return u.lastSelectRace == 0; },
                      "lastSelectRace: must be from 0 to 3, not -1; clamped to 0"},
        BadMemberCase{"HugeSupply", R"({"foodCount": 2147483647})",
                      [](const DB_User& u) { return u.foodCount == DB_User::kMaxCount; },
                      "foodCount: must be from 0 to 1000000000, not 2147483647; clamped to 1000000000"},
        BadMemberCase{"HugeReserve", R"({"foodReservedCount": -99999999999})",
                      [](const DB_User& u) { return u.foodReservedCount == -DB_User::kMaxCount; },
                      "foodReservedCount: must be from -1000000000 to 1000000000, not -99999999999; clamped to "
                      "-1000000000"},
        BadMemberCase{"FarYear", R"({"lastDateActive": {"x": 1, "y": 1, "z": 1e30}})",
                      [](const DB_User& u) { return u.lastDateActive.z == 9999; },
                      "lastDateActive.z: must be from 0 to 9999, not 1e+30; clamped to 9999"},
        BadMemberCase{"MonthThirteen", R"({"lastDateActive": {"x": 1, "y": 13, "z": 2026}})",
                      [](const DB_User& u) { return u.lastDateActive.y == 12; },
                      "lastDateActive.y: must be from 0 to 12, not 13; clamped to 12"},
        BadMemberCase{"NameAsNumber", R"({"userName": 7})", [](const DB_User& u) { return u.userName.empty(); },
                      "userName: must be a string, not 7; refused, keeps \"\""},
        BadMemberCase{"FractionOfBattles", R"({"battleCount": 4.9})",
                      [](const DB_User& u) { return u.battleCount == 4; },
                      "battleCount: must be a whole number, not 4.9; truncated to 4"},
        BadMemberCase{"LoudVolume", R"({"volumeGameValue": 3.5})",
                      [](const DB_User& u) { return u.volumeGameValue == 1.0f; },
                      "volumeGameValue: must be from 0 to 1, not 3.5; clamped to 1"},
        BadMemberCase{"ThirdLanguage", R"({"language": 2})", [](const DB_User& u) { return u.language == 1; },
                      "language: must be from 0 to 1, not 2; clamped to 1"},
        BadMemberCase{"GraphicsAboveTheLevels", R"({"graphicsValue": 40})",
                      [](const DB_User& u) { return u.graphicsValue == 5; },
                      "graphicsValue: must be from 0 to 5, not 40; clamped to 5"},
        BadMemberCase{"NegativeExperience",
                      R"({"levelRaces": [{}, {"unitsLevel": [{}, {}, {"currentExperience": -5}, {}, {}]}, {}, {}]})",
                      [](const DB_User& u) { return u.levelRaces[1].unitsLevel[2].currentExperience == 0; },
                      "levelRaces[1].unitsLevel[2].currentExperience: must be from 0 to 2147483647, not -5; clamped to 0"},
        BadMemberCase{"AbilityAsText",
                      R"({"levelRaces": [{"baseLevel": {"numbersAbility": [1, "x", 0, 0, 0, 0, 0, 0, 0, 0]}}, {}, {}, {}]})",
                      [](const DB_User& u) { return u.levelRaces[0].baseLevel.numbersAbility[1] == 0; },
                      "levelRaces[0].baseLevel.numbersAbility[1]: must be a whole number, not a string; refused, keeps 0"},
        BadMemberCase{"SixRaces", R"({"statisticRaces": [{}, {}, {}, {}, {"countWin": 9}, {}]})",
                      [](const DB_User& u) { return u.statisticRaces[3].countWin == 0; },
                      "statisticRaces: must have 4 entries, not 6; entries past 4 ignored"},
        BadMemberCase{"QuestAsNumber", R"({"questions": [{"indexQuestion": "q"}, 3]})",
                      [](const DB_User& u) { return u.questions.size() == 2 && u.questions[1].indexQuestion.empty(); },
                      "questions[1]: must be an object, not 3; refused, an empty slot"},
        BadMemberCase{"SensitivityAsList", R"({"cameraSensitivity": [0.5, 0.5]})",
                      [](const DB_User& u) { return u.cameraSensitivity == Vector2(0, 0); },
                      "cameraSensitivity: must be an object, not a list; refused"},
        BadMemberCase{"PlatformAsNumber", R"({"mobilePlatform": 1})",
                      [](const DB_User& u) { return !u.mobilePlatform; },
                      "mobilePlatform: must be true or false, not 1; refused, keeps false"}),
    [](const auto& info) { return std::string(info.param.name); });

// Values that used to overflow or index past the race list once read.
TEST(ProfileJson, ClampedProfilesPlayWithoutOverflow) {
    auto u = DB_User::Parse(R"({"lastSelectRace": 9, "foodCount": 2147483647, "foodReservedCount": 2147483647,
                                "battleCount": 2147483647, "lastDateActive": {"x": 3e9, "y": -3e9, "z": 1e30}})",
                            nullptr);
    ASSERT_TRUE(u);
    // The stored 9 was clamped to 3, the last race, so the lookup finds an entry.
    ASSERT_NE(u->GetLevelRace(u->lastSelectRace), nullptr);
    // Both supplies are limited to 1000000000, so their sum of 2000000000 still fits in a 32-bit
    // int, whose largest value is 2147483647.
    EXPECT_EQ(u->GetSupply(), 2 * DB_User::kMaxCount);
    u->AddBattleCount(true, true);
    // The limit applies on reading, not while playing: a battle may take the counter one past
    // kMaxCount, and there is ample room before it overflows.
    EXPECT_EQ(u->battleCount, DB_User::kMaxCount + 1);
    EXPECT_EQ(u->statisticRaces[3].countWin, 1);
}

TEST(ProfileJson, NotesAreLoggedWhenNobodyAsks) {
    TestSupport::LogCapture log;
    // No list is passed, so the note goes to the log, prefixed with the record's own userIndex to
    // tell which profile it concerns.
    auto u = DB_User::Parse(R"({"userIndex": "4", "lastSelectRace": 7})");
    ASSERT_TRUE(u);
    EXPECT_TRUE(log.Contains("profile record 4: lastSelectRace: must be from 0 to 3, not 7; clamped to 3"));
    DB_GameSettings s;
    s.ReadJson(nlohmann::json::parse(R"({"userCount": "many"})"));
    EXPECT_TRUE(log.Contains("game settings record: userCount: must be a whole number, not a string; refused, keeps -1"));
}

TEST(ProfileJson, AnswersThatAreNotObjectsAreNeverProfiles) {
    // Besides valid JSON of other kinds, the list has empty text, a record cut off in the middle,
    // and two objects in a row, which must not be read as the first one alone.
    for (const char* text : {"null", "[]", "[{}]", "\"profile\"", "42", "true", "", "{\"userName\": ", "{} {}"}) {
        EXPECT_FALSE(DB_User::Parse(text)) << text;
    }
    // A default-constructed json value is null.
    EXPECT_FALSE(DB_User::FromJson(nlohmann::json()));
    DB_GameSettings s;
    EXPECT_FALSE(s.ReadJson(nlohmann::json::parse("null")));
    // A refused read leaves the settings as they were, here at the initial -1.
    EXPECT_EQ(s.userCount, -1);
    // An object without members is still a profile, with constructor values throughout.
    EXPECT_TRUE(DB_User::Parse("{}"));
    // A record is a few kilobytes; a megabyte of it is not read at all.
    EXPECT_FALSE(DB_User::Parse("{\"userName\": \"" + std::string(kMaxRecordBytes, 'a') + "\"}"));
}

TEST(ProfileJson, DeeplyNestedTextIsRefusedBeforeParsing) {
    // The brackets are balanced, so this is valid JSON and its depth is the reason for refusing
    // it.
    std::string deep = "{\"a\":" + std::string(200, '[') + std::string(200, ']') + "}";
    EXPECT_FALSE(DB_User::Parse(deep));
    // Brackets inside strings do not count.
    EXPECT_TRUE(DB_User::Parse("{\"userName\": \"" + std::string(200, '[') + "\"}"));
}

TEST(ProfileIndex, OnlyDecimalTextParses) {
    struct Case {
        const char* text;
        int expected;
    };
    // -1 means "no index", which is unambiguous because a sign is not accepted either. Trailing
    // letters, a leading space and a number beyond the int range are refused outright, not parsed
    // in part.
    for (const Case& c : {Case{"0", 0}, Case{"17", 17}, Case{"", -1}, Case{"abc", -1}, Case{"7a", -1},
                          Case{"-3", -1}, Case{"99999999999", -1}, Case{" 5", -1}}) {
        EXPECT_EQ(DB_User::ParseIndex(c.text), c.expected) << c.text;
    }
}

TEST(ProfileOperations, BattleCountsFollowTheSelectedRace) {
    struct Case {
        bool victory, addSupply;
        int win, def, raceWin, raceDef, food;
    };
    // A victory with supply raises the food from 3 to 4. A victory without it and a defeat both
    // leave the 3 alone.
    for (const Case& c : {Case{true, true, 1, 0, 1, 0, 4}, Case{true, false, 1, 0, 1, 0, 3},
                          Case{false, false, 0, 1, 0, 1, 3}}) {
        DB_User u;
        u.foodCount = 3;
        u.lastSelectRace = 2;
        u.AddBattleCount(c.victory, c.addSupply);
        EXPECT_EQ(u.battleCount, 1);
        EXPECT_EQ(u.battleCountWin, c.win);
        EXPECT_EQ(u.battleCountDef, c.def);
        EXPECT_EQ(u.statisticRaces[2].countWin, c.raceWin);
        EXPECT_EQ(u.statisticRaces[2].countDef, c.raceDef);
        // A neighbouring race must stay untouched; the totals alone would not reveal a result
        // booked under the wrong race.
        EXPECT_EQ(u.statisticRaces[1].countWin + u.statisticRaces[1].countDef, 0);
        EXPECT_EQ(u.foodCount, c.food);
    }
}

TEST(ProfileOperations, ARaceNumberFromABadRecordCountsOnlyTheTotals) {
    DB_User u;
    // Assigned directly, so the clamping done on reading does not apply. The operations have to
    // check the index themselves before they touch the race lists.
    u.lastSelectRace = 9;
    u.AddBattleCount(true, false);
    EXPECT_EQ(u.battleCountWin, 1);
    EXPECT_EQ(u.GetLevelRace(9), nullptr);
    EXPECT_EQ(u.GetLevelRace(-1), nullptr);
    // The lookup returns the address of the entry inside the profile, not of a copy, so changes
    // made through it reach the profile.
    EXPECT_EQ(u.GetLevelRace(3), &u.levelRaces[3]);
}

// Daily and reserved supply go from 1/1 to 0/1, then 0/0, then 0/-1. The reserve may go below
// zero, which is why reading accepts negative values for it.
TEST(ProfileOperations, SupplyIsSpentFromTheDailyAllowanceFirst) {
    DB_User u;
    u.foodCount = 1;
    u.foodReservedCount = 1;
    u.SpendSupply();
    EXPECT_EQ(u.foodCount, 0);
    EXPECT_EQ(u.foodReservedCount, 1);
    u.SpendSupply();
    EXPECT_EQ(u.foodReservedCount, 0);
    u.SpendSupply();
    EXPECT_EQ(u.foodReservedCount, -1);
    EXPECT_EQ(u.GetSupply(), -1);
}

TEST(ProfileOperations, QuestListWithoutSlotsGetsEighteenEmptyOnes) {
    // An empty list is replaced by eighteen slots, while a list that has entries is taken at its
    // own length, here three.
    for (auto stored : {std::vector<DB_User_Question>{}, std::vector<DB_User_Question>(3)}) {
        DB_User u;
        std::size_t raised = 0;
        auto s = u.OnSetupQuestion_Event.Subscribe([&](const std::vector<DB_User_Question>& q) { raised = q.size(); });
        if (!stored.empty()) stored[0].SetQuestion("q7", {1, 5});
        u.SetQuestion(stored);
        const std::size_t expected = stored.empty() ? 18u : 3u;
        EXPECT_EQ(u.questions.size(), expected);
        // The event must carry the list after the empty slots were added, so its size is compared
        // with the same number as the profile's.
        EXPECT_EQ(raised, expected);
    }
}

TEST(ProfileOperations, SettingsSettersRaiseTheirEvents) {
    DB_User u;
    int race = -1;
    Vector2 sensitivity;
    float scroll = 0;
    auto a = u.SelectRaceEvent.Subscribe([&](int r) { race = r; });
    auto b = u.OnChangeCameraSensitivityEvent.Subscribe([&](Vector2 v) { sensitivity = v; });
    auto c = u.OnChangeCameraScrollEvent.Subscribe([&](float v) { scroll = v; });
    u.OnSelectRace(3);
    u.SetCameraSensitivity({0.2f, 0.4f});
    u.SetCameraScroll(0.7f);
    u.SetBattlePass(40);
    u.SetBattlePass(60);
    // The score adds up to 40 + 60 = 100 and is not reset when the level goes from 0 to 1.
    u.SetLevelBattlePass();
    EXPECT_EQ(race, 3);
    EXPECT_EQ(u.lastSelectRace, 3);
    EXPECT_EQ(sensitivity, Vector2(0.2f, 0.4f));
    EXPECT_FLOAT_EQ(scroll, 0.7f);
    EXPECT_EQ(u.scoreBattlePass, 100);
    EXPECT_EQ(u.levelBattlePass, 1);
    // The extra parentheses keep the preprocessor from splitting the macro argument at the comma
    // in the template list.
    EXPECT_EQ((u.statisticRaces[0].GetCountBattle()), (std::array<std::int32_t, 2>{0, 0}));
}

// --- levels -----------------------------------------------------------------------

struct LevelCase {
    int experience;
    bool isUnit;
    int level;
};

TEST(Levels, LevelIsTheNumberOfThresholdsReached) {
    // The values sit on both sides of the first and last thresholds: 250 and 75000 for units, 1000
    // and 300000 for bases. Beyond the last one the level stays at 10.
    for (const LevelCase& c : {LevelCase{0, true, 0}, LevelCase{249, true, 0}, LevelCase{250, true, 1},
                               LevelCase{74999, true, 9}, LevelCase{75000, true, 10}, LevelCase{900000, true, 10},
                               LevelCase{999, false, 0}, LevelCase{1000, false, 1}, LevelCase{299999, false, 9},
                               LevelCase{300000, false, 10}}) {
        // A new record starts at zero, so the amount granted equals the total experience.
        DB_User_LevelUnit_Type t;
        t.AddExperienceUnit(c.experience, c.isUnit);
        EXPECT_EQ(t.currentLevel, c.level) << c.experience << (c.isUnit ? " unit" : " base");
    }
}

TEST(Levels, OneMorePointReachesTheFirstLevelAndOpensAnAbility) {
    DB_User_LevelUnit_Type t;
    std::vector<std::string> seen;
    // Both listeners write to one list, so the order between the two events is checked along with
    // their values.
    auto a = t.LevelEvent.Subscribe([&](int l) { seen.push_back("level " + std::to_string(l)); });
    auto b = t.AccessAbilityEvent.Subscribe([&](bool v) { seen.push_back(std::string("access ") + (v ? "1" : "0")); });
    t.AddExperienceUnit(249, true);
    EXPECT_FALSE(t.accessAbility);
    t.AddExperienceUnit(1, true);
    EXPECT_EQ(t.currentLevel, 1);
    EXPECT_TRUE(t.accessAbility);
    // Both events are raised by each grant, even the first one, which changes no level, and the
    // level comes before the access.
    EXPECT_EQ(seen, (std::vector<std::string>{"level 0", "access 0", "level 1", "access 1"}));
}

TEST(Levels, LearningUsesUpTheAccessUntilTheNextLevel) {
    DB_User_LevelUnit_Type t;
    t.AddExperienceUnit(1000, true);  // level 3
    // Level 3 allows three abilities. After 3 and 7 one choice is left; 12 uses it up and closes
    // the access.
    t.AddNewAbility(3);
    t.AddNewAbility(7);
    EXPECT_EQ(t.exploredAbilityCount, 2);
    EXPECT_TRUE(t.accessAbility);
    t.AddNewAbility(12);
    EXPECT_FALSE(t.accessAbility);
    // The lookup goes by ability number, not by slot: 7 is stored in slot 1 and is found, while 5
    // was not learned and gives 0.
    EXPECT_EQ(t.GetNumberAbility(7), 7);
    EXPECT_EQ(t.GetNumberAbility(5), 0);
    // 1000 + 1500 = 2500 points reach level 4, one more than the three abilities learned.
    t.AddExperienceUnit(1500, true);  // level 4
    EXPECT_TRUE(t.accessAbility);
    EXPECT_EQ(t.numbersAbility[0], 3);
    EXPECT_EQ(t.numbersAbility[2], 12);
}

TEST(Levels, AllTenSlotsUsedLearnsNothingAndGapsAreFilledFirst) {
    DB_User_LevelUnit_Type t;
    // Zero marks a free slot, so slot 1 is a gap among nine learned abilities.
    t.numbersAbility = {1, 0, 3, 4, 5, 6, 7, 8, 9, 10};
    t.AddExperienceUnit(80000, true);
    EXPECT_EQ(t.exploredAbilityCount, 9);
    // Goes into the gap at slot 1; the entries after it do not move.
    t.AddNewAbility(2);
    EXPECT_EQ(t.numbersAbility[1], 2);
    EXPECT_EQ(t.numbersAbility[2], 3);
    auto before = t.numbersAbility;
    // Nothing is free, so the call changes neither the slots nor the count of ten.
    t.AddNewAbility(11);
    EXPECT_EQ(t.numbersAbility, before);
    EXPECT_EQ(t.exploredAbilityCount, 10);
    EXPECT_FALSE(t.accessAbility);
}

TEST(Levels, ThresholdLookupsClampTheIndex) {
    DB_User_LevelUnit_Type t;
    // Index n gives the experience needed to leave level n. Indexes outside 0 to 9 use the nearest
    // end: 10 reads as 9, and -1 as 0.
    EXPECT_EQ(t.GetRequiredToNextLevelelUnit(0), 250);
    EXPECT_EQ(t.GetRequiredToNextLevelelUnit(9), 75000);
    EXPECT_EQ(t.GetRequiredToNextLevelelBase(9), 300000);
    EXPECT_EQ(t.GetRequiredToNextLevelelBase(10), 300000);
    EXPECT_EQ(t.GetRequiredToNextLevelelUnit(-1), 250);
}

TEST(Levels, ALoadedProfileReportsLevelZeroUntilSetupLevel) {
    auto u = DB_User::Parse(R"({"levelRaces": [{"baseLevel": {"currentExperience": 3000, "numbersAbility": [4]},
        "unitsLevel": [{"currentExperience": 500}]}, {}, {}, {}]})");
    ASSERT_TRUE(u);
    // Refers to the entry inside the profile, so the results of SetupLevel below are visible
    // through it.
    auto& race = *u->GetLevelRace(0);
    EXPECT_EQ(race.baseLevel.currentLevel, 0);
    u->SetupLevel();
    // On the unit table 2500 points already give level 4, so level 3 for 3000 points shows that
    // the base table was used.
    EXPECT_EQ(race.baseLevel.currentLevel, 3);  // base table
    EXPECT_EQ(race.baseLevel.exploredAbilityCount, 1);
    EXPECT_TRUE(race.baseLevel.accessAbility);
    EXPECT_EQ(race.GetLevelCurrentUnit(0)->currentLevel, 2);  // unit table
    EXPECT_EQ(race.GetLevelCurrentUnit(5), nullptr);
}

TEST(Levels, ExperienceNeverFallsOrWraps) {
    DB_User_LevelUnit_Type t;
    t.AddExperienceUnit(2147483000, true);
    // The sum would be 2147488000, above the int limit, so the experience stops at 2147483647.
    t.AddExperienceUnit(5000, true);
    EXPECT_EQ(t.currentExperience, 2147483647);
    // A negative grant takes nothing away.
    t.AddExperienceUnit(-100, true);
    EXPECT_EQ(t.currentExperience, 2147483647);
    EXPECT_EQ(t.currentLevel, 10);
}

TEST(Levels, ACopiedRecordStartsWithoutListeners) {
    DB_User_LevelUnit_Type t;
    int calls = 0;
    auto s = t.LevelEvent.Subscribe([&](int) { ++calls; });
    // The copy takes the values but not the subscription, so a grant to it must not reach the
    // listener of t.
    DB_User_LevelUnit_Type copy = t;
    copy.AddExperienceUnit(10, true);
    EXPECT_EQ(calls, 0);
    t = copy;  // values change, the record keeps its own listener
    // A grant of zero still raises the level event, which shows that t kept its listener through
    // the assignment.
    t.AddExperienceUnit(0, true);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(t.currentExperience, 10);
}

}  // namespace
