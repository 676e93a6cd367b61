#include "app/Application.h"

#include "Common/IGame.h"
#include "Common/TrophyManager.h"
#include "engine/content/ResourceManager.h"

#include "GameProfileTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Accepts every manifest, so the engine base's start-up runs through without real data.
class AcceptingResources : public Nimbo::ResourceManager
{
public:
    bool LoadManifest(const std::string&) override { return true; }
};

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
    void OnSuspend() override {}
    void Retry() override {}
    void AddPoints(int) override {}
    void AddStars(int) override {}
};

// A started application with a data folder mounted in the pak layer for cut-scene files.
class TApplicationTest : public Nimbo::Test::GameProfileTest
{
protected:
    void SetUp() override
    {
        GameProfileTest::SetUp();
        ASSERT_TRUE(Nimbo::PakFileSystemInit(nullptr));
        ASSERT_TRUE(Nimbo::PakMount(data.Path().string(), nullptr, false));
        system->m_resourceManager = std::make_shared<AcceptingResources>();
        ASSERT_TRUE(app->Init());
    }
    void TearDown() override
    {
        app->Shutdown();
        Nimbo::PakFileSystemShutdown();
        GameProfileTest::TearDown();
    }

    void PutCutscene(const std::string& name)
    {
        NimboTest::WriteFile(data.Path() / "properties/cutscene" / name, "<x/>");
    }
    std::shared_ptr<TGameProfile> OpenGameProfile()
    {
        auto profile = app->GetProfileManager()->CreateProfile(L"Ann");
        return profile ? profile->AsGameProfile() : nullptr;
    }

    NimboTest::TempDir data;
};

TEST(TApplicationNames, LevelNamesHaveAtLeastTwoDigits)
{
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

TEST_F(TApplicationTest, TheRunningGameIsHeldOnlyWeakly)
{
    auto game = std::make_shared<StubGame>();
    app->SetCurrentGame(game);
    EXPECT_EQ(app->GetCurrentGame(), game);
    game.reset();
    EXPECT_FALSE(app->GetCurrentGame());
}

TEST_F(TApplicationTest, ExpertModeLivesInTheCurrentGameProfile)
{
    app->SetExpertMode(true);
    EXPECT_FALSE(app->IsExpertMode());

    auto profile = OpenGameProfile();
    ASSERT_TRUE(profile);
    EXPECT_FALSE(app->IsExpertMode());
    app->SetExpertMode(true);
    EXPECT_TRUE(app->IsExpertMode());
    EXPECT_TRUE(profile->GetExpertMode());
}

TEST_F(TApplicationTest, CutsceneFilesOfTheCurrentStage)
{
    PutCutscene("Cutscene_03_01.xml");
    PutCutscene("PostCutscene_03_01.xml");
    app->SetLevel(3);
    app->SetStage(1);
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
    app->Shutdown();
    EXPECT_FALSE(app->GetTrophyManager());
}

} // namespace
