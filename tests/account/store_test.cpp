// The profile records against a loopback store: paths, bodies, the daily
// refresh and the loading order as the game manager will see them.
#include <gtest/gtest.h>

#include <thread>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "TestSupport.h"
#include "account/Constants.h"
#include "account/DB_GameSettings.h"
#include "account/DB_User.h"
#include "platform/Http.h"

using namespace Tarnwick;
using namespace Tarnwick::DB;
using Platform::DateTime;
using TestSupport::DrainUntil;
using TestSupport::FakeStore;
using TestSupport::HttpDate;

namespace {

// Stands in for the game manager's lists and its registration hook.
class Owner : public IGameSettingsOwner {
public:
    // Keeps a reference to the services, so they must outlive the owner; in these tests the
    // fixture holds them.
    Owner(IProfileServices& services, std::string url) : services_(services), url_(std::move(url)) {}
    void AddUserReady(bool ready) override { usersReady.push_back(ready); }
    void AddUser(std::shared_ptr<DB_User> user) override { users.push_back(std::move(user)); }
    void SetNewUser(bool value) override { newUser = value; }
    // The owner's own profile does the registering and receives the new record as an argument. The
    // name comes from the shared constants, which is why the registration test sets it first.
    void RegistrationUser(std::shared_ptr<DB_User> record, const std::string& newID,
                          const std::string& userIdXsolla) override {
        thisUser.RegistrationUser(services_, url_, *record, newID, userIdXsolla, Oskan::Constants::userName);
    }

    std::vector<bool> usersReady;
    std::vector<std::shared_ptr<DB_User>> users;
    bool newUser = false;
    DB_User thisUser;

private:
    IProfileServices& services_;
    std::string url_;
};

// Wires the HTTP client and the profile services to a loopback store. Answers wait in the queue
// until the test thread drains it, so a test can look at the state between sending a request and
// handling its answer.
class StoreTest : public ::testing::Test {
protected:
    StoreTest() : http(queue, Settings()), services(http, store.Base()) {
        services.SetAccessToken(store.Base(), "tok-123");
        // The clock reads the member on each call, so a test can change the local date after the
        // fixture is built.
        services.SetLocalClock([this] { return localNow; });
        // These constants are static and shared by the whole process, so values left by an earlier
        // test are cleared before this one starts.
        Oskan::Constants::userName.clear();
        Oskan::Constants::mobilePlatform = false;
        Oskan::Constants::language = 0;
    }
    ~StoreTest() override {
        Oskan::Constants::userName.clear();
        Oskan::Constants::language = 0;
    }
    static Platform::HttpSettings Settings() {
        Platform::HttpSettings s;
        s.connectTimeout = s.readTimeout = s.writeTimeout = std::chrono::milliseconds(2000);
        return s;
    }
    // Waits until the store has answered `n` requests and every completion ran.
    void Settle(std::size_t n) {
        // The number counts all answers since the store started, whether reads, writes or time
        // requests. On a timeout the assertion leaves only this helper, and the calling test goes
        // on.
        ASSERT_TRUE(DrainUntil(queue, [&] {
            return store.Answered() >= n && http.Outstanding() == 0 && queue.Pending() == 0;
        }));
    }
    std::string Url() const { return store.Base(); }

    FakeStore store;
    Platform::MainThreadQueue queue;
    Platform::HttpClient http;
    HttpProfileServices services;
    DateTime localNow{2026, 12, 23, 10, 0, 0};
};

TEST_F(StoreTest, LoadingRequestsEveryUserAndKeepsOnlyRecords) {
    store.SetRecord("GameSettings/.json", R"({"versionGame":"1.4-beta","userCount":3,"isGetAllUsers":true})");
    store.SetRecord("Users/0.json", R"({"userName":"a","userIndex":"0","userIdXsolla":"x0"})");
    store.SetRecord("Users/2.json", R"({"userName":"c","userIndex":"2","userIdXsolla":"x2"})");
    // Users/1.json is missing: the store answers null.
    DB_GameSettings settings;
    Owner owner(services, Url());
    settings.gameManager = &owner;
    settings.InstallationDB(services, Url());
    // Still -1, because the answer is handled only when the queue is drained, which has not
    // happened yet.
    EXPECT_EQ(settings.userCount, -1);
    ASSERT_TRUE(DrainUntil(queue, [&] { return settings.isGetAllUsers; }));
    // Every request is counted before any answer can arrive.
    EXPECT_EQ(owner.usersReady, (std::vector<bool>{false, false, false}));
    EXPECT_EQ(settings.userCount, 3);
    EXPECT_EQ(settings.versionGame, "1.4-beta");
    // Four answers: one for the settings and one for each of the three users, the missing one
    // included.
    Settle(4);
    ASSERT_EQ(owner.users.size(), 2u);
    std::vector<std::string> names;
    for (auto& u : owner.users) names.push_back(u->userName);
    // User answers may arrive in any order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a", "c"}));
    for (auto& r : store.Requests()) EXPECT_EQ(r.method, "GET");
}

TEST_F(StoreTest, ANullSettingsRecordLoadsNothing) {
    DB_GameSettings settings;
    Owner owner(services, Url());
    settings.gameManager = &owner;
    settings.InstallationDB(services, Url());
    Settle(1);
    // A null answer must look like a load that never finished: the count stays at -1, which also
    // keeps registration blocked.
    EXPECT_EQ(settings.userCount, -1);
    EXPECT_FALSE(settings.isGetAllUsers);
    EXPECT_TRUE(owner.usersReady.empty());
}

TEST_F(StoreTest, AnswersOfAnEarlierLoadDoNotLandAfterAReload) {
    store.SetRecord("GameSettings/.json", R"({"userCount":2})");
    store.SetRecord("Users/0.json", R"({"userIndex":"0","userIdXsolla":"x0"})");
    store.SetRecord("Users/1.json", R"({"userIndex":"1","userIdXsolla":"x1"})");
    DB_GameSettings settings;
    Owner owner(services, Url());
    settings.gameManager = &owner;
    settings.InstallationDB(services, Url());
    settings.InstallationDB(services, Url());  // reload before the first answer is drained
    // The reload needs three answers, its settings and two users. If the earlier load's answer
    // were handled too, four users would be announced instead of two.
    Settle(3);  // the first settings answer is dropped, so only one round of users
    EXPECT_EQ(owner.usersReady.size(), 2u);
    EXPECT_EQ(owner.users.size(), 2u);
}

TEST_F(StoreTest, RegisteringAtSevenWritesUserSevenThenTheCountEight) {
    store.SetRecord("GameSettings/.json", R"({"versionGame":"1.4-beta","userCount":7})");
    Oskan::Constants::userName = "Newcomer";
    DB_GameSettings settings;
    Owner owner(services, Url());
    settings.gameManager = &owner;
    settings.versionGame = "1.4-beta";
    // The count is set directly, as if the settings had been loaded, so the only requests in this
    // test are the two writes.
    settings.userCount = 7;
    settings.NewUser(services, Url(), "acc-new");
    EXPECT_TRUE(owner.newUser);
    // The count rises at once in memory, before either write has been answered.
    EXPECT_EQ(settings.userCount, 8);
    Settle(2);

    auto puts = store.Puts();
    ASSERT_EQ(puts.size(), 2u);
    for (auto& p : puts) EXPECT_EQ(p.authorization, "Bearer tok-123");
    // The new profile takes the old count as its index: with 7 users numbered 0 to 6, the next one
    // is 7 and the count becomes 8.
    auto user = DB_User::Parse(store.Record("Users/7.json"));
    ASSERT_TRUE(user);
    EXPECT_EQ(user->userName, "Newcomer");
    EXPECT_EQ(user->userIndex, "7");
    EXPECT_EQ(user->userIdXsolla, "acc-new");
    EXPECT_EQ(user->foodCount, 5);
    EXPECT_EQ(user->foodReservedCount, 0);
    EXPECT_EQ(user->graphicsValue, 4);
    EXPECT_FLOAT_EQ(user->volumeGameValue, 1.0f);
    EXPECT_EQ(user->cameraSensitivity, Vector2(0.5f, 0.5f));
    EXPECT_FLOAT_EQ(user->cameraScroll, 0.5f);
    EXPECT_EQ(user->lastDateActive, Vector3(0, 0, 0));
    EXPECT_TRUE(user->questions.empty());
    auto written = nlohmann::json::parse(store.Record("GameSettings/.json"));
    EXPECT_EQ(written["userCount"], 8);
    // The version must still be in the settings record after the count is written.
    EXPECT_EQ(written["versionGame"], "1.4-beta");
    bool userPath = false;
    for (auto& p : puts) userPath |= p.path == "/Users/7.json";
    EXPECT_TRUE(userPath);
}

// A count of -1 means that the settings are not loaded, so there is no valid index to give out.
// Registration must then leave the flag and the count alone and send nothing.
TEST_F(StoreTest, RegisteringBeforeTheCountIsLoadedDoesNothing) {
    DB_GameSettings settings;
    Owner owner(services, Url());
    settings.gameManager = &owner;
    settings.NewUser(services, Url(), "acc-new");
    EXPECT_FALSE(owner.newUser);
    EXPECT_EQ(settings.userCount, -1);
    EXPECT_EQ(http.Outstanding(), 0u);
}

TEST_F(StoreTest, SavingTheDemoProfileWipesItAndWritesIt) {
    DB_User u;
    u.userIndex = "4";
    u.userIdXsolla = "demo-acc";
    u.userName = "Demo";
    u.battleCount = 9;
    u.premiumDays = 3;
    u.levelRaces[1].baseLevel.currentExperience = 5000;
    // The last argument marks the demo profile, which is wiped before it is saved; this is where
    // the two writes come from.
    u.SaveUserDB(services, Url(), true);
    Settle(2);
    auto puts = store.Puts();
    ASSERT_EQ(puts.size(), 2u);  // the wipe's write and the save's
    for (auto& p : puts) EXPECT_EQ(p.path, "/Users/4.json");
    // The last write decides what the store keeps, so that is the body to check: progress is back
    // at zero while premium days and the name survive.
    auto saved = DB_User::Parse(puts.back().body);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->battleCount, 0);
    EXPECT_EQ(saved->levelRaces[1].baseLevel.currentExperience, 0);
    EXPECT_EQ(saved->questions.size(), 18u);
    EXPECT_EQ(saved->premiumDays, 3);
    EXPECT_EQ(saved->userName, "Demo");
}

TEST_F(StoreTest, ProfilesWithoutAUsableIndexAreNeverWritten) {
    // None of these is a plain decimal number: one is empty, two would lead to another path, one
    // has a leading zero and one is letters. Since the index becomes part of the record's path,
    // each must stop the save, the wipe and the item grant alike.
    for (const char* index : {"", "../GameSettings", "7/../0", "07", "abc"}) {
        DB_User u;
        u.userIndex = index;
        u.userIdXsolla = "acc";
        u.SaveUserDB(services, Url(), false);
        u.Wipe(services, Url());
        GetterUserItem grant;
        // A real item type is needed here, because a grant of type none would not save anyway and
        // would prove nothing.
        grant.SetUserItem(3, UserItemType::supply);
        u.AddItemCount(services, grant);
    }
    DB_User ok;
    ok.userIndex = "3";
    ok.SaveUserDB(services, Url(), false);  // the marker that the writes above were dropped
    Settle(1);
    auto puts = store.Puts();
    ASSERT_EQ(puts.size(), 1u);
    EXPECT_EQ(puts[0].path, "/Users/3.json");
}

TEST_F(StoreTest, WipeKeepsIdentitySettingsAndReserve) {
    // Fields on both sides of the wipe get values that differ from the reset ones, so a kept field
    // and a cleared field can be told apart.
    DB_User u;
    u.userIndex = "2";
    u.userName = "Keeper";
    u.userIdXsolla = "acc-2";
    u.premiumDays = 4;
    u.foodReservedCount = 6;
    u.foodCount = 1;
    u.itemsCount = 3;
    u.lastSelectRace = 3;
    u.graphicsValue = 2;
    u.lastDateActive = Vector3(5, 6, 2026);
    u.battleCount = u.battleCountWin = 8;
    u.statisticRaces[3].countWin = 8;
    u.scoreBattlePass = 500;
    u.levelBattlePass = 4;
    u.levelRaces[3].unitsLevel[2].numbersAbility[0] = 9;
    u.Wipe(services, Url());
    Settle(1);
    auto stored = DB_User::Parse(store.Record("Users/2.json"));
    ASSERT_TRUE(stored);
    // Comparing the whole record shows that the write was made after the wipe had finished, not
    // halfway through it.
    EXPECT_EQ(stored->ToJson(), u.ToJson());
    EXPECT_EQ(u.battleCount + u.battleCountWin + u.statisticRaces[3].countWin, 0);
    // The supply is reset to 5 rather than kept, unlike the reserve, which stays at 6.
    EXPECT_EQ(u.foodCount, 5);
    EXPECT_EQ(u.scoreBattlePass + u.levelBattlePass, 0);
    EXPECT_EQ(u.levelRaces[3].unitsLevel[2].numbersAbility[0], 0);
    EXPECT_EQ(u.questions.size(), 18u);
    EXPECT_EQ(u.userName, "Keeper");
    EXPECT_EQ(u.premiumDays, 4);
    EXPECT_EQ(u.foodReservedCount, 6);
    EXPECT_EQ(u.itemsCount, 3);
    EXPECT_EQ(u.lastSelectRace, 3);
    EXPECT_EQ(u.graphicsValue, 2);
    EXPECT_EQ(u.lastDateActive, Vector3(5, 6, 2026));
}

TEST_F(StoreTest, ItemGrantsRaiseTheirCountAndSave) {
    // Neither the subscription nor the event carries an address, so the save that follows a grant
    // has to find it in the shared constants.
    Oskan::Constants::URL_DB = Url();
    DB_User u;
    u.userIndex = "1";
    u.userIdXsolla = "acc-1";
    Platform::Event<const GetterUserItem&> itemEvent;
    u.Subscription(itemEvent, services);
    u.Subscription(itemEvent, services);  // listens once
    EXPECT_EQ(itemEvent.ListenerCount(), 1u);
    GetterUserItem premium;
    // Two grants of 7 in one item add up to 14 days, and the single event leads to a single write.
    premium.SetUserItem(7, UserItemType::premium);
    premium.SetUserItem(7, UserItemType::premium);
    itemEvent.Raise(premium);
    itemEvent.Raise(GetterUserItem{});  // type none: nothing, no save
    Settle(1);
    EXPECT_EQ(u.premiumDays, 14);
    EXPECT_EQ(store.Puts().size(), 1u);
    // After this the same event must change nothing: the days stay at 14 instead of rising to 28.
    u.Unsubscribe();
    itemEvent.Raise(premium);
    EXPECT_EQ(u.premiumDays, 14);
    // The fixture does not reset this constant, so the test clears it for those that follow.
    Oskan::Constants::URL_DB.clear();
}

// --- daily refresh ----------------------------------------------------------------

struct RefreshCase {
    const char* name;
    // Dates in a profile are held as day, month, year in x, y, z, so {22, 12, 2026} is 22 December
    // 2026.
    Vector3 lastActive;
    DateTime local;
    DateTime net;  // year 1: the time source gives no usable date
    int food, premium;
    int expectFood, expectPremium;
    // True when the refresh should save; the stored date moves on only in those cases.
    bool expectWrite;
};

class DailyRefresh : public StoreTest, public ::testing::WithParamInterface<RefreshCase> {};

TEST_P(DailyRefresh, SetupUser) {
    const auto c = GetParam();
    if (c.net.year > 1) store.SetDate(HttpDate(c.net.year, c.net.month, c.net.day, c.net.hour));
    localNow = c.local;
    DB_User u;
    u.userIndex = "5";
    u.userIdXsolla = "acc-5";
    u.lastDateActive = c.lastActive;
    u.foodCount = c.food;
    u.premiumDays = c.premium;
    // The profile is passed to itself as the record to set up from. The time request blocks, so
    // the results can be checked as soon as the call returns.
    u.SetupUser(services, u, Url());
    EXPECT_EQ(u.foodCount, c.expectFood);
    EXPECT_EQ(u.premiumDays, c.expectPremium);
    // The blocking time request has already been answered; writes follow it.
    if (c.expectWrite) {
        // Two answers are due: the time request and the write of the refreshed profile.
        Settle(2);
        auto puts = store.Puts();
        ASSERT_EQ(puts.size(), 1u);
        EXPECT_EQ(puts[0].path, "/Users/5.json");
        auto stored = DB_User::Parse(puts[0].body);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->lastDateActive,
                  Vector3(static_cast<float>(c.net.day), static_cast<float>(c.net.month), static_cast<float>(c.net.year)));
        EXPECT_EQ(stored->foodCount, 5);
    } else {
        queue.Drain();
        EXPECT_TRUE(store.Puts().empty());
        EXPECT_EQ(u.lastDateActive, c.lastActive);
    }
}

// A new day sets the supply to 5, whether it was below or above, and takes the elapsed days off
// premium, not going below zero. From 28 February to 1 March, 10 becomes 7, as months counted at
// 30 days give (1 + 90) - (28 + 60) = 3. A stored date ahead of today still refreshes the supply
// but costs no premium days. A device clock that disagrees with the network in month or year, or
// no network date, changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, DailyRefresh,
    ::testing::Values(
        RefreshCase{"YesterdayFromThree", {22, 12, 2026}, {2026, 12, 23}, {2026, 12, 23}, 3, 4, 5, 3, true},
        RefreshCase{"YesterdayFromNine", {22, 12, 2026}, {2026, 12, 23}, {2026, 12, 23}, 9, 0, 5, 0, true},
        RefreshCase{"EndOfFebruaryToMarch", {28, 2, 2026}, {2026, 3, 1}, {2026, 3, 1}, 0, 10, 5, 7, true},
        RefreshCase{"PremiumNeverBelowZero", {18, 12, 2026}, {2026, 12, 23}, {2026, 12, 23}, 2, 2, 5, 0, true},
        RefreshCase{"NewProfileFirstDay", {0, 0, 0}, {2026, 12, 23}, {2026, 12, 23}, 5, 0, 5, 0, true},
        RefreshCase{"ClockGoneBackGrantsNoDays", {25, 12, 2026}, {2026, 12, 23}, {2026, 12, 23}, 1, 3, 5, 3, true},
        RefreshCase{"SameDay", {23, 12, 2026}, {2026, 12, 23}, {2026, 12, 23}, 2, 4, 2, 4, false},
        RefreshCase{"DeviceAMonthOff", {22, 11, 2026}, {2026, 11, 23}, {2026, 12, 23}, 1, 4, 1, 4, false},
        RefreshCase{"DeviceAYearOff", {22, 12, 2025}, {2025, 12, 23}, {2026, 12, 23}, 1, 4, 1, 4, false},
        RefreshCase{"NoNetworkTime", {22, 12, 2026}, {2026, 12, 23}, {1, 1, 1}, 1, 4, 1, 4, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The first call covers three days, so premium drops from 10 to 7 and the date moves to the 23rd.
// The second finds today's date already stored, so the supply of 2 stands.
TEST_F(StoreTest, TheSameDayTwiceWritesOnce) {
    store.SetDate(HttpDate(2026, 12, 23));
    DB_User u;
    u.userIndex = "5";
    u.lastDateActive = Vector3(20, 12, 2026);
    u.premiumDays = 10;
    u.SetupUser(services, u, Url());
    u.foodCount = 2;
    u.SetupUser(services, u, Url());
    // Three answers: a time request for each call and one write.
    Settle(3);
    EXPECT_EQ(store.Puts().size(), 1u);
    EXPECT_EQ(u.premiumDays, 7);
    EXPECT_EQ(u.foodCount, 2);
}

TEST_F(StoreTest, SetupUserAppliesTheProfileInOrder) {
    store.SetDate(HttpDate(2026, 12, 23));
    Oskan::Constants::userName = "FromHub";
    Oskan::Constants::mobilePlatform = true;
    int quality = -1;
    float volume = -1;
    services.qualityLevelHook = [&](int q) { quality = q; };
    services.masterVolumeHook = [&](float v) { volume = v; };
    // The last active date equals the store's date, so the daily refresh has nothing to do and
    // only the profile's own settings are applied.
    auto u = DB_User::Parse(R"({"userIndex":"3","userIdXsolla":"acc-3","lastSelectRace":1,"graphicsValue":2,
        "volumeGameValue":0.3,"language":1,"cameraScroll":0.9,"lastDateActive":{"x":23,"y":12,"z":2026},
        "levelRaces":[{"baseLevel":{"currentExperience":1500}}]})");
    ASSERT_TRUE(u);
    std::vector<std::string> seen;
    auto a = u->SelectRaceEvent.Subscribe([&](int r) { seen.push_back("race " + std::to_string(r)); });
    // The list is sent with 18 entries although the parsed profile had none, so setup fills it
    // before raising the event.
    auto b = u->OnSetupQuestion_Event.Subscribe([&](const std::vector<DB_User_Question>& q) {
        // Levels are derived before the quests are set up.
        EXPECT_EQ(u->levelRaces[0].baseLevel.currentLevel, 2);
        seen.push_back("questions " + std::to_string(q.size()));
    });
    auto c = u->OnChasngeGraphicsEvent.Subscribe([&](int g) { seen.push_back("graphics " + std::to_string(g)); });
    auto d = u->OnChangeCameraScrollEvent.Subscribe([&](float) { seen.push_back("scroll"); });
    u->SetupUser(services, *u, Url());
    // One shared list collects the events, so this checks their order as well as their values.
    EXPECT_EQ(seen, (std::vector<std::string>{"race 1", "questions 18", "graphics 2", "scroll"}));
    EXPECT_EQ(u->userName, "FromHub");
    EXPECT_EQ(Oskan::Constants::language, 1);
    EXPECT_EQ(quality, 2);
    EXPECT_FLOAT_EQ(volume, 0.3f);
    EXPECT_TRUE(u->mobilePlatform);
    Oskan::Constants::mobilePlatform = false;
}

}  // namespace

// The daily refresh at sign-in and the save after a battle write the same
// record; a slow first write must not land after the second.
TEST_F(StoreTest, ASaveIsNotOvertakenByTheSlowDailyRefreshAndCountsWhenAcknowledged) {
    store.SetDate(HttpDate(2026, 12, 23));
    // The store holds back answers for this path, so the refresh's write stays unfinished while
    // the save is requested.
    store.HoldPath("/Users/5.json");
    DB_User u;
    u.userIndex = "5";
    u.userIdXsolla = "owner";
    // Yesterday's date makes the refresh run and write; without it there would be no earlier write
    // to compete with.
    u.lastDateActive = Vector3(22, 12, 2026);
    u.SetupUser(services, u, Url());  // the refresh: supply 5, held by the store
    // Takes the supply from 5 to 4 in memory, so the two writes carry different values and the
    // final record shows which came last.
    u.SpendSupply();
    int answers = 0;
    bool saved = false;
    // The callback counts its calls as well as keeping the result, so a second report would not go
    // unnoticed.
    u.SaveUserDB(services, Url(), false, [&](bool ok) {
        ++answers;
        saved = ok;
    });
    // A quarter of a second gives a callback that fires too early time to show itself before the
    // check for zero answers.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    queue.Drain();
    EXPECT_EQ(answers, 0) << "not saved before the store answered";
    store.Release();
    // Waits for the callback and for no outstanding requests, so both writes are over before the
    // record is read.
    ASSERT_TRUE(DrainUntil(queue, [&] { return answers == 1 && http.Outstanding() == 0; }));
    EXPECT_TRUE(saved);
    const auto stored = nlohmann::json::parse(store.Record("Users/5.json"));
    EXPECT_EQ(stored["foodCount"], 4) << "the spent supply is what the store keeps";
}
