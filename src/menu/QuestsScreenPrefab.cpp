/*
 * Builds the quest screens in code: a full window with reward buttons and a battle-pass track, and
 * a compact panel placed inside the main menu. The prefab functions only return builders; objects
 * appear when a builder runs on a root, and Menu_Quests_Manager later fills the empty rows and
 * creates the level widgets. All positions are absolute canvas positions, so each helper adds the
 * origin it was given instead of relying on its parent. AddQuestsScreens ties the parts together
 * and must run after the main menu prefab has been registered.
 */
#include "menu/QuestsScreenPrefab.h"

#include <string>

#include "account/System_Language.h"
#include "menu/MenuPrefabs.h"
#include "menu/Menu_Quests_Manager.h"
#include "menu/UI_Battlepass_Reward.h"
#include "menu/UI_Question_Row.h"
#include "platform/Widgets.h"

namespace Tarnwick::Menu {

using namespace Platform;

namespace {

constexpr Color kBackground{0.08f, 0.09f, 0.12f, 0.92f};
constexpr Color kRowBackground{0.16f, 0.18f, 0.24f, 0.9f};
constexpr Color kDone{0.35f, 0.8f, 0.35f, 1};
constexpr Color kGold{0.95f, 0.78f, 0.3f, 1};

Image* Panel(GameObject& parent, const std::string& name, Vec2 at, Vec2 size, Color color) {
    auto* image = AddWidget<Image>(parent, name, at, size);
    image->color = color;
    // Backgrounds and icons are decoration and must not catch pointer input meant for the buttons.
    image->raycastTarget = false;
    return image;
}

// A fixed label in both languages.
Text* Label(GameObject& parent, const std::string& name, Vec2 at, Vec2 size, const LanguageTexts& texts,
            int fontSize = 20) {
    auto* text = AddWidget<Text>(parent, name, at, size);
    text->fontSize = fontSize;
    // The language component holds both texts and a pointer to the widget it writes to, so the
    // text itself is not set here.
    auto* language = text->gameObject().AddComponent<System::System_Language>();
    language->texts = texts;
    language->tmpText = text;
    return text;
}

Image* Fill(GameObject& parent, const std::string& name, Vec2 at, Vec2 size, Color color) {
    auto* fill = AddWidget<Image>(parent, name, at, size);
    // The fill amount only has a meaning for a filled image, so the type is set along with it;
    // bars start empty until their owner sets a share.
    fill->type = Image::Type::Filled;
    fill->color = color;
    fill->SetFillAmount(0);
    return fill;
}

// The top left corner and width of one row, and whether it gets the score text and the reward
// button.
struct RowPlace {
    Vec2 at;
    float width;
    bool withReward;
};

// Builds an empty row; its quest is filled in later through the widget references stored here.
// Widths follow the row: with a width of 520 the description takes 286 and the bar 234. Without a
// reward, the score and button references stay unset, so code using them has to check.
UI::UI_Question_Row* MakeRow(GameObject& parent, int number, TypeQuestion kind, RowPlace place) {
    GameObject* o = parent.scene().CreateGameObject("Row " + std::to_string(number), &parent.transform());
    auto* row = o->AddComponent<UI::UI_Question_Row>();
    row->typeQuestion = kind;
    const Vec2 at = place.at;
    const float w = place.width;
    Panel(*o, "Background", at, {w, 62}, kRowBackground);
    row->questionDescriptionTxt = AddWidget<Text>(*o, "Description", {at.x + 12, at.y + 6}, {w * 0.55f, 26});
    row->questionProrgessImg = Fill(*o, "Progress", {at.x + 12, at.y + 38}, {w * 0.45f, 14}, kDone);
    // Starts 8 units after the end of the bar: at a width of 520 the bar ends at 246 and the count
    // begins at 254, both measured from the row's corner.
    row->questionProgressCountTxt = AddWidget<Text>(*o, "ProgressCount", {at.x + 20 + w * 0.45f, at.y + 32}, {80, 24});
    // An object of its own around the label, so that the completed mark can be switched on and off
    // as a whole. It starts hidden.
    GameObject* ready = o->scene().CreateGameObject("Ready", &o->transform());
    Label(*ready, "ReadyText", {at.x + w * 0.6f, at.y + 6}, {120, 26}, {"Done!", "Готово!"})->color = kDone;
    ready->SetActive(false);
    row->questionReadyGo = ready;
    if (place.withReward) {
        row->questionTextScore = AddWidget<Text>(*o, "Score", {at.x + w * 0.6f, at.y + 34}, {160, 24});
        // Placed from the right edge: 172 back with a width of 160 leaves a margin of 12. It
        // starts disabled, since an empty row has nothing to collect.
        auto* button = AddWidget<Button>(*o, "GetReward", {at.x + w - 172, at.y + 10}, {160, 42});
        button->interactable = false;
        Label(button->gameObject(), "GetRewardText", {at.x + w - 160, at.y + 18}, {140, 26}, {"Collect", "Забрать"});
        row->questionButtonGetReward = button;
    }
    return row;
}

}  // namespace

Prefab MakeBattlepassRewardPrefab() {
    return {
        kBattlepassRewardPrefab, [](GameObject& root) {
            auto* reward = root.AddComponent<UI::UI_Battlepass_Reward>();
            // Built at the canvas origin on purpose: Menu_Quests_Manager adds each level's offset
            // to these positions, so any other start would shift the whole track.
            const Vec2 at{0, 0};
            // A width of 140 against the manager's default step of 152 leaves a gap of 12 between
            // neighbouring levels.
            Panel(root, "Background", at, {140, 190}, kRowBackground);
            reward->bpReward_LevelTxt = AddWidget<Text>(root, "Level", {at.x + 10, at.y + 8}, {120, 24});
            auto* icon = Panel(root, "Icon", {at.x + 40, at.y + 40}, {60, 60}, kGold);
            reward->bpReward_IconImg = icon;
            reward->bpReward_Count = AddWidget<Text>(root, "Count", {at.x + 100, at.y + 80}, {40, 22});
            reward->bpReward_ProgressFill = Fill(root, "ProgressFill", {at.x + 10, at.y + 112}, {120, 14}, kGold);
            reward->bpReward_ProgressTxt = AddWidget<Text>(root, "ProgressText", {at.x + 10, at.y + 130}, {120, 22});
            auto* button = AddWidget<Button>(root, "GetReward", {at.x + 10, at.y + 142}, {120, 40});
            Label(button->gameObject(), "GetRewardText", {at.x + 18, at.y + 150}, {104, 24}, {"Claim", "Получить"});
            // The claim button and the received mark below share the bottom of the widget, so both
            // start hidden, and which one appears is left to the reward component.
            button->gameObject().SetActive(false);
            reward->bpReward_GetReward = button;
            GameObject* received = root.scene().CreateGameObject("Received", &root.transform());
            Label(*received, "ReceivedText", {at.x + 10, at.y + 150}, {120, 24}, {"Received", "Получено"})->color =
                kDone;
            received->SetActive(false);
            reward->bpReward_ReceivedObject = received;
        }};
}

Prefab MakeQuestsScreenPrefab(bool window, QuestsScreenParts parts) {
    // The builder keeps its own copy of parts, but that copy holds pointers: the data, the
    // catalogue, the items and the reward template must outlive the prefab, because they are read
    // each time it is built.
    return {window ? kQuestsWindowPrefab : kQuestsPanelPrefab, [window, parts](GameObject& root) {
                Scene& s = root.scene();
                // Without data the default settings apply and the row list is empty, so only the
                // background and the title are built, plus the track in the window.
                const QuestScreenSettings screen = parts.data ? parts.data->screen : QuestScreenSettings{};
                // Only the window has its own canvas and sorting order; the panel is built inside
                // the main menu.
                if (window) root.AddComponent<Canvas>()->sortingOrder = screen.windowSortingOrder;
                // The manager's settings and rows must be complete before its Start runs, as Start
                // fills the screen from them once.
                auto* manager = root.AddComponent<Menu_Quests_Manager>();
                manager->iAmQuestionsWindows = window;
                manager->questionsLibrary = parts.questions;
                manager->userItemsLibrary = parts.items;
                if (parts.data) {
                    manager->questionIndexAds = screen.questionIndexAds;
                    manager->countPanelRows = screen.countPanelRows;
                    manager->countWindowRows = screen.countWindowRows;
                    manager->battlepassLevelCount = parts.data->battlepass.battlepassLevelCount;
                    manager->battlepassLevel = parts.data->battlepass.battlepassLevel;
                    manager->battlepassScoreLevel = parts.data->battlepass.battlepassScoreLevel;
                }
                // The list sets both the number of rows and the quest kind each one accepts, from
                // top to bottom.
                const std::vector<TypeQuestion> kinds =
                    parts.data ? (window ? screen.windowRows : screen.panelRows) : std::vector<TypeQuestion>{};

                const Vec2 origin = window ? screen.windowPosition : screen.panelPosition;
                const float width = window ? 1600.0f : 560.0f;
                const float rowsHeight = 70.0f * static_cast<float>(kinds.size());
                // The panel grows with its rows: three rows give 70 + 210 = 280, and the last one
                // ends at 60 + 140 + 62 = 262. The window has a fixed height, with its track title
                // at 960 - 250 = 710, so nine rows fit above it, the ninth ending at 682.
                const float height = window ? 960.0f : 70.0f + rowsHeight;
                Panel(root, "Background", origin, {width, height}, kBackground);
                Label(root, "Title", {origin.x + 20, origin.y + 12}, {400, 34},
                      window ? LanguageTexts{"Quests and battle pass", "Задания и боевой пропуск"}
                             : LanguageTexts{"Quests", "Задания"},
                      28);

                for (std::size_t i = 0; i < kinds.size(); ++i) {
                    RowPlace place{{origin.x + 20, origin.y + 60 + 70.0f * static_cast<float>(i)}, width - 40, window};
                    UI::UI_Question_Row* row = MakeRow(root, static_cast<int>(i), kinds[i], place);
                    // Rows are added in loop order, so the number given to the button handler
                    // below is also the row's index in this list.
                    manager->questionRows.emplace_back(row);
                    // Panel rows have no reward button and therefore get no subscription.
                    if (Button* button = row->questionButtonGetReward.get()) {
                        // The handler keeps a reference that it checks on each click, and a copy
                        // of the row number, because the loop variable is gone by then.
                        Ref<Menu_Quests_Manager> target = manager;
                        const int number = static_cast<int>(i);
                        manager->editorListeners.Add(button->onClick.Subscribe([target, number] {
                            if (Menu_Quests_Manager* m = target.get()) m->GetRewardQuestions(number);
                        }));
                    }
                }

                if (window) {
                    const Vec2 trackAt{origin.x + 20, origin.y + height - 250};
                    Label(root, "BattlepassTitle", {trackAt.x, trackAt.y}, {600, 30}, {"Battle pass", "Боевой пропуск"},
                          24);
                    auto* track = s.CreateGameObject("BattlepassTrack", &root.transform())->AddComponent<ScrollRect>();
                    track->horizontal = true;
                    track->vertical = false;
                    track->normalizedPosition = {0, 0};
                    // The manager puts the level widgets under this object; the track itself
                    // starts without any.
                    track->content = s.CreateGameObject("Content", &track->transform());
                    manager->battlepassScrollRect = track;
                    manager->battlepassRewardObject = parts.rewardTemplate;
                    // Leaves 40 units for the title. In the window the widgets start at 750 and,
                    // being 190 high, end at 940, which is 20 above the lower edge.
                    manager->battlepassRewardOrigin = {trackAt.x, trackAt.y + 40};
                }
            }};
}

void AddQuestsScreens(Scene& scene, QuestsScreenParts parts) {
    // Must come first: both screens copy parts, and a copy made earlier would lack the template.
    // The stored address has to stay valid through the registrations that follow.
    parts.rewardTemplate = &scene.prefabs.Register(MakeBattlepassRewardPrefab());
    scene.prefabs.Register(MakeQuestsScreenPrefab(true, parts));
    const Prefab* main = scene.prefabs.Get(kMainMenuPrefab);
    // Without a main menu prefab the window is still registered, but there is nowhere to put the
    // panel.
    if (!main) return;
    // The prefab is copied because the wrapper below is registered under the same name; reading
    // through the pointer later could reach the wrapper instead of the menu it wraps.
    const Prefab inner = *main;
    const Prefab panel = MakeQuestsScreenPrefab(false, parts);
    scene.prefabs.Register({inner.name, [inner, panel](GameObject& root) {
                                // The original menu is built first on the same root, then the
                                // panel on a child object of its own, so the panel's components
                                // stay apart from those of the menu.
                                inner.build(root);
                                panel.build(*root.scene().CreateGameObject(panel.name, &root.transform()));
                            }});
}

}  // namespace Tarnwick::Menu
