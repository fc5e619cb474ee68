#pragma once
// The main scene's menu part on the small fixture catalogue: the interface
// canvas with the waiting indicator, the game manager holding a ready profile
// (no store), the scene driver, the menu frame built from data/menu.json and,
// when asked, the main menu screen with the showcase.
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "CatalogueFixture.h"
#include "account/Constants.h"
#include "account/GameManager.h"
#include "account/Scriptables_Text_Message.h"
#include "battle/SceneManager.h"
#include "catalogue/Catalogue.h"
#include "input/Input_Transmitting.h"
#include "menu/MenuPrefabs.h"
#include "menu/Menu_Buttons.h"
#include "menu/Menu_Main.h"
#include "menu/Menu_Window_Stats.h"
#include "platform/Ads.h"
#include "platform/Scene.h"
#include "units/UnitTemplate.h"

namespace TestMenu {

using namespace Tarnwick;
using namespace Tarnwick::Platform;
using Menu::Menu_Buttons;
using Menu::Menu_Main;
using Menu::Menu_Window_Stats;
using nlohmann::json;
using Oskan::Constants;
using Oskan::MenuState;
using Oskan::TypeMenuState;
using UI::UI_Window;

// The hub and the transmitter are process-wide: every scene starts from their first values.
inline void ResetHub() {
    Constants::ResetValues();
    Constants::userName = "Player";
    Input::Input_Transmitting::actionCameraMove = false;
}

// The relay's counters as the lobby would report them.
class RelayCounts final : public INetWorkManager {
public:
    std::int32_t online = 1, rooms = 0;
    bool inRoom = false;
    std::int32_t CountOfPlayers() const override { return online; }
    bool InRoom() const override { return inRoom; }
    void LeaveRoom() override { inRoom = false; }
    std::int32_t CountOfRooms() const override { return rooms; }
};

inline std::shared_ptr<const Menu::MenuLayout> ShippedLayout() {
    static const auto layout = std::make_shared<const Menu::MenuLayout>(Menu::MenuLayout::Load());
    return layout;
}

struct MenuScene {
    struct Options {
        bool mainMenu = false;
        json catalogue = TestCatalogue::FixtureCatalogue();
        std::string nickname = "Player";
        // Built before the main menu starts, so that the menu finds it.
        bool showcase = true;
    };

    std::unique_ptr<Catalogue> catalogue;
    std::unique_ptr<Scene> scene;
    std::shared_ptr<DB::DB_User> user = std::make_shared<DB::DB_User>();
    RelayCounts relay;
    LocalAdsService ads;
    Scriptables_Text_Message messages;
    Prefab unitTemplate;
    GameObject* canvas = nullptr;
    GameObject* waiting = nullptr;
    GameManager* gm = nullptr;
    SceneManager* sm = nullptr;
    Menu_Buttons* frame = nullptr;
    Menu_Main* menu = nullptr;
    Menu::Showcase showcase;

    MenuScene() : MenuScene(Options{}) {}
    explicit MenuScene(Options o)
        : catalogue(Catalogue::LoadText(o.catalogue.dump(), "fixture.json", System::UnitModelBuilders())),
          scene(std::make_unique<Scene>("menu", 3)) {
        ResetHub();
        Constants::userName = o.nickname;
        canvas = scene->CreateGameObject("Canvas");
        canvas->AddComponent<Canvas>();
        waiting = scene->CreateGameObject("Waiting", &canvas->transform());
        waiting->SetActive(false);

        user->userIndex = "0";
        user->userIdXsolla = "account-0";
        user->userName = o.nickname;
        user->foodCount = 5;
        GameObject* gmObject = scene->CreateGameObject("GameManager");
        gmObject->SetActive(false);
        gm = gmObject->AddComponent<GameManager>();
        gm->versionGame = "1.4-beta";
        gm->gameSettings.versionGame = "1.4-beta";
        gm->canvasTransform = &canvas->transform();
        gm->waitingProgress = waiting;
        gm->netWorkManager = &relay;
        gm->thisUser = user;
        gm->users = {user};
        gm->isReadyUser = true;
        gm->isConnected = true;
        messages.textMessages = Scriptables_Text_Message::LoadFile(Scriptables_Text_Message::DefaultPath());
        gm->textMessage = &messages;
        gmObject->SetActive(true);

        GameObject* driver = scene->CreateGameObject("SceneManager");
        sm = driver->AddComponent<SceneManager>();
        sm->SetEnabled(false);
        sm->gameManager = gm;
        sm->ads = &ads;
        gm->sceneManager = sm;

        frame = scene->Instantiate(Menu::MakeMenuFramePrefab(ShippedLayout()), {}, {}, &canvas->transform())
                    ->GetComponent<Menu_Buttons>();

        if (o.mainMenu) {
            unitTemplate = System::MakeUnitTemplate(*catalogue);
            if (o.showcase) showcase = Menu::BuildShowcase(*scene, *ShippedLayout(), unitTemplate);
            scene->prefabs.Register(Menu::MakeMainMenuPrefab(ShippedLayout(), *catalogue));
            menu = scene->Instantiate(Menu::kMainMenuPrefab, {}, {}, &canvas->transform())->GetComponent<Menu_Main>();
        }
        // As the game manager does once the profile is found.
        gm->SetCurrentUser(user);
    }
    ~MenuScene() {
        scene.reset();
        ResetHub();
    }

    void Frames(int n) { scene->RunFrames(n, 0.02f); }
    void Seconds(double s) { scene->RunSeconds(s, 0.02f); }
    // A menu change as the account service reports it.
    void Show(MenuState state) { Constants::SetMenuState(state, false); }
    Menu_Window_Stats* stats() const { return menu ? menu->windowStats.get() : nullptr; }
};

// Shown: active in the hierarchy (the bar itself stays active out of the canvas).
inline bool Visible(const GameObject* o) { return o && o->activeInHierarchy(); }
template <typename T>
bool Visible(const Ref<T>& r) {
    return r && Visible(&r->gameObject());
}
inline bool Visible(const Ref<GameObject>& r) { return Visible(r.get()); }

}  // namespace TestMenu
