/*
 * Drives the application through start-up, play state, localisation, loading screens, exit
 * requests and shutdown, with the files and system services under the tests' control. The fixture
 * mounts a temporary folder in the pak layer, puts its own managers into the system object and
 * then calls Init, which leaves the intro on the menu stack. Tests that need other starting
 * conditions create a fresh application, which uses the same system object. Some tests change the
 * package descriptor, one object shared by the whole process, and put its values back at the end.
 */
#include "app/Application.h"

#include "Common/IGame.h"
#include "Common/TrophyManager.h"
#include "app/HotelPackage.h"
#include "engine/content/ResourceManager.h"
#include "engine/core/CommandManager.h"
#include "engine/core/GameDescriptor.h"
#include "engine/core/WinServices.h"
#include "engine/ui/CursorManager.h"
#include "menus/MenuBase.h"
#include "menus/MenuIds.h"
#include "menus/MenuManager.h"
#include "platform/ProcessLauncher.h"
#include "tests/engine/content/ContentTestSupport.h"

#include "GameProfileTestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Accepts every manifest, so the engine base's start-up runs through without real data.
class AcceptingResources : public Nimbo::ResourceManager
{
public:
    // Reports success without reading anything, so images exist only after a test calls the base
    // class's version by its qualified name, as DeclareCursors does.
    bool LoadManifest(const std::string&) override { return true; }
};

// A running game whose getters answer with empty pointers and whose only effect is to count
// suspensions. Tests hand it to the application to see how long it is held and when it is told to
// suspend.
class StubGame : public IGame
{
public:
    std::shared_ptr<TGameBase> GetGameScreen() override { return {}; }
    std::shared_ptr<TConfig> GetConfig() override { return {}; }
    std::shared_ptr<TCharacter> GetPlayer() override { return {}; }
    std::shared_ptr<TTutorial> GetTutorial() override { return {}; }
    std::shared_ptr<Nimbo::TCommandManager> GetCommandList() override { return {}; }
    std::shared_ptr<TElevator> GetElevator(int) override { return {}; }
    void RegisterRequest(const std::string&, const std::shared_ptr<TRequest>&) override {}
    void ReleaseObject(const std::shared_ptr<void>&) override {}
    void OnSuspend() override { ++suspends; }
    void Retry() override {}
    void AddPoints(int) override {}
    void AddStars(int) override {}
    int suspends = 0;
};

// The millisecond clock, the chosen language and the installed language pak under the test's control.
class FakeOs : public Nimbo::WinServices
{
public:
    // Returns whatever tick a test last stored, so elapsed time is exact and does not depend on
    // how fast the test runs.
    std::uint32_t GetTickMs() override { return tick; }
    std::string GetPakLanguage() override { return pakLanguage; }
    std::uint32_t tick = 0;
    std::string pakLanguage;
};

// A started application with a data folder mounted in the pak layer for cut-scene files.
class TApplicationTest : public Nimbo::Test::GameProfileTest
{
protected:
    void SetUp() override
    {
        // The base fixture goes first, because the system object and the application used below
        // come from it.
        GameProfileTest::SetUp();
        ASSERT_TRUE(Nimbo::PakFileSystemInit(nullptr));
        ASSERT_TRUE(Nimbo::PakMount(data.Path().string(), nullptr, false));
        // The services are swapped before Init, so that start-up already works with the objects
        // the tests later inspect.
        system->m_resourceManager = resources;
        system->m_renderer = renderer;
        system->m_cursorManager = cursors;
        system->m_osServices = os;
        // No frame runs before the tests: the intro, which ends at its first update without its layout, stays
        // open.
        ASSERT_TRUE(app->Init());
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the application goes down while the pak layer is still there,
        // and the base fixture comes last. Some tests have shut the application down already, so
        // Shutdown has to bear a second call.
        app->Shutdown();
        Nimbo::PakFileSystemShutdown();
        GameProfileTest::TearDown();
    }

    int TopMenu() const
    {
        // An empty stack gives a null entry, which is reported as ID_NONE so that a comparison
        // fails with a number instead of a crash.
        const MenuStackEntry* top = app->GetMenuManager()->GetTopEntry();
        return top ? top->number : ID_NONE;
    }
    // Declares the two cursor pictures; a path naming "missing" fails to load.
    void DeclareCursors(const std::string& gamePath, const std::string& handPath)
    {
        NimboTest::WriteFile(data.Path() / "cursors.xml",
                             "<ResourceManifest><Resources id=\"Init\"><Image id=\"IMAGE_GAME_CURSOR\" path=\"" +
                                 gamePath + "\"/><Image id=\"IMAGE_HAND_CURSOR\" path=\"" + handPath +
                                 "\"/></Resources></ResourceManifest>");
        // The qualified call gets round the override in AcceptingResources, which would return
        // true without declaring the two images. The bare file name is found through the folder
        // that SetUp mounted.
        ASSERT_TRUE(resources->Nimbo::ResourceManager::LoadManifest("cursors.xml"));
    }

    void PutCutscene(const std::string& name)
    {
        // The folder is already mounted when this runs, so the pak layer has to find files that
        // are added after the mount.
        NimboTest::WriteFile(data.Path() / "properties/cutscene" / name, "<x/>");
    }
    std::shared_ptr<TGameProfile> OpenGameProfile()
    {
        // Tests rely on the created profile also becoming the current one. A failed creation gives
        // null, which callers assert on before they use the result.
        auto profile = app->GetProfileManager()->CreateProfile(L"Ann");
        return profile ? profile->AsGameProfile() : nullptr;
    }

    NimboTest::TempDir data;
    std::shared_ptr<AcceptingResources> resources = std::make_shared<AcceptingResources>();
    std::shared_ptr<LoadingRenderer> renderer = std::make_shared<LoadingRenderer>();
    std::shared_ptr<Nimbo::ICursorManager> cursors = std::make_shared<Nimbo::ICursorManager>();
    std::shared_ptr<FakeOs> os = std::make_shared<FakeOs>();
};

TEST(TApplicationNames, LevelNamesHaveAtLeastTwoDigits)
{
    // Two digits are a minimum, not a limit: 7 is padded to 07, while 100 keeps its three digits.
    const std::pair<int, const char*> cases[] = {
        {0, "Level_00"}, {7, "Level_07"}, {12, "Level_12"}, {100, "Level_100"}};
    for (const auto& [level, name] : cases)
        EXPECT_EQ(TApplication::FormatLevelName(level), name) << level;
}

TEST_F(TApplicationTest, PlayStateStartsClearAndKeepsWhatItIsGiven)
{
    EXPECT_EQ(app->GetLevel(), 0);
    EXPECT_EQ(app->GetStage(), 0);
    EXPECT_FALSE(app->IsPlaySessionActive() || app->IsEndlessMode() || app->IsCutsceneShown() ||
                 app->GetLevelMapFlag());
    EXPECT_FALSE(app->GetCurrentGame());

    // The setters check no range: -4 and 99 come back as they were given. The limits in the next
    // test belong to the command line switches.
    app->SetLevel(-4);
    app->SetStage(99);
    app->SetPlaySessionActive(true);
    app->SetNextScreenId(0x10001);
    app->SetLevelMapFlag(true);
    EXPECT_EQ(app->GetLevel(), -4);
    EXPECT_EQ(app->GetStage(), 99);
    EXPECT_TRUE(app->IsPlaySessionActive());
    EXPECT_EQ(app->GetNextScreenId(), 0x10001);
    EXPECT_TRUE(app->GetLevelMapFlag());
}

TEST_F(TApplicationTest, LevelAndStageSwitchesChooseWhatTheTestScreenPlays)
{
    // A refused switch leaves the 0 that the loop sets before each row, so 0 stands for both
    // absent and refused. Level 4 and stage 9 pass, while 5 and 10 are refused. In the last row
    // the out-of-range 9 does not wipe out the 2 given before it.
    const struct
    {
        std::vector<const char*> args;
        int level, stage;
    } cases[] = {
        {{"murkwell", "-show_test_screen65537", "-level=3"}, 3, 0},
        {{"murkwell", "-level=4", "-stage=9"}, 4, 9},
        {{"murkwell", "-level=03", "-stage=1"}, 3, 1},
        {{"murkwell", "-level=0"}, 0, 0},
        // Only the map's levels and stages, as plain digits.
        {{"murkwell", "-level=5"}, 0, 0},
        {{"murkwell", "-level=-1"}, 0, 0},
        {{"murkwell", "-level=", "-stage=10"}, 0, 0},
        {{"murkwell", "-level=3x", "-stage= 2"}, 0, 0},
        {{"murkwell", "-level=100000000000000000003"}, 0, 0},
        {{"murkwell", "-level3", "-LEVEL=3"}, 0, 0},
        {{"murkwell", "-level=2", "-level=9"}, 2, 0},
    };
    for (const auto& c : cases) {
        // One application serves all the rows, so without this reset a value accepted in an
        // earlier row could be mistaken for the result of a refused one.
        app->SetLevel(0);
        app->SetStage(0);
        // Imitates the argument array of main. The entries point at string literals with const
        // cast away, so the parser must not write through them.
        std::vector<char*> argv;
        for (const char* a : c.args)
            argv.push_back(const_cast<char*>(a));
        EXPECT_TRUE(app->ParseArguments(static_cast<int>(argv.size()), argv.data()));
        const std::string label = c.args.back();
        EXPECT_EQ(app->GetLevel(), c.level) << label;
        EXPECT_EQ(app->GetStage(), c.stage) << label;
    }
    // The engine base still takes its own switches.
    EXPECT_EQ(app->GetTestScreenNumber(), 65537);
}

TEST_F(TApplicationTest, TheRunningGameIsHeldOnlyWeakly)
{
    auto game = std::make_shared<StubGame>();
    app->SetCurrentGame(game);
    EXPECT_EQ(app->GetCurrentGame(), game);
    // Drops the last strong reference. If the application held one of its own, the getter below
    // would still return the game.
    game.reset();
    EXPECT_FALSE(app->GetCurrentGame());
}

TEST_F(TApplicationTest, ExpertModeLivesInTheCurrentGameProfile)
{
    // With no profile open the value has nowhere to go, so it is dropped and reading it back gives
    // false.
    app->SetExpertMode(true);
    EXPECT_FALSE(app->IsExpertMode());

    auto profile = OpenGameProfile();
    ASSERT_TRUE(profile);
    // The true set before the profile existed was not kept for later: a new profile starts with
    // expert mode off.
    EXPECT_FALSE(app->IsExpertMode());
    app->SetExpertMode(true);
    EXPECT_TRUE(app->IsExpertMode());
    EXPECT_TRUE(profile->GetExpertMode());
}

TEST_F(TApplicationTest, CutsceneFilesOfTheCurrentStage)
{
    PutCutscene("Cutscene_03_01.xml");
    PutCutscene("PostCutscene_03_01.xml");
    // Level 3 and stage 1 are each padded to two digits, which gives the 03_01 in the file names.
    app->SetLevel(3);
    app->SetStage(1);
    // The getters answer with backslashes although the files were written with forward slashes, so
    // the existence check has to accept both separators.
    const std::string before = "properties\\cutscene\\Cutscene_03_01.xml";
    const std::string after = "properties\\cutscene\\PostCutscene_03_01.xml";

    // Without a current profile only the closing cut-scene is found.
    EXPECT_EQ(app->GetCutsceneFile(), "");
    EXPECT_EQ(app->GetPostCutsceneFile(), after);

    ASSERT_TRUE(OpenGameProfile());
    EXPECT_EQ(app->GetCutsceneFile(), before);

    struct Case
    {
        const char* what;
        int stage;
        bool endless, shown;
        std::string before, after;
    };
    const Case cases[] = {
        {"both files", 1, false, false, before, after},
        {"endless mode", 1, true, false, "", ""},
        {"already shown", 1, false, true, "", ""},
        {"no such files", 2, false, false, "", ""},
    };
    // Each row sets all three inputs, so nothing carries over from the row before. The profile
    // opened above stays current, which leaves the stage and the two flags as the possible reasons
    // for an empty answer.
    for (const Case& c : cases) {
        app->SetStage(c.stage);
        app->SetEndlessMode(c.endless);
        app->SetCutsceneShown(c.shown);
        EXPECT_EQ(app->GetCutsceneFile(), c.before) << c.what;
        EXPECT_EQ(app->GetPostCutsceneFile(), c.after) << c.what;
    }
}

TEST_F(TApplicationTest, StartUpCreatesAnEmptyTrophyList)
{
    auto trophies = app->GetTrophyManager();
    ASSERT_TRUE(trophies);
    EXPECT_TRUE(trophies->GetTrophies().empty());
    // The local pointer still keeps the list alive, so the empty answer below shows that the
    // application let go of its own reference.
    app->Shutdown();
    EXPECT_FALSE(app->GetTrophyManager());
}

TEST_F(TApplicationTest, PackageIdentity)
{
    EXPECT_EQ(app->GetCompanyName(), "Tessmark");
    EXPECT_EQ(app->GetProductName(), "Murkwell");
    EXPECT_EQ(app->GetCodeName(), "Vireo");
    EXPECT_EQ(app->GetDistributorProductId(), "K7742Q2R2");
    EXPECT_TRUE(app->StartsWindowed());
    // The first start is still full screen; windowed play is allowed afterwards.
    EXPECT_TRUE(app->StartsFullScreen());
    EXPECT_TRUE(app->AllowsScreenSaver());
    EXPECT_FALSE(app->PushesLoadingScreen());
    EXPECT_EQ(app->GetWidth(), 1024);
    EXPECT_EQ(app->GetHeight(), 768);
    EXPECT_EQ(app->GetProfileNameMaxLength(), 8);
    EXPECT_EQ(app->GetMainGameScreenId(), 0x10001);
    // The start text shows that the look-up really writes the empty version: the key counts as
    // found even though its text is empty.
    std::wstring version = L"unset";
    EXPECT_TRUE(app->GetLocalizedText("COMMON_VERSION_NUMBER", version));
    EXPECT_EQ(version, L"");
    std::string folder;
    app->GetAtlasFolder(folder);
    EXPECT_EQ(folder, "properties/atlases");
    app->GetAtlasTextureFolder(folder);
    EXPECT_EQ(folder, "properties/atlases/textures");
}

TEST_F(TApplicationTest, StartUpOwnsTheServicesAndOpensTheIntro)
{
    ASSERT_TRUE(app->GetMenuManager());
    EXPECT_TRUE(app->GetMenuManager()->IsEscapeKeyEnabled());
    ASSERT_TRUE(app->GetCommandList());
    ASSERT_TRUE(app->GetProfileManager());
    EXPECT_EQ(TopMenu(), ID_INTRO);

    // Timed commands are stepped by the application's frame.
    int runs = 0;
    // The command is due after 0.05 seconds. The first frame brings the time to 0.03, which is too
    // early, and the second to 0.06, which runs it once.
    app->GetCommandList()->Add([&runs] { ++runs; }, 0.0f, 0.05f);
    app->UpdateScreens(0.03f);
    EXPECT_EQ(runs, 0);
    app->UpdateScreens(0.03f);
    EXPECT_EQ(runs, 1);

    app->Shutdown();
    EXPECT_FALSE(app->GetMenuManager() || app->GetCommandList() || app->GetProfileManager());
    // After shutdown the frame runs only the screen stack.
    app->UpdateScreens(0.016f);
}

TEST_F(TApplicationTest, AFrameBeforeStartUpRunsOnlyTheScreenStack)
{
    // Created but not initialised, so the frame below has to cope with a missing menu manager and
    // a missing command list.
    auto fresh = TApplication::Create();
    ASSERT_TRUE(fresh);
    EXPECT_FALSE(fresh->GetMenuManager() || fresh->GetCommandList());
    fresh->UpdateScreens(0.016f);
}

TEST_F(TApplicationTest, SecondsSinceStartCountFromSetUp)
{
    // The second pair crosses the end of the 32-bit counter. Unsigned subtraction still gives
    // 0x100 - 0xFFFFFF00 = 0x200, which is 512 ms or 0.512 s; the first pair gives 2500 ms.
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {{5000, 7500}, {0xFFFFFF00u, 0x100u}};
    const float expected[] = {2.5f, 0.512f};
    for (std::size_t i = 0; i < 2; ++i) {
        // The tick has to be in place before Create, because the application takes its starting
        // time there, without waiting for Init.
        os->tick = cases[i].first;
        auto fresh = TApplication::Create();
        ASSERT_TRUE(fresh);
        os->tick = cases[i].second;
        EXPECT_FLOAT_EQ(fresh->GetSecondsSinceStart(), expected[i]) << i;
    }
}

TEST_F(TApplicationTest, LinkTextsAndTheAnalyticsKey)
{
    // Keys missing from the tables give themselves as links and no analytics key.
    EXPECT_EQ(app->GetMoreGamesUrl(), "URL_MORE_GAMES");
    EXPECT_EQ(app->GetExtrasUrl(), "URL_EXTRAS");
    EXPECT_EQ(app->GetRateMyAppUrl(), "URL_RATE_MY_APP");
    EXPECT_EQ(app->GetAnalyticsKey(), "");

    // The link comes back as UTF-8, so the single wide character U+00E9 turns into the two bytes
    // C3 A9.
    app->AddLocalizedText("URL_EXTRAS", L"https://example.org/extras/\u00e9t\u00e9");
    EXPECT_EQ(app->GetExtrasUrl(), "https://example.org/extras/\xc3\xa9t\xc3\xa9");
    const std::pair<const wchar_t*, const char*> keys[] = {
        {L"FLURRY_KEY", ""}, {L"FLURRY_KEY_NOT_SET", ""}, {L"FLURRY_KE", "FLURRY_KE"}, {L"AB12CD", "AB12CD"}};
    // Each round replaces the text stored under the same key. The key's own name, alone or with a
    // suffix, counts as not set, while FLURRY_KE, one letter shorter, is taken as a real key.
    for (const auto& [text, key] : keys) {
        app->AddLocalizedText("FLURRY_KEY", text);
        EXPECT_EQ(app->GetAnalyticsKey(), key);
    }
}

TEST_F(TApplicationTest, TextTablesAreLookedForWhereTheirGroupsSay)
{
    // Every group has its file in the folder and at the root, each also per language; each file holds one key
    // that names it.
    std::vector<std::string> files;
    for (const char* group : {"Text", "TextPlatformSpecific", "Url", "TextCredits"})
        for (const char* folder : {"properties/localized/", ""})
            for (const char* language : {"", "_de"})
                files.push_back(std::string(folder) + group + language + ".xml");
    for (const std::string& file : files)
        NimboTest::WriteFile(data.Path() / file,
                             "<Dataroot><Row><Id>" + file + "</Id><String>x</String></Row></Dataroot>");

    // A reference to the shared descriptor, not a copy: the loop changes the folder in place, and
    // the old value is kept so that later tests see it again.
    GameDescriptor& descriptor = HotelPackageDescriptor();
    const std::string keptFolder = descriptor.localisationFolder;
    struct Case
    {
        const char *what, *stored, *pak, *folder;
        std::set<std::string> loaded;
    };
    // Nine of the 16 files. Text and TextPlatformSpecific load from the folder and the root but
    // without their German forms, Url loads from both places with them, and TextCredits comes from
    // the folder alone.
    const std::set<std::string> german = {"properties/localized/Text.xml",
                                          "Text.xml",
                                          "properties/localized/TextPlatformSpecific.xml",
                                          "TextPlatformSpecific.xml",
                                          "properties/localized/Url.xml",
                                          "properties/localized/Url_de.xml",
                                          "Url.xml",
                                          "Url_de.xml",
                                          "properties/localized/TextCredits.xml"};
    std::set<std::string> noLanguage = german;
    noLanguage.erase("properties/localized/Url_de.xml");
    noLanguage.erase("Url_de.xml");
    // In the first row the pak names en, for which no file exists; if it won over the stored
    // choice, the two German Url files would be missing from the result. The last row expects the
    // same files after separators are normalised and the missing one is added.
    const Case cases[] = {
        {"chosen language", "de", "en", "properties/localized/", german},
        {"language of the pak", "", "de", "properties/localized/", german},
        {"no language", "", "", "properties/localized/", noLanguage},
        {"backslashes, no trailing separator", "de", "", "properties\\localized", german},
    };
    for (const Case& c : cases) {
        os->SetStoredText(c.stored);
        os->pakLanguage = c.pak;
        descriptor.localisationFolder = c.folder;
        // A fresh application per row, since texts loaded for an earlier row would otherwise still
        // be found.
        auto fresh = TApplication::Create();
        fresh->LoadLocalization();
        std::set<std::string> loaded;
        std::wstring text;
        // A file's own path is the key stored in it, so finding the path as a text proves that
        // this file was read.
        for (const std::string& file : files)
            if (fresh->LookupLocalizedText(file, text))
                loaded.insert(file);
        EXPECT_EQ(loaded, c.loaded) << c.what;
    }
    descriptor.localisationFolder = keptFolder;
}

TEST_F(TApplicationTest, TheLoadingScreenHandsOverToTheCursorsAfterTheFirstLoad)
{
    // The images are declared before the load starts, but the cursors must stay unset until it
    // ends.
    DeclareCursors("cursor_game", "cursor_hand");
    auto screen = app->BeginLoadingScreen(true);
    EXPECT_TRUE(app->IsLoadingScreenOpen());
    EXPECT_EQ(TopMenu(), ID_LOADING);
    // The dialog is not in the widget tree yet, so it has no parent: the stack keeps the dialog itself.
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen, app->GetMenuManager()->GetTopScreen());
    EXPECT_EQ(cursors->GetCursorImage(0), nullptr);

    // The player cannot be asked to quit while the game's data still loads.
    app->RequestExit();
    EXPECT_EQ(TopMenu(), ID_LOADING);

    // Closing the screen uncovers the intro again. Because the load was begun as the first one,
    // this is also the moment when the declared images become cursors: index 0 is the game picture
    // and index 1 the hand.
    app->EndLoadingScreen();
    EXPECT_FALSE(app->IsLoadingScreenOpen());
    EXPECT_EQ(TopMenu(), ID_INTRO);
    ASSERT_NE(cursors->GetCursorImage(0), nullptr);
    EXPECT_EQ(cursors->GetCursorImage(0), resources->GetImagePtr("IMAGE_GAME_CURSOR"));
    EXPECT_EQ(cursors->GetCursorImage(1), resources->GetImagePtr("IMAGE_HAND_CURSOR"));

    app->RequestExit();
    EXPECT_EQ(TopMenu(), ID_EXIT_DIALOG);
    // The exit dialog is already open, so a second request adds nothing: the stack stays at two
    // entries, the intro and the dialog. The application quits on neither request, as the player
    // has not confirmed.
    app->RequestExitByCommand();
    EXPECT_EQ(app->GetMenuManager()->GetStack().size(), 2u);
    EXPECT_FALSE(app->IsQuitting());
}

TEST_F(TApplicationTest, TheEndOfALoadClosesItsOwnLoadingScreenOnly)
{
    auto menus = app->GetMenuManager();
    // A dialog opened above the loading screen while the groups load stays open when the load ends.
    app->BeginLoadingScreen(false);
    // Keeps the screen itself, so that the loop below can search the whole stack for it once it is
    // no longer on top.
    auto loading = menus->GetTopScreen();
    menus->ShowDialog(ID_CONFIRM_DIALOG);
    auto confirm = menus->GetTopScreen();
    app->EndLoadingScreen();
    EXPECT_EQ(TopMenu(), ID_CONFIRM_DIALOG);
    EXPECT_EQ(menus->GetTopScreen(), confirm);
    for (const MenuStackEntry& entry : menus->GetStack())
        EXPECT_NE(entry.screen, loading) << "the loading screen is closed";
    EXPECT_FALSE(app->IsLoadingScreenOpen());

    // A loading screen that was closed during the load leaves the screens that followed it alone.
    menus->ShowDialog(ID_BACK);
    ASSERT_EQ(TopMenu(), ID_INTRO);
    app->BeginLoadingScreen(false);
    // This time ID_BACK takes away the loading screen itself, and the confirm dialog then lies
    // directly on the intro. If ending the load simply closed the top screen, it would close that
    // dialog.
    menus->ShowDialog(ID_BACK);
    menus->ShowDialog(ID_CONFIRM_DIALOG);
    const size_t depth = menus->GetStack().size();
    app->EndLoadingScreen();
    EXPECT_EQ(TopMenu(), ID_CONFIRM_DIALOG);
    EXPECT_EQ(menus->GetStack().size(), depth);
}

TEST_F(TApplicationTest, CursorsAreSetOnlyAfterTheFirstLoadAndOnlyFromPicturesThatLoad)
{
    struct Case
    {
        const char* what;
        bool firstLoad, declared;
        const char* handPath;
        bool gameSet, handSet;
    };
    const Case cases[] = {
        {"a later load", false, true, "cursor_hand", false, false},
        {"no cursor pictures declared", true, false, "", false, false},
        {"hand picture missing", true, true, "missing_hand", true, false},
    };
    for (const Case& c : cases) {
        // New managers for each row keep cursors and images of an earlier row out of the result.
        // They are swapped in after Init, so the application has to ask the system object for them
        // at the time of use.
        cursors = std::make_shared<Nimbo::ICursorManager>();
        system->m_cursorManager = cursors;
        resources = std::make_shared<AcceptingResources>();
        system->m_resourceManager = resources;
        if (c.declared)
            DeclareCursors("cursor_game", c.handPath);
        app->BeginLoadingScreen(c.firstLoad);
        app->EndLoadingScreen();
        // Whatever happens to the cursors, the loading screen has to close and leave the intro on
        // top.
        EXPECT_EQ(TopMenu(), ID_INTRO) << c.what;
        EXPECT_EQ(cursors->GetCursorImage(0) != nullptr, c.gameSet) << c.what;
        EXPECT_EQ(cursors->GetCursorImage(1) != nullptr, c.handSet) << c.what;
    }
}

TEST_F(TApplicationTest, WithoutExitConfirmationTheGameQuitsAtOnce)
{
    GameDescriptor& descriptor = HotelPackageDescriptor();
    descriptor.confirmExit = false;
    for (bool loading : {false, true}) {
        // A separate application for each round, so the quitting state of the first cannot pass
        // for the result of the second.
        auto fresh = TApplication::Create();
        if (loading)
            fresh->BeginLoadingScreen(true);
        // With confirmation switched off the request takes effect even during the first load,
        // whereas with confirmation it is ignored for as long as that load lasts.
        fresh->RequestExit();
        EXPECT_TRUE(fresh->IsQuitting()) << loading;
    }
    descriptor.confirmExit = true;
}

TEST_F(TApplicationTest, TheRunningGameIsSuspendedWithTheInputAndStopsThePeriodicTimer)
{
    EXPECT_TRUE(app->IsPeriodicTimerEnabled());
    // No game is set yet, so this call must pass without one. The count of 1 at the end therefore
    // comes from the second call alone.
    app->OnSuspendInput();
    auto game = std::make_shared<StubGame>();
    app->SetCurrentGame(game);
    EXPECT_FALSE(app->IsPeriodicTimerEnabled());
    app->OnSuspendInput();
    EXPECT_EQ(game->suspends, 1);
}

TEST_F(TApplicationTest, TheRatingOfferNeedsAGameProfileAndOpensTheRatingPage)
{
    Nimbo::Platform::FakeLauncher launcher;
    // From here on, launches are recorded in the fake instead of being started.
    Nimbo::Platform::SetSystemLauncher(&launcher);
    // Without a profile nothing is launched, so the list has to be empty before the real offer is
    // made.
    app->OfferRatingHook();
    EXPECT_TRUE(launcher.runs.empty());

    auto profile = OpenGameProfile();
    ASSERT_TRUE(profile);
    app->AddLocalizedText("URL_RATE_MY_APP", L"https://example.org/rate");
    app->OfferRating();
    // The offer is remembered in the profile as stage 2, in addition to the page being opened.
    EXPECT_EQ(profile->GetInt("RateMyAppStage", 0), 2);
    ASSERT_EQ(launcher.runs.size(), 1u);
    EXPECT_EQ(launcher.runs[0].arguments, (std::vector<std::string>{"xdg-open", "https://example.org/rate"}));
    // The launcher is a local object, so the global pointer to it has to be cleared before the
    // test returns.
    Nimbo::Platform::SetSystemLauncher(nullptr);
}

// Records the manifests it is asked for and fails the one named; the application's start then ends with the
// corrupted-data message, which the main loop shows before the process ends with 1.
class FailingManifests : public Nimbo::ResourceManager
{
public:
    bool LoadManifest(const std::string& path) override
    {
        // Recorded before the answer is given, so a refused path appears in the list too. An empty
        // failing name matches none of the manifests and lets all of them through.
        read.push_back(path);
        return path != failing;
    }
    std::vector<std::string> read;
    std::string failing;
};

TEST_F(TApplicationTest, TheThreeManifestsAreReadInOrderAndABrokenOneEndsTheStart)
{
    const std::string names[] = {"properties/ResourceManifest.xml", "properties/ResourceManifest_fonts.xml",
                                 "properties/ResourceManifest_platform_images.xml"};
    // Two rounds: the empty name refuses nothing and expects all three paths, and the second
    // refuses the fonts manifest in the middle, which shows that the start stops there.
    for (const std::string& failing : {std::string(), names[1]}) {
        auto manifests = std::make_shared<FailingManifests>();
        manifests->failing = failing;
        system->m_resourceManager = manifests;
        auto fresh = TApplication::Create();
        if (failing.empty()) {
            EXPECT_NO_THROW(fresh->Init());
            EXPECT_EQ(manifests->read, std::vector<std::string>(std::begin(names), std::end(names)));
        } else {
            try {
                fresh->Init();
                // Reached only when Init returns normally, which would mean that the refused
                // manifest went unnoticed.
                ADD_FAILURE() << "the start went on";
            } catch (const std::exception& error) {
                EXPECT_STREQ(error.what(), "Game data files were corrupted. Please reinstall the game.");
            }
            // The range covers the first two names: the refused manifest was asked for, the third
            // was not.
            EXPECT_EQ(manifests->read, std::vector<std::string>(names, names + 2));
        }
        // Also runs after the start that threw, so Shutdown has to work on an application that is
        // only partly set up.
        fresh->Shutdown();
    }
}

} // namespace
