#pragma once
// The account service: our own sign-in, registration, profile and inventory
// screens, a screen state machine keyed by the shared menu-state numbers, and
// the signed-in account's session with the store server.
//
// What it tells the game (through IAccountHooks), in this order:
//   created (Awake)         SetActiveCompanents(true), then the hooks connect
//   any screen change       SetMenuState(state, false), SetActiveXsolla(state != GameMenu)
//   signed in               SetUserXsollaId(id), SetNewUserName(name, false), SetAuth(true),
//                           then the screen changes to Main
//   log-out control         SetAuth(false), SaveData(true, false), then Authorization
//   close request           signed in: SaveData(true, true), SetAuth(false); else Quit()
//   item consumed           UsedItem(id, quantity), once the store took the consumption
//   after each frame        SetUserItemCount(sum) while signed in and the sum differs
//   demo control            OnActiveDemoUser(true)
// Each physics step the interface root is active exactly while IsActiveXsolla().
//
// The session token is handed to the game's store writes through
// SetAccessToken and otherwise stays here; it is never logged or shown. On
// log-out the token is revoked at the store once the game's pending writes
// (storeWritesIdle) are done, so the log-out save still reaches the store.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/MainThreadQueue.h"
#include "platform/Ref.h"
#include "platform/Scene.h"
#include "platform/account/AccountHooks.h"
#include "platform/account/AccountScreen.h"
#include "platform/account/AccountStoreClient.h"

namespace Tarnwick::Platform {

class AccountService : public Component {
public:
    AccountService();
    ~AccountService() override;

    // Settings, given before the object wakes.
    std::string storeUrl;
    MainThreadQueue* completions = nullptr;
    IAccountHooks* hooks = nullptr;
    // The game's screens (main menu, battle HUD, ...) are instantiated here;
    // null is the scene root.
    Transform* gameScreensParent = nullptr;
    // The nickname popup goes under the game's canvas; null is the interface root.
    Transform* canvas = nullptr;
    // Prefab by screen; a screen without an entry, or whose prefab is not
    // registered, shows nothing of its own.
    std::map<AccountMenuState, std::string> screenPrefabs;
    // True when the game has no store writes in flight; unset counts as true.
    std::function<bool()> storeWritesIdle;
    float inventoryRefreshSeconds = 30;
    float tokenRevokeWaitSeconds = 10;
    // The sign-in screen offers the demo account only when the game has its credentials.
    bool demoAvailable = true;
    // The sign-in screen's login field starts with this (the last account
    // signed in or registered here).
    std::string lastLogin;

    // A session kept between runs ("remember me"). `keepSession` learns the
    // session after every sign-in, with the token only when the player asked
    // to be remembered, and again without the token when the session ends or
    // its token is refused; the game keeps it where only the player can read it.
    struct KeptSession {
        std::string login, accountId, nickname, token;
    };
    std::function<void(const KeptSession&)> keepSession;

    static constexpr const char* kRootName = "AccountInterface";
    // Canvas orders: the own screens above the game's menus, the nickname popup above both.
    static constexpr int kCanvasOrder = 20;
    static constexpr int kPopupCanvasOrder = 40;
    // Inventory rows shown at once, and their height in canvas units.
    static constexpr int kInventoryRows = 8;
    static constexpr float kItemRowHeight = 52;
    static constexpr const char* kNicknamePopupName = "pref_PopupEnterNickname";
    // Own screens, registered with the scene's prefabs on creation.
    static constexpr const char* kSignInPrefab = "pref_Authorization";
    static constexpr const char* kRegistrationPrefab = "pref_Registration";
    static constexpr const char* kProfilePrefab = "pref_Profile";
    static constexpr const char* kInventoryPrefab = "pref_Inventory";

    void Awake() override;
    void FixedUpdate() override;
    void Update() override;
    void LateUpdate() override;
    void OnDestroy() override;

    // The screen state machine. Switching to the screen already shown keeps
    // its object and reports the state again.
    void SetState(AccountMenuState state);
    AccountMenuState state() const { return state_; }
    GameObject* screen() const { return screen_.get(); }
    GameObject* root() const { return root_.get(); }
    GameObject* nicknamePopup() const { return popup_.get(); }

    // Sign-in screen.
    void SignIn(const std::string& login, const std::string& password);
    void PressDemo();
    // The sign-in and registration screens' "remember me" choice.
    void SetRememberMe(bool remember);
    bool rememberMe() const { return rememberMe_; }
    // Signs in with a kept token. The store answers the inventory only for a
    // live token, so that request checks it; a refused token shows the
    // sign-in screen and is forgotten, an unreachable store keeps it.
    void ResumeSession(const KeptSession& session);
    // Registration screen. The nickname passes the filter and must not be
    // taken by a loaded profile.
    void Register(const std::string& login, const std::string& password, const std::string& nickname);
    // What the registration screen's nickname field is replaced with on every change.
    std::string CheckRegistrationNickname(const std::string& text) const;
    // Profile screen and nickname popup.
    void SetNickname(const std::string& newNickname);
    void LogOut();
    void RequestClose();
    // Inventory.
    void RefreshInventory();
    void ConsumeItem(const std::string& itemId, std::int32_t quantity = 1);
    const std::vector<AccountItem>& inventory() const { return inventory_; }
    std::int32_t InventoryCount() const;

    // Forwarded from the game by the hooks.
    void OnInstallMenu(bool install);
    void OnDemoUserData(const std::string& name, const std::string& password);
    void OnSaveDataUser(bool save, bool exit);
    void OnEnterInput(bool value);

    bool signedIn() const { return session_ != nullptr; }
    const std::string& accountId() const;
    const std::string& nickname() const;
    // The last refusal or result worth telling the player (never a secret).
    const std::string& statusMessage() const { return status_; }
    // Store requests are running or a token still waits to be revoked.
    bool busy() const { return inFlight_ > 0 || !revokeToken_.empty(); }

    // Raised after each store answer has been applied (tools wait on it).
    Event<> OnRequestDone;
    // Raised with every refusal the screens show, for the game's message window.
    Event<const std::string&> OnStatusMessage;

private:
    struct Session {
        std::string login, accountId, nickname, token;
    };
    void Keep(const Session& session, bool withToken);
    void ShowRemember(AccountScreen& screen);
    void Request(AccountRequestQueue::Job job, std::function<void(const AccountResult&)> done);
    void OnSignedIn(const AccountResult& result);
    void EndSession(bool showSignIn);
    void RevokeIfIdle();
    // A refusal is also raised for the game's message window; a notice only shows on the screen.
    void SetStatus(std::string text, bool refusal = true);
    void WireScreen(AccountScreen& screen);
    void ShowInventory();
    void ShowNicknamePopup();
    void ApplyLayout(GameObject& object) const;
    bool OwnPrefab(const std::string& name) const;

    std::unique_ptr<AccountRequestQueue> requests_;
    AccountMenuState state_ = AccountMenuState::None;
    bool hasState_ = false;
    std::string screenPrefab_;
    Ref<GameObject> root_;
    Ref<GameObject> screen_;
    Ref<GameObject> popup_;
    Subscriptions screenSubscriptions_;
    Subscriptions itemSubscriptions_;
    Subscriptions popupSubscriptions_;
    std::unique_ptr<Session> session_;
    std::string pendingLogin_;  // the login of a sign-in in flight
    bool signingIn_ = false;
    bool rememberMe_ = false;
    bool nicknameRefused_ = false;  // the filter took letters of the nickname being typed
    bool registering_ = false;
    int inFlight_ = 0;
    bool inventoryInFlight_ = false;
    double lastInventoryRefresh_ = 0;
    std::vector<AccountItem> inventory_;
    std::string status_;
    std::string revokeToken_;
    double revokeSince_ = 0;
    bool connected_ = false;
};

}  // namespace Tarnwick::Platform
