#pragma once
// The menu frame: shows exactly the bar controls of the hub's menu type, keeps
// the live bar texts, runs the play area and the search timer, and owns the
// exit, logout, pause, settings and message windows and which of them takes
// the keyboard.
//
// Lifecycle:
//   Awake   click listeners, hub button registrations, every subscription,
//           the version line in English
//   Start   every managed control hidden, the bar out of the canvas
//   Update  debug text, sign-in screens close stray windows, the settings
//           window of the platform, counters and the play area while the user
//           is ready, window tracking, the ads button on phones
//   OnDestroy  every subscription withdrawn
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "account/Constants.h"
#include "account/DB_User.h"
#include "account/GameManager.h"
#include "account/Text_Message.h"
#include "menu/ISettings.h"
#include "menu/UI_Window.h"
#include "platform/Event.h"
#include "platform/Ref.h"
#include "platform/TransformRef.h"
#include "platform/Widgets.h"

namespace Tarnwick {
class SceneManager;
}

namespace Tarnwick::Menu {

class Menu_Buttons : public Platform::Component {
public:
    using UI_Window = UI::UI_Window;
    template <typename T>
    using Ref = Platform::Ref<T>;

    Menu_Buttons();
    ~Menu_Buttons() override;

    // Found by the object name "GameManager" when not given.
    Ref<GameManager> gameManager;
    // The interface canvas; the frame's parent when not given.
    Platform::TransformRef canvas;
    Ref<Platform::Component> lobbyManager;
    Ref<Platform::Text> debugText;
    Ref<Platform::GameObject> logoutButton;
    Ref<Platform::GameObject> logoutWindowButton;
    Ref<Platform::Text> username;
    std::array<Platform::Color, 2> userNameColors{Platform::Color::white(), Platform::Color{1, 0.84f, 0, 1}};
    Ref<Platform::Text> tmpPremiumDays;
    LanguageTexts textPremiumDays{"Premium days: ", "Премиумных дней: "};
    Ref<Platform::Text> ping;
    // Its parent is the panel shown and hidden.
    Ref<Platform::Text> supply;
    Ref<Platform::Button> settingsButton;
    Ref<Platform::Text> versionText;
    LanguageTexts textAccess{"early access - ", "ранний доступ - "};
    Ref<Platform::GameObject> wipeButton;
    Ref<Platform::Button> pausedButton;
    Ref<Platform::GameObject> languageAuthMenu;
    Ref<Platform::Button> closeWindowButton;
    Ref<Platform::Button> exitGameButton;
    Ref<Platform::GameObject> inventoryButton;
    Ref<Platform::GameObject> statisticButton;
    Ref<Platform::GameObject> demoUserButton;
    Ref<Platform::Button> playActiveButton;
    Ref<Platform::GameObject> playDisactiveButton;
    Ref<Platform::Button> adsButton;
    bool showButtonAds = false;
    Ref<Platform::Button> questionsButton;
    Ref<Platform::GameObject> searchPlayers;
    Ref<Platform::Text> timerSearchPlayers;
    Ref<Platform::Text> usersOnlineCount;
    LanguageTexts userOnlineText{"Online: ", "В сети: "};
    Ref<Platform::Text> createRoomCount;
    LanguageTexts createRoomText{"Rooms: ", "Комнат: "};
    Ref<UI_Window> pausedWindow;
    Ref<UI_Window> logoutWindow;
    Ref<UI_Window> exitGameWindow;
    Ref<UI_Window> settingsWindowPC;
    Ref<UI_Window> settingsWindowMobile;
    // Created with the frame; without one the settings button shows the
    // platform's settings window as it is.
    std::unique_ptr<UI::ISettings> settings;
    Ref<UI_Window> messageWindow;
    std::vector<Ref<Platform::GameObject>> buttonsObjects;
    Ref<UI_Window> windowActive;

    void ChangeMenu(Oskan::TypeMenuState typeMenu);
    void ChangeUser(const std::shared_ptr<DB::DB_User>& user);
    void OnChangeLanguage(std::int32_t language);
    void ShowButtonAds(bool value);
    void GetDebug(const std::string& text);
    void SaveDataUser(bool save, bool exit);
    void OnNewItem(std::int32_t count, bool increased);
    void SendMessageWindow(const Text_Message& message);
    void InputEnter(bool value);
    void InputCancel(bool value);
    void OnShowAds();
    void OnExitWindow();
    void OnOpenSettingWindow();
    void OnCloseWindow();
    void OnPaused();
    void OnStarCerchGame();
    void OnLogoutWindow();
    void OnWipe();
    void OnActiveButton(Platform::GameObject* object, bool active);
    void DisabledButtons();
    void ActivedButtons();
    void ChangeWindow(UI_Window* window);

    // The settings window in use: the settings object's, else the platform's.
    UI_Window* SettingsWindow() const;

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    SceneManager* Driver() const;
    // Every control the frame shows and hides, in the order they are hidden.
    std::vector<Platform::GameObject*> ManagedControls() const;
    void Collect(Platform::GameObject* control);
    template <typename T>
    void Collect(const Ref<T>& control) {
        if (control) Collect(&control->gameObject());
    }
    void Collect(const Ref<Platform::GameObject>& control) { Collect(control.get()); }
    void CollectPremiumDays();
    void UpdatePlayArea(const DB::DB_User& user);
    void TrackWindows();

    Platform::Subscriptions subscriptions_;
};

}  // namespace Tarnwick::Menu
