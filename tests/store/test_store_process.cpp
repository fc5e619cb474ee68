/*
 * Runs the store's program as a user would and checks what shows from outside: exit codes, printed
 * text, stopping on a signal, the Date header and what a restart keeps or removes. The
 * command-line tests run it to its end, while the others start it on a temporary directory and
 * talk to it over HTTP. The tests about restarts use one directory for two processes in turn, and
 * the first must have stopped before the second starts. The token test also opens the database
 * file itself, to set up and count rows that no request would show.
 */
#include "StoreProcess.h"
#include "Store_Database.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cctype>
#include <cstring>

using namespace StoreTest;

namespace {

// "Sun, 06 Nov 1994 08:49:37 GMT": fixed length, English names, two-digit fields, GMT.
bool IsImfFixdate(const std::string& s)
{
    static const char* const days = "Mon Tue Wed Thu Fri Sat Sun";
    static const char* const months = "Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec";
    // In the shape, 0 stands for any digit, and the letters of Www and Mmm are left to the name
    // lookup after the loop. The commas, spaces and colons must match exactly.
    const std::string shape = "Www, 00 Mmm 0000 00:00:00 GMT";
    // Comes first because the loop and the month at position 8 rely on the full 29 characters.
    if (s.size() != shape.size())
        return false;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        // isdigit is undefined for negative values, which a plain char can hold, hence the cast.
        if (shape[i] == '0' && !std::isdigit(static_cast<unsigned char>(s[i])))
            return false;
        if (shape[i] != '0' && shape[i] != 'W' && shape[i] != 'w' && shape[i] != 'M' && shape[i] != 'm'
            && shape[i] != s[i])
            return false;
    }
    return std::strstr(days, s.substr(0, 3).c_str()) && std::strstr(months, s.substr(8, 3).c_str());
}

} // namespace

TEST(StoreProcessCli, BadFlagsExitWithCodeTwoAndAMessage)
{
    TempDir dir;
    // In order: nothing at all, no data directory, no address to listen on, a port above 65535, an
    // unknown flag, and a flag without its value.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--listen", "127.0.0.1:0"},
        {"--data-dir", dir.Path()},
        {"--listen", "127.0.0.1:99999", "--data-dir", dir.Path()},
        {"--listen", "127.0.0.1:0", "--data-dir", dir.Path(), "--bogus", "1"},
        {"--listen", "127.0.0.1:0", "--data-dir", dir.Path(), "--admin-account"},
    };
    for (const auto& args : cases) {
        const RunResult result = RunStore(args);
        EXPECT_EQ(result.exitCode, 2) << result.output;
        EXPECT_NE(result.output.find("tarnwick-store: "), std::string::npos) << result.output;
        EXPECT_NE(result.output.find("usage:"), std::string::npos) << result.output;
    }
}

TEST(StoreProcessCli, HelpPrintsTheUsageAndExitsZero)
{
    // The second set has no --data-dir, which on its own is an error with code 2. Help must win
    // over that check.
    for (const auto& args : {std::vector<std::string>{"--help"},
                                                std::vector<std::string>{"--listen", "127.0.0.1:0", "--help"}}) {
        const RunResult result = RunStore(args);
        EXPECT_EQ(result.exitCode, 0) << result.output;
        EXPECT_EQ(result.output.rfind("usage: tarnwick-store", 0), 0u) << result.output;
        EXPECT_NE(result.output.find("--max-connections"), std::string::npos) << result.output;
    }
}

// The parameter is the signal that stops the store.
class StoreProcessSignals : public ::testing::TestWithParam<int> {};

TEST_P(StoreProcessSignals, PrintsTheRealPortAndStopsCleanly)
{
    TempDir dir;
    StoreProcess store(dir.Path());
    EXPECT_NE(store.Port(), 0);
    // Compared whole, line end included, so that a script can read the port from this line.
    EXPECT_EQ(store.ListeningLine(), "listening on http://127.0.0.1:" + std::to_string(store.Port()) + "/\n");
    auto client = store.Client();
    auto r = client->Get("/GameSettings/.json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(store.Stop(GetParam()), 0);
}

INSTANTIATE_TEST_SUITE_P(Signals, StoreProcessSignals, ::testing::Values(SIGINT, SIGTERM));

TEST(StoreProcessHttp, EveryResponseCarriesAnImfFixdateDateHeader)
{
    TempDir dir;
    StoreProcess store(dir.Path());
    auto client = store.Client();
    // Successes and refusals are mixed on purpose: an unknown path, a write without a token, a
    // login that is not JSON and a method that is not allowed. The header must be there whichever
    // way the answer was made.
    std::vector<httplib::Result> results;
    results.push_back(client->Get("/GameSettings/.json"));
    results.push_back(client->Get("/Users/3.json"));
    results.push_back(client->Get("/nowhere"));
    results.push_back(client->Put("/Users/0.json", "{}", "application/json"));
    results.push_back(client->Post("/accounts/login", "not json", "application/json"));
    results.push_back(client->Delete("/GameSettings/.json"));
    for (auto& r : results) {
        ASSERT_TRUE(r);
        ASSERT_TRUE(r->has_header("Date")) << r->status;
        const std::string date = r->get_header_value("Date");
        EXPECT_TRUE(IsImfFixdate(date)) << date;
        // The date is now, give or take the test's run time.
        const time_t parsed = [&] {
            std::tm tm{};
            strptime(date.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &tm);
            // timegm reads the fields as UTC. mktime would take them as local time and shift the
            // result by the zone's offset.
            return timegm(&tm);
        }();
        EXPECT_LE(std::llabs(static_cast<long long>(parsed - time(nullptr))), 60);
    }
}

// No request is sent to the second process, so the expired row has to go as part of starting up
// and not when someone uses the token.
TEST(StoreProcessTokens, TokensThatExpiredWhileTheStoreWasDownAreGoneOnceItListens)
{
    TempDir dir;
    const std::string file = dir.Path() + "/store.sqlite3";
    {
        StoreProcess store(dir.Path());
        auto client = store.Client();
        CreateAccount(*client, "sleeper");
        // The store must have ended before the test opens and changes its file.
        ASSERT_EQ(store.Stop(SIGTERM), 0);
    }
    // Opens the file anew for each count and closes it on return, so it sees what the store has
    // written since.
    const auto tokens = [&file] {
        Tarnwick::Store::Database db(file);
        return db.Read([](Tarnwick::Store::Connection& c) {
            Tarnwick::Store::Connection::Query q(c.Prepare("SELECT COUNT(*) FROM tokens"));
            q->Step();
            return q->Int(0);
        });
    };
    {
        // The store was off past the token's expiry; the account never signs in again.
        Tarnwick::Store::Database db(file);
        // Moves the expiry into the distant past instead of waiting for it.
        db.Write([](Tarnwick::Store::Connection& c) {
            Tarnwick::Store::Connection::Query q(c.Prepare("UPDATE tokens SET expires = 1"));
            q->Run();
            return Tarnwick::Store::Reply{};
        });
    }
    // Shows that the row outlived the stop and the update; without it the zero below could have
    // another cause.
    ASSERT_EQ(tokens(), 1);
    StoreProcess again(dir.Path());
    EXPECT_EQ(tokens(), 0);
}

// The two starts name different versions, so the second answer tells a kept record, 1.4-beta, from
// one written again, 2.0.
TEST(StoreProcessSettings, GameVersionSeedsAFreshStoreAndKeepsAnExistingRecord)
{
    TempDir dir;
    {
        StoreProcess store(dir.Path(), {}, {"--game-version", "1.4-beta"});
        auto r = store.Client()->Get("/GameSettings/.json");
        ASSERT_TRUE(r);
        auto settings = nlohmann::json::parse(r->body);
        EXPECT_EQ(settings["versionGame"], "1.4-beta");
        EXPECT_EQ(settings["userCount"], 0);
        EXPECT_EQ(store.Stop(SIGTERM), 0);
    }
    StoreProcess again(dir.Path(), {}, {"--game-version", "2.0"});
    auto r = again.Client()->Get("/GameSettings/.json");
    ASSERT_TRUE(r);
    EXPECT_EQ(nlohmann::json::parse(r->body)["versionGame"], "1.4-beta");
}
