// The store's rules in process, with a clock the test moves: token expiry, the sweep of expired
// tokens, the sign-in throttle under a burst, create-only registrations and the user list.
#include "StoreProcess.h"
#include "Store_Clock.h"
#include "Store_Database.h"
#include "Store_PasswordHasher.h"
#include "Store_Service.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <thread>

using namespace Tarnwick::Store;
using nlohmann::json;

namespace {

// Time moves only when a test calls Advance, so expiry and lock times can be hit to the second
// without sleeping. The mutex is needed because a test may call the service from many threads at
// once.
class ManualClock final : public Clock {
public:
    TimePoint Now() const override
    {
        std::lock_guard lock(mutex_);
        return now_;
    }
    void Advance(std::chrono::seconds by)
    {
        std::lock_guard lock(mutex_);
        now_ += by;
    }

private:
    mutable std::mutex mutex_;
    // A fixed start, 438000 hours after the clock's epoch, keeps results independent of the day
    // the tests run.
    TimePoint now_ = TimePoint{} + std::chrono::hours(24 * 365 * 50);
};

// Calls the service directly, without HTTP or a second process. googletest builds a new fixture
// for each test, so each one starts with an empty database and its first record goes to index 0.
class StoreService : public ::testing::Test {
protected:
    static constexpr long long Ttl = 3600;

    // The default argument lets TEST_F construct the fixture without parameters, and a derived
    // fixture can pick a costlier hash. The minimum cost keeps tests quick that sign up several
    // accounts.
    explicit StoreService(HashCost cost = HashCost::Minimum) : hasher{4, cost} {}

    Reply Call(std::string_view method, std::string_view path, const std::string& body = {},
               const std::string& token = {}, bool createOnly = false,
               std::vector<std::pair<std::string, std::string>> query = {})
    {
        // A named local keeps the header text alive until Handle returns. An empty token leaves
        // the authorization empty instead of sending a bare "Bearer ".
        const std::string auth = token.empty() ? std::string() : "Bearer " + token;
        return service.Handle(Request{method, path, auth, body, createOnly, std::move(query)});
    }
    // Returns the account id from the registration reply, while the token comes from a separate
    // sign-in and is left empty if that fails.
    std::string SignUp(const std::string& login, std::string* token)
    {
        const json reg{{"login", login}, {"password", "password1"}, {"nickname", login}};
        const Reply r = Call("POST", "/accounts/register", reg.dump());
        EXPECT_EQ(r.status, 201) << r.body;
        *token = SignIn(login, "password1");
        return json::parse(r.body).value("accountId", "");
    }
    std::string SignIn(const std::string& login, const std::string& password)
    {
        const Reply r = Call("POST", "/accounts/login", json{{"login", login}, {"password", password}}.dump());
        // An empty string stands for a wrong password as well as for a lock, so a test that has to
        // tell 401 from 429 must use Call.
        return r.status == 200 ? json::parse(r.body).value("token", "") : std::string();
    }
    std::int64_t Tokens()
    {
        // Counts rows in the table itself, because through the service an expired token that is
        // still stored looks the same as a deleted one.
        return db.Read([](Connection& c) {
            Connection::Query q(c.Prepare("SELECT COUNT(*) FROM tokens"));
            q->Step();
            return q->Int(0);
        });
    }

    // The order of these members matters. They are built from top to bottom, so the service finds
    // its database, hasher and clock ready, and they are destroyed in reverse, so the database
    // goes before the directory that holds its file.
    StoreTest::TempDir dir;
    Database db{(std::filesystem::path(dir.Path()) / "store.sqlite3").string()};
    PasswordHasher hasher;
    ManualClock clock;
    Service service{db, hasher, "", Ttl, clock};
};

TEST_F(StoreService, ATokenStopsWorkingWhenItExpiresAndTheSweepDeletesIt)
{
    std::string token;
    const std::string id = SignUp("ttl", &token);
    const std::string record = StoreTest::NewUserRecord(0, id).dump();
    EXPECT_EQ(Call("PUT", "/Users/0.json", record, token).status, 200);

    // 3599 of 3600 seconds have passed. The successful write here does not extend the token, since
    // one more second ends it.
    clock.Advance(std::chrono::seconds(Ttl - 1));
    EXPECT_EQ(Call("PUT", "/Users/0.json", record, token).status, 200) << "still valid a second before expiry";
    EXPECT_EQ(service.SweepTokens(), 0);

    // At exactly 3600 seconds the token is expired, so the limit itself no longer counts as valid.
    clock.Advance(std::chrono::seconds(1));
    const Reply expired = Call("PUT", "/Users/0.json", record, token);
    EXPECT_EQ(expired.status, 401);
    EXPECT_TRUE(expired.challenge);
    EXPECT_EQ(Call("POST", "/accounts/logout", {}, token).status, 401);

    // Without a sign-in of that account the expired row would stay; the sweep takes it.
    EXPECT_EQ(Tokens(), 1);
    EXPECT_EQ(service.SweepTokens(), 1);
    EXPECT_EQ(Tokens(), 0);
}

// Passwords hashed at the shipped cost: a check takes as long as it does for players, which is the
// window a burst of attempts would slip through if they were counted only after it.
class StoreServiceShippedHashCost : public StoreService {
protected:
    StoreServiceShippedHashCost() : StoreService(HashCost::Interactive) {}
};

TEST_F(StoreServiceShippedHashCost, ABurstOfConcurrentWrongPasswordsTriesNoMoreThanTheFreeAttempts)
{
    std::string token;
    SignUp("victim", &token);
    // The clock stands still during the burst, so a lock cannot run out while the threads are
    // still hashing, however slow the machine is.
    constexpr int Attempts = 64;
    std::atomic<int> tried{0}, locked{0}, other{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < Attempts; ++i)
        threads.emplace_back([&] {
            const Reply r = Call("POST", "/accounts/login", json{{"login", "victim"}, {"password", "wrong one"}}.dump());
            (r.status == 401 ? tried : r.status == 429 ? locked : other)++;
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(other, 0);
    EXPECT_LE(tried, LoginThrottle::FreeFailures + 1) << "passwords checked in the burst";
    EXPECT_EQ(tried + locked, Attempts);
    EXPECT_TRUE(SignIn("victim", "password1").empty()) << "the right password waits out the lock too";
    // Moving on by the longest lock outlasts whatever lock the burst built up, so the right
    // password must work again.
    clock.Advance(LoginThrottle::MaxLock);
    EXPECT_FALSE(SignIn("victim", "password1").empty());
}

TEST_F(StoreService, ACreateOnlyWriteNeverReplacesARecordNotEvenTheOwners)
{
    std::string token;
    const std::string id = SignUp("owner", &token);
    auto played = StoreTest::NewUserRecord(0, id);
    played["battleCount"] = 7;
    ASSERT_EQ(Call("PUT", "/Users/0.json", played.dump(), token, true).status, 200) << "creating is fine";

    // Token, owner and index are all valid, so the create-only flag alone causes the 412. The
    // reply carries the count, 1 here, and the record keeps its battleCount of 7.
    const Reply again = Call("PUT", "/Users/0.json", StoreTest::NewUserRecord(0, id).dump(), token, true);
    EXPECT_EQ(again.status, 412);
    EXPECT_EQ(json::parse(again.body).value("userCount", -1), 1);
    EXPECT_EQ(json::parse(Call("GET", "/Users/0.json").body).value("battleCount", -1), 7);
    // A save (no precondition) still replaces the owner's record.
    played["battleCount"] = 8;
    EXPECT_EQ(Call("PUT", "/Users/0/.json", played.dump(), token).status, 200);
    EXPECT_EQ(json::parse(Call("GET", "/Users/0.json").body).value("battleCount", -1), 8);
}

TEST_F(StoreService, TheUserListAnswersAPageOfRecordsInIndexOrder)
{
    // Records are created in step with the count, because a create is accepted only at the next
    // free index: player0 at 0, player1 at 1 and so on.
    for (int i = 0; i < 5; ++i) {
        std::string token;
        const std::string id = SignUp("player" + std::to_string(i), &token);
        ASSERT_EQ(Call("PUT", "/Users/" + std::to_string(i) + ".json", StoreTest::NewUserRecord(i, id).dump(), token)
                      .status,
                  200);
    }
    struct Case {
        std::vector<std::pair<std::string, std::string>> query;
        int status;
        int start;
        std::vector<std::string> indices;
    };
    // Starting at 1 with a limit of 2 gives records 1 and 2. A start past the end, 9 of 5, is an
    // empty page and not an error, while a limit of 0 or 201, a negative start and trailing text
    // as in "1x" are refused. For the refused cases the last two fields are not looked at.
    const Case cases[] = {
        {{}, 200, 0, {"0", "1", "2", "3", "4"}},
        {{{"start", "3"}}, 200, 3, {"3", "4"}},
        {{{"start", "1"}, {"limit", "2"}}, 200, 1, {"1", "2"}},
        {{{"start", "9"}}, 200, 9, {}},
        {{{"limit", "0"}}, 400, 0, {}},
        {{{"limit", "201"}}, 400, 0, {}},
        {{{"start", "-1"}}, 400, 0, {}},
        {{{"start", "1x"}}, 400, 0, {}},
    };
    for (const Case& c : cases) {
        const Reply r = Call("GET", "/Users/.json", {}, {}, false, c.query);
        ASSERT_EQ(r.status, c.status) << r.body;
        if (r.status != 200)
            continue;
        const json page = json::parse(r.body);
        EXPECT_EQ(page["userCount"], 5);
        EXPECT_EQ(page["start"], c.start);
        std::vector<std::string> indices;
        for (const auto& record : page["users"])
            indices.push_back(record.value("userIndex", ""));
        EXPECT_EQ(indices, c.indices) << r.body;
    }
    // No token is sent, yet the answer is 405 and not 401: the list path does not take a PUT,
    // whoever sends it.
    EXPECT_EQ(Call("PUT", "/Users/.json", "{}", {}).status, 405);
}

} // namespace
