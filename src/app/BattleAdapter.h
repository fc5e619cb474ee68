#pragma once
// What the window needs to know about a battle scene: bars over living bodies
// and the enemy building, and the sky and sun the scene driver chose.
#include "battle/BattleScene.h"
#include "render/SceneAdapter.h"

namespace Tarnwick::App {

class BattleAdapter final : public Render::SceneAdapter {
public:
    BattleAdapter(BattleScene& battle, const Catalogue& catalogue) : battle_(battle), catalogue_(catalogue) {}

    std::vector<Render::ModelLook> ModelLooks() override;
    void CollectHealthBars(Platform::Scene& scene, std::vector<Render::HealthBar>& out) override;
    Render::Environment GetEnvironment(Platform::Scene& scene) override;
    // The player's gold in a running battle; -1 without one.
    float PlayerGold();

private:
    BattleScene& battle_;
    const Catalogue& catalogue_;
};

}  // namespace Tarnwick::App
