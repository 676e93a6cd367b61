// A screen that stands still is drawn into the back render target until two passes agree, then only probed, and
// its window frame is kept and shown again; any change in what would be drawn, or in texture contents, draws again.
#include "engine/core/NimboAppBase.h"

#include "Renderer/Graphics.h"
#include "Renderer/KeepingRenderer.h"
#include "TestApplication.h"
#include "TestSystem.h"
#include "engine/content/Clip.h"
#include "engine/content/RectRenderable.h"
#include "engine/core/WinServices.h"
#include "engine/ui/Widget.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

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

namespace {

// A screen drawn from a clip tree, whose clips and contents mark their changes: a still frame is shown again
// without the tree being walked at all.
class ClipScreen : public Nimbo::Widget
{
public:
    ClipScreen()
    {
        root->AddNewChild(box);
        box->SetPosition(25, 40);
        box->SetContent(rect);
        rect->SetColor(Nimbo::Color(200, 10, 10));
    }
    bool MarksDrawChanges() const override { return true; }
    void Draw(Nimbo::Graphics& graphics) override
    {
        ++draws;
        root->DrawAt(graphics, 0, 0);
    }

    std::shared_ptr<Nimbo::Clip> root = Nimbo::Clip::CreateDetached("root");
    std::shared_ptr<Nimbo::Clip> box = Nimbo::Clip::CreateDetached("box");
    std::shared_ptr<Nimbo::TRectRenderable> rect = std::make_shared<Nimbo::TRectRenderable>(30, 40);
    int draws = 0;
};

class MarkedStillFrame : public StillFrame
{
protected:
    void SetUp() override
    {
        StillFrame::SetUp();
        Show(clipScreen);
    }

    // The screen in place of the one there is, standing still.
    void Show(const std::shared_ptr<ClipScreen>& shown)
    {
        app->PushScreen(shown, true);
        app->UpdateScreens(0.0f);
        for (int i = 0; i < 4; ++i)
            Frame();
        ASSERT_EQ(Frame(), kShownAgain);
    }

    std::shared_ptr<ClipScreen> clipScreen = std::make_shared<ClipScreen>();
};

TEST_F(MarkedStillFrame, AStillTreeIsNotWalkedAgain)
{
    const int draws = clipScreen->draws;
    EXPECT_EQ(Frame(), kShownAgain);
    EXPECT_EQ(Frame(), kShownAgain);
    EXPECT_EQ(clipScreen->draws, draws) << "neither drawn nor probed";
}

// Each kind of change on a still screen: the next frame shows it.
TEST_F(MarkedStillFrame, EveryChangeOfWhatTheTreeDrawsIsShownAtOnce)
{
    using Change = std::function<void(ClipScreen&)>;
    const std::vector<std::pair<const char*, Change>> changes = {
        {"position", [](ClipScreen& s) { s.box->SetPosition(26, 40); }},
        {"parent's scale", [](ClipScreen& s) { s.root->SetScale(2, 2); }},
        {"local matrix", [](ClipScreen& s) { s.box->SetLocalMatrix(Nimbo::Matrix3()); }},
        {"visibility", [](ClipScreen& s) { s.box->SetVisible(false); }},
        {"clip's alpha", [](ClipScreen& s) { s.box->SetColor(Nimbo::Color(255, 255, 255, 128)); }},
        {"parent's colour", [](ClipScreen& s) { s.root->SetColorArgb(0xFF00FF00u); }},
        {"content's colour", [](ClipScreen& s) { s.rect->SetColor(Nimbo::Color(10, 200, 10)); }},
        {"content hidden", [](ClipScreen& s) { s.rect->SetShown(false); }},
        {"content replaced",
         [](ClipScreen& s) { s.box->SetContent(std::make_shared<Nimbo::TRectRenderable>(10, 10)); }},
        {"content removed", [](ClipScreen& s) { s.box->SetContent(nullptr); }},
        {"child added",
         [](ClipScreen& s) { s.root->CreateChild(std::make_shared<Nimbo::TRectRenderable>(5, 5), "more"); }},
        {"child removed", [](ClipScreen& s) { s.root->RemoveChild(s.box); }},
        {"widget moved", [](ClipScreen& s) { s.MoveTo(3, 0); }},
        {"widget hidden", [](ClipScreen& s) { s.SetShown(false); }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        auto fresh = std::make_shared<ClipScreen>();
        Show(fresh);
        change(*fresh);
        const std::vector<std::string> next = Frame();
        EXPECT_NE(next, kShownAgain);
        EXPECT_NE(next, kComposed) << "the scene was drawn before";
    }
}

// Order changes draw the same fills in another order.
TEST_F(MarkedStillFrame, ChildrenPutInAnotherOrderAreShownAtOnce)
{
    auto other = clipScreen->root->CreateChild(std::make_shared<Nimbo::TRectRenderable>(5, 5), "other");
    Show(clipScreen);
    clipScreen->root->SendToBack(other);
    EXPECT_NE(Frame(), kShownAgain);
    for (int i = 0; i < 2; ++i)
        Frame();
    ASSERT_EQ(Frame(), kShownAgain);
    clipScreen->root->BringToFront(other);
    EXPECT_NE(Frame(), kShownAgain);
}

} // namespace
