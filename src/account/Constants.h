#pragma once
// The process-wide hub shared by the game and the account service's screens.
// Static by design: every value lives for the whole process, every setter
// stores and then raises its event synchronously, also when nothing changed.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Event.h"
#include "platform/InputSystem.h"
#include "platform/Ref.h"

namespace Oskan {

template <typename... Args>
using Event = Tarnwick::Platform::Event<Args...>;

enum class TypeMenuState : std::int32_t {
    authorization = 0,
    mainMenu = 1,
    windowsMenu = 2,
    gameMenu = 3,
    none = 4,
};

// The numbers are shared with the account service's screen state machine.
enum class MenuState : std::int32_t {
    Authorization = 0,
    AuthorizationFailed = 1,
    Registration = 2,
    RegistrationFailed = 3,
    RegistrationSuccess = 4,
    ChangePassword = 5,
    ChangePasswordFailed = 6,
    ChangePasswordSuccess = 7,
    LoginSettingsError = 8,
    Main = 10,
    Battlepass = 14,
    Inventory = 15,
    Profile = 16,
    Character = 17,
    Friends = 18,
    SocialFriends = 19,
    GameMenu = 20,
    LoadingProcess = 21,
    UpdateGame = 22,
    Statistic = 23,
    None = 24,
};

enum class TypeButton : std::int32_t {
    inventory = 1,
    logout = 2,
    closeWindow = 3,
    demoUser = 4,
};

// The input system's device notification: device name and kind of change.
// Only additions and removals are logged.
using InputDeviceChange = Tarnwick::Platform::InputDeviceChange;
using InputDeviceChangeEvent = Event<const std::string&, InputDeviceChange>;

using ButtonRef = Tarnwick::Platform::Ref<Tarnwick::Platform::Object>;

class Constants {
public:
    Constants() = delete;

    // State values.
    static inline std::string debugMasege;
    static inline bool debugerConstant = false;
    static inline std::string URL_DB;
    static inline bool searchGame = false;
    static inline bool enterInput = false;
    static inline bool isActiveXsolla = false;
    static inline std::string usedItemID;
    static inline std::int32_t userItemCount = 0;
    static inline bool increased = false;
    static inline bool isActiveCompanents = false;
    static inline bool mobilePlatform = false;
    static inline std::int32_t language = 0;
    static inline ButtonRef inventoryButton;
    static inline ButtonRef logoutButton;
    static inline ButtonRef demoUserButton;
    static inline std::int32_t ping = 0;
    static inline std::vector<std::string> usersName;
    static inline bool isAuth = false;
    static inline bool saveDataUser = false;
    static inline bool exitGame = false;
    static inline std::string userXsollaId;
    static inline bool demoUser = false;
    static inline std::string userName;
    static inline bool registrNewUser = false;
    static inline TypeMenuState typeMenuState = TypeMenuState::authorization;
    static inline MenuState menuState = MenuState::Authorization;
    static inline bool installMenu = false;
    static inline bool enteringUI = false;

    // Events.
    static inline Event<const std::string&> OnGetDebug_Event;
    static inline Event<bool> OnSearhGame_Event;
    static inline Event<bool> OnEnterInput_Event;
    static inline Event<bool> ChangeActiveXsollaEvent;
    static inline Event<const std::string&, std::int32_t> OnUsedItemID_Event;
    static inline Event<std::int32_t, bool> OnChangeUserItemCount_Event;
    static inline Event<bool> ChangeActiveCompanentsEvent;
    static inline Event<std::int32_t> ChangeLanguageEvent;
    static inline Event<std::int32_t> ChangePingEvent;
    static inline Event<bool> ChangeAuthEvent;
    static inline Event<bool, bool> OnSaveDataUser_Event;
    static inline Event<const std::string&> ChangeXsollaIdEvent;
    static inline Event<bool> ActiveDemoUserEvent;
    static inline Event<const std::string&, const std::string&> OnDemoUserData_Event;
    static inline Event<const std::string&> ChangeUserNameEvent;
    static inline Event<bool> RegistrationNewUserEvent;
    static inline Event<TypeMenuState> ChangeTypeMenuStateEvent;
    static inline Event<MenuState> ChangeMenuStateEvent;
    static inline Event<bool> InstallMenuEvent;
    static inline Event<bool> OnChangeEnteringUI_Event;

    // Setters that store and raise.
    static void SetActiveXsolla(bool isActive);
    static void SetActiveCompanents(bool isActive);
    static void SetLanguage(std::int32_t curLanguage);
    static void SetPing(std::int32_t curPing);
    static void SetAuth(bool value);
    static void SaveData(bool save, bool exit);
    static void SetUserXsollaId(const std::string& value);
    static void OnActiveDemoUser(bool isActive);
    static void GetDemoUserData(const std::string& name, const std::string& password);
    static void SetNewUserName(const std::string& newUserName, bool registr);
    static void SetEneringUI(bool entering);
    static void SetMenuState(MenuState menu, bool install);

    // Pulses: the value is set only while its event is raised.
    static void StartSearchGame();
    static void SetEnterInput(bool value);
    static void UsedItem(const std::string& id, std::int32_t count);
    static void SetUserItemCount(std::int32_t count);

    static void SendDebug(const std::string& value);
    static void SetButton(ButtonRef obj, TypeButton typeButton);
    static ButtonRef GetButton(TypeButton typeButton);
    static void SetPlatform();
    // Listens to the input system's device notifications (its onDeviceChange)
    // for the rest of the process; a later call replaces the earlier source.
    static void SetKeyboardLayouts(InputDeviceChangeEvent& deviceChange);
    static void OnInputDeviceChange(const std::string& device, InputDeviceChange change);
    static bool CheckNickname(const std::string& text);

    // Every value above back to its first value, the device listener dropped;
    // events keep their listeners. For a process that runs several sessions
    // one after another, tests above all.
    static void ResetValues();

    // The kind of screen a menu state belongs to; states outside the shared
    // table keep the current kind.
    static TypeMenuState TypeOfMenuState(MenuState menu, TypeMenuState current);

    // Getters.
    static const std::string& GetDebugMasege() { return debugMasege; }
    static bool GetDebugerConstant() { return debugerConstant; }
    static const std::string& GetURL_DB() { return URL_DB; }
    static bool GetSearchGame() { return searchGame; }
    static bool GetEnterInput() { return enterInput; }
    static bool GetIsActiveXsolla() { return isActiveXsolla; }
    static const std::string& GetUsedItemID() { return usedItemID; }
    static std::int32_t GetUserItemCount() { return userItemCount; }
    static bool GetIncreased() { return increased; }
    static bool GetIsActiveCompanents() { return isActiveCompanents; }
    static bool GetMobilePlatform() { return mobilePlatform; }
    static std::int32_t GetLanguage() { return language; }
    static std::int32_t GetPing() { return ping; }
    static const std::vector<std::string>& GetUsersName() { return usersName; }
    static bool GetIsAuth() { return isAuth; }
    static bool GetSaveDataUser() { return saveDataUser; }
    static bool GetExitGame() { return exitGame; }
    static const std::string& GetUserXsollaId() { return userXsollaId; }
    static bool GetDemoUser() { return demoUser; }
    static const std::string& GetUserName() { return userName; }
    static bool GetRegistrNewUser() { return registrNewUser; }
    static TypeMenuState GetTypeMenuState() { return typeMenuState; }
    static MenuState GetMenuState() { return menuState; }
    static bool GetInstallMenu() { return installMenu; }
    static bool GetEnteringUI() { return enteringUI; }

private:
    static inline Tarnwick::Platform::Subscription deviceChangeSubscription_;
};

}  // namespace Oskan
