/*
 * Follows the base game screen from creation to destruction: loading a level under a stage mask,
 * starting and stopping particles by name, counting running time, answering Escape and saving the
 * profile. The first fixture writes small levels to a temporary folder and loads them through a
 * screen, with no menus involved. The second runs the application with its menu manager, for
 * behaviour that depends on the screen stack or on a stored profile. Both install a resource
 * manager that knows one particle id, so pointer comparisons show whether a clip's own system or a
 * new one was fired.
 */
#include "Common/GameBase.h"

#include "Renderer/Graphics.h"
#include "app/Config.h"
#include "app/GameRecords.h"
#include "app/ProfileManager.h"
#include "engine/content/Clip.h"
#include "engine/content/ParticleControler.h"
#include "engine/content/PfxParticleManager.h"
#include "engine/content/PfxParticleSystem.h"
#include "engine/content/ResourceManager.h"
#include "engine/core/NimboVector2.h"
#include "menus/MenuIds.h"

#include "tests/Common/FakeGame.h"
#include "tests/app/GameProfileTestSupport.h"
#include "tests/engine/core/PakTestSupport.h"
#include "tests/menus/MenuTestSupport.h"

#include <gtest/gtest.h>

using NimboTest::SceneGameScreen;

namespace {

// Knows one particle resource and makes a fresh, named system for every request.
class ParticleResources : public Nimbo::ResourceManager
{
public:
    // Reports success without reading anything, so these tests need no resource manifest.
    bool LoadManifest(const std::string&) override { return true; }
    std::shared_ptr<Pfx::pfxParticleSystem> GetParticleSystem(const std::string& id) override
    {
        // Nothing is cached: two clips with the same Path get two different systems, and the
        // pointer comparisons below depend on that.
        return CreateParticleSystem(id);
    }
    std::shared_ptr<Pfx::pfxParticleSystem> CreateParticleSystem(const std::string& id) override
    {
        // Any other id gives an empty pointer, so a name such as "Nothing" cannot become a system
        // by way of the resources.
        if (id != "PARTICLE_SPARKLE")
            return {};
        auto system = std::make_shared<Pfx::pfxParticleSystem>();
        system->SetName("made");
        return system;
    }
};

class TGameBaseTest : public Nimbo::Test::GameProfileTest
{
protected:
    void SetUp() override
    {
        GameProfileTest::SetUp();
        // Has to be in place before a level is loaded, because particle clips get their systems
        // while the scene is being built.
        system->m_resourceManager = resources;
        ASSERT_TRUE(Nimbo::PakFileSystemInit(nullptr));
        // The folder is mounted while still empty. ScreenOn writes its level there later, and the
        // load has to find it.
        ASSERT_TRUE(Nimbo::PakMount(data.Path().string(), nullptr, true));
        ASSERT_TRUE(Nimbo::PakMount(std::string(NIMBO_SOURCE_DIR) + "/data", nullptr, true));
    }
    void TearDown() override
    {
        // Ends the file system before the base class cleans up, so the next test can initialise it
        // and mount its own folder. The member data is still alive here, since gtest destroys the
        // fixture after TearDown.
        Nimbo::PakFileSystemShutdown();
        GameProfileTest::TearDown();
    }

    // Wraps the given clips in a minimal scene file and loads it. The file name is fixed, so a
    // second call overwrites the first level on disk, while a screen loaded earlier keeps the
    // scene it already has.
    std::shared_ptr<SceneGameScreen> ScreenOn(const std::string& root)
    {
        NimboTest::WriteFile(data.Path() / "properties/level/Level_90.xml",
                             "<scene>\n<variables>\n</variables>\n<root>\n" + root + "\n</root>\n</scene>\n");
        auto screen = SceneGameScreen::Make(app, "Level_90");
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and so
        // fit only void functions.
        EXPECT_TRUE(screen && screen->levelLoaded);
        return screen;
    }
    // Gives null both for content of another type and for no content, so callers can use the
    // result as a test for a particle clip.
    std::shared_ptr<Pfx::pfxParticleSystem> ClipSystem(const TGameBase& screen, const std::string& path)
    {
        auto content = std::dynamic_pointer_cast<Nimbo::TParticleControler>(screen.GetScene()->FindClipContent(path));
        return content ? content->GetSystem() : nullptr;
    }

    NimboTest::TempDir data;
    std::shared_ptr<ParticleResources> resources = std::make_shared<ParticleResources>();
};

TEST_F(TGameBaseTest, TheDemoLevelLoadsUnderTheStageMaskWithItsParticleClipsInTheScreensManager)
{
    // Stage 1 of the hotel: only the clips of group bit 1 belong to it.
    auto screen = SceneGameScreen::Make(app, "Level_00", 1u << 1);
    ASSERT_TRUE(screen && screen->levelLoaded);
    auto scene = screen->GetScene();
    EXPECT_EQ(scene->GetVariantMask(), 2u);
    EXPECT_EQ(scene->GetParticleManager(), screen->GetParticleManager());
    // Both banners are found in the scene whatever the mask is. What separates them is whether
    // they share a bit with mask 2, which is 1 << 1.
    EXPECT_EQ(scene->FindClip("_root.StageOneBanner")->GetVariantMask() & scene->GetVariantMask(), 0u);
    EXPECT_NE(scene->FindClip("_root.StageTwoBanner")->GetVariantMask() & scene->GetVariantMask(), 0u);
    // Particle clips are made only in a scene that has a particle manager when it loads.
    EXPECT_TRUE(ClipSystem(*screen, "_root.Sparkle"));
    // A clip nested inside another gets its system in the same way as one directly under the root.
    EXPECT_TRUE(ClipSystem(*screen, "_root.Effects.Glow"));

    // A missing level file leaves the screen with an empty scene.
    auto missing = SceneGameScreen::Make(app, "Level_77");
    // Creation itself succeeds even without the file, so callers have to look at levelLoaded and
    // not only at the pointer.
    ASSERT_TRUE(missing);
    EXPECT_FALSE(missing->levelLoaded);
}

TEST_F(TGameBaseTest, ParticlesStartFromARootClipAScenePathOrAResource)
{
    auto screen = ScreenOn(R"x(
        <particle name="Sparkle" Path="PARTICLE_SPARKLE"/>
        <clip name="Effects"><particle name="Glow" Path="PARTICLE_SPARKLE"/></clip>
        <particle name="PARTICLE_SPARKLE" Path="PARTICLE_SPARKLE"/>
        <clip name="Plain"/>)x");
    auto manager = screen->GetParticleManager();
    ASSERT_TRUE(manager);

    // The names cover a root clip, a path below the root and a full path. In the fourth row the
    // name is both a clip and a resource id, and the clip's own system has to win. "Plain" exists
    // but has no particles, and it is no resource id either.
    const struct
    {
        const char* name;
        const char* clip; // whose system is fired; null for a new system from the resource
        bool starts;
    } cases[] = {{"Sparkle", "_root.Sparkle", true},
                 {"Effects.Glow", "_root.Effects.Glow", true},
                 {"_root.Effects.Glow", "_root.Effects.Glow", true},
                 {"PARTICLE_SPARKLE", "_root.PARTICLE_SPARKLE", true},
                 {"Plain", nullptr, false},
                 {"Nothing", nullptr, false},
                 {"", nullptr, false}};
    for (const auto& c : cases) {
        // Empties the manager so that each row counts only its own start and finds its system at
        // index 0.
        manager->KillAll();
        screen->StartParticleByName(c.name, 30.0f, 40.0f);
        ASSERT_EQ(manager->GetCount(), c.starts ? 1 : 0) << c.name;
        if (c.clip) {
            EXPECT_EQ(manager->GetSystem(0), ClipSystem(*screen, c.clip)) << c.name;
        }
    }

    // A resource id with no clip of that name gives a new system, fired where it was asked.
    auto other = ScreenOn("<clip name=\"Plain\"/>");
    // This level has no particle clip at all, so the name can only be resolved as a resource id.
    other->StartParticleByNameAtPoint("PARTICLE_SPARKLE", Nimbo::NimboVector2(30.0f, 40.0f));
    auto made = other->GetParticleManager()->GetSystem(0);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->GetName(), "made");
    EXPECT_EQ(made->GetTransform().GetTranslation().x, 30.0f);
    EXPECT_EQ(made->GetTransform().GetTranslation().y, 40.0f);
    // Another scene's clips can be fired into this screen's manager.
    other->StartParticle(screen->GetScene(), "Sparkle", 0.0f, 0.0f);
    // Index 1, because the system made from the resource above is still held at index 0.
    EXPECT_EQ(other->GetParticleManager()->GetSystem(1), ClipSystem(*screen, "_root.Sparkle"));
}

TEST_F(TGameBaseTest, StoppingEndsTheEmissionOfTheClipsSystemOnly)
{
    auto screen = ScreenOn(R"x(
        <particle name="Once" Path="PARTICLE_SPARKLE"/>
        <particle name="Endless" Path="PARTICLE_SPARKLE" bInfinite="true"/>
        <clip name="Plain"/>)x");
    auto once = ClipSystem(*screen, "_root.Once");
    auto endless = ClipSystem(*screen, "_root.Endless");
    ASSERT_TRUE(once && endless);
    // Fired on the systems directly, so the test covers stopping without depending on how the
    // screen starts particles.
    once->Fire();
    endless->Fire();

    screen->StopParticleByName("_root.Once");
    // The stop is read from the age for the finite system and from IsFinished for the endless one.
    // The endless system is checked in between, before its own stop, to show that the first call
    // left it alone.
    EXPECT_EQ(once->GetAge(), -2.0f);
    EXPECT_FALSE(endless->IsFinished());
    screen->StopParticleByName("_root.Endless");
    EXPECT_TRUE(endless->IsFinished());

    // Names without a particle system stop nothing.
    for (const char* path : {"_root.Plain", "_root.Missing", "Once", ""})
        screen->StopParticleByName(path);
    // A null scene has to be accepted as well; returning normally is all that is asked here.
    screen->StopParticle(nullptr, "_root.Once");
}

TEST_F(TGameBaseTest, AScreenThatWasNeverLoadedRunsWithoutParticles)
{
    // With an empty level name no scene is loaded, and the calls below have to cope with having no
    // particle manager.
    auto screen = TGameBase::CreateScreen(app, "");
    ASSERT_TRUE(screen);
    EXPECT_FALSE(screen->GetParticleManager());
    EXPECT_EQ(screen->GetRunningTime(), 0.0f);
    screen->Update(0.25f);
    screen->Update(0.5f);
    // Time runs without a scene too: 0.25 + 0.5 = 0.75.
    EXPECT_FLOAT_EQ(screen->GetRunningTime(), 0.75f);
    screen->StartParticleByName("PARTICLE_SPARKLE", 1.0f, 2.0f);
    screen->StopParticleByName("_root.Anything");
    Nimbo::Graphics graphics;
    screen->Draw(graphics);
    // Asking for a particle must not create a manager on demand.
    EXPECT_FALSE(screen->GetParticleManager());
}

TEST_F(TGameBaseTest, RunningTimeCountsUpdatedFramesAndTheManagerAdvancesWithTheScreen)
{
    auto screen = ScreenOn("<clip name=\"Plain\"/>");
    EXPECT_EQ(screen->GetRunningTime(), 0.0f);
    // A system without a lifetime is spent at its first step; the manager's update then drops it.
    screen->StartParticleByName("PARTICLE_SPARKLE", 0.0f, 0.0f);
    // Checked before the first Update, since that step would already remove the system.
    ASSERT_EQ(screen->GetParticleManager()->GetCount(), 1);
    for (int i = 0; i < 10; ++i)
        screen->Update(0.1f);
    // Ten steps of 0.1 add up to 1.0 only within float rounding, hence the tolerance.
    EXPECT_NEAR(screen->GetRunningTime(), 1.0f, 1e-5f);
    EXPECT_EQ(screen->GetParticleManager()->GetCount(), 0);
}

// The running application with its menu manager; the demo data beside the test's own folder.
class TGameBaseMenuTest : public MenuTest::MenuFixture
{
protected:
    void SetUp() override
    {
        MenuFixture::SetUp();
        // There is no init here as in the other fixture, so this mount has to come after the base
        // SetUp.
        ASSERT_TRUE(Nimbo::PakMount(std::string(NIMBO_SOURCE_DIR) + "/data", nullptr, true));
        // The demo level's particle clips need their resource.
        system->m_resourceManager = std::make_shared<ParticleResources>();
    }
};

TEST_F(TGameBaseMenuTest, TheHotelScreenShowsTheCurrentLevelAndEscapeOpensOneInGameMenu)
{
    // The stage is chosen before the switch because the level is loaded with its mask: stage 1
    // gives 1 << 1 = 2, the value checked below.
    app->SetStage(1);
    menus->SwitchTo(ID_HOTEL_GAME);
    Frame();
    PassBriefing();
    auto screen = menus->GetTopScreenAs<TGameBase>();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->GetLevelName(), "Level_00");
    // Loaded when it reached the screen stack, with the stage's clips only.
    ASSERT_TRUE(screen->GetScene()->FindClip("_root.StageTwoBanner"));
    EXPECT_EQ(screen->GetScene()->GetVariantMask(), 2u);
    EXPECT_TRUE(screen->GetParticleManager());
    // Until the hotel level exists, a stand-in reads the level's configuration and is the application's game.
    auto game = app->GetCurrentGame();
    ASSERT_TRUE(game);
    EXPECT_EQ(game->GetGameScreen(), screen);
    ASSERT_TRUE(game->GetConfig());
    EXPECT_EQ(game->GetConfig()->GetLevelMap().size(), 11u) << "ten stages and the endless one";
    EXPECT_TRUE(game->GetConfig()->FindCharacterConfig("Player"));

    // The steps act on one screen and build on each other, so their order matters. Escape (27)
    // does nothing while disabled, Enter (13) does nothing even when enabled, and the third step
    // opens the menu that the fourth must not open again.
    const struct
    {
        bool enabled;
        int key;
        std::vector<int> stack;
    } steps[] = {{false, 27, {ID_HOTEL_GAME}},
                 {true, 13, {ID_HOTEL_GAME}},
                 {true, 27, {ID_HOTEL_GAME, ID_IN_GAME}},
                 // The menu is on top now: a second Escape reaching the game screen stacks nothing.
                 {true, 27, {ID_HOTEL_GAME, ID_IN_GAME}}};
    for (const auto& step : steps) {
        menus->SetEscapeKeyEnabled(step.enabled);
        // The key goes straight to the game screen, so the last step reaches it even though the
        // menu lies on top.
        screen->OnKeyDown(step.key);
        // The stack is compared only after a frame has run, which gives a requested menu the
        // chance to arrive.
        Frame();
        EXPECT_EQ(Numbers(), step.stack) << step.enabled << " " << step.key;
    }
}

TEST_F(TGameBaseMenuTest, TheCurrentProfileIsSavedWhenTheScreenGoes)
{
    auto profile = app->GetProfileManager()->CreateProfile(L"Ann");
    ASSERT_TRUE(profile);
    const std::string file = manager->GetProfileBaseName(profile->GetId()) + ".xml";
    auto screen = TGameBase::CreateScreen(app, "");
    profile->AsGameProfile()->SetInt("Coins", 42);
    // The new value exists only in memory so far; the file must not contain it before the screen
    // goes.
    EXPECT_EQ(Stored(file, "Coins"), L"<missing>");
    // Drops the test's reference, and the save is expected as part of the screen's destruction.
    screen.reset();
    EXPECT_EQ(Stored(file, "Coins"), L"42");
}

TEST_F(TGameBaseMenuTest, WithoutACurrentProfileNothingIsSaved)
{
    auto profile = app->GetProfileManager()->CreateProfile(L"Ann");
    ASSERT_TRUE(profile);
    const std::string file = manager->GetProfileBaseName(profile->GetId()) + ".xml";
    // Closed before the file is read, so anything written by closing is already part of the bytes
    // compared later.
    app->GetProfileManager()->CloseCurrentProfile();
    ASSERT_FALSE(app->GetProfileManager()->GetCurrentProfile());
    const std::string before = ReadBytes(file);
    // Guards the comparison below, which would also hold for two failed, empty reads.
    ASSERT_FALSE(before.empty());

    auto screen = TGameBase::CreateScreen(app, "");
    screen.reset();
    EXPECT_EQ(ReadBytes(file), before);
    EXPECT_FALSE(app->GetProfileManager()->GetCurrentProfile());
}

} // namespace
