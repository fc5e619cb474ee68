// The main game stepped headless against the embedded store: what its
// assembly wires (the input actions with the game manager, device changes
// to the hub) and what a kept sign-in does at the next start.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "StoreProcess.h"
#include "account/Constants.h"
#include "app/EmbeddedStore.h"
#include "app/MainGame.h"
#include "app/UserFiles.h"
#include "input/Input_Transmitting.h"
#include "platform/Log.h"
#include "platform/account/AccountScreen.h"
#include "platform/account/AccountService.h"

namespace {

using namespace Tarnwick;
using App::EmbeddedStore;
using App::KeptSignIn;
using App::MainGame;
using Oskan::Constants;
using Oskan::MenuState;
using Platform::AccountMenuState;

// A player's home with its embedded store; a game may be started in it more than once.
struct Home {
    StoreTest::TempDir dir;
    std::unique_ptr<EmbeddedStore> store;
    Home() {
        std::string error;
        store = EmbeddedStore::Start({dir.Path() + "/store", App::ClientSettings::Load().versionGame, ""}, &error);
        if (!store) throw std::runtime_error(error);
    }
    std::string KeptPath() const { return dir.Path() + "/session.json"; }
};

// One start of the game in the home, stepped in frames of 0.02 s while store answers arrive in real time.
struct Start {
    std::unique_ptr<MainGame> game;
    Platform::Scene* scene = nullptr;

    explicit Start(const Home& home) {
        Constants::ResetValues();
        MainGame::Options o;
        o.settings = App::ClientSettings::Load();
        o.settings.storeUrl = home.store->url();
        o.storeKey = "embedded";
        o.keptSignInPath = home.KeptPath();
        game = std::make_unique<MainGame>(o);
    }
    ~Start() {
        game.reset();
        Constants::ResetValues();
    }

    bool RunUntil(const std::function<bool()>& done, std::chrono::seconds bound = std::chrono::seconds(30)) {
        const auto end = std::chrono::steady_clock::now() + bound;
        while (!done() && std::chrono::steady_clock::now() < end) {
            scene = game->Step(0.02f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    Platform::AccountService* service() { return game->session().service(); }
    // The first screen of this start is up: the loader has given way to the account service's screens.
    // (the main scene's loader object retires in the frame that opens the first screen).
    bool Screens() {
        return RunUntil([&] { return service() && scene && scene->buildIndex == 1 && !scene->Find("Loader"); });
    }
    bool Ready() { return RunUntil([&] { return game->battle() && game->battle()->gameManager().isReadyUser; }); }
};

void RegisterAndSignIn(Start& s, bool remember) {
    ASSERT_TRUE(s.Screens());
    s.service()->Register("alice", "a long password", "Alice");
    ASSERT_TRUE(s.RunUntil([&] { return s.service()->state() == AccountMenuState::RegistrationSuccess; }))
        << s.service()->statusMessage();
    s.service()->SetRememberMe(remember);
    s.service()->SignIn("alice", "a long password");
    ASSERT_TRUE(s.Ready()) << s.service()->statusMessage();
}

TEST(MainGame, TheInputActionsFollowTheGameManagerAndDeviceChangesReachTheHub) {
    Home home;
    Start s(home);
    ASSERT_TRUE(s.Screens());
    ASSERT_TRUE(Input::Input_Transmitting::controller) << "the game manager's creation installs the actions";
    const Platform::InputAction* enter = Input::Input_Transmitting::controller->Key.Enter;
    GameManager& gm = s.game->battle()->gameManager();
    ASSERT_TRUE(s.RunUntil([&] { return gm.enabled(); }));
    EXPECT_TRUE(enter->enabled());
    // The scene's activator switches the game manager with the hub's flag.
    Constants::isActiveCompanents = false;
    ASSERT_TRUE(s.RunUntil([&] { return !gm.enabled(); }));
    EXPECT_FALSE(enter->enabled());
    Constants::isActiveCompanents = true;
    ASSERT_TRUE(s.RunUntil([&] { return gm.enabled(); }));
    EXPECT_TRUE(enter->enabled());

    std::vector<std::string> lines;
    auto previous = Platform::Log::SetSink([&](Platform::LogLevel, std::string_view m) { lines.emplace_back(m); });
    const Platform::DeviceId pad = s.game->input().AddDevice(Platform::DeviceLayout::Touchscreen, "TouchPanel");
    s.game->input().RemoveDevice(pad);
    Platform::Log::SetSink(previous);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Device TouchPanel was added"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Device TouchPanel was removed"), lines.end());
}

TEST(MainGame, AFirstStartShowsRegistrationAndALaterOneTheSignInWithTheLastLogin) {
    Home home;
    {
        Start first(home);
        ASSERT_TRUE(first.Screens());
        EXPECT_EQ(first.service()->state(), AccountMenuState::Registration);
        RegisterAndSignIn(first, false);
        first.game->RequestClose();
        ASSERT_TRUE(first.RunUntil([&] { return first.game->Finished(); }));
    }
    const auto kept = KeptSignIn::Load(home.KeptPath());
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->login, "alice");
    EXPECT_EQ(kept->token, "") << "not remembered: the token is not kept";
    Start next(home);
    ASSERT_TRUE(next.Screens());
    EXPECT_EQ(next.service()->state(), AccountMenuState::Authorization);
    auto* screen = next.service()->screen()->GetComponent<Platform::AccountScreen>();
    ASSERT_TRUE(screen && screen->login);
    EXPECT_EQ(screen->login->text(), "alice");
}

TEST(MainGame, ARememberedSignInOutlivesTheRunAndTheNextStartGoesStraightToTheProfile) {
    Home home;
    {
        Start first(home);
        RegisterAndSignIn(first, true);
        // Closing the window saves and ends the run, but keeps the session.
        first.game->RequestClose();
        ASSERT_TRUE(first.RunUntil([&] { return first.game->Finished(); }));
    }
    const auto kept = KeptSignIn::Load(home.KeptPath());
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->token.size(), 64u);
    Start next(home);
    ASSERT_TRUE(next.Ready()) << next.service()->statusMessage();
    EXPECT_EQ(next.game->battle()->gameManager().thisUser->userName, "Alice");
    EXPECT_EQ(Constants::menuState, MenuState::Main);
    // Logging out forgets the token: the start after that asks for the password.
    next.service()->LogOut();
    ASSERT_TRUE(next.RunUntil([&] { return !next.service()->busy(); }));
    EXPECT_EQ(KeptSignIn::Load(home.KeptPath())->token, "");
    httplib::Client c(home.store->url().substr(0, home.store->url().size() - 1));
    auto items = c.Get("/accounts/me/items", StoreTest::Bearer(kept->token));
    ASSERT_TRUE(items);
    EXPECT_EQ(items->status, 401) << "the logged-out token no longer works";
}

// A kept sign-in with a token the store never gave out.
void KeepStranger(const Home& home, const std::string& store, const std::string& login) {
    KeptSignIn k;
    k.store = store;
    k.login = login;
    k.accountId = "0123456789abcdef0123456789abcdef";
    k.token = std::string(64, 'b');
    ASSERT_TRUE(k.Save(home.KeptPath()));
}

TEST(MainGame, AKeptTokenTheStoreRefusesShowsTheSignInAndIsForgotten) {
    Home home;
    KeepStranger(home, "embedded", "alice");
    Start s(home);
    ASSERT_TRUE(s.RunUntil([&] { return s.service() && s.service()->state() == AccountMenuState::AuthorizationFailed; }));
    EXPECT_NE(s.service()->statusMessage().find("expired"), std::string::npos) << s.service()->statusMessage();
    EXPECT_FALSE(s.service()->signedIn());
    const auto kept = KeptSignIn::Load(home.KeptPath());
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->token, "");
    EXPECT_EQ(kept->login, "alice");
}

TEST(MainGame, ASignInKeptForAnotherStoreIsNotUsed) {
    Home home;
    KeepStranger(home, "http://elsewhere.example/", "zed");
    Start s(home);
    ASSERT_TRUE(s.Screens());
    // Nobody signed in at this store yet: registration, and nothing sent with the other store's token.
    EXPECT_EQ(s.service()->state(), AccountMenuState::Registration);
    EXPECT_FALSE(s.service()->signedIn());
}

}  // namespace
