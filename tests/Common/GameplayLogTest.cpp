/*
 * Exercises the gameplay log by writing lines through its functions and comparing the text of the
 * resulting file. The fixture points the data folder at a temporary folder and replaces the system
 * clock with one the tests move by hand, so the time stamps are exact. Folder, clock and time base
 * outlive a single test, so they are set before each one and put back after it.
 */
#include "Common/GameplayLog.h"

#include "engine/core/PakTestSupport.h"
#include "engine/core/PathUtils.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

class GameplayLogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(temp.Path().empty());
        Nimbo::SetDataFolder(temp.Path().wstring() + L"/");
        Nimbo::Platform::SetSystemClock(&clock);
        // Follows the clock change, so that no base taken from another clock is kept.
        ResetGameplayLogTimeBase();
    }
    void TearDown() override
    {
        // The platform was given a pointer to the fixture's clock, so it is withdrawn before that
        // member dies.
        Nimbo::Platform::SetSystemClock(nullptr);
        Nimbo::SetDataFolder(L"");
        ResetGameplayLogTimeBase();
    }
    std::string Text() const
    {
        std::ifstream in(temp.Path() / "GameplayLog.txt", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    NimboTest::TempDir temp;
    Nimbo::Platform::FakeClock clock{5'000'000};
};

TEST_F(GameplayLogTest, LinesCarryTheTimeSinceTheFirstLineOfTheRun)
{
    // 75'430 ms is 1:15.43; 9 ms more makes 75'439, still .43 because hundredths are cut, not
    // rounded; the last step brings the total to 6'000'000 ms, or 100 minutes.
    const std::pair<std::uint64_t, const char*> steps[] = {
        {0, "[  0:00.00]: : first"},
        {75'430, "[  1:15.43]: : Hello"},
        {9, "[  1:15.43]: : under a hundredth"},
        {6'000'000 - 75'439, "[100:00.00]: : minutes grow wider"},
    };
    std::string expected;
    for (const auto& [advance, line] : steps) {
        clock.AdvanceMs(advance);
        // Stamp and separators take 15 characters, also with three-digit minutes; the rest is the
        // message.
        std::string message = std::string(line).substr(15);
        GameplayLogLine(message.c_str());
        expected += std::string(line) + "\n";
    }
    EXPECT_EQ(Text(), expected);
}

TEST_F(GameplayLogTest, FormatsPrintfStyleAndCutsLongMessages)
{
    GameplayLogf(" \tUPGRADE: %s", "UPGRADE_LIFT_2");
    GameplayLogf("%s", std::string(3000, 'x').c_str());
    EXPECT_EQ(Text(), "[  0:00.00]: :  \tUPGRADE: UPGRADE_LIFT_2\n[  0:00.00]: : " + std::string(2047, 'x') + "\n");
}

TEST_F(GameplayLogTest, NullTextsWriteNothing)
{
    GameplayLog(nullptr);
    GameplayLogf(nullptr);
    EXPECT_FALSE(fs::exists(temp.Path() / "GameplayLog.txt"));
}

TEST_F(GameplayLogTest, AppendsToEarlierRunsAndANewRunStartsAtZero)
{
    {
        std::ofstream(temp.Path() / "GameplayLog.txt", std::ios::binary) << "[  3:00.00]: : last run\n";
    }
    clock.AdvanceMs(1234);
    ResetGameplayLogTimeBase();
    GameplayLog("\tTUTORIAL SKIPPED!");
    EXPECT_EQ(Text(), "[  3:00.00]: : last run\n[  0:00.00]: : \tTUTORIAL SKIPPED!\n");
}

// The clock is 32 bits wide like the system's millisecond counter; a wrap between two lines still counts forwards.
TEST_F(GameplayLogTest, AWrapOfTheMillisecondClockCountsForwards)
{
    clock.SetMs(0xFFFFFF00u);
    GameplayLog("before");
    // 0xFFFFFF00 + 0x200 wraps to 0x100; the 32-bit difference is still 0x200, or 512 ms, shown as
    // 0.51.
    clock.AdvanceMs(0x200);
    GameplayLog("after");
    EXPECT_EQ(Text(), "[  0:00.00]: : before\n[  0:00.51]: : after\n");
}

TEST_F(GameplayLogTest, AnUnwritableOrUnknownFolderLosesTheLineQuietly)
{
    Nimbo::SetDataFolder((temp.Path() / "missing" / "").wstring());
    GameplayLog("lost");
    EXPECT_FALSE(fs::exists(temp.Path() / "missing"));

    // Before start-up knows the data folder nothing is written into the working folder.
    Nimbo::SetDataFolder(L"");
    const fs::path stray = fs::current_path() / "GameplayLog.txt";
    // A file may already lie there from elsewhere, so only a change in its existence counts.
    const bool existed = fs::exists(stray);
    GameplayLog("lost too");
    EXPECT_EQ(fs::exists(stray), existed);
}

} // namespace
