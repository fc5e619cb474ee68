/*
 * Describes the battle HUD as a prefab: a name and a function that fills an empty root object when
 * the template is instantiated. The function adds one UI_Manager to the root, builds the panels
 * beneath it and stores the widgets in the manager's fields, which is how the manager reaches
 * them. Clicks on the order, upgrade and cancel buttons travel the other way, through
 * subscriptions kept in the manager's editorListeners. The reward panel is built along with the
 * rest but starts inactive.
 */
#include "battle/GameMenuPrefab.h"

#include <array>
#include <string>

#include "account/System_Language.h"
#include "battle/UI_Manager.h"

namespace Tarnwick::UI {

using namespace Platform;

namespace {

// Positions are canvas coordinates even for nested widgets, so callers add the parent's own
// position to that of a child.
template <typename W>
W* Widget(GameObject& parent, const std::string& name, Vec2 at, Vec2 size) {
    return AddWidget<W>(parent, name, at, size);
}

// A battle button: name, gold, food and time texts and the queue marker.
UI_Button* MakeButton(GameObject& parent, const std::string& name, Vec2 at, Vec2 size) {
    auto* control = Widget<Button>(parent, name, at, size);
    GameObject& o = control->gameObject();
    auto* b = o.AddComponent<UI_Button>();
    b->button = control;
    b->textButton = Widget<Text>(o, "Name", at, {size.x, 24});
    // Gold and food share the second row, half the width each. For a button at 560, 960 that is
    // 150 wide, gold starts at x 560 and food at 635, both at y 986.
    b->textPriceGold = Widget<Text>(o, "PriceGold", {at.x, at.y + 26}, {size.x / 2, 22});
    b->textPriceFood = Widget<Text>(o, "PriceFood", {at.x + size.x / 2, at.y + 26}, {size.x / 2, 22});
    b->textPurchase = Widget<Text>(o, "Purchase", {at.x, at.y + 50}, {size.x, 22});
    GameObject* marker = o.scene().CreateGameObject("Busy", &o.transform());
    auto* busy = marker->AddComponent<UI_Button_Busy>();
    // Sits in the button's top right corner: with x 560 and width 150 it starts at 686 and ends
    // flush with the edge at 710. The count takes the same square.
    busy->icon = Widget<Image>(*marker, "Icon", {at.x + size.x - 24, at.y}, {24, 24});
    busy->textCount = Widget<Text>(*marker, "Count", {at.x + size.x - 24, at.y}, {24, 24});
    // Covers the whole button, and the Filled type lets a part of it be shown as a measure of
    // time.
    auto* timer = Widget<Image>(*marker, "Timer", at, size);
    timer->type = Image::Type::Filled;
    busy->iconTimer = timer;
    b->buttonBusy = busy;
    return b;
}

}  // namespace

Prefab MakeGameMenuPrefab(const BattleSettings::Hud& layout, int unitButtons) {
    // The layout is captured by value because the function runs later, when the caller's settings
    // may no longer exist.
    return {"GameMenu", [layout, unitButtons](GameObject& root) {
                Scene& s = root.scene();
                root.AddComponent<Canvas>();
                // Created before any panel, since everything below is stored in its fields.
                auto* hud = root.AddComponent<UI_Manager>();

                GameObject* top = s.CreateGameObject("TopPanel", &root.transform());
                hud->textGold = Widget<Text>(*top, "Gold", {20, 20}, {160, 30});
                hud->textUnitCount = Widget<Text>(*top, "UnitCount", {200, 20}, {120, 30});
                hud->textBaseHealth = Widget<Text>(*top, "BaseHealth", {340, 20}, {120, 30});
                auto* income = Widget<Image>(*top, "Income", {480, 20}, {30, 30});
                income->type = Image::Type::Filled;
                hud->iconIncom = income;
                hud->timeBattleText = Widget<Text>(*top, "TimeBattle", {900, 20}, {120, 30});

                GameObject* enemy = s.CreateGameObject("EnemyPanel", &root.transform());
                hud->barName = Widget<Text>(*enemy, "BarName", {760, 60}, {400, 26});
                hud->HP_text = Widget<Text>(*enemy, "HP", {760, 90}, {400, 26});
                auto* bar = Widget<Image>(*enemy, "HPBar", {760, 90}, {400, 26});
                bar->type = Image::Type::Filled;
                hud->HP_bar = bar;

                GameObject* orders = s.CreateGameObject("OrderPanel", &root.transform());
                for (int n = 0; n < unitButtons; ++n) {
                    // The spacing runs from left edge to left edge, not between buttons. With the
                    // defaults the five start at 560, 720, 880, 1040 and 1200, leaving gaps of 10
                    // and ending at 1350, short of the upgrade button at 1380.
                    Vec2 at{layout.unitButtonOrigin.x + layout.unitButtonSpacing * static_cast<float>(n), layout.unitButtonOrigin.y};
                    UI_Button* b = MakeButton(*orders, "Unit " + std::to_string(n + 1), at, layout.unitButtonSize);
                    // The position in buttonUnits equals the number sent to OnBuyUnit, so the
                    // order of creation matters. Object names count from one: "Unit 1" buys number
                    // 0.
                    hud->buttonUnits.emplace_back(b);
                    // The handler holds a Ref and tests it at the click, so without a manager the
                    // click does nothing.
                    Ref<UI_Manager> target = hud;
                    hud->editorListeners.Add(b->button->onClick.Subscribe([target, n] {
                        if (target) target->OnBuyUnit(n);
                    }));
                }
                UI_Button* up = MakeButton(*orders, "Upgrade", layout.upgradeButton, layout.unitButtonSize);
                hud->buttonBuilding = up;
                // Copied out so that the handler captures one number instead of the whole layout.
                const int step = layout.upgradeStep;
                Ref<UI_Manager> target = hud;
                hud->editorListeners.Add(up->button->onClick.Subscribe([target, step] {
                    if (target) target->OnUpdateBase(step);
                }));
                auto* cancel = Widget<Button>(*orders, "Cancel", layout.cancelButton, {120, 60});
                hud->editorListeners.Add(cancel->onClick.Subscribe([target] {
                    if (target) target->OnCancelQueueUnits();
                }));
                // Hangs directly on the root, so it belongs to none of the panels listed in
                // panelsUI, and its click gets no listener here.
                hud->surrenderButton = Widget<Button>(root, "Surrender", layout.surrenderButton, {120, 40});
                hud->panelsUI = {top, enemy, orders};

                GameObject* reward = s.CreateGameObject("RewardPanel", &root.transform());
                hud->rewardPanel = reward;
                // The panel's backing is a canvas of its own below the HUD's, so the button stays on top.
                GameObject* backing = s.CreateGameObject("Backing", &reward->transform());
                backing->AddComponent<Canvas>()->sortingOrder = -1;
                // Spans x 700 to 1220 and y 210 to 730, enough to lie behind the headline at 230
                // and the Continue button, which ends at 700. Widgets moved beyond that need a
                // larger image.
                auto* back = Widget<Image>(*backing, "Image", {700, 210}, {520, 520});
                back->color = {0.06f, 0.08f, 0.11f, 0.9f};
                hud->victory = s.CreateGameObject("Victory", &reward->transform());
                hud->defeat = s.CreateGameObject("Defeat", &reward->transform());
                // Both headlines use the same rectangle and would overlap if Victory and Defeat
                // were active together; both are switched off below. The first text is the initial
                // one, and the language component receives the pair.
                auto headline = [](GameObject& parent, const std::array<std::string, 2>& texts, Color color) {
                    auto* t = Widget<Text>(parent, "Headline", {760, 230}, {400, 60});
                    t->fontSize = 48;
                    t->color = color;
                    t->text = texts[0];
                    auto* language = parent.AddComponent<System::System_Language>();
                    language->texts = texts;
                    language->tmpText = t;
                };
                headline(*hud->victory, {"Victory", "Победа"}, {1.0f, 0.82f, 0.3f, 1});
                headline(*hud->defeat, {"Defeat", "Поражение"}, {1.0f, 0.4f, 0.35f, 1});
                hud->victory->SetActive(false);
                hud->defeat->SetActive(false);
                hud->rewardName = Widget<Text>(*reward, "RewardName", {760, 310}, {400, 30});
                hud->rewardBaseName = Widget<Text>(*reward, "RewardBaseName", {760, 360}, {300, 30});
                hud->rewardBaseExp = Widget<Text>(*reward, "RewardBaseExp", {1060, 360}, {100, 30});
                for (std::size_t i = 0; i < hud->rewardUnitsName.size(); ++i) {
                    // Rows are 36 apart and 30 high. The sixth ends at 610, while a seventh would
                    // end at 646 and run into the Continue button at 640.
                    float y = 400 + 36 * static_cast<float>(i);
                    hud->rewardUnitsName[i] = Widget<Text>(*reward, "RewardUnitName " + std::to_string(i + 1), {760, y}, {300, 30});
                    // Indexed by the length of rewardUnitsName, so the two arrays must keep the
                    // same size.
                    hud->rewardUnitsExp[i] = Widget<Text>(*reward, "RewardUnitExp " + std::to_string(i + 1), {1060, y}, {100, 30});
                }
                // Its click is bound by the interface around the battle (back to the main menu).
                auto* close = Widget<Button>(*reward, "Continue", {860, 640}, {200, 60});
                // Inset by 24 at the sides and 12 above and below, which centres the label's box
                // in the button; move both together.
                auto* closeLabel = Widget<Text>(close->gameObject(), "Label", {884, 652}, {160, 36});
                closeLabel->fontSize = 26;
                auto* closeLanguage = close->gameObject().AddComponent<System::System_Language>();
                closeLanguage->texts = {"Continue", "Далее"};
                closeLanguage->tmpText = closeLabel;
                closeLabel->text = closeLanguage->texts[0];
                // Hidden only after its contents are built and stored in the manager, which can
                // fill them in before showing the panel.
                reward->SetActive(false);
            }};
}

}  // namespace Tarnwick::UI
