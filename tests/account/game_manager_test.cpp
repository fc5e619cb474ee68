// The game manager without a store: the search countdown and its solo
// fallback, the displayed version, the administrator check, text-message
// routing and the quit request.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "account/Constants.h"
#include "account/GameManager.h"
#include "account/Scriptables_Text_Message.h"
#include "platform/Scene.h"

using namespace Tarnwick;
using Oskan::Constants;
using Oskan::MenuState;

namespace {

// One object serves as both sceneManager and gameStarter, so a test steers the battle state and
// counts solo starts through the same pointer.
class FakeDriver : public Platform::Component, public ISceneDriver, public IGameStarter {
public:
    bool idle = true;
    int soloStarts = 0;
    bool GetShowAds() const override { return true; }
    bool BattleIdle() const override { return idle; }
    void StartSoloGame() override { ++soloStarts; }
};

// A lobby with another player waiting, in a room until the test leaves it.
class TwoOnline final : public INetWorkManager {
public:
    bool inRoom = true;
    std::int32_t CountOfPlayers() const override { return 2; }
    bool InRoom() const override { return inRoom; }
    // Only the room flag changes and the player count stays at 2, so a different outcome after
    // this call comes from the room state alone.
    void LeaveRoom() override { inRoom = false; }
};

// Builds a scene with a wired manager. The quit callback captures this, so the fixture must stay
// where it was constructed.
struct OfflineScene {
    explicit OfflineScene(const std::function<void(GameManager&)>& configure = {}) {
        Constants::menuState = MenuState::Authorization;
        driver = scene.CreateGameObject("SceneManager")->AddComponent<FakeDriver>();
        Platform::GameObject* o = scene.CreateGameObject("GameManager");
        // The object stays inactive while its fields are filled in, so whatever configure sets is
        // in place before the manager becomes active.
        o->SetActive(false);
        gm = o->AddComponent<GameManager>();
        gm->gameStarter = driver;
        gm->sceneManager = driver;
        // Records the scene clock instead of ending the process, which lets a test check both how
        // often and when a quit happened.
        gm->quitApplication = [this] { quitAt.push_back(scene.time.time); };
        if (configure) configure(*gm);
        o->SetActive(true);
    }
    // menuState is static and outlives the scene, so it is put back for the next test.
    ~OfflineScene() { Constants::menuState = MenuState::Authorization; }
    Platform::Scene scene{"Main"};
    FakeDriver* driver = nullptr;
    GameManager* gm = nullptr;
    std::vector<double> quitAt;
};

TEST(GameManagerSearch, CountsDownPastZeroWhileInARoomThenPlayStartsSolo) {
    TwoOnline lobby;
    // The lobby is declared before the scene because the manager keeps its address and must not
    // outlive it.
    OfflineScene s([&](GameManager& gm) {
        gm.netWorkManager = &lobby;
        gm.searchGameTimerStart = 30;
    });
    s.scene.Step(0.02f);  // first start: the tick begins a second later

    int pulses = 0;
    bool pulseValue = false;
    // The static flag is sampled inside the callback because it is true only while the event is
    // raised. Once StartSearchGame returns it reads false, while the manager's own searchGame
    // stays true.
    auto sub = Constants::OnSearhGame_Event.Subscribe([&](bool v) {
        ++pulses;
        pulseValue = v && Constants::searchGame;
    });
    s.gm->StartSearchGame();
    EXPECT_EQ(pulses, 1);
    EXPECT_TRUE(pulseValue);
    EXPECT_FALSE(Constants::searchGame);
    EXPECT_TRUE(s.gm->searchGame);
    EXPECT_EQ(s.driver->soloStarts, 0);

    std::vector<int> shown{s.gm->searchGameTimer};
    // Fifty frames of 0.02 s make a second, so this runs 34 simulated seconds: enough for the
    // starting 30 and 33 decrements down to -3.
    for (int frame = 0; frame < 50 * 34; ++frame) {
        s.scene.Step(0.02f);
        // Storing a value only when it changes keeps the list short, yet a skipped number or a
        // jump back would still break the comparison.
        if (s.gm->searchGameTimer != shown.back()) shown.push_back(s.gm->searchGameTimer);
    }
    std::vector<int> expected;
    for (int v = 30; v >= -3; --v) expected.push_back(v);
    EXPECT_EQ(shown, expected);

    // A battle under way holds the countdown.
    s.driver->idle = false;
    s.scene.Step(0.02f);
    // Read after one frame with the battle on. The next 150 frames last 3 s, in which a running
    // countdown would have moved.
    const int held = s.gm->searchGameTimer;
    for (int frame = 0; frame < 150; ++frame) s.scene.Step(0.02f);
    EXPECT_EQ(s.gm->searchGameTimer, held);
    s.driver->idle = true;

    lobby.LeaveRoom();
    // Outside the room the same call starts a solo game, ends the search and raises no second
    // event, so pulses stays at 1.
    s.gm->StartSearchGame();
    EXPECT_EQ(s.driver->soloStarts, 1);
    EXPECT_FALSE(s.gm->searchGame);
    EXPECT_EQ(pulses, 1);
}

TEST(GameManagerSearch, WithTheLocalNetworkPlayStartsSoloAtOnce) {
    LocalNetWorkManager local;
    OfflineScene s([&](GameManager& gm) { gm.netWorkManager = &local; });
    // No frame is stepped in this test, so the solo start has to happen inside the call itself.
    s.gm->StartSearchGame();
    EXPECT_EQ(s.driver->soloStarts, 1);
    EXPECT_FALSE(s.gm->searchGame);
}

TEST(GameManagerVersion, TheDisplayedVersionEndsBeforeTheLastDash) {
    struct Case {
        const char* full;
        const char* shown;
    };
    OfflineScene s;
    // Only the last dash cuts: "2.0-rc-1" becomes "2.0-rc", not "2.0". Text without a dash comes
    // back whole.
    for (const Case c : {Case{"1.4-beta", "1.4"}, Case{"1.4-rc", "1.4"}, Case{"2.0-rc-1", "2.0-rc"}, Case{"1.4", "1.4"},
                         Case{"", ""}}) {
        s.gm->versionGame = c.full;
        EXPECT_EQ(s.gm->GetVersionGame(), c.shown) << c.full;
    }
}

TEST(GameManagerAdmin, OnlyTheConfiguredAccountIsTheAdministrator) {
    struct Case {
        const char* adminName;
        const char* account;
        bool admin;
    };
    OfflineScene s;
    // Each row sets both fields again, so no result depends on the row before. "abd" differs from
    // "abc" in its last character alone and is still refused.
    for (const Case c : {Case{"", "", false}, Case{"", "abc", false}, Case{"abc", "", false}, Case{"abc", "abd", false},
                         Case{"abc", "abc", true}}) {
        s.gm->adminName = c.adminName;
        s.gm->thisUser->userIdXsolla = c.account;
        EXPECT_EQ(s.gm->UserAdmin(), c.admin) << "'" << c.adminName << "' / '" << c.account << "'";
    }
}

TEST(GameManagerMessages, AMessageRequestReachesTheLibraryAndItsAnswerBecomesCurrent) {
    Scriptables_Text_Message library;
    Text_Message surrender;
    // The id is the enum value as an integer, and it is what links a request to its library entry.
    surrender.idMessage = static_cast<int>(TypeTextMessage::surrender);
    surrender.nameMessage = {"Surrender", "Сдаться"};
    library.textMessages = {surrender};
    OfflineScene s([&](GameManager& gm) { gm.textMessage = &library; });
    std::vector<std::string> shown;
    std::vector<TypeTextMessage> asked;
    auto a = s.gm->OnSetCurrentTM.Subscribe([&](const Text_Message& m) { shown.push_back(m.nameMessage[0]); });
    auto b = s.gm->OnFindeTextMessage_Event.Subscribe([&](TypeTextMessage t) { asked.push_back(t); });
    // The request event and the answer event each fire once, before this call returns, as no frame
    // is stepped.
    s.gm->OnFindeTextMessage(TypeTextMessage::surrender);
    EXPECT_EQ(asked, std::vector<TypeTextMessage>{TypeTextMessage::surrender});
    EXPECT_EQ(shown, std::vector<std::string>{"Surrender"});
    EXPECT_EQ(s.gm->curTextMessage.idMessage, surrender.idMessage);
}

TEST(GameManagerQuit, TheQuitRequestWaitsForTheSignInScreenThenAThirdOfASecond) {
    OfflineScene s;
    s.scene.Step(0.02f);
    Constants::menuState = MenuState::Main;
    s.gm->closeGame = true;
    // A full second passes on another screen, well over the 0.3 s delay, and the request stays
    // pending.
    for (int i = 0; i < 50; ++i) s.scene.Step(0.02f);
    EXPECT_TRUE(s.quitAt.empty());
    Constants::menuState = MenuState::Authorization;
    // The delay is measured from the screen change, not from the moment closeGame was set.
    const double asked = s.scene.time.time;
    for (int i = 0; i < 50; ++i) s.scene.Step(0.02f);
    ASSERT_EQ(s.quitAt.size(), 1u);
    // Seen by the next frame, then 0.3 s, then the frame at which the timer is due.
    EXPECT_GE(s.quitAt[0] - asked, 0.3);
    // The upper bound is 0.34 s: the delay plus one frame to notice the screen and one for the
    // timer to fall due. The last term absorbs rounding in the summed clock.
    EXPECT_LE(s.quitAt[0] - asked, 0.3 + 2 * 0.02 + 1e-6);
    EXPECT_FALSE(s.gm->closeGame);
}

}  // namespace
