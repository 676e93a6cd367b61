/*
 * Checks the request type table and the score and colour constants through their look-ups and
 * values. Names and kinds have to lead to the same rows, misses have to leave the output alone,
 * and one pass over the whole table looks for gaps and duplicates.
 */
#include "app/GameTables.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(GameTablesTest, RequestTypesAnswerByKindAndByExactName)
{
    const struct
    {
        const char* name;
        int kind;
        int category;
    } rows[] = {{"Luggage", 0, 2},    {"Food", 3, 2},    {"Potion", 1, 2},
                {"Cash", 5, 4},       {"Laundry", 9, 1}, {"LaundrySpecial", 10, 1},
                {"Reception", 11, 0}, {"Rocko", 19, 4},  {"Sleepwalk", 24, 0}};
    for (const auto& row : rows) {
        // -7 is not a kind in the table, so a look-up that returned true without writing its
        // result would fail the next comparison.
        int kind = -7;
        EXPECT_TRUE(FindRequestTypeByName(kind, row.name)) << row.name;
        EXPECT_EQ(kind, row.kind) << row.name;
        const TRequestType* type = FindRequestTypeById(row.kind);
        // Ends the test on null, because the lines below read through the pointer.
        ASSERT_NE(type, nullptr) << row.kind;
        EXPECT_EQ(type->name, row.name);
        EXPECT_EQ(type->category, row.category) << row.name;
    }

    // Misses leave the kind alone: letter case, part of a name, blanks, nothing.
    for (const char* miss : {"luggage", "FOOD", "Laundr", "Cash ", "", "Unknown"}) {
        int kind = -7;
        EXPECT_FALSE(FindRequestTypeByName(kind, miss)) << miss;
        EXPECT_EQ(kind, -7) << miss;
    }
    for (int kind : {-1, 25, 1000})
        EXPECT_EQ(FindRequestTypeById(kind), nullptr) << kind;
}

TEST(GameTablesTest, EveryKindAndNameOccursOnceAndCategoryThreeIsUnused)
{
    ASSERT_EQ(RequestTypeTable.size(), 25u);
    std::set<int> kinds;
    std::set<std::string> names;
    for (const auto& row : RequestTypeTable) {
        kinds.insert(row.kind);
        names.insert(row.name);
        EXPECT_NE(row.category, 3) << row.name;
    }
    // Sets drop duplicates, so 25 distinct kinds with 0 as the lowest and 24 as the highest leave
    // no gap between them.
    EXPECT_EQ(kinds.size(), 25u);
    EXPECT_EQ(*kinds.begin(), 0);
    EXPECT_EQ(*kinds.rbegin(), 24);
    EXPECT_EQ(names.size(), 25u);
}

TEST(GameTablesTest, PointValuesDeriveFromTheBase)
{
    EXPECT_EQ(g_BasePoints, 10);
    EXPECT_EQ(g_DoublePoints, 20);
    EXPECT_EQ(g_FivefoldPoints, 50);
    EXPECT_EQ(g_PatienceBonus, 10);
    EXPECT_EQ(g_FastServiceBonus, 20);
    EXPECT_EQ(g_ColorMatchBonus, 20);
    EXPECT_EQ(g_LostPoints, -100);
    EXPECT_EQ(g_OrangeColor, Nimbo::Color(255, 128, 0, 255));
    EXPECT_EQ(g_GreenColor, Nimbo::Color(0, 255, 0, 255));
}

} // namespace
