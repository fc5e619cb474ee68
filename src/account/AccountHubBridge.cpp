/*
 * Carries calls and events between the account service and the static hub in Constants. Calls the
 * service makes through the hooks run the matching hub setter or read a hub value, and Connect
 * routes four hub events back to the service's handlers. The bridge holds no account state itself,
 * only the subscriptions and two optional callbacks. Because hub events are raised synchronously,
 * a call such as SaveData runs the service's own OnSaveDataUser before it returns, as long as the
 * bridge is connected.
 */
#include "account/AccountHubBridge.h"

#include <algorithm>

#include "account/Constants.h"
#include "account/TextFilter.h"
#include "platform/account/AccountService.h"

namespace Tarnwick {

using Oskan::Constants;
using Oskan::MenuState;
using Platform::AccountMenuState;

// The service's screen numbers are the hub's menu states.
#define TARNWICK_SAME_STATE(name) \
    static_assert(static_cast<int>(MenuState::name) == static_cast<int>(AccountMenuState::name))
// The casts in SetMenuState and MenuState rely on equal numbers, so renumbering one enum stops the
// build here. A state added to both enums needs its own line, or its numbers go unchecked.
TARNWICK_SAME_STATE(Authorization);
TARNWICK_SAME_STATE(AuthorizationFailed);
TARNWICK_SAME_STATE(Registration);
TARNWICK_SAME_STATE(RegistrationFailed);
TARNWICK_SAME_STATE(RegistrationSuccess);
TARNWICK_SAME_STATE(ChangePassword);
TARNWICK_SAME_STATE(ChangePasswordFailed);
TARNWICK_SAME_STATE(ChangePasswordSuccess);
TARNWICK_SAME_STATE(LoginSettingsError);
TARNWICK_SAME_STATE(Main);
TARNWICK_SAME_STATE(Battlepass);
TARNWICK_SAME_STATE(Inventory);
TARNWICK_SAME_STATE(Profile);
TARNWICK_SAME_STATE(Character);
TARNWICK_SAME_STATE(Friends);
TARNWICK_SAME_STATE(SocialFriends);
TARNWICK_SAME_STATE(GameMenu);
TARNWICK_SAME_STATE(LoadingProcess);
TARNWICK_SAME_STATE(UpdateGame);
TARNWICK_SAME_STATE(Statistic);
TARNWICK_SAME_STATE(None);
#undef TARNWICK_SAME_STATE

void AccountHubBridge::Connect(Platform::AccountService& service) {
    // Dropping the earlier subscriptions first keeps a second Connect from running the handlers
    // twice per event.
    subscriptions_.Clear();
    // The handlers capture this raw pointer, so the service has to stay alive until Disconnect or
    // the bridge's destructor has run.
    auto* s = &service;
    // The hub raises this event last in SetMenuState, so the handler already finds the new state
    // through MenuState.
    subscriptions_.Add(Constants::InstallMenuEvent.Subscribe([s](bool v) { s->OnInstallMenu(v); }));
    subscriptions_.Add(Constants::OnDemoUserData_Event.Subscribe(
        [s](const std::string& name, const std::string& password) { s->OnDemoUserData(name, password); }));
    subscriptions_.Add(Constants::OnSaveDataUser_Event.Subscribe([s](bool save, bool exit) { s->OnSaveDataUser(save, exit); }));
    subscriptions_.Add(Constants::OnEnterInput_Event.Subscribe([s](bool v) { s->OnEnterInput(v); }));
}

void AccountHubBridge::Disconnect() { subscriptions_.Clear(); }

void AccountHubBridge::SetActiveCompanents(bool isActive) { Constants::SetActiveCompanents(isActive); }
void AccountHubBridge::SetMenuState(AccountMenuState menu, bool install) {
    Constants::SetMenuState(static_cast<Oskan::MenuState>(menu), install);
}
void AccountHubBridge::SetActiveXsolla(bool isActive) { Constants::SetActiveXsolla(isActive); }
void AccountHubBridge::SetUserXsollaId(const std::string& accountId) { Constants::SetUserXsollaId(accountId); }
void AccountHubBridge::SetNewUserName(const std::string& name, bool registr) { Constants::SetNewUserName(name, registr); }
void AccountHubBridge::SetAuth(bool value) { Constants::SetAuth(value); }
void AccountHubBridge::SaveData(bool save, bool exit) { Constants::SaveData(save, exit); }
void AccountHubBridge::UsedItem(const std::string& itemId, std::int32_t count) { Constants::UsedItem(itemId, count); }
void AccountHubBridge::SetUserItemCount(std::int32_t count) { Constants::SetUserItemCount(count); }
void AccountHubBridge::OnActiveDemoUser(bool isActive) { Constants::OnActiveDemoUser(isActive); }

AccountMenuState AccountHubBridge::MenuState() const { return static_cast<AccountMenuState>(Constants::menuState); }
bool AccountHubBridge::IsActiveXsolla() const { return Constants::isActiveXsolla; }
bool AccountHubBridge::IsAuth() const { return Constants::isAuth; }
bool AccountHubBridge::DemoUser() const { return Constants::demoUser; }
bool AccountHubBridge::MobilePlatform() const { return Constants::mobilePlatform; }
std::int32_t AccountHubBridge::UserItemCount() const { return Constants::userItemCount; }
bool AccountHubBridge::CheckNickname(const std::string& text) const { return Constants::CheckNickname(text); }
std::string AccountHubBridge::FilterNickname(const std::string& text) const { return Oskan::TextFilter::CheckFiler(text); }
// Exact, case-sensitive scan of the hub's name list; an empty list reports every name as free.
bool AccountHubBridge::NicknameTaken(const std::string& text) const {
    const auto& names = Constants::usersName;
    return std::find(names.begin(), names.end(), text) != names.end();
}

// The token is not kept here: one that arrives before accessTokenSink is set is dropped and not
// delivered later.
void AccountHubBridge::SetAccessToken(const std::string& token) {
    if (accessTokenSink) accessTokenSink(token);
}
void AccountHubBridge::Quit() {
    if (quit) quit();
}

}  // namespace Tarnwick
