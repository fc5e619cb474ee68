/*
 * Runs a computer-controlled base on the fixture catalogue and checks which units it buys, when it
 * raises its level and how its strength bonus grows over time. A test edits the JSON first,
 * because Opponent reads it while it is being built. It then adds gold, moves the scene on by
 * steps or seconds and reads the base's fields. A price of 1000000 closes one way of spending, so
 * that the gold left shows what the computer did with the other.
 */
#include <gtest/gtest.h>

#include "BattleFixture.h"

using namespace TestBattle;

namespace {
struct Opponent : Battle {
    System_Base* base;
    explicit Opponent(json data = FixtureCatalogue(), AIComplexity level = AIComplexity::easy) : Battle(data) {
        base = AddBase(2, nullptr, false);
        base->aIComplexity = level;
        // Difficulty and the AI flag are set before SetupUser and SetupBase, so the base is set up
        // as a computer player of that level.
        base->aI = true;
        base->SetupUser(std::make_shared<DB::DB_User>());
        base->SetupBase();
        Steps(2);
    }
};
}  // namespace

// The pointer moves on before it buys. With the order {2, 0, 1, 3} it starts on index 0, so the
// first unit is type 0 (index 1), then 1, then 2 after the wrap. Type 3, at the last index, is not
// bought.
TEST(ComputerOpponent, PurchaseCycleSkipsTheLastEntry) {
    json j = FixtureCatalogue();
    for (auto& t : j["races"][0]["unitTypes"]) t["timePurchase"] = 0;
    j["races"][0]["raceBace"]["priceGold"] = 1000000;  // keep the gold for units
    Opponent o(j);
    ASSERT_EQ(o.base->curAIBehavior->procedurePurchasingUnits, (std::vector<int>{2, 0, 1, 3}));
    // Enough gold for the seven units that fill the group; each order waits for the last spawn.
    o.base->AddGold(700, true);
    o.Steps(40);
    std::vector<int> bought;
    for (auto& u : o.base->unitGroup) bought.push_back(u->numberUnitType);
    EXPECT_EQ(bought, (std::vector<int>{0, 1, 2, 0, 1, 2, 0}));
}

TEST(ComputerOpponent, EntryThatCannotBePaidIsSkipped) {
    json j = FixtureCatalogue();
    j["races"][0]["unitTypes"][0]["priceGold"] = 150;  // type 0 costs more than the 100 gold below
    j["races"][0]["raceBace"]["priceGold"] = 1000000;
    Opponent o(j);
    o.base->AddGold(100, true);  // gold ≥ 0 (the entry's value): pointer moves to type 0, too dear
    o.Steps(1);
    // First step: the pointer goes from 0 to 1 and type 0 costs 150 against 100 gold, so nothing
    // is queued. The second step moves on to index 2 and queues type 1, which shows that a dear
    // entry does not block the cycle.
    EXPECT_EQ(o.base->curNumPurchasingUnits, 1);
    EXPECT_TRUE(o.base->queuePurchasesList.empty());
    o.Steps(1);
    EXPECT_EQ(o.base->curNumPurchasingUnits, 2);
    ASSERT_EQ(o.base->queuePurchasesList.size(), 1u);
    EXPECT_EQ(o.base->queuePurchasesList[0].numberUnit, 1);
}

TEST(ComputerOpponent, UpgradesAsSoonAsItCanPay) {
    json j = FixtureCatalogue();
    j["aiBehaviors"][0]["procedurePurchasingUnits"] = {0, 0};
    j["races"][0]["unitTypes"][0]["priceGold"] = 1000000;
    Opponent o(j);
    // One gold short of the 300 for level 2. The next single coin completes it, and 600 more pays
    // for level 3.
    o.base->AddGold(299, true);
    o.Steps(1);
    EXPECT_EQ(o.base->lvlBase(), 1);
    o.base->AddGold(1, true);
    o.Steps(1);
    EXPECT_EQ(o.base->lvlBase(), 2);
    o.base->AddGold(600, true);
    o.Steps(1);
    EXPECT_EQ(o.base->lvlBase(), 3);
    EXPECT_FLOAT_EQ(o.base->timerQueuePurchaseBase, 40);  // ordered in the frame, after its step
}

// The computer can buy nothing, so its gold and group change only as the test says.
json NothingAffordable() {
    json j = FixtureCatalogue();
    for (auto& t : j["races"][0]["unitTypes"]) t["priceGold"] = 1000000;
    j["races"][0]["raceBace"]["priceGold"] = 1000000;
    return j;
}

TEST(ComputerOpponent, StrengthDoublesEvery150SecondsWithAGoldGrant) {
    Opponent o(NothingAffordable());
    o.base->bonusAI = -0.05f;
    // The window from 149.5 to 150.5 s holds exactly one doubling, and the half second on each
    // side absorbs the steps already run by the constructor.
    o.scene->RunSeconds(149.5);
    EXPECT_FLOAT_EQ(o.base->bonusAI, -0.05f);
    float before = o.base->gold();
    o.scene->RunSeconds(1.0);
    EXPECT_FLOAT_EQ(o.base->bonusAI, -0.1f);
    EXPECT_FLOAT_EQ(o.base->gold() - before, 2500.0f * static_cast<float>(o.base->realLvl()));
}

struct GrowthCase {
    const char* name;
    float start;
    std::vector<float> every150s;  // the bonus just after 0, 150, 300, … 900 s
};

// GoogleTest finds this overload by name and prints the case by it instead of dumping its bytes.
void PrintTo(const GrowthCase& c, std::ostream* os) { *os << c.name; }

class StrengthGrowthTest : public ::testing::TestWithParam<GrowthCase> {};

// Units are set up with attack, armour and health times (1 + bonus).
TEST_P(StrengthGrowthTest, WeakeningStopsBeforeUnitsWouldSpawnDead) {
    const GrowthCase& c = GetParam();
    Opponent o(NothingAffordable());
    o.base->bonusAI = c.start;
    const double begun = o.scene->time.fixedTime;
    for (std::size_t k = 0; k < c.every150s.size(); ++k) {
        const double at = 150.0 * static_cast<double>(k) + 0.5;
        // RunSeconds takes a duration, so each one is worked out from the absolute target (0.5,
        // 150.5, 300.5 s and so on). The extra steps run for the unit checks therefore do not add
        // up.
        o.scene->RunSeconds(begun + at - o.scene->time.fixedTime);
        const float m = c.every150s[k];
        EXPECT_FLOAT_EQ(o.base->bonusAI, m) << "at " << at << " s";
        o.base->SpawnUnit(0);
        System_Unit* u = o.base->unitGroup.back().get();
        o.Steps(1);
        EXPECT_FLOAT_EQ(u->health, 100 * (1 + m)) << "at " << at << " s";
        EXPECT_FLOAT_EQ(u->armor, 10 * (1 + m)) << "at " << at << " s";
        EXPECT_FLOAT_EQ(u->curWeapon->weaponCharacteristics.attack, 10 * (1 + m)) << "at " << at << " s";
        EXPECT_GT(u->health, 0) << "at " << at << " s";
    }
}

// A negative bonus doubles only while the result stays above -1, where 1 + bonus would reach zero.
// So -0.4 becomes -0.8 and stays there, as -1.6 would follow; -0.5 does not move at all. At -0.8 a
// unit still has 20 of its 100 health. A positive bonus has no such stop in these cases.
INSTANTIATE_TEST_SUITE_P(
    ComputerOpponent, StrengthGrowthTest,
    ::testing::Values(GrowthCase{"Easy", -0.05f, {-0.05f, -0.1f, -0.2f, -0.4f, -0.8f, -0.8f, -0.8f}},
                      GrowthCase{"WeakHard", -0.15f, {-0.15f, -0.3f, -0.6f, -0.6f, -0.6f, -0.6f, -0.6f}},
                      GrowthCase{"HalfStaysHalf", -0.5f, {-0.5f, -0.5f, -0.5f}},
                      GrowthCase{"StrongHardKeepsDoubling", 0.15f, {0.15f, 0.3f, 0.6f, 1.2f, 2.4f, 4.8f, 9.6f}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ComputerOpponent, BehaviourFollowsTheDifficulty) {
    Opponent o(FixtureCatalogue(), AIComplexity::hard);
    ASSERT_NE(o.base->curAIBehavior, nullptr);
    EXPECT_EQ(o.base->curAIBehavior->aIComplexity, AIComplexity::hard);
    EXPECT_FLOAT_EQ(o.base->curAIBehavior->rewardGoldBonus, 0.5f);
}
