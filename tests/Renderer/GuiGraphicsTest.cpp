#include "Renderer/GuiGraphics.h"
#include "DrawingFixture.h"
#include "Renderer/Font.h"
#include "engine/core/Matrix3.h"

#include <gtest/gtest.h>

using namespace Nimbo;

namespace {

using Calls = std::vector<std::string>;

// Draws each character as one quad through the context, as a bitmap font does.
class QuadFont : public Font
{
public:
    QuadFont() { ascent = 10; }
    bool Load(const std::string&, const std::string&) override { return true; }
    float StringWidth(const std::wstring& text) const override { return 10.0f * float(text.size()); }
    void Draw(Graphics& g, float x, float y, const Matrix3&, const std::wstring& text, const Color& c) override
    {
        ++draws;
        std::vector<ImageQuad> quads(text.size());
        for (size_t i = 0; i < quads.size(); ++i) {
            quads[i].x = x + 10.0f * float(i);
            quads[i].y = y - 10.0f;
            quads[i].colour = c.ToArgb();
        }
        g.DrawImageQuads(image, quads.data(), int(quads.size()));
    }
    std::shared_ptr<Image> image;
    int draws = 0;
};

class GuiGraphicsTest : public DrawingFixture
{
protected:
    void SetUp() override
    {
        base_.SetClipBounds(0, 0, 1024, 768);
        gui_ = GetGuiGraphics(base_);
        gui_->ClearCommands();
        renderer_->calls.clear();
    }
    void TearDown() override { gui_->ClearCommands(); }

    Graphics base_;
    GuiGraphics* gui_ = nullptr;
};

TEST_F(GuiGraphicsTest, RecordsWithoutTouchingTheRendererAndReplaysInOrder)
{
    auto image = renderer_->CreateImage();
    gui_->SetColor(Color(255, 0, 0));
    gui_->SetClipBounds(1, 2, 3, 4);
    gui_->FillRect(0, 0, 10, 10);
    gui_->SetColor(Color(0, 255, 0));
    gui_->ClipRect(0, 0, 3, 3);
    gui_->SetDrawMode(1);
    gui_->SetLinearFilter(false);
    gui_->SetWrapMode(0);
    gui_->DrawRect(5, 6, 7, 8);
    gui_->PushState();
    gui_->SetTranslation(100, 0);
    gui_->DrawLine(1, 2, 3, 4);
    gui_->PopState();
    gui_->DrawImage(image, 1, 1);
    EXPECT_TRUE(renderer_->calls.empty()) << renderer_->calls.front();
    EXPECT_EQ(gui_->Commands().size(), 4u);

    gui_->SetClipBounds(0, 0, 1024, 768);
    gui_->SetDrawMode(0);
    gui_->SetLinearFilter(true);
    gui_->SetWrapMode(1);
    gui_->Replay();
    const Calls state = {"blend 4 5", "clip 1 2 3 4", "mag 2", "min 2", "addressU 1", "addressV 1"};
    const Calls second = {"blend 4 1", "clip 1 2 2 1", "mag 0", "min 0", "addressU 0", "addressV 0"};
    Calls expected = state;
    expected.push_back("fill at 5 5 size 10 10 ffff0000");
    expected.insert(expected.end(), second.begin(), second.end());
    expected.push_back("rect 5 6 7 8 ff00ff00");
    expected.insert(expected.end(), second.begin(), second.end());
    expected.push_back("line 101 2 103 4 ff00ff00");
    expected.insert(expected.end(), second.begin(), second.end());
    expected.push_back("image 1 1 flags 24 ff00ff00 blend 1");
    // The context's own state comes back at the end.
    for (const char* call : {"clip 0 0 1024 768", "blend 4 5", "addressU 1", "addressV 1", "mag 2", "min 2", "snap 0"})
        expected.push_back(call);
    EXPECT_EQ(renderer_->calls, expected);
    EXPECT_TRUE(gui_->Commands().empty());
    EXPECT_FALSE(gui_->IsImmediate());
}

TEST_F(GuiGraphicsTest, EmptyReplayOnlyReappliesTheState)
{
    gui_->SetClipBounds(4, 3, 2, 1);
    gui_->Replay();
    EXPECT_EQ(renderer_->calls,
              (Calls{"clip 4 3 2 1", "blend 4 5", "addressU 1", "addressV 1", "mag 2", "min 2", "snap 0"}));
}

TEST_F(GuiGraphicsTest, KeepsRecordedImagesAlive)
{
    std::weak_ptr<Image> watch;
    {
        auto image = renderer_->CreateImage();
        watch = image;
        gui_->DrawImage(image, 0, 0);
    }
    ASSERT_FALSE(watch.expired());
    gui_->Replay();
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(renderer_->Only({"image"}).size(), 1u);
}

TEST_F(GuiGraphicsTest, QuadListsReplayCentredOnEachQuad)
{
    auto image = renderer_->CreateImage();
    ImageQuad quads[2];
    quads[0].x = 10;
    quads[0].y = 20;
    quads[0].width = 4;
    quads[0].height = 6;
    quads[0].u = 0.5f;
    quads[0].colour = 0x11223344;
    quads[1].x = 30;
    quads[1].width = 2;
    gui_->DrawImageQuads(image, quads, 2);
    gui_->DrawImageQuads(image, quads, 0); // nothing whole to draw: skipped at replay
    gui_->Replay();
    EXPECT_EQ(renderer_->Only({"tquads", "quads"}), (Calls{"tquads 2"}));
    const auto& got = renderer_->transformedQuads;
    EXPECT_EQ(got[0].transform.m[6], 12.0f);
    EXPECT_EQ(got[0].transform.m[7], 23.0f);
    EXPECT_EQ(got[0].width, 4.0f);
    EXPECT_EQ(got[0].u, 0.5f);
    EXPECT_EQ(got[0].colour, 0x11223344u);
    EXPECT_EQ(got[1].transform.m[6], 31.0f);
}

TEST_F(GuiGraphicsTest, TextIsLaidOutAtReplayAndItsDrawingGoesStraightThrough)
{
    QuadFont font;
    font.image = renderer_->CreateImage();
    gui_->SetFont(&font);
    gui_->SetColor(Color(0, 0, 255));
    gui_->SetTranslation(5, 0);
    gui_->DrawString(L"ab", 100, 50, 0);
    gui_->DrawString(L"", 100, 50, 0);
    Matrix3 away;
    away.MakeTranslation(0, 5000);
    gui_->DrawString(L"cd", 100, 50, 0, &away); // its box ends up outside the clip at replay
    EXPECT_EQ(font.draws, 0);
    EXPECT_EQ(gui_->Commands().size(), 3u);
    gui_->Replay();
    EXPECT_EQ(font.draws, 1);
    EXPECT_EQ(renderer_->Only({"quads", "tquads"}), (Calls{"quads 2"}));
    // Centred on 100 and moved by the translation that was current when recorded.
    EXPECT_EQ(renderer_->quads[0].x, 95.0f);
    EXPECT_EQ(renderer_->quads[1].x, 105.0f);
    EXPECT_TRUE(gui_->Commands().empty());
}

TEST_F(GuiGraphicsTest, GetGuiGraphicsContinuesFromTheCallersState)
{
    Graphics caller;
    caller.SetTranslation(12, 34);
    caller.SetColor(Color(1, 2, 3));
    GuiGraphics* gui = GetGuiGraphics(caller);
    EXPECT_EQ(gui, gui_);
    EXPECT_EQ(gui->GetTranslationX(), 12.0f);
    EXPECT_EQ(gui->color, Color(1, 2, 3));
}

TEST_F(GuiGraphicsTest, ClearCommandsDropsTheFrame)
{
    gui_->FillRect(0, 0, 1, 1);
    gui_->ClearCommands();
    gui_->Replay();
    EXPECT_TRUE(renderer_->Only({"fill"}).empty());
}

} // namespace
