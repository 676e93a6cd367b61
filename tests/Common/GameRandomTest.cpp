/*
 * Checks the range and repeatability of the shared random source, which each test seeds first so
 * that earlier draws cannot change its results.
 */
#include "Common/GameRandom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

using namespace Murkwell;

TEST(GameRandomTest, ValuesStayInTheRangeTheRulesWereTunedFor)
{
    GameSeed(12345);
    int lowest = kGameRandMax, highest = 0;
    for (int i = 0; i < 100000; ++i) {
        const int value = GameRand();
        lowest = std::min(lowest, value);
        highest = std::max(highest, value);
    }
    // Reaching both ends exactly is repeatable only because the seed is fixed.
    EXPECT_EQ(lowest, 0);
    EXPECT_EQ(highest, kGameRandMax);
    // Odds divided by 32766.0 reach both ends: nearly every request can be drawn, none waits for days.
    EXPECT_EQ(GameRandIndex(0), 0);
    EXPECT_EQ(GameRandIndex(-3), 0);
    for (int i = 0; i < 100; ++i)
        EXPECT_LT(GameRandIndex(3), 3);
}

TEST(GameRandomTest, TheSameSeedGivesTheSameDrawsAndShuffles)
{
    auto draw = [](std::uint32_t seed) {
        GameSeed(seed);
        std::vector<int> values(10);
        std::iota(values.begin(), values.end(), 0);
        // The shuffle takes the engine itself and the value after it comes from GameRand, so
        // equality covers both ways of drawing from one seed.
        std::shuffle(values.begin(), values.end(), GameRandomEngine());
        values.push_back(GameRand());
        return values;
    };
    EXPECT_EQ(draw(7), draw(7));
    EXPECT_NE(draw(7), draw(8));
}
