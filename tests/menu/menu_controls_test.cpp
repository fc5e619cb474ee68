// The operations scene buttons are bound to (UI_Button_Main) and the pointer
// over the interface (UI_Enter).
#include <gtest/gtest.h>

#include "MenuFixture.h"
#include "menu/UI_Button_Main.h"
#include "menu/UI_Enter.h"

using namespace TestMenu;
using UI::UI_Button_Main;

namespace {

// Puts a button and the tested component on one new object outside the canvas. The scene owns
// both, so the reference must not outlive it.
UI_Button_Main& MainButton(MenuScene& m) {
    GameObject* o = m.scene->CreateGameObject("Button");
    o->AddComponent<Button>();
    return *o->AddComponent<UI_Button_Main>();
}

TEST(UiButtonMain, FindsTheGameManagerByName) {
    MenuScene m;
    UI_Button_Main& b = MainButton(m);
    m.Frames(1);
    // The test assigns no manager. The component has to find the fixture's GameManager object
    // itself during the first frame.
    EXPECT_EQ(b.gameManager.get(), m.gm);
}

struct SceneCase {
    const char* name;
    MenuState next;
    // Expected supply from a start of 2, all of it in the reserve.
    int supplyAfter;
};

class NextScene : public ::testing::TestWithParam<SceneCase> {};

TEST_P(NextScene, SpendsSupplyOnlyForABattle) {
    const SceneCase& c = GetParam();
    MenuScene m;
    // With the day's supply at 0, the total equals the reserve. One expected number therefore
    // serves both checks, and a battle brings it from 2 to 1.
    m.user->foodCount = 0;
    m.user->foodReservedCount = 2;
    std::vector<MenuState> states;
    std::vector<bool> installs;
    auto s = Constants::ChangeMenuStateEvent.Subscribe([&](MenuState st) { states.push_back(st); });
    // Records the second signal of a change of screen. The list must hold a single true, so asking
    // twice would fail as well.
    auto i = Constants::InstallMenuEvent.Subscribe([&](bool install) { installs.push_back(install); });
    MainButton(m).OnNextScene(static_cast<std::int32_t>(c.next));
    EXPECT_EQ(m.user->GetSupply(), c.supplyAfter);
    EXPECT_EQ(m.user->foodReservedCount, c.supplyAfter) << "the reserve pays when the day's supply is gone";
    EXPECT_EQ(states, std::vector<MenuState>{c.next});
    EXPECT_EQ(installs, std::vector<bool>{true}) << "the account service is asked to switch";
}

// Only the battle costs a unit of supply; the other two screens leave both at 2.
INSTANTIATE_TEST_SUITE_P(States, NextScene,
                         ::testing::Values(SceneCase{"Battle", MenuState::GameMenu, 1},
                                           SceneCase{"Statistic", MenuState::Statistic, 2},
                                           SceneCase{"Battlepass", MenuState::Battlepass, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(UiButtonMain, LanguageOnSignInScreensStaysOutOfTheProfile) {
    MenuScene m;
    UI_Button_Main& b = MainButton(m);
    m.Show(MenuState::Authorization);
    b.OnChangeLanguage(1);
    EXPECT_EQ(Constants::language, 1);
    EXPECT_EQ(m.user->language, 0);
    m.Show(MenuState::Main);
    // The language is already 1, yet the profile still holds 0. Choosing the same value again must
    // therefore not be skipped as no change.
    b.OnChangeLanguage(1);
    EXPECT_EQ(m.user->language, 1);
    b.OnChangeLanguage(0);
    EXPECT_EQ(Constants::language, 0);
    EXPECT_EQ(m.user->language, 0);
}

TEST(UiButtonMain, SaveAndQuitWaitsForTheSignInScreen) {
    MenuScene m;
    int quits = 0;
    m.gm->quitApplication = [&] { ++quits; };
    m.Frames(1);
    m.Show(MenuState::Main);
    // Added after the waiting indicator, so it becomes the canvas's last child. The indicator has
    // to move behind it in the list, which places it on top.
    m.scene->CreateGameObject("Popup", &m.canvas->transform());
    MainButton(m).OnSaveUser(true);
    EXPECT_FALSE(m.gm->isReadyUser) << "logged out";
    EXPECT_TRUE(m.gm->closeGame);
    EXPECT_TRUE(m.waiting->activeSelf());
    EXPECT_EQ(m.canvas->transform().children().back(), &m.waiting->transform());
    // The quit depends on the screen and not on time alone: 2 s on the main menu give none, while
    // half a second on the sign-in screen is enough.
    m.Seconds(2);
    EXPECT_EQ(quits, 0) << "still on the main menu";
    m.Show(MenuState::Authorization);
    m.Seconds(0.5);
    EXPECT_EQ(quits, 1);
}

TEST(UiButtonMain, SaveAndLogOutKeepsRunning) {
    MenuScene m;
    int quits = 0;
    m.gm->quitApplication = [&] { ++quits; };
    m.Frames(1);
    m.Show(MenuState::Main);
    // False asks for the log-out without closing the game, so reaching the sign-in screen must not
    // call the quit handler.
    MainButton(m).OnSaveUser(false);
    EXPECT_FALSE(m.gm->closeGame);
    m.Show(MenuState::Authorization);
    m.Seconds(2);
    EXPECT_EQ(quits, 0);
    EXPECT_FALSE(m.waiting->activeSelf()) << "the log-out completes after a second";
}

TEST(UiButtonMain, PasswordResetOpensThePageAndTheSignInScreen) {
    MenuScene m;
    UI_Button_Main& b = MainButton(m);
    std::vector<std::string> opened;
    // Replaces the browser with a list, so the test opens nothing and can check that the address
    // arrives once and unchanged, query included.
    b.openBrowser = [&](const std::string& url) { opened.push_back(url); };
    b.passwordResetPage = "https://accounts.example/reset?project=42";
    m.Show(MenuState::Main);
    b.OnResetPasworldWEB();
    EXPECT_EQ(opened, std::vector<std::string>{"https://accounts.example/reset?project=42"});
    EXPECT_EQ(Constants::menuState, MenuState::Authorization);
}

TEST(UiEnter, PointerOverAControlIsOverTheInterface) {
    MenuScene m;
    m.Frames(1);
    Button& play = *m.frame->playActiveButton;
    // The menu frame must come with the tracker already attached; the test does not add it.
    ASSERT_NE(play.GetComponent<UI::UI_Enter>(), nullptr);
    std::vector<bool> raised;
    auto s = Constants::OnChangeEnteringUI_Event.Subscribe([&](bool v) { raised.push_back(v); });
    play.PointerEnter();
    EXPECT_TRUE(Constants::enteringUI);
    play.PointerExit();
    EXPECT_FALSE(Constants::enteringUI);
    play.PointerEnter();
    // Leaving can also be reported by calling the tracker directly. It has to clear the flag and
    // raise the event just as the pointer's own exit does.
    play.GetComponent<UI::UI_Enter>()->OnExit();
    EXPECT_FALSE(Constants::enteringUI);
    EXPECT_EQ(raised, (std::vector<bool>{true, false, true, false}));

    // The phone flag is read at the time of the event, so setting it after the tracker was built
    // still stops a later enter from counting.
    Constants::mobilePlatform = true;
    play.PointerExit();
    play.PointerEnter();
    EXPECT_FALSE(Constants::enteringUI) << "phones have no hovering pointer";
}

TEST(UiEnter, PointerTrackingReachesEveryControlOfAScreen) {
    MenuScene m;
    GameObject* hud = m.scene->CreateGameObject("Hud");
    GameObject* order = m.scene->CreateGameObject("Order", &hud->transform());
    order->AddComponent<Button>();
    GameObject* slider = m.scene->CreateGameObject("Slider", &hud->transform());
    slider->AddComponent<Slider>();
    // An inactive control must get a tracker too, since it may be shown later.
    slider->SetActive(false);
    GameObject* label = m.scene->CreateGameObject("Label", &hud->transform());
    label->AddComponent<Text>();
    UI::AddPointerTracking(*hud);
    // The repeated call must find the trackers already there. A second one on a control would make
    // the counts below 2.
    UI::AddPointerTracking(*hud);
    EXPECT_EQ(order->GetComponents<UI::UI_Enter>().size(), 1u);
    EXPECT_EQ(slider->GetComponents<UI::UI_Enter>().size(), 1u);
    EXPECT_EQ(label->GetComponent<UI::UI_Enter>(), nullptr) << "texts take no pointer";
    order->GetComponent<Button>()->PointerEnter();
    EXPECT_TRUE(Constants::enteringUI);
}

}  // namespace
