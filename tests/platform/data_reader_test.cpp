/*
 * Checks how DataReader reads JSON members and words its complaints. A table drives single reads:
 * text is parsed, one member is read from the root node, and the reader must hold either no line
 * or exactly the expected one. The remaining tests cover what a single read cannot show: optional
 * members, several problems gathered in one exception, parse limits, bounded file reading and
 * number formatting. Problems of reads gather in the reader until ThrowIfAny raises them, whereas
 * Parse and ReadFile throw at once.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include <unistd.h>

#include "platform/DataReader.h"

namespace {

using namespace Tarnwick::Platform;
using nlohmann::json;

// One read of a member of {"v": <value>} and the line it must report (empty: none).
struct ReadCase {
    // Becomes part of the generated test name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    // Raw JSON pasted into the document, so text values bring their own quotes.
    const char* value;
    std::function<bool(const DataNode&)> read;
    const char* expected;
};

class DataReaderReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(DataReaderReadTest, ReportsOneLineOrNone) {
    const ReadCase& c = GetParam();
    DataReader reader("f.json");
    const json doc = reader.Parse(std::string(R"({"v": )") + c.value + "}");
    const bool stored = c.read(reader.Root(doc));
    if (std::string(c.expected).empty()) {
        EXPECT_TRUE(stored);
        // The streamed front() is evaluated only if the expectation fails, when there is a line to
        // show.
        EXPECT_TRUE(reader.empty()) << reader.lines().front();
    } else {
        EXPECT_FALSE(stored);
        // Stops the test before the index below could reach into an empty list.
        ASSERT_EQ(reader.lines().size(), 1u);
        EXPECT_EQ(reader.lines()[0], std::string("f.json: ") + c.expected);
    }
}

// Builds a read of "v" as T, with any range or emptiness rule passed through by value. The value
// read is dropped; the cases judge the result and the reported line.
template <typename T, typename... Extra>
std::function<bool(const DataNode&)> Reads(Need need, Extra... extra) {
    return [=](const DataNode& n) {
        T out{};
        return n.Read("v", out, need, extra...);
    };
}

enum class Fruit { apple, pear };
// Names stand in the order of the enumerators, as the position links a name to its value.
constexpr std::array<const char*, 2> kFruit{"apple", "pear"};
bool ReadsFruit(const DataNode& n) {
    // Starts at the other value, so the check passes only if the read really stored pear.
    Fruit f = Fruit::apple;
    return n.ReadName("v", f, kFruit, Need::Required) && f == Fruit::pear;
}

// Several numbers sit on type limits. 1e39 is beyond the largest float, about 3.4e38, but fits a
// double. 5e-324 is above 0 as a double yet becomes 0 as a float, so the range must hold for the
// converted value. 2147483648 is one more than an int32 can hold, and with no range given the
// message names the type's limits; where a range is given, as for 18446744073709551615, it names
// that range instead.
INSTANTIATE_TEST_SUITE_P(
    Cases, DataReaderReadTest,
    ::testing::Values(
        ReadCase{"Number", "2.5", Reads<float>(Need::Required, Range::Between(0, 3)), ""},
        ReadCase{"NumberAsText", R"("2")", Reads<float>(Need::Required), "v: must be a number, not a string"},
        ReadCase{"NumberBelow", "-1", Reads<float>(Need::Required, Range::Between(0, 3)), "v: must be from 0 to 3"},
        ReadCase{"NumberAtExcludedMinimum", "0", Reads<float>(Need::Required, Range::Above(0)), "v: must be above 0"},
        ReadCase{"NumberTooLargeForFloat", "1e39", Reads<float>(Need::Required), "v: must be a finite number"},
        ReadCase{"NumberFitsDouble", "1e39", Reads<double>(Need::Required), ""},
        ReadCase{"NumberVanishesAsFloat", "5e-324", Reads<float>(Need::Required, Range::Above(0)),
                 "v: must be above 0"},
        ReadCase{"WholeNumber", "-7", Reads<std::int32_t>(Need::Required, Range::AtLeast(-7)), ""},
        ReadCase{"Fraction", "1.5", Reads<std::int32_t>(Need::Required), "v: must be a whole number, not 1.5"},
        ReadCase{"PastInt32", "2147483648", Reads<std::int32_t>(Need::Required),
                 "v: must be from -2147483648 to 2147483647"},
        ReadCase{"PastUint64", "18446744073709551615", Reads<std::int32_t>(Need::Required, Range::Between(0, 10)),
                 "v: must be from 0 to 10"},
        ReadCase{"AtMost", "11", Reads<std::int64_t>(Need::Required, Range::AtMost(10)), "v: must be at most 10"},
        ReadCase{"Bool", "true", Reads<bool>(Need::Required), ""},
        ReadCase{"BoolAsNumber", "1", Reads<bool>(Need::Required), "v: must be true or false, not 1"},
        ReadCase{"Text", R"("a")", Reads<std::string>(Need::Required, Empty::Refused), ""},
        ReadCase{"EmptyText", R"("")", Reads<std::string>(Need::Required, Empty::Refused), "v: must not be empty"},
        ReadCase{"TextAsList", "[]", Reads<std::string>(Need::Required), "v: must be a string, not a list"},
        ReadCase{"NullIsMissing", "null", Reads<std::string>(Need::Required), "v: missing"},
        ReadCase{"Vector", "[1, 2, 3]", Reads<Vec3>(Need::Required), ""},
        ReadCase{"ShortVector", "[1, 2]", Reads<Vec3>(Need::Required), "v: must have 3 entries"},
        ReadCase{"VectorEntry", R"([1, "x", 3])", Reads<Vec3>(Need::Required), "v[1]: must be a number, not a string"},
        ReadCase{"Colour", "[0, 0.5, 1]", Reads<Color>(Need::Required), ""},
        ReadCase{"BrightColour", "[0, 1.5, 1]", Reads<Color>(Need::Required), "v[1]: must be from 0 to 1"},
        ReadCase{"Name", R"("pear")", ReadsFruit, ""},
        ReadCase{"UnknownName", R"("plum")", ReadsFruit, "v: must be one of apple, pear, not \"plum\""},
        ReadCase{"ObjectAsNumber", "3", [](const DataNode& n) { return n.Object("v", Need::Required).has_value(); },
                 "v: must be an object, not 3"},
        ReadCase{"ListLength", "[1]",
                 [](const DataNode& n) { return !n.List("v", Need::Required, Count::Between(2, 3)).empty(); },
                 "v: must have 2 or 3 entries"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DataReader, AnAbsentOptionalMemberKeepsItsValueQuietly) {
    DataReader reader("f.json");
    const json doc = json::parse(R"({"a": null})");
    float a = 4, b = 5;
    // "a" is null and "b" is absent: both count as missing, return false and leave the variable
    // alone.
    EXPECT_FALSE(reader.Root(doc).Read("a", a, Need::Optional));
    EXPECT_FALSE(reader.Root(doc).Read("b", b, Need::Optional));
    EXPECT_EQ(a, 4);
    EXPECT_EQ(b, 5);
    EXPECT_TRUE(reader.empty());
}

TEST(DataReader, CollectsEveryProblemWithItsPathAndThrowsThemTogether) {
    DataReader reader("f.json");
    const json doc = json::parse(R"({"list": [{"x": "a"}, {"x": -1}], "o": {"p": {"q": true}}})");
    DataNode root = reader.Root(doc);
    // A bad entry does not end the loop, so both list items are reported with their index.
    for (const DataNode& item : root.List("list", Need::Required)) {
        float x = 0;
        item.Read("x", x, Need::Required, Range::AtLeast(0));
    }
    std::string q;
    // The optionals are dereferenced unchecked because "o" and "p" exist as objects; only the last
    // read fails.
    root.Object("o", Need::Required)->Object("p", Need::Required)->Read("q", q, Need::Required);
    root.Read("missing", q, Need::Required);
    try {
        reader.ThrowIfAny();
        FAIL();
    } catch (const DataError& e) {
        // Lines appear in the order of the reads, joined by newlines with none at the end.
        EXPECT_STREQ(e.what(),
                     "f.json: list[0].x: must be a number, not a string\n"
                     "f.json: list[1].x: must be at least 0\n"
                     "f.json: o.p.q: must be a string, not true\n"
                     "f.json: missing: missing");
    }
}

TEST(DataReader, ParsingRefusesBrokenAndDeepText) {
    DataReader reader("f.json");
    // The first text is cut off; the second is complete, but 1e400 exceeds the range of a double.
    for (const std::string& text : {std::string("{\"a\": "), std::string("{\"a\": 1e400}")}) {
        EXPECT_THROW(reader.Parse(text), DataError) << text;
    }
    try {
        reader.Parse(std::string(100, '[') + std::string(100, ']'));
        ADD_FAILURE();
    } catch (const DataError& e) {
        // The match is exact although the same reader has already refused two texts, so those
        // failures must not show up again here.
        EXPECT_STREQ(e.what(), "f.json: (root): nested deeper than 32 levels");
    }
    // Exactly 32 levels are still accepted.
    EXPECT_NO_THROW(reader.Parse(std::string(32, '[') + std::string(32, ']')));
}

TEST(DataReader, ReadingAFileIsBounded) {
    const auto dir = std::filesystem::temp_directory_path() / ("data_reader_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "ten.json").string();
    // The temporary stream closes at the end of this statement, so the ten bytes are in the file
    // before it is read.
    std::ofstream(file) << "0123456789";
    EXPECT_EQ(DataReader::ReadFile(file), "0123456789");
    // The limit is inclusive: ten bytes pass at 10 and are refused at 9 below.
    EXPECT_EQ(DataReader::ReadFile(file, 10), "0123456789");
    struct Case {
        std::string path;
        std::size_t limit;
        std::string expected;
    };
    // /dev/zero never ends, so reading has to stop by itself once the limit is passed. The
    // directory and the absent file must report the system's reason.
    for (const Case& c : {Case{file, 9, file + ": (root): larger than 9 bytes"},
                          Case{"/dev/zero", 1 << 20, "/dev/zero: (root): larger than 1048576 bytes"},
                          Case{dir.string(), 100, dir.string() + ": (root): cannot be read: Is a directory"},
                          Case{(dir / "none.json").string(), 100,
                               (dir / "none.json").string() + ": (root): cannot be read: No such file or directory"}}) {
        try {
            DataReader::ReadFile(c.path, c.limit);
            ADD_FAILURE() << c.path;
        } catch (const DataError& e) {
            EXPECT_EQ(e.what(), c.expected);
        }
    }
    std::filesystem::remove_all(dir);
}

TEST(DataReader, NumbersShowAsWritten) {
    // As a double, 0.05f is slightly more than 0.05, so the text has to be the short form that
    // fits a float.
    EXPECT_EQ(FormatNumber(0.05f), "0.05");
    EXPECT_EQ(FormatNumber(100000), "100000");
    EXPECT_EQ(FormatNumber(-2147483648.0), "-2147483648");
    EXPECT_EQ(FormatNumber(0.1), "0.1");
    EXPECT_EQ(Range::AboveAndAtMost(0, 1).Problem(), "must be above 0 and at most 1");
    // One entry takes the singular, unlike "3 entries" in the table above.
    EXPECT_EQ(Count::AtLeast(1).Problem(), "must have at least 1 entry");
}

}  // namespace
