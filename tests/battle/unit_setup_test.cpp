/*
 * Checks the numbers a unit carries once the bonuses its owner holds have been applied to its
 * catalogue type. Most tests write learning steps into the fixture JSON, build a bench from it and
 * ask for a unit, naming the owned bonuses by index; the race object then sets the unit up. The
 * building test goes the longer way, from a player's profile through a base to its building.
 * Expected values follow from the fixture's round numbers, so a change there shows up here.
 */
#include <gtest/gtest.h>

#include "BattleFixture.h"
#include "units/System_Weapon.h"

using namespace TestBattle;

namespace {

// Only the index is filled in, so a number seen in a test can come from the catalogue alone.
// Repeated indexes stay repeated entries.
std::vector<System_Ability_BonusStats> Owned(std::initializer_list<int> indexes) {
    std::vector<System_Ability_BonusStats> out;
    for (int i : indexes) {
        System_Ability_BonusStats b;
        b.indexAbility = i;  // the owner's entries only select
        out.push_back(b);
    }
    return out;
}

// Type 0 of race 0 with the given learning steps.
json WithSteps(json steps, int type = 0) {
    json j = FixtureCatalogue();
    j["races"][0]["unitTypes"][type]["abilities"] = std::move(steps);
    return j;
}

struct UnitBench : Battle {
    using Battle::Battle;
    System_Unit* Unit(int type, std::initializer_list<int> owned = {}, System_Base* owner = nullptr, bool dummy = false) {
        GameObject* o = scene->CreateGameObject("unit");
        auto* u = o->AddComponent<System_Unit>();
        u->unitRaces = catalogue->races;
        u->numberUnitType = type;
        u->isDummy = dummy;
        u->myBase = owner;
        Scriptables_Unit_Race& race = *catalogue->races[0];
        // FixedTypeUnit takes no unit, so the race is pointed at this one first; the owner and the
        // dummy flag are set before it as well, since the result depends on them.
        race.unit = u;
        race.FixedTypeUnit(type, Owned(owned));
        return u;
    }
};

}  // namespace

TEST(UnitSetup, PlainTypeWithoutMatchingBonus) {
    UnitBench s(WithSteps({{{"bonusStats", {Ability("attack", 0.5, 11)}}}}));
    std::vector<float> healthEvents;
    // The catalogue offers index 11 and the owner holds 99, so each value below is the fixture's
    // own.
    System_Unit* u = s.Unit(0, {99});
    EXPECT_FLOAT_EQ(u->health, 100);
    EXPECT_FLOAT_EQ(u->armor, 10);
    EXPECT_FLOAT_EQ(u->speed(), 3);
    EXPECT_FLOAT_EQ(u->myReward, 20);
    ASSERT_TRUE(u->curWeapon);
    EXPECT_FLOAT_EQ(u->curWeapon->weaponCharacteristics.attack, 10);
    // Reach: no collider measured here, so only the weapon's distance.
    EXPECT_FLOAT_EQ(u->distanceAttack, 1);
    EXPECT_EQ(u->curWeapon->name, "sword");
}

TEST(UnitSetup, BonusesApplyInCatalogueOrderAndRepeatWhenOwnedTwice) {
    json steps = {{{"bonusStats", {Ability("health", 0.5, 11), Ability("armor", 0.5, 12)}}},
                  {{"bonusStats", {Ability("health", 0.1, 21)}}}};
    UnitBench s(WithSteps(steps));
    // Owned order does not matter: catalogue order does. 21 owned twice applies twice.
    System_Unit* u = s.Unit(0, {21, 11, 21});
    // Repeats compound: 100 × 1.5 × 1.1 × 1.1 is 181.5, where adding the fractions would give 170.
    EXPECT_NEAR(u->health, 100 * 1.5f * 1.1f * 1.1f, 1e-3);
    EXPECT_FLOAT_EQ(u->armor, 10);
}

TEST(UnitSetup, StatisticKinds) {
    struct Case {
        const char* name;
        json ability;
        // Chosen for what the case needs: 1 has the bow, 2 the shield, 3 the speed of 6.
        int type;
        std::function<void(System_Unit&)> check;
    };
    const Case cases[] = {
        {"attack", Ability("attack", 0.1, 1), 0, [](System_Unit& u) { EXPECT_FLOAT_EQ(u.curWeapon->weaponCharacteristics.attack, 11); }},
        {"dodge halves the ranged value before the fraction", Ability("dodge", 0.2, 1), 0,
         [](System_Unit& u) {
             EXPECT_EQ(u.dodge[0], 12);  // 10 + trunc(2.0)
             // In whole numbers half of 15 is 7; a fifth of that is 1.4, cut to 1. Unhalved, the
             // bonus would be 3 and the result 18.
             EXPECT_EQ(u.dodge[1], 16);  // 15 + trunc(0.2 * 7)
         }},
        {"speedAttack", Ability("speedAttack", -0.2, 1), 0, [](System_Unit& u) { EXPECT_FLOAT_EQ(u.attackSpeedFactor, 0.8f); }},
        {"speedMove", Ability("speedMove", 0.5, 1), 3, [](System_Unit& u) { EXPECT_FLOAT_EQ(u.speed(), 9); }},
        {"rangeAttack", Ability("rangeAttack", 0.5, 1), 1,
         [](System_Unit& u) {
             EXPECT_FLOAT_EQ(u.curWeapon->weaponCharacteristics.attackDistance, 18);
             EXPECT_FLOAT_EQ(u.distanceAttack, 18);
         }},
        {"shield", Ability("shield", 0, 1, {{"hasShield", true}}), 2,
         [](System_Unit& u) {
             ASSERT_TRUE(u.curShield);
             EXPECT_FLOAT_EQ(u.armor, 14);
             EXPECT_EQ(u.curShield->weaponType, System::WeaponType::shield);
         }},
        {"shield without hasShield", Ability("shield", 0, 1, {{"hasShield", false}}), 2,
         [](System_Unit& u) {
             EXPECT_FALSE(u.curShield);
             EXPECT_FLOAT_EQ(u.armor, 10);
         }},
        {"reward and food change nothing", Ability("reward", 0.5, 1), 0, [](System_Unit& u) { EXPECT_FLOAT_EQ(u.myReward, 20); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UnitBench s(WithSteps({{{"bonusStats", {c.ability}}}}, c.type));
        // A failed ASSERT inside a check leaves only that check, so the remaining cases still run.
        c.check(*s.Unit(c.type, {1}));
    }
}

TEST(UnitSetup, WeaponBonusDropsEarlierWeaponChangesAndKeepsLaterOnes) {
    // A weapon bonus names one weapon for each of the four races; all are the same here, so the
    // race makes no difference.
    json blade = Ability("weapon", 0, 21, {{"weapons", {"blade", "blade", "blade", "blade"}}});
    json steps = {{{"bonusStats", {Ability("attack", 1.0, 11)}}},
                  {{"bonusStats", {blade}}},
                  {{"bonusStats", {Ability("attack", 0.1, 31)}}}};
    UnitBench s(WithSteps(steps));
    System_Unit* u = s.Unit(0, {11, 21, 31});
    ASSERT_TRUE(u->curWeapon);
    EXPECT_EQ(u->curWeapon->name, "blade");
    EXPECT_FLOAT_EQ(u->curWeapon->weaponCharacteristics.attack, 33);  // 30, the doubled sword is gone
    EXPECT_FLOAT_EQ(u->distanceAttack, 2);
    // The count is taken after a frame, so that a weapon removed during setup has left the scene.
    s.scene->Step();
    EXPECT_EQ(s.scene->FindObjectsOfType<System::System_Weapon>().size(), 1u) << "the old model must be gone";
}

TEST(UnitSetup, DodgeBonusLeavesTheCatalogueAlone) {
    UnitBench s(WithSteps({{{"bonusStats", {Ability("dodge", 0.5, 1)}}}}));
    // If the bonus were written back into the type, the second unit would start from 15 and reach
    // 22.
    for (int i = 0; i < 3; ++i) {
        System_Unit* u = s.Unit(0, {1});
        EXPECT_EQ(u->dodge[0], 15);
    }
    EXPECT_EQ(s.catalogue->races[0]->unitTypes[0]->dodge[0], 10);
}

TEST(UnitSetup, ComputerMultiplierAppliesAfterBonusesButNotToTheShowcase) {
    UnitBench s(WithSteps({{{"bonusStats", {Ability("health", 1.0, 1)}}}}));
    System_Base* ai = s.AddBase(2);
    ai->aI = true;
    ai->bonusAI = -0.1f;
    System_Unit* u = s.Unit(0, {1}, ai);
    EXPECT_FLOAT_EQ(u->health, 180);  // 200 × 0.9
    EXPECT_FLOAT_EQ(u->armor, 9);
    EXPECT_FLOAT_EQ(u->curWeapon->weaponCharacteristics.attack, 9);
    // Same owner and bonuses, but the dummy flag keeps the computer's factor away: 100 doubled
    // stays 200.
    System_Unit* dummy = s.Unit(0, {1}, ai, true);
    EXPECT_FLOAT_EQ(dummy->health, 200);
}

TEST(UnitSetup, BuildingTakesItsNameHealthAndBaseBonuses) {
    json j = FixtureCatalogue();
    j["races"][2]["raceBace"]["abilities"] = {
        {{"bonusStats", {Ability("attack", 0.5, 1), Ability("speedAttack", 0.5, 2)}}},
        {{"bonusStats", {Ability("incomeCount", 7, 3)}}},
        {{"bonusStats", {Ability("health", 0.1, 4)}}},
    };
    Battle b(j);
    auto user = std::make_shared<DB::DB_User>();
    user->lastSelectRace = 2;
    user->levelRaces[2].baseLevel.numbersAbility = {1, 2, 3, 4, 0, 0, 0, 0, 0, 0};
    System_Base* base = b.AddBase(2, nullptr, false);
    // Cleared before setup, so that the 7 below comes from the bonus alone.
    base->income = 0;
    base->SetupUser(user);
    base->SetupBase();
    System_Unit* building = base->thisBase.get();
    EXPECT_EQ(building->gameObject().name, "Base Team 2 (goblins)");
    EXPECT_FLOAT_EQ(building->health, 1100);
    EXPECT_FLOAT_EQ(building->attackSpeedFactor, 20);  // a base ignores attack-speed bonuses
    EXPECT_EQ(base->income, 7);                        // added even to an income of 0
    EXPECT_EQ(base->unitRace, b.catalogue->races[2]);
    EXPECT_EQ(base->lvlBase(), 1);
}

TEST(UnitSetup, BonusCountHelpers) {
    System_Ability_BonusStats b;
    b.statBonus.countStats = 0.25f;
    EXPECT_FLOAT_EQ(b.GetBonusCount(0), 0);
    EXPECT_FLOAT_EQ(b.GetBonusCount(8), 2);
    // Plus adds the raw 0.25 to the value, not a quarter of the value, which would give 10.
    EXPECT_FLOAT_EQ(b.GetBonusCountPlus(8), 8.25f);
}
