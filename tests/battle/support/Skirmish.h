#pragma once
// A headless skirmish on the battlefield: the scene driver, two bases at the
// battlefield's base footprints, and units bought at each base's front that
// walk the navigation mesh towards the enemy base and fight. Used by the
// battle simulator's tests and benchmarks.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Battlefield.h"
#include "platform/Navigation.h"
#include "platform/Scene.h"
#include "units/UnitTemplate.h"

namespace Tarnwick {
class Catalogue;
class SceneManager;
}  // namespace Tarnwick

namespace Tarnwick::System {

class System_Base;
class System_Unit;

class Skirmish {
public:
    // Races by side; the bases stay inactive (no income). crowdSlots > 0 sizes the
    // crowd for that many agents instead of the battlefield's setting (the crowd
    // walks every slot in each update).
    Skirmish(Catalogue& catalogue, std::shared_ptr<const Platform::NavMesh> mesh, const Platform::Battlefield& field,
             std::array<int, 2> races, std::uint32_t seed, int crowdSlots = 0,
             const UnitTemplateSettings& settings = UnitTemplateSettings::Default());
    ~Skirmish();

    Platform::Scene& scene() { return *scene_; }
    System_Base* base(int side) const { return bases_[static_cast<std::size_t>(side)]; }
    SceneManager* sceneManager() const { return sceneManager_; }

    // Buys count units of a type at a side's front, spread over a band of width × depth
    // around the front point shifted by offsetX.
    void Spawn(int side, int type, int count, float offsetX = 0, float width = 10, float depth = 4);
    int Alive(int side) const;
    const std::vector<Platform::Ref<System_Unit>>& units(int side) const { return units_[static_cast<std::size_t>(side)]; }
    // Frames until a side has no living unit, at most maxFrames; the frames run.
    int RunUntilWiped(int maxFrames, float frameTime = 0.02f);
    // Health and position of every unit bought so far, and the scene clock.
    std::uint64_t StateHash() const;
    Platform::Vec3 Front(int side) const { return front_[static_cast<std::size_t>(side)]; }

private:
    std::unique_ptr<Platform::Scene> scene_;
    Platform::Prefab unitTemplate_;
    SceneManager* sceneManager_ = nullptr;
    std::array<System_Base*, 2> bases_{};
    std::array<Platform::Vec3, 2> front_{};
    std::array<std::vector<Platform::Ref<System_Unit>>, 2> units_;
};

}  // namespace Tarnwick::System
