/*
 * Checks projectiles, turrets and weapon helpers by staging small fights in a simulated scene and
 * advancing its clock by hand. Shell tests launch from a prefab or through a unit's Shoot, then
 * watch arrival, damage and removal. Turret tests give an attack point a target and either call
 * its damage directly or let the scene step drive it. Learned abilities go into the catalogue data
 * and the user before the Combat is built from them, and results are read from health, gold,
 * experience and object counts.
 */
#include <gtest/gtest.h>

#include "CombatFixture.h"
#include "units/System_AudioPlayer.h"
#include "units/System_Shell.h"
#include "units/System_Weapon.h"

using namespace TestUnits;

namespace {

// The two Ref members turn false once their object is destroyed, which is how the tests see
// removal. The shell pointer has no such check and may be used only while body still holds.
struct Flight {
    Ref<GameObject> root;
    Ref<GameObject> body;
    System_Shell* shell;
};

// The shell component sits on the first child of the instantiated root, not on the root itself.
// StartShell is called at once and without a shooting unit, so only the prefab and the two points
// shape the flight.
Flight Launch(Combat& s, const char* name, Vec3 from, Vec3 aim) {
    GameObject* root = s.scene->Instantiate(*s.catalogue->prefabs.Get(name), from);
    GameObject& body = root->transform().GetChild(0)->gameObject();
    auto* shell = body.GetComponent<System_Shell>();
    shell->StartShell(aim);
    return {root, &body, shell};
}

// expectedFlight is the distance divided by twenty times the shell's speed: 40 / (20 * 2) = 1 s
// for the arrow, 60 / (20 * 3) = 1 s for the fire bolt.
struct FlightCase {
    const char* name;
    const char* shell;
    float distance;
    float expectedFlight;
};

class ProjectileTest : public ::testing::TestWithParam<FlightCase> {};

TEST_P(ProjectileTest, FlightTimeArrivalAndCleanUp) {
    const FlightCase& c = GetParam();
    Combat s;
    Flight f = Launch(s, c.shell, {0, 2, 0}, {0, 2, c.distance});
    EXPECT_FLOAT_EQ(f.shell->timeToTaraget, c.expectedFlight);
    const double launched = s.scene->time.time;
    double arrived = -1;
    // Losing the root ends the loop. The 10 s cap stops a shell that is never removed; the longest
    // case needs about 2 + 5 = 7 s.
    while (f.root && s.scene->time.time - launched < 10) {
        s.Steps(1);
        // The order of the tests matters: arrived keeps the block to one run, and body must hold
        // before shell is read, since the shell lives on the body and goes with it.
        if (arrived < 0 && f.body && f.shell->explosion->playCount == 1) {
            arrived = s.scene->time.time - launched;
            EXPECT_EQ(f.shell->thisRigidbody->velocity, Vec3::zero());
            EXPECT_FALSE(f.shell->thisLight->enabled());
        }
        if (arrived >= 0 && c.shell == std::string("arrow") && s.scene->time.time - launched > arrived + 0.35) {
            EXPECT_FALSE(f.body) << "only the projectile goes 0.3 s after arrival";
        }
    }
    const double gone = s.scene->time.time - launched;
    ASSERT_GE(arrived, 0) << "the projectile never reached its target zone";
    // It reaches the zone's edge a little before the aim point.
    EXPECT_NEAR(arrived, c.expectedFlight, 0.06);
    // The two shells count their 5 s from different moments: the arrow from its computed flight
    // time, so 1 + 5 = 6 s, the fire bolt from the measured arrival, which comes slightly sooner.
    const double expectedGone = GetParam().shell == std::string("arrow") ? c.expectedFlight + 5 : arrived + 5;
    EXPECT_NEAR(gone, expectedGone, 0.03);
    EXPECT_LE(gone, c.expectedFlight + 5 + 0.021);
}

// arrow: speed 2, removed after arrival; fire: speed 3, kept until 5 s after arrival.
INSTANTIATE_TEST_SUITE_P(Combat, ProjectileTest,
                         ::testing::Values(FlightCase{"ArrowFortyAway", "arrow", 40, 1.0f},
                                           FlightCase{"FireBoltSixtyAway", "fire", 60, 1.0f},
                                           FlightCase{"ArrowEightyAway", "arrow", 80, 2.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Projectile, OtherTriggersDoNotCountAsArrival) {
    Combat s;
    Flight f = Launch(s, "arrow", {0, 2, 0}, {0, 2, 40});
    // Another projectile's zone on the way.
    Flight other = Launch(s, "fire", {50, 2, 0}, {0, 2, 10});
    // The arrow covers 40 a second, so it crosses the zone at z = 10 after 0.25 s and is near z =
    // 20 here, well short of its own zone at 40.
    s.scene->RunSeconds(0.5);
    EXPECT_EQ(f.shell->explosion->playCount, 0);
    EXPECT_NE(f.shell->thisRigidbody->velocity, Vec3::zero());
    (void)other;
}

TEST(Projectile, UnitShotHitsOnArrival) {
    Combat s;
    System_Unit* archer = s.Still(s.home, 1, {0, 0, 0});
    System_Unit* target = s.Still(s.away, 0, {0, 0, 10});
    // A negative dodge rules out a chance miss, so the exact health can be checked below.
    target->dodge = {-1, -1};
    archer->aITarget->RemoveTarget();
    Combat::Aim(archer, target);
    const std::size_t before = s.scene->objectCount();
    archer->Shoot();
    archer->Shoot();  // one projectile at a time
    EXPECT_TRUE(archer->isShoot);
    EXPECT_EQ(s.scene->objectCount(), before + 4) << "projectile root, body, zone and its launch sound";
    s.scene->RunSeconds(1.0);
    EXPECT_FLOAT_EQ(target->health, 92);  // bow 18 - armour 10
    EXPECT_FALSE(archer->isShoot);
}

struct SpentShotCase {
    const char* name;
    // Done 0.1 s after the launch, while the arrow flies.
    void (*midFlight)(System_Unit* archer, System_Unit* other, System_Shell* shell);
    double freeAfter;  // seconds after the launch by which the archer may shoot again
};

void PrintTo(const SpentShotCase& c, std::ostream* os) { *os << c.name; }

class SpentShotTest : public ::testing::TestWithParam<SpentShotCase> {};

// An arrow that cannot hit ends the pending shot, so the attack cycle goes on.
TEST_P(SpentShotTest, ArrowThatCannotHitFreesTheNextShot) {
    // midFlight spoils the shot 0.1 s after the launch, before the arrow can arrive. The test then
    // measures how long isShoot stays set and shows that the archer can shoot again.
    const SpentShotCase& c = GetParam();
    Combat s;
    System_Unit* archer = s.Still(s.home, 1, {0, 0, 0});
    System_Unit* target = s.Still(s.away, 0, {0, 0, 10});
    System_Unit* other = s.Still(s.away, 0, {8, 0, 0});
    other->dodge = {-1, -1};
    archer->aITarget->RemoveTarget();
    Combat::Aim(archer, target);
    archer->Shoot();
    auto* shell = s.scene->FindObjectOfType<System_Shell>();
    ASSERT_NE(shell, nullptr);
    s.scene->RunSeconds(0.1);
    c.midFlight(archer, other, shell);
    // The clock already stands 0.1 s past the launch, so that much is taken off to make freeAfter
    // count from the launch itself.
    const double launched = s.scene->time.time - 0.1;
    while (archer->isShoot && s.scene->time.time - launched < 10) s.Steps(1);
    EXPECT_FALSE(archer->isShoot) << "the archer never got its shot back";
    EXPECT_NEAR(s.scene->time.time - launched, c.freeAfter, 0.05);
    EXPECT_FLOAT_EQ(target->health, 100);
    // Even a unit that became the new target in mid-flight is not hurt by an arrow launched at
    // another one.
    EXPECT_FLOAT_EQ(other->health, 100);

    Combat::Aim(archer, other);
    archer->Shoot();
    EXPECT_TRUE(archer->isShoot);
    s.scene->RunSeconds(1.0);
    EXPECT_FLOAT_EQ(other->health, 92);
    EXPECT_FALSE(archer->isShoot);
}

// Ten away, an arrow of speed 2 reaches its zone after about 0.2 s (its flight time is 0.25 s);
// one that misses it is removed 5 s after its flight time.
INSTANTIATE_TEST_SUITE_P(
    Combat, SpentShotTest,
    ::testing::Values(
        SpentShotCase{"TargetChanged", [](System_Unit* a, System_Unit* o, System_Shell*) { Combat::Aim(a, o); }, 0.2},
        SpentShotCase{"TargetDropped", [](System_Unit* a, System_Unit*, System_Shell*) { a->aITarget->RemoveTarget(); },
                      0.2},
        SpentShotCase{"ArrowNeverArrives",
                      [](System_Unit*, System_Unit*, System_Shell* sh) { sh->targetZone->SetEnabled(false); }, 5.25}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Projectile, TemplateWithoutAProjectileLeavesNothingPending) {
    Combat s;
    System_Unit* archer = s.Still(s.home, 1, {0, 0, 0});
    System_Unit* target = s.Still(s.away, 0, {0, 0, 10});
    // Its builder adds nothing, so the instantiated object carries no shell and the shot has no
    // flight to wait for.
    Prefab bare{"bare", [](GameObject&) {}};
    archer->curWeapon->weaponCharacteristics.shell = &bare;
    archer->aITarget->RemoveTarget();
    Combat::Aim(archer, target);
    const std::size_t before = s.scene->objectCount();
    archer->Shoot();
    s.Steps(1);
    EXPECT_FALSE(archer->isShoot);
    EXPECT_EQ(s.scene->objectCount(), before);
}

// The whole cycle: target logic, animation events and projectile.
TEST(Projectile, ArcherWhoseTargetDiesMidFlightShootsTheNextOne) {
    Combat s;
    System_Unit* first = s.Still(s.away, 0, {0, 0, 6});
    System_Unit* second = s.Still(s.away, 0, {7, 0, 0});
    second->dodge = {-1, -1};
    // Spawned after both enemies and not aimed by hand, so it has to choose a target and shoot
    // through its own logic. The enemy at 6 is nearer than the one at 7 and should be taken first.
    System_Unit* archer = s.Spawn(s.home, 1, {0, 0, 0});
    while (!archer->isShoot && s.scene->time.time < 5) s.Steps(1);
    ASSERT_TRUE(archer->isShoot) << "the archer never shot";
    EXPECT_EQ(archer->aITarget->target.get(), first);
    first->SetHealth(0);
    s.scene->RunSeconds(6);
    EXPECT_FLOAT_EQ(first->health, 0) << "the arrow in flight hit nothing";
    EXPECT_EQ(archer->aITarget->target.get(), second);
    EXPECT_LT(second->health, 100) << "the archer stopped shooting";
}

// With damage 20 and armour 10 a plain hit costs 10. The computer's bonus of 0.5 is applied after
// armour, giving 10 * 1.5 = 15; applied before, it would give 30 - 10 = 20. That case also expects
// no experience.
struct TurretCase {
    const char* name;
    float beyondReach;
    bool computer;
    float bonusAI;
    float expectedLoss;
    float expectedExperience;
};

class TurretHitTest : public ::testing::TestWithParam<TurretCase> {};

TEST_P(TurretHitTest, ReachAtImpactAndComputerBonus) {
    const TurretCase& c = GetParam();
    Combat s;
    System_Base_AttackPoint* turret = s.home->attackPoints.front().get();
    turret->damage = 20;  // 10 through armour 10
    s.home->aI = c.computer;
    s.home->bonusAI = c.bonusAI;
    Vec3 at = turret->transform().position();
    System_Unit* target = s.Still(s.away, 0, {at.x + turret->distanceAttack + c.beyondReach, 0, at.z});
    target->dodge = {99, -1};  // only the ranged value counts
    turret->FixedTarget(&target->transform());
    turret->Damage();
    EXPECT_FLOAT_EQ(100 - target->health, c.expectedLoss);
    EXPECT_FLOAT_EQ(s.home->totalExperienceBase, c.expectedExperience);
}

INSTANTIATE_TEST_SUITE_P(Combat, TurretHitTest,
                         ::testing::Values(TurretCase{"ThreeBeyondReachHits", 3.0f, false, 0, 10, 10},
                                           TurretCase{"JustMoreThanThreeMisses", 3.01f, false, 0, 0, 0},
                                           TurretCase{"ComputerBonusRaisesTheHit", 0, true, 0.5f, 15, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Turret, KillPaysTheRewardWithoutBonusOrReport) {
    Combat s;
    for (const auto* b : s.catalogue->aiBehaviors)
        if (b->aIComplexity == Tarnwick::AIComplexity::hard) s.home->curAIBehavior = b;
    System_Base_AttackPoint* turret = s.home->attackPoints.front().get();
    turret->damage = 20;
    System_Unit* target = s.Still(s.away, 0, {0, 0, -50});
    target->dodge = {-1, -1};
    // Equal to the hit of 20 - 10, so a single Damage call brings it to exactly 0.
    target->SetHealth(10);
    int kills = 0;
    auto sub = s.sceneManager->OnKilledUnit_Event.Subscribe([&](const std::string&) { ++kills; });
    turret->FixedTarget(&target->transform());
    turret->Damage();
    EXPECT_FLOAT_EQ(target->health, 0);
    EXPECT_FLOAT_EQ(s.home->gold(), 20);
    EXPECT_EQ(kills, 0);
}

TEST(Turret, FiresInThePhysicsStepUntilItsTargetDies) {
    Combat s;
    s.home->ActiveBase(true);
    System_Base_AttackPoint* turret = s.home->attackPoints.front().get();
    System_Unit* target = s.Still(s.away, 0, {0, 0, 0});  // far beyond reach: not checked when firing
    turret->FixedTarget(&target->transform());
    s.Steps(1);
    // A timer equal to the full cooldown after one step means the shot and the restart of the wait
    // fell in that same step.
    EXPECT_FLOAT_EQ(turret->cooldownTimer, turret->cooldown);
    EXPECT_NE(s.scene->Find("arrow(Clone)"), nullptr);
    target->health = 0;
    s.Steps(1);
    EXPECT_FALSE(turret->targetTransform);
    EXPECT_FALSE(turret->target);
}

TEST(Turret, LearnedBaseBonusesApplyOnce) {
    json data = CombatCatalogue();
    for (auto& race : data["races"])
        race["raceBace"]["abilities"] = {
            {{"bonusStats", {Ability("attack", 0.1, 1)}}},
            {{"bonusStats", {Ability("attack", 0.1, 2)}}},
            {{"bonusStats", {Ability("shell", 0, 3, {{"shells", {"fire", "fire", "fire", "fire"}}})}}}};
    auto user = std::make_shared<Tarnwick::DB::DB_User>();
    user->userName = "tester";
    // These numbers match the third argument of the Ability calls above, so both attack bonuses
    // and the shell change count as learned.
    user->levelRaces[0].baseLevel.numbersAbility = {1, 2, 3};
    Combat s(data, 7, user);
    System_Base_AttackPoint* turret = s.home->attackPoints.front().get();
    s.home->ActiveBase(true);
    s.Steps(3);
    EXPECT_FLOAT_EQ(turret->damage, 12.1f);  // 10, then 11, then 12.1
    s.Steps(3);
    EXPECT_FLOAT_EQ(turret->damage, 12.1f);
    EXPECT_EQ(turret->shell, s.catalogue->prefabs.Get("fire"));
    EXPECT_TRUE(turret->isSetupBonus);
}

TEST(Turret, NoBonusesWithoutAUserName) {
    json data = CombatCatalogue();
    for (auto& race : data["races"]) race["raceBace"]["abilities"] = {{{"bonusStats", {Ability("attack", 0.1, 1)}}}};
    auto user = std::make_shared<Tarnwick::DB::DB_User>();
    // The ability is learned but userName stays empty; that alone keeps the damage at 10 instead
    // of 11.
    user->levelRaces[0].baseLevel.numbersAbility = {1};
    Combat s(data, 7, user);
    s.home->ActiveBase(true);
    s.Steps(2);
    EXPECT_FLOAT_EQ(s.home->attackPoints.front()->damage, 10);
    EXPECT_FALSE(s.home->attackPoints.front()->isSetupBonus);
}

TEST(Weapon, HitSoundPlaysQuietlyAndGoesAfterThreeSeconds) {
    Combat s;
    System_Unit* u = s.Still(s.home, 0, {0, 0, 0});
    u->curWeapon->PlayAudio({1, 2, 3});
    GameObject* player = s.scene->Find("AudioPlayer(Clone)");
    ASSERT_NE(player, nullptr);
    Ref<GameObject> alive = player;
    auto* sound = player->GetComponent<System_AudioPlayer>();
    EXPECT_FLOAT_EQ(sound->volume, 0.25f);
    EXPECT_FLOAT_EQ(sound->audioSource.volume, 0.25f);
    EXPECT_EQ(sound->audioSource.clip, "sword_hit");
    EXPECT_EQ(sound->audioSource.playCount, 1);
    EXPECT_EQ(player->transform().position(), Vec3(1, 2, 3));
    // Waiting 2.9 s and then 0.15 s more puts the checks at 2.9 and 3.05 s, one on each side of
    // the removal.
    s.scene->RunSeconds(2.9);
    EXPECT_TRUE(alive);
    s.scene->RunSeconds(0.15);
    EXPECT_FALSE(alive);
}

TEST(Weapon, DrawsInTheSameClockTickAgree) {
    Combat s;
    RandomNextValue r(s.scene.get());
    // Draws depend on the scene clock, so repeated ones agree until a step. A range of a million
    // makes an accidental match after the step unlikely.
    const int first = r.NextRandom(0, 1000000);
    EXPECT_EQ(r.NextRandom(0, 1000000), first);
    EXPECT_EQ(r.NextRandom(0, 1000000), first);
    s.Steps(1);
    EXPECT_NE(r.NextRandom(0, 1000000), first);
}

TEST(Weapon, ShieldAddsArmourWithoutBecomingTheWeapon) {
    json data = CombatCatalogue();
    // Ability 5 is added to unit type 2 of race 0, and the user below has learned number 5 for the
    // same race and type; both must agree for the shield to appear.
    data["races"][0]["unitTypes"][2]["abilities"] = {{{"bonusStats", {Ability("shield", 0, 5, {{"hasShield", true}})}}}};
    auto user = std::make_shared<Tarnwick::DB::DB_User>();
    user->levelRaces[0].unitsLevel[2].numbersAbility = {5};
    Combat s(data, 7, user);
    System_Unit* u = s.Still(s.home, 2, {0, 0, 0});
    EXPECT_FLOAT_EQ(u->armor, 14);
    ASSERT_TRUE(u->curShield);
    EXPECT_EQ(u->curWeapon->weaponType, WeaponType::oneHand);
    // Models hang on their bones.
    EXPECT_EQ(u->curShield->transform().parent()->gameObject().name, "leftForearm");
    EXPECT_EQ(u->curWeapon->transform().parent()->gameObject().name, "rightHand");
    EXPECT_EQ(u->curWeapon->gameObject().layer, kUnitLayer);
}

}  // namespace
