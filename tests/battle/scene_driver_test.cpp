/*
 * Exercises the scene manager of a DriverScene: the computer's strength, start and end of a solo
 * battle, rewards, rewarded videos and the exchange of base state. A battle goes through
 * StartSolo, changes made directly to the bases, and then either EndGame or a frame in which the
 * scene notices a fallen building. Results are read back from the user record, the HUD panels and
 * the scene manager's flags. Local objects take the place of the advertising and network services.
 */
#include <gtest/gtest.h>

#include "SceneFixture.h"

using namespace TestBattle;

namespace {

// The sign drawn for the bonus is handed in as drawn: 1 is plus, while 0 and -1 both count as
// minus.
struct DifficultyCase {
    int battles, wins;
    bool rewardAds;
    int drawn;
    AIComplexity complexity;
    float bonus;
};

// With 0 or 2 battles played the computer is easy whatever the ratio. In the longer records a win
// ratio below 0.25 gives normal and otherwise hard, and an ad reward lowers the result by one
// step: 3 wins in 10 are 0.3, hence hard, or normal with the reward. The drawn sign applies in
// those two cases; the other bonuses stay negative even with a drawn 1.
TEST(ComputerDifficulty, FollowsBattleCountWinRatioAndAdReward) {
    const DifficultyCase cases[] = {
        {0, 0, false, 1, AIComplexity::easy, -0.05f},    {2, 2, false, 1, AIComplexity::easy, -0.05f},
        {2, 0, true, 1, AIComplexity::easy, -0.05f},     {10, 2, false, 1, AIComplexity::normal, -0.1f},
        {10, 3, false, 1, AIComplexity::hard, 0.15f},    {10, 3, false, -1, AIComplexity::hard, -0.15f},
        {10, 3, false, 0, AIComplexity::hard, -0.15f},   {10, 3, true, 1, AIComplexity::normal, 0.1f},
        {10, 3, true, 0, AIComplexity::normal, -0.1f},   {10, 2, true, 1, AIComplexity::easy, -0.05f},
        {4, 1, false, 1, AIComplexity::hard, 0.15f},  // 0.25 is not below 0.25
    };
    for (const auto& c : cases) {
        auto d = SceneManager::ComputerDifficulty(c.battles, c.wins, c.rewardAds, c.drawn);
        EXPECT_EQ(d.complexity, c.complexity) << c.battles << " battles, " << c.wins << " wins";
        EXPECT_FLOAT_EQ(d.bonus, c.bonus) << c.battles << " battles, " << c.wins << " wins, sign " << c.drawn;
    }
}

TEST(SceneDriver, StartGameReplacesPlaceholdersAndSetsUpTheComputer) {
    DriverScene d;
    // 2 wins in 10 are 0.2, below 0.25, which makes the computer normal with -0.1 even if a plus
    // is drawn, so the checks below do not depend on chance.
    d.user->battleCount = 10;
    d.user->battleCountWin = 2;
    System_Base* oldPlayer = d.Base(0);
    d.StartSolo();
    ASSERT_NE(d.Base(0), nullptr);
    EXPECT_NE(d.Base(0), oldPlayer);
    EXPECT_EQ(d.Base(0)->thisBase->numberTeam, 1);
    EXPECT_EQ(d.Base(1)->thisBase->numberTeam, 2);
    EXPECT_EQ(d.Base(0)->enemyBase.get(), d.Base(1)->thisBase.get());
    EXPECT_EQ(d.Base(1)->enemyBase.get(), d.Base(0)->thisBase.get());
    EXPECT_FALSE(d.Player()->aI);
    EXPECT_TRUE(d.Computer()->aI);
    EXPECT_EQ(d.Computer()->aIComplexity, AIComplexity::normal);
    EXPECT_FLOAT_EQ(d.Computer()->bonusAI, -0.1f);
    EXPECT_FLOAT_EQ(d.Player()->gold(), 300);
    EXPECT_EQ(d.Player()->thisUser, d.user);
    EXPECT_EQ(d.Computer()->thisUser, d.user);
    EXPECT_EQ(d.Player()->realLvl(), 1);
    EXPECT_EQ(d.hud->playerBase.get(), d.Player());
    EXPECT_EQ(d.hud->enemyBase.get(), d.Computer());
    EXPECT_TRUE(d.sm->cameraObjects[0]->activeSelf());
    EXPECT_FALSE(d.gameManager->cameraMenu->activeSelf());
    EXPECT_EQ(d.user->GetSupply(), 4);  // one supply spent at the start
    EXPECT_EQ(Oskan::Constants::menuState, Oskan::MenuState::GameMenu);
}

struct CloudCase {
    int changeCloud, graphics;
    bool shown;
};

// Both limits are inclusive, 25 for the cloud value and 4 for the graphics level; the case 25 / 3
// shows that one alone is not enough.
TEST(SceneDriver, CloudsNeedChanceAndGraphicsLevel) {
    for (const CloudCase c : {CloudCase{24, 4, false}, CloudCase{25, 4, true}, CloudCase{25, 3, false}, CloudCase{100, 5, true}}) {
        DriverScene d;
        d.user->graphicsValue = c.graphics;
        Data_SceneManager data;
        data.changeCloud = c.changeCloud;
        d.sm->typeGame = TypeGame::soloGame;
        d.sm->SetData(data);
        EXPECT_EQ(d.clouds->enabled(), c.shown) << c.changeCloud << " / " << c.graphics;
    }
}

// The transform identifies the victim, so repeating the report for the same one raises no event,
// while the report for another object does.
TEST(SceneDriver, OneKillReportPerTransform) {
    DriverScene d;
    int reports = 0;
    auto sub = d.sm->OnKilledUnit_Event.Subscribe([&](const std::string&) { ++reports; });
    GameObject* a = d.scene->CreateGameObject("a");
    GameObject* b = d.scene->CreateGameObject("b");
    d.sm->SetKilledUnit(&a->transform(), "A");
    d.sm->SetKilledUnit(&a->transform(), "A");
    EXPECT_EQ(reports, 1);
    d.sm->SetKilledUnit(&b->transform(), "B");
    EXPECT_EQ(reports, 2);
    EXPECT_EQ(d.sm->killUnit(), "B");
}

struct RewardCase {
    bool victory, rewardAds;
    float earned;
    int granted;
    const char* title;
};

// The factors are 1 for a victory, 0.5 for a defeat and 5 for an ad reward, and the floor is taken
// after multiplying: 123.9 × 5 is 619.5 and grants 619, where flooring first would give 615.
TEST(BattleEnd, ExperienceIsTheFloorOfTheMultipliedTotals) {
    for (const RewardCase c : {RewardCase{true, false, 123.9f, 123, "Reward:"}, RewardCase{true, true, 123.9f, 619, "Reward (x5):"},
                               RewardCase{false, false, 100.0f, 50, "Reward:"}}) {
        DriverScene d;
        d.StartSolo();
        d.gameManager->rewardAds = c.rewardAds;
        d.Player()->totalExperienceBase = c.earned;
        // Only unit type 1 earns something: 10, 53 and 5 in the three cases. Type 0 must stay at 0
        // and still show "+0".
        d.Player()->totalExperienceUnits[1] = 10.7f;
        const int race = d.Player()->thisBase->numberUnitRace;
        d.sm->EndGame(c.victory);
        const auto& record = d.user->levelRaces[static_cast<std::size_t>(race)];
        EXPECT_EQ(record.baseLevel.currentExperience, c.granted);
        EXPECT_EQ(record.unitsLevel[1].currentExperience, static_cast<int>(std::floor(10.7f * (c.victory ? 1.0f : 0.5f) * (c.rewardAds ? 5.0f : 1.0f))));
        EXPECT_EQ(record.unitsLevel[0].currentExperience, 0);
        EXPECT_EQ(d.hud->rewardBaseExp->text, "+" + std::to_string(c.granted));
        EXPECT_EQ(d.hud->rewardUnitsExp[0]->text, "+0");
        EXPECT_EQ(d.hud->rewardName->text, c.title);
        EXPECT_TRUE(d.hud->rewardPanel->activeSelf());
        EXPECT_FALSE(d.sm->startGame);
        EXPECT_EQ(d.sm->typeGame, TypeGame::none);
        EXPECT_TRUE(d.sm->showAds());
    }
}

// Neither SetHealth call decides the battle; the next frame finds both buildings at 0 and counts a
// single victory.
TEST(BattleEnd, BothBuildingsFallingInOneFrameIsAVictory) {
    DriverScene d;
    d.StartSolo();
    d.Player()->thisBase->SetHealth(0);
    d.Computer()->thisBase->SetHealth(0);
    d.Frames(1);
    EXPECT_FALSE(d.sm->startGame);
    EXPECT_TRUE(d.hud->victory->activeSelf());
    EXPECT_FALSE(d.hud->defeat->activeSelf());
    EXPECT_EQ(d.user->battleCountWin, 1);
    EXPECT_EQ(d.user->battleCount, 1);
}

TEST(BattleEnd, EqualExperienceAtTheTimeLimitMakesBaseZeroLose) {
    DriverScene d;
    d.StartSolo();
    d.Base(0)->totalExperienceBase = 40;
    d.Base(1)->totalExperienceBase = 40;
    // The time limit settles the tie by setting the health of base 0 to -1. The following frame
    // then ends the battle as for a fallen building, here as a defeat since base 0 is the
    // player's.
    d.sm->TimeEndGame();
    EXPECT_FLOAT_EQ(d.Base(0)->thisBase->health, -1);
    EXPECT_GT(d.Base(1)->thisBase->health, 0);
    d.Frames(1);
    EXPECT_TRUE(d.hud->defeat->activeSelf());
    EXPECT_EQ(d.user->battleCountDef, 1);
}

TEST(BattleEnd, SurrenderEndsTheBattleAsADefeat) {
    DriverScene d;
    d.StartSolo();
    std::vector<TypeTextMessage> asked;
    auto sub = d.gameManager->OnFindeTextMessage_Event.Subscribe([&](TypeTextMessage m) { asked.push_back(m); });
    ASSERT_TRUE(d.hud->surrenderButton->Click());
    ASSERT_EQ(asked, std::vector<TypeTextMessage>{TypeTextMessage::surrender});
    EXPECT_TRUE(d.sm->startGame);  // nothing happens before the confirmation
    d.hud->ConfirmSurrender();
    d.Frames(1);
    EXPECT_FALSE(d.sm->startGame);
    EXPECT_TRUE(d.hud->defeat->activeSelf());
    EXPECT_EQ(d.user->battleCountDef, 1);
    EXPECT_EQ(d.user->battleCountWin, 0);
}

TEST(BattleEnd, ANewBattleStartsFromFreshBases) {
    DriverScene d;
    d.StartSolo();
    System_Base* first = d.Player();
    first->AddGold(1000, true);
    first->OnBuyUnit(0);
    first->OnBuyUnit(0);
    d.sm->EndGame(false);
    // The old base is still there after the end, emptied and set back to 500 health; the next
    // start puts a new one in its place.
    EXPECT_TRUE(first->queuePurchasesList.empty());
    EXPECT_FALSE(first->startIncom);
    EXPECT_FLOAT_EQ(first->thisBase->health, 500);
    EXPECT_TRUE(d.gameManager->cameraMenu->activeSelf());
    EXPECT_FALSE(d.sm->cameraObjects[0]->activeSelf());
    d.Frames(2);
    d.StartSolo();
    EXPECT_NE(d.Player(), first);
    EXPECT_FLOAT_EQ(d.Player()->gold(), 300);
    EXPECT_TRUE(d.Player()->queuePurchasesList.empty());
    EXPECT_TRUE(d.Player()->unitGroup.empty());
    EXPECT_EQ(d.hud->playerBase.get(), d.Player());
    EXPECT_EQ(d.user->GetSupply(), 3);
}

TEST(RewardedVideo, OnlyAFinishedRewardedVideoClearsTheAdFlag) {
    LocalAdsService ads;  // outlives the scene that listens to it
    DriverScene d;
    // SetupAds initialises the service through this pointer, so the pointer has to come first.
    d.sm->ads = &ads;
    d.sm->SetupAds();
    ASSERT_TRUE(ads.IsInitialized());
    d.sm->SetEnabled(true);
    ASSERT_TRUE(d.sm->showAds());
    // A video watched to the end under another placement leaves the flag up, and so does a skipped
    // rewarded one; the right placement and the completion are both needed.
    d.sm->StartAds("Interstitial");
    ads.WatchToEnd();
    EXPECT_TRUE(d.sm->showAds());
    d.sm->StartAds(SceneManager::kRewardedPlacement);
    ads.Skip();
    EXPECT_TRUE(d.sm->showAds());
    d.sm->StartAds(SceneManager::kRewardedPlacement);
    ads.WatchToEnd();
    EXPECT_FALSE(d.sm->showAds());
    // The game manager's reward flag follows once a frame has run.
    d.Frames(1);
    EXPECT_TRUE(d.gameManager->rewardAds);
}

TEST(RewardedVideo, PremiumPlayersStartWithoutAds) {
    DriverScene d;
    d.user->premiumDays = 3;
    d.sm->SetEnabled(true);
    EXPECT_FALSE(d.sm->showAds());
}

}  // namespace

namespace {

// Records what is sent and how often the room is left. It starts inside a room, so that the solo
// start has something to leave.
struct RecordingNetwork : Tarnwick::INetworkManager {
    std::vector<Data_Base> sent;
    bool inRoom = true;
    int leaves = 0;
    bool IsInRoom() const override { return inRoom; }
    void LeaveRoom() override {
        ++leaves;
        inRoom = false;
    }
    void SendDataBase(const Data_Base& d) override { sent.push_back(d); }
    float MatchTimeLeft() const override { return 900; }
};

// Base state crosses over: a side sends the health and level of its enemy's base, and received
// data sets the health of its own player's base but the race and level of the enemy's.
TEST(SceneDriver, BaseStateGoesThroughTheNetworkSeam) {
    DriverScene d;
    RecordingNetwork net;
    d.sm->networkManager = &net;
    d.StartSolo();
    EXPECT_EQ(net.leaves, 1);  // a solo start leaves any room
    d.Computer()->thisBase->SetHealth(1234);
    d.sm->SendDataBase();
    ASSERT_EQ(net.sent.size(), 1u);
    EXPECT_FLOAT_EQ(net.sent[0].health, 1234);
    EXPECT_EQ(net.sent[0].currentLevelBase, 1);
    d.user->userIdXsolla.clear();  // without an account nothing is sent
    d.sm->SendDataBase();
    EXPECT_EQ(net.sent.size(), 1u);

    Data_Base peer;
    peer.health = 777;
    // One race further, wrapped within 0 to 3, so it surely differs from the present race and the
    // change can be seen.
    peer.numberRace = (d.Computer()->thisBase->numberUnitRace + 1) % 4;
    peer.currentLevelBase = 2;
    d.sm->GetDataBase(peer);
    EXPECT_FLOAT_EQ(d.Player()->thisBase->health, 777);
    EXPECT_EQ(d.Computer()->thisBase->numberUnitRace, peer.numberRace);
    EXPECT_EQ(d.Computer()->realLvl(), 2);
}

TEST(SceneDriver, PhonesLoseTheSoftShadows) {
    for (bool phone : {false, true}) {
        DriverScene d;
        auto* light = d.sm->gameObject().AddComponent<Tarnwick::Light>();
        auto* soft = d.sm->gameObject().AddComponent<Tarnwick::SoftShadows>();
        d.sm->directionalLight = light;
        d.sm->directionalShadow = soft;
        // Has to be set before enabling, the step that settles the shadows. The flag is global, so
        // each pass puts it back to false for later tests.
        Oskan::Constants::mobilePlatform = phone;
        d.sm->SetEnabled(true);
        EXPECT_EQ(soft->enabled(), !phone);
        EXPECT_EQ(light->shadows == Tarnwick::Light::Shadows::None, phone);
        Oskan::Constants::mobilePlatform = false;
    }
}

}  // namespace
