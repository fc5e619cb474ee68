// The store's service inside the game: loopback only, seeded with the
// client's version, its records surviving a restart on the same folder.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "StoreProcess.h"
#include "app/EmbeddedStore.h"

namespace {

using nlohmann::json;
using Tarnwick::App::EmbeddedStore;

// The store's url ends in a slash, while httplib wants only scheme, host and port, so the last
// character is cut off. The timeouts turn a store that hangs into a failed request.
std::unique_ptr<httplib::Client> ClientOf(const EmbeddedStore& store) {
    auto c = std::make_unique<httplib::Client>(store.url().substr(0, store.url().size() - 1));
    c->set_connection_timeout(5);
    c->set_read_timeout(5);
    return c;
}

TEST(EmbeddedStore, ServesOnLoopbackWithTheClientsVersionAndKeepsRecordsAcrossRestarts) {
    StoreTest::TempDir dir;
    const std::string data = dir.Path() + "/tarnwick/store";
    std::string error;
    std::string accountId;
    {
        // The inner scope destroys this store before the second one starts on the same folder.
        auto store = EmbeddedStore::Start({data, "1.4-beta", ""}, &error);
        ASSERT_TRUE(store) << error;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(store->url().rfind("http://127.0.0.1:", 0), 0u) << store->url();
        auto c = ClientOf(*store);
        auto settings = c->Get("/GameSettings/.json");
        ASSERT_TRUE(settings && settings->status == 200);
        EXPECT_EQ(json::parse(settings->body)["versionGame"], "1.4-beta");
        const StoreTest::Account a = StoreTest::CreateAccount(*c, "alice", "a long password");
        ASSERT_FALSE(a.token.empty());
        accountId = a.id;
        auto put = c->Put("/Users/0.json", StoreTest::Bearer(a.token), StoreTest::NewUserRecord(0, a.id, "Alice").dump(),
                          "application/json");
        ASSERT_TRUE(put && put->status == 200) << (put ? put->body : "no answer");
    }
    // The folder is the player's alone.
    struct stat st {};
    // The mask below drops the file type bits that stat returns along with the permissions.
    ASSERT_EQ(stat(data.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    auto again = EmbeddedStore::Start({data, "1.4-beta", ""}, &error);
    ASSERT_TRUE(again) << error;
    // A new client is made from the restarted store's own url, as the port need not be the same.
    auto c = ClientOf(*again);
    auto user = c->Get("/Users/0.json");
    ASSERT_TRUE(user && user->status == 200);
    const json record = json::parse(user->body);
    EXPECT_EQ(record["userName"], "Alice");
    EXPECT_EQ(record["userIdXsolla"], accountId);
    // Signing in again shows that the account and its password were kept, not just the user
    // record.
    auto login = c->Post("/accounts/login", json{{"login", "alice"}, {"password", "a long password"}}.dump(),
                         "application/json");
    ASSERT_TRUE(login);
    EXPECT_EQ(login->status, 200);
}

TEST(EmbeddedStore, AFolderThatCannotBeMadeIsAClearError) {
    StoreTest::TempDir dir;
    const std::string blocker = dir.Path() + "/file";
    // A regular file in the place of a parent folder makes creating the folder fail whatever
    // rights the test runs with.
    std::ofstream(blocker) << "x";
    std::string error;
    EXPECT_FALSE(EmbeddedStore::Start({blocker + "/store", "1.4-beta", ""}, &error));
    EXPECT_NE(error.find(blocker), std::string::npos) << error;
}

}  // namespace
