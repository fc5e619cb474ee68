/*
 * Builds a solo battle for tests and controls it: the constructor starts the battle and waits for
 * its two bases, Spawn places groups of units, and the remaining calls step the scene and report
 * on it. Side 0 is the local player, side 1 the computer. Only units placed by Spawn count towards
 * the living of a side, while the state hash takes in the units found in the whole scene.
 */
#include "Skirmish.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "account/Constants.h"
#include "battle/System_Base.h"
#include "units/System_Unit.h"
#include "units/System_Weapon.h"

namespace Tarnwick::Testing {

using namespace Platform;
using System::System_Base;
using System::System_Unit;

// Loaded on the first call and then shared by later callers in the process.
const BattleAssets& ShippedAssets() {
    static const std::unique_ptr<BattleAssets> assets = BattleAssets::Load();
    return *assets;
}

Skirmish::Skirmish(Options options, const BattleAssets& assets) {
    Oskan::Constants::isActiveCompanents = true;
    BattleScene::Options o;
    o.seed = options.seed;
    o.crowdSlots = options.crowdSlots;
    o.computerRace = options.races[1];
    battle_ = std::make_unique<BattleScene>(assets, o);
    auto profile = std::make_shared<DB::DB_User>();
    profile->userIndex = "0";
    profile->lastSelectRace = options.races[0];
    battle_->SetReadyPlayer(profile);
    battle_->StartSoloBattle();
    // The scene driver starts the battle 0.3 s later; the computer decides from the next frame on.
    SceneManager& sm = battle_->sceneManager();
    for (int frame = 0; frame < 50 && sm.baseCount() != 2; ++frame) scene().Step();
    if (sm.baseCount() != 2 || !base(0) || !base(1)) throw std::runtime_error("the battle did not start");
    // Must come before the next step, or the computer could already make a decision.
    if (!options.computerPlays) base(1)->aI = false;
    scene().Step();  // builds level 1
}

Skirmish::~Skirmish() = default;

System_Base* Skirmish::base(int side) const {
    SceneManager& sm = battle_->sceneManager();
    const int index = side == 0 ? sm.playerNumber : sm.enemyNumber;
    return index >= 0 && index < static_cast<int>(sm.bases.size()) ? sm.bases[static_cast<std::size_t>(index)].get()
                                                                   : nullptr;
}

// The first matching type wins; types without a weapon are passed over, and -1 means no match or
// no base.
int Skirmish::TypeWith(int side, System::AttackType attack) const {
    const System_Base* b = base(side);
    for (int t = 0; b && b->UnitTypeRecord(t); ++t)
        if (const WeaponTemplate* w = b->UnitTypeRecord(t)->weapon; w && w->attackType == attack) return t;
    return -1;
}

// Units stand in rows of width / 1.5 columns, further rows going away from z = 0. Five units with
// width 8 make one row of 5 columns, each 1.6 wide; with offsetX 16 their x lies 12.8 to 19.2 from
// the spawn point.
void Skirmish::Spawn(int side, int type, int count, float offsetX, float width) {
    System_Base* b = base(side);
    if (!b) return;
    const Vec3 front = b->spawnUnitPoint ? b->spawnUnitPoint->position() : b->transform().position();
    const float away = front.z < 0 ? -1.0f : 1.0f;
    const int columns = std::max(1, static_cast<int>(width / 1.5f));
    for (int i = 0; i < count; ++i) {
        const std::size_t before = b->unitGroup.size();
        b->SpawnUnit(type);
        // A group that did not grow means the base made no unit; the ones placed so far stay.
        if (b->unitGroup.size() == before) return;
        System_Unit* u = b->unitGroup.back().get();
        const int row = i / columns, column = i % columns;
        const float x = front.x + offsetX - width * 0.5f +
                        (static_cast<float>(column) + 0.5f) * width / static_cast<float>(columns);
        const float z = front.z + away * 1.5f * static_cast<float>(row);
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

// A result below maxFrames means a side is wiped out; 0 comes back at once if a side has no living
// unit.
int Skirmish::RunUntilWiped(int maxFrames, float frameTime) {
    int frames = 0;
    while (frames < maxFrames && Alive(0) > 0 && Alive(1) > 0) {
        scene().Step(frameTime);
        ++frames;
    }
    return frames;
}

// Each byte is xored in and the sum multiplied, so order counts: the units have to be listed in
// the same order in each run. Floats enter as raw bits, so even the smallest difference in health
// or position feeds into the hash.
std::uint64_t Skirmish::StateHash() const {
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const void* p, std::size_t n) {
        const auto* bytes = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
    };
    Scene& s = battle_->scene();
    const long long frame = s.time.frameCount;
    const double clock = s.time.fixedTime;
    mix(&frame, sizeof frame);
    mix(&clock, sizeof clock);
    for (const System_Unit* u : s.FindObjectsOfType<System_Unit>()) {
        const Vec3 p = u->transform().position();
        const float values[4] = {u->health, p.x, p.y, p.z};
        mix(values, sizeof values);
    }
    for (int side = 0; side < 2; ++side) {
        const float gold = base(side) ? base(side)->gold() : 0.0f;
        mix(&gold, sizeof gold);
    }
    return h;
}

}  // namespace Tarnwick::Testing
