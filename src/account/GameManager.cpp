/*
 * Drives an account session from loading profiles to logging out, along with battle start, item
 * grants, quest checks and ad rewards. Update polls the loaded profile list, validates it, then
 * matches the signed-in id to a profile or asks for a new one. A registration ends in a full
 * reload, which sends control back through the same polling. Choosing a profile raises an event
 * that moves the quest and item subscriptions onto it. Awake must run first, since it makes those
 * connections and starts the load. Store answers arrive later through callbacks, which check a
 * liveness token before touching the manager.
 */
#include "account/GameManager.h"

#include <algorithm>

#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/Transform.h"

namespace Tarnwick {

using Oskan::Constants;
using Oskan::MenuState;

namespace {
constexpr float kReloadDelay = 0.3f;
constexpr float kLogoutDelay = 1.0f;
constexpr float kQuitDelay = 0.3f;
constexpr float kSearchTick = 1.0f;
constexpr float kQuestRecheckDelay = 0.1f;

// There is no default case, so none and a value outside the enum both reach the final return and
// log as "none".
const char* ItemTypeName(UserItemType type) {
    switch (type) {
        case UserItemType::premium: return "premium";
        case UserItemType::supply: return "supply";
        case UserItemType::none: break;
    }
    return "none";
}
}  // namespace

// thisUser starts as a blank profile. Its ids are empty, so the readiness test in Update cannot
// pass on it.
GameManager::GameManager() : thisUser(std::make_shared<DB::DB_User>()) {}

GameManager::~GameManager() {
    // Grants must not reach a profile through a manager that is gone.
    if (auto listener = itemListener_.lock()) listener->Unsubscribe();
}

void GameManager::Debug(const std::string& message) {
    if (!Constants::debugerConstant) return;
    Constants::SendDebug(message);
    Platform::Log::Info(message);
}

// --- creation and first start -------------------------------------------------------

void GameManager::Awake() {
    if (!thisUser) thisUser = std::make_shared<DB::DB_User>();
    gameSettings.gameManager = this;
    if (questions) questions->SetGameManager(this);

    subscriptions_.Add(Constants::ChangeUserNameEvent.Subscribe([this](const std::string& name) {
        if (thisUser) thisUser->userName = name;
    }));
    // This link makes SetCurrentUser run OnSetupUser. Without it a new profile would become
    // current but receive neither quest handling nor item grants.
    subscriptions_.Add(OnChgangeCurrentUserEvent.Subscribe(
        [this](const std::shared_ptr<DB::DB_User>& user) { OnSetupUser(user); }));

    if (services) gameSettings.InstallationDB(*services, URL_DB);

    Constants::URL_DB = URL_DB;
    Constants::usersName.clear();

    subscriptions_.Add(Constants::ChangeMenuStateEvent.Subscribe([this](MenuState) {
        // Re-parenting makes the indicator the canvas's last child, drawn on top.
        if (Platform::GameObject* w = waitingProgress.get(); w && canvasTransform) {
            w->transform().SetParent(&transform(), false);
            w->transform().SetParent(canvasTransform, false);
        }
    }));
    subscriptions_.Add(Constants::ChangeXsollaIdEvent.Subscribe([this](const std::string& id) { userXsollaId = id; }));
    subscriptions_.Add(Constants::ActiveDemoUserEvent.Subscribe([this](bool active) {
        if (active) OnAuthDataDemoUser(demoUserName, demoUserPassword);
    }));
    subscriptions_.Add(Constants::OnUsedItemID_Event.Subscribe(
        [this](const std::string& id, std::int32_t count) { UsedUserItem(id, count); }));
    subscriptions_.Add(Constants::OnGetDebug_Event.Subscribe([](const std::string& m) { Platform::Log::Debug(m); }));

    if (textMessage)
        subscriptions_.Add(textMessage->OnGetMessage_Event.Subscribe([this](const Text_Message* m) {
            if (m) SetTextMessage(*m);
        }));
    if (questions)
        subscriptions_.Add(questions->CountEvent().Subscribe([this](Vector3Int counts) { CheckQuestions(counts); }));
}

void GameManager::Start() {
    Constants::SetPlatform();
    if (inputDeviceChange) Constants::SetKeyboardLayouts(*inputDeviceChange);
    // SearchTick re-arms itself, so one launch is enough. A second chain would make the search
    // timer fall twice as fast.
    scene().Invoke([this] { SearchTick(); }, kSearchTick, this);
}

void GameManager::OnEnable() {
    if (inputActionsEnabled) inputActionsEnabled(true);
}

void GameManager::OnDisable() {
    if (inputActionsEnabled) inputActionsEnabled(false);
}

// Profiles are shared and may outlive the manager, so the grant subscription is cut here
// explicitly. Resetting the weak pointer turns the destructor's own attempt into a no-op; that one
// serves a manager destroyed without passing through here.
void GameManager::OnDestroy() {
    subscriptions_.Clear();
    questSubscription_.Reset();
    if (auto listener = itemListener_.lock()) listener->Unsubscribe();
    itemListener_.reset();
}

// --- each frame ----------------------------------------------------------------------

void GameManager::ShowWaiting(bool show) {
    if (Platform::GameObject* w = waitingProgress.get()) w->SetActive(show);
}

void GameManager::Update() {
    if (!Constants::saveDataUser && Constants::menuState == MenuState::Main)
        ShowWaiting(!(isReadyUser && isConnected));

    // Both lists are indexed in parallel, so equal sizes are required before ValidateUsers runs.
    // Equality alone proves nothing after a reload, when both are empty; userCount and
    // isGetAllUsers hold the gate shut until the load has reported.
    if (gameSettings.userCount != -1 && gameSettings.isGetAllUsers && users.size() == usersReady.size()) {
        ValidateUsers();
        if (!userXsollaId.empty()) {
            // all_of is true for an empty range, hence the separate emptiness test. An empty list
            // still goes on to the lookup below, which then registers a new profile.
            const bool allReady =
                !usersReady.empty() && std::all_of(usersReady.begin(), usersReady.end(), [](bool r) { return r; });
            // This test precedes the lookup, so a profile picked by OnCheckThisUser in this frame
            // can make the session ready on the next Update at the earliest.
            if (allReady && !isReadyUser && thisUser && !thisUser->userIdXsolla.empty() && !thisUser->userIndex.empty()) {
                isReadyUser = true;
                if (Platform::Component* driver = sceneManager.get()) driver->SetEnabled(true);
                // Only users is reordered. usersReady needs no matching change because all its
                // flags are true at this point.
                std::stable_sort(users.begin(), users.end(),
                                 [](const auto& a, const auto& b) { return a->intIndex < b->intIndex; });
            }
            if (!isCheckUser) {
                if (!registrationPending_) OnCheckThisUser();
            } else {
                UpdateRewardAds();
            }
        }
    } else if (!services && isReadyUser) {
        // A profile handed over by the assembly, with no store behind it.
        UpdateRewardAds();
    }

    if (isReadyUser && !checkVersionGame) {
        // Latched before the comparison, so a version mismatch switches the menu once instead of
        // on each frame.
        checkVersionGame = true;
        if (gameSettings.versionGame != versionGame) {
            Constants::SetMenuState(MenuState::UpdateGame, true);
            ShowWaiting(false);
        }
    }

    if (closeGame && Constants::menuState == MenuState::Authorization) {
        // Cleared before scheduling; otherwise each frame during the delay would queue another
        // Quit.
        closeGame = false;
        scene().Invoke([this] { Quit(); }, kQuitDelay, this);
    }
}

// Marks the profiles whose account id and index are both present and whose index parses as a
// number; an index such as "abc" gives -1 and leaves the flag false. While a flag is false, the
// pass repeats on each call and rebuilds usersName from empty, so names do not pile up. Once all
// are true, it returns at once and leaves the names alone.
void GameManager::ValidateUsers() {
    if (std::all_of(usersReady.begin(), usersReady.end(), [](bool r) { return r; })) return;
    Constants::usersName.clear();
    for (std::size_t i = 0; i < users.size(); ++i) {
        DB::DB_User& user = *users[i];
        user.intIndex = DB::DB_User::ParseIndex(user.userIndex);
        if (!user.userIdXsolla.empty() && !user.userIndex.empty() && user.intIndex != -1) {
            usersReady[i] = true;
            Constants::usersName.push_back(user.userName);
        }
    }
}

// Keeps rewardAds the opposite of the driver's GetShowAds. If both are true, they agree, so
// rewardAds becomes false and the event carries false; the next call finds them different and
// raises nothing. Premium days settle the value before the driver is asked.
void GameManager::UpdateRewardAds() {
    if (thisUser && thisUser->premiumDays > 0) {
        rewardAds = true;
        return;
    }
    auto* driver = dynamic_cast<ISceneDriver*>(sceneManager.get());
    if (driver && rewardAds == driver->GetShowAds()) {
        rewardAds = !driver->GetShowAds();
        OnChangeRewardAds_Event.Raise(rewardAds);
    }
}

// --- current user, lookup and registration ----------------------------------------------

void GameManager::SetCurrentUser(std::shared_ptr<DB::DB_User> newUser) {
    if (!newUser) return;
    thisUser = std::move(newUser);
    const std::shared_ptr<DB::DB_User> current = thisUser;
    OnChgangeCurrentUserEvent.Raise(current);
    Constants::SetLanguage(current->language);
    isCheckUser = true;
}

void GameManager::OnSetupUser(const std::shared_ptr<DB::DB_User>& curUser) {
    questSubscription_.Reset();
    auto previous = itemListener_.lock();
    // An empty account id means signed out: the old profile stops taking grants and the new one is
    // left unconnected. SaveUser relies on this by clearing the id before it installs its
    // placeholder.
    if (userXsollaId.empty()) {
        if (previous) previous->Unsubscribe();
        itemListener_.reset();
        return;
    }
    if (!curUser) return;
    // Subscribed before SetupUser, so a quest event raised during that call would still be heard.
    questSubscription_ = curUser->OnSetupQuestion_Event.Subscribe(
        [this](const std::vector<DB::DB_User_Question>& q) { SubQuestionUser(q); });
    if (services) curUser->SetupUser(*services, *curUser, URL_DB);
    // Skipped when the same profile is set again: its existing grant subscription stays, and the
    // Subscription call that follows does nothing.
    if (previous && previous != curUser) previous->Unsubscribe();
    if (services) curUser->Subscription(OnGetterUserItem_Event, *services);
    itemListener_ = curUser;
}

// Expects a non-empty userXsollaId, which Update checks; an empty one would match a profile that
// has no account. registrationPending_ stays set until ReInstallationDB, so the frames in between
// do not request a second profile.
void GameManager::OnCheckThisUser() {
    for (const auto& user : users) {
        if (user->userIdXsolla == userXsollaId) {
            SetCurrentUser(user);
            return;
        }
    }
    if (!services || registrationPending_) return;
    registrationPending_ = true;
    gameSettings.NewUser(*services, URL_DB, userXsollaId);
}

// record must not be null when services and thisUser are both set, because it is dereferenced.
// Without either of them the reload is still scheduled, which is what clears registrationPending_.
void GameManager::RegistrationUser(std::shared_ptr<DB::DB_User> record, const std::string& newID,
                                   const std::string& accountId) {
    // The reload follows the store's answer: made, or refused because the
    // index was taken (by another device of this account, say); either way
    // the reload finds what the store holds.
    auto reload = [this, alive = std::weak_ptr<char>(alive_)](bool) {
        if (alive.expired()) return;
        scene().Invoke([this] { ReInstallationDB(); }, kReloadDelay, this);
    };
    if (services && thisUser)
        thisUser->RegistrationUser(*services, URL_DB, *record, newID, accountId, Constants::userName, reload);
    else
        reload(false);
}

// Returns the session to its state before loading. Lists, flags and userCount are reset before
// InstallationDB starts, so that Update cannot work on a mix of old and new profiles.
void GameManager::ReInstallationDB() {
    registrationPending_ = false;
    isCheckUser = false;
    gameSettings.isGetAllUsers = false;
    gameSettings.userCount = -1;
    users.clear();
    usersReady.clear();
    if (services) gameSettings.InstallationDB(*services, URL_DB);
}

// --- search and battle start ---------------------------------------------------------------

void GameManager::StartSearchGame() {
    if (searchGameTimer >= 0 && netWorkManager && netWorkManager->CountOfPlayers() > 1) {
        searchGame = true;
        searchGameTimer = searchGameTimerStart;
        Constants::StartSearchGame();
        return;
    }
    searchGame = false;
    Debug("Запуск игры в соло");
    if (gameStarter) gameStarter->StartSoloGame();
}

// Time counts only while a search is on, the starter is idle and the client is in a room. The
// re-arm sits outside that condition, so the countdown resumes when they hold again.
void GameManager::SearchTick() {
    if (searchGame && gameStarter && gameStarter->BattleIdle() && netWorkManager && netWorkManager->InRoom())
        --searchGameTimer;
    scene().Invoke([this] { SearchTick(); }, kSearchTick, this);
}

void GameManager::OnStartGame() {
    // Zero rather than a negative value, so a later StartSearchGame may search online again.
    searchGameTimer = 0;
    // Spent before the save, so that the stored profile carries the reduced supply. Demo sessions
    // skip the save because SaveUser would treat it as a log-out.
    if (thisUser) thisUser->SpendSupply();
    if (isReadyUser && !demoUser) SaveUser(false);
    Constants::SetMenuState(MenuState::GameMenu, true);
    Debug("Запуск сцены");
}

// --- saving and logging out ------------------------------------------------------------------

void GameManager::SaveUser(bool logout) {
    // Captured by value, so the late callback acts on what was decided here. A refused save
    // changes the log line but not the follow-up: leaving still ends in EndLogout, and exitGame
    // still quits.
    const bool leaving = logout || demoUser;
    // The save counts only once the store took it; the log-out completion and
    // quitting wait for that answer, and a refused save is reported as such.
    auto answered = [this, alive = std::weak_ptr<char>(alive_), leaving](bool ok) {
        if (alive.expired()) return;
        if (ok) Debug("Данные пользователя сохранены");
        else Platform::Log::Warning("The store did not take the profile save");
        if (leaving) scene().Invoke([this] { EndLogout(); }, kLogoutDelay, this);
        else if (Constants::exitGame) scene().Invoke([this] { Quit(); }, kLogoutDelay, this);
    };
    // Must come before the block below, which replaces thisUser with a blank profile. With nothing
    // to write, the callback runs at once, but its follow-up is still delayed.
    if (thisUser && services) thisUser->SaveUserDB(*services, URL_DB, demoUser, answered);
    else answered(true);
    if (leaving) {
        isAuth = false;
        isReadyUser = false;
        userXsollaId.clear();
        auto placeholder = std::make_shared<DB::DB_User>();
        // SetCurrentUser applies the profile's language globally, so a default of 0 here would
        // change the language on log-out.
        placeholder->language = Constants::language;
        SetCurrentUser(std::move(placeholder));
        // The next sign-in looks its profile up again.
        isCheckUser = false;
        Constants::SaveData(false, false);
        Debug("Выход из аккаунта");
    }
}

void GameManager::EndLogout() {
    if (demoUser) {
        Quit();
        return;
    }
    ShowWaiting(false);
}

void GameManager::Quit() {
    if (quitApplication) quitApplication();
}

void GameManager::AddBattleCount(bool victory, bool addSupply) {
    if (thisUser) thisUser->AddBattleCount(victory, addSupply);
}

void GameManager::SetupSelectRace(std::int32_t numberRace) {
    if (thisUser) thisUser->OnSelectRace(numberRace);
}

void GameManager::ChangeLanguage(std::int32_t newLanguage) {
    if (thisUser) thisUser->language = newLanguage;
    Constants::SetLanguage(newLanguage);
}

void GameManager::VisibleCursor(bool isVisible) {
    if (!cursor) return;
    cursor->visible = isVisible;
    cursor->lockState = isVisible ? Platform::CursorLockMode::None : Platform::CursorLockMode::Locked;
}

// --- demo account and administrator ------------------------------------------------------------

void GameManager::OnAuthDataDemoUser(const std::string& name, const std::string& password) {
    if (name.empty() && password.empty()) return;
    demoUser = true;
    Constants::GetDemoUserData(name, password);
}

bool GameManager::UserAdmin() const {
    // An unset administrator id must not match a profile without an account.
    return !adminName.empty() && thisUser && thisUser->userIdXsolla == adminName;
}

void GameManager::OnWipe() {
    if (!UserAdmin() || !services) return;
    // Covers the whole loaded list, including the administrator's own profile when it was picked
    // from there.
    for (const auto& user : users) user->Wipe(*services, URL_DB);
}

// --- ads, items, messages, quests -------------------------------------------------------------

void GameManager::OnChangeRewardAds(bool value) {
    if (value == rewardAds) return;
    rewardAds = value;
    OnChangeRewardAds_Event.Raise(value);
}

// Folds count uses into one grant and raises a single event, which the current profile's
// subscription receives. With a count of 0 or no items, the event still goes out with a default
// grant.
void GameManager::UsedUserItem(const std::string& id, std::int32_t count) {
    GetterUserItem grant;
    if (items)
        for (std::int32_t i = 0; i < count; ++i) {
            const GetterUserItem one = items->GetUserItem(id);
            grant.SetUserItem(one.unitsGetUserItem, one.typeGetUserItem);
        }
    OnGetterUserItem_Event.Raise(grant);
    Debug("Активированно " + std::string(ItemTypeName(grant.typeGetUserItem)) + " " +
          std::to_string(grant.unitsGetUserItem));
}

void GameManager::OnFindeTextMessage(TypeTextMessage typeMessage) {
    OnFindeTextMessage_Event.Raise(typeMessage);
    if (textMessage) textMessage->GetFindeMessage(static_cast<std::int32_t>(typeMessage));
}

void GameManager::SetTextMessage(const Text_Message& message) {
    curTextMessage = message;
    OnSetCurrentTM.Raise(curTextMessage);
}

void GameManager::SubQuestionUser(const std::vector<DB::DB_User_Question>&) {
    Debug("Получение заданий");
    if (questions) questions->SetDataQuestions();
}

// Ignores the counts it is passed and reads fresh ones. One shortfall is enough: a limit of
// (3,1,1) against (3,0,1) held schedules a recheck because of y. The delay keeps a recheck that
// raises CountEvent again from recursing.
void GameManager::CheckQuestions(Vector3Int) {
    if (!questions) return;
    const Vector3Int limit = questions->GetQuestionsLimit();
    const Vector3Int held = questions->GetCurrentQuestionsCount();
    if (limit.x > held.x || limit.y > held.y || limit.z > held.z)
        scene().Invoke([this] { ReCheckQuestions(); }, kQuestRecheckDelay, this);
}

void GameManager::ReCheckQuestions() {
    if (questions) questions->CheckQuestions();
}

// Cuts at the last dash, so "a-b-c" gives "a-b" and text without a dash comes back whole. Update
// compares the full string instead.
std::string GameManager::GetVersionGame() const {
    const auto dash = versionGame.rfind('-');
    return dash == std::string::npos ? versionGame : versionGame.substr(0, dash);
}

}  // namespace Tarnwick
