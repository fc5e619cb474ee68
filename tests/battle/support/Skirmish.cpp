#include "Skirmish.h"

#include <cstring>

#include "battle/SceneManager.h"
#include "battle/System_Base.h"
#include "catalogue/Catalogue.h"
#include "units/System_TargetFinde.h"
#include "units/System_Unit.h"

namespace Tarnwick::System {

using namespace Platform;

Skirmish::Skirmish(Catalogue& catalogue, std::shared_ptr<const NavMesh> mesh, const Battlefield& field,
                   std::array<int, 2> races, std::uint32_t seed, int crowdSlots, const UnitTemplateSettings& settings)
    : scene_(std::make_unique<Scene>("skirmish", seed)), unitTemplate_(MakeUnitTemplate(catalogue, settings)) {
    Scene& s = *scene_;
    // The crowd steps before the animators.
    CrowdSettings crowd = field.crowd;
    if (crowdSlots > 0) crowd.maxAgents = crowdSlots;
    NavigationSystem::Install(s, std::move(mesh), crowd);
    ConfigureCombatLayers(s.physics);
    // Trigger cells of about twice the finder radius keep zones in few cells.
    s.physics.cellSize = 2.0f * settings.targetFindeRadius;
    sceneManager_ = s.CreateGameObject("SceneManager")->AddComponent<SceneManager>();
    sceneManager_->typeGame = TypeGame::soloGame;

    std::array<System_Unit*, 2> buildings{};
    for (int side = 0; side < 2; ++side) {
        const BattlefieldBox& box = field.bases.at(static_cast<std::size_t>(side));
        GameObject* root = s.CreateGameObject("Base " + std::to_string(side));
        root->transform().SetPosition({box.center.x, field.groundCenter.y, box.center.z});
        root->transform().SetRotation(Quat::Euler(0, box.yaw, 0));
        auto* base = root->AddComponent<System_Base>();
        GameObject* b = s.CreateGameObject("Building", &root->transform());
        b->layer = kUnitLayer;
        auto* collider = b->AddComponent<BoxCollider>();
        collider->size = box.size;
        collider->center = {0, box.size.y * 0.5f, 0};
        auto* building = b->AddComponent<System_Unit>();
        building->iAmBuilding = true;
        building->thisBase = base;
        building->numberTeam = side + 1;
        building->unitRaces = catalogue.races;
        building->timeDead = settings.buildingTimeDead;
        AddTargetFinde(*b, settings.buildingTargetFindeRadius);
        base->thisBase = building;
        base->unitObject = &unitTemplate_;
        base->sceneManager = sceneManager_;
        base->aIBehaviors = catalogue.aiBehaviors;
        sceneManager_->bases.emplace_back(base);
        bases_[static_cast<std::size_t>(side)] = base;
        buildings[static_cast<std::size_t>(side)] = building;
        const float towardCentre = box.center.z < field.groundCenter.z ? 1.0f : -1.0f;
        front_[static_cast<std::size_t>(side)] = {box.center.x, field.groundCenter.y,
                                                   box.center.z + towardCentre * (box.size.z * 0.5f + 6.0f)};
    }
    for (int side = 0; side < 2; ++side) {
        buildings[static_cast<std::size_t>(side)]->globalTarget = &buildings[static_cast<std::size_t>(1 - side)]->transform();
        auto user = std::make_shared<DB::DB_User>();
        user->lastSelectRace = races[static_cast<std::size_t>(side)];
        System_Base* base = bases_[static_cast<std::size_t>(side)];
        base->SetupUser(user);
        base->SetupBase();
    }
    s.Step();  // builds level 1
}

Skirmish::~Skirmish() = default;

void Skirmish::Spawn(int side, int type, int count, float offsetX, float width, float depth) {
    System_Base* base = bases_[static_cast<std::size_t>(side)];
    const Vec3 front = front_[static_cast<std::size_t>(side)];
    const float away = front.z < 0 ? -1.0f : 1.0f;
    const int columns = std::max(1, static_cast<int>(width / 1.5f));
    for (int i = 0; i < count; ++i) {
        base->SpawnUnit(type);
        if (base->unitGroup.empty()) return;
        System_Unit* u = base->unitGroup.back().get();
        const int row = i / columns, column = i % columns;
        const float x = front.x + offsetX - width * 0.5f + (static_cast<float>(column) + 0.5f) * width / static_cast<float>(columns);
        const float z = front.z + away * std::fmod(static_cast<float>(row) * 1.5f, std::max(depth, 1.5f)) +
                        away * 1.5f * static_cast<float>(row / std::max(1, static_cast<int>(depth / 1.5f)));
        u->transform().SetPosition({x, front.y, z});
        units_[static_cast<std::size_t>(side)].emplace_back(u);
    }
}

int Skirmish::Alive(int side) const {
    int n = 0;
    for (const auto& u : units_[static_cast<std::size_t>(side)])
        if (u && u->health > 0) ++n;
    return n;
}

int Skirmish::RunUntilWiped(int maxFrames, float frameTime) {
    int frames = 0;
    while (frames < maxFrames && Alive(0) > 0 && Alive(1) > 0) {
        scene_->Step(frameTime);
        ++frames;
    }
    return frames;
}

std::uint64_t Skirmish::StateHash() const {
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const void* p, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    };
    const long long frame = scene_->time.frameCount;
    mix(&frame, sizeof frame);
    for (const auto& side : units_)
        for (const auto& ref : side) {
            const System_Unit* u = ref.get();
            const float values[4] = {u ? u->health : -1e9f, u ? u->transform().position().x : 0,
                                     u ? u->transform().position().y : 0, u ? u->transform().position().z : 0};
            mix(values, sizeof values);
        }
    return h;
}

}  // namespace Tarnwick::System
