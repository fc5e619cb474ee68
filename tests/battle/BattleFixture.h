#pragma once
// The small fixture catalogue with the unit code's models, and a scene with
// two bases, so that tests can check exact gold, timing and statistics.
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "CatalogueFixture.h"
#include "battle/SceneManager.h"
#include "battle/System_Base.h"
#include "catalogue/Catalogue.h"
#include "platform/Scene.h"
#include "units/System_Unit.h"
#include "units/System_Weapon.h"
#include "units/UnitTemplate.h"

namespace TestBattle {

using nlohmann::json;
using namespace Tarnwick;
using namespace Tarnwick::Platform;
using Tarnwick::System::System_Base;
using Tarnwick::System::System_Unit;

using TestCatalogue::Ability;
using TestCatalogue::FixtureCatalogue;

inline std::unique_ptr<Catalogue> Load(const json& j) {
    return Catalogue::LoadText(j.dump(), "fixture.json", System::UnitModelBuilders());
}

// A scene with the scene driver and one base (index 0, team 1) of race 0 by
// default, bound to a fresh profile; the base is set up but not activated.
struct Battle {
    std::unique_ptr<Catalogue> catalogue;
    std::unique_ptr<Scene> scene;
    SceneManager* sceneManager = nullptr;
    Prefab unitTemplate;

    explicit Battle(const json& data = FixtureCatalogue(), std::uint32_t seed = 1)
        : catalogue(Load(data)), scene(std::make_unique<Scene>("battle", seed)) {
        GameObject* sm = scene->CreateGameObject("SceneManager");
        sceneManager = sm->AddComponent<SceneManager>();
        unitTemplate = {"Unit", [](GameObject& root) {
                            root.layer = 8;
                            root.AddComponent<Rigidbody>()->useGravity = false;
                            root.AddComponent<CapsuleCollider>()->radius = 0.5f;
                            root.AddComponent<System_Unit>();
                        }};
    }

    // Creates a base with its building; SetupUser and SetupBase as the scene driver does.
    System_Base* AddBase(int team, std::shared_ptr<DB::DB_User> user = nullptr, bool setUp = true) {
        GameObject* b = scene->CreateGameObject("Base " + std::to_string(team));
        auto* base = b->AddComponent<System_Base>();
        GameObject* building = scene->CreateGameObject("Building", &b->transform());
        building->layer = 8;
        building->AddComponent<BoxCollider>()->size = {10, 6, 10};
        auto* unit = building->AddComponent<System_Unit>();
        unit->iAmBuilding = true;
        unit->thisBase = base;
        unit->numberTeam = team;
        unit->unitRaces = catalogue->races;
        base->thisBase = unit;
        base->unitObject = &unitTemplate;
        base->sceneManager = sceneManager;
        base->aIBehaviors = catalogue->aiBehaviors;
        sceneManager->bases.emplace_back(base);
        if (setUp) {
            base->SetupUser(user ? user : std::make_shared<DB::DB_User>());
            base->SetupBase();
        }
        return base;
    }

    void Steps(int n) { scene->RunFrames(n, 0.02f); }
};

}  // namespace TestBattle
