// The profile records' store operations against a real tarnwick-store process.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <httplib.h>

#include "StoreProcess.h"
#include "account/DB_GameSettings.h"
#include "account/DB_User.h"
#include "account/ProfileServices.h"

using namespace Tarnwick;
using StoreTest::Account;
using StoreTest::CreateAccount;
using StoreTest::StoreProcess;
using StoreTest::TempDir;

namespace {

// Plays the game manager's part in loading and registering, nothing more.
struct Owner : DB::IGameSettingsOwner {
    DB::IProfileServices* services = nullptr;
    std::string url;
    std::string nickname = "Rider";
    int expected = 0;
    std::vector<std::shared_ptr<DB::DB_User>> users;
    bool registered = false;

    // Called once for each user requested, before that user's record arrives.
    void AddUserReady(bool) override { ++expected; }
    void AddUser(std::shared_ptr<DB::DB_User> user) override { users.push_back(std::move(user)); }
    void SetNewUser(bool value) override { registered = value; }
    // The new record is both the object that registers and the source it registers from, so the
    // values end up in the record that was handed over.
    void RegistrationUser(std::shared_ptr<DB::DB_User> newUser, const std::string& newID,
                          const std::string& userIdXsolla) override {
        newUser->RegistrationUser(*services, url, *newUser, newID, userIdXsolla, nickname);
    }
};

// Members are built in this order and destroyed in reverse: the HTTP client refers to the queue
// and the services refer to the client, so the queue has to come first.
struct Client {
    Platform::MainThreadQueue queue;
    Platform::HttpClient http{queue};
    DB::HttpProfileServices services;
    std::string url;

    // The time source is set in the body because the url member is declared after the services and
    // does not exist yet when they are built.
    explicit Client(int port) : services(http, ""), url("http://127.0.0.1:" + std::to_string(port) + "/") {
        services.SetTimeSource(url);
    }
    // Runs completions until the condition holds or five seconds pass.
    template <typename Fn>
    bool PumpUntil(Fn&& done) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            queue.Drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // One last drain picks up completions that arrived after the loop's final pass, before the
        // condition is judged.
        queue.Drain();
        return done();
    }
    // Both counts must be zero: a request may have finished while its completion still waits in
    // the queue. A timeout is not reported here, so it shows up in the checks that follow.
    void Settle() {
        PumpUntil([&] { return http.Outstanding() == 0 && queue.Pending() == 0; });
    }
};

// Looks a record up by account id, as the order in which records arrive is not fixed; gives null
// when the account has none.
std::shared_ptr<DB::DB_User> FindOwn(const std::vector<std::shared_ptr<DB::DB_User>>& users, const std::string& id) {
    for (auto& u : users)
        if (u->userIdXsolla == id) return u;
    return nullptr;
}

}  // namespace

TEST(RealStore, RegisterLoadSaveAndReloadAProfile) {
    TempDir dir;
    StoreProcess store(dir.Path(), {}, {"--game-version", "1.4-beta"});
    // A plain client beside the game's own, used to see what the store really holds.
    auto raw = store.Client();
    Account account = CreateAccount(*raw, "rider", "a long password");

    Client game(store.Port());
    game.services.SetAccessToken(game.url, account.token);
    Owner owner;
    owner.services = &game.services;
    owner.url = game.url;
    DB::DB_GameSettings settings;
    settings.gameManager = &owner;

    settings.InstallationDB(game.services, game.url);
    // The count is -1 until the settings record has been read, so zero or more means that the load
    // got through, even with no users.
    ASSERT_TRUE(game.PumpUntil([&] { return settings.userCount >= 0; }));
    EXPECT_EQ(settings.versionGame, "1.4-beta");
    EXPECT_EQ(settings.userCount, 0);

    // With a count of 0 the new profile takes index 0 and the count becomes 1.
    settings.NewUser(game.services, game.url, account.id);
    game.Settle();
    EXPECT_TRUE(owner.registered);

    // The reload finds the new record at index 0, with registration values.
    owner.users.clear();
    settings.InstallationDB(game.services, game.url);
    // Waiting for the count would not be enough, since user records are requested only after the
    // settings have arrived.
    ASSERT_TRUE(game.PumpUntil([&] { return FindOwn(owner.users, account.id) != nullptr; }));
    EXPECT_EQ(settings.userCount, 1);
    auto me = FindOwn(owner.users, account.id);
    EXPECT_EQ(me->userIndex, "0");
    EXPECT_EQ(me->userName, "Rider");
    EXPECT_EQ(me->foodCount, 5);

    // This changes the record in memory only; the save below carries it to the store.
    me->AddBattleCount(true, false);
    me->SaveUserDB(game.services, game.url, false);
    game.Settle();

    auto stored = raw->Get("/Users/0/.json");
    ASSERT_TRUE(stored);
    auto j = nlohmann::json::parse(stored->body);
    EXPECT_EQ(j["battleCount"], 1);
    EXPECT_EQ(j["userIdXsolla"], account.id);
}

TEST(RealStore, WritesWithoutTheAccountsTokenChangeNothing) {
    TempDir dir;
    StoreProcess store(dir.Path(), {}, {"--game-version", "1"});
    auto raw = store.Client();
    Account first = CreateAccount(*raw, "first", "a long password");
    Account second = CreateAccount(*raw, "second", "another password");

    Client game(store.Port());
    // The token belongs to the first account while the record names the second, which is the
    // mismatch the store has to refuse.
    game.services.SetAccessToken(game.url, first.token);
    DB::DB_User record;
    record.userIndex = "0";
    record.userIdXsolla = second.id;  // not the signed-in account
    // Starts as true so that only a callback reporting failure can turn it false; a callback that
    // never ran would fail the test.
    bool accepted = true;
    game.services.PutRecord(game.url + "Users/0.json", record.Dump(), [&](bool ok) { accepted = ok; });
    game.Settle();
    EXPECT_FALSE(accepted);
    auto r = raw->Get("/Users/0.json");
    ASSERT_TRUE(r);
    // The store answers null for a path without a record, so the refused write left nothing
    // behind.
    EXPECT_EQ(r->body, "null");
}
