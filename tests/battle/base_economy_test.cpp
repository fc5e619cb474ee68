/*
 * Tests a base's economy with exact numbers: levels, income, unit orders, refunds, learned bonuses
 * and the HUD's busy markers. Most tests start from a base whose free first level is built but
 * which is not activated, so no income disturbs the gold they add. Orders take gold at once, while
 * countdowns, spawns and level changes need physics steps of 0.02 s. Expected times therefore
 * follow from step counts, with a small tolerance where float rounding matters.
 */
#include <gtest/gtest.h>

#include "BattleFixture.h"
#include "battle/UI_Manager.h"

using namespace TestBattle;

namespace {

// A base whose first level is built and that is earning nothing yet.
struct Economy : Battle {
    System_Base* base;
    // A null user makes AddBase create a fresh profile with nothing learned.
    explicit Economy(const json& data = FixtureCatalogue(), std::shared_ptr<DB::DB_User> user = nullptr)
        : Battle(data) {
        base = AddBase(1, std::move(user));
        Steps(2);  // the free first build happens on the first physics step after setup
    }
};

// Replaces the abilities of race 0's unit type 0 with one step for each bonus given. Prices of the
// other types stay as they are in the fixture.
json WithPriceBonuses(std::initializer_list<json> alternatives) {
    json j = FixtureCatalogue();
    json steps = json::array();
    for (const json& a : alternatives) steps.push_back({{"bonusStats", {a}}});
    j["races"][0]["unitTypes"][0]["abilities"] = steps;
    return j;
}

// A profile in which the given ability indexes fill the slots of one unit type from the front. The
// list must not be longer than the slots, and a 0 in it stands for an empty slot.
std::shared_ptr<DB::DB_User> Learned(int type, std::initializer_list<int> indexes) {
    auto u = std::make_shared<DB::DB_User>();
    auto& list = u->levelRaces[0].unitsLevel[static_cast<std::size_t>(type)].numbersAbility;
    std::size_t i = 0;
    for (int x : indexes) list[i++] = x;
    return u;
}

}  // namespace

TEST(BaseLevels, FirstBuildIsFreeOneStepAfterSetupAndOpensTheGroup) {
    Battle b;
    System_Base* base = b.AddBase(1);
    std::vector<std::pair<int, int>> caps;
    // Subscribed after setup but before the first step, so the one change that opens the group is
    // caught: no units, room for seven.
    auto sub = base->OnChangeUnitGroupCount_Event.Subscribe([&](int c, int m) { caps.push_back({c, m}); });
    // lvlBase is the level ordered and realLvl the level built, so they differ until the step has
    // run.
    EXPECT_EQ(base->lvlBase(), 1);
    EXPECT_EQ(base->realLvl(), 0);
    EXPECT_EQ(base->unitGroupCountMax(), 0);
    b.Steps(1);
    EXPECT_EQ(base->realLvl(), 1);
    EXPECT_EQ(base->unitGroupCountMax(), 7);
    EXPECT_FLOAT_EQ(base->gold(), 0);
    EXPECT_EQ(caps, (std::vector<std::pair<int, int>>{{0, 7}}));
    EXPECT_FLOAT_EQ(base->maxHealth, 1500);
    EXPECT_FLOAT_EQ(base->thisBase->health, 2000);  // setup 1000, then the level adds 1000
    EXPECT_EQ(base->attackPoints.size(), 1u);
    EXPECT_TRUE(base->curBasePrefab);
}

TEST(BaseLevels, UpgradeCostsPriceTimesLevelAndCompletesWithOneSecondLeft) {
    Economy e;
    e.base->AddGold(350, true);
    // The price is 300 times the current level 1, which leaves 50 of the 350.
    e.base->LevelUpBase(2);
    EXPECT_FLOAT_EQ(e.base->gold(), 50);
    EXPECT_EQ(e.base->lvlBase(), 2);
    EXPECT_FLOAT_EQ(e.base->timerQueuePurchaseBase, 20);
    // 949 steps leave 1.02 s of the 20 s. Two more bring the rest to 0.98 s, past the one second
    // mark at which the level is built.
    e.Steps(949);  // 18.98 s
    EXPECT_EQ(e.base->realLvl(), 1);
    e.Steps(2);
    EXPECT_EQ(e.base->realLvl(), 2);
    EXPECT_EQ(e.base->unitGroupCountMax(), 13);
    EXPECT_FLOAT_EQ(e.base->thisBase->health, 3000);
    EXPECT_FLOAT_EQ(e.base->thisBase->armor, 15);  // 5 at setup, +5 per level
}

TEST(BaseLevels, OrderingLevelThreeDuringTheSecondUpgradeRestartsAndSkipsLevelTwo) {
    Economy e;
    e.base->AddGold(900, true);
    e.base->LevelUpBase(2);
    e.Steps(100);
    // The price goes by the level ordered, now 2, and not by the built level 1, so it is 600 and
    // uses up the rest of the 900. The countdown starts afresh at 20 s times 2.
    e.base->LevelUpBase(3);
    EXPECT_FLOAT_EQ(e.base->gold(), 0);  // 300 × 1, then 300 × 2
    EXPECT_FLOAT_EQ(e.base->timerQueuePurchaseBase, 40);
    std::vector<int> built;
    auto sub = e.base->OnChangeRealLevel_Event.Subscribe([&](int l) { built.push_back(l); });
    // 40 s of steps, enough for the whole restarted countdown.
    e.Steps(2000);
    EXPECT_EQ(built, std::vector<int>{3});
    EXPECT_EQ(e.base->unitGroupCountMax(), 20);
}

TEST(BaseLevels, UpgradeWithoutEnoughGoldDoesNothing) {
    Economy e;
    // One short of the price of 300.
    e.base->AddGold(299, true);
    e.base->LevelUpBase(2);
    EXPECT_EQ(e.base->lvlBase(), 1);
    EXPECT_FLOAT_EQ(e.base->gold(), 299);
    EXPECT_FLOAT_EQ(e.base->timerQueuePurchaseBase, 0);
}

TEST(BaseLevels, DamagedBuildingKeepsItsDamageThroughAnUpgrade) {
    Economy e;
    // With false the amount is taken away: 2000 − 400 = 1600, and the new level adds 1000 to that,
    // giving 2600 rather than a full 3000.
    e.base->thisBase->AddHealth(400, false);
    e.base->AddGold(300, true);
    e.base->LevelUpBase(2);
    e.Steps(1000);
    EXPECT_FLOAT_EQ(e.base->thisBase->health, 2600);
}

TEST(BaseIncome, PaysIncomeTimesBuiltLevelEveryInterval) {
    struct Case {
        int income;
        bool build;
        float afterOneMinute;
    };
    for (const Case& c : {Case{25, true, 50}, Case{0, true, 0}, Case{25, false, 0}}) {
        Battle b;
        // Without setup the built level stays 0, so the income is multiplied by nothing and the
        // last case earns 0.
        System_Base* base = b.AddBase(1, nullptr, c.build);
        base->income = c.income;
        base->incomeStartTimer = 30;
        base->ActiveBase(true);
        // 3010 steps are 60.2 s, just enough for two payments: 2 × 25 × level 1 = 50.
        b.Steps(3010);  // each payment comes one step after its 30 s countdown
        EXPECT_NEAR(base->gold(), c.afterOneMinute, 1e-3) << c.income << " " << c.build;
    }
}

TEST(BaseOrders, ExactPriceIsAcceptedAndLeavesZero) {
    Economy e;
    e.base->AddGold(100, true);
    e.base->OnBuyUnit(0);
    EXPECT_FLOAT_EQ(e.base->gold(), 0);
    ASSERT_EQ(e.base->queuePurchasesList.size(), 1u);
    // No gold is left, so this second order is refused and the queue keeps its one entry.
    e.base->OnBuyUnit(0);
    EXPECT_EQ(e.base->queuePurchasesList.size(), 1u);
}

TEST(BaseOrders, DiscountsTruncateOnThePriceLeftByTheLastOne) {
    json j = FixtureCatalogue();
    j["races"][0]["unitTypes"][0]["priceGold"] = 105;
    j["races"][0]["unitTypes"][0]["abilities"] = {{{"bonusStats", {Ability("priceGold", 0.1, 1)}}},
                                                  {{"bonusStats", {Ability("priceGold", 0.1, 2)}}},
                                                  {{"bonusStats", {Ability("timePurchase", 0.5, 3)}}}};
    Economy e(j, Learned(0, {1, 2, 3}));
    // Exactly the price after both cuts. Without truncation it would be 105 − 10.5 − 9.45 = 85.05
    // and some gold would remain.
    e.base->AddGold(86, true);
    e.base->OnBuyUnit(0);  // 105 − 10 = 95, 95 − 9 = 86
    EXPECT_FLOAT_EQ(e.base->gold(), 0);
    ASSERT_EQ(e.base->queuePurchasesList.size(), 1u);
    // The third bonus halves the 5 s of preparation and does not touch the price.
    EXPECT_FLOAT_EQ(e.base->queuePurchasesList[0].timerQueuePurchase, 2.5f);
}

TEST(BaseQueue, SpawnsOldestFirstAfterItsTimeWithTheSentinelBetween) {
    Economy e;
    e.base->AddGold(200, true);
    e.base->OnBuyUnit(0);
    e.base->OnBuyUnit(3);
    // An order does not start the countdown itself. The next step loads the 5 s and takes its own
    // 0.02 s off, hence 4.98.
    EXPECT_FLOAT_EQ(e.base->timerQueuePurchase, System_Base::kQueueIdle);
    e.Steps(1);
    EXPECT_FLOAT_EQ(e.base->timerQueuePurchase, 4.98f);
    // Steps until the group has the given size and returns the number of steps, stopping at 1000
    // so that a unit that never spawns fails the check instead of hanging the test.
    auto stepsUntil = [&](std::size_t size) {
        int n = 0;
        while (e.base->unitGroup.size() < size && n < 1000) {
            e.Steps(1);
            ++n;
        }
        return n;
    };
    // 5 s of 0.02 s steps, give or take the float countdown's last step.
    EXPECT_NEAR(stepsUntil(1), 250, 1);
    EXPECT_EQ(e.base->unitGroup[0]->numberUnitType, 0);
    EXPECT_EQ(e.base->lastBuyNumberUnit(), 0);
    EXPECT_FLOAT_EQ(e.base->timerQueuePurchase, System_Base::kQueueIdle);
    // One step more than for the first unit, whose countdown had already run for one step before
    // the counting began.
    EXPECT_NEAR(stepsUntil(2), 251, 1);
    EXPECT_EQ(e.base->unitGroup[1]->numberUnitType, 3);
    // Units take their base's team, race list and target; the catalogue sets them up.
    System_Unit* u = e.base->unitGroup[1].get();
    EXPECT_EQ(u->numberTeam, 1);
    EXPECT_EQ(u->myBase.get(), e.base);
    // A spawned unit has its health and speed from the catalogue only after one more step.
    e.Steps(1);
    EXPECT_FLOAT_EQ(u->health, 100);
    EXPECT_FLOAT_EQ(u->speed(), 6);
}

TEST(BaseQueue, ZeroPreparationSpawnsOnTheNextStepWithRoom) {
    json j = FixtureCatalogue();
    j["races"][0]["unitTypes"][0]["timePurchase"] = 0;
    Economy e(j);
    e.base->AddGold(100, true);
    e.base->OnBuyUnit(0);
    e.Steps(1);
    EXPECT_EQ(e.base->unitGroup.size(), 1u);
}

TEST(BaseQueue, FullGroupFreezesTheCountdownUntilADeadUnitIsSwept) {
    json j = FixtureCatalogue();
    j["races"][0]["unitTypes"][0]["timePurchase"] = 0;
    Economy e(j);
    // Pays for eight orders at 100 each, one more than the group of seven can hold.
    e.base->AddGold(800, true);
    for (int i = 0; i < 8; ++i) e.base->OnBuyUnit(0);
    e.Steps(20);
    EXPECT_EQ(e.base->unitGroupCount(), 7);
    EXPECT_EQ(e.base->queuePurchasesList.size(), 1u);
    e.Steps(50);
    EXPECT_EQ(e.base->queuePurchasesList.size(), 1u);
    // Health of exactly 0 and below 0 both count as dead.
    e.base->unitGroup[2]->SetHealth(0);
    e.base->unitGroup[4]->SetHealth(-5);
    // The physics step comes before the frame's sweep and still finds seven units, so the waiting
    // order stays in the queue this time.
    e.Steps(1);  // the frame sweeps one dead unit
    EXPECT_EQ(e.base->unitGroup.size(), 6u);
    EXPECT_EQ(e.base->queuePurchasesList.size(), 1u);
    e.Steps(1);  // the step spawns the waiting order, the frame sweeps the second dead unit
    EXPECT_TRUE(e.base->queuePurchasesList.empty());
    EXPECT_EQ(e.base->unitGroup.size(), 6u);
    EXPECT_EQ(e.base->unitGroupCount(), 6);
}

struct RefundCase {
    const char* name;
    std::vector<int> learned;    // type 0's learned price bonuses: index 1 and 2 take 10 % each
    std::vector<int> orders;     // unit types, in order
    int learnedAfterFirstOrder;  // a bonus index learned once the first order is placed, or 0
    // Gold that all the orders together should have taken.
    float charged;
};

// GoogleTest finds this by its name and argument type and prints the case's name instead of its
// raw bytes.
void PrintTo(const RefundCase& c, std::ostream* os) { *os << c.name; }

class CancelRefundTest : public ::testing::TestWithParam<RefundCase> {};

TEST_P(CancelRefundTest, GivesBackWhatTheOrdersCost) {
    const RefundCase& c = GetParam();
    Economy e(WithPriceBonuses({Ability("priceGold", 0.1, 1), Ability("priceGold", 0.1, 2)}));
    // A reference into the base's live profile, so changing it changes the price of the next
    // order.
    auto& learned = e.base->levelRace->unitsLevel[0].numbersAbility;
    std::copy(c.learned.begin(), c.learned.end(), learned.begin());
    e.base->AddGold(1000, true);
    for (std::size_t i = 0; i < c.orders.size(); ++i) {
        e.base->OnBuyUnit(c.orders[i]);
        // Fills the next free slot after the first order. Type 0 then costs 81 instead of 90, so a
        // refund at the current price would give back 162 of the 171 paid.
        if (i == 0 && c.learnedAfterFirstOrder != 0) learned[c.learned.size()] = c.learnedAfterFirstOrder;
    }
    ASSERT_EQ(e.base->queuePurchasesList.size(), c.orders.size());
    EXPECT_FLOAT_EQ(1000 - e.base->gold(), c.charged);
    // One second of the first order's preparation has run, and its price must still come back in
    // full.
    e.Steps(50);
    e.base->CancelQueueUnits();
    EXPECT_FLOAT_EQ(e.base->gold(), 1000);
    EXPECT_TRUE(e.base->queuePurchasesList.empty());
    EXPECT_FLOAT_EQ(e.base->timerQueuePurchase, System_Base::kQueueIdle);
    // Type 1 has no bonus in these cases, and its countdown must not take over the time left from
    // the cancelled order.
    e.base->OnBuyUnit(1);
    e.Steps(1);
    EXPECT_FLOAT_EQ(e.base->timerQueuePurchase, 4.98f);  // a fresh full preparation time
}

// Type 0 costs 100; with one 10 % bonus 90, with two 90 − 9 = 81. Type 1 has no bonus.
INSTANTIATE_TEST_SUITE_P(BaseQueue, CancelRefundTest,
                         ::testing::Values(RefundCase{"NoBonus", {}, {0, 0, 0}, 0, 300},
                                           RefundCase{"PriceBonus", {1}, {0, 0, 0}, 0, 270},
                                           RefundCase{"SeveralEntries", {1, 2}, {0, 1, 0}, 0, 81 + 100 + 81},
                                           RefundCase{"BonusLearnedMidQueue", {1}, {0, 0}, 2, 90 + 81}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BaseGold, ThePrivilegedAccountGainsTwiceAndPaysOnce) {
    auto user = std::make_shared<DB::DB_User>();
    user->userName = "qyldun4";
    Economy e(FixtureCatalogue(), user);
    e.base->AddGold(25, true);
    EXPECT_FLOAT_EQ(e.base->gold(), 50);
    // Doubled to 200, which makes 250. The order then takes the plain price of 100 and leaves 150.
    e.base->AddGold(100, true);
    e.base->OnBuyUnit(0);
    EXPECT_FLOAT_EQ(e.base->gold(), 150);
    // The setting no longer matches the user's name, so the next 25 counts once.
    System_Base::DoubleGoldAccount() = "someone else";
    e.base->AddGold(25, true);
    EXPECT_FLOAT_EQ(e.base->gold(), 175);
    // The setting is shared by the whole process, so it is put back for the tests that follow.
    System_Base::DoubleGoldAccount() = "qyldun4";
}

TEST(BaseBonuses, LookupTakesTheLastMatchAndFiltersByKind) {
    json j = FixtureCatalogue();
    j["races"][0]["unitTypes"][1]["abilities"] = {{{"bonusStats", {Ability("health", 0.1, 5), Ability("priceGold", 0.2, 6)}}},
                                                  {{"bonusStats", {Ability("priceGold", 0.3, 7)}}}};
    // The profile holds an empty slot between the learned indexes, and 42, which no ability in the
    // catalogue has.
    Economy e(j, Learned(1, {7, 0, 6, 42}));
    auto found = e.base->GetUserBonus(1, 6);
    EXPECT_TRUE(found.hasStatBonus);
    EXPECT_FLOAT_EQ(found.statBonus.countStats, 0.2f);
    EXPECT_FALSE(e.base->GetUserBonus(1, 42).hasStatBonus);
    // Both price bonuses are found across the two ability steps. The profile has 7 before 6, and
    // that order is kept although the catalogue lists 6 first.
    auto prices = e.base->GetCurrentBonus(1, TypeStats::priceGold);
    ASSERT_EQ(prices.size(), 2u);
    EXPECT_EQ(prices[0].indexAbility, 7);  // the owner's order
    EXPECT_EQ(prices[1].indexAbility, 6);
    EXPECT_TRUE(e.base->GetCurrentBonus(1, TypeStats::armor).empty());
    // A negative unit type gives an empty list instead of being used as an index.
    EXPECT_TRUE(e.base->GetCurrentBonus(-1, TypeStats::armor).empty());
}

TEST(BaseHud, OrdersAndSpawnsMoveTheButtonMarkers) {
    Economy e;
    GameObject* hudObject = e.scene->CreateGameObject("GameMenu(Clone)");
    auto* hud = hudObject->AddComponent<UI::UI_Manager>();
    std::vector<UI::UI_Button_Busy*> markers;
    // The first five buttons are for the unit types and the sixth is for the building, so
    // markers[5] shows base upgrades.
    for (int i = 0; i < 6; ++i) {
        auto* button = hudObject->AddComponent<UI::UI_Button>();
        auto* busy = hudObject->AddComponent<UI::UI_Button_Busy>();
        button->buttonBusy = busy;
        markers.push_back(busy);
        if (i < 5)
            hud->buttonUnits.emplace_back(button);
        else
            hud->buttonBuilding = button;
    }
    e.base->uIManager = hud;
    e.base->AddGold(600, true);
    e.base->OnBuyUnit(1);
    e.base->OnBuyUnit(1);
    EXPECT_EQ(markers[1]->countBusy, 2);
    e.Steps(126);  // 2.5 s of a 5 s preparation
    // 126 steps are 2.52 s, so 2.48 of 5 s are left and the marker shows this as a fraction of
    // about 0.5.
    EXPECT_NEAR(markers[1]->timer, 0.5f, 0.01f);
    // 6.52 s in all: the first unit has spawned and the second is still in preparation.
    e.Steps(200);
    EXPECT_EQ(markers[1]->countBusy, 1);
    // 400 gold is left after the two units, enough for the upgrade at 300.
    e.base->LevelUpBase(2);
    e.Steps(2);
    EXPECT_EQ(markers[5]->countBusy, 1);
    e.base->CancelQueueUnits();
    EXPECT_EQ(markers[1]->countBusy, 0);
}
