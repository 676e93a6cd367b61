/*
 * Runs the engine from command line to shutdown inside the test process and checks what it leaves
 * behind. The fixture points HOME at a temporary folder and swaps in a recording renderer and a
 * recording application through process-wide hooks, while the main loop works on a window in
 * memory. A test sets the fixture's fields first, calls Run, and then looks at the application,
 * the renderer's events, the folder rights and the settings read back from disk. The hooks refer
 * to the fixture, so TearDown takes them out again. The table at the end tests the renderer switch
 * search alone, without a run.
 */
#include "engine/core/System.h"

#include "PakTestSupport.h"
#include "Renderer/NullRenderer.h"
#include "TestApplication.h"
#include "TestSystem.h"
#include "engine/core/IConfiguration.h"
#include "engine/core/PathUtils.h"
#include "engine/core/ProfileManager.h"
#include "engine/core/SystemMainLoopServices.h"
#include "engine/core/TextUtils.h"
#include "engine/core/WinMainLoop.h"
#include "engine/core/WinSystem.h"
#include "platform/Environment.h"
#include "platform/FakeSingleInstance.h"
#include "platform/FakeWindowService.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
// Records what the run showed it, as a game's application would see it.
class RunApplication : public TestApplication
{
public:
    bool ParseArguments(int argc, char** argv) override
    {
        // The base goes first, so switches take effect and are recorded even when the run is then
        // refused.
        NimboAppBase::ParseArguments(argc, argv);
        return acceptArguments;
    }
    // The first pass of the main loop ends the game.
    float Update() override
    {
        ++passes;
        Quit();
        return 0.0f;
    }
    bool Init() override
    {
        NimboAppBase::Init();
        initialised = true;
        // An absent key also gives -1, the field's starting value, so -1 covers both no
        // configuration and no stored marker.
        if (auto config = Nimbo::System::GetConfiguration())
            config->GetInt("InProgress", inProgressWhileRunning, -1);
        return true;
    }

    bool acceptArguments = true;
    bool initialised = false;
    int passes = 0;
    int inProgressWhileRunning = -1;
};

// Notes what else was still there when the renderer was shut down.
class WatchedRenderer : public Nimbo::NullRenderer
{
public:
    // The list belongs to the fixture, so the events outlive the renderer that wrote them.
    explicit WatchedRenderer(std::vector<std::string>& seen) : m_seen(seen) {}
    bool Init(Nimbo::OsData*, int width, int height) override
    {
        m_seen.push_back("init " + std::to_string(width) + "x" + std::to_string(height));
        return true;
    }
    bool Shutdown() override
    {
        // Three probes in a fixed order let a test compare the whole list, which also shows
        // whether Init was reached before.
        m_seen.push_back(Nimbo::System::GetApplication() ? "application" : "no application");
        m_seen.push_back(Nimbo::System::GetConfiguration() ? "configuration" : "no configuration");
        m_seen.push_back(Nimbo::System::GetOSServices() ? "os services" : "no os services");
        return true;
    }

private:
    std::vector<std::string>& m_seen;
};

class WatchedSystem : public Nimbo::WinSystem
{
public:
    void CreateServices() override
    {
        // The base must run first, so that the loop assigned below has the last word on
        // m_mainLoop.
        WinSystem::CreateServices();
        // The real main loop over a window that exists only in memory.
        m_mainLoop = std::make_shared<Nimbo::WinMainLoop>(std::make_shared<Nimbo::SystemMainLoopServices>(),
                                                          std::make_shared<Nimbo::Platform::FakeWindowService>(),
                                                          std::make_shared<Nimbo::Platform::FakeSingleInstance>());
    }
};

class SystemRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // With an empty path the run would make its folders under /.local at the root of the disk.
        ASSERT_FALSE(m_folder.Path().empty());
        m_home = m_folder.Path().string();
        m_previousFolder = NimboTest::fs::current_path();
        m_environment.Set("HOME", m_home);
        Nimbo::Platform::SetSystemEnvironment(&m_environment);
        // No real back end is tried: the renderer only reports what happens to it.
        Nimbo::WinSystem::SetRendererMaker(
            [this](Nimbo::RendererSwitch) { return std::make_shared<WatchedRenderer>(rendererEvents); });
        // The fields are read when the engine asks for an application, not here, so a test may
        // still change them after SetUp. Leaving app empty stands for a program that has no
        // application to offer.
        Nimbo::System::SetApplicationFactory([this](std::shared_ptr<NimboAppBase>& app) {
            if (!makeApplication)
                return;
            auto made = std::make_shared<RunApplication>();
            made->SetUp(made);
            // The names form part of the data folder's path, so they are set before the engine
            // gets hold of the application.
            made->SetNames(company, product);
            made->acceptArguments = acceptArguments;
            application = made;
            app = made;
        });
    }
    void TearDown() override
    {
        // Both makers capture the fixture and the environment is one of its members, so all three
        // hooks are cleared while it still exists.
        Nimbo::System::SetApplicationFactory(nullptr);
        Nimbo::WinSystem::SetRendererMaker(nullptr);
        Nimbo::Platform::SetSystemEnvironment(nullptr);
        // The data folder is process-wide too, and StoredInt sets it as well; a left-over path
        // would reach the next test.
        Nimbo::SetDataFolder(L"");
        // The run changes to the program folder.
        NimboTest::fs::current_path(m_previousFolder);
    }
    int Run(std::vector<std::string> arguments = {})
    {
        // The program path goes in before any address is taken: a later insertion could move the
        // strings and leave argv pointing at nothing.
        arguments.insert(arguments.begin(), "/opt/murkwell/murkwell");
        std::vector<char*> argv;
        for (auto& a : arguments)
            argv.push_back(&a[0]);
        // The platform object ends with this function, so use counts checked afterwards no longer
        // include what it held.
        WatchedSystem system;
        return system.Run(static_cast<int>(argv.size()), argv.data(), 1);
    }
    // Reads one setting back through a fresh profile manager instead of the run's own memory. A
    // missing key gives -1, which the test with refused arguments relies on.
    int StoredInt(const std::string& key)
    {
        Nimbo::SetDataFolder(Nimbo::Utf8ToWide(DataFolder() + "/"));
        // Stored keys carry the package number of the configuration service the platform object holds.
        TestSystem system;
        auto profiles = std::make_shared<Nimbo::ProfileManager>(1);
        system.m_configuration = profiles;
        profiles->LoadGlobalConfig();
        int value = -1;
        profiles->GetInt(key, value, -1);
        return value;
    }
    std::string DataFolder() const { return m_home + "/.local/share/" + company + "/" + product; }
    // Keeps the permission bits and drops the file type, so a folder whose mode is 040700 gives
    // 0700. A path that stat cannot reach gives 0, which stands for a folder that was not made.
    static unsigned Mode(const std::string& path)
    {
        struct stat info
        {
        };
        return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
    }

    bool makeApplication = true;
    bool acceptArguments = true;
    std::string company = "Tessmark", product = "Murkwell";
    std::shared_ptr<RunApplication> application;
    std::vector<std::string> rendererEvents;
    Nimbo::Platform::FakeEnvironment m_environment;
    NimboTest::TempDir m_folder;
    std::string m_home;
    NimboTest::fs::path m_previousFolder;
};
} // namespace

TEST_F(SystemRun, CleanRunMarksTheSettingsInProgressAndFinished)
{
    EXPECT_EQ(Run(), 0);
    ASSERT_TRUE(application && application->initialised);
    EXPECT_EQ(application->passes, 1);
    // The marker reads 1 once the application has initialised and 0 after the run, so a run that
    // broke off in between can be told from one that finished.
    EXPECT_EQ(application->inProgressWhileRunning, 1);
    ASSERT_FALSE(rendererEvents.empty());
    EXPECT_EQ(rendererEvents.front(), "init 1024x768");
    EXPECT_EQ(StoredInt("InProgress"), 0);
    EXPECT_EQ(StoredInt("MasterVolume"), 100);
    EXPECT_EQ(StoredInt("MusicVolume"), 70);
    EXPECT_EQ(StoredInt("SfxVolume"), 70);
    EXPECT_EQ(StoredInt("Muted"), 0);
    EXPECT_EQ(StoredInt("CustomCursors"), 1);
    // Every service is released once the run ends.
    EXPECT_EQ(application.use_count(), 1);
}

TEST_F(SystemRun, DataFolderAndTheFoldersMadeForItArePrivate)
{
    ASSERT_EQ(Run(), 0);
    for (const std::string& folder :
         {m_home + "/.local", m_home + "/.local/share", m_home + "/.local/share/Tessmark", DataFolder()})
        EXPECT_EQ(Mode(folder), 0700u) << folder;
    EXPECT_EQ(Nimbo::GetDataFolder(), Nimbo::Utf8ToWide(DataFolder() + "/"));
}

TEST_F(SystemRun, ExistingFoldersKeepTheirRights)
{
    ASSERT_EQ(::mkdir((m_home + "/.local").c_str(), 0755), 0);
    // mkdir is cut down by the umask: under 077 the folder would start as 0700. chmod sets 0755
    // regardless, so the later check compares with a known value.
    ASSERT_EQ(::chmod((m_home + "/.local").c_str(), 0755), 0);
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(Mode(m_home + "/.local"), 0755u);
    EXPECT_EQ(Mode(DataFolder()), 0700u);
}

TEST_F(SystemRun, NonAsciiNamesMakeTheRightFolder)
{
    company = "T\xC3\xA9ssmark";
    product = "M\xC3\xBCrkwell \xE2\x80\x93 Hotel";
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(Mode(DataFolder()), 0700u);
    // The names are spelled out as wide characters here, so a wrong conversion cannot hide by
    // being applied to both sides.
    EXPECT_EQ(Nimbo::GetDataFolder(),
              Nimbo::Utf8ToWide(m_home) + L"/.local/share/T\u00e9ssmark/M\u00fcrkwell \u2013 Hotel/");
}

TEST_F(SystemRun, WithoutAHomeTheGameRunsOnDefaultsAndStoresNothing)
{
    m_environment.Unset("HOME");
    EXPECT_EQ(Run(), 0);
    ASSERT_TRUE(application && application->initialised);
    // The run still succeeds, but Init finds no InProgress marker.
    EXPECT_EQ(application->inProgressWhileRunning, -1);
    EXPECT_EQ(Nimbo::GetDataFolder(), L"");
    EXPECT_FLOAT_EQ(application->GetMasterVolume(), 1.0f);
}

TEST_F(SystemRun, NoApplicationEndsWithMinusOne)
{
    makeApplication = false;
    EXPECT_EQ(Run(), -1);
    // Mode 0 means the folder does not exist: without an application there are no names to build
    // it from.
    EXPECT_EQ(Mode(DataFolder()), 0u);
}

TEST_F(SystemRun, RefusedArgumentsStillShutDownCleanly)
{
    acceptArguments = false;
    EXPECT_EQ(Run({"-atlas_only"}), 0);
    ASSERT_TRUE(application);
    EXPECT_FALSE(application->initialised);
    // The switch was handled before the refusal, as RunApplication calls the base parser first.
    EXPECT_FALSE(application->AllowsLooseImages());
    EXPECT_EQ(StoredInt("InProgress"), -1) << "never read, so none of the settings is written over";
    EXPECT_EQ(application.use_count(), 1);
    // The renderer is shut down last, after every other service is gone.
    const std::vector<std::string> expected = {"no application", "no configuration", "no os services"};
    // The list holds no "init" entry, so Shutdown has to work on a renderer that was not
    // initialised.
    EXPECT_EQ(rendererEvents, expected);
}

TEST_F(SystemRun, CommandLineReachesTheApplication)
{
    // Each argument is cut at its equals sign into name and value; one without the sign is a name
    // with an empty value, blanks included.
    ASSERT_EQ(Run({"-lang=de", "-x=1", "two words"}), 0);
    ASSERT_TRUE(application);
    EXPECT_EQ(application->GetLanguageCode(), "de");
    const std::vector<std::pair<std::string, std::string>> expected = {{"-lang", "de"}, {"-x", "1"}, {"two words", ""}};
    EXPECT_EQ(application->switches, expected);
}

TEST(RendererSwitch, LaterTokenWinsAndCaseMatters)
{
    using Nimbo::RendererSwitch;
    // The first argument is the program name and is skipped, so "-gl" alone gives None. One
    // argument may hold several tokens: "-dx9 -gl" is read as two and the last one, Gl, wins. A
    // token must match whole, so "-gl2" selects nothing.
    const struct
    {
        std::vector<const char*> args;
        RendererSwitch expected;
    } cases[] = {
        {{"murkwell"}, RendererSwitch::None},
        {{"-gl"}, RendererSwitch::None},
        {{"murkwell", "-gl"}, RendererSwitch::Gl},
        {{"murkwell", "-gl", "-dx9"}, RendererSwitch::Dx9},
        {{"murkwell", "-dx9 -gl"}, RendererSwitch::Gl},
        {{"murkwell", "-null_renderer", "-dx8"}, RendererSwitch::Dx8},
        {{"murkwell", "-dx8", "-null_renderer"}, RendererSwitch::Null},
        {{"murkwell", "-GL"}, RendererSwitch::None},
        {{"murkwell", "-gl2"}, RendererSwitch::None},
        {{"murkwell", "x -gl y"}, RendererSwitch::Gl},
    };
    for (const auto& c : cases) {
        std::vector<char*> argv;
        // The function takes char**, as main does, but these are string literals and must not be
        // written to.
        for (const char* a : c.args)
            argv.push_back(const_cast<char*>(a));
        EXPECT_EQ(Nimbo::FindRendererSwitch(static_cast<int>(argv.size()), argv.data()), c.expected) << c.args.back();
    }
}
