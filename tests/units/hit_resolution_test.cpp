/*
 * Checks what a blow does to its target and what it earns the attacker's base. Hits enter by two
 * routes: GetDamage applies a given amount of a given kind at once, while Damage and the animation
 * events first go through the reach check and the takeDamage flag that limits a swing to one hit.
 * The outcome is read from the target's health, the base's gold and experience, the kill event and
 * the number of scene objects. Tests that need exact numbers set dodge to -1, because a dodge of 0
 * still lets one hit in a hundred miss.
 */
#include <gtest/gtest.h>

#include "CombatFixture.h"
#include "units/System_Weapon.h"

using namespace TestUnits;

namespace {

struct DodgeCase {
    const char* name;
    // The first value applies to melee hits, the second to ranged ones.
    std::array<int, 2> dodge;
    AttackType kind;
    bool onBuilding;
    double expectedAvoided;  // share of hits avoided
    // Zero where the outcome is certain and no random spread is allowed.
    double tolerance;
};

class DodgeTest : public ::testing::TestWithParam<DodgeCase> {};

// The avoided share follows (dodge + 1) / 100, capped at 1: 0 gives 1 %, 49 gives 50 % and 99
// gives 100 %. Units use the value for the kind of hit, while a building behaves as if its dodge
// were 0.
TEST_P(DodgeTest, ShareOfAvoidedHits) {
    const DodgeCase& c = GetParam();
    Combat s;
    System_Unit* attacker = s.Still(s.home, 4, {0, 0, 0});
    System_Unit* target = c.onBuilding ? s.away->thisBase.get() : s.Still(s.away, 0, {0, 0, 2});
    target->dodge = c.dodge;
    // Even if all 20,000 hits of 1 land, 980,000 health is left, so the target stays alive and
    // each hit still shows as a drop.
    target->health = 1e6f;  // float keeps whole units here
    Combat::Aim(attacker, target);
    const int hits = 20000;
    int landed = 0;
    for (int i = 0; i < hits; ++i) {
        float before = target->health;
        attacker->GetDamage(1, c.kind);
        // GetDamage is judged by its effect: a hit that takes no health counts as avoided.
        if (target->health < before) ++landed;
    }
    const double avoided = 1.0 - static_cast<double>(landed) / hits;
    EXPECT_NEAR(avoided, c.expectedAvoided, c.tolerance);
}

// Binomial spread at 20,000 draws: 1 % ± 0.3 % and 50 % ± 1.5 % are over four deviations.
INSTANTIATE_TEST_SUITE_P(
    Hits, DodgeTest,
    ::testing::Values(DodgeCase{"ZeroStillAvoidsOneInHundred", {0, 0}, AttackType::melee, false, 0.01, 0.003},
                      DodgeCase{"HalfAvoidsHalf", {49, 0}, AttackType::melee, false, 0.50, 0.015},
                      DodgeCase{"NinetyNineAvoidsAll", {99, 0}, AttackType::melee, false, 1.0, 0.0},
                      DodgeCase{"AboveHundredAvoidsAll", {150, 0}, AttackType::melee, false, 1.0, 0.0},
                      DodgeCase{"RangedHitsUseTheRangedValue", {0, 99}, AttackType::range, false, 1.0, 0.0},
                      DodgeCase{"MeleeHitsIgnoreTheRangedValue", {0, 99}, AttackType::melee, false, 0.01, 0.003},
                      DodgeCase{"BuildingIgnoresItsOwnDodge", {99, 99}, AttackType::melee, true, 0.01, 0.003}),
    [](const auto& info) { return std::string(info.param.name); });

// The damage is attack minus armour, here 10 - 10 = 0, and such a blow must leave no trace in
// health, gold or experience.
TEST(HitResolution, ArmourEqualToAttackNeverHits) {
    Combat s;
    // Type 0 carries a sword of attack 10; every fixture type has armour 10.
    System_Unit* attacker = s.Still(s.home, 0, {0, 0, 0});
    System_Unit* target = s.Still(s.away, 0, {0, 0, 2});
    // Rules out dodging, so the unchanged health can only come from the armour.
    target->dodge = {-1, -1};
    Combat::Aim(attacker, target);
    const float gold = s.home->gold();
    const std::size_t objects = s.scene->objectCount();
    for (int swing = 0; swing < 50; ++swing) {
        attacker->OnAnimationEvent("Damage");
        // Ends the swing; otherwise the next "Damage" event would fall into the same swing and be
        // ignored.
        attacker->OnAnimationEvent("EndAttackAnimation");
    }
    EXPECT_FLOAT_EQ(target->health, 100);
    EXPECT_FLOAT_EQ(s.home->gold(), gold);
    EXPECT_FLOAT_EQ(s.home->totalExperienceBase, 0);
    // Only the swing sounds were created: no blood.
    EXPECT_EQ(s.scene->objectCount(), objects + 50);
}

// The first event takes 30 - 10 = 20 health and marks the swing as used, so the second changes
// nothing. After EndAttackAnimation the next event hits again, from 80 to 60.
TEST(HitResolution, TwoImpactEventsInOneSwingHitOnce) {
    Combat s;
    System_Unit* attacker = s.Still(s.home, 4, {0, 0, 0});
    System_Unit* target = s.Still(s.away, 0, {0, 0, 2});
    target->dodge = {-1, -1};
    Combat::Aim(attacker, target);
    attacker->OnAnimationEvent("Damage");
    attacker->OnAnimationEvent("Damage");
    EXPECT_FLOAT_EQ(target->health, 80);
    // True means that this swing has already been used up, not that the unit is being hurt.
    EXPECT_TRUE(attacker->takeDamage);
    attacker->OnAnimationEvent("EndAttackAnimation");
    EXPECT_FALSE(attacker->takeDamage);
    // The pause after the attack: attackSpeed 1.0 × the type's factor 1.0.
    EXPECT_FLOAT_EQ(attacker->curWeapon->cooldown, 1.0f);
    // The cooldown is 1 at this moment, yet the hit lands: the pause does not hold back an impact
    // event.
    attacker->OnAnimationEvent("Damage");
    EXPECT_FLOAT_EQ(target->health, 60);
}

// The limit is inclusive: 6.1 misses and exactly 6 hits. The miss still uses up the swing, so
// EndAttackAnimation has to come before the second try.
TEST(HitResolution, OutOfReachSwingIsSpentWithoutHit) {
    Combat s;
    System_Unit* attacker = s.Still(s.home, 4, {0, 0, 0});
    // Reach: body width 1 + blade 2 = 3; a swing lands up to 3 + 3 away.
    ASSERT_FLOAT_EQ(attacker->distanceAttack, 3);
    System_Unit* target = s.Still(s.away, 0, {0, 0, 6.1f});
    target->dodge = {-1, -1};
    Combat::Aim(attacker, target);
    attacker->Damage();
    EXPECT_FLOAT_EQ(target->health, 100);
    EXPECT_TRUE(attacker->takeDamage);
    // With height counted the distance would be about 7.8 and the blow would miss.
    target->transform().SetPosition({0, 5, 6.0f});  // heights do not count
    attacker->EndAttackAnimation();
    attacker->Damage();
    EXPECT_FLOAT_EQ(target->health, 80);
}

struct KillCase {
    const char* name;
    // Belongs to the attacker's base, whose bonus raises the reward.
    AIComplexity behaviour;
    // 20 × (1 + bonus): 20, 22 and 30.
    float expectedGold;
};

class KillRewardTest : public ::testing::TestWithParam<KillCase> {};

// Health of exactly 0 already counts as a kill. Payment is made per hit on a dead target, but the
// event is raised once per body.
TEST_P(KillRewardTest, ExactZeroPaysEveryHitButReportsOnce) {
    Combat s;
    for (const auto* b : s.catalogue->aiBehaviors)
        if (b->aIComplexity == GetParam().behaviour) s.home->curAIBehavior = b;
    System_Unit* attacker = s.Still(s.home, 4, {0, 0, 0});
    System_Unit* target = s.Still(s.away, 0, {0, 0, 2});
    target->dodge = {-1, -1};
    target->SetHealth(20);  // the blade deals 30 - 10
    Combat::Aim(attacker, target);
    std::vector<std::string> kills;
    auto sub = s.sceneManager->OnKilledUnit_Event.Subscribe([&](const std::string& n) { kills.push_back(n); });
    const float gold = s.home->gold();
    attacker->GetDamage(20, AttackType::melee);
    EXPECT_FLOAT_EQ(target->health, 0);
    EXPECT_FLOAT_EQ(s.home->gold() - gold, GetParam().expectedGold);
    EXPECT_EQ(kills, std::vector<std::string>{"elfs_0"});
    // A later blow on the same body pays again; the report ignores the repeated body.
    attacker->GetDamage(20, AttackType::melee);
    EXPECT_FLOAT_EQ(s.home->gold() - gold, 2 * GetParam().expectedGold);
    EXPECT_EQ(kills.size(), 1u);
}

// Reward 20; the killer base's behaviour bonus 0, 0.1, 0.5.
INSTANTIATE_TEST_SUITE_P(Hits, KillRewardTest,
                         ::testing::Values(KillCase{"Easy", AIComplexity::easy, 20},
                                           KillCase{"Normal", AIComplexity::normal, 22},
                                           KillCase{"Hard", AIComplexity::hard, 30}),
                         [](const auto& info) { return std::string(info.param.name); });

// Health falls from 5 to -15 and the away base gets its 20 gold, but the event stays silent
// because the killer belongs to the other side.
TEST(HitResolution, OnlyTheLocalPlayersKillsAreReported) {
    Combat s;
    System_Unit* attacker = s.Still(s.away, 4, {0, 0, 0});
    System_Unit* target = s.Still(s.home, 0, {0, 0, 2});
    target->dodge = {-1, -1};
    target->SetHealth(5);
    Combat::Aim(attacker, target);
    int kills = 0;
    auto sub = s.sceneManager->OnKilledUnit_Event.Subscribe([&](const std::string&) { ++kills; });
    attacker->GetDamage(20, AttackType::melee);
    EXPECT_LE(target->health, 0);
    EXPECT_EQ(kills, 0);
    EXPECT_FLOAT_EQ(s.away->gold(), 20);
}

struct ExperienceCase {
    const char* name;
    bool computer;
    float expected;
};

class ExperienceTest : public ::testing::TestWithParam<ExperienceCase> {};

// Two hits of 20 on a target with 5 health earn 40: neither the overkill nor the second blow on a
// dead body is cut. A computer-run base earns nothing.
TEST_P(ExperienceTest, FullDamageOfEveryLandedHitAlsoOnOverkill) {
    Combat s;
    System_Unit* attacker = s.Still(s.home, 4, {0, 0, 0});
    System_Unit* target = s.Still(s.away, 0, {0, 0, 2});
    s.home->aI = GetParam().computer;
    target->dodge = {-1, -1};
    target->SetHealth(5);
    Combat::Aim(attacker, target);
    attacker->GetDamage(20, AttackType::melee);
    attacker->GetDamage(20, AttackType::melee);
    EXPECT_FLOAT_EQ(s.home->totalExperienceBase, GetParam().expected);
    EXPECT_FLOAT_EQ(s.home->totalExperienceUnits[4], GetParam().expected);
    // Experience is booked under the attacker's type, 4, and not under the type of the target.
    EXPECT_FLOAT_EQ(s.home->totalExperienceUnits[0], 0);
}

INSTANTIATE_TEST_SUITE_P(Hits, ExperienceTest,
                         ::testing::Values(ExperienceCase{"PlayerBase", false, 40}, ExperienceCase{"ComputerBase", true, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The effect belongs 1.5 above the target's position and 0.75 back towards the attacker, so for a
// target at z = 2 it appears at z = 1.25.
TEST(HitResolution, BloodAppearsInFrontOfTheHitBody) {
    Combat s;
    System_Unit* attacker = s.Still(s.home, 4, {0, 0, 0});
    System_Unit* target = s.Still(s.away, 0, {0, 0, 2});
    target->dodge = {-1, -1};
    // Fixes the attacker's facing along +z, straight at the target, so the expected offset has a
    // single direction.
    attacker->transform().SetRotation(Quat::identity());
    Combat::Aim(attacker, target);
    attacker->GetDamage(20, AttackType::melee);
    GameObject* blood = s.scene->Find("blood(Clone)");
    ASSERT_NE(blood, nullptr);
    Vec3 p = blood->transform().position();
    EXPECT_NEAR(p.x, 0, 1e-4);
    EXPECT_NEAR(p.y, 1.5f, 1e-4);
    EXPECT_NEAR(p.z, 2 - 0.75f, 1e-4);
}

// Unlike a swing that falls short, a swing or shot without a target is not spent: takeDamage stays
// false and no object, not even a sound, is created.
TEST(HitResolution, WithoutTargetNothingHappens) {
    Combat s;
    System_Unit* attacker = s.Still(s.home, 4, {0, 0, 0});
    ASSERT_FALSE(attacker->aITarget->targetTransform);
    const std::size_t objects = s.scene->objectCount();
    attacker->Damage();
    attacker->Shoot();
    EXPECT_EQ(s.scene->objectCount(), objects);
    EXPECT_FALSE(attacker->takeDamage);
}

}  // namespace
