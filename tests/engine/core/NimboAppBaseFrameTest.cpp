/*
 * Checks the frame cycle of the application base: time steps, frame rate, posted calls, resource
 * loads, quitting and the order of drawing. The fixture puts fakes for the clock, the renderer and
 * the resource manager into a TestSystem, and the application created afterwards works with them.
 * A test sets fields on a fake, calls Update, Draw or a load, and then compares the application's
 * state or the calls that the renderer recorded. The fakes live for a whole test, so a test that
 * starts several applications has to set back whatever must not reach the next one.
 */
#include "engine/core/NimboAppBase.h"

#include "Renderer/RecordingRenderer.h"
#include "IdleMainLoop.h"
#include "TestApplication.h"
#include "TestSystem.h"
#include "engine/content/ResourceManager.h"
#include "engine/core/WinServices.h"
#include "engine/ui/Widget.h"
#include "engine/ui/ZoomManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace {
// The millisecond clock and the screen size under the test's control.
class FakeOs : public Nimbo::WinServices
{
public:
    std::uint32_t GetTickMs() override { return tick; }
    int GetScreenWidth() override { return screenWidth; }
    int GetScreenHeight() override { return screenHeight; }
    void BeginTimerPeriod() override {}
    void EndTimerPeriod() override {}

    std::uint32_t tick = 0;
    int screenWidth = 1024;
    int screenHeight = 768;
};

// Records the frame structure as well as the draws, and can offer render targets.
class FrameRenderer : public RecordingRenderer
{
public:
    bool BeginFrame() override
    {
        Add("begin");
        return true;
    }
    bool EndFrame() override
    {
        Add("end");
        return true;
    }
    void ClearColorBuffer() override { Add("clear"); }
    bool SetRenderTarget(Nimbo::Image* target) override
    {
        // The text tells a target from null but not one target from another, so a test sees the
        // switch and its place in the frame, not which image was used.
        Add(target ? "target back" : "target none");
        return true;
    }
    bool SupportsRenderTargets() override { return renderTargets; }
    bool renderTargets = false;
};

// A resource manager whose groups have a given number of resources, and that can fail a manifest or a load.
class ScriptedResources : public Nimbo::ResourceManager
{
public:
    bool LoadManifest(const std::string& path) override
    {
        // Recorded before the check, so the manifest that fails is listed too.
        manifests.push_back(path);
        if (path == failingManifest) {
            SetError("LoadManifest: cannot open '" + path + "'");
            return false;
        }
        return true;
    }
    void StartLoadGroup(const std::string&) override { left = resourcesPerGroup; }
    // Takes one resource of the current group per call and returns false once none is left.
    // StartLoadGroup refills the count and ignores the group's name, so each group has the same
    // size.
    bool LoadNextResource() override
    {
        if (left == 0)
            return false;
        --left;
        // Runs on the loading thread in the middle of a group, which lets a test quit from inside
        // the load.
        if (onResource)
            onResource();
        // The failure shows in the error alone: the call still returns true, as for a resource
        // that loaded.
        if (failAfterResource)
            SetError("LoadNextResource: broken resource");
        return true;
    }

    std::vector<std::string> manifests;
    std::string failingManifest;
    int resourcesPerGroup = 0;
    int left = 0;
    bool failAfterResource = false;
    std::function<void()> onResource;
};

// Asks for three manifests in order and returns at the first refusal. The method has no result to
// pass on, so Init has to find out about the failure by itself.
class ManifestApp : public TestApplication
{
public:
    void LoadResourceManifests() override
    {
        for (const char* path : {"a.xml", "b.xml", "c.xml"}) {
            if (!LoadResourceManifest(path))
                return;
        }
    }
};

class Frame : public ::testing::Test
{
protected:
    // Fixture and system share the fakes, so a test can change them and read their records while
    // the application runs.
    void SetUp() override
    {
        system.m_osServices = os;
        system.m_renderer = renderer;
        system.m_resourceManager = resources;
        system.m_configuration = config;
    }

    // The empty widget keeps one screen open, because UpdateScreens asks an application without
    // any screen to quit.
    std::shared_ptr<TestApplication> StartedApp()
    {
        auto app = TestApplication::Create();
        app->Init();
        app->PushScreen(std::make_shared<Nimbo::Widget>(), false);
        return app;
    }

    TestSystem system;
    std::shared_ptr<FakeOs> os = std::make_shared<FakeOs>();
    std::shared_ptr<FrameRenderer> renderer = std::make_shared<FrameRenderer>();
    std::shared_ptr<ScriptedResources> resources = std::make_shared<ScriptedResources>();
    std::shared_ptr<MemoryConfiguration> config = std::make_shared<MemoryConfiguration>();
};
} // namespace

TEST_F(Frame, TimeStepFromTheMillisecondClock)
{
    struct Case
    {
        const char* name;
        std::uint32_t first, second;
        float timeScale;
        float step, lastFrameTime;
    };
    // The readings are milliseconds, the results seconds. The wrap from 4294967290 to 5 is 11 ms
    // in unsigned 32-bit arithmetic. A stall of 2000 ms is first cut to 0.1 and then scaled, 0.1 *
    // 0.5 = 0.05; scaling first would give 1.0 and end at 0.1. The last frame time is neither cut
    // nor scaled.
    const Case cases[] = {
        {"steady frame", 1000, 1016, 1.0f, 0.016f, 0.016f},
        {"clock wraps", 4294967290u, 5, 1.0f, 0.011f, 0.011f},
        {"stall is clamped", 0, 2000, 1.0f, 0.1f, 2.0f},
        {"clamped then scaled", 0, 2000, 0.5f, 0.05f, 2.0f},
        {"scaled", 0, 50, 2.0f, 0.1f, 0.05f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto app = StartedApp();
        app->SetTimeScale(c.timeScale);
        os->tick = c.first;
        // The clock starts at the first update, so its step is 0.
        EXPECT_EQ(app->Update(), 0.0f);
        os->tick = c.second;
        EXPECT_NEAR(app->Update(), c.step, 1e-6f);
        EXPECT_NEAR(app->GetLastFrameTime(), c.lastFrameTime, 1e-6f);
    }
}

TEST_F(Frame, FramesPerSecondCountsTheDrawsOfTheLastSecond)
{
    auto app = StartedApp();
    os->tick = 0;
    app->Update();
    app->Draw();
    app->Draw();
    // Still 1 ms short of a second, so no sample is taken yet. The update at 1001 takes it, with
    // two draws counted.
    os->tick = 999;
    app->Update();
    EXPECT_EQ(app->GetFps(), 0);
    os->tick = 1001;
    app->Update();
    EXPECT_EQ(app->GetFps(), 2);

    // A two-second stall gives one sample, not two: the accumulator keeps the rest.
    app->Draw();
    os->tick = 3001;
    app->Update();
    EXPECT_EQ(app->GetFps(), 1);
    // Of the 2001 ms gathered before, the first sample used 1000. The 1001 left and this 1 ms make
    // a second sample, with no draw in it, so the rate falls to 0. Had the rest been dropped, the
    // rate would still be 1.
    os->tick = 3002;
    app->Update();
    EXPECT_EQ(app->GetFps(), 0);
}

TEST_F(Frame, PostedCallsRunInOrderAfterTheFrame)
{
    auto app = StartedApp();
    std::vector<std::string> log;
    app->PostCall([&](bool now) { log.push_back(now ? "first" : "first late"); });
    app->PostCall([&](bool) {
        log.push_back("second");
        // Posted while the list runs: joins its end and runs in the same pass.
        app->PostCall([&](bool) { log.push_back("posted by second"); });
    });
    // The exception may end only the call that raised it: Draw returns normally and the calls
    // behind it still run.
    app->PostCall([&](bool) { throw std::runtime_error("broken call"); });
    app->PostCall([&](bool) { log.push_back("after the failure"); });
    app->Draw();
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second", "after the failure", "posted by second"}));
    log.clear();
    // Running a call takes it off the list, so the second frame logs nothing.
    app->Draw();
    EXPECT_TRUE(log.empty());
}

TEST_F(Frame, ACallThatPostsItselfDoesNotHoldTheFrame)
{
    auto app = StartedApp();
    int runs = 0;
    // Each run posts the function again, so the list never empties by itself and Draw returns only
    // if one pass is limited.
    std::function<void(bool)> again = [&](bool) {
        ++runs;
        app->PostCall(again);
    };
    app->PostCall(again);
    app->Draw();
    const int firstPass = runs;
    // More than one run shows that calls posted during the pass join it. The exact limit is left
    // open here.
    EXPECT_GT(firstPass, 1);
    // What was left over runs in the next frame instead of being lost.
    app->Draw();
    EXPECT_GT(runs, firstPass);
}

TEST_F(Frame, SynchronousGroupLoads)
{
    resources->resourcesPerGroup = 3;
    {
        SCOPED_TRACE("a whole group");
        auto app = StartedApp();
        // Six resources are announced and the group brings three, so the progress is 3 / 6 = 0.5.
        app->OnLoadStart(6);
        EXPECT_TRUE(app->LoadResourceGroupNow("Init"));
        EXPECT_FLOAT_EQ(app->GetLoadProgress(), 0.5f);
        EXPECT_FALSE(app->IsLoadingNow());
    }
    {
        SCOPED_TRACE("quit during the load");
        auto app = StartedApp();
        resources->onResource = [&] { app->Quit(); };
        EXPECT_FALSE(app->LoadResourceGroupNow("Init"));
        EXPECT_FALSE(app->IsLoadingNow());
        // The hook refers to the local app, so it has to go before the block ends, or the next
        // load would call into a destroyed variable.
        resources->onResource = nullptr;
    }
    {
        SCOPED_TRACE("a failed resource stops every later load");
        auto app = StartedApp();
        resources->failAfterResource = true;
        EXPECT_FALSE(app->LoadResourceGroupNow("Init"));
        EXPECT_FALSE(app->IsLoadingNow());
        // The fake works again from here, so the refusal that follows comes from the earlier
        // failure.
        resources->failAfterResource = false;
        EXPECT_FALSE(app->LoadResourceGroupNow("Other"));
    }
}

TEST_F(Frame, BackgroundLoadsOfAStartThatAMainLoopDrawsWaitForTheFirstFrame)
{
    system.m_mainLoop = std::make_shared<IdleMainLoop>();
    resources->resourcesPerGroup = 2;
    auto app = StartedApp();
    app->OnLoadStart(2);
    // Atomic because the loader thread writes it while this thread reads it.
    std::atomic<bool> loaded{false};
    std::thread loader([&] { loaded = app->LoadResourceGroupNow("Game"); });
    // Well within the moment a load waits at most.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(app->GetLoadProgress(), 0.0f) << "nothing loads before the first frame";
    EXPECT_FALSE(loaded);
    // This draw lets the load go on. Joining first would hold back the first frame until the
    // load's longest wait had run out.
    app->Draw();
    loader.join();
    EXPECT_TRUE(loaded);
    EXPECT_EQ(app->GetLoadProgress(), 1.0f);

    // Later loads, and loads on the main thread, do not wait.
    std::thread again([&] { loaded = app->LoadResourceGroupNow("Other"); });
    again.join();
    EXPECT_TRUE(loaded);
    system.m_mainLoop.reset();
}

TEST_F(Frame, LoadProgressStaysInRange)
{
    auto app = StartedApp();
    // Nothing has been announced yet, and the progress is still a plain 0.
    EXPECT_EQ(app->GetLoadProgress(), 0.0f);
    resources->resourcesPerGroup = 5;
    app->OnLoadStart(2);
    app->LoadResourceGroupNow("Init");
    // Five loaded out of two announced would be 2.5, so the value is capped at 1.
    EXPECT_EQ(app->GetLoadProgress(), 1.0f);
}

TEST_F(Frame, QuitFromAnotherThreadOnlyStopsLoads)
{
    auto app = StartedApp();
    std::thread worker([&] { app->Quit(); });
    worker.join();
    // Quit on the worker only makes loads refuse; the same call on the main thread below sets the
    // quitting state.
    EXPECT_FALSE(app->IsQuitting());
    EXPECT_FALSE(app->LoadResourceGroupNow("Init"));
    app->Quit();
    EXPECT_TRUE(app->IsQuitting());
}

TEST_F(Frame, AManifestThatFailsEndsTheStartWithTheCorruptedDataMessage)
{
    resources->failingManifest = "b.xml";
    auto app = std::make_shared<ManifestApp>();
    // TestApplication::Create would not build a ManifestApp, so it is made here and given the
    // shared pointer to itself.
    app->SetUp(app);
    try {
        app->Init();
        FAIL() << "the start went on without its data";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Game data files were corrupted. Please reinstall the game.");
    }
    // The manifests after the broken one are not read.
    EXPECT_EQ(resources->manifests, (std::vector<std::string>{"a.xml", "b.xml"}));
    // The settings are still written back as a clean end.
    app->Shutdown();
    EXPECT_EQ(config->Int("InProgress"), 0);
}

TEST_F(Frame, LetterboxBarsInAFullScreenDisplay)
{
    auto zoom = std::make_shared<Nimbo::WinZoomManager>();
    system.m_zoomManager = zoom;
    zoom->SetVirtualSize(1024, 768);
    zoom->SetWindowSize(1440, 1080, false);
    zoom->Init();
    os->screenWidth = 1920;
    os->screenHeight = 1080;
    renderer->fullScreen = true;
    auto app = StartedApp();
    renderer->calls.clear();
    app->Draw();
    // The 1024 by 768 view fills the height of 1080 at a width of 1440. Of the 1920 pixels 480
    // remain, 240 on each side, and the fills are given by their centres: 120 and 1920 - 120 =
    // 1800.
    EXPECT_EQ(renderer->Only({"fill"}), (std::vector<std::string>{"fill at 120 540 size 240 1080 ff000000",
                                                                  "fill at 1800 540 size 240 1080 ff000000"}));
    EXPECT_EQ(renderer->Only({"begin", "end", "target", "clear"}),
              (std::vector<std::string>{"target none", "begin", "clear", "end"}));

    // In a window the frame has no bars of its own.
    renderer->fullScreen = false;
    renderer->calls.clear();
    app->Draw();
    EXPECT_TRUE(renderer->Only({"fill"}).empty());
}

TEST_F(Frame, BackTargetDrawingStretchesTheViewOntoTheDestination)
{
    renderer->renderTargets = true;
    renderer->fullScreen = true;
    auto app = StartedApp();
    ASSERT_TRUE(app->UsesBackBuffer());
    renderer->calls.clear();
    app->Draw();
    // Two passes make one frame: the scene goes into the back target, then that target is drawn to
    // the screen as a single image.
    EXPECT_EQ(renderer->Only({"begin", "end", "target", "clear", "image", "fill"}),
              (std::vector<std::string>{"target back", "begin", "clear", "end", "target none", "begin", "clear",
                                        "image 0 0 flags 2b ffffffff blend 0", "end"}));
}
