/*
 * Checks the mapping between colour names, kind numbers and display colours, and the range of the
 * random draw. A kind is made from a name or a number and then read back as both.
 */
#include "Common/ColorKind.h"

#include "engine/core/Random.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(TColorKindTest, NamesParseExactlyAndEveryKindHasItsColour)
{
    const struct
    {
        const char* name;
        int kind;
        Nimbo::Color colour;
    } rows[] = {{"red", 1, {220, 15, 0}},     {"green", 2, {25, 180, 0}}, {"blue", 3, {0, 50, 190}},
                {"yellow", 4, {255, 200, 0}}, {"cyan", 5, {0, 218, 255}}, {"white", 0, {255, 255, 255}}};
    for (const auto& row : rows) {
        const TColorKind kind = TColorKind::Parse(row.name);
        EXPECT_EQ(kind.Get(), row.kind) << row.name;
        EXPECT_EQ(kind.ToColor(), row.colour) << row.name;
        EXPECT_EQ(kind.ToColor().a, 255) << row.name;
    }
    // White's number 0 is also the answer for a name that does not match, so wrong case or a
    // leading space gives white.
    for (const char* other : {"Red", "CYAN", "", " red", "purple"})
        EXPECT_EQ(TColorKind::Parse(other).Get(), 0) << other;
}

TEST(TColorKindTest, UnknownKindsAreKeptButShowWhite)
{
    // 6 and -1 lie just outside the known range of 0 to 5.
    for (int value : {7, -1, 6, 1000}) {
        TColorKind kind;
        kind.Set(value);
        EXPECT_EQ(kind.Get(), value);
        EXPECT_EQ(kind.ToColor(), Nimbo::Color(255, 255, 255, 255)) << value;
    }
    EXPECT_EQ(TColorKind().Get(), 0);
    EXPECT_TRUE(TColorKind(3).Equals(TColorKind::Parse("blue")));
    EXPECT_FALSE(TColorKind(3).Equals(TColorKind(4)));
}

TEST(TColorKindTest, RandomDrawsTheFiveColoursAndNeverWhite)
{
    // The fixed seed makes the 500 draws repeatable, so the check for five distinct kinds cannot
    // fail now and then.
    Nimbo::RandomSeed(1234);
    std::set<int> seen;
    for (int i = 0; i < 500; ++i) {
        const int kind = TColorKind::Random().Get();
        ASSERT_GE(kind, 1);
        ASSERT_LE(kind, 5);
        seen.insert(kind);
    }
    EXPECT_EQ(seen.size(), 5u);
}

} // namespace
