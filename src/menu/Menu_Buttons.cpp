/*
 * Drives the menu bar: which controls are visible, what the live texts say and which window has
 * the focus. Awake wires the buttons and the events of the hub, the game manager and the input,
 * and Start hides the controls. Each menu state change then runs through ChangeMenu, which hides
 * everything, collects the controls of the new state and shows them. Update refreshes the texts,
 * chooses between the play controls and tracks the open window. The bar hangs under the game
 * manager while hidden and under the canvas while shown.
 */
#include "menu/Menu_Buttons.h"

#include "battle/SceneManager.h"
#include "input/Input_Transmitting.h"
#include "menu/MenuCommon.h"

namespace Tarnwick::Menu {

using Input::Input_Transmitting;
using Oskan::Constants;
using Oskan::MenuState;
using Oskan::TypeButton;
using Oskan::TypeMenuState;
using Platform::GameObject;

namespace {
// Gives the text for the debug output in ChangeMenu. A value without a case of its own also ends
// as "none".
const char* TypeMenuName(TypeMenuState t) {
    switch (t) {
        case TypeMenuState::authorization: return "authorization";
        case TypeMenuState::mainMenu: return "mainMenu";
        case TypeMenuState::windowsMenu: return "windowsMenu";
        case TypeMenuState::gameMenu: return "gameMenu";
        case TypeMenuState::none: break;
    }
    return "none";
}

// Makes an unset reference into a null object, so the control list can be written without a check
// for each entry.
template <typename T>
GameObject* ObjectOf(const Platform::Ref<T>& r) {
    return r ? &r->gameObject() : nullptr;
}
GameObject* ObjectOf(const Platform::Ref<GameObject>& r) { return r.get(); }

// The panel is not stored anywhere, so it is found as the parent of its text. Moving the supply
// text deeper into the tree would hide a different object.
GameObject* PanelOf(const Platform::Ref<Platform::Text>& text) {
    Platform::Transform* parent = text ? text->transform().parent() : nullptr;
    return parent ? &parent->gameObject() : nullptr;
}
}  // namespace

Menu_Buttons::Menu_Buttons() = default;
Menu_Buttons::~Menu_Buttons() = default;

// Null when there is no game manager or when its scene manager is of another type. Callers then
// skip ads and treat the game as not multiplayer.
SceneManager* Menu_Buttons::Driver() const {
    GameManager* gm = gameManager.get();
    return gm ? dynamic_cast<SceneManager*>(gm->sceneManager.get()) : nullptr;
}

void Menu_Buttons::Awake() {
    if (!gameManager) gameManager = FindGameManager(scene());
    // Has to happen before Start, where DisabledButtons moves the bar under the game manager. Read
    // later, the parent would be the game manager and the bar would not return to the canvas.
    if (!canvas) canvas = transform().parent();
    GameManager* gm = gameManager.get();

    auto click = [this](const Ref<Platform::Button>& b, void (Menu_Buttons::*fn)()) {
        if (b) subscriptions_.Add(b->onClick.Subscribe([this, fn] { (this->*fn)(); }));
    };
    click(adsButton, &Menu_Buttons::OnShowAds);
    click(exitGameButton, &Menu_Buttons::OnExitWindow);
    click(settingsButton, &Menu_Buttons::OnOpenSettingWindow);
    click(closeWindowButton, &Menu_Buttons::OnCloseWindow);
    click(pausedButton, &Menu_Buttons::OnPaused);
    click(playActiveButton, &Menu_Buttons::OnStarCerchGame);

    // These three are handed to the hub so that code without access to this bar can find them by
    // type.
    Constants::SetButton(inventoryButton.get(), TypeButton::inventory);
    Constants::SetButton(logoutButton.get(), TypeButton::logout);
    Constants::SetButton(demoUserButton.get(), TypeButton::demoUser);
    if (settings) {
        settings->SetGameManager(gm);
        settings->SetButton();
    }

    // The subscriptions last until OnDestroy and not merely until the bar is disabled, so a state
    // change still reaches the bar while it is hidden.
    subscriptions_.Add(Constants::ChangeTypeMenuStateEvent.Subscribe([this](TypeMenuState t) { ChangeMenu(t); }));
    subscriptions_.Add(Constants::ChangeLanguageEvent.Subscribe([this](std::int32_t l) { OnChangeLanguage(l); }));
    subscriptions_.Add(Constants::OnSaveDataUser_Event.Subscribe([this](bool s, bool e) { SaveDataUser(s, e); }));
    subscriptions_.Add(
        Constants::OnChangeUserItemCount_Event.Subscribe([this](std::int32_t c, bool i) { OnNewItem(c, i); }));
    subscriptions_.Add(Constants::OnGetDebug_Event.Subscribe([this](const std::string& m) { GetDebug(m); }));
    // Checked once. If no game manager is found by now, user changes and messages are not heard
    // for the life of this object.
    if (gm) {
        subscriptions_.Add(
            gm->OnChgangeCurrentUserEvent.Subscribe([this](const std::shared_ptr<DB::DB_User>& u) { ChangeUser(u); }));
        subscriptions_.Add(gm->OnSetCurrentTM.Subscribe([this](const Text_Message& m) { SendMessageWindow(m); }));
    }
    subscriptions_.Add(Input_Transmitting::OnEnter_Event.Subscribe([this](bool v) { InputEnter(v); }));
    subscriptions_.Add(Input_Transmitting::OnCancel_Event.Subscribe([this](bool v) { InputCancel(v); }));
    if (SceneManager* sm = Driver())
        subscriptions_.Add(sm->OnChangeShowAds_Event.Subscribe([this](bool v) { ShowButtonAds(v); }));

    showButtonAds = false;
    windowActive.reset();
    // Fills the version text at once with the first language; ChangeLanguageEvent replaces it when
    // another one is chosen.
    OnChangeLanguage(0);
}

// Keeps the bar empty until a menu state arrives, since the controls would otherwise show as they
// were built.
void Menu_Buttons::Start() { DisabledButtons(); }

void Menu_Buttons::OnDestroy() { subscriptions_.Clear(); }

// --- the control set -------------------------------------------------------------------

std::vector<GameObject*> Menu_Buttons::ManagedControls() const {
    // Everything that ChangeMenu can collect has to be listed here as well, or it would stay
    // visible after leaving its state. The play controls and the search panel are listed although
    // UpdatePlayArea shows them. Unset controls give null entries.
    return {logoutButton.get(),
            ObjectOf(logoutWindowButton),
            ObjectOf(username),
            ObjectOf(ping),
            PanelOf(supply),
            ObjectOf(settingsButton),
            wipeButton.get(),
            ObjectOf(pausedButton),
            ObjectOf(tmpPremiumDays),
            languageAuthMenu.get(),
            ObjectOf(versionText),
            ObjectOf(exitGameButton),
            inventoryButton.get(),
            statisticButton.get(),
            demoUserButton.get(),
            ObjectOf(playActiveButton),
            playDisactiveButton.get(),
            ObjectOf(adsButton),
            ObjectOf(closeWindowButton),
            searchPlayers.get(),
            ObjectOf(usersOnlineCount),
            ObjectOf(createRoomCount)};
}

void Menu_Buttons::DisabledButtons() {
    for (GameObject* o : ManagedControls()) SetShown(o, false);
    if (GameManager* gm = gameManager.get()) transform().SetParent(&gm->transform(), false);
    // Emptied so that the next state starts from nothing; leftovers would come back with the next
    // ActivedButtons.
    buttonsObjects.clear();
}

void Menu_Buttons::ActivedButtons() {
    for (auto& o : buttonsObjects) SetShown(o, true);
    if (Platform::Transform* c = canvas.get()) transform().SetParent(c, false);
}

// Only notes the control; it becomes visible in ActivedButtons. Null is dropped, so optional
// controls need no check at the call.
void Menu_Buttons::Collect(GameObject* control) {
    if (control) buttonsObjects.emplace_back(control);
}

void Menu_Buttons::CollectPremiumDays() {
    GameManager* gm = gameManager.get();
    // The label appears for premium users alone: 5 days give the prefix in the current language
    // followed by 5, while 0 days leave the label hidden.
    if (!gm || !gm->thisUser || gm->thisUser->premiumDays <= 0) return;
    if (tmpPremiumDays) tmpPremiumDays->text = textPremiumDays[Lang()] + std::to_string(gm->thisUser->premiumDays);
    Collect(tmpPremiumDays);
}

void Menu_Buttons::ChangeMenu(TypeMenuState typeMenu) {
    DisabledButtons();
    GameManager::Debug(TypeMenuName(typeMenu));
    // Read once per change. A demo user gets neither the inventory nor the log-out button.
    const bool demo = Constants::demoUser;
    switch (typeMenu) {
        case TypeMenuState::authorization:
            Collect(exitGameButton);
            Collect(demoUserButton);
            Collect(languageAuthMenu);
            break;
        case TypeMenuState::mainMenu:
            // In the frame of BuildFrame this is the Apply button inside the log-out window, so it
            // stays out of sight until that window opens.
            Collect(logoutButton);
            Collect(exitGameButton);
            if (!demo) Collect(inventoryButton);
            Collect(statisticButton);
            if (showButtonAds) Collect(adsButton);
            Collect(usersOnlineCount);
            Collect(createRoomCount);
            Collect(versionText);
            if (!demo) Collect(logoutWindowButton);
            Collect(username);
            Collect(ping);
            Collect(PanelOf(supply));
            Collect(settingsButton);
            CollectPremiumDays();
            break;
        case TypeMenuState::windowsMenu:
            // A page does not offer the button that leads to itself: the inventory shows
            // statistics, the battle pass shows both, and other pages show the inventory.
            if (Constants::menuState == MenuState::Inventory) {
                Collect(statisticButton);
            } else {
                if (!demo) Collect(inventoryButton);
                if (Constants::menuState == MenuState::Battlepass) Collect(statisticButton);
            }
            if (showButtonAds) Collect(adsButton);
            Collect(closeWindowButton);
            Collect(PanelOf(supply));
            Collect(settingsButton);
            Collect(exitGameButton);
            break;
        case TypeMenuState::gameMenu: {
            const SceneManager* sm = Driver();
            // A multiplayer match gets the ping and no pause button, because OnPaused stops the
            // local time only. Without a driver the pause button is shown.
            if (sm && sm->typeGame == TypeGame::multyPlayer)
                Collect(ping);
            else
                Collect(pausedButton);
            Collect(settingsButton);
            break;
        }
        case TypeMenuState::none:
            // Nothing is shown, and the bar stays out of the canvas.
            return;
    }
    ActivedButtons();
}

// --- each frame ------------------------------------------------------------------------

UI::UI_Window* Menu_Buttons::SettingsWindow() const {
    // The settings component, when present, decides which window counts, even if it returns null.
    // The platform choice is the fallback.
    if (settings) return settings->GetWindow();
    return (Constants::mobilePlatform ? settingsWindowMobile : settingsWindowPC).get();
}

void Menu_Buttons::Update() {
    SetShown(debugText, Constants::debugerConstant);

    // Closes a window left open from an earlier state when the user is back at authorization. The
    // exit window is spared because its button is offered there.
    if (Constants::typeMenuState == TypeMenuState::authorization && windowActive && windowActive != exitGameWindow)
        SetShown(windowActive, false);

    if (settings)
        settings->SetWindow((Constants::mobilePlatform ? settingsWindowMobile : settingsWindowPC).get(),
                            !Constants::mobilePlatform);

    GameManager* gm = gameManager.get();
    // The counters and play controls need a loaded user; until then they keep what they last
    // showed.
    if (gm && gm->isReadyUser && gm->thisUser) {
        if (gm->isConnected && lobbyManager) lobbyManager->SetEnabled(true);
        const DB::DB_User& user = *gm->thisUser;
        if (supply) supply->text = std::to_string(user.GetSupply());
        const INetWorkManager* net = gm->netWorkManager;
        if (usersOnlineCount)
            usersOnlineCount->text = userOnlineText[Lang()] + std::to_string(net ? net->CountOfPlayers() : 0);
        if (createRoomCount)
            createRoomCount->text = createRoomText[Lang()] + std::to_string(net ? net->CountOfRooms() : 0);
        if (Constants::typeMenuState == TypeMenuState::mainMenu ||
            Constants::typeMenuState == TypeMenuState::windowsMenu)
            UpdatePlayArea(user);
    }

    TrackWindows();

    if (Constants::mobilePlatform && Constants::typeMenuState == TypeMenuState::mainMenu)
        SetShown(adsButton, showButtonAds);
}

// The caller has checked the game manager. The cases go by priority: a running search shows the
// timer, being in a room hides both play buttons, and otherwise the supply decides. A supply of 1
// shows the active button, 0 the disabled one.
void Menu_Buttons::UpdatePlayArea(const DB::DB_User& user) {
    GameManager& gm = *gameManager;
    if (gm.searchGame) {
        SetShown(playActiveButton, false);
        SetShown(playDisactiveButton, false);
        SetShown(searchPlayers, true);
        if (timerSearchPlayers) timerSearchPlayers->text = std::to_string(gm.searchGameTimer);
        return;
    }
    SetShown(searchPlayers, false);
    if (gm.netWorkManager && gm.netWorkManager->InRoom()) {
        SetShown(playActiveButton, false);
        SetShown(playDisactiveButton, false);
        return;
    }
    const bool noSupply = user.GetSupply() <= 0;
    SetShown(playActiveButton, !noSupply);
    SetShown(playDisactiveButton, noSupply);
}

// Later checks win, so with the exit and log-out windows both open the log-out window is chosen,
// and an open settings window beats the rest. When nothing is open, windowActive keeps the last
// window.
void Menu_Buttons::TrackWindows() {
    UI_Window* candidate = nullptr;
    if (Shown(exitGameWindow)) candidate = exitGameWindow.get();
    if (Shown(logoutWindow)) candidate = logoutWindow.get();
    if (UI_Window* s = SettingsWindow(); s && Shown(&s->gameObject()))
        candidate = s;
    else if (Shown(pausedWindow))
        candidate = pausedWindow.get();
    if (candidate && candidate != windowActive.get()) ChangeWindow(candidate);
}

void Menu_Buttons::ChangeWindow(UI_Window* window) {
    if (!window) return;
    // This switches the window component and not its object, so the old window stays visible but
    // no longer runs beside the new one.
    if (UI_Window* old = windowActive.get()) old->SetEnabled(false);
    windowActive = window;
    window->SetEnabled(true);
}

// --- live texts ------------------------------------------------------------------------

void Menu_Buttons::ChangeUser(const std::shared_ptr<DB::DB_User>& user) {
    if (settings) {
        settings->SetNoActiveWindow(true);
        settings->InstallSetting();
    }
    const bool premium = user && user->premiumDays > 0;
    if (premium) {
        SetShown(tmpPremiumDays, true);
        if (tmpPremiumDays) tmpPremiumDays->text = textPremiumDays[Lang()] + std::to_string(user->premiumDays);
    }
    if (username) {
        username->color = userNameColors[premium ? 1 : 0];
        username->text = Constants::userName;
    }
}

void Menu_Buttons::OnChangeLanguage(std::int32_t language) {
    // Any number other than 1 falls back to the first text, so an unexpected language cannot index
    // past the pair.
    const std::size_t l = language == 1 ? 1u : 0u;
    GameManager* gm = gameManager.get();
    if (versionText) versionText->text = textAccess[l] + (gm ? gm->GetVersionGame() : std::string());
    if (gm && gm->thisUser && tmpPremiumDays)
        tmpPremiumDays->text = textPremiumDays[l] + std::to_string(gm->thisUser->premiumDays);
}

// Stores the wish only. It takes effect at the next menu change, or on the next frame in the
// mobile main menu, where Update applies it.
void Menu_Buttons::ShowButtonAds(bool value) { showButtonAds = value && Constants::mobilePlatform; }

void Menu_Buttons::GetDebug(const std::string& text) {
    if (debugText) debugText->text = text;
}

// --- windows and messages --------------------------------------------------------------

void Menu_Buttons::SaveDataUser(bool save, bool exit) {
    // Without a save request nothing happens, even when exit is set.
    if (!save) return;
    SetShown(exitGameWindow, false);
    GameManager* gm = gameManager.get();
    if (!gm) return;
    // A user that is not ready is not written, yet the waiting window still appears. On exit
    // SaveUser receives false.
    if (gm->isReadyUser) gm->SaveUser(!exit);
    ShowWaiting(*gm, true);
    BringWaitingToFront(*gm);
}

void Menu_Buttons::OnNewItem(std::int32_t /*count*/, bool increased) {
    GameManager* gm = gameManager.get();
    if (!gm || !gm->thisUser) return;
    // Going from 3 stored items to 5 in the main menu gives one message. The new count is stored
    // in any case, so items gained elsewhere do not bring a late message.
    if (increased && !WaitingShown(*gm) && Constants::typeMenuState == TypeMenuState::mainMenu &&
        gm->thisUser->itemsCount < Constants::userItemCount)
        gm->OnFindeTextMessage(TypeTextMessage::newItem);
    gm->thisUser->itemsCount = Constants::userItemCount;
}

void Menu_Buttons::SendMessageWindow(const Text_Message& message) {
    UI_Window* window = messageWindow.get();
    if (!window) return;
    // An ability choice takes its icon and texts from the game manager; other messages bring their
    // own. In both cases the pointers passed on lead to local copies and are valid only until this
    // method returns.
    if (message.idMessage != static_cast<std::int32_t>(TypeTextMessage::selectAbility)) {
        const Text_Message m = message;
        window->InstallWindow(static_cast<TypeTextMessage>(m.idMessage), m.iconMessage, &m.nameMessage, &m.message);
        return;
    }
    GameManager* gm = gameManager.get();
    if (!gm) return;
    const LanguageTexts names = gm->abillytySelectNames, descriptions = gm->abillytySelectDescriptions;
    window->InstallWindow(TypeTextMessage::none, gm->abillytySelectIcon, &names, &descriptions);
    window->gameManager = gm;
}

// A visible play button already implies supply, no running search and no room, as UpdatePlayArea
// arranges. What remains is to keep Enter from starting a search behind a busy window, a message
// or an ability choice.
void Menu_Buttons::InputEnter(bool) {
    GameManager* gm = gameManager.get();
    if (!gm || !Shown(playActiveButton)) return;
    if (windowActive && windowActive->onBusy()) return;
    if (Shown(messageWindow)) return;
    if (!gm->selectAbility) gm->StartSearchGame();
}

// In a match it toggles the pause. On a menu page it goes back to the main menu unless the current
// window is busy. Other states ignore it.
void Menu_Buttons::InputCancel(bool) {
    if (Constants::typeMenuState == TypeMenuState::gameMenu) {
        OnPaused();
    } else if (Constants::typeMenuState == TypeMenuState::windowsMenu) {
        if (!(windowActive && windowActive->onBusy())) OnCloseWindow();
    }
}

void Menu_Buttons::OnShowAds() {
    if (SceneManager* sm = Driver()) sm->StartAds(SceneManager::kRewardedPlacement);
    SetShown(adsButton, false);
}

void Menu_Buttons::OnExitWindow() { SetShown(exitGameWindow, true); }

void Menu_Buttons::OnOpenSettingWindow() {
    if (settings) {
        // The stored settings are installed before the window opens, so it shows current values.
        settings->InstallSetting();
        settings->ActiveWindow(true);
        return;
    }
    if (UI_Window* w = SettingsWindow()) w->gameObject().SetActive(true);
}

// Requests the state change only; the controls follow when ChangeTypeMenuStateEvent reaches
// ChangeMenu.
void Menu_Buttons::OnCloseWindow() { Constants::SetMenuState(MenuState::Main, true); }

// Toggles by what is visible now, so the pause button, the cancel input and the Apply button of
// the window can share it. Without a pause window the time scale is left alone, since there would
// be no way shown to resume.
void Menu_Buttons::OnPaused() {
    if (!pausedWindow) return;
    const bool show = !Shown(pausedWindow);
    SetShown(pausedWindow, show);
    scene().time.timeScale = show ? 0.0f : 1.0f;
}

void Menu_Buttons::OnStarCerchGame() {
    if (GameManager* gm = gameManager.get()) gm->StartSearchGame();
}

// Opens the question only; the log-out itself hangs on the Apply button of that window.
void Menu_Buttons::OnLogoutWindow() { SetShown(logoutWindow, true); }

void Menu_Buttons::OnWipe() {
    if (GameManager* gm = gameManager.get()) gm->OnWipe();
}

void Menu_Buttons::OnActiveButton(GameObject* object, bool active) { SetShown(object, active); }

}  // namespace Tarnwick::Menu
