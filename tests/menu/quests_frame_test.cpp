// The quests screens in the menu scene: the frame's quests button opens the
// window through the Battlepass menu state (the account service's screen
// machine instantiates it), and the main menu screen carries the compact panel.
#include <gtest/gtest.h>

#include "ProgressionRig.h"
#include "account/AccountHubBridge.h"
#include "account/Constants.h"
#include "account/Scriptables_Text_Message.h"
#include "menu/MenuLayout.h"
#include "menu/MenuPrefabs.h"
#include "menu/Menu_Buttons.h"
#include "menu/Menu_Quests_Manager.h"
#include "menu/QuestsScreenPrefab.h"
#include "platform/Widgets.h"
#include "platform/account/AccountService.h"

using namespace Tarnwick;
using namespace ProgressionTest;
using Oskan::Constants;
using Oskan::MenuState;

namespace {

// Each quest asks for 10 kills, so the 10 in the stored slots of the test below agrees with the
// catalogue's own need.
Question Kill(const std::string& index, TypeQuestion type) {
    return MakeQuestion(index, type, TypeActionQuestion::killTypeUnit, "All", 10, 0);
}

// A signed-in player with quests, the game's canvas and the menu frame, the
// account service's screen machine, and the quests screens registered.
struct MenuWithQuests {
    // The callback gives the GameManager pointers to messages and network. Both are declared
    // before rig, so they exist whenever rig runs it.
    MenuWithQuests()
        : rig(QuestCatalogue({1, 1, 1}, {Kill("d0", TypeQuestion::daily), Kill("w0", TypeQuestion::weekly),
                                         Kill("m0", TypeQuestion::monthly)}),
              1, {}, [this](GameManager& gm) {
                  messages.textMessages = Scriptables_Text_Message::LoadFile(Scriptables_Text_Message::DefaultPath());
                  gm.textMessage = &messages;
                  gm.netWorkManager = &network;
              }) {
        Platform::Scene& s = rig.scene;
        Platform::GameObject* canvas = s.CreateGameObject("Canvas");
        canvas->AddComponent<Platform::Canvas>();
        Platform::GameObject* waiting = s.CreateGameObject("Waiting", &canvas->transform());
        waiting->SetActive(false);
        rig.gm->canvasTransform = &canvas->transform();
        rig.gm->waitingProgress = waiting;

        Platform::GameObject* serviceObject = s.CreateGameObject("XsollaManager");
        // The object stays inactive while the address, queue, hooks and screen parent are
        // assigned, and is switched on only after the last of them. Activating it sooner would let
        // the service run with fields still unset.
        serviceObject->SetActive(false);
        service = serviceObject->AddComponent<Platform::AccountService>();
        service->storeUrl = "http://127.0.0.1:9/";
        service->completions = &rig.queue;
        service->hooks = &bridge;
        service->gameScreensParent = &canvas->transform();
        serviceObject->SetActive(true);

        const auto layout = std::make_shared<const Menu::MenuLayout>(Menu::MenuLayout::Load());
        frame = s.Instantiate(Menu::MakeMenuFramePrefab(layout), {}, {}, &canvas->transform())
                    ->GetComponent<Menu::Menu_Buttons>();
        // A stand-in for the main menu screen, which the panel joins.
        s.prefabs.Register({Menu::kMainMenuPrefab, [](Platform::GameObject&) {}});
        // The last pointer is null, where the quests screen tests pass a reward prefab. The window
        // is still expected to build its rewards without it.
        Menu::AddQuestsScreens(s, {&rig.quests, &rig.items, &rig.data, nullptr});
    }
    // The service holds pointers to bridge and to rig's queue. A destructor body runs before the
    // members are destroyed, so the service's object is destroyed while both still exist.
    ~MenuWithQuests() { rig.scene.Destroy(&service->gameObject()); }

    Platform::GameObject* Screen() const { return service->screen(); }

    // Declaration order matters here. Members are destroyed in reverse, so rig, with the scene and
    // its GameManager, goes before the messages, network and bridge they point to.
    Scriptables_Text_Message messages;
    LocalNetWorkManager network;
    AccountHubBridge bridge;
    Rig rig;
    Platform::AccountService* service = nullptr;
    Menu::Menu_Buttons* frame = nullptr;
};

TEST(QuestsInTheMenus, TheFramesQuestsButtonOpensTheWindowWithTheHeldQuests) {
    MenuWithQuests m;
    // The record has to be in the store before SignIn, which loads the player by the account id.
    // Each slot gives a quest index, the progress and the need.
    m.rig.Store({ProfileRecord(0, "acc-menu", {{"d0", 4, 10}, {"w0", 1, 10}, {"m0", 0, 10}})});
    ASSERT_TRUE(m.rig.SignIn("acc-menu"));
    m.rig.gm->ChangeMenu(MenuState::Main);
    m.rig.Frames(2);
    ASSERT_NE(m.Screen(), nullptr);
    EXPECT_EQ(m.Screen()->name, std::string(Menu::kMainMenuPrefab) + "(Clone)");
    auto* panel = m.Screen()->GetComponentInChildren<Menu::Menu_Quests_Manager>();
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->iAmQuestionsWindows);
    // The compact panel's first row takes the daily quest, the same d0 that heads the window
    // later.
    EXPECT_EQ(panel->questionRows[0]->indexQuestion, "d0");

    // The click goes through the frame's real button, so the check covers the whole path: button,
    // menu state, then the service replacing the main menu screen with the window.
    ASSERT_TRUE(m.frame->questionsButton->Click());
    m.rig.Frames(2);
    EXPECT_EQ(Constants::menuState, MenuState::Battlepass);
    ASSERT_NE(m.Screen(), nullptr);
    EXPECT_EQ(m.Screen()->name, std::string(Menu::kQuestsWindowPrefab) + "(Clone)");
    auto* window = m.Screen()->GetComponent<Menu::Menu_Quests_Manager>();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->iAmQuestionsWindows);
    std::vector<std::string> rows;
    for (const auto& row : window->questionRows) rows.push_back(row->indexQuestion);
    // The window has three daily rows, two weekly and one monthly. With one quest of each kind
    // held, the first row of each kind is filled and the spare ones keep an empty index.
    EXPECT_EQ(rows, (std::vector<std::string>{"d0", "", "", "w0", "", "m0"}));
    EXPECT_EQ(window->questionRows[0]->questionProgressCountTxt->text, "4");
    // QuestCatalogue was called without a level count, so these ten rewards come from its default
    // track.
    EXPECT_EQ(window->rewards().size(), 10u);
}

}  // namespace
