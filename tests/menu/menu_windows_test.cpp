// The dialog windows: the busy rule, Enter and Cancel on their buttons and on
// the frame, which window takes the keyboard, message windows, pause.
#include <gtest/gtest.h>

#include "MenuFixture.h"
#include "platform/Cursor.h"
#include "platform/InputSystem.h"
#include "platform/MainThreadQueue.h"

using namespace TestMenu;
using Input::Input_Transmitting;

namespace {

// Sends the key straight to the input hub without a device, so these tests cover what listens to
// it. ReturnKeyConfirmsTheOpenWindow goes through a real key event.
void PressEnter() { Input_Transmitting::SetEnter(true); }
void PressCancel() { Input_Transmitting::SetCancel(true); }

// Counts the clicks that reach a window's buttons.
struct Clicks {
    // The counters are declared before the subscriptions and so are destroyed after them. The
    // callbacks hold this object's address, so a Clicks must stay where it was created and not be
    // copied.
    int apply = 0, cancel = 0;
    Subscriptions s;
    explicit Clicks(UI_Window& w) {
        // A window may lack either button; its counter then stays at 0.
        if (w.applyButton) s.Add(w.applyButton->onClick.Subscribe([this] { ++apply; }));
        if (w.cancelButton) s.Add(w.cancelButton->onClick.Subscribe([this] { ++cancel; }));
    }
};

// A ready main menu with two players online, so that a search is observable.
struct Menu : MenuScene {
    // The frame after Show brings up the play button, which the Enter tests need for a search to
    // start.
    Menu() {
        relay.online = 2;
        Frames(1);
        Show(MenuState::Main);
        Frames(1);
    }
};

TEST(UiWindow, BusyWhileShownWithAButton) {
    Menu m;
    UI_Window& exit = *m.frame->exitGameWindow;
    EXPECT_FALSE(exit.onBusy());
    m.frame->OnExitWindow();
    EXPECT_TRUE(exit.onBusy());
    // Hiding the object is enough to end the busy state; no button has to be clicked.
    exit.gameObject().SetActive(false);
    EXPECT_FALSE(exit.onBusy());
}

TEST(UiWindow, WindowWithoutButtonsNeverBusy) {
    Menu m;
    GameObject* o = m.scene->CreateGameObject("Bare", &m.frame->transform());
    // Hidden first, so that the check below proves InstallWindow shows the window by itself.
    o->SetActive(false);
    auto* bare = o->AddComponent<UI_Window>();
    const LanguageTexts title{"Hello", "Привет"};
    bare->InstallWindow(TypeTextMessage::none, "", &title, nullptr);
    EXPECT_TRUE(o->activeSelf());
    EXPECT_FALSE(bare->onBusy());
}

TEST(UiWindow, KeysReachTheButtonsOnlyWhileShown) {
    Menu m;
    UI_Window& exit = *m.frame->exitGameWindow;
    Clicks clicks(exit);
    m.frame->OnExitWindow();
    PressCancel();
    EXPECT_EQ(clicks.cancel, 1);
    EXPECT_FALSE(exit.gameObject().activeSelf()) << "the scene's cancel binding closes it";
    // The window is closed now, so neither key may reach its buttons and the counts stay at one
    // cancel and no apply.
    PressCancel();
    PressEnter();
    EXPECT_EQ(clicks.cancel, 1);
    EXPECT_EQ(clicks.apply, 0);
}

TEST(UiWindow, InstallFillsIconTitleAndMessageInTheLanguage) {
    Menu m;
    Constants::language = 1;
    UI_Window& w = *m.frame->messageWindow;
    const LanguageTexts names{"Title", "Заголовок"}, text{"Text", "Текст"};
    w.InstallWindow(TypeTextMessage::surrender, "icon_surrender", &names, &text);
    EXPECT_TRUE(w.gameObject().activeSelf());
    EXPECT_EQ(w.curTypeText, TypeTextMessage::surrender);
    EXPECT_TRUE(w.imageWindow->activeSelf());
    EXPECT_EQ(w.iconWindow->sprite, "icon_surrender");
    EXPECT_EQ(w.nameWindow->text, "Заголовок");
    EXPECT_EQ(w.messageWindow->text, "Текст");

    // The same window is filled a second time without icon and title. Those parts must be switched
    // off, or the surrender icon and heading would remain next to the new text.
    w.InstallWindow(TypeTextMessage::none, "", nullptr, &text);
    EXPECT_FALSE(w.imageWindow->activeSelf());
    EXPECT_FALSE(w.nameWindow->enabled());
    EXPECT_TRUE(w.messageWindow->enabled());
}

// --- Enter on the frame ----------------------------------------------------------------------

struct EnterCase {
    // Each blocked case sets a single condition, so a failure points to the check that is broken.
    // Free sets none and proves that Enter can start a search here at all.
    const char* name;
    bool messageOpen, busyWindowOpen, abilityPending, noSupply;
    bool searches;
};

class EnterKey : public ::testing::TestWithParam<EnterCase> {};

TEST_P(EnterKey, StartsASearchOnlyWhenNothingElseTakesIt) {
    const EnterCase& c = GetParam();
    Menu m;
    if (c.noSupply) {
        m.user->foodCount = 0;
        // The play button disappears on the next frame and not when the supply changes.
        m.Frames(1);
    }
    // No frame follows, so an open message window must block Enter without being tracked first.
    if (c.messageOpen) m.frame->messageWindow->InstallWindow(TypeTextMessage::newItem, "", nullptr, nullptr);
    if (c.busyWindowOpen) {
        m.frame->OnLogoutWindow();
        // The frame picks up a newly opened window in its update; until then windowActive doesn't
        // point to it.
        m.Frames(1);
    }
    // Set last, right before the key, so that no frame runs in between.
    m.gm->selectAbility = c.abilityPending;
    PressEnter();
    EXPECT_EQ(m.gm->searchGame, c.searches);
}

INSTANTIATE_TEST_SUITE_P(Cases, EnterKey,
                         ::testing::Values(EnterCase{"Free", false, false, false, false, true},
                                           EnterCase{"MessageWindowOpen", true, false, false, false, false},
                                           EnterCase{"BusyWindowOpen", false, true, false, false, false},
                                           EnterCase{"AbilityChoicePending", false, false, true, false, false},
                                           EnterCase{"PlayButtonHidden", false, false, false, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A closed window remains in windowActive, so a set pointer doesn't mean that the keyboard is
// taken. The frame has to ask whether that window is busy, or Enter would stay blocked after the
// first dialog.
TEST(EnterKey, AfterAWindowClosesEnterStartsASearch) {
    Menu m;
    Clicks clicks(*m.frame->logoutWindow);
    m.frame->OnLogoutWindow();
    m.Frames(1);
    ASSERT_EQ(m.frame->windowActive.get(), m.frame->logoutWindow.get());
    ASSERT_TRUE(m.frame->logoutWindow->cancelButton->Click());
    m.Frames(1);
    EXPECT_EQ(m.frame->windowActive.get(), m.frame->logoutWindow.get()) << "the last window stays tracked";
    PressEnter();
    PressCancel();
    EXPECT_EQ(clicks.apply, 0);
    EXPECT_EQ(clicks.cancel, 1) << "only the click that closed it";
    EXPECT_TRUE(m.gm->searchGame);
}

// The key itself, through the input actions, reaches the window's button.
TEST(EnterKey, ReturnKeyConfirmsTheOpenWindow) {
    Menu m;
    MainThreadQueue pump;
    InputSystem input;
    Cursor cursor;
    // The scene and the input system share one queue, so a key queued below is handled during the
    // next Step.
    m.scene->SetMainThreadQueue(&pump);
    input.ScheduleUpdatesOn(&pump);
    DeviceId keyboard = input.AddDevice(DeviceLayout::Keyboard);
    Input_Transmitting::Install(input, cursor);
    Input_Transmitting::Enable();
    Clicks clicks(*m.frame->messageWindow);
    m.frame->messageWindow->InstallWindow(TypeTextMessage::newItem, "", nullptr, nullptr);

    input.QueueKey(keyboard, Key::Enter, true);
    m.scene->Step(0.02f);
    // Press and release get a step each, and together they must count as one click.
    input.QueueKey(keyboard, Key::Enter, false);
    m.scene->Step(0.02f);

    EXPECT_EQ(clicks.apply, 1);
    EXPECT_FALSE(m.frame->messageWindow->gameObject().activeSelf());
    // The same Enter that closes the message must not also start a search, even though the window
    // is hidden by the time the key has been handled.
    EXPECT_FALSE(m.gm->searchGame) << "the frame saw the message window open";
    // The input system, the cursor and the queue are locals that are destroyed before the scene,
    // so the global hub and the scene must let go of them first.
    Input_Transmitting::Uninstall();
    m.scene->SetMainThreadQueue(nullptr);
}

// --- Cancel on the frame ---------------------------------------------------------------------

TEST(CancelKey, ClosesAWindowedScreenUnlessATrackedWindowIsBusy) {
    Menu m;
    m.Show(MenuState::Inventory);
    m.frame->OnOpenSettingWindow();
    // Lets the frame track the settings window; the key goes to a tracked window that is busy
    // before it closes the screen.
    m.Frames(1);
    ASSERT_TRUE(m.frame->windowActive->onBusy());
    PressCancel();
    EXPECT_EQ(Constants::menuState, MenuState::Inventory) << "the settings window took the key";
    EXPECT_FALSE(m.frame->SettingsWindow()->gameObject().activeSelf());
    PressCancel();
    EXPECT_EQ(Constants::menuState, MenuState::Main);
}

TEST(CancelKey, TogglesThePauseInBattle) {
    Menu m;
    // Chosen before Show, since the battle controls depend on the game type.
    m.sm->typeGame = TypeGame::soloGame;
    m.Show(MenuState::GameMenu);
    PressCancel();
    EXPECT_TRUE(m.frame->pausedWindow->gameObject().activeSelf());
    EXPECT_EQ(m.scene->time.timeScale, 0.0f);
    // A frame passes while time is stopped, and the second press must still get through to end the
    // pause.
    m.Frames(1);
    PressCancel();
    EXPECT_FALSE(m.frame->pausedWindow->gameObject().activeSelf());
    EXPECT_EQ(m.scene->time.timeScale, 1.0f);
    // Opens the pause a second way, to check that the resume button restores the time scale just
    // as the key does.
    m.frame->OnPaused();
    ASSERT_TRUE(m.frame->pausedWindow->applyButton->Click());
    EXPECT_FALSE(m.frame->pausedWindow->gameObject().activeSelf()) << "resume closes it";
    EXPECT_EQ(m.scene->time.timeScale, 1.0f);
}

TEST(CancelKey, DoesNothingInTheMainMenu) {
    Menu m;
    PressCancel();
    EXPECT_EQ(Constants::menuState, MenuState::Main);
    EXPECT_FALSE(m.frame->pausedWindow->gameObject().activeSelf());
}

// --- which window takes the keyboard -----------------------------------------------------------

TEST(WindowTracking, TheNewestTrackedWindowTakesTheKeyboard) {
    Menu m;
    m.frame->OnExitWindow();
    m.Frames(1);
    EXPECT_EQ(m.frame->windowActive.get(), m.frame->exitGameWindow.get());
    m.frame->OnLogoutWindow();
    // Each window gets its own frame, so the order of opening is clear and the later one replaces
    // the earlier in windowActive.
    m.Frames(1);
    EXPECT_EQ(m.frame->windowActive.get(), m.frame->logoutWindow.get());
    EXPECT_FALSE(m.frame->exitGameWindow->enabled()) << "the old window lets go of the keys";
    EXPECT_FALSE(m.frame->exitGameWindow->onBusy());
    // Attached after both windows are open, so the counts cover just the one key press below: none
    // for the exit window and one for the log-out window.
    Clicks exitClicks(*m.frame->exitGameWindow), logoutClicks(*m.frame->logoutWindow);
    PressCancel();
    EXPECT_EQ(exitClicks.cancel, 0);
    EXPECT_EQ(logoutClicks.cancel, 1);
}

TEST(WindowTracking, MessageWindowIsNotTracked) {
    Menu m;
    m.frame->messageWindow->InstallWindow(TypeTextMessage::newItem, "", nullptr, nullptr);
    m.Frames(1);
    // Not being tracked is why the frame has to check the message window separately before Enter
    // starts a search.
    EXPECT_EQ(m.frame->windowActive.get(), nullptr);
}

TEST(WindowTracking, SignInScreensCloseEveryWindowButExit) {
    Menu m;
    m.frame->OnLogoutWindow();
    m.Frames(1);
    m.Show(MenuState::Authorization);
    m.Frames(1);
    EXPECT_FALSE(m.frame->logoutWindow->gameObject().activeSelf());
    m.frame->OnExitWindow();
    // Two frames give the sign-in state a chance to close the window again; the exit window must
    // survive them.
    m.Frames(2);
    EXPECT_TRUE(m.frame->exitGameWindow->gameObject().activeSelf());
}

// --- message windows ---------------------------------------------------------------------------

TEST(MessageWindow, ShowsTheMessageTheGameManagerPublishes) {
    Menu m;
    Text_Message surrender;
    // The id is stored as a plain number and has to come out again as the window's message type.
    surrender.idMessage = static_cast<int>(TypeTextMessage::surrender);
    surrender.iconMessage = "icon_surrender";
    surrender.nameMessage = {"Surrender", "Сдаться"};
    surrender.message = {"Really?", "Правда?"};
    m.gm->SetTextMessage(surrender);
    UI_Window& w = *m.frame->messageWindow;
    EXPECT_TRUE(w.gameObject().activeSelf());
    EXPECT_EQ(w.curTypeText, TypeTextMessage::surrender);
    EXPECT_EQ(w.nameWindow->text, "Surrender");
    EXPECT_EQ(w.messageWindow->text, "Really?");
    // An ordinary message leaves the window without a game manager; the ability question below
    // does set it.
    EXPECT_EQ(w.gameManager.get(), nullptr);
}

TEST(MessageWindow, AbilityQuestionCarriesThePendingChoice) {
    Menu m;
    // The pending choice must be in the manager before the message is set, because the window
    // takes its icon and texts from there.
    m.gm->abillytySelectIcon = "icon_attack";
    m.gm->abillytySelectNames = {"Sharpened blades", "Заточка"};
    m.gm->abillytySelectDescriptions = {"+10% attack", "+10% атаки"};
    Text_Message question;
    question.idMessage = static_cast<int>(TypeTextMessage::selectAbility);
    question.nameMessage = {"Learn ability", "Изучить способность"};
    m.gm->SetTextMessage(question);
    UI_Window& w = *m.frame->messageWindow;
    // The window doesn't keep the id of the question, and its heading is the ability's name and
    // not "Learn ability". What marks it as a question is the game manager reference checked at
    // the end.
    EXPECT_EQ(w.curTypeText, TypeTextMessage::none);
    EXPECT_EQ(w.iconWindow->sprite, "icon_attack");
    EXPECT_EQ(w.nameWindow->text, "Sharpened blades");
    EXPECT_EQ(w.messageWindow->text, "+10% attack");
    EXPECT_EQ(w.gameManager.get(), m.gm);
}

}  // namespace
