#pragma once
// What the menu frame asks of its settings object (UI_Settings, the settings
// panels and their window). The frame owns the object and hands it the game
// manager and, every frame, the window of the platform.
namespace Tarnwick {
class GameManager;
}

namespace Tarnwick::UI {

class UI_Window;

class ISettings {
public:
    virtual ~ISettings() = default;
    virtual void SetGameManager(GameManager* gameManager) = 0;
    // Wires the apply and cancel buttons of both windows.
    virtual void SetButton() = 0;
    // The window in use; the camera-scroll panel is shown only on desktops.
    virtual void SetWindow(UI_Window* window, bool showCameraScroll) = 0;
    virtual UI_Window* GetWindow() const = 0;
    // The next show-or-hide request is skipped.
    virtual void SetNoActiveWindow(bool value) = 0;
    // Loads the panels from the current profile and hides the window.
    virtual void InstallSetting() = 0;
    virtual void ActiveWindow(bool active) = 0;
};

}  // namespace Tarnwick::UI
