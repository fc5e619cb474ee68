/*
 * Checks the nickname filter, which cuts listed fragments out of a name one entry after another
 * and does not go back to earlier entries. Some tests run names through the built-in list or pin
 * the shape of that list, others apply tiny lists to show the effect of order, and the last group
 * loads lists from a temporary file. The order of the list is part of the behaviour, so moving or
 * adding entries can change results for names that looked unrelated.
 */
#include "account/TextFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/DataError.h"

using Oskan::TextFilter;

namespace {

struct FilterCase {
    const char* input;
    const char* expected;
};

class NicknameFilter : public ::testing::TestWithParam<FilterCase> {};

TEST_P(NicknameFilter, CutsForbiddenFragments) {
    EXPECT_EQ(TextFilter::CheckFiler(GetParam().input), GetParam().expected);
}

// The last name shows that letters of several bytes pass through whole.
INSTANTIATE_TEST_SUITE_P(
    Names, NicknameFilter,
    ::testing::Values(FilterCase{"Xadminy", "Xy"},
                      // A case variant that is not listed stays.
                      FilterCase{"aDmin", "aDmin"},
                      // The outer letters join after the inner fragment goes; removals are not repeated.
                      FilterCase{"adadminmin", "admin"}, FilterCase{"@Rider", "Rider"},
                      FilterCase{"Ri@der@", "Rider"}, FilterCase{"@@@", ""},
                      FilterCase{"adminnullADMIN@", ""}, FilterCase{"nullAdmin", ""},
                      FilterCase{"", ""}, FilterCase{"Rider", "Rider"}, FilterCase{"Олег", "Олег"}));

TEST(NicknameFilterList, MeetsTheDesignedShape) {
    const auto& list = TextFilter::textFoltrTexts();
    ASSERT_EQ(list.size(), 235u);
    EXPECT_EQ(list[0], "admin");
    EXPECT_EQ(list[7], "Admin");
    EXPECT_EQ(list[15], "ADMIN");
    EXPECT_EQ(list[23], "null");
    EXPECT_EQ(list[30], "@");
    std::map<std::size_t, int> byLength;
    int withDigits = 0;
    for (const auto& w : list) {
        ++byLength[w.size()];
        // The cast keeps bytes above 127 from turning negative where char is signed.
        if (std::any_of(w.begin(), w.end(), [](unsigned char c) { return c >= '0' && c <= '9'; })) ++withDigits;
    }
    EXPECT_EQ(byLength, (std::map<std::size_t, int>{{1, 1}, {3, 53}, {4, 104}, {5, 69}, {6, 8}}));
    // There are 235 entries but 225 different ones, so ten are repeats; the total and this number
    // have to be changed together.
    EXPECT_EQ(std::set<std::string>(list.begin(), list.end()).size(), 225u);
    EXPECT_EQ(withDigits, 84);
}

TEST(NicknameFilterList, NoLaterEntryUndoesTheReservedWords) {
    // "admin" left over by a join must survive the rest of the list, and the
    // unlisted variant must not be cut by a shorter entry.
    const auto& list = TextFilter::textFoltrTexts();
    // Starts at 1 because entry 0 is "admin" itself and would match.
    for (std::size_t i = 1; i < list.size(); ++i) {
        EXPECT_EQ(std::string("admin").find(list[i]), std::string::npos) << list[i];
        EXPECT_EQ(std::string("aDmin").find(list[i]), std::string::npos) << list[i];
    }
}

TEST(NicknameFilterApply, OrderDecidesWhatAJoinMakes) {
    // "ab" formed by removing "x" is caught only when "ab" comes later.
    EXPECT_EQ(TextFilter::Apply({"x", "ab"}, "axb"), "");
    // Here "ab" is looked for while the "x" still separates the letters, so the pair formed
    // afterwards stays.
    EXPECT_EQ(TextFilter::Apply({"ab", "x"}, "axb"), "ab");
    // Left to right without overlap, all at once.
    EXPECT_EQ(TextFilter::Apply({"aa"}, "aaaaa"), "a");
}

class FilterListFile : public ::testing::Test {
protected:
    std::string Write(const std::string& text) {
        // The process id keeps test processes running side by side from sharing a file.
        path_ = (std::filesystem::temp_directory_path() / ("filter-" + std::to_string(::getpid()) + ".json")).string();
        // The unnamed stream closes at the end of this statement, so the text is on disk before
        // the path is returned.
        std::ofstream(path_) << text;
        return path_;
    }
    void TearDown() override {
        if (!path_.empty()) std::filesystem::remove(path_);
    }
    std::string path_;
};

TEST_F(FilterListFile, RejectsListsThatWouldFilterNothingOrEverything) {
    // An empty list would cut nothing, and an empty entry would match in every name. A wrong type
    // in one entry rejects the whole list, even if the others are good.
    for (const char* bad : {"[]", "{\"textFoltrTexts\":[]}", "{\"textFoltrTexts\":[\"ok\",\"\"]}",
                            "{\"textFoltrTexts\":[\"ok\",3]}", "{\"textFoltrTexts\":\"admin\"}", "not json"}) {
        EXPECT_THROW(TextFilter::LoadList(Write(bad)), Tarnwick::Platform::DataError) << bad;
    }
    EXPECT_THROW(TextFilter::LoadList("/nonexistent/filter.json"), Tarnwick::Platform::DataError);
    EXPECT_EQ(TextFilter::LoadList(Write("{\"textFoltrTexts\":[\"a\",\"b\"]}")), (std::vector<std::string>{"a", "b"}));
}

}  // namespace
