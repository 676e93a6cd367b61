/*
 * Checks WinServices against a throwaway folder and fake platform services, so language lookup,
 * waiting, clipboard and message boxes give repeatable results. The fixture installs its fake
 * clock for each test, while tests that need a fake environment, clipboard or message box install
 * one themselves. These fakes are registered through process-wide setters taking a pointer, so
 * each must be unregistered before the object behind it goes away. Long environment variables, the
 * process id and the module path are checked against the real process instead.
 */
#include "engine/core/WinServices.h"

#include "platform/Clipboard.h"
#include "platform/Clock.h"
#include "platform/Environment.h"
#include "platform/Files.h"
#include "platform/MessageBoxService.h"
#include "platform/WinDefs.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace Nimbo;

namespace {

// Runs each test inside a fresh temporary folder, as the program runs inside its own folder.
class WinServicesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_previous = fs::current_path();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id and test name keep test programs running side by side out of each other's
        // folders. Clearing the path first removes leftovers from an earlier run that had the same
        // id.
        m_folder = fs::temp_directory_path() / ("nimbo_os_" + std::to_string(::getpid()) + "_" + info->name());
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        fs::current_path(m_folder);
        Platform::SetSystemClock(&m_clock);
    }
    void TearDown() override
    {
        // The clock is a member of the fixture, so the global pointer has to be dropped before the
        // fixture is destroyed.
        Platform::SetSystemClock(nullptr);
        // Step out of the folder before deleting it, so the process is not left in a directory
        // that no longer exists.
        fs::current_path(m_previous);
        fs::remove_all(m_folder);
    }
    void Touch(const std::string& name) { std::ofstream(m_folder / name) << "x"; }

    fs::path m_previous, m_folder;
    Platform::FakeClock m_clock;
    WinServices m_services;
};

TEST_F(WinServicesTest, PakLanguageComesFromTheFirstNonEnglishPak)
{
    // Both "en" and "eng" count as English and give the fallback "en". In the fourth case
    // "Other_de.pak" has the wrong prefix and "Game_de.txt" the wrong extension, which leaves
    // "pt-BR".
    struct Case
    {
        std::vector<std::string> files;
        std::string expected;
    } cases[] = {
        {{}, "en"},
        {{"Game_en.pak", "Game_eng.pak"}, "en"},
        {{"Game_en.pak", "Game_eng.pak", "Game_fr.pak"}, "fr"},
        {{"Game_pt-BR.pak", "Other_de.pak", "Game_de.txt"}, "pt-BR"},
        // Codes that could not name a file safely are skipped.
        {{"Game_.pak", "Game_a b.pak", "Game_x..pak", "Game_abcdefghijklmnopq.pak"}, "en"},
        {{"Game_x;y.pak", "Game_it.pak"}, "it"},
        // Names written for a file system that ignores case.
        {{"GAME_EN.PAK", "game_fr.pak"}, "fr"},
    };
    for (const Case& c : cases) {
        // All cases share one folder, so files from the previous case would change the answer.
        for (const auto& entry : fs::directory_iterator(m_folder))
            fs::remove_all(entry.path());
        for (const std::string& name : c.files)
            Touch(name);
        // A fresh object is needed for each case because the language found first is remembered.
        WinServices services;
        EXPECT_EQ(services.GetPakLanguage(), c.expected) << ::testing::PrintToString(c.files);
        EXPECT_EQ(services.ListPakLanguages(), std::vector<std::string>{c.expected});
    }
}

TEST_F(WinServicesTest, PakLanguageIsTheFirstByNameAndIsKept)
{
    // Created out of order: whatever order the file system lists them in, the first name wins.
    for (const char* code : {"pl", "fr", "nl", "de", "it", "es"})
        Touch(std::string("Game_") + code + ".pak");
    // A directory that matches the pattern and sorts before "de" must not be taken for a pak.
    fs::create_directories(m_folder / "Game_cs.pak");
    EXPECT_EQ(Platform::FindFiles(".", "Game_*.pak"),
              (std::vector<std::string>{"Game_de.pak", "Game_es.pak", "Game_fr.pak", "Game_it.pak", "Game_nl.pak",
                                        "Game_pl.pak"}));
    EXPECT_EQ(m_services.GetPakLanguage(), "de");
    // A new scan would now give "es", so a second "de" shows that the answer was kept.
    fs::remove(m_folder / "Game_de.pak");
    EXPECT_EQ(m_services.GetPakLanguage(), "de");
}

TEST_F(WinServicesTest, StoredTextTakesOnlyLanguageCodes)
{
    m_services.SetStoredText("de");
    EXPECT_EQ(m_services.GetStoredText(), "de");
    // A rejected value leaves the earlier "de" in place instead of clearing it.
    for (const char* bad : {"../../etc", "de/x", "de;rm", "a b", "abcdefghijklmnopq"}) {
        m_services.SetStoredText(bad);
        EXPECT_EQ(m_services.GetStoredText(), "de") << bad;
    }
    // Empty text is accepted and is the way to clear the stored value.
    m_services.SetStoredText("");
    EXPECT_EQ(m_services.GetStoredText(), "");
}

TEST_F(WinServicesTest, LocaleNameIsReadWithoutSwitchingTheProcessLocale)
{
    // LC_ALL goes before LC_CTYPE, which goes before LANG, and an empty variable counts as unset.
    // In the third case the empty LC_ALL is passed over and LC_CTYPE wins. A locale the system
    // does not know gives "C".
    struct Case
    {
        std::vector<std::pair<std::string, std::string>> variables;
        std::string expected;
    } cases[] = {
        {{}, "C"},
        {{{"LANG", "C.UTF-8"}}, "C.UTF-8"},
        {{{"LC_ALL", ""}, {"LC_CTYPE", "C.UTF-8"}, {"LANG", "xx_XX"}}, "C.UTF-8"},
        {{{"LC_ALL", "POSIX"}, {"LANG", "C.UTF-8"}}, "POSIX"},
        {{{"LANG", "xx_NOWHERE.UTF-8"}}, "C"},
    };
    // Passing null only queries the locale. The result is copied because later setlocale calls may
    // overwrite the returned string.
    std::string before = std::setlocale(LC_ALL, nullptr);
    for (const Case& c : cases) {
        Platform::FakeEnvironment environment;
        for (const auto& [name, value] : c.variables)
            environment.Set(name, value);
        Platform::SetSystemEnvironment(&environment);
        WinServices services;
        EXPECT_EQ(services.GetLocaleName(), c.expected);
        Platform::SetSystemEnvironment(nullptr);
    }
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), before);
}

TEST_F(WinServicesTest, EnvironmentVariablesAreReturnedWhole)
{
    std::string longValue(5000, 'v');
    ::setenv("NIMBO_TEST_LONG", longValue.c_str(), 1);
    std::string value = "stale";
    EXPECT_TRUE(m_services.GetEnvironmentVariable("NIMBO_TEST_LONG", value));
    EXPECT_EQ(value, longValue);
    ::unsetenv("NIMBO_TEST_LONG");
    // A missing variable returns false and also empties the output, so no earlier value survives.
    EXPECT_FALSE(m_services.GetEnvironmentVariable("NIMBO_TEST_LONG", value));
    EXPECT_EQ(value, "");
}

TEST_F(WinServicesTest, ClockWrapsAt32BitsAndSleepsOnTheEngineClock)
{
    // The tick count keeps the low 32 bits, so 2^32 + 5 reads as 5, and sleeping 20 ms on the fake
    // clock brings it to 25.
    m_clock.SetMs((std::uint64_t(1) << 32) + 5);
    EXPECT_EQ(m_services.GetTickMs(), 5u);
    m_services.SleepMs(20);
    EXPECT_EQ(m_services.GetTickMs(), 25u);
    m_services.BeginTimerPeriod();
    m_services.EndTimerPeriod();
    EXPECT_EQ(m_services.GetTickMs(), 25u);
}

TEST_F(WinServicesTest, AllocationWaitsWhileGroupsAreReleased)
{
    // The query answers true for 3, 2 and 1, then false at 0. Three waits that add up to 150 ms
    // mean 50 ms for each busy answer.
    int busyAnswers = 3;
    m_services.SetReleasingGroupsQuery([&] { return busyAnswers-- > 0; });
    std::unique_ptr<unsigned char[]> block(m_services.AllocateWhenIdle(64));
    EXPECT_TRUE(block);
    EXPECT_EQ(m_clock.MonotonicMs(), 150u);
}

TEST_F(WinServicesTest, ClipboardCarriesUtf8BothWays)
{
    Platform::FakeClipboard clipboard;
    Platform::SetSystemClipboard(&clipboard);
    // The text mixes two-byte and three-byte UTF-8 sequences, which must reach the clipboard
    // unchanged and come back as single wide characters.
    EXPECT_TRUE(m_services.SetClipboardText("Zo\xC3\xAB \xC4\x87 \xE2\x9C\x93"));
    EXPECT_EQ(clipboard.content, "Zo\xC3\xAB \xC4\x87 \xE2\x9C\x93");
    EXPECT_EQ(m_services.GetClipboardText(), L"Zo\u00EB \u0107 \u2713");
    clipboard.busy = true;
    EXPECT_EQ(m_services.GetClipboardText(), L"");
    EXPECT_FALSE(m_services.SetClipboardText("x"));
    Platform::SetSystemClipboard(nullptr);
}

TEST_F(WinServicesTest, MessagesUseTheEngineCaption)
{
    Platform::FakeMessageBoxService boxes;
    Platform::SetSystemMessageBoxes(&boxes);
    m_services.ShowMessage("Saved games are damaged.");
    // Unregister before the ASSERT below, which leaves the test at once on failure and would
    // otherwise leave a pointer to a destroyed local.
    Platform::SetSystemMessageBoxes(nullptr);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Saved games are damaged.");
    EXPECT_EQ(boxes.shown[0].caption, "2D Game Message");
    EXPECT_EQ(boxes.shown[0].style, Win::MB_OK);
}

TEST_F(WinServicesTest, ProcessAndModuleAreThisProgram)
{
    EXPECT_EQ(m_services.GetProcessId(), static_cast<std::uint32_t>(::getpid()));
    EXPECT_EQ(fs::path(m_services.GetModulePath()), fs::read_symlink("/proc/self/exe"));
    bool called = false;
    m_services.RunCallback([&] { called = true; });
    EXPECT_FALSE(called);
}

} // namespace
