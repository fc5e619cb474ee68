// Item grants through the hub's item-used call: premium days and reserve
// supply for the current profile with one save each, the catalogue's lookup
// rules, and the battle pass's levels of equal cost.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProgressionRig.h"
#include "account/Constants.h"

using namespace Tarnwick;
using namespace ProgressionTest;
using Oskan::Constants;

namespace {

Scriptables_User_Item Item(const std::string& id, UserItemType type, int amount) {
    Scriptables_User_Item item;
    item.itemName = "Item " + id;
    item.itemID = id;
    item.itemType = type;
    // The field name contains a Cyrillic letter in place of the Latin C, so it has to be copied
    // rather than typed.
    item.itemСharacteristics = amount;
    return item;
}

Scriptables_User_Items Items(std::vector<Scriptables_User_Item> list) {
    Scriptables_User_Items items;
    items.items = std::move(list);
    return items;
}

// One grant and its expected result. The count multiplies the item's amount, while saves counts
// writes of the profile record caused by the grant alone.
struct Grant {
    const char* name;
    std::vector<Scriptables_User_Item> catalogue;
    std::string id;
    int count;
    int premiumDays, reserve;  // after the grant, from 0 and 0
    int saves;
};

TEST(UserItems, TheHubsItemUseGrantsTheCurrentProfileAndSavesOnce) {
    const auto week = Item("week", UserItemType::premium, 7);
    const auto crate = Item("crate", UserItemType::supply, 3);
    // Two uses of a seven-day item give 7 * 2 = 14 premium days in a single save. When nothing is
    // granted, because the identifier is unknown, the count is not positive or the type is none,
    // nothing may be saved either.
    const std::vector<Grant> cases{
        {"seven days twice", {week, crate}, "week", 2, 14, 0, 1},
        {"a supply item", {week, crate}, "crate", 1, 0, 3, 1},
        {"the later of two entries decides", {week, Item("week", UserItemType::supply, 2)}, "week", 1, 0, 2, 1},
        {"an unknown identifier", {week, crate}, "gold", 3, 0, 0, 0},
        {"a count of zero", {week, crate}, "week", 0, 0, 0, 0},
        {"a negative count", {week, crate}, "week", -2, 0, 0, 0},
        {"an entry of type none", {Item("dust", UserItemType::none, 9)}, "dust", 1, 0, 0, 0},
    };
    for (const Grant& c : cases) {
        SCOPED_TRACE(c.name);
        // Quest limits of zero and an empty quest list keep the quest draw from changing the
        // profile, so the item is what the save count measures.
        Rig rig(QuestCatalogue({0, 0, 0}, {}), 1, Items(c.catalogue));
        auto record = ProfileRecord(0, "acc-items");
        record["foodCount"] = 0;
        rig.Store({record});
        ASSERT_TRUE(rig.SignIn("acc-items"));
        // Taken after signing in, so that writes made during the sign-in are left out of the
        // difference.
        const int savesBefore = rig.store.Puts("Users/0.json");
        Constants::UsedItem(c.id, c.count);
        rig.Frames(1);
        EXPECT_EQ(rig.user().premiumDays, c.premiumDays);
        EXPECT_EQ(rig.user().foodReservedCount, c.reserve);
        EXPECT_EQ(rig.store.Puts("Users/0.json") - savesBefore, c.saves);
        if (c.saves > 0) {
            EXPECT_EQ(rig.store.Record("Users/0.json")["premiumDays"], c.premiumDays);
            EXPECT_EQ(rig.store.Record("Users/0.json")["foodReservedCount"], c.reserve);
        }
    }
}

// With the daily supply at zero, starting a battle has to draw on the reserve: the crate raises it
// from 0 to 3 and the battle lowers it to 2, while the daily count stays at 0 instead of going
// negative.
TEST(UserItems, ABattleAfterASupplyItemTakesItsSupplyFromTheReserve) {
    Rig rig(QuestCatalogue({0, 0, 0}, {}), 1, Items({Item("crate", UserItemType::supply, 3)}));
    auto record = ProfileRecord(0, "acc-supply");
    record["foodCount"] = 0;
    rig.Store({record});
    ASSERT_TRUE(rig.SignIn("acc-supply"));
    EXPECT_EQ(rig.user().GetSupply(), 0);
    Constants::UsedItem("crate", 1);
    EXPECT_EQ(rig.user().foodReservedCount, 3);
    rig.gm->OnStartGame();
    EXPECT_EQ(rig.user().foodCount, 0);
    EXPECT_EQ(rig.user().foodReservedCount, 2);
}

// The last matching entry wins, so "a" yields the supply item of 5 and not the premium item of 1.
// An entry of type none is passed over, which makes "c" behave like an identifier that is not in
// the catalogue.
TEST(UserItems, GetItemFindsTheLastGrantingEntryOrAnEmptyOne) {
    const auto items = Items({Item("a", UserItemType::premium, 1), Item("b", UserItemType::supply, 2),
                              Item("a", UserItemType::supply, 5), Item("c", UserItemType::none, 4)});
    EXPECT_EQ(items.GetItem("a").itemСharacteristics, 5);
    EXPECT_EQ(items.GetItem("b").itemType, UserItemType::supply);
    // The empty item can still be used without a check by the caller: its type is none and it
    // grants zero units.
    for (const char* missing : {"c", "zzz", ""}) {
        const Scriptables_User_Item empty = items.GetItem(missing);
        EXPECT_TRUE(empty.itemID.empty()) << missing;
        EXPECT_EQ(empty.itemType, UserItemType::none);
        EXPECT_EQ(empty.GetUserItem(missing).unitsGetUserItem, 0);
    }
}

// Points fill the levels from the first one on. With 600 points at a cost of 250 the shares are
// 250, 250 and 100; only full levels above the claimed one can be claimed, so 1 and 2 with none
// claimed, and nothing once 2 are claimed.
TEST(BattlePass, LevelsOfEqualCostShareThePointsInOrder) {
    struct Case {
        int levels, cost, score, claimed;
        std::vector<std::int32_t> shares;
        std::vector<std::int32_t> claimable;
    };
    // The edges are 99 of 100 points, which claims nothing, 1000 points over three levels of 100,
    // where the surplus is dropped, and a track without levels, which gives empty lists.
    const std::vector<Case> cases{
        {4, 250, 600, 0, {250, 250, 100, 0}, {1, 2}},
        {4, 250, 600, 2, {250, 250, 100, 0}, {}},
        {10, 100, 250, 0, {100, 100, 50, 0, 0, 0, 0, 0, 0, 0}, {1, 2}},
        {10, 100, 250, 1, {100, 100, 50, 0, 0, 0, 0, 0, 0, 0}, {2}},
        {3, 100, 99, 0, {99, 0, 0}, {}},
        {3, 100, 1000, 0, {100, 100, 100}, {1, 2, 3}},
        {2, 100, 0, 0, {0, 0}, {}},
        {0, 100, 500, 0, {}, {}},
    };
    for (const Case& c : cases) {
        const BattlePassSettings track{c.levels, 0, {c.cost, 0}};
        SCOPED_TRACE(std::to_string(c.score) + " points over " + std::to_string(c.levels) + " levels of " +
                     std::to_string(c.cost) + ", " + std::to_string(c.claimed) + " claimed");
        EXPECT_EQ(track.Shares(c.score), c.shares);
        EXPECT_EQ(track.ClaimableLevels(c.score, c.claimed), c.claimable);
    }
}

}  // namespace
