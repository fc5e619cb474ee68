// The main menu: readiness, race choice, level buttons, ability learning
// through the confirmation window, nickname entry, and the showcase.
#include <gtest/gtest.h>

#include <cmath>

#include "MenuFixture.h"
#include "account/TextFilter.h"
#include "menu/UI_Enter.h"

using namespace TestMenu;
using Input::Input_Transmitting;
using TestCatalogue::Ability;

namespace {

// Wraps the options of one learning step as an array under bonusStats, so a step with a single
// option is still an array of one.
json Group(std::initializer_list<json> options) { return {{"bonusStats", json(options)}}; }

// Every unit type learns health, then attack or armour, then speed or dodge,
// then price; the base learns income, then income or its interval.
json LearningCatalogue() {
    // The numbers given to Ability are the ids that end up in numbersAbility, and a group's
    // position is the count of abilities already learned: with two learned, group 2 (31 or 41) is
    // on offer. The tests below rely on these ids.
    json j = TestCatalogue::FixtureCatalogue();
    for (auto& race : j["races"]) {
        for (auto& type : race["unitTypes"])
            type["abilities"] = {Group({Ability("health", 0.25, 11)}),
                                 Group({Ability("attack", 0.1, 21), Ability("armor", 0.15, 22)}),
                                 Group({Ability("speedMove", 0.2, 31), Ability("dodge", 0.25, 41)}),
                                 Group({Ability("priceGold", 0.25, 61)})};
        // The base has two groups against the four of a unit type, and its first group has one
        // option, which lets a test see the second learning button hidden.
        race["raceBace"]["abilities"] = {Group({Ability("incomeCount", 5, 111)}),
                                         Group({Ability("incomeCount", 5, 121), Ability("incomeTime", 0.1, 122)})};
    }
    return j;
}

// Keeps the main menu and its showcase ready for a test. A test writes its profile data first and
// then calls Open, because the set-up and the button fill read that data.
struct MainMenu : MenuScene {
    // Options gets three values, so its showcase flag keeps the default of true and the menu finds
    // a showcase when it starts.
    explicit MainMenu(std::string nickname = "Player", json data = LearningCatalogue())
        : MenuScene(Options{true, std::move(data), std::move(nickname)}) {}

    // Returns the record inside the profile itself, so assigning to it changes what the menu will
    // read. Neither index is checked.
    DB::DB_User_LevelUnit_Type& Unit(int race, int type) {
        return user->levelRaces[static_cast<std::size_t>(race)].unitsLevel[static_cast<std::size_t>(type)];
    }
    DB::DB_User_LevelUnit_Type& Base(int race) { return user->levelRaces[static_cast<std::size_t>(race)].baseLevel; }
    // Looks the unit up on each call, so an expectation sees the unit the showcase holds at that
    // moment.
    System::System_Unit& Dummy() { return *showcase.rotate->unitDummy; }
    // The first set-up and the button fill.
    void Open() {
        // The order counts: the levels are set up from the experience the test has written, one
        // frame passes, and only then is the main screen reported. The last five frames give the
        // menu time to fill its buttons.
        user->SetupLevel();
        Frames(1);
        Show(MenuState::Main);
        Frames(5);
    }
    void Pick(int type) {
        // A failed assertion here leaves only this helper, not the calling test, so the test goes
        // on to its own checks.
        ASSERT_TRUE(menu->buttonsUnit[static_cast<std::size_t>(type)]->button->Click());
        Frames(3);
    }
    // Skips zeros, which mark free slots, and keeps the slot order. Slots 11, 21, 0, 0 give {11,
    // 21}, so a comparison also checks the order of learning.
    std::vector<int> Learned(DB::DB_User_LevelUnit_Type& r) {
        std::vector<int> out;
        for (int n : r.numbersAbility)
            if (n != 0) out.push_back(n);
        return out;
    }
    GameObject& Panel() { return *menu->abilityLearningPanel; }
    UI_Window& Message() { return *frame->messageWindow; }
};

// --- readiness -------------------------------------------------------------------------------

TEST(MainMenu, ControlsWaitForTheConnection) {
    // The connection is taken away before Open, so the whole first set-up runs without it. Once it
    // is back, a single frame has to show every control and hide the waiting indicator.
    MainMenu m;
    m.gm->isConnected = false;
    m.waiting->SetActive(true);
    m.Open();
    for (auto& o : m.menu->buttonsUI) EXPECT_FALSE(o->activeSelf());
    m.gm->isConnected = true;
    m.Frames(1);
    for (auto& o : m.menu->buttonsUI) EXPECT_TRUE(o->activeSelf());
    EXPECT_TRUE(m.menu->readyMenu);
    EXPECT_FALSE(m.waiting->activeSelf());
}

TEST(MainMenu, TestAccountStopsTheScreen) {
    MainMenu m("Tester");
    m.menu->testUserNickName = "Tester";
    // Replaces the log-out with a counter, so the test can tell one call from none or from
    // several.
    int logouts = 0;
    m.menu->demoLogout = [&] { ++logouts; };
    m.Open();
    EXPECT_TRUE(m.menu->logoutDemo);
    EXPECT_FALSE(m.menu->isSetupLevelRace) << "the screen stopped for good";
    // The log-out is counted after 1.1 s of scene time. The set-up flag is then checked again, to
    // show that the screen does not resume afterwards.
    m.Seconds(1.1);
    EXPECT_EQ(logouts, 1);
    EXPECT_FALSE(m.menu->isSetupLevelRace);
}

TEST(MainMenu, WaitsForTheShowcaseToExist) {
    // Uses MenuScene directly because the fourth option must be false: the menu starts with no
    // showcase in the scene.
    MenuScene m(MenuScene::Options{true, LearningCatalogue(), "Player", false});
    m.Frames(1);
    m.Show(MenuState::Main);
    m.Frames(5);
    EXPECT_FALSE(m.menu->isSetupLevelRace);
    // Building the showcase late is all the test does here. The main screen is not reported again,
    // so the menu has to keep looking by itself, and then link both ways: it holds the turning
    // object and the camera holds its picture.
    m.showcase = Menu::BuildShowcase(*m.scene, *ShippedLayout(), m.unitTemplate);
    m.Frames(5);
    EXPECT_TRUE(m.menu->isSetupLevelRace);
    EXPECT_EQ(m.menu->rotateRenderObject.get(), m.showcase.rotate);
    EXPECT_EQ(m.showcase.camera->renderSpriteDummy.get(), m.menu->renderSpriteDummy.get());
}

// --- race choice -----------------------------------------------------------------------------

TEST(MainMenu, FirstSetUpShowsTheLastSelectedRace) {
    MainMenu m;
    // Race 3 differs from the default of 0, so a menu that ignored the saved choice would fail
    // here.
    m.user->lastSelectRace = 3;
    m.Open();
    EXPECT_EQ(m.menu->numberSelectRace, 3);
    EXPECT_EQ(m.Dummy().numberUnitRace, 3);
    EXPECT_TRUE(m.showcase.rotate->enabled());
    EXPECT_TRUE(m.menu->buttonsRace[3]->button->IsSelected()) << "focused once the waiting indicator is gone";
}

TEST(MainMenu, RaceChoiceIsSavedAsTheLastSelectedRace) {
    MainMenu m;
    std::vector<int> raised;
    auto s = m.user->SelectRaceEvent.Subscribe([&](int r) { raised.push_back(r); });
    m.Open();
    // The subscription was made before Open and may have recorded the race raised by the first
    // set-up. Clearing the list leaves the click as the only source of the value expected below.
    raised.clear();
    ASSERT_TRUE(m.menu->buttonsRace[2]->button->Click());
    EXPECT_EQ(m.user->lastSelectRace, 2);
    EXPECT_EQ(raised, std::vector<int>{2});
    EXPECT_EQ(m.Dummy().numberUnitRace, 2);
    // 4 and -1 lie just outside the accepted range of 0 to 3, one on each side.
    m.menu->OnChangeUnitRace(4);
    m.menu->OnChangeUnitRace(-1);
    EXPECT_EQ(m.user->lastSelectRace, 2) << "races outside the list are ignored";
}

TEST(MainMenu, RaceChoiceIgnoredWithoutNickname) {
    MainMenu m("");
    m.Open();
    // The menu's handler is called directly, so the choice has to be refused there and not merely
    // by a hidden button.
    m.menu->OnChangeUnitRace(1);
    EXPECT_EQ(m.user->lastSelectRace, 0);
}

// --- level buttons ---------------------------------------------------------------------------

struct LevelCase {
    const char* name;
    // Selects both the record that gets the experience and the button that is read: the base of
    // race 0, or unit type 1 of race 0.
    bool base;
    int experience;
    // Experience, the threshold shown with it, and the level in brackets.
    const char* text;
    int level;
    // Whether the icon for an open choice shows. No case has learned anything, so every level
    // above 0 expects it.
    bool levelUp;
};

class LevelButtons : public ::testing::TestWithParam<LevelCase> {};

TEST_P(LevelButtons, ShowExperienceRequiredAndLevel) {
    const LevelCase& c = GetParam();
    MainMenu m;
    (c.base ? m.Base(0) : m.Unit(0, 1)).currentExperience = c.experience;
    m.Open();
    // Must make the same choice as the record above. Race 0 is the one on show, since the test
    // leaves the last selected race alone.
    UI::UI_Button& b = *(c.base ? m.menu->buttonsRace[0] : m.menu->buttonsUnit[1]);
    EXPECT_EQ(b.experienceCountText->text, c.text);
    EXPECT_EQ(b.curLevelText->text, std::to_string(c.level));
    EXPECT_EQ(b.levelUpIcon->activeSelf(), c.levelUp);
}

// The cases sit on both sides of a threshold: 249 is still level 0 and 250 is level 1, which then
// shows the next goal of 500. At level 10 there is no next goal, so the last threshold stays and
// the experience may exceed it, as in 80000/75000.
INSTANTIATE_TEST_SUITE_P(Records, LevelButtons,
                         ::testing::Values(LevelCase{"NewBase", true, 0, "0/1000 (Lvl: 0)", 0, false},
                                           LevelCase{"BaseLevel9", true, 299999, "299999/300000 (Lvl: 9)", 9, true},
                                           LevelCase{"BaseLevel10", true, 300000, "300000/300000 (Lvl: 10)", 10, true},
                                           LevelCase{"UnitJustShort", false, 249, "249/250 (Lvl: 0)", 0, false},
                                           LevelCase{"UnitLevel1", false, 250, "250/500 (Lvl: 1)", 1, true},
                                           LevelCase{"UnitLevel10", false, 80000, "80000/75000 (Lvl: 10)", 10, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- ability learning ------------------------------------------------------------------------

TEST(AbilityLearning, PickedUnitOffersTheGroupOfItsChosenCount) {
    MainMenu m;
    // Level 3 allows three abilities and two are stored below, so one choice is open and it comes
    // from the third group, 31 or 41.
    m.Unit(0, 0).currentExperience = 1000;  // level 3
    m.Unit(0, 0).numbersAbility[0] = 11;
    m.Unit(0, 0).numbersAbility[1] = 21;
    m.Open();
    // The base has no experience and therefore no choice of its own, so the panel stays shut until
    // a unit is picked.
    EXPECT_FALSE(m.Panel().activeSelf());
    m.Pick(0);
    ASSERT_TRUE(m.Panel().activeSelf());
    EXPECT_TRUE(m.menu->isLearningAbilityUnit);
    EXPECT_EQ(m.menu->currentNumberAbility, (std::array<int, 2>{31, 41}));
    EXPECT_TRUE(m.menu->abilityLearningButtons[1]->gameObject().activeSelf());

    // The second button stands for 41. The click only marks the selection and opens the
    // confirmation; the record must still hold 11 and 21 until the apply button is pressed.
    ASSERT_TRUE(m.menu->abilityLearningButtons[1]->Click());
    EXPECT_TRUE(m.gm->selectAbility);
    ASSERT_TRUE(m.Message().gameObject().activeSelf()) << "the confirmation asks first";
    EXPECT_EQ(m.Message().nameWindow->text, "dodge");
    EXPECT_EQ(m.Learned(m.Unit(0, 0)), (std::vector<int>{11, 21}));

    ASSERT_TRUE(m.Message().applyButton->Click());
    m.Frames(3);
    EXPECT_EQ(m.Learned(m.Unit(0, 0)), (std::vector<int>{11, 21, 41}));
    EXPECT_FALSE(m.gm->selectAbility);
    // The manager must let go of the menu after the confirmation, or a later one could still reach
    // it.
    EXPECT_EQ(m.gm->menuMain.get(), nullptr);
    EXPECT_FALSE(m.Message().gameObject().activeSelf());
    EXPECT_FALSE(m.Panel().activeSelf()) << "three chosen at level 3";
    EXPECT_TRUE(m.menu->isRandomDummy) << "the statistics window closed";
}

TEST(AbilityLearning, AfterTheUnitsChoiceTheBasesChoiceOpens) {
    MainMenu m;
    // Level 1 gives the unit exactly one choice. Once it is spent, the panel passes to the base,
    // which also has one.
    m.Unit(0, 0).currentExperience = 250;
    m.Base(0).currentExperience = 1000;  // level 1, nothing learned
    m.Open();
    m.Pick(0);
    ASSERT_TRUE(m.menu->isLearningAbilityUnit);
    ASSERT_TRUE(m.menu->abilityLearningButtons[0]->Click());
    ASSERT_TRUE(m.Message().applyButton->Click());
    m.Frames(3);
    EXPECT_EQ(m.Learned(m.Unit(0, 0)), std::vector<int>{11});
    ASSERT_TRUE(m.Panel().activeSelf());
    EXPECT_FALSE(m.menu->isLearningAbilityUnit);
    // The base has learned nothing, so its first group is offered, with 111 as the sole option.
    EXPECT_EQ(m.menu->currentNumberAbility[0], 111);
    EXPECT_FALSE(m.menu->abilityLearningButtons[1]->gameObject().activeSelf()) << "a group of one option";

    ASSERT_TRUE(m.menu->abilityLearningButtons[0]->Click());
    ASSERT_TRUE(m.Message().applyButton->Click());
    m.Frames(3);
    EXPECT_EQ(m.Learned(m.Base(0)), std::vector<int>{111});
    // One of one is now chosen for both the unit and the base, so nothing keeps the panel open.
    EXPECT_FALSE(m.Panel().activeSelf());
}

TEST(AbilityLearning, UnitStillGrantingAChoiceStaysPickedWithTheNextGroup) {
    MainMenu m;
    m.Unit(0, 0).currentExperience = 500;  // level 2
    m.Open();
    m.Pick(0);
    ASSERT_TRUE(m.menu->abilityLearningButtons[0]->Click());
    ASSERT_TRUE(m.Message().applyButton->Click());
    m.Frames(3);
    // With one of two choices used, the unit stays picked and cycling does not resume. The count
    // of one learned ability now selects the second group, 21 or 22.
    EXPECT_FALSE(m.menu->isRandomDummy);
    ASSERT_TRUE(m.Panel().activeSelf());
    EXPECT_EQ(m.menu->currentNumberAbility, (std::array<int, 2>{21, 22}));
}

TEST(AbilityLearning, EnterConfirmsOnce) {
    MainMenu m;
    // Level 4 leaves three further choices after the first. If Enter were handled again in the
    // following frames, more than 11 would be stored.
    m.Unit(0, 0).currentExperience = 2500;  // level 4
    m.Open();
    m.Pick(0);
    ASSERT_TRUE(m.menu->abilityLearningButtons[0]->Click());
    ASSERT_TRUE(m.Message().gameObject().activeSelf());
    Input_Transmitting::SetEnter(true);
    m.Frames(3);
    EXPECT_EQ(m.Learned(m.Unit(0, 0)), std::vector<int>{11});
    EXPECT_FALSE(m.Message().gameObject().activeSelf());
    // The same key press must not also start a search for a game.
    EXPECT_FALSE(m.gm->searchGame);
}

TEST(AbilityLearning, CancelStoresNothing) {
    MainMenu m;
    m.Unit(0, 0).currentExperience = 250;
    m.Open();
    m.Pick(0);
    ASSERT_TRUE(m.menu->abilityLearningButtons[0]->Click());
    ASSERT_TRUE(m.Message().cancelButton->Click());
    EXPECT_FALSE(m.gm->selectAbility);
    EXPECT_EQ(m.gm->menuMain.get(), nullptr);
    // Cancelling has to cut both links, from the manager to the menu and from the window to the
    // manager. The Enter sent next then has nothing to confirm, and the panel stays open because
    // the choice is still owed.
    EXPECT_EQ(m.Message().gameManager.get(), nullptr);
    Input_Transmitting::SetEnter(true);
    m.Frames(3);
    EXPECT_TRUE(m.Learned(m.Unit(0, 0)).empty());
    EXPECT_TRUE(m.Panel().activeSelf());
}

TEST(AbilityLearning, BaseChoiceStaysOpenWhileTheShowcaseCycles) {
    MainMenu m;
    m.Base(0).currentExperience = 1500;  // level 2
    m.Open();
    ASSERT_TRUE(m.Panel().activeSelf());
    EXPECT_FALSE(m.menu->isLearningAbilityUnit);
    const int before = m.menu->curNumberDummyType;
    // The type changes about every 5 s, so 11 s give two steps. That is less than a round of the
    // five types, so the number must differ from the one before.
    m.Seconds(11);
    EXPECT_NE(m.menu->curNumberDummyType, before);
    EXPECT_TRUE(m.Panel().activeSelf());
}

// --- nickname ---------------------------------------------------------------------------------

TEST(Nickname, ProfileWithoutOneIsAskedForIt) {
    MainMenu m("");
    auto bob = std::make_shared<DB::DB_User>();
    bob->userName = "Bob";
    // A second profile in the list supplies the name that must count as taken.
    m.gm->users.push_back(bob);
    m.gm->newUser = true;
    m.Open();
    ASSERT_TRUE(m.menu->enteringNewUserNickName->activeSelf());
    for (auto& o : m.menu->buttonsUI) EXPECT_FALSE(o->activeSelf());
    InputField& field = *m.menu->inputFieldNickName;

    field.SetText("Bob");
    // The check for taken names runs when editing ends. The comparison is exact, so bob passes
    // while Bob does not.
    field.EndEdit();
    EXPECT_EQ(field.text(), "") << "taken names are emptied";
    field.SetText("bob");
    field.EndEdit();
    EXPECT_EQ(field.text(), "bob") << "another case is another name";

    // The text filter already acts when the text is set, without an end of editing: the word in
    // the middle is cut out and xy remains.
    field.SetText("xadminy");
    EXPECT_EQ(field.text(), Oskan::TextFilter::CheckFiler("xadminy"));
    EXPECT_EQ(field.text(), "xy");

    field.SetText("bob");
    m.menu->OnEnteringNickName();
    EXPECT_EQ(m.user->userName, "bob");
    EXPECT_FALSE(m.gm->newUser);
    EXPECT_FALSE(m.menu->enteringNewUserNickName->activeSelf());
    for (auto& o : m.menu->buttonsUI) EXPECT_TRUE(o->activeSelf());
}

TEST(Nickname, EmptyNicknameReopensTheWindow) {
    MainMenu m("");
    m.Open();
    // Entering an empty name closes the window at once. The name is still missing on the next
    // frame, so the window is shown again.
    m.menu->OnEnteringNickName();
    EXPECT_FALSE(m.menu->enteringNewUserNickName->activeSelf());
    m.Frames(1);
    EXPECT_TRUE(m.menu->enteringNewUserNickName->activeSelf());
}

TEST(Nickname, AccountServicesOwnPopupKeepsTheWindowClosed) {
    MainMenu m("");
    // The popup has to exist before Open, as the menu decides during the set-up whether to show
    // its own window.
    m.scene->CreateGameObject("pref_PopupEnterNickname", &m.canvas->transform());
    m.Open();
    EXPECT_FALSE(m.menu->enteringNewUserNickName->activeSelf());
}

// --- the showcase ------------------------------------------------------------------------------

TEST(Showcase, CyclesUnitTypesUntilOneIsPicked) {
    MainMenu m;
    m.Open();
    std::vector<int> seen{m.Dummy().numberUnitType};
    for (int i = 0; i < 5; ++i) {
        // Slightly more than the 5 s between changes. The excess adds up to 0.25 s over five
        // rounds, so each round sees exactly one change, and the fifth wraps from 4 to 0.
        m.Seconds(5.05);
        seen.push_back(m.Dummy().numberUnitType);
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4, 0}));

    m.Pick(2);
    m.Seconds(11);
    EXPECT_EQ(m.Dummy().numberUnitType, 2);
    EXPECT_TRUE(Visible(m.stats()->panelStats));
    // Cancel takes effect without a frame. Cycling then goes on from the picked type, so the next
    // one is 3.
    Input_Transmitting::SetCancel(true);
    EXPECT_TRUE(m.menu->isRandomDummy);
    m.Seconds(5.05);
    EXPECT_EQ(m.Dummy().numberUnitType, 3);
}

TEST(Showcase, NumberKeysPickUnitTypes) {
    MainMenu m;
    m.Open();
    Input_Transmitting::ChangeNumberKey(3);
    EXPECT_EQ(m.Dummy().numberUnitType, 3);
    EXPECT_FALSE(m.menu->isRandomDummy);
    EXPECT_TRUE(m.menu->buttonsUnit[3]->button->IsSelected());
    // The key number is used as the type's index. There are five types, so 7 matches none and the
    // pick stays.
    Input_Transmitting::ChangeNumberKey(7);
    EXPECT_EQ(m.Dummy().numberUnitType, 3);
}

TEST(Showcase, UnitCarriesItsLearnedBonuses) {
    MainMenu m;
    // No experience is given, so the bonus comes from the stored id alone. The free slots must add
    // no entries, and health rises by a quarter, from 100 to 125.
    m.Unit(1, 0).numbersAbility[0] = 11;
    m.Open();
    ASSERT_TRUE(m.menu->buttonsRace[1]->button->Click());
    m.menu->OnSelectDummy(0);
    ASSERT_EQ(m.Dummy().bonusStats.size(), 1u);
    EXPECT_EQ(m.Dummy().bonusStats[0].indexAbility, 11);
    EXPECT_FLOAT_EQ(m.Dummy().health, 125.0f);
}

float Yaw(const MainMenu& m) { return m.showcase.rotate->transform().eulerAngles().y; }
// Signed turn in degrees, across the 360° wrap.
float Turned(float from, float to) { return std::fmod(to - from + 540.0f, 360.0f) - 180.0f; }

TEST(Showcase, TurnsByItselfAndByDragging) {
    MainMenu m;
    m.Open();
    float before = Yaw(m);
    m.Seconds(1);
    // Turned keeps the result between -180 and 180: from 350 to 10 it computes 200 - 180 = 20, not
    // -340. It holds only while the real turn is under half a circle, hence the single second.
    EXPECT_NEAR(Turned(before, Yaw(m)), m.showcase.rotate->freeSpeedRotation * 1.0f, 0.5f);

    // A desktop drag away from the interface does not turn it.
    Input_Transmitting::actionCameraMove = true;
    before = Yaw(m);
    Input_Transmitting::ChangeCameraDelta({2, 0});
    EXPECT_FLOAT_EQ(Yaw(m), before);

    // Over the showcase picture it does, and idle turning pauses for 5 s.
    m.menu->renderSpriteDummy->PointerEnter();
    ASSERT_TRUE(Constants::enteringUI);
    // The earlier drag changed nothing, so the old yaw is still the starting point. A delta of 2
    // gives 2 * 150 * 0.02 = 6 degrees.
    Input_Transmitting::ChangeCameraDelta({2, 0});
    EXPECT_NEAR(Turned(before, Yaw(m)), 2 * 150 * 0.02f, 0.01f);
    EXPECT_FALSE(m.showcase.rotate->freeRotation);
    before = Yaw(m);
    // 4 s fall inside the pause and the next 1.2 s bring the total to 5.2 s, just past its end.
    m.Seconds(4);
    EXPECT_NEAR(Turned(before, Yaw(m)), 0.0f, 0.01f);
    m.Seconds(1.2);
    EXPECT_TRUE(m.showcase.rotate->freeRotation);
    m.menu->renderSpriteDummy->PointerExit();
    EXPECT_FALSE(Constants::enteringUI);
    Input_Transmitting::actionCameraMove = false;
}

TEST(Showcase, PhoneDragTurnsWithoutPointer) {
    MainMenu m;
    m.Open();
    Constants::mobilePlatform = true;
    Input_Transmitting::actionCameraMove = true;
    const float before = Yaw(m);
    // No PointerEnter comes before this drag. On a phone the drag alone is enough, and a negative
    // delta turns the other way, by 3 degrees.
    Input_Transmitting::ChangeCameraDelta({-1, 0});
    EXPECT_NEAR(Turned(before, Yaw(m)), -150 * 0.02f, 0.01f);
}

TEST(Showcase, PictureFollowsTheGraphicsLevel) {
    MainMenu m;
    m.user->graphicsValue = 3;
    m.Open();
    UI::UI_RenderTexture_Update& camera = *m.showcase.camera;
    const auto& textures = Menu::MenuLayout::Load().showcase.renderTextures;
    // The levels used below are 3 and 1, so the list must be long enough before it is indexed.
    ASSERT_GE(textures.size(), 5u);
    EXPECT_EQ(camera.cameraRender->targetTexture.name, textures[3].name);
    EXPECT_EQ(camera.cameraRender->targetTexture.width, textures[3].width);
    EXPECT_EQ(m.menu->renderSpriteDummy->texture, textures[3].name);
    m.user->OnChasngeGraphicsEvent.Raise(1);
    EXPECT_EQ(camera.renderTexture.name, textures[1].name);
    EXPECT_EQ(m.menu->renderSpriteDummy->texture, textures[1].name);
    // The size of the list is the first index past its end, the nearest value that has to be
    // refused.
    m.user->OnChasngeGraphicsEvent.Raise(static_cast<int>(textures.size()));
    EXPECT_EQ(camera.renderTexture.name, textures[1].name) << "a level without a texture is ignored";
}

}  // namespace
