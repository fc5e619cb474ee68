/*
 * Checks the static Constants hub, whose setters store a value in a static field and mostly raise
 * an event carrying it. The tests subscribe lambdas that record what arrives and often read the
 * field at that moment, which pins down whether the store comes before the raise and whether a
 * flag is lowered again afterwards. Because the fields outlive a test, the fixture resets a common
 * set around each one, and several tests clear further fields by hand. The last tests cover the
 * button registry and the logging of input device changes.
 */
#include "account/Constants.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"

using Oskan::Constants;
using Oskan::InputDeviceChange;
using Oskan::MenuState;
using Oskan::TypeButton;
using Oskan::TypeMenuState;
using Tarnwick::Platform::LogLevel;

namespace {

// The hub is process-wide; every test puts back the values it depends on.
class HubTest : public ::testing::Test {
protected:
    // Assigns the fields directly instead of going through the setters, so resetting raises no
    // events. Fields not listed, such as isAuth, userName and language, are put back at the end of
    // the test that changes them; those tests use EXPECT, which carries on after a failure, so
    // their cleanup lines are still reached.
    void SetUp() override {
        Constants::debugerConstant = false;
        Constants::mobilePlatform = false;
        Constants::userItemCount = 0;
        Constants::increased = false;
        Constants::usedItemID.clear();
        Constants::menuState = MenuState::Authorization;
        Constants::typeMenuState = TypeMenuState::authorization;
        Constants::installMenu = false;
        Constants::enteringUI = false;
        Constants::inventoryButton.reset();
        Constants::logoutButton.reset();
        Constants::demoUserButton.reset();
    }
    // The same reset runs afterwards, so tests outside this fixture in the same process also start
    // from these values.
    void TearDown() override { SetUp(); }
};

// One row of the table: the screen passed to SetMenuState and the kind it must derive from it.
struct MenuCase {
    MenuState menu;
    TypeMenuState expected;
};

// Joins the hub reset with the parameter interface, so each row runs as a separate test from the
// same starting state.
class MenuStateTable : public HubTest, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(MenuStateTable, DerivesTheKindOfScreen) {
    // The starting kind always differs from the expected one: the GameMenu row begins at none, and
    // the other rows begin at gameMenu. A setter that left the kind untouched would therefore fail
    // on each row.
    const auto c = GetParam();
    // Start from a kind that no row yields by accident.
    Constants::typeMenuState = c.expected == TypeMenuState::gameMenu ? TypeMenuState::none : TypeMenuState::gameMenu;
    Constants::SetMenuState(c.menu, false);
    EXPECT_EQ(Constants::menuState, c.menu);
    EXPECT_EQ(Constants::typeMenuState, c.expected);
}

// Two rows go against what the names suggest: LoginSettingsError belongs to mainMenu although the
// other failure screens are authorization, and MenuState::None gives windowsMenu, while the kind
// none comes from LoadingProcess.
INSTANTIATE_TEST_SUITE_P(
    AllStates, MenuStateTable,
    ::testing::Values(MenuCase{MenuState::Authorization, TypeMenuState::authorization},
                      MenuCase{MenuState::AuthorizationFailed, TypeMenuState::authorization},
                      MenuCase{MenuState::Registration, TypeMenuState::authorization},
                      MenuCase{MenuState::RegistrationFailed, TypeMenuState::authorization},
                      MenuCase{MenuState::RegistrationSuccess, TypeMenuState::authorization},
                      MenuCase{MenuState::ChangePassword, TypeMenuState::authorization},
                      MenuCase{MenuState::ChangePasswordFailed, TypeMenuState::authorization},
                      MenuCase{MenuState::ChangePasswordSuccess, TypeMenuState::authorization},
                      MenuCase{MenuState::UpdateGame, TypeMenuState::authorization},
                      MenuCase{MenuState::LoginSettingsError, TypeMenuState::mainMenu},
                      MenuCase{MenuState::Main, TypeMenuState::mainMenu},
                      MenuCase{MenuState::Profile, TypeMenuState::mainMenu},
                      MenuCase{MenuState::Character, TypeMenuState::mainMenu},
                      MenuCase{MenuState::Friends, TypeMenuState::mainMenu},
                      MenuCase{MenuState::SocialFriends, TypeMenuState::mainMenu},
                      MenuCase{MenuState::Battlepass, TypeMenuState::windowsMenu},
                      MenuCase{MenuState::Inventory, TypeMenuState::windowsMenu},
                      MenuCase{MenuState::Statistic, TypeMenuState::windowsMenu},
                      MenuCase{MenuState::None, TypeMenuState::windowsMenu},
                      MenuCase{MenuState::GameMenu, TypeMenuState::gameMenu},
                      MenuCase{MenuState::LoadingProcess, TypeMenuState::none}));

// Pins the numeric values at several points of the enum. Adding or moving an enumerator can shift
// those after it, and these checks catch a shift that reaches one of the listed names.
TEST_F(HubTest, MenuStateNumbersMatchTheAccountService) {
    EXPECT_EQ(static_cast<int>(MenuState::LoginSettingsError), 8);
    EXPECT_EQ(static_cast<int>(MenuState::Main), 10);
    EXPECT_EQ(static_cast<int>(MenuState::Battlepass), 14);
    EXPECT_EQ(static_cast<int>(MenuState::GameMenu), 20);
    EXPECT_EQ(static_cast<int>(MenuState::None), 24);
}

// The number is stored even when no kind can be derived from it. Inventory first sets windowsMenu;
// then 12 replaces the state while the kind stays windowsMenu, so the two fields may describe
// different screens.
TEST_F(HubTest, NumberOutsideTheTableKeepsTheKind) {
    Constants::SetMenuState(MenuState::Inventory, false);
    Constants::SetMenuState(static_cast<MenuState>(12), false);
    EXPECT_EQ(static_cast<int>(Constants::menuState), 12);
    EXPECT_EQ(Constants::typeMenuState, TypeMenuState::windowsMenu);
}

// All three handlers append to one list, so the order across different events can be compared, not
// just the values within one event.
TEST_F(HubTest, SetMenuStateRaisesTypeStateInstallInOrderAndTheEchoRepeatsThem) {
    std::vector<std::string> seen;
    auto a = Constants::ChangeTypeMenuStateEvent.Subscribe([&](TypeMenuState t) {
        seen.push_back("type " + std::to_string(static_cast<int>(t)));
    });
    auto b = Constants::ChangeMenuStateEvent.Subscribe([&](MenuState m) {
        // The kind is already stored when the state event arrives.
        EXPECT_EQ(Constants::typeMenuState, TypeMenuState::mainMenu);
        seen.push_back("state " + std::to_string(static_cast<int>(m)));
    });
    // The account service switches its screen and reports back with install false.
    bool echoing = false;
    // Runs inside the outer SetMenuState call. It records its own value before calling back in,
    // otherwise the nested events would come before "install true" in the list.
    auto c = Constants::InstallMenuEvent.Subscribe([&](bool install) {
        EXPECT_EQ(Constants::installMenu, install);
        seen.push_back(std::string("install ") + (install ? "true" : "false"));
        // The nested call passes false, so this condition fails there and the echo stops after one
        // level. The echoing flag also limits it to a single echo if another true were to arrive.
        if (install && !echoing) {
            echoing = true;
            Constants::SetMenuState(Constants::menuState, false);
        }
    });
    // The outer call raises type 1, state 10 and install true; the echo, made from within that
    // last event, then raises type 1, state 10 and install false.
    Constants::SetMenuState(MenuState::Main, true);
    EXPECT_EQ(seen, (std::vector<std::string>{"type 1", "state 10", "install true", "type 1", "state 10",
                                              "install false"}));
    // The nested call stored false, and the outer call must not write its own true back once its
    // event returns.
    EXPECT_FALSE(Constants::installMenu);
}

// The increased flag is valid only while the event is being raised. A listener has to use it
// there, since code that reads the field later finds false even after a rise.
TEST_F(HubTest, UserItemCountReportsARiseOnlyDuringTheRaise) {
    std::vector<std::pair<int, bool>> seen;
    auto s = Constants::OnChangeUserItemCount_Event.Subscribe([&](int count, bool increased) {
        EXPECT_EQ(Constants::increased, increased);
        seen.emplace_back(count, increased);
    });
    // Written directly to set a baseline without raising an event. From 2, a count of 3 is a rise
    // (true); 3 again is not (false) but is still reported; 1 is a drop (false).
    Constants::userItemCount = 2;
    Constants::SetUserItemCount(3);
    EXPECT_FALSE(Constants::increased);
    Constants::SetUserItemCount(3);
    Constants::SetUserItemCount(1);
    EXPECT_EQ(seen, (std::vector<std::pair<int, bool>>{{3, true}, {3, false}, {1, false}}));
    EXPECT_EQ(Constants::userItemCount, 1);
    EXPECT_FALSE(Constants::increased);
}

// The id is copied from the field inside the handler because UsedItem clears the field before it
// returns. The count has no such check on a field; it is taken from the event argument alone.
TEST_F(HubTest, UsedItemIdIsSetOnlyDuringTheRaise) {
    std::string during;
    int count = 0;
    auto s = Constants::OnUsedItemID_Event.Subscribe([&](const std::string& id, int c) {
        during = Constants::usedItemID;
        count = c;
        EXPECT_EQ(id, during);
    });
    Constants::UsedItem("Oskan21", 2);
    EXPECT_EQ(during, "Oskan21");
    EXPECT_EQ(count, 2);
    EXPECT_TRUE(Constants::usedItemID.empty());
}

// Both flags act as pulses: raised for the length of the event and lowered before the setter
// returns, even though SetEnterInput was given true. Each handler combines the argument with the
// field, so both must be true at that moment.
TEST_F(HubTest, SearchAndEnterPulsesReadTrueOnlyInsideTheirEvents) {
    bool searchDuring = false, enterDuring = false;
    auto a = Constants::OnSearhGame_Event.Subscribe([&](bool v) { searchDuring = v && Constants::searchGame; });
    auto b = Constants::OnEnterInput_Event.Subscribe([&](bool v) { enterDuring = v && Constants::enterInput; });
    Constants::StartSearchGame();
    Constants::SetEnterInput(true);
    EXPECT_TRUE(searchDuring);
    EXPECT_TRUE(enterDuring);
    EXPECT_FALSE(Constants::searchGame);
    EXPECT_FALSE(Constants::enterInput);
}

// The event carries the value that was stored, not the one requested. With mobilePlatform set, a
// request for true stores false and reports false, which gives the recorded pair true, false.
TEST_F(HubTest, EnteringUiIsForcedOffOnAPhone) {
    std::vector<bool> seen;
    auto s = Constants::OnChangeEnteringUI_Event.Subscribe([&](bool v) { seen.push_back(v); });
    Constants::SetEneringUI(true);
    EXPECT_TRUE(Constants::enteringUI);
    Constants::mobilePlatform = true;
    Constants::SetEneringUI(true);
    EXPECT_FALSE(Constants::enteringUI);
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

TEST_F(HubTest, SetPlatformStartsFromDesktopOffAPhoneBuild) {
    // Set to the opposite of the desktop result first, so that off a phone build the check proves
    // that SetPlatform clears an old value.
    Constants::mobilePlatform = true;
    Constants::SetPlatform();
#if defined(__ANDROID__) || defined(TARNWICK_MOBILE_TARGET)
    EXPECT_TRUE(Constants::mobilePlatform);
#else
    EXPECT_FALSE(Constants::mobilePlatform);
#endif
}

// Only the first character decides: "pl@yer" passes with its sign inside, while "@" alone fails.
// The empty string passes too, so the check has to cope with text that has no first character. The
// Cyrillic name shows that non-ASCII text is accepted.
TEST_F(HubTest, CheckNicknameRejectsOnlyALeadingAt) {
    struct Case {
        const char* text;
        bool expected;
    };
    for (const Case& c : {Case{"@player", false}, Case{"@", false}, Case{"player", true}, Case{"pl@yer", true},
                          Case{"", true}, Case{"Бродяга", true}}) {
        EXPECT_EQ(Constants::CheckNickname(c.text), c.expected) << '"' << c.text << '"';
    }
}

// The log depends on the debug flag but the event does not: three calls give three events and only
// two log lines. The logged text is the same for false and true, so the log alone does not tell
// which value was set.
TEST_F(HubTest, SetAuthLogsInDebugModeForEitherValue) {
    TestSupport::LogCapture log;
    std::vector<bool> seen;
    auto s = Constants::ChangeAuthEvent.Subscribe([&](bool v) { seen.push_back(v); });
    Constants::SetAuth(true);  // debug off: nothing logged
    Constants::debugerConstant = true;
    Constants::SetAuth(false);
    Constants::SetAuth(true);
    EXPECT_EQ(log.Texts(), (std::vector<std::string>{"Авторизирован", "Авторизирован"}));
    EXPECT_EQ(seen, (std::vector<bool>{true, false, true}));
    EXPECT_TRUE(Constants::isAuth);
    // isAuth is not part of the fixture reset, so it is lowered here before the next test.
    Constants::isAuth = false;
}

// Debug mode is switched on because the test also looks for the id and the name in the log. The
// shared list shows the order of the events: the id from the first call, then the name and the
// registration flag, both from SetNewUserName.
TEST_F(HubTest, SignInCallsStoreAndRaiseInOrder) {
    TestSupport::LogCapture log;
    Constants::debugerConstant = true;
    std::vector<std::string> seen;
    auto a = Constants::ChangeXsollaIdEvent.Subscribe([&](const std::string& id) { seen.push_back("id " + id); });
    auto b = Constants::ChangeUserNameEvent.Subscribe([&](const std::string& n) {
        // The name must be stored before its event goes out, so that a listener can read it from
        // the hub; the handler for the registration flag checks the same for its field.
        EXPECT_EQ(Constants::userName, n);
        seen.push_back("name " + n);
    });
    auto c = Constants::RegistrationNewUserEvent.Subscribe([&](bool r) {
        EXPECT_EQ(Constants::registrNewUser, r);
        seen.push_back(std::string("registr ") + (r ? "true" : "false"));
    });
    Constants::SetUserXsollaId("acc-1");
    Constants::SetNewUserName("Бродяга", true);
    EXPECT_EQ(seen, (std::vector<std::string>{"id acc-1", "name Бродяга", "registr true"}));
    EXPECT_EQ(Constants::userXsollaId, "acc-1");
    EXPECT_TRUE(log.Contains("acc-1"));
    EXPECT_TRUE(log.Contains("Имя пользователя = Бродяга"));
    Constants::userXsollaId.clear();
    Constants::userName.clear();
    Constants::registrNewUser = false;
}

TEST_F(HubTest, SaveDataStoresBothFlagsAndRaisesThem) {
    // Starts as false, false, so the later match with true, true can only come from the event.
    std::pair<bool, bool> seen{false, false};
    auto s = Constants::OnSaveDataUser_Event.Subscribe([&](bool save, bool exit) { seen = {save, exit}; });
    Constants::SaveData(true, true);
    EXPECT_TRUE(Constants::saveDataUser);
    EXPECT_TRUE(Constants::exitGame);
    EXPECT_EQ(seen, std::make_pair(true, true));
    // The second call shows that the save flag follows its argument down again and does not stay
    // raised after a save.
    Constants::SaveData(false, false);
    EXPECT_FALSE(Constants::saveDataUser);
}

TEST_F(HubTest, SettersStoreTheValueTheirEventCarries) {
    // The starting values differ from those sent below, so a setter that stored its field but
    // raised no event would be noticed.
    int language = -1, ping = -1;
    bool xsolla = false, components = false, demo = false;
    std::pair<std::string, std::string> credentials;
    auto a = Constants::ChangeLanguageEvent.Subscribe([&](int v) { language = v; });
    auto b = Constants::ChangePingEvent.Subscribe([&](int v) { ping = v; });
    auto c = Constants::ChangeActiveXsollaEvent.Subscribe([&](bool v) { xsolla = v; });
    auto d = Constants::ChangeActiveCompanentsEvent.Subscribe([&](bool v) { components = v; });
    auto e = Constants::ActiveDemoUserEvent.Subscribe([&](bool v) { demo = v; });
    auto f = Constants::OnDemoUserData_Event.Subscribe(
        [&](const std::string& n, const std::string& p) { credentials = {n, p}; });
    Constants::SetLanguage(1);
    Constants::SetPing(42);
    Constants::SetActiveXsolla(true);
    Constants::SetActiveCompanents(true);
    Constants::OnActiveDemoUser(true);
    // Nothing is returned to the caller here: the name and password go out through
    // OnDemoUserData_Event, as a pair in that order.
    Constants::GetDemoUserData("demo", "secret");
    EXPECT_EQ(language, 1);
    EXPECT_EQ(Constants::language, 1);
    EXPECT_EQ(ping, 42);
    EXPECT_EQ(Constants::ping, 42);
    // Each condition joins the value seen in the event with the stored field, so a setter has to
    // do both.
    EXPECT_TRUE(xsolla && Constants::isActiveXsolla);
    EXPECT_TRUE(components && Constants::isActiveCompanents);
    EXPECT_TRUE(demo && Constants::demoUser);
    EXPECT_EQ(credentials, std::make_pair(std::string("demo"), std::string("secret")));
    // These fields lie outside the fixture reset and would otherwise carry over into later tests.
    Constants::language = 0;
    Constants::ping = 0;
    Constants::isActiveXsolla = Constants::isActiveCompanents = Constants::demoUser = false;
}

// The fixture leaves debug mode off, so the text arriving here shows that SendDebug does not
// depend on the flag, unlike the log line of SetAuth.
TEST_F(HubTest, SendDebugStoresAndRaisesWhateverTheFlag) {
    std::string seen;
    auto s = Constants::OnGetDebug_Event.Subscribe([&](const std::string& v) { seen = v; });
    Constants::SendDebug("Запуск игры в соло");
    EXPECT_EQ(seen, "Запуск игры в соло");
    EXPECT_EQ(Constants::debugMasege, "Запуск игры в соло");
}

// The smallest possible control: the registry test needs only an Object with an address and a
// lifetime.
struct FakeControl : Tarnwick::Platform::Object {};

TEST_F(HubTest, ButtonRegistryHasNoCloseWindowSlotAndForgetsDestroyedControls) {
    // Only this control is on the heap, so that it can be destroyed in the middle of the test. The
    // others are locals, which the registry must not try to delete: it refers to controls without
    // owning them.
    auto logout = std::make_unique<FakeControl>();
    FakeControl inventory, demo, close;
    Constants::SetButton(logout.get(), TypeButton::logout);
    Constants::SetButton(&inventory, TypeButton::inventory);
    Constants::SetButton(&demo, TypeButton::demoUser);
    // Registering this type has no visible effect: the lookup below comes back empty instead of
    // returning the control.
    Constants::SetButton(&close, TypeButton::closeWindow);
    EXPECT_EQ(Constants::GetButton(TypeButton::inventory).get(), &inventory);
    EXPECT_EQ(Constants::GetButton(TypeButton::demoUser).get(), &demo);
    EXPECT_EQ(Constants::GetButton(TypeButton::logout).get(), logout.get());
    EXPECT_FALSE(Constants::GetButton(TypeButton::closeWindow));
    // After the control is destroyed, the slot must read as empty and not hand out its old
    // address. Nobody unregisters the button by hand.
    logout.reset();
    EXPECT_FALSE(Constants::GetButton(TypeButton::logout));
    // Cleared while both locals are still alive; TearDown would reset these slots too, but only
    // after the test body has ended and the controls are gone.
    Constants::inventoryButton.reset();
    Constants::demoUserButton.reset();
}

// Debug mode is off from the fixture, yet the lines are logged. Only adding and removing a device
// produce text.
TEST_F(HubTest, DeviceChangesAreLoggedWithoutDebugMode) {
    TestSupport::LogCapture log;
    Tarnwick::Platform::InputSystem input;
    // Connects the hub to this input system's event, and has to come before the first AddDevice
    // for that device to be logged.
    Constants::SetKeyboardLayouts(input.onDeviceChange);
    auto keyboard = input.AddDevice(Tarnwick::Platform::DeviceLayout::Keyboard, "Keyboard");
    input.AddDevice(Tarnwick::Platform::DeviceLayout::Mouse, "Mouse");
    input.RemoveDevice(keyboard);
    // These two calls go straight to the handler without an input system. Neither kind of change
    // adds a line, so the log still holds just the three entries from before.
    Constants::OnInputDeviceChange("Touchscreen", InputDeviceChange::ConfigurationChanged);
    Constants::OnInputDeviceChange("Touchscreen", InputDeviceChange::Disconnected);
    EXPECT_EQ(log.Texts(), (std::vector<std::string>{"Device Keyboard was added", "Device Mouse was added",
                                                     "Device Keyboard was removed"}));
}

}  // namespace
