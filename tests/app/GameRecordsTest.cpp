/*
 * Checks how the game's configuration records turn text fields into values, using records built in
 * memory from name and value pairs. The tests load a record first and read its getters only where
 * the load is expected to succeed. Bad input has three different outcomes, and the tables pin
 * which applies: a field falls back to its default, one pair of a list is skipped, or the whole
 * record is refused.
 */
#include "app/GameRecords.h"
#include "app/BoardingHouseConfig.h"
#include "app/HotelConfig.h"

#include "RecordTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using RecordTest::MakeRecord;

TEST(TLevelConfig, DefaultsAndHardGoalsFollowTheNormalOnes)
{
    TLevelConfig stage;
    ASSERT_TRUE(stage.Load(MakeRecord("Level00", "Customers", "0,Zombie")));
    EXPECT_FLOAT_EQ(stage.GetTimeLimit(), 180.0f);
    EXPECT_FLOAT_EQ(stage.GetNormalGoalPoints(), 5000.0f);
    EXPECT_FLOAT_EQ(stage.GetNormalExpertPoints(), 7000.0f);
    EXPECT_FLOAT_EQ(stage.GetHardGoalPoints(), 5000.0f);
    EXPECT_FLOAT_EQ(stage.GetHardExpertPoints(), 7000.0f);
    EXPECT_FLOAT_EQ(stage.GetHardPatienceModifier(), 0.0f);
    // The four texts are joined so that one comparison covers them: the result is empty only if
    // each of them is.
    EXPECT_EQ(stage.GetBriefingText() + stage.GetWinText() + stage.GetLoseText() + stage.GetCutscene(), "");

    TLevelConfig goals;
    ASSERT_TRUE(goals.Load(MakeRecord({{"name", "Level01Cfg"},
                                       {"Customers", "0,Zombie"},
                                       {"GoalPoints", "6000"},
                                       {"Time", "abc"},
                                       {"HardPatienceModifier", "-5"},
                                       {"BriefingText", "LEVEL_01_BRIEF"},
                                       {"Cutscene", "Cutscene_00_01"}})));
    // "abc" is no number, so the time limit keeps its default of 180 and the record still loads.
    EXPECT_FLOAT_EQ(goals.GetTimeLimit(), 180.0f);
    EXPECT_FLOAT_EQ(goals.GetNormalGoalPoints(), 6000.0f);
    EXPECT_FLOAT_EQ(goals.GetNormalExpertPoints(), 7000.0f);
    // No hard goal is given, so it follows the normal one that was read, 6000, and not the default
    // 5000. The expert goal is absent in both forms and stays at 7000.
    EXPECT_FLOAT_EQ(goals.GetHardGoalPoints(), 6000.0f);
    EXPECT_FLOAT_EQ(goals.GetHardExpertPoints(), 7000.0f);
    // Without an application (or outside expert mode) the normal values apply.
    EXPECT_FLOAT_EQ(goals.GetGoalPoints(nullptr), 6000.0f);
    EXPECT_FLOAT_EQ(goals.GetExpertPoints(nullptr), 7000.0f);
    // The record holds a hard modifier of -5, so 0 here shows that the hard value stays out
    // without an application.
    EXPECT_FLOAT_EQ(goals.GetPatienceModifier(nullptr), 0.0f);
    EXPECT_EQ(goals.GetBriefingText(), "LEVEL_01_BRIEF");
    EXPECT_EQ(goals.GetCutscene(), "Cutscene_00_01");
}

// A goal that is no whole number of points a shift can reach would decide every result alike (a goal of nan or
// -inf turned into the lowest int, so a shift of 0 points was won): it keeps its default.
TEST(TLevelConfig, GoalsBeyondWholePointsKeepTheirDefaults)
{
    TLevelConfig stage;
    ASSERT_TRUE(stage.Load(MakeRecord({{"name", "Level02Cfg"},
                                       {"Customers", "0,Zombie"},
                                       {"GoalPoints", "nan"},
                                       {"ExpertPoints", "1e10"},
                                       {"HardGoalPoints", "-inf"},
                                       {"HardExpertPoints", "-3e9"}})));
    // 1e10 and -3e9 are finite but lie outside the range of a 32-bit int, which ends at
    // 2147483647, so they are refused just like nan and -inf.
    EXPECT_FLOAT_EQ(stage.GetNormalGoalPoints(), 5000.0f);
    EXPECT_FLOAT_EQ(stage.GetNormalExpertPoints(), 7000.0f);
    EXPECT_FLOAT_EQ(stage.GetHardGoalPoints(), 5000.0f);
    EXPECT_FLOAT_EQ(stage.GetHardExpertPoints(), 7000.0f);

    // The other side of the rule: 2e9 is below 2147483647 and is kept, and so is a negative goal,
    // since the check is about range and not about sign.
    TLevelConfig large;
    ASSERT_TRUE(large.Load(MakeRecord({{"name", "Level03Cfg"},
                                       {"Customers", "0,Zombie"},
                                       {"GoalPoints", "2e9"},
                                       {"ExpertPoints", "-100"}})));
    EXPECT_FLOAT_EQ(large.GetNormalGoalPoints(), 2e9f) << "within whole points";
    EXPECT_FLOAT_EQ(large.GetNormalExpertPoints(), -100.0f);
}

TEST(TLevelConfig, ArrivalsAreReadInPairs)
{
    // The text alternates between a time and a template with an optional count in brackets;
    // without brackets the count is 0. An odd number of pieces or an empty text refuses the whole
    // record, while a pair that cannot be read is only left out. In the second case " 1" starts
    // with a blank and loses Devil, while "+2" reads as 2.
    const struct
    {
        const char* text;
        bool loads;
        std::vector<float> times;
        std::vector<std::string> templates;
        std::vector<int> counts;
    } cases[] = {
        {"0,Zombie(2),12.5,Vampire", true, {0.0f, 12.5f}, {"Zombie", "Vampire"}, {2, 0}},
        // Pieces are trimmed, the count text inside them is not.
        {" 3 , Devil ( 1) ,4,Wizard(+2)", true, {4.0f}, {"Wizard"}, {2}},
        // A pair whose count or time is no number is skipped; the rest stays, even when nothing is left.
        {"0,Zombie(x),5,Vampire", true, {5.0f}, {"Vampire"}, {0}},
        {"0,Zombie(x)", true, {}, {}, {}},
        {"soon,Zombie,5,Vampire(1)", true, {5.0f}, {"Vampire"}, {1}},
        {"0,Zombie()", true, {}, {}, {}},
        // An entry that ends at its "(" leaves no count text at all: skipped, not read before its start.
        {"0,Zombie(,5,Vampire", true, {5.0f}, {"Vampire"}, {0}},
        {"0,(", true, {}, {}, {}},
        // The last character is taken for the ")", whatever it is.
        {"0,Zombie(12", true, {0.0f}, {"Zombie"}, {1}},
        {"0,Zombie,", false, {}, {}, {}},
        {"0", false, {}, {}, {}},
        {"", false, {}, {}, {}},
        {" \t", false, {}, {}, {}},
    };
    for (const auto& c : cases) {
        TLevelConfig stage;
        EXPECT_EQ(stage.Load(MakeRecord("Level00", "Customers", c.text)), c.loads) << c.text;
        if (!c.loads)
            continue;
        // The three lists run in parallel, one index for each arrival. A skipped pair must be
        // missing from all of them, or later times would be matched with the wrong template.
        EXPECT_EQ(stage.GetCustomerTimes(), c.times) << c.text;
        EXPECT_EQ(stage.GetCustomerTemplates(), c.templates) << c.text;
        EXPECT_EQ(stage.GetCustomerCounts(), c.counts) << c.text;
    }
    // A record without the key is refused in the same way as one whose text is empty.
    TLevelConfig without;
    EXPECT_FALSE(without.Load(MakeRecord({{"name", "Level00Cfg"}})));
}

TEST(TCustomerConfig, RequestsNeedNamesTheGameKnows)
{
    // The text gives the time first and the expected values give the kind first: "5,Food" becomes
    // kind 3, time 5, factor 1, the factor being 1 when no brackets follow. Bad numbers are
    // treated more strictly than in the arrivals of a level: "1,Drink(fast),2,Food" loses the
    // whole record, although its second pair is good.
    const struct
    {
        const char* requests;
        bool loads;
        std::vector<TRequestConfig> expected;
    } cases[] = {
        {"5,Food,20,Drink(1.5)", true, {{3, 5.0f, 1.0f}, {2, 20.0f, 1.5f}}},
        {"1,Cash,2,Rocko", true, {{5, 1.0f, 1.0f}, {19, 2.0f, 1.0f}}},
        // Unknown names (letter case counts) are skipped; none left drops the record.
        {"1,Juice,2,Book", true, {{4, 2.0f, 1.0f}}},
        {"1,food,2,Juice", false, {}},
        // "X(" has no factor text: that pair goes, the record stays.
        {"1,Drink(,2,Food", true, {{3, 2.0f, 1.0f}}},
        // A time or factor that is no number drops the record.
        {"1,Drink(fast),2,Food", false, {}},
        {"now,Food", false, {}},
        {"1,Food,2", false, {}},
        {"", false, {}},
    };
    for (const auto& c : cases) {
        THotelCustomerConfig guest;
        const bool loaded =
            guest.Load(MakeRecord({{"name", "ClientZombieCfg"}, {"Template", "Zombie"}, {"Requests", c.requests}}));
        EXPECT_EQ(loaded, c.loads) << c.requests;
        if (!loaded)
            continue;
        // An ASSERT, because the loop below indexes both lists by the expected size.
        ASSERT_EQ(guest.GetRequests().size(), c.expected.size()) << c.requests;
        for (std::size_t k = 0; k < c.expected.size(); ++k) {
            EXPECT_EQ(guest.GetRequests()[k].GetKind(), c.expected[k].GetKind()) << c.requests;
            EXPECT_FLOAT_EQ(guest.GetRequests()[k].GetTime(), c.expected[k].GetTime()) << c.requests;
            EXPECT_FLOAT_EQ(guest.GetRequests()[k].GetFactor(), c.expected[k].GetFactor()) << c.requests;
        }
    }
}

TEST(TCustomerConfig, FieldsDefaultsAndTheRequiredTemplate)
{
    THotelCustomerConfig guest;
    ASSERT_TRUE(guest.Load(MakeRecord({{"name", "ClientZombieCfg"},
                                       {"Template", "Zombie"},
                                       {"Requests", "5,Food"},
                                       {"Patience", "abc"},
                                       {"Color", "3"},
                                       {"Speed", "2.5"}})));
    EXPECT_EQ(guest.GetTemplate(), "Zombie");
    // Two ways to the same default: the patience is given but is no number, and the penalty is not
    // given at all.
    EXPECT_FLOAT_EQ(guest.GetPatience(), 30.0f);
    EXPECT_FLOAT_EQ(guest.GetPatiencePenalty(), 30.0f);
    EXPECT_EQ(guest.GetColor(), 3);
    EXPECT_FLOAT_EQ(guest.GetSpeed(), 2.5f);
    EXPECT_EQ(guest.GetOccupancy(), 1);
    EXPECT_EQ(guest.GetCatTemplate(), "");
    EXPECT_EQ(guest.GetTag(), "");

    // "nan" reads as a number that every comparison refuses: a patience of it would never run out.
    THotelCustomerConfig notANumber;
    ASSERT_TRUE(notANumber.Load(MakeRecord({{"name", "ClientZombieCfg"},
                                            {"Template", "Zombie"},
                                            {"Requests", "5,Food"},
                                            {"Patience", "nan"},
                                            {"PatiencePenalty", "-NaN"},
                                            {"Speed", "nan"}})));
    EXPECT_FLOAT_EQ(notANumber.GetPatience(), 30.0f);
    EXPECT_FLOAT_EQ(notANumber.GetPatiencePenalty(), 30.0f);
    // No exact default is pinned for the speed, only that nan does not get through.
    EXPECT_FALSE(std::isnan(notANumber.GetSpeed()));

    THotelCustomerConfig noTemplate;
    EXPECT_FALSE(noTemplate.Load(MakeRecord({{"name", "ClientZombieCfg"}, {"Requests", "5,Food"}})));
    // The shared customer record leaves request names to the game and knows none itself.
    TCustomerConfig shared;
    // With no known names the single request is skipped and none is left, which refuses the
    // record, just as "1,food,2,Juice" is refused above.
    EXPECT_FALSE(shared.Load(MakeRecord({{"name", "ClientZombieCfg"}, {"Template", "Z"}, {"Requests", "5,Food"}})));

    TRequestConfig empty;
    EXPECT_EQ(empty.GetKind(), -1);
    EXPECT_FLOAT_EQ(empty.GetTime(), 0.0f);
    EXPECT_FLOAT_EQ(empty.GetFactor(), 1.0f);
}

TEST(TElevatorConfig, KeysDefaultToTheStandardSpeeds)
{
    TElevatorConfig lift;
    // A name alone is enough for this record. Without an "Upgrades" field it has 0 levels.
    ASSERT_TRUE(lift.Load(MakeRecord({{"name", "Elevator01Cfg"}})));
    EXPECT_FLOAT_EQ(lift.GetLiftSpeed(), 280.0f);
    EXPECT_FLOAT_EQ(lift.GetDoorSpeed(), 200.0f);
    EXPECT_EQ(lift.GetLevelCount(), 0);
}

TEST(TRoomConfig, RoomNumbersComeFromTheName)
{
    // The name without its "Cfg" ending has to finish with the digits: "Room1a" and "1Room" are
    // refused, while a name with no digits loads with number -1. The hyphen in "Room-1" is not
    // read as a sign. The rows pin exact results, so "Room123" gives 12 although
    // "HotelRoom1234567" gives all seven digits. The number in a refused row is not checked.
    const struct
    {
        const char* name;
        bool loads;
        int number;
    } cases[] = {
        {"Room01", true, 1},  {"Room7", true, 7},  {"Room123", true, 12},    {"Room", true, -1},
        {"Room1a", false, 0}, {"1Room", false, 0}, {"HotelRoom03", true, 3}, {"HotelRoom1234567", true, 1234567},
        {"R12", true, 12},    {"Ro12", false, 0},  {"Room-1", true, 1},      {"Room1-", false, 0},
    };
    for (const auto& c : cases) {
        TRoomConfig room;
        EXPECT_EQ(room.Load(MakeRecord({{"name", std::string(c.name) + "Cfg"}})), c.loads) << c.name;
        if (c.loads) {
            EXPECT_EQ(room.GetRoomNumber(), c.number) << c.name;
        }
    }
}

TEST(THotelRecords, RoomsAndIntrudersKeepTheirDefaults)
{
    const struct
    {
        const char* color;
        int kind;
    } colours[] = {{"red", 1}, {"green", 2}, {"blue", 3}, {"yellow", 4}, {"cyan", 5}, {"Red", 0}, {"", 0}};
    // Colour names are matched by letter case, so "Red" gives kind 0 like an empty text does.
    // Neither refuses the record.
    for (const auto& c : colours) {
        THotelRoomConfig room;
        ASSERT_TRUE(room.Load(MakeRecord({{"name", "HotelRoom03Cfg"}, {"Color", c.color}}))) << c.color;
        EXPECT_EQ(room.GetColor().Get(), c.kind) << c.color;
        EXPECT_EQ(room.GetCapacity(), 1);
        EXPECT_EQ(room.GetRoomNumber(), 3);
    }
    // A missing colour field, unlike an unknown colour, refuses the record. The next case has a
    // colour but a name that breaks the room number rule, so that rule holds for hotel rooms as
    // well.
    THotelRoomConfig noColour;
    EXPECT_FALSE(noColour.Load(MakeRecord({{"name", "HotelRoom03Cfg"}, {"Capacity", "2"}})));
    THotelRoomConfig badNumber;
    EXPECT_FALSE(badNumber.Load(MakeRecord({{"name", "HotelRoom3xCfg"}, {"Color", "red"}})));

    THotelGrannyIntruderConfig granny;
    ASSERT_TRUE(granny.Load(MakeRecord({{"name", "GrannyCfg"}})));
    EXPECT_EQ(granny.GetFloor(), 0);
    EXPECT_FLOAT_EQ(granny.GetMinTime(), 15.0f);
    EXPECT_FLOAT_EQ(granny.GetMaxTime(), 20.0f);
    EXPECT_FLOAT_EQ(granny.GetTrapDeployTime(), 3.0f);
    EXPECT_EQ(granny.GetTrap(), "");

    THotelCatIntruderConfig cat;
    ASSERT_TRUE(cat.Load(
        MakeRecord({{"name", "CatCfg"}, {"Trap", "Mousetrap"}, {"MinTime", "4"}, {"Upgrades", "5,(value=2)"}})));
    EXPECT_EQ(cat.GetTrap(), "Mousetrap");
    EXPECT_FLOAT_EQ(cat.GetMinTime(), 4.0f);
    // The upgrade text is read in pairs of a cost and a bracketed list of values, so "5,(value=2)"
    // is one level.
    EXPECT_EQ(cat.GetLevelCount(), 1);
}

TEST(TBoardingHouseRecords, ItemsAndVisitors)
{
    TBoardingHouseItemConfig lamp;
    ASSERT_TRUE(lamp.Load(MakeRecord({{"name", "ItemLampCfg"}, {"Upgrades", "30,(),60,()"}, {"X", "12"}})));
    EXPECT_EQ(lamp.GetX(), 12);
    EXPECT_EQ(lamp.GetY(), 0);
    EXPECT_EQ(lamp.GetHintAlign(), "");
    // Two upgrades are listed, at 30 and 60. A freshly loaded item has bought none, so the next
    // cost is the first one.
    EXPECT_EQ(lamp.GetNextUpgradeCost(), 30);

    TBoardingHouseVisitorConfig visitor;
    EXPECT_FALSE(visitor.Load(MakeRecord({{"name", "VisitorAnnCfg"}})));
    // The same object is loaded again after the refused attempt, so a failed load must not stop a
    // later one from succeeding.
    ASSERT_TRUE(visitor.Load(MakeRecord({{"name", "VisitorAnnCfg"}, {"Template", "Ann"}})));
    EXPECT_EQ(visitor.GetTemplate(), "Ann");
}
