// The player bot on the demo data, headless with the pictures loaded: a careless player's shift still ends, and one
// seed plays one shift.
#include "Game/HotelBot.h"
#include "Game/HotelCustomer.h"
#include "Game/HotelImpl.h"

#include "tests/Common/HeadlessLevelSupport.h"

#include <filesystem>
#include <fstream>

namespace {

class HotelBotTest : public NimboTest::HeadlessLevelTest
{
protected:
    std::vector<std::string> Folders() const { return {DemoData(), NIMBO_BINARY_DIR}; }
};

// A player who never answers loses every guest at the reception. Each lost guest leaves when its leaving animation
// has played, which its picture reports when it is drawn; a run that is not asked to draw draws all the same, so
// the lost guests go and the shift reaches its result panel.
TEST_F(HotelBotTest, LostGuestsLeaveAndTheShiftEnds)
{
    Murkwell::THeadlessOptions options;
    options.folders = Folders();
    options.loadResources = true;
    options.stage = 1;
    ASSERT_TRUE(StartDemo(options));
    const auto hotel = std::dynamic_pointer_cast<THotelImpl>(run->GetGame());
    ASSERT_TRUE(hotel);
    Murkwell::THotelBot::TOptions careless;
    careless.neglect = 1.0f;
    Murkwell::THotelBot bot(*run, careless);
    ASSERT_TRUE(bot.PlayShift(hotel->GetLevelTime() + 300.0f))
        << "lost " << hotel->GetLostCount() << ", in the hotel " << hotel->GetCustomers().size();
    EXPECT_GT(hotel->GetLostCount(), 0);
    EXPECT_EQ(0, hotel->GetCheckedOutCount());
    EXPECT_TRUE(hotel->GetCustomers().empty());
}

// The bot and the level draw nothing but from their seeds: two runs of a shift with one seed end alike, and the bot
// serves its guests.
TEST_F(HotelBotTest, OneSeedPlaysOneShift)
{
    Murkwell::THotelBot::TStagePlay play;
    play.folders = Folders();
    play.stage = 2;
    play.seed = 7;
    const auto first = Murkwell::THotelBot::PlayStage(play);
    const auto second = Murkwell::THotelBot::PlayStage(play);
    ASSERT_TRUE(first.ended);
    EXPECT_EQ(first.endState, second.endState);
    EXPECT_EQ(first.frames, second.frames);
    EXPECT_GT(first.checkedOut, 0);
    EXPECT_GE(first.score, first.goal);
}

} // namespace

// Levels made on Windows: the folders and files are found in any letter case, as the game's file layer finds them.
TEST(HotelBotLevels, LevelFilesAreFoundInAnyLetterCase)
{
    const std::filesystem::path root = std::filesystem::temp_directory_path() / "hotel-bot-levels";
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "Properties" / "LEVEL");
    for (const char* name : {"LEVEL_03.XML", "level_01.xml", "Level_1.xml", "Level_07.xml.bak", "notes.txt"})
        std::ofstream(root / "Properties" / "LEVEL" / name) << "<scene/>";
    EXPECT_EQ(Murkwell::THotelBot::ListLevels(root.string()), (std::vector<int>{1, 3}));
    EXPECT_TRUE(Murkwell::THotelBot::ListLevels((root / "missing").string()).empty());
    std::filesystem::remove_all(root);
}
