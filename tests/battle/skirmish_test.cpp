#include <gtest/gtest.h>

#include "Skirmish.h"
#include "battle/System_Base.h"
#include "catalogue/Catalogue.h"
#include "units/System_Unit.h"
#include "units/System_Weapon.h"

namespace {

using namespace Tarnwick;
using namespace Tarnwick::System;
using namespace Tarnwick::Platform;

struct Field {
    Battlefield battlefield = LoadBattlefield(DefaultBattlefieldPath());
    std::shared_ptr<NavMesh> mesh = NavMesh::Build(battlefield);
};

const Field& SharedField() {
    static const Field f;
    return f;
}

struct Outcome {
    int frames;
    int alive[2];
    std::uint64_t hash;
    float experience;
    float gold[2];
};

// Five elf swordsmen (melee) against five kingdom crossbowmen (ranged), both
// passing the centre rock on its east side.
Outcome Fight(std::uint32_t seed) {
    auto catalogue = Catalogue::LoadFile(Catalogue::DefaultPath(), System::UnitModelBuilders());
    Skirmish s(*catalogue, SharedField().mesh, SharedField().battlefield, {0, 1}, seed);
    s.Spawn(0, 0, 5, 16, 8, 3);
    s.Spawn(1, 1, 5, 16, 8, 3);
    EXPECT_EQ(s.units(0).size(), 5u);
    EXPECT_EQ(s.units(1).size(), 5u);
    if (s.units(0).empty() || s.units(1).empty()) return {};
    s.scene().Step();  // the units start
    EXPECT_EQ(s.units(0).front()->curWeapon->attackType, AttackType::melee);
    EXPECT_EQ(s.units(1).front()->curWeapon->attackType, AttackType::range);
    Outcome o{};
    o.frames = s.RunUntilWiped(60 * 50);
    o.alive[0] = s.Alive(0);
    o.alive[1] = s.Alive(1);
    o.hash = s.StateHash();
    o.experience = s.base(0)->totalExperienceBase + s.base(1)->totalExperienceBase;
    o.gold[0] = s.base(0)->gold();
    o.gold[1] = s.base(1)->gold();
    return o;
}

TEST(Skirmish, MeleeAgainstRangedEndsWithOneSideWipedOut) {
    Outcome o = Fight(11);
    EXPECT_LT(o.frames, 60 * 50) << "no side was wiped out within a minute";
    EXPECT_TRUE((o.alive[0] == 0) != (o.alive[1] == 0)) << o.alive[0] << " against " << o.alive[1];
    EXPECT_GT(o.experience, 5 * 72) << "every kill needs at least its health in damage";
    // Each kill pays the killer's base the victim's reward (20 for these types).
    const int killed0 = 5 - o.alive[1], killed1 = 5 - o.alive[0];
    EXPECT_GE(o.gold[0], 20.0f * killed0);
    EXPECT_GE(o.gold[1], 20.0f * killed1);
}

TEST(Skirmish, SameSeedSameBattle) {
    Outcome a = Fight(23), b = Fight(23);
    EXPECT_EQ(a.frames, b.frames);
    EXPECT_EQ(a.alive[0], b.alive[0]);
    EXPECT_EQ(a.alive[1], b.alive[1]);
    EXPECT_EQ(a.hash, b.hash);
}

}  // namespace
