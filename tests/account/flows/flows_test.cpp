// tarnwick battle --store and tarnwick wipe as processes against a store
// process: sign in, ready, solo battle, save, log out; the administrator wipe.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Process.h"
#include "StoreProcess.h"

namespace {

// Also searched for in the program's output, so it has to be a phrase that would not turn up there
// by chance.
constexpr const char* kPassword = "a long password";

struct RunResult {
    int exitCode = -1;
    std::string out, err;
};

// Runs the game binary with these arguments and extra environment entries.
RunResult Tarnwick(std::vector<std::string> args, const std::vector<std::string>& env = {}) {
    // The first argument of a process is the program itself, so callers pass just the command and
    // its options.
    args.insert(args.begin(), TARNWICK_GAME_BINARY);
    TestSupport::ProcessOptions options;
    options.environment = env;
    const auto run = TestSupport::RunProcess(args, options);
    return RunResult{run.exitCode, run.out, run.err};
}

class SignedInFlow : public ::testing::Test {
protected:
    void StartStore(const std::string& version, const std::string& admin = {}) {
        // Ends the running store before the next one starts on the same directory. Assigning alone
        // would construct the new process while the old one still held the data.
        store.reset();
        store = std::make_unique<StoreTest::StoreProcess>(dir.Path(), admin,
                                                          std::vector<std::string>{"--game-version", version});
        // Rebuilt on every start, because a restarted store may listen on another port.
        url = "http://127.0.0.1:" + std::to_string(store->Port()) + "/";
    }
    StoreTest::Account Account(const std::string& login) {
        auto c = store->Client();
        return StoreTest::CreateAccount(*c, login, kPassword);
    }
    nlohmann::json Record(const std::string& path) {
        auto c = store->Client();
        auto r = c->Get(("/" + path).c_str());
        // An absent record or a failed request becomes a JSON null, which is what the tests check
        // to show that no such user exists.
        if (!r || r->status != 200) return nullptr;
        return nlohmann::json::parse(r->body);
    }
    RunResult Battle(const std::string& login, std::vector<std::string> extra) {
        std::vector<std::string> args{"battle", "--store", url, "--login", login, "--json"};
        args.insert(args.end(), extra.begin(), extra.end());
        // The password travels in the environment, so it does not appear on the command line.
        return Tarnwick(args, {std::string("TARNWICK_PASSWORD=") + kPassword});
    }
    // Adds the race's base and unit experience, because a battle may credit either of them.
    static int Experience(const nlohmann::json& race) {
        int sum = race["baseLevel"]["currentExperience"].get<int>();
        for (const auto& u : race["unitsLevel"]) sum += u["currentExperience"].get<int>();
        return sum;
    }

    // Declared before the store, so it is destroyed after it: the process ends while its directory
    // object still exists.
    StoreTest::TempDir dir;
    std::unique_ptr<StoreTest::StoreProcess> store;
    std::string url;
};

TEST_F(SignedInFlow, AGreedyBattleRegistersPlaysToAWinnerAndSavesTheProfile) {
    StartStore("1.4-beta");
    const auto account = Account("rider");
    // Greedy battles on the current catalogue end with a winner, though after
    // more than the 900 s of the default limit.
    auto run = Battle("rider", {"--seed", "1", "--max-seconds", "4000", "--race", "elfs"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto summary = nlohmann::json::parse(run.out);
    ASSERT_FALSE(summary["winner"].is_null()) << run.out;
    EXPECT_EQ(summary["saved"], true);
    // Neither output stream may repeat the password, even though the run was successful and had it
    // in hand.
    EXPECT_EQ(run.out.find(kPassword), std::string::npos);
    EXPECT_EQ(run.err.find(kPassword), std::string::npos);

    const auto stored = Record("Users/0.json");
    ASSERT_TRUE(stored.is_object());
    EXPECT_EQ(stored["userIdXsolla"], account.id);
    EXPECT_EQ(stored["battleCount"], 1);
    const auto& elfs = stored["statisticRaces"][0];
    // Either side may win, so the test asks for exactly one result under the chosen race and then
    // checks that the overall wins agree with it.
    EXPECT_EQ(elfs["countWin"].get<int>() + elfs["countDef"].get<int>(), 1);
    EXPECT_EQ(stored["battleCountWin"], elfs["countWin"]);
    EXPECT_GT(Experience(stored["levelRaces"][0]), 0);
    // Five for the day, one spent on the battle.
    EXPECT_EQ(stored["foodCount"].get<int>() + stored["foodReservedCount"].get<int>(), 4);
    EXPECT_EQ(Record("GameSettings/.json")["userCount"], 1);
}

TEST_F(SignedInFlow, ASurrenderIsADefeatCountedForTheChosenRaceAndASecondRunFindsTheProfile) {
    StartStore("1.4-beta");
    Account("rider");
    // The race named goblins is number 2, the index used in the checks below.
    auto first = Battle("rider", {"--policy", "surrender", "--race", "goblins"});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_EQ(nlohmann::json::parse(first.out)["endReason"], "surrender");
    // No race is given this time. The defeat still counts for race 2, because lastSelectRace is
    // read from the stored profile.
    auto second = Battle("rider", {"--policy", "surrender"});
    ASSERT_EQ(second.exitCode, 0) << second.err;

    const auto stored = Record("Users/0.json");
    EXPECT_EQ(stored["battleCount"], 2);
    EXPECT_EQ(stored["battleCountDef"], 2);
    EXPECT_EQ(stored["lastSelectRace"], 2);
    EXPECT_EQ(stored["statisticRaces"][2]["countDef"], 2);
    // Five for the day, less one for each of the two battles.
    EXPECT_EQ(stored["foodCount"].get<int>() + stored["foodReservedCount"].get<int>(), 3);
    // A second user record would mean that the second run had registered again instead of finding
    // the profile.
    EXPECT_TRUE(Record("Users/1.json").is_null());
}

TEST_F(SignedInFlow, AnotherStoredVersionStopsBeforeTheBattle) {
    StartStore("1.4-rc");
    Account("rider");
    auto run = Battle("rider", {"--policy", "surrender"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("game version 1.4-rc"), std::string::npos) << run.err;
    // The profile was registered before the version check stopped the run, so the record exists
    // but holds no battle.
    EXPECT_EQ(Record("Users/0.json")["battleCount"], 0);
}

TEST_F(SignedInFlow, AWrongPasswordOrMissingOptionsAreRefused) {
    StartStore("1.4-beta");
    Account("rider");
    // Exit code 1 stands for a well-formed command that was refused at run time; the calls below
    // are wrong usage and give 2.
    auto wrong = Tarnwick({"battle", "--store", url, "--login", "rider", "--password", "not the password"});
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_NE(wrong.err.find("invalid login or password"), std::string::npos) << wrong.err;
    // In order, these lack a login, lack a password, combine --store with --save, and ask for a
    // wipe without saying --user or --all.
    EXPECT_EQ(Tarnwick({"battle", "--store", url, "--password", kPassword}).exitCode, 2);
    EXPECT_EQ(Tarnwick({"battle", "--store", url, "--login", "rider"}).exitCode, 2);
    EXPECT_EQ(Tarnwick({"battle", "--store", url, "--login", "rider", "--password", kPassword, "--save", "x.json"}).exitCode, 2);
    EXPECT_EQ(Tarnwick({"wipe", "--store", url, "--login", "rider", "--password", kPassword, "--admin-account", "x"}).exitCode, 2);
}

TEST_F(SignedInFlow, TheAdministratorWipesAndEveryoneElseIsRefused) {
    // The administrator's account id is known only after its registration.
    StartStore("1.4-beta");
    const auto admin = Account("admin");
    // Restarting on the same directory keeps the registered account while the store now learns the
    // administrator's id.
    StartStore("1.4-beta", admin.id);
    const auto player = Account("player");
    // The order matters: the first to play is registered as user 0 and the second as user 1, and
    // the checks below rely on those numbers.
    ASSERT_EQ(Battle("admin", {"--policy", "surrender"}).exitCode, 0);
    ASSERT_EQ(Battle("player", {"--policy", "surrender"}).exitCode, 0);
    ASSERT_EQ(Record("Users/0.json")["userIdXsolla"], admin.id);
    ASSERT_EQ(Record("Users/1.json")["battleCount"], 1);

    const std::string pw = std::string("TARNWICK_PASSWORD=") + kPassword;
    // The player claims to be the administrator: the game lets it try, the store refuses.
    auto claimed = Tarnwick({"wipe", "--store", url, "--login", "player", "--user", "0", "--admin-account", player.id}, {pw});
    EXPECT_EQ(claimed.exitCode, 1);
    EXPECT_NE(claimed.err.find("refused"), std::string::npos) << claimed.err;
    // The battle count is still 1, so the refused wipe wrote nothing to this record.
    EXPECT_EQ(Record("Users/0.json")["battleCount"], 1);
    // Not the configured administrator: the game refuses before writing.
    auto other = Tarnwick({"wipe", "--store", url, "--login", "player", "--all", "--admin-account", admin.id}, {pw});
    EXPECT_EQ(other.exitCode, 1);
    EXPECT_NE(other.err.find("not the administrator"), std::string::npos) << other.err;
    EXPECT_EQ(Record("Users/1.json")["battleCount"], 1);

    // The administrator's id comes from the environment here, where the attempts above used the
    // option.
    auto wipe = Tarnwick({"wipe", "--store", url, "--login", "admin", "--all"}, {pw, "TARNWICK_ADMIN_ACCOUNT=" + admin.id});
    ASSERT_EQ(wipe.exitCode, 0) << wipe.err;
    EXPECT_NE(wipe.out.find("wiped 2 profiles"), std::string::npos) << wipe.out;
    for (const char* path : {"Users/0.json", "Users/1.json"}) {
        SCOPED_TRACE(path);
        const auto stored = Record(path);
        EXPECT_EQ(stored["battleCount"], 0);
        EXPECT_EQ(stored["battleCountDef"], 0);
        EXPECT_EQ(stored["statisticRaces"][0]["countDef"], 0);
        // The wipe restores the day's five supplies; one had been spent on the battle.
        EXPECT_EQ(stored["foodCount"], 5);
    }
    // Progress is erased but the link to the account stays, so the player finds the same profile
    // at the next sign-in.
    EXPECT_EQ(Record("Users/1.json")["userIdXsolla"], player.id);
}

}  // namespace
