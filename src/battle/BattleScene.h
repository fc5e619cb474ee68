#pragma once
// The one battle assembly: the battle part of the main scene, assembled from
// designer data. The game manager and the scene driver, two base placeholders
// made from the base template (the base object is its own building), one
// camera per base and the menu camera, the cloud spawner, and the HUD
// template "GameMenu", instantiated when the menu switches to the game menu
// (so it appears as "GameMenu(Clone)"). The game's commands, the window, the
// tests and the benchmarks all battle in it.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "account/GameManager.h"
#include "battle/BattleSettings.h"
#include "battle/SceneManager.h"
#include "battle/UI_Manager.h"
#include "catalogue/Catalogue.h"
#include "platform/Ads.h"
#include "platform/Battlefield.h"
#include "platform/Navigation.h"
#include "platform/Scene.h"
#include "units/UnitTemplate.h"

namespace Tarnwick {

// Designer data shared by every battle of a run; the navigation mesh is built once.
struct BattleAssets {
    // The shipped catalogue with the unit code's models. Throws Platform::DataError.
    static std::unique_ptr<Catalogue> LoadCatalogue();

    std::unique_ptr<Catalogue> catalogue;
    BattleSettings settings;
    Platform::Battlefield battlefield;
    std::shared_ptr<Platform::NavMesh> navMesh;
    System::UnitTemplateSettings unitSettings;

    // Throws Platform::DataError (designer data) or std::runtime_error (mesh build).
    static std::unique_ptr<BattleAssets> Load();
};

class BattleScene {
public:
    // Multiplies the unit group caps (stress runs); 1 keeps the designed caps.
    // Wall time spent in the crowd update, when measured.
    struct CrowdClock {
        double seconds = 0;
    };
    struct Options {
        std::uint32_t seed = 1;
        CrowdClock* crowdClock = nullptr;
        int capFactor = 1;
        Platform::AvoidanceQuality avoidance = Platform::AvoidanceQuality::Medium;
        // Crowd slots; 0 sizes the crowd for the designed caps (times capFactor).
        int crowdSlots = 0;
        // The race of the computer's base in a solo battle; -1 draws it, as the game does.
        int computerRace = -1;
        // Sets the game manager's fields before it wakes (store, settings); unset keeps it as built.
        std::function<void(GameManager&)> configureGameManager;
        // Builds into this scene (a scene load's) instead of one of its own; it must outlive the assembly.
        Platform::Scene* scene = nullptr;
        // The account service's screen machine opens and closes the HUD: its
        // template is registered with the scene's prefabs as "GameMenu".
        // Without one, the game menu state opens it here and nothing closes it.
        bool screenMachine = false;
    };

    BattleScene(const BattleAssets& assets, Options options);
    ~BattleScene();
    BattleScene(const BattleScene&) = delete;
    BattleScene& operator=(const BattleScene&) = delete;

    Platform::Scene& scene() { return *scenePtr_; }
    SceneManager& sceneManager() { return *sceneManager_; }
    GameManager& gameManager() { return *gameManager_; }
    Platform::LocalAdsService& ads() { return ads_; }
    // The HUD once the game menu has been opened; null before.
    UI::UI_Manager* hud() const;

    // A local player with this profile, ready as after sign-in: the scene driver is unlocked.
    void SetReadyPlayer(std::shared_ptr<DB::DB_User> profile);
    // As the game manager does for a solo battle: kind, start flag, SetData.
    void StartSoloBattle();

private:
    // The game manager's solo start: the scene driver's game type, start flag and SetData.
    class SoloStarter final : public IGameStarter {
    public:
        explicit SoloStarter(BattleScene& battle) : battle_(battle) {}
        bool BattleIdle() const override;
        void StartSoloGame() override;

    private:
        BattleScene& battle_;
    };

    void BuildPrefabs();
    void BuildObjects();

    const BattleAssets& assets_;
    Options options_;
    Platform::Prefab baseTemplate_;
    Platform::Prefab unitTemplate_;
    Platform::Prefab hudTemplate_;
    Platform::Prefab cloudTemplate_;
    Platform::LocalAdsService ads_;
    SoloStarter starter_{*this};
    std::unique_ptr<Platform::Scene> scene_;
    Platform::Scene* scenePtr_ = nullptr;
    SceneManager* sceneManager_ = nullptr;
    GameManager* gameManager_ = nullptr;
    Platform::Subscription menuSubscription_;
    std::chrono::steady_clock::time_point crowdMark_;
    std::vector<Platform::Subscription> capSubscriptions_;
};

}  // namespace Tarnwick
