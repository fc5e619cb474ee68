#pragma once
// The account service's hooks on the hub: its calls become hub calls, and the
// hub events it listens to reach the service's handlers.
#include <functional>
#include <string>

#include "platform/Event.h"
#include "platform/account/AccountHooks.h"

namespace Tarnwick {

class AccountHubBridge final : public Platform::IAccountHooks {
public:
    AccountHubBridge() = default;
    ~AccountHubBridge() override { Disconnect(); }
    AccountHubBridge(const AccountHubBridge&) = delete;
    AccountHubBridge& operator=(const AccountHubBridge&) = delete;

    // Where the signed-in account's token goes (the game's store client).
    std::function<void(const std::string&)> accessTokenSink;
    // Ends the application; unset does nothing.
    std::function<void()> quit;

    void Connect(Platform::AccountService& service) override;
    void Disconnect() override;

    void SetActiveCompanents(bool isActive) override;
    void SetMenuState(Platform::AccountMenuState menu, bool install) override;
    void SetActiveXsolla(bool isActive) override;
    void SetUserXsollaId(const std::string& accountId) override;
    void SetNewUserName(const std::string& name, bool registr) override;
    void SetAuth(bool value) override;
    void SaveData(bool save, bool exit) override;
    void UsedItem(const std::string& itemId, std::int32_t count) override;
    void SetUserItemCount(std::int32_t count) override;
    void OnActiveDemoUser(bool isActive) override;

    Platform::AccountMenuState MenuState() const override;
    bool IsActiveXsolla() const override;
    bool IsAuth() const override;
    bool DemoUser() const override;
    bool MobilePlatform() const override;
    std::int32_t UserItemCount() const override;
    bool CheckNickname(const std::string& text) const override;
    std::string FilterNickname(const std::string& text) const override;
    bool NicknameTaken(const std::string& text) const override;

    void SetAccessToken(const std::string& token) override;
    void Quit() override;

private:
    Platform::Subscriptions subscriptions_;
};

}  // namespace Tarnwick
