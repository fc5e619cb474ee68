// The unit statistics window: the nine lines with learned bonuses, the
// improvement cells with signed percentages in both languages, and when the
// window opens, rebuilds and closes.
#include <gtest/gtest.h>

#include "MenuFixture.h"
#include "menu/MenuCommon.h"
#include "menu/Menu_Improvement_List.h"

using namespace TestMenu;
using Input::Input_Transmitting;
using Menu::Menu_Improvement_String;
using Menu::TypeValue;
using TestCatalogue::Ability;

namespace {

// Race 0, type 0 may learn each of these; the test says which it has learned.
json StatsCatalogue() {
    // The names are English first and Russian second, picked by the language number, and the dodge
    // pair is melee then ranged. The last argument of each Ability is the number a test lists as
    // learned, such as 11 or 61.
    json j = TestCatalogue::FixtureCatalogue();
    json& type = j["races"][0]["unitTypes"][0];
    type["gameUnitNames"] = {"Swordsman", "Мечник"};
    type["dodge"] = {5, 15};
    j["races"][0]["unitTypes"][1]["gameUnitNames"] = {"Archer", "Лучник"};
    // Each bonus sits alone in its own group, so a unit can learn any mix of them, including both
    // health bonuses at once.
    auto group = [](json option) { return json{{"bonusStats", {std::move(option)}}}; };
    type["abilities"] = {group(Ability("health", 0.25, 11)), group(Ability("health", 0.25, 12)),
                         group(Ability("priceGold", 0.25, 61)), group(Ability("dodge", 0.25, 41)),
                         group(Ability("attack", 0.1, 21))};
    return j;
}

// The learned numbers and the experience are written into the user before SetupLevel and before
// the main menu is shown, so the showcase unit is made with them. The list must not be longer than
// numbersAbility has room for.
struct StatsScene : MenuScene {
    explicit StatsScene(std::vector<int> learned = {}) : MenuScene(Options{true, StatsCatalogue()}) {
        auto& record = user->levelRaces[0].unitsLevel[0];
        for (std::size_t i = 0; i < learned.size(); ++i) record.numbersAbility[i] = learned[i];
        // After SetupLevel this much experience makes type 0 level 3, the number the window's
        // title shows. Type 1 gets none and stays at level 0.
        record.currentExperience = 1000;
        user->SetupLevel();
        Frames(1);
        Show(MenuState::Main);
        Frames(5);
    }
    Menu_Window_Stats& W() { return *stats(); }
    // The window rebuilds a little after the pick, not inside the call, so three frames pass
    // before a test reads it.
    void Pick(int type) {
        menu->OnSelectDummy(type);
        Frames(3);
    }
    // The order here is the order of the lines in StatsCase: health, attack, armour, melee dodge,
    // ranged dodge, gold, time, attack speed and movement.
    std::vector<std::string> Lines() {
        Menu_Window_Stats& w = W();
        return {w.healthCount->text,     w.attackCount->text,      w.armorCount->text,
                w.dodgeMeleeCount->text, w.dodgeRangeCount->text,  w.goldCount->text,
                w.timeCount->text,       w.attackSpeedCount->text, w.attackMoveCount->text};
    }
    // Each row's cells as "name value".
    std::vector<std::vector<std::string>> Cells() {
        std::vector<std::vector<std::string>> rows;
        for (auto& r : W().improvementList->improvementStrings) {
            std::vector<std::string> cells;
            // Only the first busyCell cells of a row are read. A row can have room for more, as
            // when three bonuses leave one cell in the second row unused.
            for (int c = 0; c < r->busyCell; ++c)
                cells.push_back(r->nameText[static_cast<std::size_t>(c)]->text + " " +
                                r->countText[static_cast<std::size_t>(c)]->text);
            rows.push_back(cells);
        }
        return rows;
    }
};

TEST(StatsWindow, OpensOnAPickInPlaceOfTheUnitBar) {
    StatsScene m;
    // The showcase is already cycling through units at this point, so a unit being on show does
    // not open the window; a pick does.
    EXPECT_FALSE(Visible(m.W().panelStats)) << "cycling shows no statistics";
    EXPECT_TRUE(Visible(m.W().barUnitSelect));
    m.Pick(0);
    EXPECT_TRUE(Visible(m.W().panelStats));
    EXPECT_FALSE(Visible(m.W().barUnitSelect));
    EXPECT_EQ(m.W().nameWindow->text, "Swordsman (lvl: 3)");
}

TEST(StatsWindow, CancelClosesAndReturnsToCycling) {
    StatsScene m;
    m.Pick(0);
    // No frame passes between the cancel and the checks, so the window has to close and cycling
    // has to resume inside this call.
    Input_Transmitting::SetCancel(true);
    EXPECT_FALSE(Visible(m.W().panelStats));
    EXPECT_TRUE(Visible(m.W().barUnitSelect));
    EXPECT_TRUE(m.menu->isRandomDummy);
    m.Seconds(5.1);
    EXPECT_FALSE(Visible(m.W().panelStats)) << "cycling does not reopen it";
}

// The cells are grouped by row, two to a row at most, so three bonuses are expected as a row of
// two and a row of one.
struct StatsCase {
    const char* name;
    std::vector<int> learned;
    std::vector<std::string> lines;
    std::vector<std::vector<std::string>> cells;
};

class StatLines : public ::testing::TestWithParam<StatsCase> {};

// Equal bonuses compound: 100 × 1.25 × 1.25 = 156.25, shown rounded down as 156. A dodge bonus
// raises both values, 5 to 6.25 and 15 to 18.75, and takes two cells. A price bonus is deducted,
// so 100 becomes 75 and its cell has a minus sign.
TEST_P(StatLines, ShowLearnedBonusesAndTheirCells) {
    const StatsCase& c = GetParam();
    StatsScene m(c.learned);
    m.Pick(0);
    EXPECT_EQ(m.Lines(), c.lines);
    EXPECT_EQ(m.Cells(), c.cells);
    EXPECT_EQ(m.W().improvementList->nameObject->activeSelf(), !c.cells.empty()) << "the heading follows the rows";
}

// Catalogue values: health 100, a sword of 10, armour 10, dodge 5 / 15, price 100,
// 5 s preparation, attack speed 1 × 1, movement 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, StatLines,
    ::testing::Values(
        StatsCase{"NoAbilities", {}, {"100", "10", "10", "5.00%", "15.00%", "100", "5.00", "1.00", "3"}, {}},
        StatsCase{"TwoHealthBonuses",
                  {11, 12},
                  {"156", "10", "10", "5.00%", "15.00%", "100", "5.00", "1.00", "3"},
                  {{"Health +25%", "Health +25%"}}},
        StatsCase{
            "PriceBonus", {61}, {"100", "10", "10", "5.00%", "15.00%", "75", "5.00", "1.00", "3"}, {{"Price -25%"}}},
        StatsCase{"DodgeBonus",
                  {41},
                  {"100", "10", "10", "6.25%", "18.75%", "100", "5.00", "1.00", "3"},
                  {{"Melee dodge +25%", "Ranged dodge +25%"}}},
        // The showcase fights with the bonus already: 11, not 12.1.
        StatsCase{"AttackCarriedByTheUnit",
                  {21},
                  {"100", "11", "10", "5.00%", "15.00%", "100", "5.00", "1.00", "3"},
                  {{"Attack +10%"}}},
        StatsCase{"ThreeBonusesTakeTwoRows",
                  {11, 21, 61},
                  {"125", "11", "10", "5.00%", "15.00%", "75", "5.00", "1.00", "3"},
                  {{"Health +25%", "Attack +10%"}, {"Price -25%"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The window is open when the language changes, and nothing is picked again. The title, the cells
// and the heading must all follow by themselves within the three frames.
TEST(StatsWindow, LanguageChangeRebuildsInTheNewLanguage) {
    StatsScene m({11});
    m.Pick(0);
    Constants::SetLanguage(1);
    m.Frames(3);
    EXPECT_EQ(m.W().nameWindow->text, "Мечник (lvl: 3)");
    EXPECT_EQ(m.Cells(), (std::vector<std::vector<std::string>>{{"Здоровье +25%"}}));
    EXPECT_EQ(m.W().improvementList->nameObject->GetComponent<Text>()->text, "Улучшения");
}

// Three bonuses make two rows. Going to a unit without bonuses must bring the count to 0, and
// coming back must give 2 again; 4 would mean that old rows had stayed behind.
TEST(StatsWindow, RebuildReplacesTheOldRows) {
    StatsScene m({11, 21, 61});
    m.Pick(0);
    m.Pick(1);
    m.Frames(3);
    Transform& content = *m.W().improvementList->contentObject.get();
    EXPECT_EQ(content.childCount(), 0) << "type 1 has learned nothing";
    m.Pick(0);
    m.Frames(3);
    EXPECT_EQ(content.childCount(), 2);
}

TEST(StatsWindow, ChangesWithinARebuildDelayGiveOneRebuildWithTheLastUnit) {
    StatsScene m({11});
    // The picks are made directly and not through Pick, which would let frames pass between them.
    // Both fall within one delay, and the window must show the second unit.
    m.menu->OnSelectDummy(0);
    m.menu->OnSelectDummy(1);
    m.Frames(3);
    EXPECT_EQ(m.W().nameWindow->text, "Archer (lvl: 0)");
    EXPECT_TRUE(m.Cells().empty());
}

TEST(StatsWindow, UnitOutsideTheCatalogueLeavesItUnchanged) {
    StatsScene m({11});
    m.Pick(0);
    System::System_Unit& dummy = *m.showcase.rotate->unitDummy;
    // The catalogue has no type 9. The update has to be ignored as a whole, leaving the title, the
    // 125 health (100 × 1.25) and the single row from the earlier pick.
    dummy.numberUnitType = 9;
    m.W().UpdateUnitStats(&dummy);
    m.Frames(3);
    EXPECT_EQ(m.W().nameWindow->text, "Swordsman (lvl: 3)");
    EXPECT_EQ(m.W().healthCount->text, "125");
    EXPECT_EQ(m.Cells().size(), 1u);
}

TEST(StatsWindow, CyclingKeepsTheContent) {
    StatsScene m({11});
    m.Pick(0);
    // Setting the flag by hand puts the menu back into cycling without a cancel. An update that
    // arrives in this mode must not disturb what the last pick showed.
    m.menu->isRandomDummy = true;
    m.W().UpdateUnitStats(&*m.showcase.rotate->unitDummy);
    m.Frames(3);
    EXPECT_EQ(m.W().healthCount->text, "125");
}

// --- number forms ------------------------------------------------------------------------------

struct FormatCase {
    // The same value goes through both forms: n2 is the expected text with two decimals and commas
    // between thousands, floor the whole number without commas.
    float value;
    const char* n2;
    const char* floor;
};

class NumberForms : public ::testing::TestWithParam<FormatCase> {};

// The two forms can disagree widely. 999.999 rounds up to "1,000.00" but its whole form is "999".
// For -0.001 the first gives "0.00" without a minus sign, while rounding down gives "-1". A half
// goes away from zero, so 0.125 becomes "0.13", yet 2.675f gives "2.67" because the nearest float
// lies just below 2.675.
TEST_P(NumberForms, TwoDecimalsWithGroupsAndWholeRoundedDown) {
    EXPECT_EQ(Menu::FormatN2(GetParam().value), GetParam().n2);
    EXPECT_EQ(Menu::FormatFloor(GetParam().value), GetParam().floor);
}

INSTANTIATE_TEST_SUITE_P(Values, NumberForms,
                         ::testing::Values(FormatCase{6.25f, "6.25", "6"}, FormatCase{1234.5f, "1,234.50", "1234"},
                                           FormatCase{1e6f, "1,000,000.00", "1000000"},
                                           FormatCase{999.999f, "1,000.00", "999"}, FormatCase{-0.001f, "0.00", "-1"},
                                           FormatCase{-1234.5f, "-1,234.50", "-1235"},
                                           FormatCase{156.25f, "156.25", "156"}, FormatCase{0.125f, "0.13", "0"},
                                           FormatCase{2.675f, "2.67", "2"}));

// The count is a share when both flags are set, so 0.25 stands for 25%. In the other combinations
// it is printed at its own size.
struct ValueCase {
    float count;
    TypeValue sign;
    bool isInt, isPercent;
    const char* text;
};

class CellValues : public ::testing::TestWithParam<ValueCase> {};

// 0.29f is slightly less than 0.29, so cutting off the exact product with 100 would show 28; the
// text must say 29. A percentage that is not whole is not multiplied, which is why 0.125 becomes
// "0.13%". A sign value outside the enumeration gives no sign at all.
TEST_P(CellValues, AreSignedWholePercentsOrTwoDecimals) {
    const ValueCase& c = GetParam();
    EXPECT_EQ(Menu::Menu_Improvement_List::ValueText(c.count, c.sign, c.isInt, c.isPercent), c.text);
}

INSTANTIATE_TEST_SUITE_P(Values, CellValues,
                         ::testing::Values(ValueCase{0.25f, TypeValue::adding, true, true, "+25%"},
                                           ValueCase{0.25f, TypeValue::deduct, true, true, "-25%"},
                                           ValueCase{0.29f, TypeValue::adding, true, true, "+29%"},
                                           ValueCase{0.5f, TypeValue::deduct, false, false, "-0.50"},
                                           ValueCase{3.0f, TypeValue::adding, true, false, "+3"},
                                           ValueCase{0.125f, static_cast<TypeValue>(7), false, true, "0.13%"}));

}  // namespace
