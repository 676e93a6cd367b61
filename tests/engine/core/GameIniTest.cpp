#include "engine/core/GameIni.h"

#include "engine/core/PakFileSystem.h"

#include "PakTestSupport.h"

#include <gtest/gtest.h>

#include <string>

TEST(GameIni, TitleIsTheTrimmedFirstLine)
{
    const struct
    {
        const char* text;
        const char* title;
    } cases[] = {
        {"Murkwell", "Murkwell"},
        {"Murkwell\r\nSecond\r\n", "Murkwell"},
        {"Murkwell\nSecond", "Murkwell"},
        {"Murkwell\rSecond", "Murkwell"},
        {" \tMurkwell \t\r\n", "Murkwell"},
        {"\xEF\xBB\xBFMurkwell", "Murkwell"},
        {"\xEF\xBB\xBFMurkwell\r\n", "Murkwell"},
        {"\xEF\xBB\xBF", ""},
        {"", ""},
        {"\r\nMurkwell", ""},
        {"   \nMurkwell", ""},
        {"Two Words\n", "Two Words"},
        // A mark that is not at the start is text like any other.
        {" \xEF\xBB\xBFMurkwell", "\xEF\xBB\xBFMurkwell"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExtractGameTitle(c.text), c.title) << '"' << c.text << '"';
}

class GameIniFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_folder.Path().empty());
        ASSERT_TRUE(Nimbo::PakFileSystemInit("gameini-test"));
        ASSERT_TRUE(Nimbo::PakMount(m_folder.Path().string(), nullptr, false));
    }
    void TearDown() override { Nimbo::PakFileSystemShutdown(); }
    void Write(const std::string& name, const std::string& bytes)
    {
        NimboTest::WriteFile(m_folder.Path() / name, bytes);
    }

    NimboTest::TempDir m_folder;
};

TEST_F(GameIniFile, ReadsTheFileThroughThePakLayer)
{
    Write("game.ini", "\xEF\xBB\xBF  Murkwell\t\r\nother\r\n");
    std::string title = "unchanged";
    ASSERT_TRUE(ReadGameIni(title, "game.ini"));
    EXPECT_EQ(title, "Murkwell");
}

// (A name no folder has: the pak layer also reads the working folder, which may well hold a "game.ini", as the
// build folder does.)
TEST_F(GameIniFile, MissingFileIsFalse)
{
    std::string title = "unchanged";
    EXPECT_FALSE(ReadGameIni(title, "missing/game.ini"));
    EXPECT_EQ(title, "unchanged");
}

TEST_F(GameIniFile, EmptyFileGivesAnEmptyTitle)
{
    Write("game.ini", "");
    std::string title = "unchanged";
    ASSERT_TRUE(ReadGameIni(title, "game.ini"));
    EXPECT_EQ(title, "");
}

TEST_F(GameIniFile, LargeFileIsReadOnlyAsFarAsTheCap)
{
    // A title longer than the cap cannot be a package title; it must neither be read whole nor crash.
    Write("game.ini", std::string(200 * 1024, 'M'));
    std::string title;
    ASSERT_TRUE(ReadGameIni(title, "game.ini"));
    EXPECT_EQ(title.size(), 64u * 1024u);
}
