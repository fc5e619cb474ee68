#pragma once
// A battlefield showcase built from the catalogue alone: both bases with their
// level-1 buildings and terrain, a few units of every type per side marching,
// fighting, shooting and bleeding, drifting clouds and a small HUD whose
// buttons send more units. The window draws it when no battle is assembled,
// and the render benchmark fills it with many units.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/Catalogue.h"
#include "platform/Animator.h"
#include "platform/Battlefield.h"
#include "platform/Scene.h"
#include "render/SceneAdapter.h"

namespace Tarnwick::App {

// The catalogue's looks as the window takes them, one per mesh name.
std::vector<Render::ModelLook> CatalogueLooks(const Catalogue& catalogue);

class CatalogueScene : public Render::SceneAdapter {
public:
    struct Options {
        std::array<int, 2> races{0, 2};
        std::uint32_t seed = 1;
        int unitsPerSide = 10;
        int skyVariant = 0;
        int language = 0;
    };
    // Throws Platform::DataError when the designer data is broken.
    explicit CatalogueScene(Options options);
    ~CatalogueScene() override;

    Platform::Scene& scene() { return *scene_; }
    const Platform::Battlefield& battlefield() const { return battlefield_; }
    // Adds a marching unit of a type for a side; false for an unknown type.
    bool SpawnUnit(int side, int type, Platform::Vec3 position);
    int unitCount() const;
    float gold() const { return gold_; }

    void CollectHealthBars(Platform::Scene& scene, std::vector<Render::HealthBar>& out) override;
    Render::Environment GetEnvironment(Platform::Scene& scene) override;
    std::vector<Render::ModelLook> ModelLooks() override { return CatalogueLooks(*catalogue_); }

private:
    void BuildHud();
    Options options_;
    std::unique_ptr<Catalogue> catalogue_;
    Platform::Battlefield battlefield_;
    std::unique_ptr<Platform::Scene> scene_;
    std::shared_ptr<const Platform::AnimatorController> humanoid_;
    float gold_ = 500;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace Tarnwick::App
