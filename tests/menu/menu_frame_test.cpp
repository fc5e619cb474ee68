// The menu frame: control sets per menu state, the live bar texts, the play
// area, save / log-out / quit, ads, the debug text and new-item messages.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "MenuFixture.h"
#include "account/Scriptables_Text_Message.h"

using namespace TestMenu;

namespace {

// Every control the frame shows and hides, by its field name.
std::map<std::string, GameObject*> ManagedControls(const Menu_Buttons& f) {
    // An empty reference becomes a null pointer here, so ShownControls can report the missing
    // control by name instead of dereferencing it.
    auto of = [](const auto& ref) -> GameObject* { return ref ? &ref->gameObject() : nullptr; };
    // The supply entry stands for the parent of the supply text, because the panel is what gets
    // shown and hidden, not the number in it. The text must therefore be set and have a parent by
    // the time this is called.
    return {{"logoutButton", f.logoutButton.get()},
            {"logoutWindowButton", f.logoutWindowButton.get()},
            {"username", of(f.username)},
            {"ping", of(f.ping)},
            {"supplyPanel", &f.supply->transform().parent()->gameObject()},
            {"settingsButton", of(f.settingsButton)},
            {"wipeButton", f.wipeButton.get()},
            {"pausedButton", of(f.pausedButton)},
            {"tmpPremiumDays", of(f.tmpPremiumDays)},
            {"languageAuthMenu", f.languageAuthMenu.get()},
            {"versionText", of(f.versionText)},
            {"exitGameButton", of(f.exitGameButton)},
            {"inventoryButton", f.inventoryButton.get()},
            {"statisticButton", f.statisticButton.get()},
            {"demoUserButton", f.demoUserButton.get()},
            {"playActiveButton", of(f.playActiveButton)},
            {"playDisactiveButton", f.playDisactiveButton.get()},
            {"adsButton", of(f.adsButton)},
            {"closeWindowButton", of(f.closeWindowButton)},
            {"searchPlayers", f.searchPlayers.get()},
            {"usersOnlineCount", of(f.usersOnlineCount)},
            {"createRoomCount", of(f.createRoomCount)}};
}

// Reads each object's own active flag, not whether its parents are active too, so the result
// doesn't depend on where the bar hangs in the scene. Returning names rather than pointers makes a
// failed comparison print the controls that differ.
std::set<std::string> ShownControls(const Menu_Buttons& f) {
    std::set<std::string> shown;
    for (const auto& [name, object] : ManagedControls(f)) {
        // A missing control is a recorded failure, but the loop goes on and the other controls are
        // still collected. ASSERT_NE can't be used here, as it needs a function that returns void.
        EXPECT_NE(object, nullptr) << name;
        if (object && object->activeSelf()) shown.insert(name);
    }
    return shown;
}

// The baseline for an ordinary user without premium days or ads; the other main menu cases are
// built from it by adding or removing names. The play buttons are not in it: ControlSet compares
// right after Show, while PlayArea runs one more frame before it looks at them.
const std::set<std::string> kMain = {
    "logoutButton",    "exitGameButton", "inventoryButton",    "statisticButton", "usersOnlineCount",
    "createRoomCount", "versionText",    "logoutWindowButton", "username",        "ping",
    "supplyPanel",     "settingsButton"};

// The set comes in by value, so the shared constant stays as it is. Erasing a name that isn't in
// the set does nothing, so a misspelt name would go unnoticed here and show up in the comparison.
std::set<std::string> Without(std::set<std::string> s, std::initializer_list<const char*> out) {
    for (const char* o : out) s.erase(o);
    return s;
}
// Works on its own copy, like Without. A name that is already in the set is not added twice.
std::set<std::string> With(std::set<std::string> s, std::initializer_list<const char*> in) {
    s.insert(in.begin(), in.end());
    return s;
}

// The inputs decide which controls are due, and shown is the complete expected set: a control that
// is visible but not listed fails the case just as a missing one does. An empty set also means
// that the bar should be off the canvas.
struct ControlCase {
    const char* name;
    MenuState state;
    bool demo = false;
    bool phoneWithAds = false;
    int premiumDays = 0;
    TypeGame game = TypeGame::none;
    std::set<std::string> shown;
};

class ControlSet : public ::testing::TestWithParam<ControlCase> {};

TEST_P(ControlSet, ShowsExactlyTheStatesControls) {
    const ControlCase& c = GetParam();
    MenuScene m;
    // This frame has to come before the flags below. The game manager's first start reads the
    // platform, so a value put into mobilePlatform earlier would be replaced.
    m.Frames(1);
    Constants::demoUser = c.demo;
    Constants::mobilePlatform = c.phoneWithAds;
    // One case flag drives both the platform and the ads switch, so the table covers a phone with
    // ads and a non-phone without them; AdsButtonShowsOnlyOnPhones covers a non-phone with ads
    // switched on.
    m.frame->ShowButtonAds(c.phoneWithAds);
    m.user->premiumDays = c.premiumDays;
    m.sm->typeGame = c.game;

    // The inputs are all in place before the state changes, and no frame follows, so the control
    // set has to be right as soon as Show returns.
    m.Show(c.state);

    EXPECT_EQ(ShownControls(*m.frame), c.shown);
    Transform* bar = &m.frame->transform();
    // With nothing to show, the bar is expected to hang under the game manager's own transform
    // instead of under the canvas.
    if (c.shown.empty()) {
        EXPECT_EQ(bar->parent(), &m.gm->transform()) << "the bar leaves the canvas";
    } else {
        // Stops the test if the bar is elsewhere, since the sibling order checked next would then
        // say nothing about it.
        ASSERT_EQ(bar->parent(), &m.canvas->transform());
        // On top of everything but the waiting indicator, which the game manager brings up after it.
        std::vector<Transform*> order = m.canvas->transform().children();
        // The list is a copy, so taking the waiting indicator out of it leaves the scene
        // untouched. What remains must end with the bar, because later siblings draw over earlier
        // ones.
        std::erase(order, &m.waiting->transform());
        EXPECT_EQ(order.back(), bar) << "the bar draws on top";
    }
    // The text is fixed at three days, which fits the one premium case in the table. A new case
    // with another positive number needs this expectation to change with it.
    if (c.premiumDays > 0) {
        EXPECT_EQ(m.frame->tmpPremiumDays->text, "Premium days: 3");
    }
}

const std::set<std::string> kSignIn = {"exitGameButton", "demoUserButton", "languageAuthMenu"};
// The common part of the inventory, battle pass and statistics screens. Each case adds the buttons
// that lead to the other screens: the inventory gets statisticButton, statistics gets
// inventoryButton and the battle pass gets both. A demo user in statistics gets no
// inventoryButton, which leaves just this set.
const std::set<std::string> kWindowed = {"closeWindowButton", "supplyPanel", "settingsButton", "exitGameButton"};

// Main expects 12 names. The demo user loses inventoryButton and logoutWindowButton, which leaves
// 10, while premium days or phone ads each add one and make 13. In battle the game type decides:
// solo shows pausedButton and multiplayer shows ping in its place. The case name becomes part of
// the test name, so it must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    MenuStates, ControlSet,
    ::testing::Values(
        ControlCase{"SignIn", MenuState::Authorization, false, false, 0, TypeGame::none, kSignIn},
        ControlCase{"UpdateGame", MenuState::UpdateGame, false, false, 0, TypeGame::none, kSignIn},
        ControlCase{"Main", MenuState::Main, false, false, 0, TypeGame::none, kMain},
        ControlCase{"MainDemoUser", MenuState::Main, true, false, 0, TypeGame::none,
                    Without(kMain, {"inventoryButton", "logoutWindowButton"})},
        ControlCase{"MainPremium", MenuState::Main, false, false, 3, TypeGame::none, With(kMain, {"tmpPremiumDays"})},
        ControlCase{"MainPhoneWithAds", MenuState::Main, false, true, 0, TypeGame::none, With(kMain, {"adsButton"})},
        ControlCase{"Inventory", MenuState::Inventory, false, false, 0, TypeGame::none,
                    With(kWindowed, {"statisticButton"})},
        ControlCase{"Battlepass", MenuState::Battlepass, false, false, 0, TypeGame::none,
                    With(kWindowed, {"inventoryButton", "statisticButton"})},
        ControlCase{"Statistic", MenuState::Statistic, false, false, 0, TypeGame::none,
                    With(kWindowed, {"inventoryButton"})},
        ControlCase{"StatisticDemoUser", MenuState::Statistic, true, false, 0, TypeGame::none, kWindowed},
        ControlCase{
            "SoloBattle", MenuState::GameMenu, false, false, 0, TypeGame::soloGame, {"pausedButton", "settingsButton"}},
        ControlCase{
            "OnlineBattle", MenuState::GameMenu, false, false, 0, TypeGame::multyPlayer, {"ping", "settingsButton"}},
        ControlCase{"Loading", MenuState::LoadingProcess, false, false, 0, TypeGame::none, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Two frames pass without a menu change, to prove that ordinary updates don't bring the bar up.
// The last check asks just for some visible control, since ControlSet compares the exact sets.
TEST(MenuFrame, BarStaysHiddenFromCreationUntilTheFirstMenuChange) {
    MenuScene m;
    m.Frames(2);
    EXPECT_TRUE(ShownControls(*m.frame).empty());
    EXPECT_EQ(m.frame->transform().parent(), &m.gm->transform());
    m.Show(MenuState::Main);
    EXPECT_FALSE(ShownControls(*m.frame).empty());
}

// No frame runs first, so the controls must be registered by the time the scene is built.
// Comparing addresses proves that the hub hands out the frame's own objects.
TEST(MenuFrame, RegistersItsControlsWithTheHub) {
    MenuScene m;
    EXPECT_EQ(Constants::GetButton(Oskan::TypeButton::inventory).get(), m.frame->inventoryButton.get());
    EXPECT_EQ(Constants::GetButton(Oskan::TypeButton::logout).get(), m.frame->logoutButton.get());
    EXPECT_EQ(Constants::GetButton(Oskan::TypeButton::demoUser).get(), m.frame->demoUserButton.get());
}

// --- live texts ------------------------------------------------------------------------------

struct TextsCase {
    // Index into the language pairs: 0 picks the English text and 1 the Russian one.
    int language;
    const char* version;
    const char* premium;
    const char* online;
    const char* rooms;
};

class LiveTexts : public ::testing::TestWithParam<TextsCase> {};

// The language changes while the main menu is already up, so the texts must be rewritten in place
// within one frame and not just when a menu opens. The counts are set before the first frame and
// stay the same for both languages.
TEST_P(LiveTexts, FollowTheLanguage) {
    const TextsCase& c = GetParam();
    MenuScene m;
    m.relay.online = 4;
    m.relay.rooms = 2;
    m.user->premiumDays = 3;
    m.user->foodCount = 3;
    m.user->foodReservedCount = 2;
    m.Frames(1);
    m.Show(MenuState::Main);
    Constants::SetLanguage(c.language);
    m.Frames(1);
    EXPECT_EQ(m.frame->versionText->text, c.version);
    EXPECT_EQ(m.frame->tmpPremiumDays->text, c.premium);
    EXPECT_EQ(m.frame->usersOnlineCount->text, c.online);
    EXPECT_EQ(m.frame->createRoomCount->text, c.rooms);
    // Free and reserved supply are added up: 3 + 2 = 5.
    EXPECT_EQ(m.frame->supply->text, "5");
}

INSTANTIATE_TEST_SUITE_P(
    Languages, LiveTexts,
    ::testing::Values(TextsCase{0, "early access - 1.4", "Premium days: 3", "Online: 4", "Rooms: 2"},
                      TextsCase{1, "ранний доступ - 1.4", "Премиумных дней: 3", "В сети: 4", "Комнат: 2"}));

TEST(MenuFrame, VersionLineIsEnglishFromCreation) {
    // The language is set before the scene is built and the text is read without running a frame,
    // so this pins the text the line is created with. LiveTexts covers the Russian text that
    // follows a language change.
    Constants::language = 1;
    MenuScene m;
    EXPECT_EQ(m.frame->versionText->text, "early access - 1.4");
}

TEST(MenuFrame, NewProfileColoursAndFillsTheNickname) {
    MenuScene m;
    m.Frames(1);
    // The nickname comes from this global and not from the profile, so it must be set before
    // SetCurrentUser fills the bar.
    Constants::userName = "Gold";
    auto premium = std::make_shared<DB::DB_User>();
    premium->premiumDays = 7;
    m.gm->SetCurrentUser(premium);
    // No frame has run since the profile changed, so the name, the colour and the premium label
    // must be updated by the change itself. Colour 1 belongs to a user with premium days and
    // colour 0 to one without.
    EXPECT_EQ(m.frame->username->text, "Gold");
    EXPECT_EQ(m.frame->username->color, m.frame->userNameColors[1]);
    EXPECT_TRUE(m.frame->tmpPremiumDays->gameObject().activeSelf());
    EXPECT_EQ(m.frame->tmpPremiumDays->text, "Premium days: 7");

    // Going back to a default profile proves that the colour is chosen again for each new user and
    // doesn't stay on the premium one.
    m.gm->SetCurrentUser(std::make_shared<DB::DB_User>());
    EXPECT_EQ(m.frame->username->color, m.frame->userNameColors[0]);
}

// --- the play area ---------------------------------------------------------------------------

struct PlayCase {
    // The first fields are the inputs. The last three say which of the two play buttons and the
    // search panel should be visible; no case expects more than one of them.
    const char* name;
    int free, reserved;
    bool inRoom, searching;
    bool active, inactive, search;
};

class PlayArea : public ::testing::TestWithParam<PlayCase> {};

TEST_P(PlayArea, FollowsSupplyRoomAndSearch) {
    const PlayCase& c = GetParam();
    MenuScene m;
    m.user->foodCount = c.free;
    m.user->foodReservedCount = c.reserved;
    m.relay.inRoom = c.inRoom;
    m.gm->searchGame = c.searching;
    // Set in each case but compared just while searching. Two frames pass before the comparison,
    // and the label must still read 17.
    m.gm->searchGameTimer = 17;
    m.Frames(1);
    m.Show(MenuState::Main);
    // The play area is updated by the frame after the menu change, so it can't be checked straight
    // after Show.
    m.Frames(1);
    EXPECT_EQ(Visible(m.frame->playActiveButton), c.active);
    EXPECT_EQ(Visible(m.frame->playDisactiveButton), c.inactive);
    EXPECT_EQ(Visible(m.frame->searchPlayers), c.search);
    if (c.searching) {
        EXPECT_EQ(m.frame->timerSearchPlayers->text, "17");
    }
}

// ReservedOnly has 0 free and 1 reserved and still gets the active button, so reserved supply
// counts towards playing. InRoom has 2 free but expects nothing, because being in a room hides the
// play buttons and the search panel needs a running search as well.
INSTANTIATE_TEST_SUITE_P(Cases, PlayArea,
                         ::testing::Values(PlayCase{"NoSupply", 0, 0, false, false, false, true, false},
                                           PlayCase{"ReservedOnly", 0, 1, false, false, true, false, false},
                                           PlayCase{"FreeSupply", 2, 0, false, false, true, false, false},
                                           PlayCase{"InRoom", 2, 0, true, false, false, false, false},
                                           PlayCase{"Searching", 2, 0, true, true, false, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MenuFrame, PlayAreaWaitsForTheReadyUser) {
    MenuScene m;
    // Cleared before the first frame, so that no update sees a ready user. Neither button may
    // appear, not even the inactive one that stands for missing supply.
    m.gm->isReadyUser = false;
    m.Frames(1);
    m.Show(MenuState::Main);
    m.Frames(2);
    EXPECT_FALSE(Visible(m.frame->playActiveButton));
    EXPECT_FALSE(Visible(m.frame->playDisactiveButton));
}

TEST(MenuFrame, PlayButtonStartsTheSearch) {
    MenuScene m;
    m.relay.online = 2;
    // The length must be known before the click, as the label is expected to show this start value
    // one frame into the search.
    m.gm->searchGameTimerStart = 30;
    m.Frames(1);
    m.Show(MenuState::Main);
    m.Frames(1);
    ASSERT_TRUE(m.frame->playActiveButton->Click());
    EXPECT_TRUE(m.gm->searchGame);
    m.Frames(1);
    EXPECT_TRUE(Visible(m.frame->searchPlayers));
    EXPECT_EQ(m.frame->timerSearchPlayers->text, "30");
}

// --- save, log out, quit ---------------------------------------------------------------------

TEST(MenuFrame, LogOutRequestSavesAndResetsTheUser) {
    MenuScene m;
    m.Frames(1);
    m.Show(MenuState::Main);
    // Opened first so that the test can see the log-out close it.
    m.frame->OnExitWindow();
    // Something else became the canvas's last child meanwhile.
    m.scene->CreateGameObject("Popup", &m.canvas->transform());

    // The first argument asks for the save and the second tells a quit from a log-out. True and
    // false save and log out, true and true save and quit, and two false values do nothing.
    Constants::SaveData(true, false);

    EXPECT_FALSE(Visible(m.frame->exitGameWindow));
    EXPECT_FALSE(m.gm->isReadyUser);
    EXPECT_NE(m.gm->thisUser, m.user) << "a placeholder profile is current";
    EXPECT_TRUE(m.waiting->activeSelf());
    // The indicator must move behind the popup in the child list, which draws it on top. Merely
    // activating it would leave it covered.
    EXPECT_EQ(m.canvas->transform().children().back(), &m.waiting->transform());
}

TEST(MenuFrame, QuitRequestSavesWithoutLoggingOutThenQuits) {
    MenuScene m;
    int quits = 0;
    // Replaces the real quit with a counter, so the test process keeps running and repeated quits
    // would show.
    m.gm->quitApplication = [&] { ++quits; };
    m.Frames(1);
    m.Show(MenuState::Main);
    Constants::SaveData(true, true);
    EXPECT_TRUE(m.gm->isReadyUser);
    EXPECT_EQ(m.gm->thisUser, m.user);
    EXPECT_TRUE(m.waiting->activeSelf());
    // Quitting is not expected to be immediate. After 1.1 seconds of scene time it must have
    // happened exactly once.
    m.Seconds(1.1);
    EXPECT_EQ(quits, 1);
}

// The open window, the ready flag and the hidden indicator are the things a real save request
// changes in the tests above, so they are what must stay as they were.
TEST(MenuFrame, SaveRequestWithoutSaveChangesNothing) {
    MenuScene m;
    m.Frames(1);
    m.frame->OnExitWindow();
    Constants::SaveData(false, false);
    EXPECT_TRUE(Visible(m.frame->exitGameWindow));
    EXPECT_TRUE(m.gm->isReadyUser);
    EXPECT_FALSE(m.waiting->activeSelf());
}

// --- ads, debug, new items -------------------------------------------------------------------

TEST(MenuFrame, AdsButtonShowsOnlyOnPhones) {
    for (bool phone : {false, true}) {
        MenuScene m;
        m.Frames(1);  // the game manager's first start reads the platform
        Constants::mobilePlatform = phone;
        m.Show(MenuState::Main);
        // Ads are switched on after the menu is up, so the button has to react on the next frame
        // without another menu change.
        m.sm->SetShowAds(true);
        m.Frames(1);
        EXPECT_EQ(m.frame->showButtonAds, phone);
        EXPECT_EQ(Visible(m.frame->adsButton), phone);
        if (!phone) continue;
        ASSERT_TRUE(m.frame->adsButton->Click());
        // The click hides the button at once, with no frame in between. Switching ads off
        // afterwards must not bring it back.
        EXPECT_FALSE(m.frame->adsButton->gameObject().activeSelf());
        m.sm->SetShowAds(false);
        m.Frames(1);
        EXPECT_FALSE(Visible(m.frame->adsButton));
    }
}

TEST(MenuFrame, AdsButtonAsksForTheRewardedPlacement) {
    MenuScene m;
    m.ads.Initialize("game", true);
    m.frame->OnShowAds();
    // Stops here if no ad is up, because the next line dereferences the optional.
    ASSERT_TRUE(m.ads.showing().has_value());
    EXPECT_EQ(*m.ads.showing(), "Rewarded_Android");
}

TEST(MenuFrame, DebugTextFollowsTheDebugFlag) {
    MenuScene m;
    m.Frames(1);
    EXPECT_FALSE(m.frame->debugText->gameObject().activeSelf());
    // Raised before Show, so that the menu change itself writes its type to the debug text. The
    // text arrives immediately, while the object's visibility is checked after the next frame.
    Constants::debugerConstant = true;
    m.Show(MenuState::Main);
    EXPECT_EQ(m.frame->debugText->text, "mainMenu") << "the menu type goes to the debug channel";
    Constants::SendDebug("Запуск игры в соло");
    m.Frames(1);
    EXPECT_TRUE(m.frame->debugText->gameObject().activeSelf());
    EXPECT_EQ(m.frame->debugText->text, "Запуск игры в соло");
    Constants::debugerConstant = false;
    m.Frames(1);
    EXPECT_FALSE(m.frame->debugText->gameObject().activeSelf());
}

// Two counts are involved: storedItems is what the user's profile holds, and the hub values are
// the global count before and after the change.
struct ItemCase {
    const char* name;
    MenuState state;
    bool waitingShown;
    int storedItems, hubItemsBefore, hubItemsAfter;
    bool message;
};

class NewItem : public ::testing::TestWithParam<ItemCase> {};

TEST_P(NewItem, AsksForTheMessageOnlyInTheReadyMainMenu) {
    const ItemCase& c = GetParam();
    MenuScene m;
    std::vector<TypeTextMessage> asked;
    auto s = m.gm->OnFindeTextMessage_Event.Subscribe([&](TypeTextMessage t) { asked.push_back(t); });
    m.Frames(1);
    m.Show(c.state);
    // Both counts are written directly and after Show, so the call to SetUserItemCount is the one
    // change under test.
    m.user->itemsCount = c.storedItems;
    Constants::userItemCount = c.hubItemsBefore;
    m.waiting->SetActive(c.waitingShown);

    Constants::SetUserItemCount(c.hubItemsAfter);

    // Comparing the whole list also catches a message that is asked for twice.
    EXPECT_EQ(asked,
              c.message ? std::vector<TypeTextMessage>{TypeTextMessage::newItem} : std::vector<TypeTextMessage>{});
    EXPECT_EQ(m.user->itemsCount, c.hubItemsAfter) << "the stored count follows the hub";
}

// The rise is measured against the stored count. In AlreadyCounted the hub goes from 2 to 3, but
// the profile already holds 5, so no message comes and the stored count drops to 3. RiseInMainMenu
// goes from 2 stored to 3 and gets the message.
INSTANTIATE_TEST_SUITE_P(Cases, NewItem,
                         ::testing::Values(ItemCase{"RiseInMainMenu", MenuState::Main, false, 2, 2, 3, true},
                                           ItemCase{"WhileWaiting", MenuState::Main, true, 2, 2, 3, false},
                                           ItemCase{"OutsideMainMenu", MenuState::Inventory, false, 2, 2, 3, false},
                                           ItemCase{"AlreadyCounted", MenuState::Main, false, 5, 2, 3, false},
                                           ItemCase{"Fall", MenuState::Main, false, 3, 3, 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
