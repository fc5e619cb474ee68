/*
 * Drives solo battles in a DriverScene and compares the text, colour and enabled state of the HUD
 * widgets with the bases they show. Input arrives as button clicks, as direct calls of the key
 * transmitter, or through Keyboard, which feeds a simulated device into the scene. Where a widget
 * is refreshed per frame rather than by the change itself, a frame is run before the check. The
 * parameterised test ends a battle first and then presses controls, which must leave the bases and
 * the shown values alone.
 */
#include <gtest/gtest.h>

#include "SceneFixture.h"
#include "input/Input_Transmitting.h"
#include "platform/Cursor.h"
#include "platform/InputSystem.h"
#include "platform/MainThreadQueue.h"

using namespace TestBattle;
using Tarnwick::UI::UI_Button;
using Tarnwick::UI::UI_Button_Busy;

namespace {

// The keyboard as the window feeds it: device, action set, transmitter.
struct Keyboard {
    Scene& scene;
    MainThreadQueue pump;
    InputSystem input;
    Cursor cursor;
    DeviceId device = 0;

    // The scene gets the same queue the input system schedules its updates on, so a queued key is
    // handled inside a scene step. The transmitter is static state, installed here and taken out
    // again in the destructor.
    explicit Keyboard(Scene& s) : scene(s) {
        scene.SetMainThreadQueue(&pump);
        input.ScheduleUpdatesOn(&pump);
        device = input.AddDevice(DeviceLayout::Keyboard);
        Tarnwick::Input::Input_Transmitting::Install(input, cursor);
        Tarnwick::Input::Input_Transmitting::Enable();
    }
    ~Keyboard() {
        // The transmitter holds on to the input system and cursor of this object, and the scene to
        // its queue. Both links are cut before those members are destroyed, so the scene must
        // outlive the Keyboard.
        Tarnwick::Input::Input_Transmitting::Uninstall();
        scene.SetMainThreadQueue(nullptr);
    }
    // Press and release get a step each, so the press is handled before the release is queued. A
    // tap costs 0.04 s of battle time.
    void Tap(Key key) {
        input.QueueKey(device, key, true);
        scene.Step(0.02f);
        input.QueueKey(device, key, false);
        scene.Step(0.02f);
    }
};

// Trailing zeros are dropped and large values stay in plain digits: 1234567 would turn into
// 1.23457e+06 with the six digits of a default %g.
TEST(WidgetText, FloatsUseTheGeneralFormat) {
    EXPECT_EQ(FormatFloat(125.5f), "125.5");
    EXPECT_EQ(FormatFloat(30.0f), "30");
    EXPECT_EQ(FormatFloat(85.05f), "85.05");
    EXPECT_EQ(FormatFloat(12.5f), "12.5");
    EXPECT_EQ(FormatFloat(1234567.0f), "1234567");
    EXPECT_EQ(FormatFloat(-0.5f), "-0.5");
}

TEST(Hud, TopBarAndEnemyBarTexts) {
    DriverScene d;
    d.StartSolo();
    System_Base* mine = d.Player();
    // With true the amount is added, with false it is taken away: 300 at the start less 174.5 is
    // 125.5, and less 95.5 is 30.
    mine->AddGold(-174.5f, true);
    EXPECT_EQ(d.hud->textGold->text, "125.5");
    mine->AddGold(95.5f, false);
    EXPECT_EQ(d.hud->textGold->text, "30");
    EXPECT_EQ(d.hud->textUnitCount->text, "0/7");
    // The fraction is cut off; rounding would show 1001.
    mine->thisBase->SetHealth(1000.9f);
    EXPECT_EQ(d.hud->textBaseHealth->text, "1000");
    System_Base* other = d.Computer();
    other->thisBase->SetHealth(750.5f);  // halves go to the even neighbour
    EXPECT_EQ(d.hud->HP_text->text, "750");
    EXPECT_FLOAT_EQ(d.hud->HP_bar->fillAmount(), 750.5f / other->maxHealth);
    other->SetRealLevelBase(2);
    EXPECT_EQ(d.hud->barName->text, "Enemy base (2 lvl):");
    // The language is global to the process, so it goes back to 0 below for later tests. The check
    // in between is an EXPECT, which carries on after a mismatch and still reaches that line.
    Oskan::Constants::language = 1;
    other->SetRealLevelBase(3);
    EXPECT_EQ(d.hud->barName->text, "База противника (3 lvl):");
    Oskan::Constants::language = 0;
}

TEST(Hud, UnitButtonsShowPricesAndAffordability) {
    json j = FixtureCatalogue();
    for (auto& race : j["races"]) {
        race["unitTypes"][0]["priceGold"] = 105;
        race["unitTypes"][0]["timePurchase"] = 12.5;
        race["unitTypes"][1]["priceGold"] = 0;
        race["unitTypes"][0]["gameUnitNames"] = {"Swordsman", "Мечник"};
    }
    DriverScene d(j);
    d.StartSolo();
    UI_Button* b0 = d.hud->buttonUnits[0].get();
    EXPECT_EQ(b0->textButton->text, "Swordsman");
    EXPECT_EQ(b0->textPriceGold->text, "105");
    EXPECT_EQ(b0->textPriceFood->text, "1");
    EXPECT_EQ(b0->textPurchase->text, "12.5 sec.");
    EXPECT_EQ(d.hud->buttonUnits[1]->textPriceGold->text, "");
    // The price is 105: 104 gold shows the second colour and 105 the first, so the exact price is
    // enough.
    d.Player()->AddGold(300 - 104, false);  // 104 left
    d.Frames(1);
    EXPECT_EQ(b0->textPriceGold->color, b0->ready[1]);
    d.Player()->AddGold(1, true);
    d.Frames(1);
    EXPECT_EQ(b0->textPriceGold->color, b0->ready[0]);
}

// An order raises lvlBase at once and moves the price on to the next level, 1 × 300 and then 2 ×
// 300, while realLvl follows when the building work is done. With level 3 ordered there is no
// further price, but the button stays until level 3 is real.
TEST(Hud, UpgradeButtonRules) {
    DriverScene d;
    d.StartSolo();
    UI_Button* up = d.hud->buttonBuilding.get();
    System_Base* mine = d.Player();
    EXPECT_EQ(up->textPriceGold->text, "300");  // level 1 ordered: 1 × 300
    EXPECT_EQ(up->textPriceFood->text, "5");
    EXPECT_EQ(up->textPurchase->text, "20 sec.");
    mine->AddGold(1000, true);
    up->button->Click();
    EXPECT_EQ(mine->lvlBase(), 2);
    EXPECT_EQ(up->textPriceGold->text, "600");
    EXPECT_EQ(up->textPriceFood->text, "15");
    mine->AddGold(1000, true);
    up->button->Click();
    EXPECT_EQ(mine->lvlBase(), 3);
    EXPECT_EQ(up->textPriceGold->text, "");
    EXPECT_TRUE(up->gameObject().activeSelf());
    d.scene->RunSeconds(45);
    EXPECT_EQ(mine->realLvl(), 3);
    EXPECT_FALSE(up->gameObject().activeSelf());
}

TEST(Hud, NumberKeysOrderAndSelect) {
    DriverScene d;
    d.StartSolo();
    // The key number counts from 0, so 1 means the second unit button.
    Tarnwick::Input::Input_Transmitting::ChangeNumberKey(1);
    EXPECT_EQ(d.Player()->queuePurchasesList.size(), 1u);
    EXPECT_EQ(d.Player()->queuePurchasesList[0].numberUnit, 1);
    EXPECT_TRUE(d.hud->buttonUnits[1]->button->IsSelected());
    EXPECT_EQ(d.hud->buttonUnits[1]->buttonBusy->countBusy, 1);
    Tarnwick::Input::Input_Transmitting::ChangeNumberKey(9);  // beyond the race: nothing
    EXPECT_EQ(d.Player()->queuePurchasesList.size(), 1u);
}

struct AfterEndCase {
    const char* name;
    void (*press)(DriverScene&, Keyboard&);
};

// GoogleTest finds this overload by argument-dependent lookup and prints the name instead of the
// raw bytes of the struct.
void PrintTo(const AfterEndCase& c, std::ostream* os) { *os << c.name; }

class OrdersAfterTheEndTest : public ::testing::TestWithParam<AfterEndCase> {};

TEST_P(OrdersAfterTheEndTest, ReachNoBaseAndTheHudKeepsTheFinalValues) {
    DriverScene d;
    Keyboard keys(*d.scene);
    d.StartSolo();
    System_Base* mine = d.Player();
    mine->AddGold(1000, true);
    // Without this working order the later key cases would pass even if the keyboard were not
    // connected.
    keys.Tap(Key::Digit1);
    ASSERT_EQ(mine->queuePurchasesList.size(), 1u) << "the key path orders during the battle";
    std::vector<TypeTextMessage> asked;
    auto sub = d.gameManager->OnFindeTextMessage_Event.Subscribe([&](TypeTextMessage m) { asked.push_back(m); });
    d.hud->ConfirmSurrender();
    d.Frames(1);
    ASSERT_FALSE(d.sm->startGame);
    // The end's values: 1300 less the waiting order, the building fallen; the reset then
    // refunds the order and gives the building 500.
    const std::string gold = d.hud->textGold->text, health = d.hud->textBaseHealth->text;
    EXPECT_EQ(gold, "1200");
    EXPECT_EQ(health, "0");
    // Read from the base, not from the HUD: the refund brings the base to 1300 while the label
    // keeps 1200.
    const float goldAfterReset = mine->gold();
    const int level = mine->lvlBase();

    GetParam().press(d, keys);
    d.scene->RunSeconds(6);  // longer than a unit's preparation
    EXPECT_TRUE(mine->queuePurchasesList.empty());
    EXPECT_TRUE(mine->unitGroup.empty());
    EXPECT_FLOAT_EQ(mine->gold(), goldAfterReset);
    EXPECT_EQ(mine->lvlBase(), level);
    EXPECT_FLOAT_EQ(mine->timerQueuePurchaseBase, 0);
    EXPECT_FLOAT_EQ(mine->thisBase->health, 500);
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(d.hud->textGold->text, gold);
    EXPECT_EQ(d.hud->textBaseHealth->text, health);
}

INSTANTIATE_TEST_SUITE_P(
    Hud, OrdersAfterTheEndTest,
    ::testing::Values(
        AfterEndCase{"NumberKeyOne", [](DriverScene&, Keyboard& k) { k.Tap(Key::Digit1); }},
        AfterEndCase{"UnitButton", [](DriverScene& d, Keyboard&) { d.hud->buttonUnits[0]->button->Click(); }},
        AfterEndCase{"UpgradeButton", [](DriverScene& d, Keyboard&) { d.hud->buttonBuilding->button->Click(); }},
        AfterEndCase{"KeyThenCancelButton",
                     [](DriverScene& d, Keyboard& k) {
                         k.Tap(Key::Digit1);
                         // The key must have ordered nothing, so there is no order to refund and
                         // the gold stays as it was.
                         d.scene->Find("Cancel")->GetComponent<Button>()->Click();
                     }},
        AfterEndCase{"SurrenderButtonAndConfirmation",
                     [](DriverScene& d, Keyboard&) {
                         d.hud->surrenderButton->Click();
                         d.hud->ConfirmSurrender();
                     }}),
    [](const auto& info) { return std::string(info.param.name); });

struct MarkerCase {
    int count;
    bool icon, text;
    const char* shown;
};

TEST(Hud, BusyMarkerShowsIconCountOrNothing) {
    DriverScene d;
    UI_Button_Busy* busy = d.hud->buttonUnits[0]->buttonBusy.get();
    for (const MarkerCase c : {MarkerCase{0, false, false, ""}, MarkerCase{1, true, false, ""}, MarkerCase{2, false, true, "2"},
                               MarkerCase{99, false, true, "99"}, MarkerCase{100, false, true, "99+"}}) {
        busy->countBusy = c.count;
        busy->timer = 0.25f;
        busy->Refresh();
        EXPECT_EQ(busy->icon->enabled(), c.icon) << c.count;
        EXPECT_EQ(busy->textCount->enabled(), c.text) << c.count;
        if (c.text) {
            EXPECT_EQ(busy->textCount->text, c.shown);
        }
        EXPECT_EQ(busy->iconTimer->enabled(), c.count > 0);
        if (c.count > 0) {
            EXPECT_FLOAT_EQ(busy->iconTimer->fillAmount(), 0.25f);
        }
    }
    // The count is still 100 from the last case, so a timer of 0 on a busy marker means a full
    // circle of 1.0.
    busy->timer = 0;
    busy->Refresh();
    EXPECT_FLOAT_EQ(busy->iconTimer->fillAmount(), 1.0f);
}

TEST(Hud, FullGroupMarksEveryButtonBusy) {
    json j = FixtureCatalogue();
    for (auto& race : j["races"])
        for (auto& t : race["unitTypes"]) t["timePurchase"] = 0;
    DriverScene d(j);
    d.StartSolo();
    d.Player()->AddGold(10000, true);
    // With no purchase time the seven orders are done within ten frames. Seven is the group limit,
    // the 7 in "0/7", and once it is reached the buttons that were not clicked turn busy as well.
    for (int i = 0; i < 7; ++i) d.hud->buttonUnits[0]->button->Click();
    d.Frames(10);
    ASSERT_EQ(d.Player()->unitGroupCount(), 7);
    for (auto& b : d.hud->buttonUnits) {
        EXPECT_TRUE(b->buttonBusy->isBusy);
        EXPECT_EQ(b->buttonBusy->textCount->color, b->buttonBusy->textBusy);
    }
}

TEST(Hud, MenuFormAndClock) {
    DriverScene d;
    UI_Button* b = d.hud->buttonUnits[0].get();
    GameObject* icon = d.scene->CreateGameObject("LevelUp");
    // The menu fields point at widgets the battle form of the button already has, so no separate
    // menu button is needed.
    b->levelUpIcon = icon;
    b->experienceCountText = b->textPurchase;
    b->experienceProgressBar = b->buttonBusy->iconTimer;
    b->curLevelText = b->textPriceFood;
    b->SetButtonMenu(150, 300, 2, true);
    EXPECT_EQ(b->experienceCountText->text, "150/300 (Lvl: 2)");
    EXPECT_FLOAT_EQ(b->experienceProgressBar->fillAmount(), 0.5f);
    EXPECT_TRUE(icon->activeSelf());
    EXPECT_EQ(b->curLevelText->color, UI_Button::kLevelUpColor);
    b->SetButtonMenu(0, 250, 0, false);
    EXPECT_FALSE(icon->activeSelf());
    EXPECT_EQ(b->curLevelText->color, Color::white());
    EXPECT_EQ(Tarnwick::UI::UI_Manager::FormatClock(900), "15:00");
    EXPECT_EQ(Tarnwick::UI::UI_Manager::FormatClock(61.9f), "01:01");
    EXPECT_EQ(Tarnwick::UI::UI_Manager::FormatClock(0), "00:00");
}

}  // namespace
