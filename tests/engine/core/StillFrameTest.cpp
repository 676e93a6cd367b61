// A screen that stands still is drawn into the back render target until two passes agree, then only probed, and
// its window frame is kept and shown again; any change in what would be drawn, or in texture contents, draws again.
#include "engine/core/NimboAppBase.h"

#include "Renderer/Graphics.h"
#include "Renderer/RecordingRenderer.h"
#include "TestApplication.h"
#include "TestSystem.h"
#include "engine/core/WinServices.h"
#include "engine/ui/Widget.h"

#include <gtest/gtest.h>

namespace {

class StillOs : public Nimbo::WinServices
{
public:
    std::uint32_t GetTickMs() override { return 0; }
    int GetScreenWidth() override { return 1024; }
    int GetScreenHeight() override { return 768; }
    void BeginTimerPeriod() override {}
    void EndTimerPeriod() override {}
};

// Render targets, and a window frame that can be kept and shown again as a back end keeps it: only the frame
// presented last, and only until a window frame begins.
class KeepingRenderer : public RecordingRenderer
{
public:
    bool SetRenderTarget(Nimbo::Image* target) override
    {
        toWindow = !target;
        return true;
    }
    bool BeginFrame() override
    {
        Add(toWindow ? "begin window" : "begin back");
        if (toWindow)
            kept = false;
        return true;
    }
    bool EndFrame() override
    {
        Add(toWindow ? "present" : "end back");
        if (toWindow) {
            kept = keepNext && canKeep;
            keepNext = false;
        }
        return true;
    }
    void KeepNextFrame() override { keepNext = true; }
    bool PresentKeptFrame() override
    {
        if (kept)
            Add("present again");
        return kept;
    }
    bool SupportsRenderTargets() override { return true; }

    bool toWindow = true, keepNext = false, kept = false, canKeep = true;
};

// A screen that fills one rectangle where the test puts it.
class RectScreen : public Nimbo::Widget
{
public:
    void Draw(Nimbo::Graphics& graphics) override
    {
        graphics.SetColor(Nimbo::Color(200, 10, 10));
        graphics.FillRect(x, 20, 30, 40);
    }
    float x = 10;
};

class StillFrame : public ::testing::Test
{
protected:
    void SetUp() override
    {
        system.m_osServices = std::make_shared<StillOs>();
        system.m_renderer = renderer;
        system.m_configuration = std::make_shared<MemoryConfiguration>();
        app->Init();
        app->PushScreen(screen, false);
        app->UpdateScreens(0.0f);
        ASSERT_TRUE(app->UsesBackBuffer());
    }

    // What one frame asked of the renderer: the frame structure and the fills.
    std::vector<std::string> Frame()
    {
        renderer->calls.clear();
        app->Draw();
        return renderer->Only({"begin", "end", "present", "fill"});
    }

    TestSystem system;
    std::shared_ptr<KeepingRenderer> renderer = std::make_shared<KeepingRenderer>();
    std::shared_ptr<TestApplication> app = TestApplication::Create();
    std::shared_ptr<RectScreen> screen = std::make_shared<RectScreen>();
};

const std::vector<std::string> kDrawn = {"begin back", "fill at 25 40 size 30 40 ffc80a0a", "end back", "begin window",
                                         "present"};
const std::vector<std::string> kComposed = {"begin window", "present"};
const std::vector<std::string> kShownAgain = {"present again"};

TEST_F(StillFrame, AStillScreenIsDrawnTwiceThenComposedOnceThenShownAgain)
{
    EXPECT_EQ(Frame(), kDrawn);
    EXPECT_EQ(Frame(), kDrawn);
    // Probed: the fill never reaches the renderer, and the window frame is kept.
    EXPECT_EQ(Frame(), kComposed);
    EXPECT_EQ(Frame(), kShownAgain);
    EXPECT_EQ(Frame(), kShownAgain);
    EXPECT_EQ(app->GetBackBuffer().get(), renderer->lastImage) << "the window frame shows the back render target";
}

TEST_F(StillFrame, AnyChangeDrawsAtOnceAndStandsStillAgainLater)
{
    for (int i = 0; i < 4; ++i)
        Frame();
    screen->x = 11;
    const std::vector<std::string> moved = {"begin back", "fill at 26 40 size 30 40 ffc80a0a", "end back",
                                            "begin window", "present"};
    // One step after standing still: probed again at once.
    EXPECT_EQ(Frame(), moved);
    EXPECT_EQ(Frame(), kComposed);
    EXPECT_EQ(Frame(), kShownAgain);

    // Moving: two changes in a row are drawn, then frames are drawn until two of them agree.
    screen->x = 12;
    Frame();
    screen->x = 13;
    const std::vector<std::string> movedOn = {"begin back", "fill at 28 40 size 30 40 ffc80a0a", "end back",
                                              "begin window", "present"};
    EXPECT_EQ(Frame(), movedOn);
    EXPECT_EQ(Frame(), movedOn) << "drawn, not probed, while the screen moves";
    EXPECT_EQ(Frame(), kComposed);
    EXPECT_EQ(Frame(), kShownAgain);

    // New texture contents (an upload, a frame drawn into a render target) may change what the same calls show.
    Nimbo::NoteTextureContentChange();
    EXPECT_EQ(Frame(), movedOn);
    EXPECT_EQ(Frame(), kComposed);
    EXPECT_EQ(Frame(), kShownAgain);
}

TEST_F(StillFrame, ABackEndThatKeepsNothingComposesEveryFrameFromTheStillScene)
{
    renderer->canKeep = false;
    EXPECT_EQ(Frame(), kDrawn);
    EXPECT_EQ(Frame(), kDrawn);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Frame(), kComposed);
}

} // namespace
