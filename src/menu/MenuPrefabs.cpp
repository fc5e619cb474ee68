/*
 * Turns the positions, sizes and texts of a MenuLayout into widget trees for the menu bar, the
 * main menu and the showcase scene. The two prefabs wrap BuildFrame and BuildMainMenu, which
 * create widgets through small helpers, store them in the fields of Menu_Buttons, Menu_Main or
 * Menu_Window_Stats, and bind clicks through a SceneBindings component on the root. Click handlers
 * hold a Ref to their target and test it when they run. Widget positions share one coordinate
 * space: a child gets its full position, not an offset from its parent.
 */
#include "menu/MenuPrefabs.h"

#include <algorithm>
#include <functional>
#include <string>

#include "account/Constants.h"
#include "account/System_Language.h"
#include "catalogue/Catalogue.h"
#include "menu/MenuCommon.h"
#include "menu/Menu_Buttons.h"
#include "menu/Menu_Improvement_List.h"
#include "menu/Menu_Main.h"
#include "menu/Menu_Window_Stats.h"
#include "menu/UI_Button_Main.h"
#include "menu/UI_Enter.h"
#include "menu/UI_RenderObject_Rotate.h"
#include "menu/UI_RenderTexture_Update.h"
#include "platform/Camera.h"
#include "platform/Navigation.h"
#include "platform/Physics.h"
#include "platform/Widgets.h"
#include "platform/account/AccountService.h"
#include "units/System_Unit.h"
#include "units/UnitTypes.h"

namespace Tarnwick::Menu {

using namespace Platform;
using Oskan::MenuState;

// BuildStatsWindow reads improvementNames with each value from 0 to kTypeImprovementCount - 1. A
// new improvement type without a name in the layout has to stop the build here, or that loop would
// read past the end of the array.
static_assert(std::tuple_size_v<decltype(MenuLayout::Stats::improvementNames)> == kTypeImprovementCount);

namespace {

// --- scene glue of the screens -------------------------------------------------------------

// The screen's own click bindings, alive as long as the screen.
class SceneBindings : public Component {
public:
    // Cleared in OnDestroy, so a handler does not outlive the screen whose pointers it captured.
    Subscriptions listeners;

    // A null button is skipped without a word, which lets callers pass on the buttons of a window
    // that may lack an Apply or a Cancel. The handler stays bound while the screen is disabled.
    template <typename Fn>
    void OnClick(Button* button, Fn fn) {
        if (button) listeners.Add(button->onClick.Subscribe(std::move(fn)));
    }

protected:
    void OnDestroy() override { listeners.Clear(); }
};

// Hides its window when one of the buttons is clicked. It listens from the
// window's OnEnable on, after the window's own Apply and Cancel, so those run
// before the window hides.
class WindowCloser : public Component {
public:
    // Filled by CloseOn and read in OnEnable. A button added while the window is already visible
    // has no effect until the window is hidden and shown again.
    std::vector<Ref<Button>> buttons;

protected:
    void OnEnable() override {
        for (auto& b : buttons)
            if (b) closing_.Add(b->onClick.Subscribe([this] { gameObject().SetActive(false); }));
    }
    // Clearing here keeps one subscription per button: without it, each showing of the window
    // would add another handler to the same click.
    void OnDisable() override { closing_.Clear(); }

private:
    Subscriptions closing_;
};

// A label that shows what its source says, refreshed after every frame.
class LiveLabel : public Component {
public:
    Ref<Text> label;
    // Runs on each frame and may outlast the object it reads from, so it has to cope with that
    // object being gone. An empty function leaves the label as it is.
    std::function<std::string()> source;

protected:
    void LateUpdate() override {
        if (label && source) label->text = source();
    }
};

// Where the rows of an improvement list start and how tall each is.
class ImprovementRows : public Component {
public:
    // In the same coordinates as the widgets themselves. ImprovementRowPlacement looks for this
    // component on the direct parent of a row, so rows have to be created right under the object
    // that carries it.
    Vec2 origin;
    float rowHeight = 34;
};

// Moves a new row of the improvement list below the rows the list holds.
class ImprovementRowPlacement : public Component {
protected:
    // Takes the row number from the rows the list already records. With two rows recorded and a
    // row height of 34, the new row moves to the origin plus 68. A row without a list above it
    // counts as the first.
    void Awake() override {
        Transform* parent = transform().parent();
        auto* rows = parent ? parent->gameObject().GetComponent<ImprovementRows>() : nullptr;
        auto* list = gameObject().GetComponentInParent<Menu_Improvement_List>();
        // Without ImprovementRows on the parent there is no origin to start from, so the row keeps
        // the position its prefab gave it.
        if (!rows) return;
        const float index = list ? static_cast<float>(list->improvementStrings.size()) : 0;
        const Vec2 offset = rows->origin + Vec2{0, rows->rowHeight * index};
        // Graphics hold their own positions, so each one has to be moved. The true argument takes
        // in inactive children too, or a text hidden at this moment would be left at the top of
        // the list.
        for (Graphic* g : gameObject().GetComponentsInChildren<Graphic>(true)) g->position += offset;
    }
};

// --- widgets ---------------------------------------------------------------------------------

// A text; with texts it follows the interface language.
Text* Label(GameObject& parent, const std::string& name, Vec2 at, Vec2 size, const LanguageTexts& texts,
            int fontSize = 18) {
    auto* t = AddWidget<Text>(parent, name, at, size);
    t->fontSize = fontSize;
    // One filled text is enough to make the label follow the language. With both empty the label
    // gets no System_Language, which suits labels whose text is written by code, such as counters
    // and live names.
    if (!texts[0].empty() || !texts[1].empty()) {
        auto* language = t->gameObject().AddComponent<System::System_Language>();
        language->texts = texts;
        language->tmpText = t;
        t->text = texts[0];
    }
    return t;
}

Text* Label(GameObject& parent, const std::string& name, const ControlLayout& c) {
    return Label(parent, name, c.position, c.size, c.text, c.fontSize);
}

Image* Panel(GameObject& parent, const std::string& name, Vec2 at, Vec2 size) {
    auto* panel = AddWidget<Image>(parent, name, at, size);
    panel->color = Color{0.08f, 0.09f, 0.12f, 0.85f};
    return panel;
}

GameObject& Panel(GameObject& parent, const std::string& name, const ControlLayout& c) {
    return Panel(parent, name, c.position, c.size)->gameObject();
}

// A button with its caption; the pointer over it counts as over the interface.
Button* MakeButton(GameObject& parent, const std::string& name, Vec2 at, Vec2 size, const LanguageTexts& caption,
                   int fontSize = 18) {
    auto* b = AddWidget<Button>(parent, name, at, size);
    // Added to each button made here, and by hand to the showcase picture and the nickname field,
    // which are built without MakeButton.
    b->gameObject().AddComponent<UI::UI_Enter>();
    // The caption is a child that covers the same rectangle as the button. Empty texts create no
    // child at all, so callers such as MakeLevelButton can lay out labels of their own.
    if (!caption[0].empty() || !caption[1].empty()) Label(b->gameObject(), "Label", at, size, caption, fontSize);
    return b;
}

Button* MakeButton(GameObject& parent, const std::string& name, const ControlLayout& c) {
    return MakeButton(parent, name, c.position, c.size, c.text, c.fontSize);
}

// Decides whether a window gets a button: a layout that leaves both texts of apply or cancel empty
// gets no such button, and the field of the window stays unset.
bool HasText(const LanguageTexts& t) { return !t[0].empty() || !t[1].empty(); }

// A dialog window laid out inside its area: icon and title on top, the
// message below, apply and cancel at the bottom. Hidden.
struct WindowParts {
    UI::UI_Window* window = nullptr;
    WindowCloser* closer = nullptr;
};
// Returns the closer beside the window because the caller decides through CloseOn which buttons
// hide it. A window without a CloseOn call stays open on click as far as this builder goes. The
// returned pointers belong to the scene.
WindowParts MakeWindow(GameObject& parent, const std::string& name, const WindowLayout& w) {
    const Vec2 p = w.panel.position, s = w.panel.size;
    Image* panel = Panel(parent, name, p, s);
    GameObject& o = panel->gameObject();
    auto* window = o.AddComponent<UI::UI_Window>();
    float titleX = 20;
    // An icon takes 64 units from x + 20, so the title moves from 20 to 100 and keeps a gap of 16.
    // The title width shrinks by the same shift, which holds the right margin at 20.
    if (w.icon) {
        GameObject* holder = o.scene().CreateGameObject("IconHolder", &o.transform());
        window->imageWindow = holder;
        window->iconWindow = AddWidget<Image>(*holder, "Icon", {p.x + 20, p.y + 20}, {64, 64});
        titleX = 100;
    }
    window->nameWindow = Label(o, "Title", {p.x + titleX, p.y + 20}, {s.x - titleX - 20, 44}, w.title, 26);
    // The message starts 96 below the top and ends 20 above the buttons, which begin 70 from the
    // bottom: 96 + 20 + 70 = 186. A panel 300 high leaves 114 for it; a very low panel still gets
    // 20.
    window->messageWindow =
        Label(o, "Message", {p.x + 20, p.y + 96}, {s.x - 40, std::max(20.0f, s.y - 186)}, w.message);
    const bool both = HasText(w.apply) && HasText(w.cancel);
    // Two buttons share the width with three gaps of 20. For a panel 400 wide each gets 170: Apply
    // spans 20 to 190 and Cancel 210 to 380. A single button takes a third of the width and is
    // centred.
    const float buttonWidth = both ? (s.x - 60) / 2 : s.x / 3;
    const float y = p.y + s.y - 70;
    if (HasText(w.apply))
        window->applyButton =
            MakeButton(o, "Apply", {both ? p.x + 20 : p.x + (s.x - buttonWidth) / 2, y}, {buttonWidth, 50}, w.apply);
    if (HasText(w.cancel))
        window->cancelButton =
            MakeButton(o, "Cancel", {both ? p.x + 40 + buttonWidth : p.x + (s.x - buttonWidth) / 2, y},
                       {buttonWidth, 50}, w.cancel);
    // Added after the window, so that it listens after the window's Apply and Cancel.
    auto* closer = o.AddComponent<WindowCloser>();
    // Hidden last, once the parts are in place. The closer has no buttons yet, so CloseOn can fill
    // its list before the window is first shown.
    o.SetActive(false);
    return {window, closer};
}

// Call this before the window is shown, since WindowCloser reads its list in OnEnable. Null
// buttons are left out, so both buttons can be passed without checking which ones the layout asked
// for.
void CloseOn(WindowParts& parts, std::initializer_list<Button*> buttons) {
    for (Button* b : buttons)
        if (b) parts.closer->buttons.emplace_back(b);
}

// A scene button bound to one UI_Button_Main operation.
template <typename Fn>
UI::UI_Button_Main* BindMain(SceneBindings& bindings, Button* button, Fn fn) {
    // Without a button there is nothing to carry the UI_Button_Main, so callers that use the
    // result have to expect null.
    if (!button) return nullptr;
    auto* main = button->gameObject().AddComponent<UI::UI_Button_Main>();
    // The handler is owned by the bindings on the screen root while the component sits on the
    // button. The Ref lets the handler do nothing when the button went away before the screen did.
    Ref<UI::UI_Button_Main> target = main;
    bindings.OnClick(button, [target, fn] {
        if (target) fn(*target);
    });
    return main;
}

// Looked up at the click, not while building, so the service may enter the scene after the menu
// frame. Null means the scene has none, and the callers test for that.
Platform::AccountService* SceneAccountService(Scene& scene) {
    return scene.FindObjectOfType<Platform::AccountService>();
}

// --- the menu frame ----------------------------------------------------------------------------

void BuildFrame(GameObject& root, const MenuLayout& layout) {
    const MenuLayout::Frame& L = layout.frame;
    auto* bindings = root.AddComponent<SceneBindings>();
    auto* frame = root.AddComponent<Menu_Buttons>();
    Ref<Menu_Buttons> self = frame;
    Scene& scene = root.scene();
    frame->userNameColors = L.userNameColors;
    // Binds a button to a Menu_Buttons method for controls that Menu_Buttons::Awake does not bind
    // itself. The handler copies the Ref and the member pointer, so it does not depend on the
    // locals of BuildFrame.
    auto onFrame = [bindings, self](Button* button, void (Menu_Buttons::*operation)()) {
        bindings->OnClick(button, [self, operation] {
            if (Menu_Buttons* f = self.get()) (f->*operation)();
        });
    };

    frame->debugText = Label(root, "DebugText", L.Control("debugText"));
    frame->username = Label(root, "UserName", L.Control("username"));
    frame->tmpPremiumDays = Label(root, "PremiumDays", L.Control("tmpPremiumDays"));
    frame->ping = Label(root, "Ping", L.Control("ping"));
    // The supply text and the questions button are children of this panel. Menu_Buttons finds the
    // panel again as the parent of the text and shows or hides the three together, so the text has
    // to stay a direct child.
    GameObject& supply = Panel(root, "SupplyPanel", L.Control("supplyPanel"));
    frame->supply = Label(supply, "Supply", L.Control("supply"));
    frame->questionsButton = MakeButton(supply, "Questions", L.Control("questionsButton"));
    BindMain(*bindings, frame->questionsButton.get(),
             [](UI::UI_Button_Main& m) { m.OnNextScene(static_cast<std::int32_t>(MenuState::Battlepass)); });
    // Not bound here. The settings, pause, close, exit, play and ads buttons get their clicks in
    // Menu_Buttons::Awake; a second binding here would run their action twice per click.
    frame->settingsButton = MakeButton(root, "Settings", L.Control("settingsButton"));
    frame->versionText = Label(root, "Version", L.Control("versionText"));
    Button* wipe = MakeButton(root, "Wipe", L.Control("wipeButton"));
    frame->wipeButton = &wipe->gameObject();
    onFrame(wipe, &Menu_Buttons::OnWipe);
    frame->pausedButton = MakeButton(root, "Pause", L.Control("pausedButton"));

    GameObject& languageMenu = Panel(root, "LanguageMenu", L.Control("languageAuthMenu"));
    frame->languageAuthMenu = &languageMenu;
    // The position in this array is the language number handed to OnChangeLanguage, 0 for English
    // and 1 for Russian. It has to agree with the order of the texts in LanguageTexts, so do not
    // reorder it alone.
    const char* languageButtons[] = {"languageEnglish", "languageRussian"};
    for (std::int32_t l = 0; l < 2; ++l)
        BindMain(*bindings, MakeButton(languageMenu, languageButtons[l], L.Control(languageButtons[l])),
                 [l](UI::UI_Button_Main& m) { m.OnChangeLanguage(l); });

    frame->closeWindowButton = MakeButton(root, "CloseWindow", L.Control("closeWindowButton"));
    frame->exitGameButton = MakeButton(root, "ExitGame", L.Control("exitGameButton"));
    Button* logoutWindowButton = MakeButton(root, "LogoutWindow", L.Control("logoutWindowButton"));
    frame->logoutWindowButton = &logoutWindowButton->gameObject();
    onFrame(logoutWindowButton, &Menu_Buttons::OnLogoutWindow);
    Button* inventory = MakeButton(root, "Inventory", L.Control("inventoryButton"));
    frame->inventoryButton = &inventory->gameObject();
    BindMain(*bindings, inventory,
             [](UI::UI_Button_Main& m) { m.OnNextScene(static_cast<std::int32_t>(MenuState::Inventory)); });
    Button* statistic = MakeButton(root, "Statistic", L.Control("statisticButton"));
    frame->statisticButton = &statistic->gameObject();
    BindMain(*bindings, statistic,
             [](UI::UI_Button_Main& m) { m.OnNextScene(static_cast<std::int32_t>(MenuState::Statistic)); });
    Button* demo = MakeButton(root, "DemoUser", L.Control("demoUserButton"));
    frame->demoUserButton = &demo->gameObject();
    // What the account service's demo control reports.
    bindings->OnClick(demo, [] { Oskan::Constants::OnActiveDemoUser(true); });

    frame->playActiveButton = MakeButton(root, "Play", L.Control("playActiveButton"));
    Button* noPlay = MakeButton(root, "PlayDisabled", L.Control("playDisactiveButton"));
    // This button takes the place of Play when the user has no supply left. It has no handler and
    // does not react; Menu_Buttons::UpdatePlayArea swaps the two.
    noPlay->interactable = false;
    frame->playDisactiveButton = &noPlay->gameObject();
    frame->adsButton = MakeButton(root, "Ads", L.Control("adsButton"));
    GameObject& searching = Panel(root, "SearchPlayers", L.Control("searchPlayers"));
    Label(searching, "Label", L.Control("searchPlayers"));
    frame->searchPlayers = &searching;
    frame->timerSearchPlayers = Label(searching, "Timer", L.Control("timerSearchPlayers"));
    frame->usersOnlineCount = Label(root, "UsersOnline", L.Control("usersOnlineCount"));
    frame->createRoomCount = Label(root, "Rooms", L.Control("createRoomCount"));

    WindowParts exitWindow = MakeWindow(root, "ExitGameWindow", L.Window("exitGameWindow"));
    frame->exitGameWindow = exitWindow.window;
    CloseOn(exitWindow, {exitWindow.window->applyButton.get(), exitWindow.window->cancelButton.get()});
    // Bound while the window is still hidden, so ahead of the closer, which joins in OnEnable. A
    // present account service takes the request; otherwise the quit function of the game manager
    // runs, provided that one is set. With neither, the click just closes the window.
    bindings->OnClick(exitWindow.window->applyButton.get(), [self, &scene] {
        if (Platform::AccountService* service = SceneAccountService(scene)) {
            service->RequestClose();
        } else if (GameManager* gm = self ? self->gameManager.get() : nullptr; gm && gm->quitApplication) {
            gm->quitApplication();
        }
    });

    WindowParts logout = MakeWindow(root, "LogoutWindow", L.Window("logoutWindow"));
    frame->logoutWindow = logout.window;
    // The confirmation is the log-out control the account service is given through the hub.
    frame->logoutButton = logout.window->applyButton ? &logout.window->applyButton->gameObject() : nullptr;
    CloseOn(logout, {logout.window->applyButton.get(), logout.window->cancelButton.get()});
    bindings->OnClick(logout.window->applyButton.get(), [&scene] {
        if (Platform::AccountService* service = SceneAccountService(scene)) service->LogOut();
    });

    WindowParts pause = MakeWindow(root, "PausedWindow", L.Window("pausedWindow"));
    frame->pausedWindow = pause.window;
    // Only Cancel goes to the closer. Apply calls OnPaused, which hides the visible window by
    // itself and sets the time scale back to 1.
    CloseOn(pause, {pause.window->cancelButton.get()});
    onFrame(pause.window->applyButton.get(), &Menu_Buttons::OnPaused);

    // The layout key and the object name differ, so both are passed. The PC and the mobile window
    // are both built, and Menu_Buttons::SettingsWindow picks one by platform when it is asked.
    auto settingsWindow = [&](const char* data, const char* object) {
        WindowParts settings = MakeWindow(root, object, L.Window(data));
        CloseOn(settings, {settings.window->applyButton.get(), settings.window->cancelButton.get()});
        return settings.window;
    };
    frame->settingsWindowPC = settingsWindow("settingsWindowPC", "SettingsWindowPC");
    frame->settingsWindowMobile = settingsWindow("settingsWindowMobile", "SettingsWindowMobile");

    WindowParts message = MakeWindow(root, "MessageWindow", L.Window("messageWindow"));
    frame->messageWindow = message.window;
    CloseOn(message, {message.window->applyButton.get(), message.window->cancelButton.get()});
}

// --- the main menu -------------------------------------------------------------------------------

// A menu-form button: the caption on top, the experience text and bar, the level and its mark.
UI::UI_Button* MakeLevelButton(GameObject& parent, const std::string& name, Vec2 at, Vec2 size) {
    // Made without a caption because the name shares the top row with the level. In a button 200
    // wide the name takes 156, then a gap of 4, then the level in the last 40.
    Button* control = MakeButton(parent, name, at, size, {"", ""});
    GameObject& o = control->gameObject();
    auto* b = o.AddComponent<UI::UI_Button>();
    b->button = control;
    b->textButton = Label(o, "Name", at, {size.x - 44, 30}, {"", ""}, 20);
    b->curLevelText = Label(o, "Level", {at.x + size.x - 40, at.y}, {40, 30}, {"", ""}, 22);
    GameObject* mark = o.scene().CreateGameObject("LevelUp", &o.transform());
    AddWidget<Image>(*mark, "Mark", {at.x + size.x - 24, at.y + 34}, {20, 20})->color = UI::UI_Button::kLevelUpColor;
    // Starts hidden, since no level-up is known when the button is built. The mark has an object
    // of its own so that it can be switched apart from the level text.
    mark->SetActive(false);
    b->levelUpIcon = mark;
    // The bar ends 8 above the lower edge, and its text sits right above it: the text covers 56 to
    // 30 from the bottom, the bar 26 to 8. The filled type lets progress be shown without resizing
    // the image.
    auto* bar = AddWidget<Image>(o, "Experience", {at.x + 6, at.y + size.y - 26}, {size.x - 12, 18});
    bar->type = Image::Type::Filled;
    bar->color = Color{0.3f, 0.65f, 1, 1};
    b->experienceProgressBar = bar;
    b->experienceCountText = Label(o, "ExperienceText", {at.x, at.y + size.y - 56}, {size.x, 26}, {"", ""}, 15);
    return b;
}

const Prefab& ImprovementRowPrefab(Scene& scene, const MenuLayout& layout) {
    // Registered once per scene and reused afterwards, so the column width comes from the layout
    // of the first call. Registering again for each statistics window would repeat the same name.
    if (const Prefab* p = scene.prefabs.Get(kImprovementRowPrefab)) return *p;
    const float cell = layout.stats.improvements.size.x / 2;
    // The column width is captured by value, because the builder runs whenever a row is created,
    // long after this function and its layout reference are gone.
    return scene.prefabs.Register({kImprovementRowPrefab, [cell](GameObject& root) {
                                       auto* row = root.AddComponent<Menu_Improvement_String>();
                                       row->maxCell = 2;
                                       // Both cells start with a placeholder type, so
                                       // typeDataString has as many entries as there are name and
                                       // count labels and one index fits the three lists.
                                       row->typeDataString.assign(2, TypeImprovement::attack);
                                       for (int c = 0; c < 2; ++c) {
                                           const float x = cell * static_cast<float>(c);
                                           // Each cell gives its name the width less 90 and its
                                           // count 80, which leaves 10 before the next cell. With
                                           // an area 400 wide, the names start at 0 and 200 and
                                           // the counts at 110 and 310.
                                           row->nameText.emplace_back(Label(root, "Name " + std::to_string(c + 1),
                                                                            {x, 0}, {cell - 90, 30}, {"", ""}, 16));
                                           row->countText.emplace_back(Label(root, "Count " + std::to_string(c + 1),
                                                                             {x + cell - 90, 0}, {80, 30}, {"", ""},
                                                                             16));
                                       }
                                       // Added after the labels, because the placement moves the
                                       // graphics it finds below the row.
                                       root.AddComponent<ImprovementRowPlacement>();
                                   }});
}

void BuildStatsWindow(GameObject& root, const MenuLayout& layout, Menu_Main& menu, GameObject& unitBar,
                      SceneBindings& bindings, const Catalogue& catalogue) {
    const MenuLayout::Stats& L = layout.stats;
    Scene& scene = root.scene();
    // The component sits on this holder and not on the panel. Hiding the panel therefore leaves
    // Menu_Window_Stats active, so it can open the panel again.
    GameObject* holder = scene.CreateGameObject("StatsWindow", &root.transform());
    auto* stats = holder->AddComponent<Menu_Window_Stats>();
    stats->mainMenu = &menu;
    stats->barUnitSelect = &unitBar;
    // The lists come from the catalogue, so the window knows which abilities can change each line
    // without a list kept by hand.
    FillBonusLists(*stats, catalogue);

    const Vec2 p = L.panel.position, s = L.panel.size;
    GameObject& panel = Panel(*holder, "Panel", p, s)->gameObject();
    stats->panelStats = &panel;
    stats->nameWindow = Label(panel, "Title", {p.x + 20, p.y + 16}, {s.x - 200, 40}, {"", ""}, 26);
    Button* close = MakeButton(panel, "Close", {p.x + s.x - 160, p.y + 14}, {140, 44}, L.close);
    Ref<Menu_Window_Stats> window = stats;
    bindings.OnClick(close, [window] {
        if (window) window->OnCloseStatWindow();
    });
    // The order has to match lineNames in the layout, since row i pairs the name with this entry.
    // When adding a line, extend both: more names than entries here would read past this array.
    Ref<Text>* values[] = {&stats->healthCount,     &stats->attackCount,      &stats->armorCount,
                           &stats->dodgeMeleeCount, &stats->dodgeRangeCount,  &stats->goldCount,
                           &stats->timeCount,       &stats->attackSpeedCount, &stats->attackMoveCount};
    const float lineHeight = 30;
    for (std::size_t i = 0; i < L.lineNames.size(); ++i) {
        const float y = p.y + 70 + lineHeight * static_cast<float>(i);
        Label(panel, "Stat " + std::to_string(i + 1), {p.x + 20, y}, {s.x * 0.6f, lineHeight}, L.lineNames[i]);
        *values[i] = Label(panel, "Value " + std::to_string(i + 1), {p.x + 20 + s.x * 0.6f, y},
                           {s.x * 0.4f - 40, lineHeight}, {"", ""});
    }

    GameObject* improvements = scene.CreateGameObject("Improvements", &panel.transform());
    auto* list = improvements->AddComponent<Menu_Improvement_List>();
    const ControlLayout& area = L.improvements;
    Text* heading = Label(*improvements, "Heading", area.position, {area.size.x, 32}, area.text, 20);
    // Starts hidden so that an empty list shows no heading above it. The list gets the object as
    // nameObject to switch it later.
    heading->gameObject().SetActive(false);
    list->nameObject = &heading->gameObject();
    GameObject* content = scene.CreateGameObject("Content", &improvements->transform());
    auto* rows = content->AddComponent<ImprovementRows>();
    // The heading is 32 high, so the first row begins 4 below it.
    rows->origin = area.position + Vec2{0, 36};
    list->contentObject = &content->transform();
    list->improvementStringPrefab = &ImprovementRowPrefab(scene, layout);
    // Each improvement type gets an entry in the order of the enum, so the entry at position k
    // describes the type with value k.
    for (int k = 0; k < kTypeImprovementCount; ++k)
        list->dataString.push_back(
            {"", static_cast<TypeImprovement>(k), L.improvementNames[static_cast<std::size_t>(k)]});
    stats->improvementList = list;
    panel.SetActive(false);
}

void BuildMainMenu(GameObject& root, const MenuLayout& layout, const Catalogue& catalogue) {
    const MenuLayout::Main& L = layout.mainMenu;
    Scene& scene = root.scene();
    root.AddComponent<Canvas>()->sortingOrder = L.sortingOrder;
    auto* bindings = root.AddComponent<SceneBindings>();
    auto* menu = root.AddComponent<Menu_Main>();
    Ref<Menu_Main> self = menu;
    menu->testUserNickName = L.testAccountNickname;
    menu->demoUserNickName = L.demoAccountNickname;
    // Filled in catalogue order, the same order as the race buttons below, so that index i means
    // the same race in both lists.
    for (const Scriptables_Unit_Race* race : catalogue.races)
        menu->basesRace.push_back(race ? race->raceBace : nullptr);

    GameObject* raceBar = scene.CreateGameObject("RaceBar", &root.transform());
    for (int i = 0; i < static_cast<int>(catalogue.races.size()); ++i) {
        UI::UI_Button* b =
            MakeLevelButton(*raceBar, "Race " + std::to_string(i + 1), L.raceButtons.At(i), L.raceButtons.size);
        const Scriptables_Unit_Type* base = catalogue.races[static_cast<std::size_t>(i)]->raceBace;
        // MakeLevelButton leaves the name without language support, so it is added here from the
        // names of the base. A race without a base keeps an empty name but still gets its button,
        // which keeps the indices in step.
        if (base) {
            auto* language = b->textButton->gameObject().AddComponent<System::System_Language>();
            language->texts = base->gameRaceNames;
            language->tmpText = b->textButton;
        }
        menu->buttonsRace.emplace_back(b);
        // The index is captured by value; a reference to the loop variable would be dead by the
        // time of the click.
        bindings->OnClick(b->button.get(), [self, i] {
            if (self) self->OnChangeUnitRace(i);
        });
    }

    GameObject* unitBar = scene.CreateGameObject("UnitBar", &root.transform());
    for (int j = 0; j < kUnitTypesPerRace; ++j) {
        UI::UI_Button* b =
            MakeLevelButton(*unitBar, "Unit " + std::to_string(j + 1), L.unitButtons.At(j), L.unitButtons.size);
        // The name depends on the race selected at the moment as well as on the language, so it is
        // computed live instead of by System_Language, which holds fixed texts.
        auto* name = b->gameObject().AddComponent<LiveLabel>();
        name->label = b->textButton;
        const Catalogue* cat = &catalogue;
        name->source = [self, cat, j]() -> std::string {
            const Menu_Main* m = self.get();
            const int race = m ? m->numberSelectRace : -1;
            // Before a race is chosen, or once the menu is gone, the label falls back to the plain
            // number: button 2 shows "3". With a valid race it shows "3. " and the unit name in
            // the current language. A race with fewer unit types than buttons also gets plain
            // numbers.
            if (race < 0 || race >= static_cast<int>(cat->races.size())) return std::to_string(j + 1);
            const auto& types = cat->races[static_cast<std::size_t>(race)]->unitTypes;
            if (j >= static_cast<int>(types.size())) return std::to_string(j + 1);
            return std::to_string(j + 1) + ". " + types[static_cast<std::size_t>(j)]->gameUnitNames[Lang()];
        };
        menu->buttonsUnit.emplace_back(b);
        bindings->OnClick(b->button.get(), [self, j] {
            if (self) self->OnSelectDummy(j);
        });
    }

    auto* picture = AddWidget<RawImage>(root, "ShowcasePicture", L.showcasePicture.position, L.showcasePicture.size);
    picture->gameObject().AddComponent<UI::UI_Enter>();
    menu->renderSpriteDummy = picture;

    const ControlLayout& ap = L.abilityPanel;
    GameObject& abilities = Panel(root, "AbilityPanel", ap);
    Label(abilities, "Title", ap.position + Vec2{20, 12}, {ap.size.x - 40, 36}, ap.text, 22);
    for (int k = 0; k < 2; ++k) {
        const Vec2 at = L.abilityButtons.At(k), size = L.abilityButtons.size;
        Button* option = MakeButton(abilities, "Option " + std::to_string(k + 1), at, size, {"", ""});
        menu->abilityLearningButtons[static_cast<std::size_t>(k)] = option;
        // Centres the icon of 96 units in the button: with a width of 200 it starts 52 from the
        // left edge.
        menu->abilityLearningIcons[static_cast<std::size_t>(k)] =
            AddWidget<Image>(option->gameObject(), "Icon", at + Vec2{(size.x - 96) / 2, 12}, {96, 96});
        auto* name = option->gameObject().AddComponent<LiveLabel>();
        name->label = Label(option->gameObject(), "Name", {at.x + 8, at.y + size.y - 60}, {size.x - 16, 50}, {"", ""});
        // Reads the name anew on each frame, so a new pair of abilities or another language shows
        // without any call from here. It gives an empty text when the menu is gone.
        name->source = [self, k]() -> std::string {
            return self ? self->namesAbility[static_cast<std::size_t>(k)].stringsAbility[Lang()] : std::string();
        };
        bindings->OnClick(option, [self, k] {
            if (self) self->OnSelectLearningAbility(k);
        });
    }
    // Hidden until there is an ability to choose. The panel is reached through
    // abilityLearningPanel from here on.
    abilities.SetActive(false);
    menu->abilityLearningPanel = &abilities;

    const WindowLayout& nw = L.nicknameWindow;
    const Vec2 np = nw.panel.position, ns = nw.panel.size;
    // Built by hand instead of with MakeWindow because it needs an input field between message and
    // button. It therefore has no UI_Window and no WindowCloser.
    GameObject& nickname = Panel(root, "NicknameWindow", np, ns)->gameObject();
    Label(nickname, "Title", np + Vec2{20, 20}, {ns.x - 40, 44}, nw.title, 26);
    Label(nickname, "Message", np + Vec2{20, 70}, {ns.x - 40, 30}, nw.message);
    auto* field = AddWidget<InputField>(nickname, "NickName", np + Vec2{20, 110}, {ns.x - 40, 50});
    field->characterLimit = L.nicknameCharacterLimit;
    field->gameObject().AddComponent<UI::UI_Enter>();
    menu->inputFieldNickName = field;
    Button* confirm =
        MakeButton(nickname, "Confirm", np + Vec2{(ns.x - ns.x / 3) / 2, ns.y - 70}, {ns.x / 3, 50}, nw.apply);
    // Confirming just passes the entry on to Menu_Main. The window is not hidden here, so a
    // rejected name need not reopen it.
    bindings->OnClick(confirm, [self] {
        if (self) self->OnEnteringNickName();
    });
    nickname.SetActive(false);
    menu->enteringNewUserNickName = &nickname;

    menu->buttonsUI = {raceBar, unitBar, &picture->gameObject()};
    // Comes last because the statistics window takes the finished menu and the unit bar as
    // references.
    BuildStatsWindow(root, layout, *menu, *unitBar, *bindings, catalogue);
}

}  // namespace

Prefab MakeMenuFramePrefab(std::shared_ptr<const MenuLayout> layout) {
    // The lambda shares ownership of the layout, so the prefab can be instantiated after the
    // caller has dropped its own pointer.
    return {kMenuFramePrefab, [layout](GameObject& root) { BuildFrame(root, *layout); }};
}

Prefab MakeMainMenuPrefab(std::shared_ptr<const MenuLayout> layout, const Catalogue& catalogue) {
    // Kept as a plain pointer, without ownership. The live labels of the unit bar read through it
    // on each frame, not just while the screen is built.
    const Catalogue* cat = &catalogue;
    return {kMainMenuPrefab, [layout, cat](GameObject& root) { BuildMainMenu(root, *layout, *cat); }};
}

void FillBonusLists(Menu_Window_Stats& window, const Catalogue& catalogue) {
    auto add = [](std::vector<int>& list, int index) {
        // Units can share an ability, so an index may turn up many times. Keeping the first one
        // makes each list free of duplicates, in catalogue order.
        if (std::find(list.begin(), list.end(), index) == list.end()) list.push_back(index);
    };
    for (const Scriptables_Unit_Race* race : catalogue.races)
        for (const Scriptables_Unit_Type* type : race->unitTypes)
            for (const System_Abilities& group : type->abilities)
                for (const System_Ability_BonusStats& option : group.bonusStats) {
                    // An index of 0 is left out, as is an option that changes no statistic;
                    // neither gives the window anything to look up.
                    if (!option.hasStatBonus || option.indexAbility == 0) continue;
                    const int i = option.indexAbility;
                    switch (option.statBonus.typeStats) {
                        case TypeStats::health: add(window.bonusHP, i); break;
                        case TypeStats::attack: add(window.bonusAttack, i); break;
                        case TypeStats::armor: add(window.bonusArmor, i); break;
                        // One dodge statistic feeds two lines of the window, so its index goes
                        // into both the melee and the range list.
                        case TypeStats::dodge:
                            add(window.bonusDodgeMelee, i);
                            add(window.bonusDodgeRange, i);
                            break;
                        case TypeStats::priceGold: add(window.bonusPriceGold, i); break;
                        case TypeStats::timePurchase: add(window.bonusTime, i); break;
                        case TypeStats::speedAttack: add(window.bonusAttackSpeed, i); break;
                        case TypeStats::speedMove: add(window.bonusSpeed, i); break;
                        // Statistics without a line in the window are ignored, so a new TypeStats
                        // value needs a case here before it can show up.
                        default: break;
                    }
                }
}

Showcase BuildShowcase(Scene& scene, const MenuLayout& layout, const Prefab& unitTemplate) {
    const MenuLayout::Showcase& L = layout.showcase;
    GameObject* holder = scene.CreateGameObject("RenderObject");
    holder->transform().SetPosition(L.position);
    // Built asleep, so that the unit template's body never joins physics or navigation.
    holder->SetActive(false);
    auto* rotate = holder->AddComponent<UI::UI_RenderObject_Rotate>();
    rotate->freeSpeedRotation = L.freeSpeedRotation;
    GameObject* body = scene.Instantiate(unitTemplate, L.position, Quat::identity(), &holder->transform());
    body->name = "UnitDummy";
    // Only the root object of the unit gets this layer here; its children keep the layers of the
    // template.
    body->layer = System::kDummyLayer;
    auto* unit = body->GetComponent<System::System_Unit>();
    // Marked while the holder is still inactive, so the unit is already a dummy when it wakes. A
    // template without System_Unit still gives a body to show, but nothing is assigned for
    // turning.
    if (unit) {
        unit->isDummy = true;
        rotate->unitDummy = unit;
    }
    if (auto* rb = body->GetComponent<Rigidbody>()) {
        rb->isKinematic = true;
        rb->useGravity = false;
    }
    // Colliders may sit on any child, hidden ones included, so the whole tree is searched. The
    // rigid body and the navigation parts are looked for on the root alone.
    for (Collider* c : body->GetComponentsInChildren<Collider>(true)) c->SetEnabled(false);
    if (auto* agent = body->GetComponent<NavMeshAgent>()) agent->SetEnabled(false);
    if (auto* obstacle = body->GetComponent<NavMeshObstacle>()) obstacle->SetEnabled(false);
    // Turning waits for the main menu's first set-up.
    rotate->SetEnabled(false);
    // Woken only after the physics and navigation parts are switched off; doing it earlier would
    // let them register with their systems first.
    holder->SetActive(true);

    GameObject* cameraObject = scene.CreateGameObject("CameraRenderObject");
    const Vec3 eye = L.position + L.cameraOffset;
    cameraObject->transform().SetPosition(eye);
    // The target is as high as the eye, so the view is level. An offset of (0, 1.5, 4) looks
    // straight ahead at a point 1.5 above the foot of the unit.
    cameraObject->transform().LookAt(L.position + Vec3{0, L.cameraOffset.y, 0});
    auto* camera = cameraObject->AddComponent<Camera>();
    camera->fieldOfView = L.cameraFieldOfView;
    // A low depth draws this camera before those with a higher one, so the showcase picture is
    // ready when the interface uses it.
    camera->depth = -10;
    auto* update = cameraObject->AddComponent<UI::UI_RenderTexture_Update>();
    update->cameraRender = camera;
    update->renderTextures = L.renderTextures;
    return {rotate, update};
}

}  // namespace Tarnwick::Menu
