#include "Common/ColorKind.h"

#include "engine/core/Random.h"

#include <gtest/gtest.h>

namespace {

TEST(TColorKindTest, ParseMatchesTheLowerCaseNamesExactly)
{
    const struct
    {
        const char* name;
        int kind;
    } cases[] = {{"red", 1},   {"green", 2}, {"blue", 3}, {"yellow", 4}, {"cyan", 5},
                 {"white", 0}, {"Red", 0},   {"", 0},     {"red ", 0},   {"purple", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(TColorKind::Parse(c.name).Get(), c.kind) << c.name;
}

TEST(TColorKindTest, EveryKindHasItsDisplayColourAndOthersAreWhite)
{
    const struct
    {
        int kind;
        uint32_t argb;
    } cases[] = {{0, 0xFFFFFFFF}, {1, 0xFFDC0F00}, {2, 0xFF19B400}, {3, 0xFF0032BE},
                 {4, 0xFFFFC800}, {5, 0xFF00DAFF}, {7, 0xFFFFFFFF}, {-1, 0xFFFFFFFF}};
    for (const auto& c : cases) {
        TColorKind kind;
        kind.Set(c.kind);
        EXPECT_EQ(kind.Get(), c.kind) << "stored unchanged";
        EXPECT_EQ(kind.ToColor().ToArgb(), c.argb) << c.kind;
    }
    EXPECT_EQ(TColorKind().Get(), 0);
    EXPECT_TRUE(TColorKind(3).Equals(TColorKind::Parse("blue")));
    EXPECT_FALSE(TColorKind(3).Equals(TColorKind(4)));
}

TEST(TColorKindTest, RandomDrawsOnlyTheFiveRealColours)
{
    Nimbo::RandomSeed(12345);
    bool seen[6] = {};
    for (int i = 0; i < 500; ++i) {
        const int kind = TColorKind::Random().Get();
        ASSERT_GE(kind, 1);
        ASSERT_LE(kind, 5);
        seen[kind] = true;
    }
    for (int kind = 1; kind <= 5; ++kind)
        EXPECT_TRUE(seen[kind]) << kind;
}

} // namespace
