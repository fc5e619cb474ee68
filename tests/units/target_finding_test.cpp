/*
 * Checks how a unit's or building's finder sorts bodies into enemy and ally lists and how a check
 * turns those lists into a target. Zone tests place plain bodies near an owner and step the scene
 * so that the entry is noticed; selection tests fill the lists by hand and call the check
 * directly. The chosen target is then read from the owner's target logic or, for a building, from
 * the turrets of its base.
 */
#include <gtest/gtest.h>

#include "CombatFixture.h"
#include "units/System_Weapon.h"

using namespace TestUnits;

namespace {

// A plain body that can enter a finder zone.
System_Unit* Body(Combat& s, const char* name, int layer, int team, float health, Vec3 at) {
    GameObject* o = s.scene->CreateGameObject(name);
    o->layer = layer;
    o->transform().SetPosition(at);
    // Without gravity the body stays where the test put it while the scene steps.
    o->AddComponent<Rigidbody>()->useGravity = false;
    o->AddComponent<CapsuleCollider>();
    auto* u = o->AddComponent<System_Unit>();
    // No race list: starting it sets nothing up.
    u->numberTeam = team;
    u->health = health;
    return u;
}

// enemies and allies are the expected growth of the two lists, not their sizes, because the finder
// may already hold entries before the visitor comes.
struct EntryCase {
    const char* name;
    int layer;
    int team;
    float health;
    std::size_t enemies, allies;
};

class ZoneEntryTest : public ::testing::TestWithParam<EntryCase> {};

TEST_P(ZoneEntryTest, SortsTheEnteringBody) {
    const EntryCase& c = GetParam();
    Combat s;
    System_Unit* owner = s.Still(s.home, 0, {0, 0, 0});
    System_TargetFinde* finder = owner->targetFinde.get();
    ASSERT_NE(finder, nullptr);
    const std::size_t enemies = finder->enemyTarget.size(), allies = finder->allyTarget.size();
    Body(s, "visitor", c.layer, c.team, c.health, {0, 0, 5});
    s.Steps(1);
    EXPECT_EQ(finder->enemyTarget.size() - enemies, c.enemies);
    EXPECT_EQ(finder->allyTarget.size() - allies, c.allies);
}

// The owner is on team 1.
INSTANTIATE_TEST_SUITE_P(
    Finder, ZoneEntryTest,
    ::testing::Values(EntryCase{"LivingEnemy", 8, 2, 50, 1, 0}, EntryCase{"DeadEnemyCountsAsAlly", 8, 2, 0, 0, 1},
                      EntryCase{"Ally", 8, 1, 50, 0, 1}, EntryCase{"DeadAlly", 8, 1, 0, 0, 1},
                      EntryCase{"UnsetTeamIgnored", 8, 0, 50, 0, 0}, EntryCase{"OtherLayerIgnored", 0, 2, 50, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Finder, OwnBodyIsNotListed) {
    Combat s;
    System_Unit* owner = s.Still(s.home, 0, {0, 0, 0});
    s.Steps(2);
    for (auto& a : owner->targetFinde->allyTarget) EXPECT_NE(a.get(), owner);
}

TEST(Finder, BodyEnteringTwiceIsListedTwiceAndLeavingKeepsIt) {
    Combat s;
    System_Unit* owner = s.Still(s.home, 0, {0, 0, 0});
    System_Unit* enemy = Body(s, "enemy", 8, 2, 50, {0, 0, 5});
    s.Steps(1);
    // A distance of 40 is outside the zone, so the move back to 6 counts as a new entry. The old
    // entry is not erased on leaving, so the list goes from 1 to 2.
    enemy->transform().SetPosition({0, 0, 40});
    s.Steps(1);
    ASSERT_EQ(owner->targetFinde->enemyTarget.size(), 1u);
    enemy->transform().SetPosition({0, 0, 6});
    s.Steps(1);
    EXPECT_EQ(owner->targetFinde->enemyTarget.size(), 2u);
}

struct Candidates {
    Combat s;
    System_Unit* owner;
    System_TargetFinde* finder;
    Candidates() {
        owner = s.Still(s.home, 0, {0, 0, 0});
        finder = owner->targetFinde.get();
        // Clears whatever the finder collected at the start, so that a check sees just the entries
        // made through Enemy, in that order.
        finder->enemyTarget.clear();
        finder->allyTarget.clear();
    }
    System_Unit* Enemy(const char* name, Vec3 at, float health = 50) {
        System_Unit* e = Body(s, name, 0, 2, health, at);  // off layer 8: listed by hand only
        finder->enemyTarget.emplace_back(e);
        return e;
    }
    Transform* Aimed() const { return owner->aITarget->targetTransform.get(); }
};

TEST(Finder, TiesGoToTheEarlierEntry) {
    Candidates c;
    // Both bodies lie at distance 5, by 3 and 4 along the axes, so only the order of the list can
    // decide.
    System_Unit* first = c.Enemy("first", {3, 0, 4});
    c.Enemy("second", {-4, 0, 3});
    c.finder->CheckEnemyTarget();
    EXPECT_EQ(c.Aimed(), &first->transform());
    EXPECT_EQ(c.finder->newNumberTargetEnemy, 1);
    EXPECT_FLOAT_EQ(c.finder->minDistanceEnemy, 5);
}

TEST(Finder, DistanceIsThreeDimensional) {
    Candidates c;
    // In the ground plane this one would be nearer, 2 against 5, but its height of 10 puts it at
    // sqrt(104), about 10.2.
    c.Enemy("high", {0, 10, 2});
    System_Unit* level = c.Enemy("level", {0, 0, 5});
    c.finder->CheckEnemyTarget();
    EXPECT_EQ(c.Aimed(), &level->transform());
}

TEST(Finder, StaleEntryIsRemovedAloneThenTheNextCheckPicks) {
    Candidates c;
    System_Unit* far = c.Enemy("far", {0, 0, 9});
    // Aims at far first, so that the checks below can show the old aim surviving while stale
    // entries are cleared out.
    c.finder->CheckEnemyTarget();
    ASSERT_EQ(c.Aimed(), &far->transform());
    c.finder->enemyTarget.clear();
    c.Enemy("dead", {0, 0, 1}, 0);
    System_Unit* gone = c.Enemy("gone", {0, 0, 1});
    System_Unit* near = c.Enemy("near", {0, 0, 2});
    // Flushing makes the destruction take effect now, so the list holds an empty reference rather
    // than one to a unit awaiting removal.
    c.s.scene->Destroy(&gone->gameObject());
    c.s.scene->FlushDestroyed();

    c.finder->CheckEnemyTarget();  // removes the dead entry only
    // The flag is set when a removal cuts the check short. Each such check takes out one entry, 3
    // to 2 to 1, and the third finds nothing stale and picks.
    EXPECT_TRUE(c.finder->endCheckEnemy);
    EXPECT_EQ(c.finder->enemyTarget.size(), 2u);
    EXPECT_EQ(c.Aimed(), &far->transform());
    c.finder->CheckEnemyTarget();  // then the destroyed one
    EXPECT_EQ(c.finder->enemyTarget.size(), 1u);
    EXPECT_EQ(c.Aimed(), &far->transform());
    c.finder->CheckEnemyTarget();
    EXPECT_FALSE(c.finder->endCheckEnemy);
    EXPECT_EQ(c.Aimed(), &near->transform());
}

TEST(Finder, AllyTargetIsFollowedOnlyAgainstUnits) {
    Combat s;
    System_Unit* owner = s.Still(s.home, 0, {0, 0, 0});
    System_Unit* ally = s.Still(s.home, 0, {0, 0, 3});
    System_Unit* enemy = s.Still(s.away, 0, {0, 0, 17});
    // With no enemies of its own listed, the owner can get a target only from its ally.
    owner->targetFinde->enemyTarget.clear();
    owner->targetFinde->allyTarget.assign({Ref<System_Unit>(ally)});
    owner->aITarget->RemoveTarget();

    ally->aITarget->RemoveTarget();
    ally->aITarget->FixedTarget(&s.away->thisBase->transform());
    owner->targetFinde->CheckAllyTarget();
    EXPECT_FALSE(owner->aITarget->targetTransform) << "an ally on a building is not followed";

    ally->aITarget->RemoveTarget();
    Combat::Aim(ally, enemy);
    owner->targetFinde->CheckAllyTarget();
    EXPECT_EQ(owner->aITarget->targetTransform.get(), &enemy->transform());
    EXPECT_EQ(owner->aITarget->typeTarget, TypeTarget::unit);
}

// entryOrder sets both the unit types spawned and the order in which they are listed. A ranged
// body wins whether first, last or in the middle; with melee only, the last entry is handed over.
struct HandOverCase {
    const char* name;
    std::vector<AttackType> entryOrder;
    int expectedEntry;  // index into entryOrder of the body handed to the turrets
};

class BuildingHandOverTest : public ::testing::TestWithParam<HandOverCase> {};

TEST_P(BuildingHandOverTest, FreeTurretsGetARangedAttacker) {
    Combat s;
    System_Unit* building = s.home->thisBase.get();
    System_TargetFinde* finder = AddTargetFinde(building->gameObject(), 30);
    // Without this the loop at the end would pass on a base with no turrets.
    ASSERT_FALSE(s.home->attackPoints.empty());
    std::vector<System_Unit*> bodies;
    float z = -20;  // outside the zone: listed by hand
    for (AttackType kind : GetParam().entryOrder) {
        System_Unit* u = s.Still(s.away, kind == AttackType::range ? 1 : 0, {0, 0, z});
        z -= 0.5f;
        bodies.push_back(u);
    }
    for (System_Unit* u : bodies) finder->enemyTarget.emplace_back(u);
    finder->CheckEnemyTarget();
    const Transform* expected = &bodies[static_cast<std::size_t>(GetParam().expectedEntry)]->transform();
    for (auto& t : s.home->attackPoints) EXPECT_EQ(t->targetTransform.get(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Finder, BuildingHandOverTest,
    ::testing::Values(HandOverCase{"RangedEnteredLast", {AttackType::melee, AttackType::range}, 1},
                      HandOverCase{"RangedEnteredFirst", {AttackType::range, AttackType::melee}, 0},
                      HandOverCase{"RangedAmongMelee", {AttackType::melee, AttackType::range, AttackType::melee}, 1},
                      HandOverCase{"OnlyMeleeGivesTheLastListed", {AttackType::melee, AttackType::melee}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Finder, BusyTurretKeepsItsTarget) {
    Combat s;
    System_Unit* building = s.home->thisBase.get();
    System_TargetFinde* finder = AddTargetFinde(building->gameObject(), 30);
    System_Unit* first = s.Still(s.away, 0, {0, 0, -20});
    System_Unit* archer = s.Still(s.away, 1, {0, 0, -22});
    auto& turret = s.home->attackPoints.front();
    // Set before the check. The archer listed second is what a free turret would take, so a turret
    // that ignored its current target would switch.
    turret->FixedTarget(&first->transform());
    finder->enemyTarget.assign({Ref<System_Unit>(first), Ref<System_Unit>(archer)});
    finder->CheckEnemyTarget();
    EXPECT_EQ(turret->targetTransform.get(), &first->transform());
}

}  // namespace
