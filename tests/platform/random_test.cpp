/*
 * Pins down the numbers that seeded generators hand out, so that a change in the mapping or in the
 * count of draws shows as a failed comparison. Some tests run Random and SeededRandom from fixed
 * seeds against literal values; others feed RandomMapping with chosen words through a scripted
 * engine, which reaches words that a real engine seldom gives. Generators keep state between
 * calls, so the literals hold just for the exact sequence of calls written here.
 */
#include "platform/Random.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <set>
#include <vector>

using namespace Tarnwick::Platform;

namespace {

constexpr int kMin = std::numeric_limits<int>::min();
constexpr int kMax = std::numeric_limits<int>::max();

// Hands out fixed words, as an engine whose outputs span [Lo, Hi].
template <std::uint32_t Lo, std::uint32_t Hi>
struct ScriptedEngine {
    using result_type = std::uint32_t;
    static constexpr result_type min() { return Lo; }
    static constexpr result_type max() { return Hi; }
    // Used up from the front. A call beyond the last word throws out_of_range through at(), so an
    // unexpected extra draw fails the test instead of reading past the list.
    std::vector<result_type> words;
    std::size_t used = 0;
    result_type operator()() { return words.at(used++); }
};
using Words32 = ScriptedEngine<0, 0xFFFFFFFFu>;
using WordsMinstd = ScriptedEngine<1, 2147483646u>;  // std::minstd_rand's outputs

}  // namespace

TEST(Random, FirstValuesForASeedArePinned) {
    // mt19937 seeded 1 starts 1791095845, 4282876139, 3093770124, ... (fixed by the standard); a range
    // below 2^32 is the remainder of a word that is not in the incomplete last copy of the range.
    Random r(1);
    // The blocks below share r, so each value depends on how many words were taken before it. The
    // first three show the mapping: 1791095845 % 100 = 45, 4282876139 % 100 = 39, 3093770124 % 100
    // = 24.
    std::vector<int> range, inclusive, full;
    for (int i = 0; i < 8; ++i) range.push_back(r.Range(0, 100));
    for (int i = 0; i < 8; ++i) inclusive.push_back(r.RangeInclusive(-5, 5));
    // The range holds 2^32 values, one more than a 32-bit unsigned can count, and the word is a
    // plain offset from kMin: 1704103302 - 2147483648 = -443380346.
    for (int i = 0; i < 4; ++i) full.push_back(r.RangeInclusive(kMin, kMax));
    EXPECT_EQ(range, (std::vector<int>{45, 39, 24, 68, 63, 13, 91, 41}));
    EXPECT_EQ(inclusive, (std::vector<int>{-5, -5, 4, -4, -1, 0, 0, 1}));
    EXPECT_EQ(full, (std::vector<int>{-443380346, 1870626073, 166716594, 1487394068}));
    EXPECT_EQ(r.Value(), 0.41919449f);  // floats too are the same to the last bit
    EXPECT_EQ(r.Value(), 0.313273519f);
    EXPECT_EQ(r.Range(0.75f, 1.25f), 1.09260976f);

    struct Case {
        std::int32_t seed;
        std::vector<int> next;
        // What NextDouble gives after the six values of next and the three wide draws, not the
        // first output of the seed.
        double firstDouble;
    };
    const Case cases[] = {{0, {270, 793, 885, 636, 40, 682}, 0.58222969396247504},
                          {1234, {413, 507, 249, 357, 75, 423}, 0.47144258950971307},
                          {-7, {291, 676, 157, 49, 29, 231}, 0.088851528790641135}};
    for (const Case& c : cases) {
        SeededRandom s(c.seed);
        std::vector<int> next;
        for (std::size_t i = 0; i < c.next.size(); ++i) next.push_back(s.Next(0, 1000));
        EXPECT_EQ(next, c.next) << c.seed;
        for (int i = 0; i < 3; ++i) s.Next(kMin, kMax);  // two draws each: wider than the engine
        EXPECT_EQ(s.NextDouble(), c.firstDouble) << c.seed;
    }
}

TEST(Random, SameSeedSameSequence) {
    Random a(42), b(42);
    // The calls interleave, so two objects that shared one state would take alternate words and
    // differ.
    for (int i = 0; i < 50; ++i) EXPECT_EQ(a.Range(0, 1000), b.Range(0, 1000));
    SeededRandom s1(1234), s2(1234);
    EXPECT_EQ(s1.Next(0, 100), s2.Next(0, 100));
}

TEST(Random, BoundedIntegersRejectTheIncompleteLastCopyOfTheRange) {
    struct Case {
        const char* name;
        bool minstd;
        std::uint64_t n;
        std::vector<std::uint32_t> words;
        std::uint64_t expected;
        std::size_t draws;
    };
    // For n = 100, 2^32 holds 42949672 complete copies, ending before 4294967200; that word is
    // skipped and the next one, 5, is used. Minstd words have their lowest output, 1, subtracted
    // first, and two of them form one number with the first as the high digit: (6 - 1) *
    // 2147483646 + (8 - 1) = 10737418237, whose remainder by 2^32 is 2147483645.
    const Case cases[] = {
        {"one value still draws", false, 1, {123}, 0, 1},
        {"last word of the complete copies", false, 100, {4294967199u}, 99, 1},
        {"first word past them is drawn again", false, 100, {4294967200u, 5}, 5, 2},
        {"3 into 2^32: the top word is drawn again", false, 3, {0xFFFFFFFFu, 7}, 1, 2},
        {"the whole 32 bits", false, std::uint64_t{1} << 32, {0xFFFFFFFFu}, 0xFFFFFFFFu, 1},
        {"minstd: lowest output is zero", true, 10, {1}, 0, 1},
        {"minstd: wider than one output takes two", true, std::uint64_t{1} << 32, {6, 8}, 2147483645u, 2},
        {"minstd: 2^31 - 2 covers itself exactly", true, 2147483646u, {2147483646u}, 2147483645u, 1},
    };
    for (const Case& c : cases) {
        std::uint64_t got = 0;
        std::size_t used = 0;
        if (c.minstd) {
            WordsMinstd e{c.words};
            got = RandomMapping::Below(e, c.n);
            used = e.used;
        } else {
            Words32 e{c.words};
            got = RandomMapping::Below(e, c.n);
            used = e.used;
        }
        EXPECT_EQ(got, c.expected) << c.name;
        EXPECT_EQ(used, c.draws) << c.name;
    }
}

TEST(Random, FloatsComeFromTheTopTwentyFourBits) {
    EXPECT_EQ(RandomMapping::UnitFloat(0), 0.0f);
    EXPECT_EQ(RandomMapping::UnitFloat(0xFFu), 0.0f);  // low bits unused
    // The divisor is 2^24 - 1, not 2^24, so the smallest step is 1 / 16777215 and the top word
    // gives exactly 1: both ends can be reached.
    EXPECT_EQ(RandomMapping::UnitFloat(0x100u), 1.0f / 16777215.0f);
    EXPECT_EQ(RandomMapping::UnitFloat(0xFFFFFFFFu), 1.0f);
    struct Case {
        float min, max, unit, expected;
    };
    const Case cases[] = {{0.75f, 1.25f, 0, 0.75f},
                          {0.75f, 1.25f, 1, 1.25f},
                          {-3, -1, 0.5f, -2},
                          {0.1f, 0.7f, 1, 0.7f},
                          {-1e30f, 1e30f, 1, 1e30f}};
    for (const Case& c : cases) EXPECT_EQ(RandomMapping::Lerp(c.min, c.max, c.unit), c.expected) << c.min;
}

TEST(Random, RangesHonourTheirEnds) {
    struct Case {
        int min, max;
        bool inclusive;
    };
    const Case cases[] = {
        {0, 3, false},       {-1, 1, true},      {-10, -3, false},       {-10, -3, true},         {7, 8, false},
        {kMin, kMax, false}, {kMin, kMax, true}, {kMax - 2, kMax, true}, {kMin, kMin + 2, false},
    };
    Random r(3);
    SeededRandom s(3);
    for (const Case& c : cases) {
        // Kept in 64 bits because last - c.min reaches 4294967295 for the full range, which would
        // overflow an int.
        const std::int64_t last = c.inclusive ? c.max : std::int64_t{c.max} - 1;
        std::set<int> seen;
        bool negative = false, positive = false;
        for (int i = 0; i < 3000; ++i) {
            const int v = c.inclusive ? r.RangeInclusive(c.min, c.max) : r.Range(c.min, c.max);
            const int w = c.inclusive ? v : s.Next(c.min, c.max);
            for (int x : {v, w}) {
                ASSERT_GE(x, c.min) << c.min << ".." << c.max;
                ASSERT_LE(x, last) << c.min << ".." << c.max;
                // The ranges small enough to be collected have at most 8 values, so 3000 rounds
                // should meet each of them; the size check below then shows that neither end is
                // left out.
                if (last - c.min < 16) seen.insert(x);
                negative |= x < 0;
                positive |= x > 0;
            }
        }
        if (last - c.min < 16) {
            EXPECT_EQ(static_cast<std::int64_t>(seen.size()), last - c.min + 1) << c.min;
        }
        if (c.min < 0 && last > 0) {
            EXPECT_TRUE(negative && positive) << c.min << ".." << c.max;
        }
    }
    // Empty ranges give their lower end and draw nothing.
    Random fresh(3), drawn(3);
    EXPECT_EQ(fresh.Range(5, 5), 5);
    EXPECT_EQ(fresh.Range(5, 4), 5);
    EXPECT_EQ(fresh.RangeInclusive(5, 5), 5);
    EXPECT_EQ(fresh.RangeInclusive(5, -5), 5);
    EXPECT_EQ(fresh.Range(2.0f, 2.0f), 2.0f);
    EXPECT_EQ(SeededRandom(3).Next(9, 9), 9);
    // fresh has answered five calls by now and drawn has answered none, so a single word taken by
    // one of them would put the two out of step here.
    EXPECT_EQ(fresh.Range(0, 1000), drawn.Range(0, 1000));
    for (int i = 0; i < 3000; ++i) {
        const float f = r.Range(0.75f, 1.25f), u = r.Value();
        const double d = s.NextDouble();
        ASSERT_TRUE(f >= 0.75f && f <= 1.25f) << f;
        ASSERT_TRUE(u >= 0 && u <= 1) << u;
        ASSERT_TRUE(d >= 0 && d < 1) << d;
    }
}
