#pragma once
// The game manager: the one component that turns a signed-in account into a
// ready player, and where battles are started, profiles saved, the user
// logged out, the demo account and the administrator wipe handled, and item
// grants, text messages and quest re-checks routed.
//
// Lifecycle (one frame loop, main thread only):
//   Awake      the placeholder profile, hub subscriptions, the settings load
//   Start      platform flags; the 1 s search tick starts a second later
//   Update     waiting indicator, record validation, lookup or registration,
//              readiness, ad reward, the version check once, quit on request
// Timed steps: reload 0.3 s after a registration, logout completion and
// quitting 1 s after a save, quitting 0.3 s after the sign-in screen, a quest
// re-check 0.1 s after the held quest counts fall short of the limits.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "account/Constants.h"
#include "account/DB_GameSettings.h"
#include "account/DB_User.h"
#include "account/GetterUserItem.h"
#include "account/IQuestCatalogue.h"
#include "account/ProfileServices.h"
#include "account/Scriptables_Text_Message.h"
#include "account/Text_Message.h"
#include "platform/Component.h"
#include "platform/Cursor.h"
#include "platform/Event.h"
#include "platform/GameObject.h"
#include "platform/Ref.h"

namespace Tarnwick {

// What the game manager reads of the battle scene driver.
class ISceneDriver {
public:
    virtual ~ISceneDriver() = default;
    virtual bool GetShowAds() const = 0;
};

// What the search needs of the scene driver: whether a battle is under way,
// and the solo start (game type solo, start flag, SetData with its data).
class IGameStarter {
public:
    virtual ~IGameStarter() = default;
    // The game type is none and no battle has started.
    virtual bool BattleIdle() const = 0;
    virtual void StartSoloGame() = 0;
};

// What the game manager asks of the lobby; the relay client will implement it.
class INetWorkManager {
public:
    virtual ~INetWorkManager() = default;
    virtual std::int32_t CountOfPlayers() const = 0;
    virtual bool InRoom() const = 0;
    virtual void LeaveRoom() = 0;
    // Rooms open on the relay, shown by the menu bar.
    virtual std::int32_t CountOfRooms() const { return 0; }
};

// Without a relay the only user online is the local one, and there are no rooms.
class LocalNetWorkManager final : public INetWorkManager {
public:
    std::int32_t CountOfPlayers() const override { return 1; }
    bool InRoom() const override { return false; }
    void LeaveRoom() override {}
};

// What an item identifier grants, one item at a time.
class IUserItemCatalogue {
public:
    virtual ~IUserItemCatalogue() = default;
    // Type none when the identifier is unknown.
    virtual GetterUserItem GetUserItem(const std::string& id) const = 0;
};

class GameManager : public Platform::Component, public DB::IGameSettingsOwner {
public:
    using ChangeRewardAds = Platform::Event<bool>;
    using ChangeCurrentUser = Platform::Event<const std::shared_ptr<DB::DB_User>&>;

    GameManager();
    ~GameManager() override;

    // --- fields (editor values first set by the scene assembly) ---
    bool closeGame = false;
    std::string versionGame;
    Platform::Transform* canvasTransform = nullptr;
    Platform::Ref<Platform::GameObject> waitingProgress;
    std::string userXsollaId;
    bool isCheckUser = false;
    bool isReadyUser = false;
    DB::DB_GameSettings gameSettings;
    // The battle scene driver (an ISceneDriver); disabled until the user is ready.
    Platform::Ref<Platform::Component> sceneManager;
    Platform::Ref<Platform::GameObject> cameraMenu;
    std::vector<std::shared_ptr<DB::DB_User>> users;
    std::vector<bool> usersReady;
    ChangeCurrentUser OnChgangeCurrentUserEvent;
    std::shared_ptr<DB::DB_User> thisUser;
    bool newUser = false;
    // The quest catalogue; unset: no quests are drawn or counted.
    IQuestCatalogue* questions = nullptr;
    bool isAuth = false;
    std::string URL_DB;
    std::string adminName;
    // Never shown or logged.
    std::string demoUserName, demoUserPassword;
    bool demoUser = false;
    bool rewardAds = false;
    ChangeRewardAds OnChangeRewardAds_Event;
    bool checkVersionGame = false;
    std::int32_t searchGameTimerStart = 30;
    INetWorkManager* netWorkManager = nullptr;
    bool isConnected = false;
    std::int32_t searchGameTimer = 0;
    bool searchGame = false;
    const IUserItemCatalogue* items = nullptr;
    Scriptables_Text_Message* textMessage = nullptr;
    Text_Message curTextMessage;
    Platform::Event<const Text_Message&> OnSetCurrentTM;
    Platform::Event<const GetterUserItem&> OnGetterUserItem_Event;
    // The main menu while an ability choice waits for its confirmation (a Menu_Main).
    Platform::Ref<Platform::Component> menuMain;
    bool selectAbility = false;
    std::string abillytySelectIcon;
    LanguageTexts abillytySelectNames;
    LanguageTexts abillytySelectDescriptions;

    // --- services and seams of the assembly ---
    // The store; without one nothing is loaded or written, and a profile
    // given directly by the assembly counts as ready.
    DB::IProfileServices* services = nullptr;
    IGameStarter* gameStarter = nullptr;
    Platform::Cursor* cursor = nullptr;
    // Ends the application; unset does nothing.
    std::function<void()> quitApplication;
    // The input actions follow this component's enabled state.
    std::function<void(bool)> inputActionsEnabled;
    // The input system's device notifications, logged by the hub from the first start on.
    Oskan::InputDeviceChangeEvent* inputDeviceChange = nullptr;
    // Raised with the message the game wants shown, before the text library answers.
    Platform::Event<TypeTextMessage> OnFindeTextMessage_Event;

    // --- operations ---
    void SetCurrentUser(std::shared_ptr<DB::DB_User> newUser);
    void OnSetupUser(const std::shared_ptr<DB::DB_User>& curUser);
    void OnCheckThisUser();
    void RegistrationUser(std::shared_ptr<DB::DB_User> newUser, const std::string& newID,
                          const std::string& userIdXsolla) override;
    void ReInstallationDB();
    void StartSearchGame();
    void OnStartGame();
    void SaveUser(bool logout);
    void EndLogout();
    void AddBattleCount(bool victory, bool addSupply);
    void SetupSelectRace(std::int32_t numberRace);
    void ChangeLanguage(std::int32_t newLanguage);
    void VisibleCursor(bool isVisible);
    void OnAuthDataDemoUser(const std::string& name, const std::string& password);
    void OnWipe();
    bool UserAdmin() const;
    // Stores and raises only when the value differs.
    void OnChangeRewardAds(bool value);
    void UsedUserItem(const std::string& id, std::int32_t count);
    void OnFindeTextMessage(TypeTextMessage typeMessage);
    void SetTextMessage(const Text_Message& message);
    void SubQuestionUser(const std::vector<DB::DB_User_Question>& userQuestions);
    // Schedules ReCheckQuestions when a category holds fewer quests than its limit.
    void CheckQuestions(Vector3Int currentQuestionsCount);
    void ReCheckQuestions();
    void ChangeMenu(Oskan::MenuState menu) { Oskan::Constants::SetMenuState(menu, true); }
    // The displayed version: everything before the last "-".
    std::string GetVersionGame() const;

    // --- the settings record's owner ---
    void AddUserReady(bool ready) override { usersReady.push_back(ready); }
    void AddUser(std::shared_ptr<DB::DB_User> user) override { users.push_back(std::move(user)); }
    void SetNewUser(bool value) override { newUser = value; }

    // --- getters ---
    bool GetIsReadyUser() const { return isReadyUser; }
    const std::shared_ptr<DB::DB_User>& GetThisUser() const { return thisUser; }
    bool GetDemoUser() const { return demoUser; }
    bool GetRewardAds() const { return rewardAds; }
    std::int32_t GetSearchGameTimer() const { return searchGameTimer; }
    const Text_Message& GetCurTextMessage() const { return curTextMessage; }
    // From NewUser until the reload begins.
    bool RegistrationPending() const { return registrationPending_; }

    // Sends a progress message to the debug channel and the log, when debugging.
    static void Debug(const std::string& message);

protected:
    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnDestroy() override;

private:
    void ValidateUsers();
    void UpdateRewardAds();
    void SearchTick();
    void Quit();
    void ShowWaiting(bool show);

    bool registrationPending_ = false;
    // Store answers that arrive after the manager is gone find this expired.
    std::shared_ptr<char> alive_ = std::make_shared<char>(0);
    Platform::Subscriptions subscriptions_;
    Platform::Subscription questSubscription_;
    // The one profile that takes item grants.
    std::weak_ptr<DB::DB_User> itemListener_;
};

}  // namespace Tarnwick
