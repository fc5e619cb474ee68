#pragma once
// Battles of the shipped assembly for tests and benchmarks: a solo battle of
// BattleScene on the shipped data with an idle local player and a computer
// opponent that buys nothing, so that what fights is what the caller buys: N
// units of a type at a side's spawn point. Counts the living and hashes the
// state of the battle.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "battle/BattleScene.h"
#include "catalogue/WeaponTemplate.h"

namespace Tarnwick::System {
class System_Base;
class System_Unit;
}  // namespace Tarnwick::System

namespace Tarnwick::Testing {

// The shipped designer data, loaded once per process.
const BattleAssets& ShippedAssets();

class Skirmish {
public:
    struct Options {
        std::uint32_t seed = 1;
        // Side 0 is the local player, side 1 the computer.
        std::array<int, 2> races{0, 1};
        // Crowd slots; 0 keeps the battle's own sizing.
        int crowdSlots = 0;
        // The computer buys and upgrades as in the game.
        bool computerPlays = false;
    };

    explicit Skirmish(Options options, const BattleAssets& assets = ShippedAssets());
    ~Skirmish();

    BattleScene& battle() { return *battle_; }
    Platform::Scene& scene() { return battle_->scene(); }
    System::System_Base* base(int side) const;

    // Buys count units of a type for a side, at once: rows 1.5 m apart across a band of
    // this width, behind the side's spawn point shifted sideways by offsetX.
    void Spawn(int side, int type, int count, float offsetX = 0, float width = 10);
    // The first unit type of a side's race that fights this way; -1 when none does.
    int TypeWith(int side, System::AttackType attack) const;
    int Alive(int side) const;
    const std::vector<Platform::Ref<System::System_Unit>>& units(int side) const {
        return units_[static_cast<std::size_t>(side)];
    }
    // Frames until a side has no living unit it bought here, at most maxFrames; the frames run.
    int RunUntilWiped(int maxFrames, float frameTime = 0.02f);
    // Health and position of every body in the scene (units and buildings), both
    // bases' gold, and the scene's frame count and clock.
    std::uint64_t StateHash() const;

private:
    std::unique_ptr<BattleScene> battle_;
    std::array<std::vector<Platform::Ref<System::System_Unit>>, 2> units_;
};

}  // namespace Tarnwick::Testing
