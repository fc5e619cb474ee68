/*
 * Drives a reusable dialog from filling it to acting on the answer. InstallWindow stores the
 * message type and fills the widgets, OnEnable wires keys and buttons, and OnDisable undoes the
 * wiring. A key press goes through the button's click event and so reaches Apply or Cancel the
 * same way as a mouse click. Those two then settle a pending ability choice, and Apply also
 * handles surrender according to the stored type.
 */
#include "menu/UI_Window.h"

#include "battle/SceneManager.h"
#include "battle/UI_Manager.h"
#include "input/Input_Transmitting.h"
#include "menu/MenuCommon.h"
#include "menu/Menu_Main.h"

namespace Tarnwick::UI {

using Input::Input_Transmitting;
using Menu::Lang;

namespace {
// Null texts turn the widget off and leave its old string; a later call with texts turns it on
// again.
void SetText(const Platform::Ref<Platform::Text>& text, const LanguageTexts* texts) {
    Platform::Text* t = text.get();
    if (!t) return;
    t->SetEnabled(texts != nullptr);
    if (texts) t->text = (*texts)[Lang()];
}
}  // namespace

void UI_Window::InstallWindow(TypeTextMessage typeText, const std::string& icon, const LanguageTexts* namesWindow,
                              const LanguageTexts* messagesWindow) {
    SetEnabled(true);
    curTypeText = typeText;
    if (iconWindow) {
        Menu::SetShown(imageWindow, !icon.empty());
        if (!icon.empty()) iconWindow->sprite = icon;
    }
    SetText(nameWindow, namesWindow);
    SetText(messageWindow, messagesWindow);
    gameObject().SetActive(true);
}

void UI_Window::OnEnable() {
    GameManager::Debug("Окно сообщение активно");
    if (Platform::Button* apply = applyButton.get()) {
        onBusy_ = true;
        Platform::Ref<Platform::Button> b = apply;
        // The key handler holds a Ref of its own and tests it when the key is pressed, as the
        // button may be gone by then.
        keys_.Add(Input_Transmitting::OnEnter_Event.Subscribe([b](bool) {
            if (b) b->onClick.Raise();
        }));
    }
    if (Platform::Button* cancel = cancelButton.get()) {
        onBusy_ = true;
        Platform::Ref<Platform::Button> b = cancel;
        keys_.Add(Input_Transmitting::OnCancel_Event.Subscribe([b](bool) {
            if (b) b->onClick.Raise();
        }));
    }
    if (applyButton) listeners_.Add(applyButton->onClick.Subscribe([this] { Apply(); }));
    if (cancelButton) listeners_.Add(cancelButton->onClick.Subscribe([this] { Cancel(); }));
}

void UI_Window::OnDisable() {
    GameManager::Debug("Окно сообщение не активно");
    listeners_.Clear();
    onBusy_ = false;
    keys_.Clear();
}

void UI_Window::ReleaseAbilityChoice() {
    // Clearing both references ends the choice, so a later Apply or Cancel does not act on it
    // again.
    if (GameManager* gm = gameManager.get()) gm->menuMain.reset();
    gameManager.reset();
}

void UI_Window::Apply() {
    if (GameManager* gm = gameManager.get(); gm && gm->menuMain) {
        // LearningAbility comes before the release, which clears menuMain.
        if (auto* menu = dynamic_cast<Menu::Menu_Main*>(gm->menuMain.get())) menu->LearningAbility(true);
        ReleaseAbilityChoice();
    }
    if (curTypeText == TypeTextMessage::surrender) {
        // The battle HUD gives up the player's own base, and only while a battle runs.
        if (GameManager* gm = Menu::FindGameManager(scene()))
            if (auto* sm = dynamic_cast<SceneManager*>(gm->sceneManager.get()))
                if (UI_Manager* hud = sm->uIManager.get()) hud->ConfirmSurrender();
        gameManager.reset();
    }
}

void UI_Window::Cancel() {
    if (GameManager* gm = gameManager.get(); gm && gm->menuMain) {
        gm->selectAbility = false;
        ReleaseAbilityChoice();
    }
}

}  // namespace Tarnwick::UI
