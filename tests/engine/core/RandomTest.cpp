/*
 * Checks random numbers at two levels: TwisterRandom objects against std::mt19937 and known
 * outputs, then the free functions, which draw from one shared generator set by RandomSeed. Range
 * tests seed that generator first, so their draws and statistical limits come out the same on
 * every run.
 */
#include "engine/core/Random.h"

#include "engine/core/TwisterRandom.h"

#include <cctype>
#include <gtest/gtest.h>
#include <random>
#include <set>

using namespace Nimbo;

TEST(TwisterRandom, MatchesTheReferenceGeneratorWithTheTopBitCleared)
{
    TwisterRandom first;
    first.Seed(5489);
    EXPECT_EQ(first.Next(), 1351727964u); // 3499211612 without bit 31

    for (std::uint32_t seed : {1u, 4357u, 5489u, 0xFFFFFFFFu}) {
        TwisterRandom twister;
        twister.Seed(seed);
        std::mt19937 reference(seed);
        for (int i = 0; i < 2000; ++i) // crosses several regenerations of the state
            ASSERT_EQ(twister.Next(), reference() & 0x7FFFFFFFu) << "seed " << seed << " draw " << i;
    }
    TwisterRandom raw;
    raw.Seed(5489);
    // NextRaw keeps bit 31, which Next clears. The expected 4123659995 is above 2147483647, so
    // Next could not return it.
    for (int i = 0; i < 9999; ++i)
        raw.NextRaw();
    EXPECT_EQ(raw.NextRaw(), 4123659995u); // the 10000th output every MT19937 must give
}

TEST(TwisterRandom, SeedZeroAndTheDefaultConstructorGiveTheDefaultSequence)
{
    TwisterRandom zero, fresh, explicitSeed;
    zero.Seed(0);
    explicitSeed.Seed(4357);
    // MT19937 refills its state every 624 outputs, so 700 draws also compare the sequences after a
    // refill.
    for (int i = 0; i < 700; ++i) {
        std::uint32_t expected = explicitSeed.Next();
        ASSERT_EQ(zero.Next(), expected);
        ASSERT_EQ(fresh.Next(), expected);
    }
}

TEST(TwisterRandom, BelowAndFloatStayInRange)
{
    TwisterRandom twister;
    EXPECT_EQ(twister.NextBelow(0), 0u);
    for (int i = 0; i < 5000; ++i) {
        EXPECT_LT(twister.NextBelow(7), 7u);
        float f = twister.NextFloat(2.5f);
        EXPECT_GE(f, 0.0f);
        EXPECT_LE(f, 2.5f);
    }
}

TEST(Random, EqualBoundsReturnWithoutDrawing)
{
    RandomSeed(99);
    // A separate generator with the same seed predicts the first shared draw. Had either
    // equal-bounds call used up a number, RandomNext would return the second one and the last
    // check would fail.
    std::uint32_t expectedNext = [] {
        TwisterRandom t;
        t.Seed(99);
        return t.Next();
    }();
    EXPECT_EQ(RandomIntRange(5, 5), 5);
    EXPECT_EQ(RandomFloatRange(2, 2), 2.0f);
    EXPECT_EQ(RandomNext(), expectedNext);
}

TEST(Random, IntRangesCoverTheirBoundsInEitherOrder)
{
    RandomSeed(1234);
    struct Case
    {
        std::int32_t a, b;
    } cases[] = {{7, 3}, {3, 7}, {-2, 2}, {INT32_MIN, INT32_MIN + 3}, {INT32_MAX - 3, INT32_MAX}};
    for (const auto& c : cases) {
        std::set<std::int32_t> seen;
        for (int i = 0; i < 400; ++i) {
            std::int32_t v = RandomIntRange(c.a, c.b);
            ASSERT_GE(v, std::min(c.a, c.b));
            ASSERT_LE(v, std::max(c.a, c.b));
            seen.insert(v);
        }
        // Negative bounds wrap when made unsigned, and the subtraction wraps back: for -2 and 2
        // the difference is 4, plus 1 gives the 5 values expected.
        EXPECT_EQ(seen.size(), std::size_t(std::max(c.a, c.b)) - std::size_t(std::min(c.a, c.b)) + 1);
    }
}

TEST(Random, SpansBeyondThirtyOneBitsReachBothHalves)
{
    RandomSeed(77);
    struct Case
    {
        // Each span holds more values than one 31-bit draw can tell apart. Even -1..INT32_MAX has
        // 2^31 + 1 of them.
        std::int32_t a, b;
    } cases[] = {{INT32_MIN, INT32_MAX}, {INT32_MAX, INT32_MIN}, {-2000000000, 2000000000}, {-1, INT32_MAX}};
    for (const auto& c : cases) {
        // The full span is 4294967295, which would overflow 32-bit signed arithmetic, so the
        // middle (-1 in that case) is worked out in 64 bits.
        std::int64_t low = std::min(c.a, c.b), high = std::max(c.a, c.b);
        std::int64_t middle = low + (high - low) / 2;
        int upper = 0;
        for (int i = 0; i < 200; ++i) {
            std::int64_t v = RandomIntRange(c.a, c.b);
            ASSERT_GE(v, low);
            ASSERT_LE(v, high);
            upper += v > middle;
        }
        // About 100 of 200 even draws should lie above the middle. The limits are some seven
        // standard deviations away, while a generator stuck in one half would give 0 or 200.
        EXPECT_GT(upper, 50) << c.a << ".." << c.b;
        EXPECT_LT(upper, 150) << c.a << ".." << c.b;
    }
}

TEST(Random, FloatRangesStayInsideTheirBounds)
{
    RandomSeed(5);
    struct Case
    {
        float a, b;
    } cases[] = {{0, 1}, {1, 0}, {-3.5f, 2}, {0.1f, 1e8f}, {-1e-3f, 1e-3f}};
    for (const auto& c : cases)
        for (int i = 0; i < 2000; ++i) {
            float v = RandomFloatRange(c.a, c.b);
            ASSERT_GE(v, std::min(c.a, c.b));
            ASSERT_LE(v, std::max(c.a, c.b));
        }
}

TEST(Random, GuidStringsHaveTheVersionFourShapeAndDiffer)
{
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        std::string id = MakeGuidString();
        // Two braces, 32 hex digits and four hyphens make 38. Counting the opening brace as 0, the
        // version digit is at 15 and the variant digit at 20.
        ASSERT_EQ(id.size(), 38u) << id;
        EXPECT_EQ(id.front(), '{');
        EXPECT_EQ(id.back(), '}');
        EXPECT_EQ(id[15], '4') << id;
        EXPECT_NE(std::string("89ab").find(id[20]), std::string::npos) << id;
        for (std::size_t k : {9u, 14u, 19u, 24u})
            EXPECT_EQ(id[k], '-') << id;
        for (std::size_t k = 1; k < 37; ++k)
            if (id[k] != '-') {
                EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(id[k])) && !std::isupper(id[k])) << id;
            }
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 50u);
    EXPECT_TRUE(IsLittleEndian());
}
