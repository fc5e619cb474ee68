// tarnwick account register|login as processes against a store process.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Process.h"
#include "StoreProcess.h"

namespace {

// Result of one finished process. The two streams stay apart so a test can tell a message on err
// from one on out, and the initial -1 matches none of the exit codes expected here (0, 1 and 2).
struct Run {
    int exitCode = -1;
    std::string out, err;
};

// Runs the game binary with these arguments and extra environment entries.
Run Tarnwick(std::vector<std::string> args, const std::vector<std::string>& env = {}) {
    // The program path goes in front as the first argument. The vector is taken by value, so the
    // caller's list stays as it was; BadOptionsExitWithTwo still prints its own arguments after
    // the run.
    args.insert(args.begin(), TARNWICK_GAME_BINARY);
    TestSupport::ProcessOptions options;
    options.environment = env;
    const auto run = TestSupport::RunProcess(args, options);
    return Run{run.exitCode, run.out, run.err};
}

// Gives each test its own store process on its own directory, so the login "rider" can be
// registered again in another test. Members are destroyed in reverse order: dir is declared before
// store so that the directory object outlives the process using it.
class AccountCommand : public ::testing::Test {
protected:
    void SetUp() override {
        store = std::make_unique<StoreTest::StoreProcess>(dir.Path());
        url = "http://127.0.0.1:" + std::to_string(store->Port()) + "/";
    }
    StoreTest::TempDir dir;
    std::unique_ptr<StoreTest::StoreProcess> store;
    std::string url;
};

TEST_F(AccountCommand, RegistersThenSignsInWithThePasswordFromTheEnvironment) {
    auto reg = Tarnwick({"account", "register", "--store", url, "--login", "rider", "--password", "a long password",
                         "--nickname", "Rid@er"});
    ASSERT_EQ(reg.exitCode, 0) << reg.err;
    EXPECT_NE(reg.out.find("registered rider"), std::string::npos);

    // No --password here: the variable is the only source of the password, so exit code 0 shows
    // that it was read.
    auto login = Tarnwick({"account", "login", "--store", url, "--login", "rider"},
                          {"TARNWICK_PASSWORD=a long password"});
    ASSERT_EQ(login.exitCode, 0) << login.err;
    // The nickname went through the filter at registration.
    EXPECT_NE(login.out.find("nickname Rider\n"), std::string::npos) << login.out;
    const auto at = login.out.find("account ");
    ASSERT_NE(at, std::string::npos);
    // "account " is 8 characters long, so the id starts at at + 8 and runs to the line end. With
    // at = 20 and the newline at 60, the length is 60 - 20 - 8 = 32.
    const std::string id = login.out.substr(at + 8, login.out.find('\n', at) - at - 8);
    EXPECT_EQ(id.size(), 32u) << login.out;
    for (const auto* text : {&login.out, &login.err}) EXPECT_EQ(text->find("a long password"), std::string::npos);
}

TEST_F(AccountCommand, RefusalsExitWithOneAndTheStoresMessage) {
    // This first registration must succeed, or the next one would not be refused for its login.
    // The second uses another nickname, which leaves the login as the repeated value.
    ASSERT_EQ(Tarnwick({"account", "register", "--store", url, "--login", "rider", "--password", "a long password",
                        "--nickname", "Rider"})
                  .exitCode,
              0);
    auto again = Tarnwick({"account", "register", "--store", url, "--login", "rider", "--password",
                           "a long password", "--nickname", "Other"});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_NE(again.err.find("tarnwick account: "), std::string::npos);

    // The login exists by now, so only the password is wrong, yet the expected message does not
    // say which of the two failed.
    auto wrong = Tarnwick({"account", "login", "--store", url, "--login", "rider", "--password", "not the password"});
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_NE(wrong.err.find("invalid login or password"), std::string::npos) << wrong.err;

    // A nickname made only of forbidden fragments is refused before the store.
    auto empty = Tarnwick({"account", "register", "--store", url, "--login", "other", "--password",
                           "a long password", "--nickname", "admin@"});
    EXPECT_EQ(empty.exitCode, 1);
    EXPECT_NE(empty.err.find("not available"), std::string::npos) << empty.err;
}

TEST_F(AccountCommand, UnreachableStoreIsARefusal) {
    // The port is read while the store still runs; after the stop, the same address is used with
    // the store gone.
    const int port = store->Port();
    store->Stop(SIGTERM);
    auto r = Tarnwick({"account", "login", "--store", "http://127.0.0.1:" + std::to_string(port) + "/", "--login",
                       "rider", "--password", "a long password"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("cannot be reached"), std::string::npos) << r.err;
}

// Needs no fixture, because these mistakes must be found in the arguments themselves. Code 2 keeps
// them apart from refusals: a well-formed login to an unreachable store exits with 1, as the test
// above shows.
TEST(AccountCommandFlags, BadOptionsExitWithTwo) {
    const std::string url = "http://127.0.0.1:9/";
    const std::vector<std::vector<std::string>> cases = {
        {"account"},
        {"account", "delete", "--store", url},
        {"account", "login", "--login", "rider", "--password", "a long password"},
        {"account", "login", "--store", "ftp://127.0.0.1/", "--login", "rider", "--password", "a long password"},
        {"account", "login", "--store", url, "--password", "a long password"},
        {"account", "login", "--store", url, "--login", "rider"},
        {"account", "login", "--store", url, "--login", "rider", "--password", "a long password", "--nickname", "N"},
        {"account", "register", "--store", url, "--login", "rider", "--password", "a long password"},
        {"account", "register", "--store", url, "--login"},
    };
    for (const auto& args : cases) {
        auto r = Tarnwick(args);
        // Rebuilds the command line so that a failure names the row it came from.
        std::string joined;
        for (const auto& a : args) joined += a + " ";
        EXPECT_EQ(r.exitCode, 2) << joined << "\n" << r.err;
    }
}

}  // namespace
