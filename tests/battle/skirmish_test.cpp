// Battles of the shipped assembly: who wins a fight, and a pinned state hash.
#include <gtest/gtest.h>

#include "Skirmish.h"
#include "battle/System_Base.h"
#include "units/System_Unit.h"
#include "units/System_Weapon.h"

namespace {

using namespace Tarnwick;
using namespace Tarnwick::System;
using Tarnwick::Testing::Skirmish;

// The state of a battle of the shipped assembly after kHashFrames frames with
// seed 1: the local player (elfs) idle but for ten units bought at the start,
// the computer (kingdoms) buying and upgrading as in the game. A change of
// this number means battles no longer play as they did: if the change is
// meant, pin the new value.
constexpr std::uint64_t kExpectedHash = 0x718746dde22b2fa6;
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

}  // namespace
