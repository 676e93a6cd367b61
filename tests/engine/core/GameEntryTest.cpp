#include "engine/core/GameEntry.h"

#include "engine/core/GameDescriptor.h"
#include "engine/core/GameRegistry.h"
#include "engine/core/PakFileSystem.h"
#include "platform/MessageBoxService.h"
#include "platform/WinDefs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {
// Runs the entry in a temporary current folder with a registry holding one package of its own.
class GameEntry : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/gameentry-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_folder = pattern;
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        m_previousFolder = cwd;
        ASSERT_EQ(chdir(m_folder.c_str()), 0);
        m_saved = GameRegistry::Instance();
        GameRegistry::Instance() = {&m_package};
        m_package.title = "Murkwell";
        m_package.packageNumber = 1;
        Nimbo::Platform::SetSystemMessageBoxes(&m_boxes);
    }
    void TearDown() override
    {
        Nimbo::Platform::SetSystemMessageBoxes(nullptr);
        Nimbo::PakFileSystemShutdown();
        GameRegistry::Select("");
        GameRegistry::Instance() = m_saved;
        EXPECT_EQ(chdir(m_previousFolder.c_str()), 0);
        std::system(("rm -rf '" + m_folder + "'").c_str());
    }
    void WriteIni(const std::string& bytes) { std::ofstream(m_folder + "/game.ini", std::ios::binary) << bytes; }
    int Run()
    {
        char program[] = "murkwell";
        char* argv[] = {program, nullptr};
        return RunGameEntry(1, argv, [this](int, char**, std::int32_t number) {
            m_ranWith = number;
            return 0;
        });
    }

    Nimbo::Platform::FakeMessageBoxService m_boxes;
    GameDescriptor m_package;
    std::vector<GameDescriptor*> m_saved;
    std::string m_folder, m_previousFolder;
    int m_ranWith = -1;
};
} // namespace

TEST_F(GameEntry, KnownTitlesRunThePackage)
{
    for (const char* ini :
         {"Murkwell", "Murkwell\r\nmore\r\n", " \tMurkwell\t ", "\xEF\xBB\xBFMurkwell", "\xEF\xBB\xBFMurkwell\n"}) {
        WriteIni(ini);
        m_ranWith = -1;
        EXPECT_EQ(Run(), 0) << ini;
        EXPECT_EQ(m_ranWith, 1) << ini;
        EXPECT_EQ(GameRegistry::Current(), &m_package) << ini;
        Nimbo::PakFileSystemShutdown();
    }
    EXPECT_TRUE(m_boxes.shown.empty());
}

TEST_F(GameEntry, MissingOrUnknownTitleEndsWithTheCorruptDataMessage)
{
    const char* const inis[] = {"", "\r\nMurkwell", "murkwell", "MURKWELL", "Murkwell2", nullptr};
    for (const char* ini : inis) {
        if (ini)
            WriteIni(ini);
        else
            std::remove((m_folder + "/game.ini").c_str());
        m_boxes.shown.clear();
        m_ranWith = -1;
        EXPECT_EQ(Run(), 1) << (ini ? ini : "(no file)");
        EXPECT_EQ(m_ranWith, -1);
        EXPECT_EQ(GameRegistry::Current(), nullptr);
        ASSERT_EQ(m_boxes.shown.size(), 1u);
        EXPECT_EQ(m_boxes.shown[0].text, "Game data files were corrupted. Please reinstall the game.");
        EXPECT_EQ(m_boxes.shown[0].caption, "Portico");
        EXPECT_EQ(m_boxes.shown[0].style, Nimbo::Win::MB_OK | Nimbo::Win::MB_ICONERROR);
        Nimbo::PakFileSystemShutdown();
    }
}
