/*
 * Puts units in front of enemies and bases and checks what the target logic answers: walk or
 * stand, attack or hold back, and which point of a building to aim at. The usual course is to
 * clear the unit's target, aim it through Combat::Aim and read the result, either at once, after a
 * direct CheckTarget call or after a scene step. Animation changes are captured by Record around a
 * single check. Each test builds its own Combat, so no aim or crowding on a hit point carries over
 * to the next case.
 */
#include <gtest/gtest.h>

#include "CombatFixture.h"
#include "platform/Navigation.h"
#include "units/System_Weapon.h"

using namespace TestUnits;

namespace {

// Returns the behaviours announced while fn runs, in order; anything announced before the call is
// missed. The handler writes to the local list by reference, so the subscription is a local
// declared after that list and is destroyed before it.
std::vector<AnimationBehaviour> Record(System_Unit* u, const std::function<void()>& fn) {
    std::vector<AnimationBehaviour> seen;
    auto sub = u->animationController->OnChangeAnimationBehaviour_Event.Subscribe(
        [&](AnimationBehaviour b) { seen.push_back(b); });
    fn();
    return seen;
}

struct BandCase {
    const char* name;
    float distance;  // the reach R is 3: body width 1 + sword 1, plus the target's width 1
    // Order matters: walking or standing is announced first, and the attack follows if one starts.
    std::vector<AnimationBehaviour> behaviours;
    bool stopped;
};

class ReachBandTest : public ::testing::TestWithParam<BandCase> {};

// One CheckTarget call has to settle movement, attack and distance together. At 3 or more the unit
// only walks, at 2.75 it walks and attacks, and at 2.5 or less it stands and attacks.
TEST_P(ReachBandTest, WalkStandAndAttack) {
    const BandCase& c = GetParam();
    Combat s;
    System_Unit* owner = s.Still(s.home, 0, {0, 0, 0});
    System_Unit* target = s.Still(s.away, 0, {0, 0, c.distance});
    // The distances in the table rest on this value: 2 plus the target's width 1 gives the reach
    // of 3. If the fixture's sizes change, the case stops here instead of failing on a misplaced
    // band.
    ASSERT_FLOAT_EQ(owner->distanceAttack, 2);
    owner->aITarget->RemoveTarget();
    Combat::Aim(owner, target);
    auto seen = Record(owner, [&] { owner->aITarget->CheckTarget(); });
    EXPECT_EQ(seen, c.behaviours);
    EXPECT_EQ(owner->navMeshAgent->isStopped, c.stopped);
    EXPECT_FLOAT_EQ(owner->aITarget->distance, c.distance);
}

using AB = AnimationBehaviour;
// The distances are exact in binary floating point, so the case at 3 really sits on the edge and
// shows that the attack needs a distance strictly below the reach.
INSTANTIATE_TEST_SUITE_P(
    Target, ReachBandTest,
    ::testing::Values(BandCase{"FarWalks", 10, {AB::Run}, false},
                      BandCase{"ExactlyAtReachWalksWithoutAttack", 3, {AB::Run}, false},
                      BandCase{"QuarterInsideAttacksWhileWalking", 2.75f, {AB::Run, AB::Attack}, false},
                      BandCase{"HalfInsideStandsAndAttacks", 2.5f, {AB::Idle, AB::Attack}, true},
                      BandCase{"CloseStandsAndAttacks", 1.0f, {AB::Idle, AB::Attack}, true}),
    [](const auto& info) { return std::string(info.param.name); });

struct ReadyCase {
    const char* name;
    // Animator state put in play just before the check.
    const char* state;
    float cooldown;
    bool attacks;
};

class AttackStartTest : public ::testing::TestWithParam<ReadyCase> {};

// The archer's target at 5 is well within the bow's reach, so the unit must stand in every case;
// only the animator state and the weapon's cooldown decide whether an attack follows.
TEST_P(AttackStartTest, NeedsReadyWeaponAndNoBowLoading) {
    Combat s;
    System_Unit* archer = s.Still(s.home, 1, {0, 0, 0});
    System_Unit* target = s.Still(s.away, 0, {0, 0, 5});
    archer->aITarget->RemoveTarget();
    Combat::Aim(archer, target);
    // If the state could not be played, a case that expects no attack would prove nothing, so the
    // test stops here.
    ASSERT_TRUE(archer->animationController->animator->Play(GetParam().state));
    archer->curWeapon->cooldown = GetParam().cooldown;
    auto seen = Record(archer, [&] { archer->aITarget->CheckTarget(); });
    const bool attacked = !seen.empty() && seen.back() == AB::Attack;
    EXPECT_EQ(attacked, GetParam().attacks);
    EXPECT_EQ(seen.front(), AB::Idle);
}

INSTANTIATE_TEST_SUITE_P(Target, AttackStartTest,
                         ::testing::Values(ReadyCase{"Ready", "Idle", 0, true},
                                           ReadyCase{"BowLoadingBlocks", "Bow_Load", 0, false},
                                           ReadyCase{"CoolingDown", "Idle", 0.5f, false},
                                           ReadyCase{"ShootingStateDoesNotBlock", "Bow_Shoot", 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The target lies along +x, so a forward vector of (1, 0, 0) shows that the check turned the owner
// towards it. The second half checks that a dead target is let go completely: type, transform and
// distance are all reset.
TEST(Target, FacesTheTargetInReachAndDropsItWhenDead) {
    Combat s;
    System_Unit* owner = s.Still(s.home, 0, {0, 0, 0});
    System_Unit* target = s.Still(s.away, 0, {2, 0, 0});
    owner->aITarget->RemoveTarget();
    Combat::Aim(owner, target);
    owner->aITarget->CheckTarget();
    Vec3 f = owner->transform().forward();
    EXPECT_NEAR(f.x, 1, 1e-4);
    EXPECT_NEAR(f.z, 0, 1e-4);
    // Writes the field directly, which leaves it to the next CheckTarget to find out that the
    // target is dead.
    target->health = 0;
    auto seen = Record(owner, [&] { owner->aITarget->CheckTarget(); });
    EXPECT_EQ(seen, std::vector<AB>{AB::Idle});
    EXPECT_EQ(owner->aITarget->typeTarget, TypeTarget::none);
    EXPECT_FALSE(owner->aITarget->targetTransform);
    EXPECT_FLOAT_EQ(owner->aITarget->distance, 0);
}

// The unit's own transform and an object on which no unit was placed are both refused, and the
// target stays empty.
TEST(Target, FixedTargetIgnoresSelfRepeatsAndPlainObjects) {
    Combat s;
    System_Unit* owner = s.Still(s.home, 0, {0, 0, 0});
    owner->aITarget->RemoveTarget();
    owner->aITarget->FixedTarget(&owner->transform());
    EXPECT_FALSE(owner->aITarget->targetTransform);
    GameObject* rock = s.scene->CreateGameObject("rock");
    owner->aITarget->FixedTarget(&rock->transform());
    EXPECT_FALSE(owner->aITarget->targetTransform);
}

// Here a scene step, not a direct call, makes the unit react. Within that one step it must go from
// the dead unit to the enemy base rather than end up with no target.
TEST(Target, DeadUnitTargetIsReplacedByTheEnemyBase) {
    Combat s;
    System_Unit* owner = s.Spawn(s.home, 0, {0, 0, 0});
    System_Unit* target = s.Still(s.away, 0, {0, 0, 30});
    owner->aITarget->RemoveTarget();
    Combat::Aim(owner, target);
    target->health = 0;
    s.Steps(1);
    EXPECT_EQ(owner->aITarget->typeTarget, TypeTarget::building);
    EXPECT_EQ(owner->aITarget->target.get(), s.away->thisBase.get());
}

struct SpreadCase {
    const char* name;
    bool frameBetween;
    // Index into hitPointsMelee for each attacker in turn; the length also sets how many attackers
    // are created.
    std::vector<int> points;  // -1: the building itself
};

class HitPointSpreadTest : public ::testing::TestWithParam<SpreadCase> {};

// With a step after each aim, the attackers take point 0, then point 1, and the third meets a tie
// and gets the lower index, 0. Without steps the third finds both points taken and aims at the
// building's own transform.
TEST_P(HitPointSpreadTest, SoloAttackersTakeTheFirstLeastBusyPoint) {
    Combat s;
    System_Unit* building = s.home->thisBase.get();
    System_Base_Components* parts = s.home->baseComponents.get();
    ASSERT_NE(parts, nullptr);
    // The expected indices 0 and 1 assume exactly two melee points.
    ASSERT_EQ(parts->hitPointsMelee.size(), 2u);
    std::vector<System_Unit*> attackers;
    for (std::size_t i = 0; i < GetParam().points.size(); ++i) attackers.push_back(s.Still(s.away, 0, {float(i) * 3, 0, 0}));
    for (System_Unit* a : attackers) {
        a->aITarget->RemoveTarget();
        Combat::Aim(a, building);
        if (GetParam().frameBetween) s.Steps(1);
    }
    for (std::size_t i = 0; i < attackers.size(); ++i) {
        const Transform* aimed = attackers[i]->aITarget->targetTransform.get();
        const int p = GetParam().points[i];
        // The sign is tested before the cast, because -1 as std::size_t would be a huge index.
        const Transform* expected = p < 0 ? &building->transform() : &parts->hitPointsMelee[std::size_t(p)]->transform();
        EXPECT_EQ(aimed, expected) << "attacker " << i;
        EXPECT_EQ(attackers[i]->aITarget->typeTarget, TypeTarget::building);
    }
}

INSTANTIATE_TEST_SUITE_P(Target, HitPointSpreadTest,
                         ::testing::Values(SpreadCase{"OneFramePerAttacker", true, {0, 1, 0}},
                                           SpreadCase{"AllInOneFrame", false, {0, 1, -1}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The point drops one listed attacker that does not aim at it per step, from the front: a goes
// first, then b. With the list empty both averages read 1, not 0.
TEST(Target, HitPointLetsGoOfAttackersThatLeaveOnePerFrame) {
    Combat s;
    System_Base_Components* parts = s.home->baseComponents.get();
    System_Base_HitPoint* point = parts->hitPointsMelee[0].get();
    System_Unit* a = s.Still(s.away, 0, {0, 0, 0});
    System_Unit* b = s.Still(s.away, 0, {3, 0, 0});
    point->attackingUnits.assign({Ref<System_Unit>(a), Ref<System_Unit>(b)});
    s.Steps(1);  // neither aims at the point
    EXPECT_EQ(point->attackingUnits.size(), 1u);
    EXPECT_EQ(point->attackingUnits[0].get(), b);
    s.Steps(1);
    EXPECT_TRUE(point->attackingUnits.empty());
    EXPECT_EQ(parts->averageAttackingM, 1);
    EXPECT_EQ(parts->averageAttackingR, 1);
}

struct OnlineCase {
    const char* name;
    float offset;  // from the first melee hit point
    float height;  // of the attacker; not counted
    bool atPoint;
};

class OnlineHitPointTest : public ::testing::TestWithParam<OnlineCase> {};

// In a multiplayer game distance alone picks the point, and it must be strictly below 2 on the
// ground plane. Otherwise the attacker aims at the building's own transform.
TEST_P(OnlineHitPointTest, NearestPointWithinTwo) {
    Combat s;
    // Has to be set before Combat::Aim, since the aim point is chosen during that call.
    s.sceneManager->typeGame = Tarnwick::TypeGame::multyPlayer;
    System_Unit* building = s.home->thisBase.get();
    System_Base_HitPoint* point = s.home->baseComponents->hitPointsMelee[0].get();
    Vec3 p = point->transform().position();
    System_Unit* a = s.Still(s.away, 0, {p.x, GetParam().height, p.z + GetParam().offset});
    a->aITarget->RemoveTarget();
    Combat::Aim(a, building);
    const Transform* expected = GetParam().atPoint ? &point->transform() : &building->transform();
    EXPECT_EQ(a->aITarget->targetTransform.get(), expected);
    // Aiming at a point in this mode does not enter the attacker in its list, so crowding plays no
    // part.
    EXPECT_TRUE(point->attackingUnits.empty());
}

INSTANTIATE_TEST_SUITE_P(Target, OnlineHitPointTest,
                         ::testing::Values(OnlineCase{"Inside", 1.9f, 0, true}, OnlineCase{"HeightIgnored", 1.9f, 7, true},
                                           OnlineCase{"ExactlyTwo", 2.0f, 0, false}, OnlineCase{"Beyond", 2.5f, 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A bow carrier is given a point from hitPointsRange, and with no other attacker about it is the
// first one.
TEST(Target, RangedAttackersUseTheRangedPoints) {
    Combat s;
    System_Unit* archer = s.Still(s.away, 1, {0, 0, 0});
    archer->aITarget->RemoveTarget();
    Combat::Aim(archer, s.home->thisBase.get());
    EXPECT_EQ(archer->aITarget->targetTransform.get(), &s.home->baseComponents->hitPointsRange[0]->transform());
}

}  // namespace
