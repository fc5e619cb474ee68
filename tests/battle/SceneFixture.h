/*
 * Builds a whole battle in the constructor: first the templates, then the game manager with a
 * ready user, then the driver with its bases and cameras, and last the clouds and the HUD. The
 * driver and the cloud spawner start disabled, so a test can change their fields before StartSolo
 * sets the battle going. After that, time passes only when a test runs frames.
 */
#pragma once
// A battle scene with the scene driver, the game manager, two base
// placeholders made from a base template, a camera per base and the HUD,
// on the small fixture catalogue. Units have no navigation here.
#include <memory>

#include "BattleFixture.h"
#include "account/Constants.h"
#include "account/GameManager.h"
#include "battle/GameMenuPrefab.h"
#include "battle/System_Cloud_Spawner.h"
#include "battle/UI_Manager.h"

namespace TestBattle {

using Tarnwick::GameManager;
using Tarnwick::UI::UI_Manager;

// Must stay where it was built: the driver, the cloud spawner and the base template hold addresses
// of the prefab members, which would point into the old object after a move.
struct DriverScene {
    // Declared before the scene, so it is filled first and destroyed after the scene.
    std::unique_ptr<Catalogue> catalogue;
    std::unique_ptr<Scene> scene;
    Prefab unitTemplate, baseTemplate, hudTemplate, cloudTemplate;
    GameManager* gameManager = nullptr;
    SceneManager* sm = nullptr;
    UI_Manager* hud = nullptr;
    System::System_Cloud_Spawner* clouds = nullptr;
    std::shared_ptr<DB::DB_User> user = std::make_shared<DB::DB_User>();

    explicit DriverScene(const json& data = FixtureCatalogue(), std::uint32_t seed = 7)
        : catalogue(Load(data)), scene(std::make_unique<Scene>("driver", seed)) {
        // Language and menu state are global and may still hold what an earlier test left there.
        Oskan::Constants::language = 0;
        Oskan::Constants::menuState = Oskan::MenuState::None;
        unitTemplate = {"Unit", [](GameObject& root) {
                            root.layer = 8;
                            // Gravity is off because no navigation holds a unit at its height
                            // here.
                            root.AddComponent<Rigidbody>()->useGravity = false;
                            root.AddComponent<CapsuleCollider>()->radius = 0.5f;
                            root.AddComponent<System_Unit>();
                        }};
        // Plain pointers are captured by value, as the template's function runs after this
        // constructor's locals are gone. What they point to lives as long as the struct.
        const Catalogue* cat = catalogue.get();
        const Prefab* unit = &unitTemplate;
        // The base and its building are components of one object and point to each other, unlike
        // in Battle::AddBase, where the building is a child object.
        baseTemplate = {"Base", [cat, unit](GameObject& root) {
                            auto* base = root.AddComponent<System_Base>();
                            base->unitObject = unit;
                            base->aIBehaviors = cat->aiBehaviors;
                            root.layer = 8;
                            root.AddComponent<BoxCollider>()->size = {3, 6, 3};
                            auto* body = root.AddComponent<System_Unit>();
                            body->iAmBuilding = true;
                            body->thisBase = base;
                            body->unitRaces = cat->races;
                            base->thisBase = body;
                        }};
        hudTemplate = Tarnwick::UI::MakeGameMenuPrefab(Tarnwick::BattleSettings::Hud{});
        cloudTemplate = {"Cloud", [](GameObject& root) {
                             root.AddComponent<Rigidbody>()->useGravity = false;
                             root.AddComponent<System::System_Cloud_Move>();
                         }};

        GameObject* gmObject = scene->CreateGameObject("GameManager");
        gameManager = gmObject->AddComponent<GameManager>();
        gameManager->cameraMenu = scene->CreateGameObject("CameraMenu");
        user->userIndex = "0";
        user->userIdXsolla = "account-0";
        user->graphicsValue = 4;
        user->foodCount = 5;
        gameManager->thisUser = user;
        gameManager->users = {user};
        // Set by hand, as no sign-in takes place in this scene.
        gameManager->isReadyUser = true;

        GameObject* driver = scene->CreateGameObject("SceneManager");
        sm = driver->AddComponent<SceneManager>();
        sm->gameManager = gameManager;
        sm->baseObject = &baseTemplate;
        sm->startGold = 300;
        sm->SetEnabled(false);
        gameManager->sceneManager = sm;
        // The lists of bases, cameras, start positions and start rotations run in parallel, so
        // each round adds one entry to all of them. Base 0 stands at z = -70 with team 1, base 1
        // at z = 70 with team 2.
        for (int i = 0; i < 2; ++i) {
            GameObject* b = scene->Instantiate(baseTemplate, {0, 0, i == 0 ? -70.0f : 70.0f});
            b->name = "Base_" + std::to_string(i);
            auto* base = b->GetComponent<System_Base>();
            base->thisBase->numberTeam = i + 1;
            sm->bases.emplace_back(base);
            GameObject* cam = scene->CreateGameObject("Camera_" + std::to_string(i));
            cam->SetActive(false);
            sm->cameraObjects.emplace_back(cam);
            sm->cameraStartPos.push_back({});
            sm->cameraStartRot.push_back(Quat::identity());
        }
        GameObject* holder = scene->CreateGameObject("Clouds");
        GameObject* spawner = scene->CreateGameObject("CloudSpawner");
        clouds = spawner->AddComponent<System::System_Cloud_Spawner>();
        clouds->cloudPrefab = &cloudTemplate;
        clouds->cloudsParent = &holder->transform();
        clouds->SetEnabled(false);
        sm->cloudSpawner = clouds;
        hud = scene->Instantiate(hudTemplate)->GetComponent<UI_Manager>();
    }

    // The index is the position in the driver's list, 0 or 1, not the team number, which is one
    // higher.
    System_Base* Base(int i) const { return sm->bases[static_cast<std::size_t>(i)].get(); }
    // playerNumber and enemyNumber are read on each call, so the answer follows the driver if it
    // changes sides.
    System_Base* Player() const { return Base(sm->playerNumber); }
    System_Base* Computer() const { return Base(sm->enemyNumber); }

    // As the game manager does for a solo battle, then until the bases are built.
    void StartSolo() {
        // The driver is enabled and the game type and start flag are set before SetData, so that
        // they are in place when it runs.
        sm->SetEnabled(true);
        sm->typeGame = TypeGame::soloGame;
        sm->startGame = true;
        sm->SetData(sm->dataScene);
        scene->RunSeconds(0.5);
    }
    // Frames are 0.02 s long, so 50 of them make one second.
    void Frames(int n) { scene->RunFrames(n, 0.02f); }
};

}  // namespace TestBattle
