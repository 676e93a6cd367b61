/*
 * Checks the set-up of the application base and its dealings with the outside: defaults, arguments
 * and command lines, mute counting, window modes, message boxes, the log and the mounting of paks.
 * The tables run each case on a new application and compare its getters, or the switches it
 * recorded, with the expected values. Requested scenes, the command line text and the data folder
 * are set through static or free functions and outlive an application. A test that sets them
 * therefore clears them at its end, or later tests would start with them.
 */
#include "engine/core/NimboAppBase.h"

#include "engine/content/ResourceManager.h"
#include "engine/core/OSServices.h"
#include "engine/core/PakFileSystem.h"
#include "engine/core/PathUtils.h"
#include "engine/core/TextUtils.h"
#include "engine/core/WinServices.h"
#include "platform/MessageBoxService.h"

#include "PakTestSupport.h"
#include "TestApplication.h"
#include "TestSystem.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using Switches = std::vector<std::pair<std::string, std::string>>;

TEST(NimboAppBase, SetUpDefaults)
{
    auto app = TestApplication::Create();
    // Creating an application also makes it the global one.
    EXPECT_EQ(NimboAppBase::GetGlobalApp(), app);
    EXPECT_FLOAT_EQ(app->GetMasterVolume(), 1.0f);
    EXPECT_FLOAT_EQ(app->GetMusicVolume(), 0.7f);
    EXPECT_FLOAT_EQ(app->GetSfxVolume(), 0.7f);
    EXPECT_EQ(app->GetWidth(), 1024);
    EXPECT_EQ(app->GetHeight(), 768);
    EXPECT_EQ(app->GetTitle(), L"NimboApp");
    EXPECT_EQ(app->GetProductName(), "Product");
    EXPECT_EQ(app->GetCompanyName(), "");
    EXPECT_TRUE(app->IsActive() && app->IsRunning());
    EXPECT_FALSE(app->IsMuted() || app->IsQuitting() || app->IsCommandLineParsed());
    EXPECT_TRUE(app->AllowsLooseImages() && app->AllowsNonNativeImages());
    EXPECT_TRUE(app->GetAppFlag());
    // Windowed mode is not allowed until the main loop allows it, so full screen is wanted.
    EXPECT_TRUE(app->WantsFullScreen());
}

TEST(NimboAppBase, ArgumentSwitches)
{
    // Switches have to match whole and in lower case: -atlas_only2 and -Atlas_only change nothing.
    // -native_only and -dds_only have the same effect. The defaults stand wherever a switch is not
    // taken.
    const struct
    {
        std::vector<const char*> args;
        bool looseImages, nonNativeImages;
        // Read from what follows the switch's name, with a sign allowed. No number, or one too
        // large for an int such as 99999999999, gives 0.
        int testScreen;
        // Letters, digits, hyphen and underscore are taken, up to 16 characters: the code ending
        // in p has 16 and passes, the one ending in q has 17 and is refused. A refused code leaves
        // an earlier one in place, so fr followed by .. stays fr.
        const char* language;
    } cases[] = {
        {{"/opt/murkwell"}, true, true, 0, ""},
        {{"murkwell", "-atlas_only"}, false, true, 0, ""},
        {{"murkwell", "-atlas_only2"}, true, true, 0, ""},
        {{"murkwell", "-native_only"}, true, false, 0, ""},
        {{"murkwell", "-dds_only"}, true, false, 0, ""},
        {{"murkwell", "-dds_only", "-atlas_only"}, false, false, 0, ""},
        {{"murkwell", "-show_test_screen7"}, true, true, 7, ""},
        {{"murkwell", "-show_test_screen-3"}, true, true, -3, ""},
        {{"murkwell", "-show_test_screen"}, true, true, 0, ""},
        {{"murkwell", "-show_test_screenX"}, true, true, 0, ""},
        {{"murkwell", "-show_test_screen99999999999"}, true, true, 0, ""},
        {{"murkwell", "-lang=de"}, true, true, 0, "de"},
        {{"murkwell", "-lang=pt-BR_x"}, true, true, 0, "pt-BR_x"},
        {{"murkwell", "-lang="}, true, true, 0, ""},
        {{"murkwell", "-LANG=de", "-Atlas_only"}, true, true, 0, ""},
        // Codes become file names: anything beyond plain characters is refused.
        {{"murkwell", "-lang=../../etc"}, true, true, 0, ""},
        {{"murkwell", "-lang=de/x"}, true, true, 0, ""},
        {{"murkwell", "-lang=de x"}, true, true, 0, ""},
        {{"murkwell", "-lang=abcdefghijklmnopq"}, true, true, 0, ""},
        {{"murkwell", "-lang=abcdefghijklmnop"}, true, true, 0, "abcdefghijklmnop"},
        {{"murkwell", "-lang=fr", "-lang=.."}, true, true, 0, "fr"},
    };
    for (const auto& c : cases) {
        auto app = TestApplication::Create();
        std::vector<char*> argv;
        // The cast only fits the parameter type. The texts are literals, so ParseArguments must
        // not write to them.
        for (const char* a : c.args)
            argv.push_back(const_cast<char*>(a));
        // True is returned for refused switches as well, so the result does not tell whether a
        // switch was taken.
        EXPECT_TRUE(app->ParseArguments(static_cast<int>(argv.size()), argv.data()));
        const std::string label = c.args.back();
        EXPECT_EQ(app->AllowsLooseImages(), c.looseImages) << label;
        EXPECT_EQ(app->AllowsNonNativeImages(), c.nonNativeImages) << label;
        EXPECT_EQ(app->GetTestScreenNumber(), c.testScreen) << label;
        EXPECT_EQ(app->GetLanguageCode(), c.language) << label;
    }
}

TEST(NimboAppBase, CommandLineTextSplitsIntoSwitches)
{
    // Blanks part the switches unless they stand in quotes, and the quotes themselves are dropped.
    // A closing quote ends a switch even without a blank, so tail becomes one of its own. The
    // first equals sign ends the name and a further one is skipped, which turns -a=1=2 into the
    // value 12.
    const struct
    {
        const char* text;
        Switches expected;
    } cases[] = {
        {"-a=1 \"-b=x y\" -c", {{"-a", "1"}, {"-b", "x y"}, {"-c", ""}}},
        {"   ", {}},
        {"", {}},
        {"-name=", {{"-name", ""}}},
        {"-a=1=2", {{"-a", "12"}}},
        {"  -a  -b ", {{"-a", ""}, {"-b", ""}}},
        {"\"quoted name\"", {{"quoted name", ""}}},
        {"\"-x=a\"tail", {{"-x", "a"}, {"tail", ""}}},
        // An unclosed quote keeps the rest as one switch.
        {"\"-x=a b", {{"-x", "a b"}}},
        // Without a name nothing is handed over and the value goes on collecting.
        {"=v -n", {}},
    };
    for (const auto& c : cases) {
        auto app = TestApplication::Create();
        app->ParseCommandLineText(c.text);
        EXPECT_EQ(app->switches, c.expected) << c.text;
    }
}

TEST(NimboAppBase, SceneForms)
{
    // The keyword may stand anywhere, but the name begins after as many characters as the keyword
    // and its blank take up, 10 for the cutscene form. In -x /cutscene Intro the first 10 end
    // within the keyword, which leaves ne Intro. Blanks and line ends around the name are trimmed.
    // The cutscene form wins over /HO when both are present, and lower case /ho is no scene form.
    const struct
    {
        const char* text;
        bool cutscene;
        const char* cutsceneName;
        bool ho;
        const char* hoName;
    } cases[] = {
        {"/cutscene Intro ", true, "Intro", false, ""},
        {"/cutscene \tIntro\r\n", true, "Intro", false, ""},
        // The keyword alone, or followed only by its blank, asks for no name.
        {"/cutscene", true, "", false, ""},
        {"/cutscene ", true, "", false, ""},
        {"/HO Lobby", false, "", true, "Lobby"},
        {"/HO", false, "", true, ""},
        {"/HO ", false, "", true, ""},
        // The name is cut at a fixed place: the keyword is expected first.
        {"-x /cutscene Intro", true, "ne Intro", false, ""},
        {"/cutscene Intro /HO Lobby", true, "Intro /HO Lobby", false, ""},
        {"/ho Lobby", false, "", false, ""},
    };
    for (const auto& c : cases) {
        // The requests are static, so a name from the case before would still be there without
        // this.
        NimboAppBase::ClearRequestedScenes();
        auto app = TestApplication::Create();
        app->ParseCommandLineText(c.text);
        EXPECT_EQ(NimboAppBase::IsCutsceneRequested(), c.cutscene) << c.text;
        EXPECT_EQ(NimboAppBase::GetRequestedCutscene(), c.cutsceneName) << c.text;
        EXPECT_EQ(NimboAppBase::IsHoSceneRequested(), c.ho) << c.text;
        EXPECT_EQ(NimboAppBase::GetRequestedHoScene(), c.hoName) << c.text;
        // A text taken by a scene form reaches no other switch.
        if (c.cutscene || c.ho) {
            EXPECT_TRUE(app->switches.empty()) << c.text;
        }
    }
    NimboAppBase::ClearRequestedScenes();
}

TEST(NimboAppBase, CommandLineDropsTheProgramPath)
{
    // A quoted path ends at its closing quote and an unquoted one at the first blank. What comes
    // after goes through the same splitting as a command line text.
    const struct
    {
        const char* line;
        Switches expected;
    } cases[] = {
        {"\"/opt/my games/murkwell\" -a=1 -b", {{"-a", "1"}, {"-b", ""}}},
        {"/opt/murkwell -a=1", {{"-a", "1"}}},
        {"/opt/murkwell", {}},
        {"\"/opt/murkwell\"", {}},
        // No closing quote: nothing is parsed, yet the line counts as parsed.
        {"\"/opt/murkwell -a=1", {}},
    };
    for (const auto& c : cases) {
        auto app = TestApplication::Create();
        // ParseCommandLine takes no text itself, so the line has to be set first.
        NimboAppBase::SetCommandLineText(c.line);
        app->ParseCommandLine();
        EXPECT_TRUE(app->IsCommandLineParsed()) << c.line;
        EXPECT_EQ(app->switches, c.expected) << c.line;
    }
    NimboAppBase::SetCommandLineText("");
}

TEST(NimboAppBase, MuteCounting)
{
    auto app = TestApplication::Create();
    app->Mute(false);
    app->Mute(false);
    app->Unmute(false);
    EXPECT_TRUE(app->IsMuted());
    app->Unmute(false);
    EXPECT_FALSE(app->IsMuted());
    // One unmute too many leaves the count at 0. If it fell to -1, the next Mute would only bring
    // it back to 0 and silence nothing.
    app->Unmute(false);
    EXPECT_EQ(app->GetMuteCount(), 0);
    EXPECT_FLOAT_EQ(app->GetMasterVolume(), 1.0f);
}

TEST(NimboAppBase, RunningStateMutesAutomaticallyOnce)
{
    auto app = TestApplication::Create();
    app->SetMinimized(true);
    app->SetMinimized(true);
    EXPECT_FALSE(app->IsRunning());
    EXPECT_EQ(app->GetMuteCount(), 1);
    app->SetActive(false);
    // Minimized and inactive together hold a single automatic mute. It is lifted only when both
    // states are over, so restoring the window alone does not make the application run.
    EXPECT_EQ(app->GetMuteCount(), 1);
    app->SetMinimized(false);
    EXPECT_FALSE(app->IsRunning());
    app->SetActive(true);
    EXPECT_TRUE(app->IsRunning());
    EXPECT_EQ(app->GetMuteCount(), 0);

    // The player's own mute survives losing and regaining focus.
    app->Mute(false);
    app->SetActive(false);
    // One mute is the player's and one automatic; regaining the focus takes back only the
    // automatic one.
    EXPECT_EQ(app->GetMuteCount(), 2);
    app->SetActive(true);
    EXPECT_EQ(app->GetMuteCount(), 1);
}

TEST(NimboAppBase, WindowModeQueries)
{
    auto app = TestApplication::Create();
    app->SetWindowedAllowed(true);
    EXPECT_FALSE(app->WantsFullScreen());
    app->SetToggleEnabled(true);
    // With the toggle enabled the key turns the wish for full screen on. Disabling the toggle
    // below drops that wish again.
    EXPECT_TRUE(app->ToggleFullScreenByKey());
    EXPECT_TRUE(app->WantsFullScreen());
    app->SetToggleEnabled(false);
    EXPECT_FALSE(app->WantsFullScreen());
    app->RequestClose();
    EXPECT_TRUE(app->IsQuitting());
}

TEST(NimboAppBase, MessagesGoToTheSystemMessageBox)
{
    TestSystem system;
    system.m_osServices = std::make_shared<Nimbo::WinServices>();
    Nimbo::Platform::FakeMessageBoxService boxes;
    Nimbo::Platform::SetSystemMessageBoxes(&boxes);
    auto app = TestApplication::Create();
    app->ShowMessage("The level could not be read.");
    // Unregistered before the first ASSERT, which would leave the function on failure while the
    // system still pointed at the local fake.
    Nimbo::Platform::SetSystemMessageBoxes(nullptr);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "The level could not be read.");
}

// Each way the game is asked to end says so in the log, once, and a later request adds nothing: the log of a game
// that ended without the player's quit shows how it ended.
TEST(NimboAppBase, EachWayTheGameIsAskedToEndIsLogged)
{
    NimboTest::TempDir folder;
    Nimbo::SetDataFolder(Nimbo::Utf8ToWide(folder.Path().string() + "/"));
    const struct
    {
        const char* label;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*ask)(NimboAppBase&);
        std::vector<std::string> lines;
    } cases[] = {
        {"quit", [](NimboAppBase& app) { app.Quit(); }, {"The game ends: it was asked to quit"}},
        {"no screen left",
         [](NimboAppBase& app) { app.UpdateScreens(0.0f); },
         {"No screen is left open", "The game ends: it was asked to quit"}},
    };
    // Counts how often a line occurs in the log, so that a repeated message is told from a single
    // one.
    const auto count = [](const std::string& text, const std::string& line) {
        int found = 0;
        for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
            ++found;
        return found;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Removes the log of the case before, so the counts below belong to this case alone.
        fs::remove(folder.Path() / "log.txt");
        auto app = TestApplication::Create();
        EXPECT_FALSE(app->IsQuitting());
        c.ask(*app);
        EXPECT_TRUE(app->IsQuitting());
        // Three more requests follow the first: the same way again, then Quit and RequestClose.
        // None may add a line.
        c.ask(*app);
        app->Quit();
        app->RequestClose();
        const std::string log = NimboTest::ReadFileBytes(folder.Path() / "log.txt");
        for (const std::string& line : c.lines)
            EXPECT_EQ(count(log, line), 1) << line << "\n" << log;
        EXPECT_EQ(count(log, "The game ends"), 1) << log;
    }
    Nimbo::SetDataFolder(L"");
}

namespace {

// Records what data preparation asks of the game, and what the OS services hold when the texts are loaded.
class PreparingApplication : public TestApplication
{
public:
    // Builds the derived type, which the base's Create would not do, and hands SetUp the shared
    // pointer to the object itself.
    static std::shared_ptr<PreparingApplication> Create()
    {
        auto app = std::make_shared<PreparingApplication>();
        app->SetUp(app);
        return app;
    }
    // Loads no texts. It notes what can be read at this very moment, which proves the order:
    // strings.txt gives its text only if the paks are already mounted.
    void LoadLocalization() override
    {
        auto os = Nimbo::System::GetOSServices();
        languageAtLoad = os ? os->GetStoredText() : "<no services>";
        textAtLoad = NimboTest::PakRead("strings.txt");
    }
    // Given without a slash at the end, while the resource manager holds both folders with one
    // after PrepareData.
    void GetAtlasTextureFolder(std::string& folder) const override { folder = "properties/atlases/textures"; }
    void GetAtlasFolder(std::string& folder) const override { folder = "properties/atlases"; }

    std::string languageAtLoad, textAtLoad;
};

} // namespace

// Game.pak and the language paks made by zip in the program folder; the language that mounting chose is in the
// OS services before the texts load, and the resource manager has its atlas folders afterwards.
TEST(NimboAppBase, PrepareDataMountsThePaksBeforeTheTextsAndHandsOverTheAtlasFolders)
{
    if (!NimboTest::ZipAvailable())
        GTEST_SKIP() << "zip is not installed";
    NimboTest::TempDir folder;
    ASSERT_TRUE(NimboTest::MakeZip(NimboTest::PakFixtures() / "Game", folder.Path() / "Game.pak"));
    // Two language paks: the first by name is taken, whatever order the folder lists them in.
    ASSERT_TRUE(NimboTest::MakeZip(NimboTest::PakFixtures() / "Game_de", folder.Path() / "Game_de.pak"));
    // The English fixture is packed under the name pl on purpose: the language comes from the
    // file's name and the text from its content, so the two can be told apart.
    ASSERT_TRUE(NimboTest::MakeZip(NimboTest::PakFixtures() / "Game_en", folder.Path() / "Game_pl.pak"));
    // The paks are found through the current folder, which belongs to the whole process and is put
    // back at the end.
    const fs::path previous = fs::current_path();
    fs::current_path(folder.Path());

    // An empty code and fr, for which there is no pak, both fall back to Game_de.pak, the first by
    // name. With pl the language is pl and the text en.
    const struct
    {
        const char* argument;
        std::string language, text;
    } cases[] = {
        {"-lang=", "de", "de"},
        {"-lang=pl", "pl", "en"},
        {"-lang=fr", "de", "de"},
    };
    for (const auto& c : cases) {
        // Starts the file system anew, so the language pak mounted by the case before cannot
        // answer for this one.
        Nimbo::PakFileSystemShutdown();
        ASSERT_TRUE(Nimbo::PakFileSystemInit(nullptr));
        TestSystem system;
        system.m_osServices = std::make_shared<Nimbo::WinServices>();
        system.m_resourceManager = std::make_shared<Nimbo::ResourceManager>();
        auto app = PreparingApplication::Create();
        char program[] = "murkwell";
        std::vector<char*> argv = {program, const_cast<char*>(c.argument)};
        app->ParseArguments(2, argv.data());
        app->PrepareData();
        EXPECT_EQ(app->languageAtLoad, c.language) << c.argument;
        EXPECT_EQ(app->textAtLoad, c.text) << c.argument;
        // A file read besides the language's texts shows that both kinds of pak are mounted
        // together.
        EXPECT_EQ(NimboTest::PakRead("properties/menu/main.xml").substr(0, 1), "<") << c.argument;
        // The default title is NimboApp, so this one was set while the data was prepared.
        EXPECT_EQ(app->GetTitle(), L"Test");
        EXPECT_EQ(system.m_resourceManager->GetAtlasImageFolder(), "properties/atlases/textures/");
        EXPECT_EQ(system.m_resourceManager->GetAtlasFolder(), "properties/atlases/");
    }
    Nimbo::PakFileSystemShutdown();
    // The process leaves the folder before TempDir goes out of scope.
    fs::current_path(previous);
}
