#pragma once
// Designer data of the menu screens (data/menu.json): where each control of
// the menu frame, the main menu, the unit statistics window and the showcase
// sits on the 1920 × 1080 canvas, its texts in both languages, and the
// showcase's pose and render textures.
// (Kept apart from the widget headers: the data reader's Text names something else.)
#include <array>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "account/Text_Message.h"
#include "platform/Camera.h"
#include "platform/Math.h"

namespace Tarnwick::Menu {

struct ControlLayout {
    Platform::Vec2 position;
    Platform::Vec2 size{100, 30};
    // Both empty: the control has no label.
    LanguageTexts text{"", ""};
    int fontSize = 18;
    bool HasText() const { return !text[0].empty() || !text[1].empty(); }
};

// A dialog window: its area and texts; the builder places title, message,
// icon and buttons inside the area. An empty button label means no button.
struct WindowLayout {
    ControlLayout panel;
    LanguageTexts title{"", ""};
    LanguageTexts message{"", ""};
    LanguageTexts apply{"", ""};
    LanguageTexts cancel{"", ""};
    bool icon = false;
};

// A row of buttons: the first at origin, each next one step further.
struct ButtonRowLayout {
    Platform::Vec2 origin;
    Platform::Vec2 size{150, 100};
    Platform::Vec2 step{160, 0};
    Platform::Vec2 At(int i) const { return origin + step * static_cast<float>(i); }
};

struct MenuLayout {
    struct Frame {
        std::array<Platform::Color, 2> userNameColors{Platform::Color::white(), Platform::Color{1, 0.84f, 0, 1}};
        std::map<std::string, ControlLayout> controls;
        std::map<std::string, WindowLayout> windows;
        const ControlLayout& Control(const std::string& name) const { return controls.at(name); }
        const WindowLayout& Window(const std::string& name) const { return windows.at(name); }
    } frame;

    struct Main {
        int sortingOrder = -1;
        ButtonRowLayout raceButtons;
        ButtonRowLayout unitButtons;
        ControlLayout showcasePicture;
        ControlLayout abilityPanel;
        ButtonRowLayout abilityButtons;
        WindowLayout nicknameWindow;
        int nicknameCharacterLimit = 16;
        // Configuration: accounts whose menu stays behind the waiting indicator.
        std::string testAccountNickname;
        std::string demoAccountNickname;
    } mainMenu;

    struct Stats {
        ControlLayout panel;
        LanguageTexts close{"", ""};
        // One line per statistic, in window order: health, attack, armor,
        // melee dodge, ranged dodge, gold price, preparation, attack speed, movement.
        std::array<LanguageTexts, 9> lineNames;
        ControlLayout improvements;
        // Improvement names by TypeImprovement number (attack 0 .. speedMove 8).
        std::array<LanguageTexts, 9> improvementNames;
    } stats;

    struct Showcase {
        Platform::Vec3 position{0, -500, 0};
        float freeSpeedRotation = 20;
        Platform::Vec3 cameraOffset{0, 1.2f, -4};
        float cameraFieldOfView = 35;
        // By graphics level.
        std::vector<Platform::RenderTexture> renderTextures;
    } showcase;

    // The controls of the frame and the windows the loader requires.
    static const std::vector<std::string>& FrameControlNames();
    static const std::vector<std::string>& FrameWindowNames();

    // Throw Platform::DataError listing every problem ("file: path: problem").
    static MenuLayout Parse(const nlohmann::json& doc, const std::string& file);
    static MenuLayout LoadText(const std::string& text, const std::string& file);
    static MenuLayout Load(const std::string& path = DefaultPath());
    static std::string DefaultPath();
};

}  // namespace Tarnwick::Menu
