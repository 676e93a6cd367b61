/*
 * Checks how text turns into numbers, how a record's level text turns into upgrade levels, and how
 * the owned level then decides costs and speeds. Each case builds a record with MakeRecord and
 * loads it into a config before asking anything of it. Level text is a row of
 * "cost,(key=value,...)" pieces, and the owned level is an index into the levels read, with -1 for
 * none. The speed tests reach the same levels through character and elevator configs, where a
 * level's value acts as a factor.
 */
#include "app/GameRecords.h"
#include "app/LexicalNumber.h"
#include "app/Upgrade.h"

#include "RecordTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using RecordTest::MakeRecord;

namespace {

struct ExpectedLevel
{
    int cost;
    // One bit per group; all bits are set when the text names no usable group.
    std::uint32_t mask;
    std::vector<float> values;
    std::vector<std::string> clips;
};

// The count is asserted first so that the loop cannot index past the levels. A failed ASSERT
// leaves only this helper, and the calling test goes on.
void ExpectLevels(const TUpgradeConfig& record, const std::vector<ExpectedLevel>& expected, const std::string& text)
{
    ASSERT_EQ(record.GetLevelCount(), static_cast<int>(expected.size())) << text;
    for (std::size_t k = 0; k < expected.size(); ++k) {
        const auto& level = record.GetLevels()[k];
        EXPECT_EQ(level->GetCost(), expected[k].cost) << text << " level " << k;
        EXPECT_EQ(level->GetGroupMask(), expected[k].mask) << text << " level " << k;
        // Both sets must exist even for a bare level, where they are merely empty.
        ASSERT_TRUE(level->GetValueSet() && level->GetClipSet()) << text;
        EXPECT_EQ(level->GetValueSet()->GetValues(), expected[k].values) << text << " level " << k;
        EXPECT_EQ(level->GetClipSet()->GetClipNames(), expected[k].clips) << text << " level " << k;
    }
}

} // namespace

TEST(LexicalNumber, TheWholeTextMustBeTheNumber)
{
    const struct
    {
        const char* text;
        bool isInt;
        int intValue;
        bool isFloat;
        float floatValue;
    } cases[] = {
        {"12", true, 12, true, 12.0f}, {"+4", true, 4, true, 4.0f},     {"-7", true, -7, true, -7.0f},
        {"01", true, 1, true, 1.0f},   {"12.5", false, 0, true, 12.5f}, {"1e2", false, 0, true, 100.0f},
        {" 3", false, 0, false, 0.0f}, {"3 ", false, 0, false, 0.0f},   {"", false, 0, false, 0.0f},
        {"+", false, 0, false, 0.0f},  {"+-1", false, 0, false, 0.0f},  {"1a", false, 0, false, 0.0f},
        {"_3", false, 0, false, 0.0f}, {"0x10", false, 0, false, 0.0f}, {"99999999999", false, 0, true, 1e11f},
    };
    for (const auto& c : cases) {
        // -99 occurs in no case, so finding it afterwards proves that a failed parse leaves the
        // output alone. "99999999999" shows the split: too large for an int, which keeps -99, yet
        // a valid float of 1e11.
        int i = -99;
        float f = -99.0f;
        EXPECT_EQ(LexicalInt(c.text, i), c.isInt) << c.text;
        EXPECT_EQ(i, c.isInt ? c.intValue : -99) << c.text;
        EXPECT_EQ(LexicalFloat(c.text, f), c.isFloat) << c.text;
        EXPECT_FLOAT_EQ(f, c.isFloat ? c.floatValue : -99.0f) << c.text;
    }
}

TEST(TUpgradeConfig, LevelTextGivesCostsMasksValuesAndClips)
{
    const std::uint32_t all = 0xFFFFFFFFu;
    const struct
    {
        const char* text;
        // For "+3,(group=101)" the digits set bits 0 and 2, so the mask is 1 + 4 = 5. Characters
        // between the digits are skipped, which gives "1-0 1" the same mask, and a group without
        // any binary digit leaves all bits set.
        std::vector<ExpectedLevel> levels;
    } cases[] = {
        {"5,(value=2)", {{5, all, {2.0f}, {}}}},
        {"10,(value=1.2),25,(value=1.5)", {{10, all, {1.2f}, {}}, {25, all, {1.5f}, {}}}},
        {"  -1,(value=1), 50,(value=1.5) \r\n", {{-1, all, {1.0f}, {}}, {50, all, {1.5f}, {}}}},
        // A cost that is no integer skips its level only; an empty body is a bare level.
        {"x,(value=2),7,()", {{7, all, {}, {}}}},
        // Without the comma the whole part is the cost text.
        {"5(value=2)", {}},
        // Text after the last ")" is no level.
        {"5,(value=2),9", {{5, all, {2.0f}, {}}}},
        {"+3,(group=101)", {{3, 5u, {}, {}}}},
        {"3,(group=1-0 1)", {{3, 5u, {}, {}}}},
        {"3,(group=abc)", {{3, all, {}, {}}}},
        {"3,(group=)", {{3, all, {}, {}}}},
        {"1,( value = 2 , value=3, clip=Lamp.On, clip = Sign ,junk, other=4)",
         {{1, all, {2.0f, 3.0f}, {"Lamp.On", "Sign"}}}},
        // Without "(" the body is everything before the ")".
        {"4,value=6)", {{4, all, {6.0f}, {}}}},
        {"", {}},
    };
    for (const auto& c : cases) {
        TUpgradeConfig record;
        // Load succeeds even when the text yields no level at all, as with the empty text.
        ASSERT_TRUE(record.Load(MakeRecord("Lamp", "Upgrades", c.text))) << c.text;
        ExpectLevels(record, c.levels, c.text);
        EXPECT_EQ(record.GetStoredLevel(), -1) << c.text;
    }
}

TEST(TUpgradeConfig, LevelTextsReplaceEarlierOnes)
{
    TUpgradeConfig record;
    // The second title wins, so D replaces A. Repeated value and clip keys behave differently and
    // are collected in order.
    ASSERT_TRUE(record.Load(MakeRecord("Lamp", "Upgrades", "2,(title=A,hint=B,icon=C,title=D)")));
    ASSERT_EQ(record.GetLevelCount(), 1);
    const auto& level = record.GetLevels()[0];
    EXPECT_EQ(level->GetTitle(), "D");
    EXPECT_EQ(level->GetHint(), "B");
    EXPECT_EQ(level->GetIcon(), "C");
}

TEST(TUpgradeConfig, RecordFieldsAndTheGlobalList)
{
    TUpgradeConfig both;
    ASSERT_TRUE(both.Load(MakeRecord({{"name", "LampCfg"},
                                      {"GlobalUpgrades", "1,(value=9)"},
                                      {"Upgrades", "1,(value=2),2,(value=3)"},
                                      {"Dependency", "Desk"},
                                      {"Icon", "icon"},
                                      {"Title", "title"},
                                      {"Hint", "hint"}})));
    EXPECT_TRUE(both.IsGlobal());
    EXPECT_EQ(both.GetName(), "Lamp");
    // GlobalUpgrades takes the place of Upgrades and is not merged with it: one level with value 9
    // remains, not three.
    ExpectLevels(both, {{1, 0xFFFFFFFFu, {9.0f}, {}}}, "global");
    EXPECT_EQ(both.GetDependency(), "Desk");
    EXPECT_EQ(both.GetIcon(), "icon");
    EXPECT_EQ(both.GetTitle(), "title");
    EXPECT_EQ(both.GetHint(), "hint");
    EXPECT_TRUE(both.GetVariable());

    // Without levels the record loads and reads nothing else.
    TUpgradeConfig none;
    // Dependency is given but stays empty, because reading stops once no levels are found.
    ASSERT_TRUE(none.Load(MakeRecord({{"name", "LampCfg"}, {"Dependency", "Desk"}})));
    EXPECT_FALSE(none.IsGlobal());
    EXPECT_EQ(none.GetLevelCount(), 0);
    EXPECT_EQ(none.GetDependency(), "");

    TUpgradeConfig unnamed;
    // The name lacks the "Cfg" ending that is cut off above to get "Lamp", and such a record is
    // refused despite its valid level.
    EXPECT_FALSE(unnamed.Load(MakeRecord({{"name", "Lamp"}, {"Upgrades", "1,(value=2)"}})));
}

TEST(TUpgradeConfig, AValueThatIsNoNumberDropsTheRecord)
{
    // A bad value is stricter than a bad cost, which skips just its own level. In the second text
    // the good first level does not save the record.
    for (const char* text : {"5,(value=abc)", "5,(value=1),6,(value=)", "5,(value=1.5x)"}) {
        TUpgradeConfig record;
        EXPECT_FALSE(record.Load(MakeRecord("Lamp", "Upgrades", text))) << text;
    }
}

TEST(TUpgradeConfig, LevelArithmeticClampsWhatItUses)
{
    TUpgradeConfig owned;
    ASSERT_TRUE(owned.Load(MakeRecord("Lamp", "Upgrades", "-1,(value=1),50,(value=1.5)")));
    // A first level with cost -1 is owned from the start, so a reset goes to level 0 and the next
    // one costs 50.
    owned.ResetLevel();
    EXPECT_EQ(owned.GetLevel(), 0);
    EXPECT_EQ(owned.GetNextLevelIndex(), 1);
    EXPECT_EQ(owned.GetNextUpgradeCost(), 50);
    EXPECT_EQ(owned.GetCurrentUpgrade(), owned.GetLevels()[0]);
    EXPECT_EQ(owned.SetLevel(1), 1);
    EXPECT_EQ(owned.GetNextUpgradeCost(), -1);
    EXPECT_FALSE(owned.GetNextUpgrade());
    // Out of range means no level, not the nearest one: 2 with two levels gives -1, just as -5
    // does. The next index is then 0 again.
    EXPECT_EQ(owned.SetLevel(2), -1);
    EXPECT_EQ(owned.SetLevel(-5), -1);
    EXPECT_FALSE(owned.GetCurrentUpgrade());
    EXPECT_EQ(owned.GetNextLevelIndex(), 0);

    TUpgradeConfig bought;
    ASSERT_TRUE(bought.Load(MakeRecord("Lamp", "Upgrades", "10,(),20,(),30,()")));
    bought.ResetLevel();
    // The first level costs 10 and is not owned from the start, so a reset goes to -1 and that
    // price comes next.
    EXPECT_EQ(bought.GetLevel(), -1);
    EXPECT_EQ(bought.GetNextUpgradeCost(), 10);
    // A stored level past the last one counts as none, and nothing follows it.
    bought.RestoreLevel(7);
    EXPECT_EQ(bought.GetStoredLevel(), 7);
    EXPECT_EQ(bought.GetLevel(), -1);
    // Counting on from the clamped -1 would give 0 and offer the first level again; the stored 7
    // gives no next level instead.
    EXPECT_EQ(bought.GetNextLevelIndex(), -1);
    EXPECT_FALSE(bought.GetCurrentUpgrade());

    TUpgradeConfig empty;
    ASSERT_TRUE(empty.Load(MakeRecord({{"name", "LampCfg"}})));
    empty.ResetLevel();
    // With no levels even index 0 is out of range.
    EXPECT_EQ(empty.ClampLevel(0), -1);
    EXPECT_EQ(empty.SetLevel(0), -1);
    EXPECT_EQ(empty.GetNextUpgradeCost(), -1);
}

TEST(TUpgradeConfig, SpeedFactorsComeFromTheOwnedLevel)
{
    TCharacterConfig player;
    ASSERT_TRUE(player.Load(MakeRecord({{"name", "CharacterPlayerCfg"}, {"Speed", "3"}, {"Upgrades", "5,(value=2)"}})));
    // No level is owned yet, so the factor is 1 and the speed stays 3. Owning level 0 with value 2
    // makes it 3 * 2 = 6.
    EXPECT_FLOAT_EQ(player.GetEffectiveSpeed(), 3.0f);
    player.SetLevel(0);
    EXPECT_FLOAT_EQ(player.GetSpeedFactor(), 2.0f);
    EXPECT_FLOAT_EQ(player.GetEffectiveSpeed(), 6.0f);

    TCharacterConfig plain;
    ASSERT_TRUE(plain.Load(MakeRecord({{"name", "CharacterIgorCfg"}, {"Upgrades", "5,()"}})));
    // The owned level has no value and the record no Speed, and both count as 1.
    plain.SetLevel(0);
    EXPECT_FLOAT_EQ(plain.GetSpeed(), 1.0f);
    EXPECT_FLOAT_EQ(plain.GetEffectiveSpeed(), 1.0f);

    TElevatorConfig lift;
    ASSERT_TRUE(lift.Load(
        MakeRecord({{"name", "Elevator01Cfg"}, {"LiftSpeed", "100"}, {"Upgrades", "-1,(value=1),40,(value=1.5)"}})));
    lift.ResetLevel();
    EXPECT_FLOAT_EQ(lift.GetEffectiveLiftSpeed(), 100.0f);
    // The record sets no door speed, so 200 is the default. Level 1 multiplies both speeds by 1.5:
    // 100 becomes 150 and 200 becomes 300.
    EXPECT_FLOAT_EQ(lift.GetEffectiveDoorSpeed(), 200.0f);
    lift.SetLevel(1);
    EXPECT_FLOAT_EQ(lift.GetEffectiveLiftSpeed(), 150.0f);
    EXPECT_FLOAT_EQ(lift.GetEffectiveDoorSpeed(), 300.0f);
}
