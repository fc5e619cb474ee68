/*
 * Drives the store over HTTP as a game client and an administrator would, and checks each reply's
 * status and body as well as what a later read returns. One store process, started by the suite's
 * set-up, serves the tests here, so accounts, records and the settings outlive the test that made
 * them. Tests therefore take fresh logins from Unique and measure record indices against the
 * current userCount instead of assuming numbers. A typical path is CreateAccount for an id and
 * token, CreateUserRecord for the next free index, then writes with Bearer and reads without it. A
 * test that changes a shared setting has to put it back.
 */
#include "StoreProcess.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

using namespace StoreTest;
using nlohmann::json;
using nlohmann::ordered_json;

namespace {

// Parsing runs with exceptions off, so a body that is not JSON gives a discarded value, and a
// missing reply gives null. Calling value() on either one throws, which ends the test as a
// failure; contains() just returns false.
json Parse(const httplib::Result& r)
{
    return r ? json::parse(r->body, nullptr, false) : json();
}

long long UserCount(httplib::Client& client)
{
    auto r = client.Get("/GameSettings/.json");
    const json settings = Parse(r);
    // Before the settings are first written the store has no object to return, so the count falls
    // back to 0 instead of throwing.
    return settings.is_object() ? settings.value("userCount", 0LL) : 0LL;
}

// The game's registration, with the store's answer to a stale index handled by retrying.
long long CreateUserRecord(httplib::Client& client, const Account& account)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The count is read again on each attempt because it is also the next free index: with 3
        // records stored, indices 0 to 2 are taken and the new record goes to 3. If another client
        // takes 3 in between, the PUT gets 409 and the next round tries 4.
        const long long index = UserCount(client);
        auto r = client.Put("/Users/" + std::to_string(index) + ".json", Bearer(account.token),
                            NewUserRecord(index, account.id).dump(), "application/json");
        if (r && r->status == 200)
            return index;
        // Just 409 is worth another attempt. A lost connection or a different status would repeat
        // itself, so the loop ends early. An account that already owns a record also gets 409, so
        // calling this twice for one account uses up the 100 attempts and fails.
        if (!r || r->status != 409)
            break;
    }
    ADD_FAILURE() << "could not create a user record for " << account.id;
    // ADD_FAILURE does not stop the test, so the caller still receives -1 and has to check it
    // before building a path from it.
    return -1;
}

// The store belongs to the suite, while the HTTP client is made anew for each test. Because the
// store's state accumulates, a test must hold whether it runs alone, first or last.
class StoreRecords : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Kept behind a static pointer because this function is static and runs once, before a
        // fixture object exists.
        store = new AdminStore();
        auto client = store->process->Client();
        // Tests depend on these values: players may send the settings back only with versionGame
        // and the rewards unchanged, so "1.0-test" and "chest" have to be what the store holds
        // whenever a test starts.
        const ordered_json settings{{"versionGame", "1.0-test"},
                                    {"userCount", 0},
                                    {"isGetAllUsers", false},
                                    {"itemsRewardBattlepass", {"chest"}}};
        auto r = client->Put("/GameSettings/.json", Bearer(store->admin.token), settings.dump(), "application/json");
        ASSERT_TRUE(r && r->status == 200);
    }
    static void TearDownTestSuite()
    {
        delete store;
        // Cleared so that a repeated run of the suite in the same process does not start out with
        // a dangling pointer.
        store = nullptr;
    }
    void SetUp() override { client = store->process->Client(); }

    std::string Unique(const std::string& base)
    {
        // The counter is shared by the whole process, not by one test, because logins stay
        // registered in the store and a second registration of the same login gets 409.
        // Unique("paths") may give "paths1" and the next call with "count" gives "count2".
        static int counter = 0;
        return base + std::to_string(++counter);
    }

    static AdminStore* store;
    std::unique_ptr<httplib::Client> client;
};

AdminStore* StoreRecords::store = nullptr;

} // namespace

TEST_F(StoreRecords, MissingRecordIsNull)
{
    // The index is far above what these tests create. A missing record is not a 404: the reply is
    // 200 with the JSON text null, which clients have to tell apart from a record.
    auto r = client->Get("/Users/9999999.json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, "null");
    EXPECT_EQ(r->get_header_value("Content-Type"), "application/json");
}

TEST_F(StoreRecords, PutAnswersWithTheRecordAndBothPathFormsAddressIt)
{
    const Account player = CreateAccount(*client, Unique("paths"));
    const long long index = CreateUserRecord(*client, player);
    ASSERT_GE(index, 0);
    const std::string plain = "/Users/" + std::to_string(index) + ".json";
    const std::string slashed = "/Users/" + std::to_string(index) + "/.json";

    // The record is an ordered_json because the comparisons below are on text. A plain json would
    // sort its members by name, and dump() would no longer match the order in which they were
    // written.
    ordered_json record = NewUserRecord(index, player.id, "Renamed");
    record["battleCount"] = 12;
    // array() forces a list holding one question object. The nested progress pairs become an
    // object, since each is a two-element list that starts with a string.
    record["questions"] = ordered_json::array({{{"indexQuestion", "q1"}, {"progressQuestion", {{"x", 1}, {"y", 3}}}}});
    auto put = client->Put(slashed, Bearer(player.token), record.dump(), "application/json");
    ASSERT_TRUE(put);
    EXPECT_EQ(put->status, 200);
    EXPECT_EQ(put->body, record.dump()) << "the reply is the stored record, members in the order written";

    // Reads are public: a client without a token sees the same record under both paths.
    httplib::Client anonymous("127.0.0.1", store->process->Port());
    auto a = anonymous.Get(plain);
    auto b = anonymous.Get(slashed);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->body, record.dump());
    EXPECT_EQ(b->body, record.dump());

    // A PUT replaces the whole record: members left out are gone.
    ordered_json smaller{{"userName", "S"}, {"userIndex", std::to_string(index)}, {"userIdXsolla", player.id}};
    // Written through the plain path and read back through the slashed one, the reverse of the
    // first PUT, so both forms are shown to reach the same record in both directions.
    put = client->Put(plain, Bearer(player.token), smaller.dump(), "application/json");
    ASSERT_TRUE(put && put->status == 200);
    EXPECT_EQ(client->Get(slashed)->body, smaller.dump());
}

TEST_F(StoreRecords, CreatingARecordRaisesUserCountAndStaleIndicesAreRefused)
{
    const Account player = CreateAccount(*client, Unique("count"));
    const long long before = UserCount(*client);
    // Index before - 1 exists only if an earlier test or user made a record. When this test runs
    // first the count is 0 and there is no stale index to try.
    if (before > 0) {
        // The sender has no record of its own yet, so this counts as a late create and gets 409
        // with the current count. In RefusedWritesChangeNothing an account that already has a
        // record gets 403 for a similar write.
        auto stale = client->Put("/Users/" + std::to_string(before - 1) + ".json", Bearer(player.token),
                                 NewUserRecord(before - 1, player.id).dump(), "application/json");
        ASSERT_TRUE(stale);
        EXPECT_EQ(stale->status, 409) << "a create from a stale count";
        EXPECT_EQ(Parse(stale).value("userCount", -1LL), before);
    }
    // Indices must stay without gaps. With a count of 4, index 5 is refused although it is free,
    // and the read below checks that nothing was stored there.
    auto ahead = client->Put("/Users/" + std::to_string(before + 1) + ".json", Bearer(player.token),
                             NewUserRecord(before + 1, player.id).dump(), "application/json");
    ASSERT_TRUE(ahead);
    EXPECT_EQ(ahead->status, 409);
    EXPECT_EQ(Parse(ahead).value("userCount", -1LL), before);
    EXPECT_EQ(client->Get("/Users/" + std::to_string(before + 1) + ".json")->body, "null");

    // The same account can now succeed at exactly the current count, which shows that the refusals
    // above left neither a record nor a raised count behind.
    auto created = client->Put("/Users/" + std::to_string(before) + ".json", Bearer(player.token),
                               NewUserRecord(before, player.id).dump(), "application/json");
    ASSERT_TRUE(created);
    EXPECT_EQ(created->status, 200);
    const json settings = Parse(client->Get("/GameSettings/.json"));
    EXPECT_EQ(settings.value("userCount", -1LL), before + 1);
    EXPECT_EQ(settings.value("versionGame", ""), "1.0-test") << "the other members stay";

    // The game then re-sends the settings with the count it computed: accepted, nothing changes.
    ordered_json resend{{"versionGame", "1.0-test"},
                        {"userCount", before + 1},
                        {"isGetAllUsers", true},
                        {"itemsRewardBattlepass", {"chest"}}};
    auto again = client->Put("/GameSettings/.json", Bearer(player.token), resend.dump(), "application/json");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 200);
    EXPECT_EQ(Parse(again), settings);
    EXPECT_EQ(Parse(client->Get("/GameSettings/.json")), settings);
}

TEST_F(StoreRecords, RegistrationAndSignIn)
{
    const std::string login = Unique("reg");
    json body{{"login", login}, {"password", "hunter2hunter2"}, {"nickname", "Hunter"}};
    auto r = client->Post("/accounts/register", body.dump(), "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 201);
    const std::string id = Parse(r).value("accountId", "");
    // The id has 32 characters and the token further down has 64. Other tests build made-up ids
    // and tokens of these lengths, so that they are refused for being unknown and not for their
    // shape.
    EXPECT_EQ(id.size(), 32u);

    // The identical body is sent again, so the login being taken is what causes the 409.
    auto dup = client->Post("/accounts/register", body.dump(), "application/json");
    ASSERT_TRUE(dup);
    EXPECT_EQ(dup->status, 409);

    auto in = client->Post("/accounts/login", json{{"login", login}, {"password", "hunter2hunter2"}}.dump(),
                           "application/json");
    ASSERT_TRUE(in);
    EXPECT_EQ(in->status, 200);
    const json signedIn = Parse(in);
    EXPECT_EQ(signedIn.value("accountId", ""), id);
    EXPECT_EQ(signedIn.value("nickname", ""), "Hunter");
    EXPECT_EQ(signedIn.value("token", "").size(), 64u);

    // An unknown login and a wrong password get the same answer.
    auto wrong = client->Post("/accounts/login", json{{"login", login}, {"password", "wrong-password"}}.dump(),
                              "application/json");
    auto unknown = client->Post("/accounts/login",
                                json{{"login", Unique("nobody")}, {"password", "hunter2hunter2"}}.dump(),
                                "application/json");
    ASSERT_TRUE(wrong && unknown);
    EXPECT_EQ(wrong->status, 401);
    EXPECT_EQ(unknown->status, 401);
    // Status and body both have to match, otherwise the reply would reveal which logins exist.
    EXPECT_EQ(wrong->body, unknown->body);

    // Neither the password nor the token reach the request log.
    const std::string token = signedIn.value("token", "");
    std::ifstream log(store->dir.Path() + "/requests.log");
    const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    // This check also proves that the log was found and read. Without it the two searches below
    // would pass on a missing or empty file.
    EXPECT_NE(text.find("POST /accounts/login 200"), std::string::npos);
    EXPECT_EQ(text.find("hunter2hunter2"), std::string::npos);
    EXPECT_EQ(text.find(token), std::string::npos);
}

TEST_F(StoreRecords, RegistrationRejectsBadFields)
{
    // Each body breaks one rule and keeps its other fields acceptable, so a 400 points at that
    // rule. In order: login missing, too short, with a space, not a string; password too short;
    // nickname missing, empty, with a line break.
    const json cases[] = {
        {{"password", "longenough"}, {"nickname", "n"}},
        {{"login", "ab"}, {"password", "longenough"}, {"nickname", "n"}},
        {{"login", "has space"}, {"password", "longenough"}, {"nickname", "n"}},
        {{"login", 42}, {"password", "longenough"}, {"nickname", "n"}},
        {{"login", "okname"}, {"password", "short"}, {"nickname", "n"}},
        {{"login", "okname"}, {"password", "longenough"}},
        {{"login", "okname"}, {"password", "longenough"}, {"nickname", ""}},
        {{"login", "okname"}, {"password", "longenough"}, {"nickname", "line\nbreak"}},
    };
    for (const auto& body : cases) {
        auto r = client->Post("/accounts/register", body.dump(), "application/json");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 400) << body.dump();
        EXPECT_TRUE(Parse(r).contains("error")) << r->body;
    }
    // Uses the login and password that several refused bodies carried. This relies on no other
    // test registering "okname", which is why the name does not come from Unique.
    auto in = client->Post("/accounts/login", json{{"login", "okname"}, {"password", "longenough"}}.dump(),
                           "application/json");
    ASSERT_TRUE(in);
    EXPECT_EQ(in->status, 401) << "no account was made by the refused registrations";
}

TEST_F(StoreRecords, LogoutEndsTheToken)
{
    const Account player = CreateAccount(*client, Unique("logout"));
    const long long index = CreateUserRecord(*client, player);
    const std::string path = "/Users/" + std::to_string(index) + ".json";
    auto out = client->Post("/accounts/logout", Bearer(player.token), "", "application/json");
    ASSERT_TRUE(out);
    EXPECT_EQ(out->status, 200);
    // The record belongs to this player and the body is valid, so the ended token is the reason
    // for the 401.
    auto put = client->Put(path, Bearer(player.token), NewUserRecord(index, player.id, "After").dump(),
                           "application/json");
    ASSERT_TRUE(put);
    EXPECT_EQ(put->status, 401);
    // CreateUserRecord wrote the default name "P". Finding it instead of "After" shows that the
    // refused PUT left the record alone.
    EXPECT_EQ(Parse(client->Get(path)).value("userName", ""), "P");
    auto twice = client->Post("/accounts/logout", Bearer(player.token), "", "application/json");
    ASSERT_TRUE(twice);
    EXPECT_EQ(twice->status, 401);
}

TEST_F(StoreRecords, RepeatedFailedSignInsAreSlowedDown)
{
    // The login is unique to this test, so the failures counted here do not lock out an account
    // that another test signs in with.
    const std::string login = Unique("throttled");
    CreateAccount(*client, login);
    const std::string wrong = json{{"login", login}, {"password", "not-the-password"}}.dump();
    const std::string right = json{{"login", login}, {"password", "password1"}}.dump();
    // The first five wrong passwords are still answered with 401. The lock shows on the sixth
    // attempt, which is why that one is made with the right password.
    for (int i = 0; i < 5; ++i) {
        auto r = client->Post("/accounts/login", wrong, "application/json");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 401) << "attempt " << i;
    }
    auto locked = client->Post("/accounts/login", right, "application/json");
    ASSERT_TRUE(locked);
    EXPECT_EQ(locked->status, 429) << "even the right password waits out the lock";
    // atoi gives 0 when the header is missing or not a number, so the check for at least 1 covers
    // those cases too.
    const int retry = std::atoi(locked->get_header_value("Retry-After").c_str());
    EXPECT_GE(retry, 1);
    // The store process runs on real time, so the test has to wait. The extra 100 milliseconds
    // keep the next attempt from landing right on the edge of the lock.
    std::this_thread::sleep_for(std::chrono::seconds(retry) + std::chrono::milliseconds(100));
    auto later = client->Post("/accounts/login", right, "application/json");
    ASSERT_TRUE(later);
    EXPECT_EQ(later->status, 200);
}

TEST_F(StoreRecords, RefusedWritesChangeNothing)
{
    const Account a = CreateAccount(*client, Unique("rule-a"));
    const Account b = CreateAccount(*client, Unique("rule-b"));
    const long long ia = CreateUserRecord(*client, a);
    const long long ib = CreateUserRecord(*client, b);
    // One path is plain and the other slashed, so the ownership rules are exercised through both
    // forms.
    const std::string pa = "/Users/" + std::to_string(ia) + ".json";
    const std::string pb = "/Users/" + std::to_string(ib) + "/.json";
    const json settings = Parse(client->Get("/GameSettings/.json"));
    // The count doubles as the next free index, and the create cases below aim at it or one past
    // it.
    const long long count = settings.value("userCount", -1LL);

    // The new name and the battleCount of 99 make a write that slips through visible, since the
    // stored text would then differ from the snapshot.
    auto record = [](long long index, const std::string& owner) {
        ordered_json r = NewUserRecord(index, owner, "Changed");
        r["battleCount"] = 99;
        return r.dump();
    };
    ordered_json newVersion = settings;
    newVersion["versionGame"] = "9.9-hack";
    ordered_json newRewards = settings;
    newRewards["itemsRewardBattlepass"] = {"everything"};
    // The store refuses a count above the real number of records, even from the administrator. An
    // equal count is accepted elsewhere in these tests, and so is a lower one from the
    // administrator, but neither changes the stored count.
    ordered_json raisedCount = settings;
    raisedCount["userCount"] = count + 5;
    // The path says ia while the body says ib. The sender owns ia, so the mismatch is what earns
    // the 400.
    ordered_json wrongIndex = NewUserRecord(ia, a.id);
    wrongIndex["userIndex"] = std::to_string(ib);

    struct Case {
        const char* what;
        std::string authorization;
        std::string path;
        std::string body;
        int status;
    };
    // The cases run from who is asking (401), through what that account may touch (403), to the
    // state of the store (409) and the shape of the body (400). With records 0 and 1 stored, count
    // is 2: a create at 2 fails here because account a already has a record, and one at 3 because
    // it would skip an index.
    const Case cases[] = {
        {"no token", "", pa, record(ia, a.id), 401},
        {"malformed token", "Bearer xyz", pa, record(ia, a.id), 401},
        {"unknown token", "Bearer " + std::string(64, 'a'), pa, record(ia, a.id), 401},
        {"other scheme", "Basic " + a.token, pa, record(ia, a.id), 401},
        {"token without scheme", a.token, pa, record(ia, a.id), 401},
        {"write another's record", "Bearer " + a.token, pb, record(ib, b.id), 403},
        {"take over another's record", "Bearer " + a.token, pb, record(ib, a.id), 403},
        {"give own record away", "Bearer " + a.token, pa, record(ia, b.id), 403},
        {"userIndex differs from path", "Bearer " + a.token, pa, wrongIndex.dump(), 400},
        {"second record for one account", "Bearer " + a.token, "/Users/" + std::to_string(count) + ".json",
         record(count, a.id), 409},
        {"create with another's id", "Bearer " + a.token, "/Users/" + std::to_string(count) + ".json",
         record(count, std::string(32, 'f')), 403},
        {"skip an index", "Bearer " + a.token, "/Users/" + std::to_string(count + 1) + ".json",
         record(count + 1, a.id), 409},
        {"player changes versionGame", "Bearer " + a.token, "/GameSettings/.json", newVersion.dump(), 403},
        {"player changes rewards", "Bearer " + a.token, "/GameSettings/.json", newRewards.dump(), 403},
        {"raise userCount past the records", "Bearer " + a.token, "/GameSettings/.json", raisedCount.dump(), 409},
        {"admin raises userCount past the records", "Bearer " + store->admin.token, "/GameSettings/.json",
         raisedCount.dump(), 409},
        {"record body not an object", "Bearer " + a.token, pa, "[1]", 400},
        {"settings body not JSON", "Bearer " + a.token, "/GameSettings/.json", "{", 400},
    };
    // Taken before the loop and compared after each case, so a failure names the case that changed
    // something and not a later one.
    const std::string beforeA = client->Get(pa)->body;
    const std::string beforeB = client->Get(pb)->body;
    for (const auto& c : cases) {
        httplib::Headers headers;
        // An empty entry means that no Authorization header is sent at all, which is a different
        // request from one with an empty header.
        if (!c.authorization.empty())
            headers.emplace("Authorization", c.authorization);
        auto r = client->Put(c.path, headers, c.body, "application/json");
        ASSERT_TRUE(r) << c.what;
        EXPECT_EQ(r->status, c.status) << c.what << ": " << r->body;
        EXPECT_TRUE(Parse(r).contains("error")) << c.what << ": " << r->body;
        if (c.status == 401) {
            EXPECT_EQ(r->get_header_value("WWW-Authenticate"), "Bearer") << c.what;
        }
        EXPECT_EQ(client->Get(pa)->body, beforeA) << c.what;
        EXPECT_EQ(client->Get(pb)->body, beforeB) << c.what;
        EXPECT_EQ(Parse(client->Get("/GameSettings/.json")), settings) << c.what;
        // The first free index must still be empty, otherwise a refused create would have left a
        // record that the count does not cover.
        EXPECT_EQ(client->Get("/Users/" + std::to_string(count) + ".json")->body, "null") << c.what;
    }
}

TEST_F(StoreRecords, OwnersAndTheAdministratorMayWrite)
{
    const Account a = CreateAccount(*client, Unique("own-a"));
    const Account b = CreateAccount(*client, Unique("own-b"));
    const long long ia = CreateUserRecord(*client, a);
    const long long ib = CreateUserRecord(*client, b);

    ordered_json mine = NewUserRecord(ia, a.id, "Mine");
    mine["battleCount"] = 3;
    auto r = client->Put("/Users/" + std::to_string(ia) + "/.json", Bearer(a.token), mine.dump(), "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(client->Get("/Users/" + std::to_string(ia) + ".json")->body, mine.dump());

    // The administrator wipes another player's record; the record stays that player's.
    ordered_json wiped = NewUserRecord(ib, b.id, "Wiped");
    r = client->Put("/Users/" + std::to_string(ib) + "/.json", Bearer(store->admin.token), wiped.dump(),
                    "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(client->Get("/Users/" + std::to_string(ib) + ".json")->body, wiped.dump());
    r = client->Put("/Users/" + std::to_string(ib) + ".json", Bearer(b.token), NewUserRecord(ib, b.id).dump(),
                    "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);

    // The administrator sets the game version; the count stays the store's.
    json settings = Parse(client->Get("/GameSettings/.json"));
    const long long count = settings.value("userCount", -1LL);
    // The 0 is sent on purpose. If the store took it over, the next create would aim at index 0,
    // which is already in use.
    ordered_json update{{"versionGame", "1.1-test"}, {"userCount", 0}, {"isGetAllUsers", false},
                        {"itemsRewardBattlepass", {"chest"}}};
    r = client->Put("/GameSettings/.json", Bearer(store->admin.token), update.dump(), "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    settings = Parse(client->Get("/GameSettings/.json"));
    EXPECT_EQ(settings.value("versionGame", ""), "1.1-test");
    EXPECT_EQ(settings.value("userCount", -1LL), count);
    // The reply shows the settings as stored, with the store's own count, and not an echo of the 0
    // that was sent.
    EXPECT_EQ(r->body, client->Get("/GameSettings/.json")->body);
    // The store is shared, and CreatingARecordRaisesUserCountAndStaleIndicesAreRefused expects
    // "1.0-test" and sends it as a player, so the old version has to come back before this test
    // ends.
    update["versionGame"] = "1.0-test";
    r = client->Put("/GameSettings/.json", Bearer(store->admin.token), update.dump(), "application/json");
    ASSERT_TRUE(r && r->status == 200);
}

TEST_F(StoreRecords, AdministratorGrantsItemsThatPlayersConsume)
{
    const Account a = CreateAccount(*client, Unique("items-a"));
    const Account b = CreateAccount(*client, Unique("items-b"));
    const std::string grant = "/accounts/" + a.id + "/items";

    auto r = client->Post(grant, Bearer(store->admin.token), json{{"itemId", "gem"}, {"quantity", 3}}.dump(),
                          "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(Parse(r).value("quantity", -1), 3);
    // Grants add up instead of replacing: 3 gems and then 2 more make 5, and the reply carries the
    // new total.
    r = client->Post(grant, Bearer(store->admin.token), json{{"itemId", "gem"}, {"quantity", 2}}.dump(),
                     "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(Parse(r).value("quantity", -1), 5);

    struct Refusal {
        const char* what;
        std::string token;
        std::string path;
        std::string body;
        int status;
    };
    // Account a holds 5 gems throughout this table, so consuming 6 is one too many, while b holds
    // none and fails even with the default amount. None of these requests may change a balance.
    const Refusal refusals[] = {
        {"player grants", a.token, grant, json{{"itemId", "gem"}, {"quantity", 1}}.dump(), 403},
        {"no token", "", grant, json{{"itemId", "gem"}, {"quantity", 1}}.dump(), 401},
        {"unknown account", store->admin.token, "/accounts/" + std::string(32, '0') + "/items",
         json{{"itemId", "gem"}, {"quantity", 1}}.dump(), 404},
        {"zero quantity", store->admin.token, grant, json{{"itemId", "gem"}, {"quantity", 0}}.dump(), 400},
        {"bad item id", store->admin.token, grant, json{{"itemId", "../gem"}, {"quantity", 1}}.dump(), 400},
        {"consume too many", a.token, "/accounts/me/items/gem/consume", json{{"quantity", 6}}.dump(), 409},
        {"consume what one lacks", b.token, "/accounts/me/items/gem/consume", "", 409},
    };
    for (const auto& c : refusals) {
        httplib::Headers headers;
        if (!c.token.empty())
            headers = Bearer(c.token);
        auto res = client->Post(c.path, headers, c.body, "application/json");
        ASSERT_TRUE(res) << c.what;
        EXPECT_EQ(res->status, c.status) << c.what << ": " << res->body;
    }

    // Taking 2 from 5 leaves 3, which also shows that the refused requests above took and added
    // nothing.
    r = client->Post("/accounts/me/items/gem/consume", Bearer(a.token), json{{"quantity", 2}}.dump(),
                     "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(Parse(r).value("quantity", -1), 3);
    // An empty body consumes a single item, so 3 becomes 2.
    r = client->Post("/accounts/me/items/gem/consume", Bearer(a.token), "", "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(Parse(r).value("quantity", -1), 2);

    // The path says "me", so the token alone selects the account: the same request lists 2 gems
    // for a, nothing for b, and gets 401 without a token.
    r = client->Get("/accounts/me/items", Bearer(a.token));
    ASSERT_TRUE(r);
    EXPECT_EQ(Parse(r), json::parse(R"({"items":[{"itemId":"gem","quantity":2}]})"));
    r = client->Get("/accounts/me/items", Bearer(b.token));
    ASSERT_TRUE(r);
    EXPECT_EQ(Parse(r), json::parse(R"({"items":[]})"));
    r = client->Get("/accounts/me/items");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 401);
}
