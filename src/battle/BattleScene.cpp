/*
 * Assembles a playable battle in a scene: it installs navigation, animation and physics settings,
 * defines the templates for units, bases, clouds and the battle menu, then creates the objects and
 * links them. The scene is either its own or one lent by the caller. Objects in it keep pointers
 * to templates and helpers stored here, so this object must outlive their use. The scene manager
 * starts disabled and is enabled once a player profile is handed in, after which a solo battle can
 * be started.
 */
#include "battle/BattleScene.h"

#include <algorithm>
#include <chrono>

#include "account/Constants.h"
#include "battle/Activator.h"
#include "battle/GameMenuPrefab.h"
#include "battle/System_Base.h"
#include "battle/System_Cloud_Spawner.h"
#include "platform/Camera.h"
#include "platform/Renderer.h"
#include "units/System_Unit.h"
#include "units/UnitTypes.h"

namespace Tarnwick {

using namespace Platform;
using System::System_Base;
using System::System_Unit;

namespace {

// Raises a base's unit cap by a factor after every build (stress runs only).
class CapMultiplier : public Component {
public:
    // Read once, in Awake, so it has to be set before the component wakes; 1 leaves the cap alone.
    int factor = 1;

protected:
    // Listens to the base's level changes and multiplies the normal cap for the new level: a cap
    // of 20 with factor 3 becomes 60. The handler keeps a Ref and tests it, because the base may
    // be gone when the event arrives.
    void Awake() override {
        auto* base = GetComponent<System_Base>();
        if (!base || factor == 1) return;
        Ref<System_Base> ref = base;
        const int f = factor;
        sub_ = base->OnChangeLevel_Event.Subscribe([ref, f](int) {
            System_Base* b = ref.get();
            if (!b || b->realLvl() <= 0) return;
            const int cap = System_Base::GroupCapForLevel(b->realLvl()) * f;
            // Sets the cap only when it differs, and passes the present group size back unchanged.
            if (b->unitGroupCountMax() != cap) b->SetUnitGroupCount(static_cast<int>(b->unitGroup.size()), cap);
        });
    }

private:
    // Kept as a member so that the handle outlives Awake.
    Subscription sub_;
};

// Gives the computer's base a chosen race instead of a drawn one: the base
// announces level 0 while it is set up, before its building draws its race.
class ChosenComputerRace : public Component {
public:
    // Written to the building's numberUnitRace as it is, without a range check here.
    int race = 0;

protected:
    // Acts only on the level 0 announcement of a computer-run base whose building is still due to
    // draw a race. Clearing that flag keeps the chosen race from being overwritten and makes a
    // repeated announcement harmless.
    void Awake() override {
        auto* base = GetComponent<System_Base>();
        if (!base) return;
        Ref<System_Base> ref = base;
        const int r = race;
        sub_ = base->OnChangeLevel_Event.Subscribe([ref, r](int level) {
            System_Base* b = ref.get();
            System_Unit* building = b ? b->thisBase.get() : nullptr;
            if (!b || level != 0 || !b->aI || !building || !building->randonRace) return;
            building->randonRace = false;
            building->numberUnitRace = r;
        });
    }

private:
    Subscription sub_;
};

Quat Euler(Vec3 e) { return Quat::Euler(e); }

// Systems step in the order they were added: these two bracket the crowd.
struct CrowdClockStart : SceneSystem {
    // Points to a time shared with CrowdClockStop, which reads what this system wrote earlier in
    // the same frame.
    std::chrono::steady_clock::time_point* mark;
    explicit CrowdClockStart(std::chrono::steady_clock::time_point* m) : mark(m) {}
    void FrameUpdate(float) override { *mark = std::chrono::steady_clock::now(); }
};
// Adds the time since the shared mark to a running total in seconds, so the caller gets the sum
// over all frames. The clock belongs to the caller and must live as long as the scene steps.
struct CrowdClockStop : SceneSystem {
    std::chrono::steady_clock::time_point* mark;
    BattleScene::CrowdClock* clock;
    CrowdClockStop(std::chrono::steady_clock::time_point* m, BattleScene::CrowdClock* c) : mark(m), clock(c) {}
    void FrameUpdate(float) override {
        clock->seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - *mark).count();
    }
};

}  // namespace

std::unique_ptr<Catalogue> BattleAssets::LoadCatalogue() {
    return Catalogue::LoadFile(Catalogue::DefaultPath(), System::UnitModelBuilders());
}

// The navigation mesh is built from the battlefield, so the battlefield has to be loaded first.
std::unique_ptr<BattleAssets> BattleAssets::Load() {
    auto a = std::make_unique<BattleAssets>();
    a->catalogue = LoadCatalogue();
    a->settings = BattleSettings::Load();
    a->battlefield = LoadBattlefield(DefaultBattlefieldPath());
    a->navMesh = NavMesh::Build(a->battlefield);
    a->unitSettings = System::UnitTemplateSettings::Default();
    return a;
}

// Uses the lent scene if there is one and otherwise creates its own from the seed; scenePtr_
// points to whichever applies. The assets are used by reference beyond construction, so they must
// outlive the battle.
BattleScene::BattleScene(const BattleAssets& assets, Options options)
    : assets_(assets),
      options_(options),
      scene_(options.scene ? nullptr : std::make_unique<Scene>("Main", options.seed)),
      scenePtr_(options.scene ? options.scene : scene_.get()) {
    // A copy, so the adjustments below do not reach the assets, which other battles may share.
    CrowdSettings crowd = assets.battlefield.crowd;
    crowd.avoidanceQuality = options.avoidance;
    // The crowd walks every slot it has each update: size it for this battle's bodies.
    if (assets.settings.crowdMaxAgents > 0) crowd.maxAgents = assets.settings.crowdMaxAgents * std::max(options.capFactor, 1);
    // An explicit slot count overrides the computed one: 200 agents with factor 3 would give 600,
    // but crowdSlots of 150 makes it 150.
    if (options.crowdSlots > 0) crowd.maxAgents = options.crowdSlots;
    // Must be added before the navigation system, and its counterpart after it, or the measured
    // span would not enclose the crowd's work.
    if (options.crowdClock) scenePtr_->AddSystem<CrowdClockStart>(&crowdMark_);
    NavigationSystem::Install(*scenePtr_, assets.navMesh, crowd);
    if (options.crowdClock) scenePtr_->AddSystem<CrowdClockStop>(&crowdMark_, options.crowdClock);
    AnimationSystem::Ensure(*scenePtr_);
    System::ConfigureCombatLayers(scenePtr_->physics);
    scenePtr_->physics.cellSize = assets.settings.physicsCellSize;
    BuildPrefabs();
    BuildObjects();
}

// The menu handler uses this object, so it is detached first. An owned scene goes next, while the
// templates and helpers its objects point to still exist; for a lent scene the reset does nothing.
BattleScene::~BattleScene() {
    menuSubscription_.Reset();
    scene_.reset();
}

// Defines the templates without creating objects: the builder functions run later, at each
// instantiation. They hold pointers into this object and the assets, whereas the battle settings
// are copied into the base builder.
void BattleScene::BuildPrefabs() {
    const BattleSettings& s = assets_.settings;
    unitTemplate_ = System::MakeUnitTemplate(*assets_.catalogue, assets_.unitSettings);
    scenePtr_->prefabs.Register(unitTemplate_);
    hudTemplate_ = UI::MakeGameMenuPrefab(s.hud);
    const Catalogue* catalogue = assets_.catalogue.get();
    const Prefab* unit = &unitTemplate_;
    const System::UnitTemplateSettings& unitSettings = assets_.unitSettings;
    const int capFactor = options_.capFactor;
    const int computerRace = options_.computerRace;
    baseTemplate_ = {s.baseName, [s, catalogue, unit, &unitSettings, capFactor, computerRace](GameObject& root) {
                         Scene& sc = root.scene();
                         auto* base = root.AddComponent<System_Base>();
                         base->income = s.income;
                         base->incomeStartTimer = s.incomeStartTimer;
                         base->unitObject = unit;
                         base->aIBehaviors = catalogue->aiBehaviors;
                         // The building is the base object itself: units aim at the base's transform.
                         GameObject* building = &root;
                         building->layer = System::kUnitLayer;
                         auto* box = building->AddComponent<BoxCollider>();
                         box->size = s.buildingSize;
                         // Raises the box by half its height so that its bottom sits at the
                         // object's origin: a box 6 high is centred at 3.
                         box->center = {0, s.buildingSize.y * 0.5f, 0};
                         auto* body = building->AddComponent<System_Unit>();
                         body->iAmBuilding = true;
                         // Base and building refer to each other, here and where base->thisBase is
                         // set below, because either side may need the other.
                         body->thisBase = base;
                         body->unitRaces = catalogue->races;
                         body->timeDead = unitSettings.buildingTimeDead;
                         System::AddTargetFinde(*building, unitSettings.buildingTargetFindeRadius);
                         GameObject* spawn = sc.CreateGameObject("SpawnPoint", &root.transform());
                         spawn->transform().localPosition = s.spawnPoint;
                         base->thisBase = body;
                         base->spawnUnitPoint = &spawn->transform();
                         // The two helpers are added only when asked for: a factor of 1 and a
                         // negative race both mean the normal rules.
                         if (capFactor != 1) root.AddComponent<CapMultiplier>()->factor = capFactor;
                         if (computerRace >= 0) root.AddComponent<ChosenComputerRace>()->race = computerRace;
                     }};
    cloudTemplate_ = {"Cloud", [](GameObject& root) {
                          // With a physics step of 0.02 s the mass below is 20, so a push of 3 ×
                          // 1000 over one step gives 3 metres per second.
                          auto* rb = root.AddComponent<Rigidbody>();
                          rb->useGravity = false;
                          // A cloud gets one push of speed × 1000 for one physics step: with this
                          // mass it then drifts at its speed in metres per second.
                          rb->mass = 1000.0f * root.scene().time.fixedDeltaTime;
                          auto* mesh = root.AddComponent<MeshRenderer>();
                          mesh->sharedMesh = "cloud";
                          mesh->sharedMaterial = "cloud";
                          root.AddComponent<System::System_Cloud_Move>()->thisRigidbody = rb;
                      }};
}

// Creates the objects in dependency order: the game manager, the scene manager that refers to it,
// then the bases and cameras that fill the scene manager's lists, and finally the clouds and the
// menu hook.
void BattleScene::BuildObjects() {
    const BattleSettings& s = assets_.settings;
    Scene& sc = *scenePtr_;

    GameObject* activatorObject = sc.CreateGameObject("Activator");
    activatorObject->AddComponent<Activator>();

    GameObject* gm = sc.CreateGameObject("GameManager");
    if (options_.configureGameManager) gm->SetActive(false);  // fields first, then it wakes
    gameManager_ = gm->AddComponent<GameManager>();
    if (options_.configureGameManager) {
        options_.configureGameManager(*gameManager_);
        gm->SetActive(true);
    }
    GameObject* menuCamera = sc.CreateGameObject("CameraMenu");
    menuCamera->AddComponent<Camera>();
    menuCamera->transform().SetPositionAndRotation(s.menuCamera.position, Euler(s.menuCamera.euler));
    gameManager_->cameraMenu = menuCamera;

    GameObject* driver = sc.CreateGameObject("SceneManager");
    auto* light = driver->AddComponent<Light>();
    auto* sky = driver->AddComponent<RenderSky>();
    auto* shadows = driver->AddComponent<SoftShadows>();
    auto* optimizer = driver->AddComponent<SceneOptimizer>();
    sceneManager_ = driver->AddComponent<SceneManager>();
    SceneManager& sm = *sceneManager_;
    sm.startGold = s.startGold;
    sm.factorWin = s.factorWin;
    sm.factorDef = s.factorDef;
    sm.factorRewAds = s.factorRewAds;
    sm.playerNumber = s.playerNumber;
    // Numbers are 0 and 1 here: player 0 faces enemy 1, and any other player number faces enemy 0.
    sm.enemyNumber = s.playerNumber == 0 ? 1 : 0;
    sm.adsGameId = s.adsGameId;
    sm.skyboxMaterials = s.skyboxMaterials;
    sm.colorsLight = s.colorsLight;
    sm.directionalLight = light;
    sm.sky = sky;
    sm.directionalShadow = shadows;
    sm.optimizersManager = optimizer;
    sm.gameManager = gameManager_;
    // The scene manager gets the address of a member, not a copy, and can create further bases
    // from it during the battle.
    sm.baseObject = &baseTemplate_;
    sm.ads = &ads_;
    optimizer->targetCamera = menuCamera;
    // Disabled until the player's profile is ready.
    sm.SetEnabled(false);
    gameManager_->sceneManager = sceneManager_;
    gameManager_->gameStarter = &starter_;

    // Each configured place gets a ground object and a base in the same pose. Teams count from 1,
    // so the first base is team 1, and sm.bases keeps the order of the settings.
    for (std::size_t i = 0; i < s.bases.size(); ++i) {
        const auto& p = s.bases[i];
        GameObject* ground = sc.CreateGameObject("Ground_" + std::to_string(i));
        ground->transform().SetPositionAndRotation(p.position, Quat::Euler(0, p.yaw, 0));
        GameObject* placeholder = sc.Instantiate(baseTemplate_, p.position, Quat::Euler(0, p.yaw, 0));
        placeholder->name = p.name;
        auto* base = placeholder->GetComponent<System_Base>();
        base->thisBase->numberTeam = static_cast<int>(i) + 1;
        base->thisBase->baseTerrain = ground;
        base->sceneManager = sceneManager_;
        sm.bases.emplace_back(base);
    }
    for (std::size_t i = 0; i < s.cameras.size(); ++i) {
        GameObject* cam = sc.CreateGameObject("CameraBattle_" + std::to_string(i));
        cam->AddComponent<Camera>();
        cam->transform().SetPositionAndRotation(s.cameras[i].position, Euler(s.cameras[i].euler));
        // All battle cameras start switched off, leaving the menu camera as the active view.
        cam->SetActive(false);
        sm.cameraObjects.emplace_back(cam);
    }
    // Camera poses are saved when the driver awakes; it was created before the cameras.
    sm.cameraStartPos.clear();
    // Both pose lists are refilled in the order of cameraObjects, so one index finds a camera and
    // its saved position and rotation.
    sm.cameraStartRot.clear();
    for (auto& c : sm.cameraObjects) {
        sm.cameraStartPos.push_back(c->transform().position());
        sm.cameraStartRot.push_back(c->transform().rotation());
    }

    GameObject* holder = sc.CreateGameObject("Clouds");
    GameObject* spawnerObject = sc.CreateGameObject("CloudSpawner");
    // Clouds fly along the spawner's forward and disappear at an x coordinate:
    // the spawner faces +x, so that they cross the field and leave.
    spawnerObject->transform().SetPositionAndRotation(s.clouds.position, Quat::LookRotation(Vec3::right()));
    auto* spawner = spawnerObject->AddComponent<System::System_Cloud_Spawner>();
    spawner->cloudPrefab = &cloudTemplate_;
    spawner->cloudsParent = &holder->transform();
    spawner->limitSpeedClouds = s.clouds.limitSpeedClouds;
    spawner->rateSpawn = s.clouds.rateSpawn;
    spawner->limitStartPosition = s.clouds.limitStartPosition;
    spawner->limitHeight = s.clouds.limitHeight;
    spawner->spreadStartPosition = s.clouds.spreadStartPosition;
    spawner->endPosition = s.clouds.endPosition;
    // Starts switched off, and the scene manager gets a pointer through which it can be turned on.
    spawner->SetEnabled(false);
    sm.cloudSpawner = spawner;

    sm.SetupAds();
    // With a screen machine the battle menu is only registered as a prefab and creating it is left
    // to that side. Subscribing as well could create a second one.
    if (options_.screenMachine) {
        sc.prefabs.Register(hudTemplate_);
        return;
    }
    // Creates the menu on the first change to the game menu state; the search by name prevents
    // another copy when the state is entered again.
    menuSubscription_ = Oskan::Constants::ChangeMenuStateEvent.Subscribe([this](Oskan::MenuState state) {
        if (state == Oskan::MenuState::GameMenu && !scenePtr_->Find("GameMenu(Clone)"))
            scenePtr_->Instantiate(hudTemplate_);
    });
}

// Finds the menu by the name its instance carries, so it returns null until one has been created.
UI::UI_Manager* BattleScene::hud() const {
    GameObject* o = scenePtr_->Find("GameMenu(Clone)");
    return o ? o->GetComponent<UI::UI_Manager>() : nullptr;
}

// Makes the profile the current and only user. The scene manager is enabled last, because it must
// not run before the user is in place.
void BattleScene::SetReadyPlayer(std::shared_ptr<DB::DB_User> profile) {
    gameManager_->thisUser = profile;
    gameManager_->users = {profile};
    gameManager_->isReadyUser = true;
    sceneManager_->SetEnabled(true);
}

void BattleScene::StartSoloBattle() {
    GameManager::Debug("Запуск игры в соло");
    starter_.StartSoloGame();
}

// Idle means that no game type is chosen and no start is under way; StartSoloGame changes both, so
// the answer turns false as soon as a battle begins.
bool BattleScene::SoloStarter::BattleIdle() const {
    const SceneManager& sm = battle_.sceneManager();
    return sm.typeGame == TypeGame::none && !sm.startGame;
}

// The game manager has announced the solo start itself.
void BattleScene::SoloStarter::StartSoloGame() {
    // The game type and start flag are set before SetData is called, so the scene manager already
    // sees a solo game when it handles the data.
    SceneManager& sm = battle_.sceneManager();
    sm.typeGame = TypeGame::soloGame;
    sm.startGame = true;
    sm.SetData(sm.dataScene);
}

}  // namespace Tarnwick
