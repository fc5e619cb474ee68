/*
 * Carries out what menu buttons ask for, mostly by passing it to the game manager. Manager finds
 * that object on demand and keeps the reference, and Update retries while it is missing. State
 * changes and saving do nothing without it, whereas the password-reset operation needs no manager.
 */
#include "menu/UI_Button_Main.h"

#include "account/Constants.h"
#include "menu/MenuCommon.h"

namespace Tarnwick::UI {

using Oskan::Constants;
using Oskan::MenuState;
using Oskan::TypeMenuState;

GameManager* UI_Button_Main::Manager() {
    if (!gameManager) gameManager = Menu::FindGameManager(scene());
    return gameManager.get();
}

void UI_Button_Main::Update() { Manager(); }

void UI_Button_Main::OnNextScene(std::int32_t nextScene) {
    GameManager* gm = Manager();
    if (!gm) return;
    const auto state = static_cast<MenuState>(nextScene);
    if (state == MenuState::GameMenu && gm->thisUser) gm->thisUser->SpendSupply();
    if (gm->isReadyUser && !gm->demoUser) gm->SaveUser(false);
    gm->ChangeMenu(state);
}

void UI_Button_Main::OnChangeLanguage(std::int32_t newLanguage) {
    // In the authorization state the language goes straight to Constants; elsewhere it goes
    // through the manager.
    if (Constants::typeMenuState == TypeMenuState::authorization) {
        Constants::SetLanguage(newLanguage);
        return;
    }
    if (GameManager* gm = Manager()) gm->ChangeLanguage(newLanguage);
}

void UI_Button_Main::OnSaveUser(bool exitGame) {
    GameManager* gm = Manager();
    if (!gm) return;
    gm->SaveUser(true);
    if (exitGame) {
        Menu::ShowWaiting(*gm, true);
        gm->closeGame = true;
    }
    Menu::BringWaitingToFront(*gm);
}

void UI_Button_Main::OnResetPasworldWEB() {
    // The page opens only with both settings present; the menu returns to authorization either
    // way.
    if (openBrowser && !passwordResetPage.empty()) openBrowser(passwordResetPage);
    Constants::SetMenuState(MenuState::Authorization, true);
}

}  // namespace Tarnwick::UI
