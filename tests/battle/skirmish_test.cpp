// Battles of the shipped assembly: who wins a fight, archers that keep shooting, and a pinned state hash.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "Skirmish.h"
#include "battle/System_Base.h"
#include "units/System_AI_Target.h"
#include "units/System_Shell.h"
#include "units/System_Unit.h"
#include "units/System_Weapon.h"

namespace {

using namespace Tarnwick;
using namespace Tarnwick::System;
using namespace Tarnwick::Platform;
using Tarnwick::Testing::Skirmish;

// The state of a battle of the shipped assembly after kHashFrames frames with
// seed 1: the local player (elfs) idle but for ten units bought at the start,
// the computer (kingdoms) buying and upgrading as in the game. A change of
// this number means battles no longer play as they did: if the change is
// meant, pin the new value.
constexpr std::uint64_t kExpectedHash = 0x632563bed4dd1e4e;
constexpr int kHashFrames = 3000;

std::uint64_t HashOfBattle(std::uint32_t seed) {
    Skirmish::Options o;
    o.seed = seed;
    o.races = {0, 1};
    o.computerPlays = true;
    Skirmish s(o);
    s.Spawn(0, s.TypeWith(0, AttackType::melee), 5, -16, 8);
    s.Spawn(0, s.TypeWith(0, AttackType::range), 5, 16, 8);
    s.scene().RunFrames(kHashFrames);
    return s.StateHash();
}

TEST(BattleDeterminism, FixedSeedGivesThePinnedStateHash) {
    const std::uint64_t hash = HashOfBattle(1);
    EXPECT_EQ(hash, kExpectedHash) << "state hash 0x" << std::hex << hash;
    // The hash follows the battle: another seed plays another battle.
    EXPECT_NE(HashOfBattle(2), hash);
}

// Five melee units against five ranged ones of the other race, both passing
// the centre rock on its east side.
TEST(Skirmish, MeleeAgainstRangedEndsWithOneSideWipedOut) {
    Skirmish s({.seed = 11, .races = {0, 1}});
    const int melee = s.TypeWith(0, AttackType::melee), ranged = s.TypeWith(1, AttackType::range);
    ASSERT_GE(melee, 0);
    ASSERT_GE(ranged, 0);
    s.Spawn(0, melee, 5, 16, 8);
    s.Spawn(1, ranged, 5, 16, 8);
    ASSERT_EQ(s.units(0).size(), 5u);
    ASSERT_EQ(s.units(1).size(), 5u);
    const float gold0 = s.base(0)->gold(), gold1 = s.base(1)->gold();
    const float experience0 = s.base(0)->totalExperienceBase;
    s.scene().Step();  // the units start
    EXPECT_EQ(s.units(0).front()->curWeapon->attackType, AttackType::melee);
    EXPECT_EQ(s.units(1).front()->curWeapon->attackType, AttackType::range);

    const int frames = s.RunUntilWiped(60 * 50);
    EXPECT_LT(frames, 60 * 50) << "no side was wiped out within a minute";
    const int alive0 = s.Alive(0), alive1 = s.Alive(1);
    EXPECT_TRUE((alive0 == 0) != (alive1 == 0)) << alive0 << " against " << alive1;
    // Only the local player's side earns experience; every kill needs at least the victim's health.
    const int killed0 = 5 - alive1, killed1 = 5 - alive0;
    if (killed0 > 0) {
        const float health = s.base(1)->UnitTypeRecord(ranged)->health;
        EXPECT_GE(s.base(0)->totalExperienceBase - experience0, health * static_cast<float>(killed0));
    }
    // Each kill pays the killer's base the victim's reward, on top of income.
    EXPECT_GE(s.base(0)->gold() - gold0, s.base(1)->UnitTypeRecord(ranged)->reward * static_cast<float>(killed0));
    EXPECT_GE(s.base(1)->gold() - gold1, s.base(0)->UnitTypeRecord(melee)->reward * static_cast<float>(killed1));
}

// Ranged units whose living enemy target stood within attack reach for longer than a limit
// while they launched nothing. Fed after every frame.
class RangedStallWatch {
public:
    RangedStallWatch(const Skirmish& s, float limit) : skirmish_(s), limit_(limit) {}

    void AfterFrame(Scene& scene) {
        std::vector<const System_Unit*> launched;
        std::erase_if(seen_, [](const Ref<System_Shell>& r) { return !r; });
        for (System_Shell* shell : scene.FindObjectsOfType<System_Shell>()) {
            if (std::any_of(seen_.begin(), seen_.end(), [shell](const Ref<System_Shell>& r) { return r == shell; }))
                continue;
            seen_.emplace_back(shell);
            if (shell->unit) launched.push_back(shell->unit.get());
        }
        const float dt = scene.time.deltaTime;
        for (int side = 0; side < 2; ++side)
            for (const auto& ref : skirmish_.units(side)) {
                const System_Unit* u = ref.get();
                if (!u || !u->curWeapon || u->curWeapon->attackType != AttackType::range) continue;
                Watched& w = Find(u);
                const bool fired = std::find(launched.begin(), launched.end(), u) != launched.end();
                if (fired || u->health <= 0 || !TargetInReach(*u)) {
                    w.waited = 0;
                    continue;
                }
                w.waited += dt;
                if (w.waited > limit_) w.stalled = true;
            }
    }

    int stalled() const {
        return static_cast<int>(
            std::count_if(watched_.begin(), watched_.end(), [](const Watched& w) { return w.stalled; }));
    }
    int watched() const { return static_cast<int>(watched_.size()); }

private:
    struct Watched {
        const System_Unit* unit;
        float waited = 0;
        bool stalled = false;
    };

    // The condition under which the target logic starts an attack.
    static bool TargetInReach(const System_Unit& u) {
        const System_AI_Target* t = u.aITarget.get();
        const System_Unit* target = t ? t->target.get() : nullptr;
        if (!target || target->iAmBuilding || target->health <= 0 || !t->targetTransform) return false;
        float width = 0;
        if (target->thisCollider && target->thisCollider->isActiveAndEnabled())
            width = target->thisCollider->bounds().size().x;
        return HorizontalDistance(u.transform().position(), t->targetTransform->position()) < u.distanceAttack + width;
    }

    Watched& Find(const System_Unit* u) {
        for (Watched& w : watched_)
            if (w.unit == u) return w;
        return watched_.emplace_back(Watched{u});
    }

    const Skirmish& skirmish_;
    float limit_;
    std::vector<Watched> watched_;
    std::vector<Ref<System_Shell>> seen_;
};

// Five swordsmen and five archers a side, of races that change with the seed.
TEST(Skirmish, NoArcherStandsIdleBesideItsTarget) {
    std::string stalledSeeds;
    int stalledTotal = 0, watchedTotal = 0;
    for (std::uint32_t seed = 1; seed <= 10; ++seed) {
        const int a = static_cast<int>(seed % 4), b = static_cast<int>((seed + 1) % 4);
        Skirmish s({.seed = seed, .races = {a, b}});
        for (int side = 0; side < 2; ++side) {
            s.Spawn(side, s.TypeWith(side, AttackType::melee), 5, 12, 8);
            s.Spawn(side, s.TypeWith(side, AttackType::range), 5, 22, 8);
        }
        RangedStallWatch watch(s, 5.0f);
        for (int frame = 0; frame < 90 * 50 && (frame < 2 || (s.Alive(0) > 0 && s.Alive(1) > 0)); ++frame) {
            s.scene().Step(0.02f);
            watch.AfterFrame(s.scene());
        }
        ASSERT_EQ(watch.watched(), 10) << "seed " << seed;
        stalledTotal += watch.stalled();
        watchedTotal += watch.watched();
        if (watch.stalled() > 0)
            stalledSeeds += " seed " + std::to_string(seed) + ": " + std::to_string(watch.stalled()) + ";";
    }
    EXPECT_EQ(stalledTotal, 0) << stalledTotal << " of " << watchedTotal
                               << " archers stood more than 5 s beside a living target without shooting:"
                               << stalledSeeds;
}

}  // namespace
