// The designer data of the menu screens: the shipped file loads, broken files
// report every problem with its path.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "menu/MenuLayout.h"
#include "platform/DataError.h"

using nlohmann::json;
using Tarnwick::Menu::MenuLayout;
using Tarnwick::Platform::DataError;

namespace {

// Parses the file again on each call, so a test can edit its copy without affecting the others. If
// the file can't be read, the parser throws and the test fails there.
json Shipped() {
    std::ifstream in(MenuLayout::DefaultPath());
    return json::parse(in);
}

// Returns the error text, or an empty string when the document is accepted. Other exception types
// are not caught and fail the calling test.
std::string Problems(const json& doc) {
    try {
        MenuLayout::Parse(doc, "menu.json");
    } catch (const DataError& e) {
        return e.what();
    }
    return "";
}

TEST(MenuLayout, ShippedFileHoldsEveryControl) {
    const MenuLayout m = MenuLayout::Load();
    // Compared with the name lists the code requires, so a control or window added there also
    // needs an entry in the shipped file.
    EXPECT_EQ(m.frame.controls.size(), MenuLayout::FrameControlNames().size());
    EXPECT_EQ(m.frame.windows.size(), MenuLayout::FrameWindowNames().size());
    EXPECT_EQ(m.frame.Window("exitGameWindow").title[1], "Выход");
    EXPECT_FALSE(m.showcase.renderTextures.empty());
    for (const auto& lang : m.stats.improvementNames) EXPECT_FALSE(lang[0].empty() || lang[1].empty());
}

// The edit breaks one thing in an otherwise valid document, and problem is the part of the message
// that must name it.
struct BrokenCase {
    const char* name;
    std::function<void(json&)> edit;
    const char* problem;
};

class BrokenLayout : public ::testing::TestWithParam<BrokenCase> {};

// A substring is enough, so most cases leave out the file name. An accepted document yields an
// empty string, which contains no problem text and fails the case too.
TEST_P(BrokenLayout, NamesTheProblem) {
    json doc = Shipped();
    GetParam().edit(doc);
    EXPECT_NE(Problems(doc).find(GetParam().problem), std::string::npos) << Problems(doc);
}

INSTANTIATE_TEST_SUITE_P(
    Edits, BrokenLayout,
    ::testing::Values(BrokenCase{"MissingControl", [](json& d) { d["frame"]["controls"].erase("playActiveButton"); },
                                 "menu.json: frame.controls.playActiveButton: missing"},
                      BrokenCase{"OffTheCanvas",
                                 [](json& d) {
                                     // The horizontal position 2000 lies beyond the upper limit of
                                     // 1920, so the message points at index 0; the 10 is within
                                     // range.
                                     d["frame"]["controls"]["username"]["position"] = {2000, 10};
                                 },
                                 "frame.controls.username.position[0]: must be from 0 to 1920"},
                      BrokenCase{"OneLanguage",
                                 [](json& d) { d["frame"]["windows"]["exitGameWindow"]["title"] = {"Exit"}; },
                                 "frame.windows.exitGameWindow.title: must have 2 entries"},
                      BrokenCase{"ZeroSize",
                                 [](json& d) {
                                     // A size must be greater than zero, so a width of 0 is
                                     // refused although the height of 100 is fine.
                                     d["mainMenu"]["unitButtons"]["size"] = {0, 100};
                                 },
                                 "mainMenu.unitButtons.size[0]: must be above 0"},
                      BrokenCase{"NoRenderTextures", [](json& d) { d["showcase"]["renderTextures"] = json::array(); },
                                 "showcase.renderTextures: must have at least 1 entry"},
                      BrokenCase{"MissingImprovementName",
                                 [](json& d) { d["statsWindow"]["improvementNames"].erase("price"); },
                                 "statsWindow.improvementNames.price: missing"},
                      BrokenCase{"NoFrame", [](json& d) { d.erase("frame"); }, "frame: missing"}),
    [](const auto& info) { return std::string(info.param.name); });

// The two problems sit in different sections, and both must be in the one message, so parsing
// can't stop at the first.
TEST(MenuLayout, ReportsEveryProblemAtOnce) {
    json doc = Shipped();
    doc["frame"]["controls"].erase("supply");
    // One entry of 8 by 8. Since 8 is below the minimum of 16, the path ends in [0][0]: first
    // texture, first dimension.
    doc["showcase"]["renderTextures"] = {{8, 8}};
    const std::string p = Problems(doc);
    EXPECT_NE(p.find("frame.controls.supply: missing"), std::string::npos) << p;
    EXPECT_NE(p.find("showcase.renderTextures[0][0]: must be from 16 to 4096"), std::string::npos) << p;
}

TEST(MenuLayout, NotJsonIsAClearError) {
    try {
        MenuLayout::LoadText("{ frame: ", "menu.json");
        // Reached when the broken text is accepted without an exception.
        FAIL();
    } catch (const DataError& e) {
        EXPECT_NE(std::string(e.what()).find("menu.json"), std::string::npos);
    }
}

}  // namespace
