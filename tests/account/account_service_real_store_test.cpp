// The account service against a real tarnwick-store process: what it tells
// the hub, in which order, for each occasion.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "StoreProcess.h"
#include "TestSupport.h"
#include "account/AccountHubBridge.h"
#include "account/Constants.h"
#include "platform/Scene.h"
#include "platform/Widgets.h"
#include "platform/account/AccountService.h"

using namespace Tarnwick;
using Oskan::Constants;
using Oskan::MenuState;
using Oskan::TypeMenuState;
using Platform::AccountMenuState;
using Platform::AccountService;

namespace {


// Every hub event the account service can cause, as one line each.
class HubRecorder {
public:
    HubRecorder() {
        // The handlers capture this, so their subscriptions are kept in the recorder itself and
        // not handed out.
        auto add = [this](Platform::Subscription s) { subs_.Add(std::move(s)); };
        add(Constants::ChangeActiveCompanentsEvent.Subscribe([this](bool v) { Log("Companents", v); }));
        add(Constants::ChangeMenuStateEvent.Subscribe(
            [this](MenuState m) { lines.push_back("Menu(" + std::to_string(static_cast<int>(m)) + ")"); }));
        add(Constants::InstallMenuEvent.Subscribe([this](bool v) { Log("Install", v); }));
        add(Constants::ChangeActiveXsollaEvent.Subscribe([this](bool v) { Log("Xsolla", v); }));
        add(Constants::ChangeXsollaIdEvent.Subscribe([this](const std::string& id) { lines.push_back("Id(" + id + ")"); }));
        add(Constants::ChangeUserNameEvent.Subscribe(
            [this](const std::string& n) { lines.push_back("Name(" + n + ")"); }));
        add(Constants::ChangeAuthEvent.Subscribe([this](bool v) { Log("Auth", v); }));
        add(Constants::OnSaveDataUser_Event.Subscribe([this](bool s, bool e) {
            lines.push_back(std::string("Save(") + (s ? "true" : "false") + "," + (e ? "true" : "false") + ")");
        }));
        add(Constants::OnUsedItemID_Event.Subscribe([this](const std::string& id, std::int32_t n) {
            // The third value is Constants::usedItemID as it stands during the event. Recording it
            // here lets a test show that it was set at that moment, even if it is cleared
            // afterwards.
            lines.push_back("Used(" + id + "," + std::to_string(n) + "," + Constants::usedItemID + ")");
        }));
        add(Constants::OnChangeUserItemCount_Event.Subscribe([this](std::int32_t n, bool inc) {
            lines.push_back("Items(" + std::to_string(n) + "," + (inc ? "true" : "false") + ")");
        }));
        add(Constants::ActiveDemoUserEvent.Subscribe([this](bool v) { Log("Demo", v); }));
    }
    // Lines of the given kinds only, so that a test states just the order it is about.
    std::vector<std::string> Only(std::initializer_list<const char*> kinds) const {
        std::vector<std::string> out;
        // The outer loop runs over the recorded lines, so the result keeps the order of events and
        // not that of the kinds. The added "(" makes a kind match as a whole word and not as the
        // beginning of a longer one.
        for (const auto& l : lines)
            for (const char* k : kinds)
                if (l.rfind(std::string(k) + "(", 0) == 0) out.push_back(l);
        return out;
    }
    std::vector<std::string> lines;

private:
    void Log(const char* kind, bool v) { lines.push_back(std::string(kind) + "(" + (v ? "true" : "false") + ")"); }
    Platform::Subscriptions subs_;
};

// Gives each test its own store process, scene and bridge. SetUp prepares the surroundings only; a
// test calls Start itself, so it can first register accounts, set constants or attach a recorder.
class AccountServiceStore : public ::testing::Test {
protected:
    void SetUp() override {
        // The hub's values are static and shared by the tests in this process, so they are reset
        // before and after each test.
        Constants::ResetValues();
        store = std::make_unique<StoreTest::AdminStore>();
        url = "http://127.0.0.1:" + std::to_string(store->process->Port()) + "/";
        scene.SetMainThreadQueue(&queue);
        bridge.accessTokenSink = [this](const std::string& t) { tokens.push_back(t); };
        bridge.quit = [this] { ++quits; };
        // The game's and the main menu's prefabs are empty here. Tests only check that the service
        // created them, by looking for the "(Clone)" objects.
        scene.prefabs.Register({"GameMenu", [](Platform::GameObject&) {}});
        scene.prefabs.Register({"MainMenu", [](Platform::GameObject&) {}});
    }
    void TearDown() override {
        // The service is destroyed and the scene stepped once while the bridge, the queue and the
        // store still exist. Only then are the hub's values reset.
        if (serviceObject) scene.Destroy(serviceObject);
        scene.Step();
        Constants::ResetValues();
    }

    // Creates the service on an inactive object and activates it after its fields are set, so that
    // it does not begin working without its store address, queue and hooks.
    AccountService& Start() {
        serviceObject = scene.CreateGameObject("XsollaManager");
        serviceObject->SetActive(false);
        service = serviceObject->AddComponent<AccountService>();
        service->storeUrl = url;
        service->completions = &queue;
        service->hooks = &bridge;
        service->inventoryRefreshSeconds = 3600;  // tests refresh on purpose
        serviceObject->SetActive(true);
        return *service;
    }
    // Frames until the condition holds; store answers arrive in real time.
    bool RunUntil(const std::function<bool()>& done, std::chrono::seconds bound = std::chrono::seconds(20)) {
        return TestSupport::RunUntil(scene, queue, done, 0.02f, bound);
    }
    // Waits until no store request of the service is running, and returns false if that takes
    // longer than the default 20 seconds.
    bool Settle() {
        return RunUntil([this] { return !service->busy(); });
    }
    // Creates the account directly at the store, past the service, so neither the service nor the
    // hub notices. On failure the expectation is recorded and an empty id returned, and the test
    // goes on.
    std::string Register(const std::string& login, const std::string& nick) {
        auto c = store->process->Client();
        nlohmann::json body{{"login", login}, {"password", "a long password"}, {"nickname", nick}};
        auto r = c->Post("/accounts/register", body.dump(), "application/json");
        EXPECT_TRUE(r && r->status == 201);
        return r && r->status == 201 ? nlohmann::json::parse(r->body)["accountId"].get<std::string>() : "";
    }
    // Being signed in does not mean being idle, so requests that follow the sign-in are awaited as
    // well. The assertion leaves only this helper when it fails, not the calling test.
    void SignIn(const std::string& login) {
        service->SignIn(login, "a long password");
        ASSERT_TRUE(RunUntil([this] { return service->signedIn(); })) << service->statusMessage();
        Settle();
    }
    // Asks the store itself whether a token still works: 200 while it is valid, 401 once it has
    // been revoked, and 0 if no answer came.
    int ItemsStatus(const std::string& token) {
        auto c = store->process->Client();
        auto r = c->Get("/accounts/me/items", StoreTest::Bearer(token));
        return r ? r->status : 0;
    }

    std::unique_ptr<StoreTest::AdminStore> store;
    std::string url;
    AccountHubBridge bridge;  // outlives the scene, as the service needs
    // Declared before the scene, and so destroyed after it, because the service holds the queue's
    // address. The store, declared first, is the last to go.
    Platform::MainThreadQueue queue;
    Platform::Scene scene{"Main"};
    std::vector<std::string> tokens;
    int quits = 0;
    Platform::GameObject* serviceObject = nullptr;
    AccountService* service = nullptr;
};

TEST_F(AccountServiceStore, CreationActivatesTheGameAndListensForScreenRequests) {
    HubRecorder hub;
    Start();
    EXPECT_EQ(hub.lines, (std::vector<std::string>{"Companents(true)"}));
    hub.lines.clear();
    // The game asks for a screen: the service switches and reports back.
    Constants::SetMenuState(MenuState::GameMenu, true);
    // The first two lines are the request itself, raised with the install flag. The other three
    // are the service's report, whose flag is false, and a state without that flag is not
    // followed, so the report does not trigger another switch.
    EXPECT_EQ(hub.lines, (std::vector<std::string>{"Menu(20)", "Install(true)", "Menu(20)", "Install(false)",
                                                   "Xsolla(false)"}));
    EXPECT_NE(scene.Find("GameMenu(Clone)"), nullptr);
    EXPECT_EQ(service->state(), AccountMenuState::GameMenu);
    // A request without the install flag is not followed.
    hub.lines.clear();
    Constants::SetMenuState(MenuState::Main, false);
    EXPECT_EQ(service->state(), AccountMenuState::GameMenu);
}

TEST_F(AccountServiceStore, InterfaceRootFollowsTheActiveFlagEachPhysicsStep) {
    Start();
    service->SetState(AccountMenuState::Authorization);
    scene.Step();
    ASSERT_NE(service->root(), nullptr);
    EXPECT_TRUE(service->root()->activeSelf());
    service->SetState(AccountMenuState::GameMenu);
    EXPECT_TRUE(service->root()->activeSelf());  // not before the next physics step
    scene.Step();
    EXPECT_FALSE(service->root()->activeSelf());
    // The state is still GameMenu here. Only the flag changes, which shows that the root follows
    // the flag and not the state.
    Constants::SetActiveXsolla(true);
    scene.Step();
    EXPECT_TRUE(service->root()->activeSelf());
}

TEST_F(AccountServiceStore, RegistrationThenSignInReportTheAccountInOrder) {
    Start();
    service->SetState(AccountMenuState::Registration);
    HubRecorder hub;
    service->Register("rider", "a long password", "Rider");
    ASSERT_TRUE(RunUntil([this] { return service->state() == AccountMenuState::RegistrationSuccess; }))
        << service->statusMessage();
    // Registration alone signs nobody in.
    EXPECT_EQ(hub.lines, (std::vector<std::string>{"Menu(4)", "Install(false)", "Xsolla(true)"}));

    hub.lines.clear();
    SignIn("rider");
    const std::string id = service->accountId();
    ASSERT_EQ(id.size(), 32u);
    // "Items" is among the kinds although no such line is expected: a new account owns nothing, so
    // its sign-in must not announce a count. The id and the name come before "Auth(true)", so
    // listeners to that event can already use them.
    EXPECT_EQ(hub.Only({"Id", "Name", "Auth", "Menu", "Install", "Xsolla", "Items"}),
              (std::vector<std::string>{"Id(" + id + ")", "Name(Rider)", "Auth(true)", "Menu(10)", "Install(false)",
                                        "Xsolla(true)"}));
    EXPECT_EQ(Constants::userXsollaId, id);
    EXPECT_TRUE(Constants::isAuth);
    // The token reaches the game through the bridge's sink, once per sign-in.
    ASSERT_EQ(tokens.size(), 1u);
    EXPECT_EQ(tokens[0].size(), 64u);
    EXPECT_NE(scene.Find("MainMenu(Clone)"), nullptr);

    // A new nickname from the profile screen, filtered on the way.
    hub.lines.clear();
    service->SetState(AccountMenuState::Profile);
    auto* profile = service->screen()->GetComponent<Platform::AccountScreen>();
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(profile->nickname->text(), "Rider");
    profile->nickname->SetText("Sir@Rider");
    ASSERT_TRUE(profile->submit->Click());
    // The name is expected straight after the click, without running any frames, so it is
    // published before the store has answered.
    EXPECT_EQ(hub.Only({"Name"}), (std::vector<std::string>{"Name(SirRider)"}));
    EXPECT_EQ(Constants::userName, "SirRider");
}

TEST_F(AccountServiceStore, RegistrationNicknameIsFilteredAndMustBeFree) {
    Start();
    Constants::usersName = {"Taken", "Rider"};
    // The word "admin" is cut out of the middle, which leaves "X" and "y".
    EXPECT_EQ(service->CheckRegistrationNickname("Xadminy"), "Xy");
    EXPECT_EQ(service->CheckRegistrationNickname("Taken"), "");
    // What remains after filtering must be free as well.
    EXPECT_EQ(service->CheckRegistrationNickname("Rid@er"), "");
    EXPECT_EQ(service->CheckRegistrationNickname("Ta@ken2"), "Taken2");

    // The screen's field is rewritten on every change.
    service->SetState(AccountMenuState::Registration);
    auto* screen = service->screen()->GetComponent<Platform::AccountScreen>();
    ASSERT_NE(screen, nullptr);
    screen->nickname->SetText("@Rider");
    EXPECT_EQ(screen->nickname->text(), "");
    screen->nickname->SetText("Sir@Rider");
    EXPECT_EQ(screen->nickname->text(), "SirRider");

    // A taken nickname never reaches the store.
    service->Register("someone", "a long password", "Taken");
    EXPECT_EQ(service->state(), AccountMenuState::RegistrationFailed);
    // Checked without running a frame, so it shows that no request was even begun. The direct
    // login below confirms it from the other side: the store answers 401 because no such account
    // was created.
    EXPECT_FALSE(service->busy());
    auto c = store->process->Client();
    nlohmann::json login{{"login", "someone"}, {"password", "a long password"}};
    auto r = c->Post("/accounts/login", login.dump(), "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 401);
}

TEST_F(AccountServiceStore, StoreRefusalsShowTheStoresMessageAndSignNobodyIn) {
    Register("rider", "Rider");
    Start();
    HubRecorder hub;
    service->SignIn("rider", "the wrong password");
    ASSERT_TRUE(RunUntil([this] { return service->state() == AccountMenuState::AuthorizationFailed; }));
    EXPECT_EQ(service->statusMessage(), "invalid login or password");
    EXPECT_FALSE(service->signedIn());
    // The failed attempt changes the screen and nothing else: there is no "Id", "Name" or "Auth"
    // line, and no token was handed over.
    EXPECT_EQ(hub.lines, (std::vector<std::string>{"Menu(1)", "Install(false)", "Xsolla(true)"}));
    EXPECT_TRUE(tokens.empty());
    auto* screen = service->screen()->GetComponent<Platform::AccountScreen>();
    EXPECT_EQ(screen->status->text, "invalid login or password");

    // The nickname "Other" is free while the login is already in use, so the refusal comes from
    // the store and not from the service's own nickname check. The message only has to be present;
    // its wording is left open.
    service->Register("rider", "a long password", "Other");
    ASSERT_TRUE(RunUntil([this] { return service->state() == AccountMenuState::RegistrationFailed; }));
    EXPECT_FALSE(service->statusMessage().empty());
}

TEST_F(AccountServiceStore, TheSignInScreenKeepsThePasswordOutOfItsField) {
    Register("rider", "Rider");
    Start();
    service->SetState(AccountMenuState::Authorization);
    auto* screen = service->screen()->GetComponent<Platform::AccountScreen>();
    screen->login->SetText("rider");
    // Typed one character at a time, as the window delivers it.
    std::string shown;
    for (char ch : std::string("a long password")) {
        // Each new character is appended to what the field shows, which is asterisks after the
        // first round. The screen therefore has to work out the real password from the masked text
        // plus one character.
        screen->password->SetText(screen->password->text() + ch);
        shown = screen->password->text();
    }
    // "a long password" has 15 characters, the two spaces included, so 15 asterisks are expected.
    EXPECT_EQ(shown, std::string(15, '*'));
    EXPECT_EQ(screen->Secret(), "a long password");
    screen->password->SetText(std::string(14, '*'));  // one backspace
    EXPECT_EQ(screen->Secret(), "a long passwor");
    // Fourteen asterisks and a "d" restore the full password, so the sign-in below succeeds only
    // if the backspace and the new character were both applied to the hidden text.
    screen->password->SetText(std::string(14, '*') + "d");
    // Enter presses the screen's sign-in button.
    Constants::SetEnterInput(true);
    ASSERT_TRUE(RunUntil([this] { return service->signedIn(); })) << service->statusMessage();
}

TEST_F(AccountServiceStore, LogOutReportsThenRevokesTheTokenOnceTheGamesWritesAreDone) {
    Register("rider", "Rider");
    Start();
    bool writesIdle = false;
    // The callback reads the local flag by reference, so the test decides when the game's writes
    // count as finished.
    service->storeWritesIdle = [&] { return writesIdle; };
    SignIn("rider");
    ASSERT_EQ(tokens.size(), 1u);
    const std::string token = tokens[0];

    HubRecorder hub;
    service->LogOut();
    // "Auth(false)" comes before the save request, and both come before the change of screen. The
    // list is checked right after the call, so these events do not wait for the store.
    EXPECT_EQ(hub.lines, (std::vector<std::string>{"Auth(false)", "Save(true,false)", "Menu(0)", "Install(false)",
                                                   "Xsolla(true)"}));
    EXPECT_FALSE(service->signedIn());
    // The log-out save still needs the token.
    scene.RunFrames(5);
    EXPECT_EQ(ItemsStatus(token), 200);
    // While the writes are unfinished the sink has not been told to drop the token either: it
    // still has the one entry from the sign-in.
    EXPECT_EQ(tokens.size(), 1u);
    writesIdle = true;
    ASSERT_TRUE(Settle());
    EXPECT_EQ(ItemsStatus(token), 401);
    // The empty string is the second entry, and it arrives only after the writes have finished. It
    // tells the game to forget its token.
    EXPECT_EQ(tokens, (std::vector<std::string>{token, ""}));
}

TEST_F(AccountServiceStore, CloseRequestSavesAndExitsOrQuitsAtOnce) {
    Register("rider", "Rider");
    Start();
    HubRecorder hub;
    // Nobody is signed in, so there is nothing to save: the quit hook is called at once and the
    // hub hears nothing.
    service->RequestClose();
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(hub.lines.empty());

    SignIn("rider");
    hub.lines.clear();
    service->RequestClose();
    // The second "true" distinguishes this save from the one at log-out, which is
    // "Save(true,false)": it asks the game to exit once it has saved.
    EXPECT_EQ(hub.lines, (std::vector<std::string>{"Save(true,true)", "Auth(false)"}));
    EXPECT_EQ(quits, 1);  // the game quits after its save
    ASSERT_TRUE(Settle());
    // Closing revokes the token as well. No storeWritesIdle callback is set in this test, so
    // nothing holds the revocation back.
    EXPECT_EQ(ItemsStatus(tokens[0]), 401);
}

TEST_F(AccountServiceStore, DemoSignInUsesTheConfiguredCredentialsWithoutShowingThem) {
    Register("demo_account", "Demo");
    // The capture starts before the service does, so it covers everything the service logs, from
    // its creation to the end of the test.
    TestSupport::LogCapture log;
    // Set before the service starts, so it already holds when the sign-in screen with the demo
    // control is built.
    Constants::debugerConstant = true;
    Start();
    // The game manager's part: the demo control's activation asks for a sign-in
    // with its configured credentials.
    auto gameManager = Constants::ActiveDemoUserEvent.Subscribe([](bool active) {
        if (active) Constants::GetDemoUserData("demo_account", "a long password");
    });
    service->SetState(AccountMenuState::Authorization);
    HubRecorder hub;
    auto* screen = service->screen()->GetComponent<Platform::AccountScreen>();
    ASSERT_TRUE(screen->demo->Click());
    ASSERT_TRUE(RunUntil([this] { return service->signedIn(); })) << service->statusMessage();
    EXPECT_EQ(hub.Only({"Demo", "Id", "Name", "Auth"}),
              (std::vector<std::string>{"Demo(true)", "Id(" + service->accountId() + ")", "Name(Demo)",
                                        "Auth(true)"}));
    // The password is looked for in three places: log lines, text widgets and input fields. Each
    // is searched for the whole password as a substring, so it would also be found inside a longer
    // message.
    for (const auto& line : log.Texts()) EXPECT_EQ(line.find("a long password"), std::string::npos) << line;
    // No text of any screen shows the password.
    for (auto* t : scene.FindObjectsOfType<Platform::Text>()) EXPECT_EQ(t->text.find("a long password"), std::string::npos);
    for (auto* f : scene.FindObjectsOfType<Platform::InputField>())
        EXPECT_EQ(f->text().find("a long password"), std::string::npos);

    // Any save request logs the demo account out of the service.
    Constants::SaveData(true, false);
    EXPECT_FALSE(service->signedIn());
    EXPECT_EQ(service->state(), AccountMenuState::Authorization);
}

TEST_F(AccountServiceStore, ConsumingAGrantedItemRaisesUsedItemAndTheCountPulses) {
    const std::string id = Register("rider", "Rider");
    Start();
    SignIn("rider");
    auto admin = store->process->Client();
    nlohmann::json grant{{"itemId", "premium_7"}, {"quantity", 2}};
    // The grant is made at the store by the administrator, so the service learns of it only
    // through the refresh below.
    auto g = admin->Post("/accounts/" + id + "/items", StoreTest::Bearer(store->admin.token), grant.dump(),
                         "application/json");
    ASSERT_TRUE(g && g->status == 200);

    HubRecorder hub;
    service->RefreshInventory();
    ASSERT_TRUE(RunUntil([this] { return service->InventoryCount() == 2; }));
    // One more step gives the new count time to reach the hub, as the loop above ends as soon as
    // the service itself knows it.
    scene.Step();
    EXPECT_EQ(hub.Only({"Items", "Used"}), (std::vector<std::string>{"Items(2,true)"}));
    EXPECT_EQ(Constants::userItemCount, 2);
    // The event carried "true" for a rising count, yet the flag is already back to false: it holds
    // only for the length of the pulse.
    EXPECT_FALSE(Constants::increased);

    // Through the inventory screen's own button.
    service->SetState(AccountMenuState::Inventory);
    ASSERT_TRUE(RunUntil([this] { return !service->busy(); }));
    auto* row = scene.Find("Item_premium_7");
    ASSERT_NE(row, nullptr);
    Platform::Button* use = nullptr;
    // The row is named after its item id, and its button is found among its direct children by
    // name, so renaming either object in the screen breaks this test.
    for (auto* child : row->transform().children())
        if (child->gameObject().name == "Use") use = child->gameObject().GetComponent<Platform::Button>();
    ASSERT_NE(use, nullptr);
    hub.lines.clear();
    ASSERT_TRUE(use->Click());
    ASSERT_TRUE(RunUntil([&] { return !hub.Only({"Used"}).empty(); }));
    scene.Step();
    // One of the two items was used, so the count falls to 1 and is announced as not increased.
    // The repeated "premium_7" is usedItemID during the event; it must be empty again afterwards.
    EXPECT_EQ(hub.Only({"Used", "Items"}),
              (std::vector<std::string>{"Used(premium_7,1,premium_7)", "Items(1,false)"}));
    EXPECT_TRUE(Constants::usedItemID.empty());

    // More than is left: refused by the store, nothing is used.
    hub.lines.clear();
    service->ConsumeItem("premium_7", 5);
    ASSERT_TRUE(Settle());
    scene.Step();
    EXPECT_TRUE(hub.Only({"Used"}).empty());
    EXPECT_EQ(service->InventoryCount(), 1);
}

TEST_F(AccountServiceStore, SigningInAgainAsAnotherAccountReplacesTheSession) {
    Register("first", "First");
    const std::string second = Register("second", "Second");
    Start();
    SignIn("first");
    service->LogOut();
    // Waiting here lets the first token be revoked and cleared before the second sign-in starts,
    // which fixes the order of the tokens checked below.
    Settle();
    // Created after the log-out, so it records only what the second account causes, and a leftover
    // id or name of the first would show up as an extra line.
    HubRecorder hub;
    SignIn("second");
    EXPECT_EQ(service->accountId(), second);
    EXPECT_EQ(hub.Only({"Id", "Name"}), (std::vector<std::string>{"Id(" + second + ")", "Name(Second)"}));
    ASSERT_EQ(tokens.size(), 3u);  // first, cleared, second
    EXPECT_EQ(tokens[1], "");
    EXPECT_EQ(ItemsStatus(tokens[2]), 200);
}

}  // namespace
