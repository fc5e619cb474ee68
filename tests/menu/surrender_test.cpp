// The surrender question of the battle HUD, answered in the frame's message window.
#include <gtest/gtest.h>

#include "SceneFixture.h"
#include "account/Scriptables_Text_Message.h"
#include "menu/MenuPrefabs.h"
#include "menu/Menu_Buttons.h"

using namespace TestBattle;

namespace {

// The battle scene alone has no message window. The canvas and menu frame are added so that the
// question has somewhere to appear and buttons to answer it.
struct BattleWithFrame : DriverScene {
    Tarnwick::Menu::Menu_Buttons* frame = nullptr;
    BattleWithFrame() {
        GameObject* canvas = scene->CreateGameObject("Canvas");
        canvas->AddComponent<Canvas>();
        auto layout = std::make_shared<const Tarnwick::Menu::MenuLayout>(Tarnwick::Menu::MenuLayout::Load());
        frame = scene->Instantiate(Tarnwick::Menu::MakeMenuFramePrefab(layout), {}, {}, &canvas->transform())
                    ->GetComponent<Tarnwick::Menu::Menu_Buttons>();
    }
    // The menu state is shared by the whole process, so it is put back for the tests that run
    // afterwards.
    ~BattleWithFrame() { Oskan::Constants::menuState = Oskan::MenuState::Authorization; }

    void AskToSurrender() {
        Text_Message question;
        // The id is what marks the message as the surrender question; the two names are only its
        // English and Russian text.
        question.idMessage = static_cast<int>(TypeTextMessage::surrender);
        question.nameMessage = {"Surrender", "Сдаться"};
        gameManager->SetTextMessage(question);
    }
};

TEST(Surrender, ConfirmationGivesUpTheOwnBase) {
    BattleWithFrame d;
    d.StartSolo();
    ASSERT_TRUE(d.sm->startGame);
    d.AskToSurrender();
    auto& window = *d.frame->messageWindow;
    ASSERT_TRUE(window.gameObject().activeSelf());
    ASSERT_TRUE(window.applyButton->Click());
    // The confirmed surrender takes effect over the next frames, so the end of the battle is
    // checked after them.
    d.Frames(2);
    EXPECT_FALSE(d.sm->startGame) << "the battle ended by its fallen base";
    EXPECT_FALSE(window.gameObject().activeSelf());
}

TEST(Surrender, CancelKeepsFighting) {
    BattleWithFrame d;
    d.StartSolo();
    d.AskToSurrender();
    ASSERT_TRUE(d.frame->messageWindow->cancelButton->Click());
    d.Frames(2);
    EXPECT_TRUE(d.sm->startGame);
    EXPECT_GT(d.Player()->thisBase->health, 0);
}

TEST(Surrender, ConfirmationAfterTheEndGivesUpNothing) {
    BattleWithFrame d;
    d.StartSolo();
    d.AskToSurrender();
    // The surrender happens here while the question is still open. The later click on its apply
    // button then finds a finished battle and must not change the base's health.
    d.hud->ConfirmSurrender();
    d.Frames(2);
    ASSERT_FALSE(d.sm->startGame);
    const float health = d.Player()->thisBase->health;
    ASSERT_TRUE(d.frame->messageWindow->applyButton->Click());
    EXPECT_FLOAT_EQ(d.Player()->thisBase->health, health);
}

}  // namespace
