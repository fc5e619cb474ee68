/*
 * Keeps the hub's shared values and announces changes to listeners. Setters write before they
 * raise, so a listener that reads the hub instead of its arguments finds the new value. Some
 * values are pulses that fall back once their event returns, and SetMenuState also derives the
 * kind of screen from the state. Nothing here locks, so callers on several threads must
 * synchronize their access themselves.
 */
#include "account/Constants.h"

#include "platform/Log.h"

namespace Oskan {

namespace Log = Tarnwick::Platform::Log;

void Constants::SetActiveXsolla(bool isActive) {
    isActiveXsolla = isActive;
    ChangeActiveXsollaEvent.Raise(isActive);
}

void Constants::SetActiveCompanents(bool isActive) {
    isActiveCompanents = isActive;
    ChangeActiveCompanentsEvent.Raise(isActive);
}

void Constants::SetLanguage(std::int32_t curLanguage) {
    language = curLanguage;
    ChangeLanguageEvent.Raise(curLanguage);
}

void Constants::SetPing(std::int32_t curPing) {
    ping = curPing;
    ChangePingEvent.Raise(curPing);
}

void Constants::SetAuth(bool value) {
    isAuth = value;
    ChangeAuthEvent.Raise(value);
    // Logged for either value: the line marks that the sign-in state was reported.
    if (debugerConstant) Log::Info("Авторизирован");
}

// Both flags are stored before the event and, unlike the pulses, stay set until the next SaveData
// or ResetValues.
void Constants::SaveData(bool save, bool exit) {
    saveDataUser = save;
    exitGame = exit;
    OnSaveDataUser_Event.Raise(save, exit);
}

void Constants::SetUserXsollaId(const std::string& value) {
    userXsollaId = value;
    ChangeXsollaIdEvent.Raise(value);
    if (debugerConstant) Log::Info("ID пользователя = " + value);
}

void Constants::OnActiveDemoUser(bool isActive) {
    demoUser = isActive;
    ActiveDemoUserEvent.Raise(isActive);
}

// Stores nothing: name and password exist only as event arguments, so without a listener the call
// has no effect.
void Constants::GetDemoUserData(const std::string& name, const std::string& password) {
    OnDemoUserData_Event.Raise(name, password);
}

// Both values are stored before the first event, so a ChangeUserNameEvent listener can already
// read the matching registrNewUser.
void Constants::SetNewUserName(const std::string& newUserName, bool registr) {
    userName = newUserName;
    registrNewUser = registr;
    ChangeUserNameEvent.Raise(newUserName);
    RegistrationNewUserEvent.Raise(registr);
    if (debugerConstant) Log::Info("Имя пользователя = " + newUserName);
}

void Constants::SetEneringUI(bool entering) {
    // Touch has no hovering pointer, so the camera never yields to the interface.
    enteringUI = mobilePlatform ? false : entering;
    // Sends the stored value, not the argument: on a mobile platform SetEneringUI(true) raises
    // false. This depends on SetPlatform having run earlier.
    OnChangeEnteringUI_Event.Raise(enteringUI);
}

// The enum can hold any 32-bit number, so one without a case, such as 9, leaves the switch and
// returns current: with mainMenu showing, 9 keeps mainMenu.
TypeMenuState Constants::TypeOfMenuState(MenuState menu, TypeMenuState current) {
    switch (menu) {
        case MenuState::Authorization:
        case MenuState::AuthorizationFailed:
        case MenuState::Registration:
        case MenuState::RegistrationFailed:
        case MenuState::RegistrationSuccess:
        case MenuState::ChangePassword:
        case MenuState::ChangePasswordFailed:
        case MenuState::ChangePasswordSuccess:
        case MenuState::UpdateGame:
            return TypeMenuState::authorization;
        case MenuState::LoginSettingsError:
        case MenuState::Main:
        case MenuState::Profile:
        case MenuState::Character:
        case MenuState::Friends:
        case MenuState::SocialFriends:
            return TypeMenuState::mainMenu;
        case MenuState::Battlepass:
        case MenuState::Inventory:
        case MenuState::Statistic:
        case MenuState::None:
            return TypeMenuState::windowsMenu;
        case MenuState::GameMenu:
            return TypeMenuState::gameMenu;
        case MenuState::LoadingProcess:
            return TypeMenuState::none;
    }
    // A number the account service reports that is not in the shared table.
    return current;
}

// State and kind are both stored before either event, so listeners see a matching pair.
// installMenu is written only after those two events; their listeners still read the value from
// the previous call.
void Constants::SetMenuState(MenuState menu, bool install) {
    menuState = menu;
    typeMenuState = TypeOfMenuState(menu, typeMenuState);
    ChangeTypeMenuStateEvent.Raise(typeMenuState);
    ChangeMenuStateEvent.Raise(menuState);
    installMenu = install;
    InstallMenuEvent.Raise(install);
}

// searchGame is true only while the listeners run; code that polls it afterwards reads false and
// has to subscribe instead.
void Constants::StartSearchGame() {
    searchGame = true;
    OnSearhGame_Event.Raise(true);
    searchGame = false;
}

void Constants::SetEnterInput(bool value) {
    enterInput = value;
    OnEnterInput_Event.Raise(value);
    enterInput = false;
}

// The count is never stored, so it reaches listeners only as an argument, while the id can also be
// read from usedItemID during the event.
void Constants::UsedItem(const std::string& id, std::int32_t count) {
    usedItemID = id;
    OnUsedItemID_Event.Raise(id, count);
    usedItemID.clear();
}

void Constants::SetUserItemCount(std::int32_t count) {
    // The comparison needs the old count, so it comes before the store. Going from 3 to 5 raises
    // (5, true); 5 to 5 or 5 to 2 raises false.
    if (userItemCount < count) increased = true;
    userItemCount = count;
    OnChangeUserItemCount_Event.Raise(count, increased);
    increased = false;
}

void Constants::SendDebug(const std::string& value) {
    debugMasege = value;
    OnGetDebug_Event.Raise(value);
}

// closeWindow has no slot: setting it is ignored, and GetButton returns an empty reference for it.
void Constants::SetButton(ButtonRef obj, TypeButton typeButton) {
    switch (typeButton) {
        case TypeButton::inventory: inventoryButton = obj; break;
        case TypeButton::logout: logoutButton = obj; break;
        case TypeButton::demoUser: demoUserButton = obj; break;
        case TypeButton::closeWindow: break;
    }
}

ButtonRef Constants::GetButton(TypeButton typeButton) {
    switch (typeButton) {
        case TypeButton::inventory: return inventoryButton;
        case TypeButton::logout: return logoutButton;
        case TypeButton::demoUser: return demoUserButton;
        case TypeButton::closeWindow: break;
    }
    return {};
}

// The platform is fixed at compile time; this call only copies that choice into mobilePlatform,
// which is false until then.
void Constants::SetPlatform() {
    mobilePlatform = false;
#if defined(__ANDROID__) || defined(TARNWICK_MOBILE_TARGET)
    mobilePlatform = true;
#endif
}

void Constants::SetKeyboardLayouts(InputDeviceChangeEvent& deviceChange) {
    deviceChangeSubscription_ = deviceChange.Subscribe(
        [](const std::string& device, InputDeviceChange change) { OnInputDeviceChange(device, change); });
}

void Constants::OnInputDeviceChange(const std::string& device, InputDeviceChange change) {
    switch (change) {
        case InputDeviceChange::Added: Log::Info("Device " + device + " was added"); break;
        case InputDeviceChange::Removed: Log::Info("Device " + device + " was removed"); break;
        default: break;
    }
}

bool Constants::CheckNickname(const std::string& text) {
    // Position 0 is the only one rejected: "@ann" fails, while "a@b" and an empty text pass
    // because find returns 1 and npos.
    return text.find('@') != 0;
}

// Writes the values directly and raises no events, so listeners are not told of the reset. A later
// session must call SetPlatform and SetKeyboardLayouts again. A value added to the class needs a
// line here, or it carries over into the next session.
void Constants::ResetValues() {
    debugMasege.clear();
    debugerConstant = false;
    URL_DB.clear();
    searchGame = false;
    enterInput = false;
    isActiveXsolla = false;
    usedItemID.clear();
    userItemCount = 0;
    increased = false;
    isActiveCompanents = false;
    mobilePlatform = false;
    language = 0;
    inventoryButton = {};
    logoutButton = {};
    demoUserButton = {};
    ping = 0;
    usersName.clear();
    isAuth = false;
    saveDataUser = false;
    exitGame = false;
    userXsollaId.clear();
    demoUser = false;
    userName.clear();
    registrNewUser = false;
    typeMenuState = TypeMenuState::authorization;
    menuState = MenuState::Authorization;
    installMenu = false;
    enteringUI = false;
    deviceChangeSubscription_.Reset();
}

}  // namespace Oskan
