// The game manager against a real tarnwick-store process, signed in through
// the account service: lookup and registration, switching accounts, the demo
// account, the version check, the solo start and the ad reward.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

#include "StoreProcess.h"
#include "TestSupport.h"
#include "account/AccountHubBridge.h"
#include "account/Constants.h"
#include "account/GameManager.h"
#include "platform/Scene.h"
#include "platform/account/AccountService.h"

using namespace Tarnwick;
using Oskan::Constants;
using Oskan::MenuState;

namespace {

constexpr const char* kPassword = "a long password";


// Forwards to the store and remembers every write by address.
class RecordingServices final : public DB::IProfileServices {
public:
    // Holds a reference, so the wrapped services must outlive this object; Rig declares them
    // first.
    explicit RecordingServices(DB::IProfileServices& inner) : inner_(inner) {}
    void GetRecord(const std::string& url, std::function<void(const nlohmann::json&)> done,
                   std::function<void()> failed) override {
        gets.push_back(url);
        inner_.GetRecord(url, std::move(done), std::move(failed));
    }
    void PutRecord(const std::string& url, std::string body, std::function<void(bool)> done) override {
        inner_.PutRecord(url, std::move(body), Track(url, std::move(done)));
    }
    void CreateRecord(const std::string& url, std::string body, std::function<void(bool)> done) override {
        // Noted when the call is made, not when it is sent, so a test can wait for a registration
        // that is being held back.
        creates.push_back(url);
        // Track wraps the callback at once, so a held registration already counts as in flight.
        // The lambda is mutable because it moves its body and callback out, which also means it
        // can be run just once.
        auto send = [this, url, body = std::move(body), done = Track(url, std::move(done))]() mutable {
            inner_.CreateRecord(url, std::move(body), std::move(done));
        };
        if (holdCreates)
            held.push_back(std::move(send));
        else
            send();
    }
    // Sends the registrations held back, as a slow network finally would.
    void ReleaseCreates() {
        // Cleared first, so that registrations made from now on go straight through.
        holdCreates = false;
        // The list is moved out before the loop, so a call that adds to it cannot disturb the
        // iteration.
        auto sending = std::move(held);
        for (auto& send : sending) send();
    }
    // Counts a write when it is issued and returns a callback that settles it. The callback
    // captures this object, so the recorder must still exist when the store answers.
    std::function<void(bool)> Track(const std::string& url, std::function<void(bool)> done) {
        puts.push_back(url);
        ++inFlight;
        return [this, url, done = std::move(done)](bool ok) {
            // Lowered before the caller's callback runs, so a follow-up write started there is
            // counted on its own.
            --inFlight;
            if (!ok) refused.push_back(url);
            if (done) done(ok);
        };
    }
    Platform::DateTime NetworkTime() override { return inner_.NetworkTime(); }
    Platform::DateTime LocalTime() override { return inner_.LocalTime(); }
    // The two device settings are swallowed, since a test has no screen or sound to adjust.
    void SetQualityLevel(int) override {}
    void SetMasterVolume(float) override {}

    // Compares the end of the address because the port at its start varies. Registrations are
    // included, as they pass through Track as well.
    int Count(const std::string& suffix) const {
        int n = 0;
        for (const auto& p : puts)
            if (p.size() >= suffix.size() && p.compare(p.size() - suffix.size(), suffix.size(), suffix) == 0) ++n;
        return n;
    }
    std::vector<std::string> gets;
    std::vector<std::string> puts;
    std::vector<std::string> creates;
    bool holdCreates = false;
    std::vector<std::function<void()>> held;
    int inFlight = 0;
    std::vector<std::string> refused;
    // Writes of user records the store refused; the settings write after a
    // registration may be refused harmlessly when it overtakes the user record.
    int RefusedUserWrites() const {
        int n = 0;
        for (const auto& u : refused)
            if (u.find("/Users/") != std::string::npos) ++n;
        return n;
    }

private:
    DB::IProfileServices& inner_;
};

// The scene driver as far as the game manager reaches it.
class FakeDriver : public Platform::Component, public ISceneDriver, public IGameStarter {
public:
    // Tests switch this flag to see how the ad reward follows it.
    bool showAds = true;
    bool idle = true;
    int soloStarts = 0;
    // Rig fills this in after the game manager has been activated; until then a solo start is
    // counted without calling back.
    GameManager* gm = nullptr;
    bool GetShowAds() const override { return showAds; }
    bool BattleIdle() const override { return idle; }
    // As SetData does for every start.
    void StartSoloGame() override {
        ++soloStarts;
        if (gm) gm->OnStartGame();
    }
};

class PremiumItems final : public IUserItemCatalogue {
public:
    GetterUserItem GetUserItem(const std::string& id) const override {
        GetterUserItem g;
        // One item is worth seven premium days, so using two of them gives 14. Other ids return an
        // unset result.
        if (id == "premium.week") g.SetUserItem(7, UserItemType::premium);
        return g;
    }
};

// A store, the game's HTTP client, the account service and a game manager in one scene.
class Rig {
public:
    // `beforeGame` runs against the store before the game manager loads it.
    explicit Rig(const std::string& storeVersion, const std::string& clientVersion = "1.4-beta",
                 std::function<void(GameManager&)> configure = {}, std::function<void(Rig&)> beforeGame = {}) {
        // Constants is shared by the whole process, so values left by an earlier test are dropped
        // before anything here reads them.
        Constants::ResetValues();
        store = std::make_unique<StoreTest::StoreProcess>(dir.Path(), std::string(),
                                                          std::vector<std::string>{"--game-version", storeVersion});
        url = "http://127.0.0.1:" + std::to_string(store->Port()) + "/";
        // The store and its address exist at this point but no game object does, so the hook can
        // prepare records that the game manager will find on loading.
        if (beforeGame) beforeGame(*this);
        services.SetTimeSource(url);
        // An empty token means signed out and clears the one in use; otherwise the token is bound
        // to this store's address.
        bridge.accessTokenSink = [this](const std::string& t) {
            if (t.empty()) http.ClearBearerToken();
            else services.SetAccessToken(url, t);
        };
        scene.SetMainThreadQueue(&queue);

        Platform::GameObject* driverObject = scene.CreateGameObject("SceneManager");
        driver = driverObject->AddComponent<FakeDriver>();
        // Disabled at first, so that a test can tell whether a finished sign-in enabled it.
        driver->SetEnabled(false);

        Platform::GameObject* gmObject = scene.CreateGameObject("GameManager");
        // The object stays inactive while its members are filled in, so the game manager does not
        // start with missing services or an empty address. The configure hook also runs before it
        // is activated.
        gmObject->SetActive(false);
        gm = gmObject->AddComponent<GameManager>();
        gm->URL_DB = url;
        gm->versionGame = clientVersion;
        // The recorder, not the plain services, so that the manager's requests are counted and can
        // be held back.
        gm->services = &recording;
        gm->sceneManager = driver;
        gm->gameStarter = driver;
        gm->netWorkManager = &network;
        gm->isConnected = true;
        gm->items = &items;
        // Counts the requests to quit instead of ending the test process.
        gm->quitApplication = [this] { ++quits; };
        if (configure) configure(*gm);
        gmObject->SetActive(true);
        driver->gm = gm;

        // The menu frame's part: a save request from the account service saves.
        saveSubscription = Constants::OnSaveDataUser_Event.Subscribe([this](bool save, bool exit) {
            // The flag is inverted on the way: a save with exit set becomes SaveUser(false), the
            // call that signs the player out in the demo test.
            if (save) gm->SaveUser(!exit);
        });
        Platform::GameObject* serviceObject = scene.CreateGameObject("XsollaManager");
        serviceObject->SetActive(false);
        service = serviceObject->AddComponent<Platform::AccountService>();
        service->storeUrl = url;
        service->completions = &queue;
        service->hooks = &bridge;
        // An hour between refreshes keeps inventory requests out of the short simulated times used
        // here.
        service->inventoryRefreshSeconds = 3600;
        // Lets the service tell whether requests are still open, so that log-out and closing can
        // wait for the store's answer.
        service->storeWritesIdle = [this] { return http.Outstanding() == 0; };
        serviceObject->SetActive(true);
        service->SetState(Platform::AccountMenuState::Authorization);
    }
    ~Rig() {
        // Ends the subscription first, since its callback uses gm, and then clears the shared
        // values for the next test.
        saveSubscription.Reset();
        Constants::ResetValues();
    }

    StoreTest::Account Account(const std::string& login) {
        auto c = store->Client();
        return StoreTest::CreateAccount(*c, login, kPassword);
    }
    // Steps the scene until the condition holds and returns false when the bound of 20 seconds
    // passes first.
    bool RunUntil(const std::function<bool()>& done, float dt = 0.02f,
                  std::chrono::seconds bound = std::chrono::seconds(20)) {
        return TestSupport::RunUntil(scene, queue, done, dt, bound);
    }
    // Advances simulated time without waiting for the store: 45 frames of 0.02 s make 0.9 s of
    // game time.
    void Frames(int n, float dt = 0.02f) {
        for (int i = 0; i < n; ++i) scene.Step(dt);
    }
    bool SignIn(const std::string& login) {
        service->SignIn(login, kPassword);
        return RunUntil([this] { return gm->isReadyUser; });
    }
    // Waits until the HTTP client is idle and the recorder has no open write. Needed before a test
    // reads a record from the store, as a save may still be on its way.
    bool Settle() {
        return TestSupport::RunUntilIdle(scene, queue, http, [this] { return recording.inFlight == 0; });
    }
    nlohmann::json Record(const std::string& path) {
        // Uses a client of its own, so these reads do not appear in the recorder's lists.
        auto c = store->Client();
        auto r = c->Get(("/" + path).c_str());
        if (!r || r->status != 200) return nullptr;
        return nlohmann::json::parse(r->body);
    }

    StoreTest::TempDir dir;
    std::unique_ptr<StoreTest::StoreProcess> store;
    std::string url;
    AccountHubBridge bridge;
    Platform::MainThreadQueue queue;
    Platform::HttpClient http{queue};
    DB::HttpProfileServices services{http, ""};
    RecordingServices recording{services};
    LocalNetWorkManager network;
    PremiumItems items;
    int quits = 0;
    Platform::Subscription saveSubscription;
    // Declared after the bridge, queue, client and services, so it is destroyed before them and
    // its components do not outlive what they point to. The three pointers below refer to objects
    // in this scene.
    Platform::Scene scene{"Main"};
    FakeDriver* driver = nullptr;
    GameManager* gm = nullptr;
    Platform::AccountService* service = nullptr;
};

TEST(GameManagerStore, ANewAccountIsRegisteredExactlyOnceHoweverManyFramesPassBeforeTheReload) {
    Rig rig("1.4-beta");
    const auto account = rig.Account("rider");
    rig.service->SignIn("rider", kPassword);
    ASSERT_TRUE(rig.RunUntil([&] { return rig.gm->RegistrationPending(); }));
    // Short frames: some 300 of them run before the reload 0.3 s later, while
    // the store answers the registration's writes.
    int pendingFrames = 0;
    // The cap ends the loop if the registration never completes, so the test fails instead of
    // hanging.
    while (rig.gm->RegistrationPending() && pendingFrames < 2000) {
        // A simulated millisecond is paired with a real one, which gives the store time to answer
        // while many frames pass. The 0.3 s delay alone takes about 300 frames, each a chance to
        // register twice by mistake.
        rig.scene.Step(0.001f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ++pendingFrames;
    }
    EXPECT_GT(pendingFrames, 250);
    ASSERT_TRUE(rig.RunUntil([&] { return rig.gm->isReadyUser; }));
    rig.Frames(10);
    ASSERT_TRUE(rig.Settle());

    EXPECT_EQ(rig.recording.Count("GameSettings/.json"), 1);
    // At least one write, because the profile may be saved again after its registration; the
    // settings above must be written exactly once.
    EXPECT_EQ(rig.recording.Count("Users/0.json") >= 1, true);
    EXPECT_EQ(rig.recording.RefusedUserWrites(), 0);
    EXPECT_TRUE(rig.gm->newUser);
    EXPECT_EQ(rig.gm->thisUser->userIdXsolla, account.id);
    EXPECT_EQ(rig.gm->thisUser->userIndex, "0");
    EXPECT_TRUE(rig.driver->enabled());
    EXPECT_EQ(Constants::usersName, std::vector<std::string>{"rider"});
    EXPECT_EQ(rig.Record("GameSettings/.json")["userCount"], 1);
    EXPECT_EQ(rig.Record("Users/0.json")["userIdXsolla"], account.id);
    EXPECT_TRUE(rig.Record("Users/1.json").is_null());
}

// A reload before the store has answered would find no record yet and register again.
TEST(GameManagerStore, ARegistrationTheStoreIsSlowToAnswerIsReloadedOnlyAfterTheAnswer) {
    Rig rig("1.4-beta");
    const auto account = rig.Account("patient");
    // Set before signing in, or the registration could leave before it is held.
    rig.recording.holdCreates = true;
    rig.service->SignIn("patient", kPassword);
    ASSERT_TRUE(rig.RunUntil([&] { return rig.recording.creates.size() == 1; }));
    const std::size_t loadsBefore = rig.recording.gets.size();
    rig.Frames(100);  // 2 s, far past the reload delay
    EXPECT_TRUE(rig.gm->RegistrationPending());
    // Counts reads, since a reload would begin by fetching records again.
    EXPECT_EQ(rig.recording.gets.size(), loadsBefore) << "reloaded before the store answered";

    rig.recording.ReleaseCreates();
    ASSERT_TRUE(rig.RunUntil([&] { return rig.gm->isReadyUser; }));
    ASSERT_TRUE(rig.Settle());
    EXPECT_EQ(rig.recording.creates.size(), 1u);
    EXPECT_EQ(rig.gm->thisUser->userIdXsolla, account.id);
    EXPECT_EQ(rig.Record("GameSettings/.json")["userCount"], 1);
    EXPECT_TRUE(rig.Record("Users/1.json").is_null());
}

TEST(GameManagerStore, AfterLogOutAnotherAccountBecomesCurrentAndAloneTakesItems) {
    Rig rig("1.4-beta");
    const auto first = rig.Account("first");
    const auto second = rig.Account("second");
    ASSERT_TRUE(rig.SignIn("first"));
    // Holding the pointer keeps the first profile alive after log-out, so later changes to it can
    // still be noticed.
    std::shared_ptr<DB::DB_User> a = rig.gm->thisUser;
    EXPECT_EQ(a->userIdXsolla, first.id);
    EXPECT_TRUE(a->IsSubscribed());

    rig.service->LogOut();
    EXPECT_FALSE(rig.gm->isReadyUser);
    // Log-out puts an empty profile in place; the pointer does not become null.
    EXPECT_TRUE(rig.gm->thisUser->userIndex.empty());
    EXPECT_FALSE(a->IsSubscribed());
    // The next sign-in has to wait until the service has finished the log-out.
    ASSERT_TRUE(rig.RunUntil([&] { return !rig.service->busy(); }));

    ASSERT_TRUE(rig.SignIn("second"));
    std::shared_ptr<DB::DB_User> b = rig.gm->thisUser;
    EXPECT_EQ(b->userIdXsolla, second.id);
    EXPECT_EQ(b->userIndex, "1");
    EXPECT_NE(a, b);
    EXPECT_EQ(rig.gm->users.size(), 2u);
    EXPECT_EQ(rig.gm->users[1], b);  // sorted by index

    // Two items of seven days each give 14. The first profile is no longer subscribed, so the days
    // must not reach it.
    Constants::UsedItem("premium.week", 2);
    EXPECT_EQ(b->premiumDays, 14);
    EXPECT_EQ(a->premiumDays, 0);
    EXPECT_EQ(rig.gm->users[0]->premiumDays, 0);
    ASSERT_TRUE(rig.Settle());
    EXPECT_EQ(rig.recording.RefusedUserWrites(), 0);
    EXPECT_EQ(rig.Record("Users/1.json")["premiumDays"], 14);
    EXPECT_EQ(rig.Record("Users/0.json")["premiumDays"], 0);
}

TEST(GameManagerStore, TheDemoAccountIsNotSavedAtBattleStartIsWipedWhenSavedAndQuitsASecondAfterLogOut) {
    TestSupport::LogCapture log;
    // Declared before the Rig because its constructor runs the hook below, which writes to both
    // variables by reference.
    StoreTest::Account demo;
    int demoRecordStatus = 0;
    Rig rig(
        "1.4-beta", "1.4-beta",
        [](GameManager& gm) {
            gm.demoUserName = "demo.player";
            gm.demoUserPassword = kPassword;
        },
        [&](Rig& r) {
            // The demo profile exists with battles behind it.
            demo = r.Account("demo.player");
            auto c = r.store->Client();
            auto record = StoreTest::NewUserRecord(0, demo.id, "Demo");
            record["battleCount"] = 4;
            record["battleCountWin"] = 4;
            auto put = c->Put("/Users/0.json", StoreTest::Bearer(demo.token), record.dump(), "application/json");
            demoRecordStatus = put ? put->status : 0;
        });
    // Checked here because a fatal assertion inside the hook would leave just the lambda, not the
    // test.
    ASSERT_EQ(demoRecordStatus, 200);
    // Set after the Rig was built, since its constructor resets Constants.
    Constants::debugerConstant = true;

    // Signs in with the demo name and password from the game manager; the test does not call
    // SignIn itself.
    Constants::OnActiveDemoUser(true);
    ASSERT_TRUE(rig.RunUntil([&] { return rig.gm->isReadyUser; }));
    EXPECT_TRUE(rig.gm->demoUser);
    EXPECT_EQ(rig.gm->thisUser->userIdXsolla, demo.id);
    EXPECT_EQ(rig.gm->thisUser->battleCount, 4);
    ASSERT_TRUE(rig.Settle());

    const int writesBefore = rig.recording.Count("Users/0.json");
    rig.gm->StartSearchGame();
    EXPECT_EQ(rig.driver->soloStarts, 1);
    rig.Frames(5);
    ASSERT_TRUE(rig.Settle());
    // The battle did start, yet no write followed. An ordinary account saves its spent supply at
    // this point, as the solo battle test below shows.
    EXPECT_EQ(rig.recording.Count("Users/0.json"), writesBefore);

    rig.gm->SaveUser(false);
    EXPECT_FALSE(rig.gm->isReadyUser);
    EXPECT_TRUE(rig.gm->thisUser->userIdXsolla.empty());
    // The log-out completes a second after the store took the save.
    ASSERT_TRUE(rig.Settle());
    EXPECT_EQ(rig.quits, 0);
    rig.Frames(45);  // 0.9 s
    EXPECT_EQ(rig.quits, 0);
    // 45 + 6 frames make 1.02 s, just past the second that was still running at 0.9 s.
    rig.Frames(6);
    EXPECT_EQ(rig.quits, 1);
    // The wipe's write, then the save's.
    EXPECT_EQ(rig.recording.Count("Users/0.json"), writesBefore + 2);
    EXPECT_EQ(rig.recording.RefusedUserWrites(), 0);
    const auto stored = rig.Record("Users/0.json");
    EXPECT_EQ(stored["battleCount"], 0);
    EXPECT_EQ(stored["battleCountWin"], 0);
    EXPECT_EQ(stored["foodCount"], 5);
    EXPECT_EQ(stored["userIdXsolla"], demo.id);
    EXPECT_FALSE(log.Contains(kPassword));
}

TEST(GameManagerStore, ClosingWhileSignedInSavesAndQuitsASecondLater) {
    Rig rig("1.4-beta");
    rig.Account("rider");
    ASSERT_TRUE(rig.SignIn("rider"));
    ASSERT_TRUE(rig.Settle());
    // Changed in memory alone, so the 2 can reach the store through the closing save and in no
    // other way.
    rig.gm->thisUser->battleCount = 2;

    const int writesBefore = rig.recording.Count("Users/0.json");
    rig.service->RequestClose();
    EXPECT_TRUE(rig.gm->isReadyUser);  // a save that closes keeps the profile
    // The write is issued within RequestClose, before another frame has run.
    EXPECT_EQ(rig.recording.Count("Users/0.json"), writesBefore + 1);
    // Quitting waits for the store's answer, then a second.
    ASSERT_TRUE(rig.Settle());
    EXPECT_EQ(rig.quits, 0);
    EXPECT_EQ(rig.Record("Users/0.json")["battleCount"], 2);
    rig.Frames(45);  // 0.9 s
    EXPECT_EQ(rig.quits, 0);
    rig.Frames(6);
    EXPECT_EQ(rig.quits, 1);
}

TEST(GameManagerStore, TheStoredVersionDecidesTheUpdateScreen) {
    struct Case {
        const char* stored;
        bool update;
    };
    // Both versions share the number 1.4 and differ in the suffix alone, which is enough to ask
    // for an update.
    for (const Case c : {Case{"1.4-beta", false}, Case{"1.4-rc", true}}) {
        SCOPED_TRACE(c.stored);
        // A new Rig for each case starts with reset Constants, so the menu state of the first case
        // cannot decide the second.
        Rig rig(c.stored, "1.4-beta");
        rig.Account("rider");
        ASSERT_TRUE(rig.SignIn("rider"));
        rig.Frames(2);
        EXPECT_EQ(Constants::menuState == MenuState::UpdateGame, c.update);
        EXPECT_TRUE(rig.gm->checkVersionGame);
        EXPECT_EQ(rig.gm->gameSettings.versionGame, c.stored);
        // The version is cut at the dash: "1.4-beta" becomes "1.4".
        EXPECT_EQ(rig.gm->GetVersionGame(), "1.4");
    }
}

TEST(GameManagerStore, WithOneUserOnlinePlayStartsASoloBattleAtOnceAndSavesTheSpentSupply) {
    Rig rig("1.4-beta");
    rig.Account("rider");
    ASSERT_TRUE(rig.SignIn("rider"));
    ASSERT_TRUE(rig.Settle());
    const int supply = rig.gm->thisUser->GetSupply();
    const int writesBefore = rig.recording.Count("Users/0.json");

    rig.gm->StartSearchGame();
    EXPECT_EQ(rig.driver->soloStarts, 1);
    // With nobody else online the search is not left running, so its timer stays at zero as well.
    EXPECT_FALSE(rig.gm->searchGame);
    EXPECT_EQ(rig.gm->searchGameTimer, 0);
    EXPECT_EQ(Constants::menuState, MenuState::GameMenu);
    EXPECT_EQ(rig.gm->thisUser->GetSupply(), supply - 1);
    ASSERT_TRUE(rig.Settle());
    EXPECT_EQ(rig.recording.Count("Users/0.json"), writesBefore + 1);
    // Compares the day's food with the whole supply less one, which holds because this new profile
    // has nothing in reserve.
    EXPECT_EQ(rig.Record("Users/0.json")["foodCount"], supply - 1);
}

TEST(GameManagerStore, PremiumDaysGiveTheAdRewardWithoutAnEventOtherwiseItMirrorsTheAdFlag) {
    Rig rig("1.4-beta");
    rig.Account("rider");
    ASSERT_TRUE(rig.SignIn("rider"));
    std::vector<bool> events;
    auto sub = rig.gm->OnChangeRewardAds_Event.Subscribe([&](bool v) { events.push_back(v); });

    rig.gm->thisUser->premiumDays = 3;
    rig.Frames(3);
    EXPECT_TRUE(rig.gm->rewardAds);
    // The reward is on, but listeners are not told while premium days are the reason for it.
    EXPECT_TRUE(events.empty());

    rig.gm->thisUser->premiumDays = 0;
    rig.Frames(3);  // ads shown: no reward
    EXPECT_FALSE(rig.gm->rewardAds);
    rig.driver->showAds = false;
    rig.Frames(3);
    EXPECT_TRUE(rig.gm->rewardAds);
    // The first event marks the end of the premium reward while ads are shown, the second the
    // switch to no ads.
    EXPECT_EQ(events, (std::vector<bool>{false, true}));
}

}  // namespace

// A second device of the account loaded the user list before the first one
// registered; its registration must not replace the profile played since.
TEST(GameManagerStore, ASecondDeviceWithAStaleListFindsTheProfileInsteadOfReplacingIt) {
    Rig rig("1.4-beta");
    const auto account = rig.Account("twice");
    // The second device: its list is loaded (no users yet), its sign-in not seen yet.
    Platform::GameObject* secondObject = rig.scene.CreateGameObject("SecondDevice");
    // Inactive while it is set up, like the first manager. Both use the same recorder, so its
    // lists cover the two devices together.
    secondObject->SetActive(false);
    GameManager* second = secondObject->AddComponent<GameManager>();
    second->URL_DB = rig.url;
    second->versionGame = "1.4-beta";
    second->services = &rig.recording;
    secondObject->SetActive(true);
    // The list counts as loaded although it is empty, which is the outdated state this test
    // depends on.
    ASSERT_TRUE(rig.RunUntil([&] { return second->gameSettings.isGetAllUsers && second->users.empty(); }));
    const auto listenerCut = Constants::ChangeXsollaIdEvent.Subscribe([&](const std::string&) {
        // Only the first device takes this sign-in.
        second->userXsollaId.clear();
    });

    ASSERT_TRUE(rig.SignIn("twice"));
    rig.gm->thisUser->battleCount = 6;
    rig.gm->thisUser->scoreBattlePass = 40;
    rig.gm->SaveUser(false);
    ASSERT_TRUE(rig.Settle());
    ASSERT_EQ(rig.Record("Users/0.json")["battleCount"], 6);

    // Now the second device signs in with its stale list.
    const int createsBefore = static_cast<int>(rig.recording.creates.size());
    // Setting the id directly takes the place of a sign-in on the second device. Its list has no
    // such user, so it tries to register.
    second->userXsollaId = account.id;
    ASSERT_TRUE(rig.RunUntil([&] { return second->isCheckUser && second->thisUser->userIdXsolla == account.id; }));
    ASSERT_TRUE(rig.Settle());
    // The attempt was made, but the stored record keeps its 6 battles and 40 points: creating a
    // record must not overwrite one that exists.
    EXPECT_EQ(static_cast<int>(rig.recording.creates.size()), createsBefore + 1) << "it tried to register once";
    const auto stored = rig.Record("Users/0.json");
    EXPECT_EQ(stored["battleCount"], 6);
    EXPECT_EQ(stored["scoreBattlePass"], 40);
    EXPECT_EQ(second->thisUser->battleCount, 6) << "the reload found the played profile";
    // The refused registration must not raise the user count or leave a second record either.
    EXPECT_EQ(rig.Record("GameSettings/.json")["userCount"], 1);
    EXPECT_TRUE(rig.Record("Users/1.json").is_null());
}
