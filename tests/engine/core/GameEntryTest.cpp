/*
 * Runs the game entry against a game.ini written for each case and checks which package it starts.
 * The title in the file is looked up in the registry; a match selects that package and passes its
 * number to the run callback, anything else shows one error box and returns 1. The fixture
 * replaces process-wide state, namely the current folder, the registry and the message boxes, and
 * puts it back after each test.
 */
#include "engine/core/GameEntry.h"

#include "engine/core/GameDescriptor.h"
#include "engine/core/GameRegistry.h"
#include "engine/core/PakFileSystem.h"
#include "platform/MessageBoxService.h"
#include "platform/WinDefs.h"

#include "PakTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {
// Runs the entry in a temporary current folder with a registry holding one package of its own.
class GameEntry : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_folder.Path().empty());
        m_previousFolder = NimboTest::fs::current_path();
        NimboTest::fs::current_path(m_folder.Path());
        m_saved = GameRegistry::Instance();
        GameRegistry::Instance() = {&m_package};
        m_package.title = "Murkwell";
        m_package.packageNumber = 1;
        Nimbo::Platform::SetSystemMessageBoxes(&m_boxes);
    }
    // This runs before the members are destroyed, so nothing global still points at the fake boxes
    // or the package, and the temporary folder is no longer the current one when it goes away.
    void TearDown() override
    {
        Nimbo::Platform::SetSystemMessageBoxes(nullptr);
        Nimbo::PakFileSystemShutdown();
        GameRegistry::Select("");
        GameRegistry::Instance() = m_saved;
        NimboTest::fs::current_path(m_previousFolder);
    }
    void WriteIni(const std::string& bytes) { NimboTest::WriteFile(m_folder.Path() / "game.ini", bytes); }
    int Run()
    {
        char program[] = "murkwell";
        char* argv[] = {program, nullptr};
        // The callback stands in for the game: it records the package number, and its 0 becomes
        // the exit code.
        return RunGameEntry(1, argv, [this](int, char**, std::int32_t number) {
            m_ranWith = number;
            return 0;
        });
    }

    Nimbo::Platform::FakeMessageBoxService m_boxes;
    GameDescriptor m_package;
    std::vector<GameDescriptor*> m_saved;
    NimboTest::TempDir m_folder;
    NimboTest::fs::path m_previousFolder;
    // Stays at -1 when the callback was never reached.
    int m_ranWith = -1;
};
} // namespace

TEST_F(GameEntry, KnownTitlesRunThePackage)
{
    // Only the first line counts, spaces and tabs around the title are dropped, and a UTF-8 byte
    // order mark is skipped.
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
    // The title must match exactly, including case, and stand on the first line. The null entry
    // deletes the file instead of writing it.
    const char* const inis[] = {"", "\r\nMurkwell", "murkwell", "MURKWELL", "Murkwell2", nullptr};
    for (const char* ini : inis) {
        if (ini)
            WriteIni(ini);
        else
            NimboTest::fs::remove(m_folder.Path() / "game.ini");
        m_boxes.shown.clear();
        m_ranWith = -1;
        EXPECT_EQ(Run(), 1) << (ini ? ini : "(no file)");
        EXPECT_EQ(m_ranWith, -1);
        EXPECT_EQ(GameRegistry::Current(), nullptr);
        // Stops here if no box was shown, since the next checks index the first one.
        ASSERT_EQ(m_boxes.shown.size(), 1u);
        EXPECT_EQ(m_boxes.shown[0].text, "Game data files were corrupted. Please reinstall the game.");
        EXPECT_EQ(m_boxes.shown[0].caption, "Portico");
        EXPECT_EQ(m_boxes.shown[0].style, Nimbo::Win::MB_OK | Nimbo::Win::MB_ICONERROR);
        Nimbo::PakFileSystemShutdown();
    }
}
