#pragma once
// The operations scene buttons are bound to: go to a menu state, change the
// language, save and log out (optionally quitting), and open the account
// service's password-reset page.
#include <cstdint>
#include <functional>
#include <string>

#include "account/GameManager.h"
#include "platform/Ref.h"

namespace Tarnwick::UI {

class UI_Button_Main : public Platform::Component {
public:
    // Looked up each frame (the scene object "GameManager") while missing.
    Platform::Ref<GameManager> gameManager;

    // The account service's settings: its password-reset page and the system
    // browser that opens it. Unset, the page is not opened.
    std::string passwordResetPage;
    std::function<void(const std::string&)> openBrowser;

    // A battle (the GameMenu state) spends one supply first.
    void OnNextScene(std::int32_t nextScene);
    void OnChangeLanguage(std::int32_t newLanguage);
    void OnSaveUser(bool exitGame);
    void OnResetPasworldWEB();

protected:
    void Update() override;

private:
    GameManager* Manager();
};

}  // namespace Tarnwick::UI
