#pragma once
// What the account service exchanges with the game. The engine layer knows
// nothing of the game: the game implements these hooks on its global hub and
// forwards the hub's events to the service's handlers (OnInstallMenu, ...).
#include <cstdint>
#include <string>

namespace Tarnwick::Platform {

class AccountService;

// The screen numbers shared with the game's menu states; they must not change.
enum class AccountMenuState : std::int32_t {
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

class IAccountHooks {
public:
    virtual ~IAccountHooks() = default;

    // The service starts forwarding; Disconnect stops it.
    virtual void Connect(AccountService& service) = 0;
    virtual void Disconnect() = 0;

    // Calls into the game, in the orders the service documents.
    virtual void SetActiveCompanents(bool isActive) = 0;
    virtual void SetMenuState(AccountMenuState menu, bool install) = 0;
    virtual void SetActiveXsolla(bool isActive) = 0;
    virtual void SetUserXsollaId(const std::string& accountId) = 0;
    virtual void SetNewUserName(const std::string& name, bool registr) = 0;
    virtual void SetAuth(bool value) = 0;
    virtual void SaveData(bool save, bool exit) = 0;
    virtual void UsedItem(const std::string& itemId, std::int32_t count) = 0;
    virtual void SetUserItemCount(std::int32_t count) = 0;
    virtual void OnActiveDemoUser(bool isActive) = 0;

    // What the service reads of the game.
    virtual AccountMenuState MenuState() const = 0;
    virtual bool IsActiveXsolla() const = 0;
    virtual bool IsAuth() const = 0;
    virtual bool DemoUser() const = 0;
    virtual bool MobilePlatform() const = 0;
    virtual std::int32_t UserItemCount() const = 0;
    // False when the nickname begins with "@".
    virtual bool CheckNickname(const std::string& text) const = 0;
    virtual std::string FilterNickname(const std::string& text) const = 0;
    // The nickname belongs to a loaded profile.
    virtual bool NicknameTaken(const std::string& text) const = 0;

    // The signed-in account's token for the game's store writes; empty when
    // signed out. It goes nowhere else.
    virtual void SetAccessToken(const std::string& token) = 0;
    // Ends the application.
    virtual void Quit() = 0;
};

}  // namespace Tarnwick::Platform
