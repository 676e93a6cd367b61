/*
 * Exercises the operating system functions: links and mail go to a fake launcher, environment
 * variables and message boxes come from fakes, while the folder tests work on the real file
 * system. The fakes are installed through process-wide setters that take a plain pointer, so each
 * one is taken out again with nullptr before it is destroyed. The fixture does this for the
 * launcher, and the tests that install another fake do it themselves.
 */
#include "engine/core/OSFunctions.h"

#include "engine/core/TextUtils.h"
#include "platform/Environment.h"
#include "platform/MessageBoxService.h"
#include "platform/ProcessLauncher.h"
#include "platform/WinDefs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace Nimbo;

namespace {

class OSFunctionsTest : public ::testing::Test
{
protected:
    void SetUp() override { Platform::SetSystemLauncher(&m_launcher); }
    void TearDown() override
    {
        // The launcher is a member and dies with the fixture, so the pointer to it must go first.
        // The text lookup is just as global and would otherwise carry over into later tests.
        Platform::SetSystemLauncher(nullptr);
        SetTextReferenceLookup(nullptr);
    }

    Platform::FakeLauncher m_launcher;
};

TEST_F(OSFunctionsTest, OpensOnlyWebAndMailLinksThroughXdgOpen)
{
    // Schemes match in any letter case, and an accepted link is handed on unchanged, so `$(x)` is
    // not expanded as it would be in a mail text. "http:/example.com" fails for its single slash.
    struct Case
    {
        std::string url;
        bool opened;
    } cases[] = {
        {"http://example.com/more", true},
        {"https://example.com/?a=1&b=$(x)", true},
        {"HTTPS://EXAMPLE.COM", true},
        {"mailto:someone@example.com", true},
        {"file:///etc/passwd", false},
        {"/usr/bin/xterm", false},
        {"javascript:alert(1)", false},
        {"--help", false},
        {"ftp://example.com", false},
        {"http:/example.com", false},
        {"", false},
    };
    for (const Case& c : cases) {
        m_launcher.runs.clear();
        EXPECT_EQ(OpenUrl(c.url), c.opened) << c.url;
        if (c.opened) {
            ASSERT_EQ(m_launcher.runs.size(), 1u) << c.url;
            EXPECT_EQ(m_launcher.runs[0].arguments, (std::vector<std::string>{"xdg-open", c.url}));
            // The game must not block until the browser returns.
            EXPECT_FALSE(m_launcher.runs[0].wait);
        } else {
            EXPECT_TRUE(m_launcher.runs.empty()) << c.url;
        }
    }
    // A launcher that fails to start the program makes the call fail, even for an acceptable link.
    m_launcher.result = false;
    EXPECT_FALSE(OpenUrl("https://example.com"));
}

TEST_F(OSFunctionsTest, MailLinksAreExpandedAndEncoded)
{
    SetTextReferenceLookup([](const std::string& key, std::wstring& text) {
        if (key != "GAME")
            return false;
        text = L"Murkwell & Co";
        return true;
    });
    OpenMailTo("Play $(GAME)!", "Try it: a+b=c?");
    ASSERT_EQ(m_launcher.runs.size(), 1u);
    // References are expanded before encoding: the "&" that `$(GAME)` brings in becomes %26, where
    // a bare one would end the subject and start another field.
    EXPECT_EQ(m_launcher.runs[0].arguments.at(1),
              "mailto:?subject=Play%20Murkwell%20%26%20Co!&body=Try%20it%3A%20a%2Bb%3Dc%3F");

    // Line breaks and every other control character stay inside the encoded text.
    m_launcher.runs.clear();
    // The explicit length of 12 keeps the NUL and the "end" behind it; built from the literal
    // alone, the string would stop at the NUL.
    OpenMailTo("a\r\nBcc: x@example.com", std::string("tab\tdel\x7F\0end", 12));
    ASSERT_EQ(m_launcher.runs.size(), 1u);
    EXPECT_EQ(m_launcher.runs[0].arguments.at(1),
              "mailto:?subject=a%0D%0ABcc%3A%20x%40example.com&body=tab%09del%7F%00end");
}

TEST_F(OSFunctionsTest, AppDataFolderFollowsTheXdgRules)
{
    // An empty or relative XDG_DATA_HOME counts as unset and HOME takes over; a trailing slash is
    // dropped in either variable.
    struct Case
    {
        std::vector<std::pair<std::string, std::string>> variables;
        std::wstring expected;
    } cases[] = {
        {{{"XDG_DATA_HOME", "/x/data/"}, {"HOME", "/home/u"}}, L"/x/data"},
        {{{"XDG_DATA_HOME", ""}, {"HOME", "/home/u"}}, L"/home/u/.local/share"},
        {{{"XDG_DATA_HOME", "relative/data"}, {"HOME", "/home/u/"}}, L"/home/u/.local/share"},
        {{{"HOME", "/home/Zo\xC3\xAB"}}, L"/home/Zo\u00EB/.local/share"},
        {{}, L""},
        // A relative home (the game stands in its own folder by then) names no folder of the player's.
        {{{"HOME", "relhome"}}, L""},
    };
    for (const Case& c : cases) {
        Platform::FakeEnvironment environment;
        for (const auto& [name, value] : c.variables)
            environment.Set(name, value);
        Platform::SetSystemEnvironment(&environment);
        // EXPECT rather than ASSERT, so that a mismatch still reaches the reset below before the
        // fake goes out of scope.
        EXPECT_EQ(GetAppDataFolder(), c.expected);
        Platform::SetSystemEnvironment(nullptr);
    }
    // A home folder named beyond 16 bits or in bytes that are not UTF-8 is the folder the settings go to.
    for (const std::string home : {"/tmp/h\xF0\x9F\x8E\xAE", "/tmp/M\xFCrk"}) {
        Platform::FakeEnvironment environment;
        environment.Set("HOME", home);
        Platform::SetSystemEnvironment(&environment);
        // Converting back compares the bytes of the path, whatever form the wide text gives them.
        EXPECT_EQ(WideToSystemPath(GetAppDataFolder()), home + "/.local/share");
        Platform::SetSystemEnvironment(nullptr);
    }
}

TEST_F(OSFunctionsTest, ExecutableNameAndFolder)
{
    // On Linux this link names the running test program itself.
    fs::path exe = fs::read_symlink("/proc/self/exe");
    EXPECT_EQ(GetExecutableName(), exe.stem().wstring());
    EXPECT_EQ(GetExecutableFolder(), exe.parent_path().wstring());
}

TEST_F(OSFunctionsTest, FoldersAndFilesInATemporaryFolder)
{
    // The current folder belongs to the whole process, so it is remembered here and restored at
    // the end.
    fs::path previous = fs::current_path();
    fs::path root = fs::temp_directory_path() / ("nimbo_osf_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    std::wstring base = Utf8ToWide(root.string());

    EXPECT_TRUE(MakeFolder(base + L"\\made"));
    EXPECT_FALSE(MakeFolder(base + L"\\made"));
    struct stat info;
    ASSERT_EQ(::stat((root / "made").c_str(), &info), 0);
    // The mask drops the file type bits; what remains must give access to the owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    ASSERT_TRUE(SetCurrentFolder(base + L"\\made"));
    wchar_t buffer[512];
    ASSERT_TRUE(GetCurrentFolder(buffer, 512));
    // The temporary folder may be reached through a symbolic link, so the expected path is
    // resolved before comparing.
    EXPECT_EQ(fs::path(buffer), fs::canonical(root / "made"));
    wchar_t tiny[4] = L"xyz";
    // A path that does not fit is refused and the buffer emptied, not left with its old "xyz" or a
    // cut path.
    EXPECT_FALSE(GetCurrentFolder(tiny, 4));
    EXPECT_EQ(tiny[0], L'\0');

    // Folders named beyond 16 bits and in bytes that are not UTF-8 are made, entered and reported as they are.
    for (const std::string name : {"g\xF0\x9F\x8E\xAE", "M\xFCrk"}) {
        const std::wstring folder = SystemPathToWide((root / name).string());
        EXPECT_TRUE(MakeFolder(folder));
        ASSERT_TRUE(fs::is_directory(root / name));
        ASSERT_TRUE(SetCurrentFolder(folder));
        ASSERT_TRUE(GetCurrentFolder(buffer, 512));
        EXPECT_EQ(WideToSystemPath(buffer), fs::canonical(root / name).string());
    }
    ASSERT_TRUE(SetCurrentFolder(base + L"\\made"));

    // The relative name lands in "made" only because the call above made it the current folder of
    // the process.
    std::FILE* file = std::fopen("gone.txt", "w");
    ASSERT_TRUE(file);
    std::fclose(file);
    EXPECT_TRUE(RemoveFile(base + L"/made/gone.txt"));
    EXPECT_FALSE(RemoveFile(base + L"/made/gone.txt"));

    // Step out of the tree before deleting it.
    fs::current_path(previous);
    fs::remove_all(root);
}

TEST_F(OSFunctionsTest, MessageBoxCombinesItsStyles)
{
    Platform::FakeMessageBoxService boxes;
    boxes.answer = Win::IDOK;
    Platform::SetSystemMessageBoxes(&boxes);
    EXPECT_EQ(ShowMessageBox("Game data files were corrupted.", "Portico", Win::MB_OK, Win::MB_ICONERROR), Win::IDOK);
    Platform::SetSystemMessageBoxes(nullptr);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].caption, "Portico");
    // Buttons and icon are passed separately but reach the service as one combined style.
    EXPECT_EQ(boxes.shown[0].style, Win::MB_OK | Win::MB_ICONERROR);
}

TEST(ReportEvent, TakesAnyParameterText)
{
    // Nothing is compared: the test passes if every text, even an empty or malformed one, is taken
    // without a crash.
    for (const char* parameters : {"id=ID_MAIN;action=enter", "", "a=\"unclosed", ";;=;", "x"})
        ReportEvent("MENU", parameters);
}

TEST(LanguageCode, AcceptsOnlyShortFileSafeCodes)
{
    // The longest accepted code has 16 characters; the first long one below has 17.
    for (const char* good : {"de", "en", "pt-BR", "zh_Hans", "x1", "abcdefghijklmnop"})
        EXPECT_TRUE(IsValidLanguageCode(good)) << good;
    for (const char* bad : {"", "abcdefghijklmnopq", "../de", "de/fr", "de.pak", "a b", "de\\x", "\xC3\xA9"})
        EXPECT_FALSE(IsValidLanguageCode(bad)) << bad;
}

} // namespace
