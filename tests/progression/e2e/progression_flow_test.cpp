// Quests and the battle pass end to end, as processes: signed-in battles
// against a store process advance the profile's quests and save them,
// `tarnwick profile --collect` pays a completed kill quest's points,
// `--claim` claims the reached battle-pass levels, and the stored profile
// holds the points, the claimed levels and the granted reward items.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Process.h"
#include "StoreProcess.h"

namespace {

using nlohmann::json;

// Every account in these tests is created with this password, so checks that a command's output
// does not contain it cover every login used here.
constexpr const char* kPassword = "a long password";

// Runs the game binary to completion and returns its exit code and both output streams. The
// password travels in the TARNWICK_PASSWORD variable and not in the arguments; passing false for
// withPassword sets no variable, which the missing-password case needs.
TestSupport::ProcessResult Tarnwick(std::vector<std::string> args, bool withPassword = true) {
    args.insert(args.begin(), TARNWICK_GAME_BINARY);
    TestSupport::ProcessOptions options;
    if (withPassword) options.environment = {std::string("TARNWICK_PASSWORD=") + kPassword};
    return TestSupport::RunProcess(args, options);
}

// What the shipped item catalogue grants for the battle-pass reward item.
int RewardAmount() {
    std::ifstream in(std::string(TARNWICK_SOURCE_DATA) + "/items.json");
    const json items = json::parse(in);
    // Stays 0 when no entry has the identifier, and a later entry with the same identifier
    // overwrites an earlier one, the same rule the catalogue's own lookup follows. The C in the
    // characteristics key below is a Cyrillic letter, so retyping it on a Latin keyboard gives a
    // different key.
    int amount = 0;
    for (const auto& item : items["items"])
        if (item["itemID"] == "Oskan21") amount = item["itemСharacteristics"].get<int>();
    return amount;
}

// Gives each test its own store process over its own temporary directory, so accounts and profiles
// never carry over between tests. Account and Record talk to the store directly over HTTP, while
// Run goes through the command line; comparing the two shows that what a command reports is also
// what was stored.
class ProgressionFlow : public ::testing::Test {
protected:
    void SetUp() override {
        store = std::make_unique<StoreTest::StoreProcess>(dir.Path(), std::string(),
                                                          std::vector<std::string>{"--game-version", "1.4-beta"});
        url = store->Url();
    }
    void Account(const std::string& login) {
        auto c = store->Client();
        StoreTest::CreateAccount(*c, login, kPassword);
    }
    // Returns JSON null when the request fails or the status is not 200, so a missing record shows
    // up as a failed comparison rather than as a parse error.
    json Record(const std::string& path) {
        auto c = store->Client();
        auto r = c->Get(("/" + path).c_str());
        if (!r || r->status != 200) return nullptr;
        return json::parse(r->body);
    }
    // A command's JSON answer; fails the test unless it exits with 0.
    json Run(const std::string& command, const std::string& login, std::vector<std::string> extra) {
        std::vector<std::string> args{command, "--store", url, "--login", login, "--json"};
        args.insert(args.end(), extra.begin(), extra.end());
        const auto run = Tarnwick(args);
        // EXPECT is used because gtest's ASSERT macros only work in functions returning void.
        // After a failure the function returns a null value, which is why callers check
        // is_object() before reading fields.
        EXPECT_EQ(run.exitCode, 0) << command << ": " << run.err;
        EXPECT_EQ(run.out.find(kPassword), std::string::npos);
        return run.exitCode == 0 ? json::parse(run.out) : json();
    }

    // Declared before the store so that it is destroyed after it: members are destroyed in reverse
    // order, and the process must not outlive the directory it was given.
    StoreTest::TempDir dir;
    std::unique_ptr<StoreTest::StoreProcess> store;
    std::string url;
};

TEST_F(ProgressionFlow, BattlesCompleteAKillQuestWhosePointsClaimALevelAndTheStoreKeepsEverything) {
    Account("hunter");
    // Sum of all scores collected so far. Neither collecting nor claiming spends points, so the
    // stored total has to equal this sum throughout the test.
    int points = 0;
    bool killCollected = false;
    json last;
    // Plays until a kill quest has been collected and at least 100 points are held, with 12 rounds
    // as the upper bound. The round number is the battle's seed, so the battles differ from each
    // other but repeat from run to run.
    for (int round = 1; round <= 12 && !(killCollected && points >= 100); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const json battle = Run("battle", "hunter", {"--seed", std::to_string(round), "--max-seconds", "900"});
        ASSERT_TRUE(battle.is_object());
        ASSERT_EQ(battle["saved"], true);
        // The progress the battle reported is the progress stored with the profile.
        const json stored = Record("Users/0.json");
        // Filled from the battle's report before collecting, because a collected quest is gone
        // from the held list afterwards and the check below needs to know which identifiers were
        // kill quests.
        std::set<std::string> killQuests;
        for (const auto& q : battle["quests"]) {
            if (q["action"] == "killTypeUnit") killQuests.insert(q["indexQuestion"].get<std::string>());
            bool found = false;
            for (const auto& slot : stored["questions"])
                if (slot["indexQuestion"] == q["indexQuestion"]) {
                    found = true;
                    EXPECT_EQ(slot["progressQuestion"]["x"], q["progress"]) << q.dump();
                    EXPECT_EQ(slot["progressQuestion"]["y"], q["required"]);
                }
            EXPECT_TRUE(found) << q.dump();
        }
        EXPECT_GE(battle["questProgress"].get<int>(), 0);

        last = Run("profile", "hunter", {"--collect"});
        ASSERT_TRUE(last.is_object());
        // A collected quest has to leave the profile in the same command: its identifier may not
        // appear among the quests still held, otherwise its reward could be paid again.
        for (const auto& c : last["collected"]) {
            points += c["score"].get<int>();
            if (killQuests.count(c["indexQuestion"].get<std::string>())) killCollected = true;
            for (const auto& held : last["quests"])
                EXPECT_NE(held["indexQuestion"], c["indexQuestion"]) << "still held";
        }
        EXPECT_EQ(last["battlePass"]["points"], points);
        EXPECT_EQ(Record("Users/0.json")["scoreBattlePass"], points);
    }
    ASSERT_TRUE(killCollected) << "no kill quest was completed and collected";
    ASSERT_GE(points, 100) << last.dump();

    const int cost = last["battlePass"]["pointsPerLevel"].get<int>();
    // Integer division counts only fully paid levels, capped at the track's length. At a cost of
    // 100, for example, 250 points reach 2 levels and the claimable list is 1, 2.
    const int levels = std::min(points / cost, last["battlePass"]["levelCount"].get<int>());
    std::vector<int> claimable;
    for (int k = 1; k <= levels; ++k) claimable.push_back(k);
    EXPECT_EQ(last["battlePass"]["claimable"], json(claimable));
    // Read before claiming, since the claim adds to this reserve and the later check compares the
    // difference.
    const int reserveBefore = last["supply"]["reserve"].get<int>();

    const json claim = Run("profile", "hunter", {"--claim"});
    EXPECT_EQ(claim["claimed"], json(claimable));
    EXPECT_EQ(claim["battlePass"]["claimed"], levels);
    EXPECT_EQ(claim["battlePass"]["claimable"], json::array());
    const json stored = Record("Users/0.json");
    // Claiming raises the claimed level but leaves the points untouched; they are a running total,
    // not a currency.
    EXPECT_EQ(stored["scoreBattlePass"], points);
    EXPECT_EQ(stored["levelBattlePass"], levels);
    // Each claimed level grants the reward item once, so two levels add twice the catalogue amount
    // to the reserve.
    EXPECT_EQ(stored["foodReservedCount"].get<int>(), reserveBefore + levels * RewardAmount());

    // Nothing is left to claim: the profile stays as it is.
    const json again = Run("profile", "hunter", {"--claim"});
    // A second claim must grant nothing, as levels up to the stored one already count as claimed.
    // The reserve is compared as well, because a repeated grant would show there even with the
    // level unchanged.
    EXPECT_EQ(again["claimed"], json::array());
    EXPECT_EQ(Record("Users/0.json")["levelBattlePass"], levels);
    EXPECT_EQ(Record("Users/0.json")["foodReservedCount"], stored["foodReservedCount"]);
}

TEST_F(ProgressionFlow, TheProfileCommandPrintsTheProfileAndRefusesBadFlagsAndPasswords) {
    Account("reader");
    const auto text = Tarnwick({"profile", "--store", url, "--login", "reader"});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    // These are the values of a newly registered profile: the first draw has already filled six
    // quest slots, while points, premium days and reserve are still zero.
    for (const char* part : {"levels:", "quests: 6 held", "battle pass: 0 points, 0 of 10 levels reached",
                             "premium days: 0", "supply: 5 (5 today, 0 in reserve)", "saved; logged out"})
        EXPECT_NE(text.out.find(part), std::string::npos) << part << "\n" << text.out;

    struct Case {
        std::vector<std::string> args;
        bool withPassword;
        int exitCode;
        std::string message;
    };
    // Exit code 2 stands for a command line refused as given, 1 for a sign-in that failed. In the
    // wrong-password case the environment still holds the right password, so the case also needs
    // the --password flag to take precedence; otherwise the sign-in would succeed.
    const std::vector<Case> cases{
        {{"profile", "--login", "reader"}, true, 2, "--store is required"},
        {{"profile", "--store", "ftp://x/", "--login", "reader"}, true, 2, "--store needs an http:// or https:// URL"},
        {{"profile", "--store", url}, true, 2, "--login is required"},
        {{"profile", "--store", url, "--login", "reader"}, false, 2, "a password is required"},
        {{"profile", "--store", url, "--login", "reader", "--loot"}, true, 2, "--loot"},
        {{"profile", "--store", url, "--login", "reader", "--password", "not the password"},
         true,
         1,
         "tarnwick profile: "},
        {{"profile", "--store", url, "--login", "nobody"}, true, 1, "tarnwick profile: "},
    };
    for (const Case& c : cases) {
        const auto run = Tarnwick(c.args, c.withPassword);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // Checked for the failing commands too, since an error message that echoes its input could
        // print the password.
        EXPECT_EQ(run.err.find(kPassword), std::string::npos);
    }
}

}  // namespace
