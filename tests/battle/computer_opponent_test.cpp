#include <gtest/gtest.h>

#include "BattleFixture.h"

using namespace TestBattle;

namespace {
struct Opponent : Battle {
    System_Base* base;
    explicit Opponent(json data = FixtureCatalogue(), AIComplexity level = AIComplexity::easy) : Battle(data) {
        base = AddBase(2, nullptr, false);
        base->aIComplexity = level;
        base->aI = true;
        base->SetupUser(std::make_shared<DB::DB_User>());
        base->SetupBase();
        Steps(2);
    }
};
}  // namespace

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

TEST(ComputerOpponent, StrengthDoublesEvery150SecondsWithAGoldGrant) {
    json j = FixtureCatalogue();
    j["races"][0]["unitTypes"][0]["priceGold"] = 1000000;
    j["races"][0]["unitTypes"][1]["priceGold"] = 1000000;
    j["races"][0]["unitTypes"][2]["priceGold"] = 1000000;
    j["races"][0]["unitTypes"][3]["priceGold"] = 1000000;
    j["races"][0]["raceBace"]["priceGold"] = 1000000;
    Opponent o(j);
    o.base->bonusAI = -0.05f;
    o.scene->RunSeconds(149.5);
    EXPECT_FLOAT_EQ(o.base->bonusAI, -0.05f);
    float before = o.base->gold();
    o.scene->RunSeconds(1.0);
    EXPECT_FLOAT_EQ(o.base->bonusAI, -0.1f);
    EXPECT_FLOAT_EQ(o.base->gold() - before, 2500.0f * static_cast<float>(o.base->realLvl()));
    o.scene->RunSeconds(600);
    EXPECT_FLOAT_EQ(o.base->bonusAI, -1.6f);
}

TEST(ComputerOpponent, BehaviourFollowsTheDifficulty) {
    Opponent o(FixtureCatalogue(), AIComplexity::hard);
    ASSERT_NE(o.base->curAIBehavior, nullptr);
    EXPECT_EQ(o.base->curAIBehavior->aIComplexity, AIComplexity::hard);
    EXPECT_FLOAT_EQ(o.base->curAIBehavior->rewardGoldBonus, 0.5f);
}
