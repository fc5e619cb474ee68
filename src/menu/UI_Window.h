#pragma once
// The generic dialog window: optional icon, title and message, an apply and
// a cancel button, and the Enter and Cancel keys mapped onto those buttons.
//
// While the window is enabled and shown (OnEnable .. OnDisable) it is busy if
// it has either button, each key raises that button's click event, and Apply
// and Cancel listen to the buttons. The scene's own bindings of the buttons
// (closing the window, ...) belong to the screen that builds the window.
#include <string>

#include "account/GameManager.h"
#include "account/Text_Message.h"
#include "platform/Event.h"
#include "platform/Ref.h"
#include "platform/Widgets.h"

namespace Tarnwick::UI {

class UI_Window : public Platform::Component {
public:
    // Set only while the window confirms an ability choice of the main menu.
    Platform::Ref<GameManager> gameManager;
    Platform::Ref<Platform::Image> iconWindow;
    Platform::Ref<Platform::GameObject> imageWindow;
    Platform::Ref<Platform::Text> nameWindow;
    Platform::Ref<Platform::Text> messageWindow;
    Platform::Ref<Platform::Button> applyButton;
    Platform::Ref<Platform::Button> cancelButton;
    TypeTextMessage curTypeText = TypeTextMessage::none;

    bool onBusy() const { return onBusy_; }

    // Fills and shows the window. An empty icon hides the icon holder; a null
    // title or message disables that text.
    void InstallWindow(TypeTextMessage typeText, const std::string& icon, const LanguageTexts* namesWindow,
                       const LanguageTexts* messagesWindow);
    void Apply();
    void Cancel();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    // Clears the pending ability choice of the main menu the window was given.
    void ReleaseAbilityChoice();

    bool onBusy_ = false;
    Platform::Subscriptions keys_;
    Platform::Subscriptions listeners_;
};

}  // namespace Tarnwick::UI
