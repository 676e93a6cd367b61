// The button widget on its own: hit rectangle, per-pixel hits, the transform, clicks, hover fade, the looks it
// draws, and the hover cursor of the extended button.
#include "tests/engine/ui/ButtonTestSupport.h"

#include "Renderer/Graphics.h"
#include "Renderer/ImageDrawParams.h"
#include "engine/core/Matrix3x3.h"
#include "engine/ui/ButtonEx.h"
#include "engine/ui/ButtonListener.h"
#include "engine/ui/CursorManager.h"
#include "engine/ui/ImageHitMap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Nimbo;

namespace {

// Turns each callback into one line of text, so a test can compare the whole sequence, order
// included, with a single list.
class RecordingListener : public ButtonListener
{
public:
    void OnPress(int id, int index, int count) override { Add("press", id, index, count); }
    void OnClick(int id, int index) override { Add("click", id, index); }
    void OnHeld(int id) override { Add("held", id); }
    void OnEnter(int id) override { Add("enter", id); }
    void OnLeave(int id) override { Add("leave", id); }
    void OnDrag(int id, int x, int y) override { Add("drag", id, x, y); }
    // The value -9 means "not given" and is left out of the line, so a test should not use -9 as a
    // coordinate or count it wants to see. A press with id 7, index 0 and count 1 becomes "press 7
    // 0 1".
    void Add(const std::string& what, int id, int a = -9, int b = -9)
    {
        std::string line = what + " " + std::to_string(id);
        if (a != -9)
            line += " " + std::to_string(a);
        if (b != -9)
            line += " " + std::to_string(b);
        events.push_back(line);
    }
    std::vector<std::string> events;
};

// What a draw hands on: filled rectangles with their colour, pictures with the origin they are centred on.
class ShapeGraphics : public Graphics
{
public:
    // Elements 6 and 7 of the matrix hold the centre of the rectangle, so half the size is taken
    // off to get its top left corner: centre 20,10 with size 40 x 20 is noted as "rect 0,0 40x20".
    // Only the lowest colour byte, blue, is kept.
    void SubmitFillRectTransformed(const Matrix3x3& m, float w, float h, uint32_t colour) override
    {
        shapes.push_back("rect " + N(m.m[6] - w / 2) + "," + N(m.m[7] - h / 2) + " " + N(w) + "x" + N(h) + " " +
                         std::to_string(colour & 0xFF));
    }
    void SubmitImageTransformed(const std::shared_ptr<Image>&, const Matrix3x3& m, const ImageDrawParams&) override
    {
        shapes.push_back("image " + N(m.m[6]) + "," + N(m.m[7]));
    }
    // The cast drops the fraction, so the expected texts hold whole numbers only.
    static std::string N(float v) { return std::to_string(int(v)); }
    std::vector<std::string> shapes;
};

class WidgetTest : public ButtonTest
{
protected:
    // The id 7 is the number seen in every expected listener line. The manager receives a raw
    // pointer, so the test has to hold on to the returned one while it uses the button.
    std::shared_ptr<ButtonEx> Make(int x, int y, int w, int h)
    {
        auto button = std::make_shared<ButtonEx>(7, &listener_);
        button->BindSelf(button);
        button->SetBounds(float(x), float(y), w, h);
        manager_->AddWidget(button.get());
        return button;
    }
    RecordingListener listener_;
};

} // namespace

TEST_F(WidgetTest, HitRectangleIncludesBothEdges)
{
    auto button = Make(0, 0, 40, 20);
    struct Case
    {
        // With both edges counted, x runs from 0 to 40 and y from 0 to 20; 41 and 21 are the first
        // values outside.
        int x, y;
        bool hit;
    } cases[] = {{0, 0, true}, {40, 20, true}, {41, 5, false}, {5, 21, false}, {-1, 0, false}, {20, 10, true}};
    for (const auto& c : cases)
        EXPECT_EQ(button->HitTestLocal(c.x, c.y), c.hit) << c.x << "," << c.y;
    ButtonWidget unsized(1, nullptr);
    EXPECT_TRUE(unsized.HitTestLocal(0, 0)) << "without bounds only the point 0, 0 hits";
    EXPECT_FALSE(unsized.HitTestLocal(1, 0));
}

TEST_F(WidgetTest, PerPixelHitsUseTheNormalPicturesAlpha)
{
    Pictures({"BTN"});
    auto button = Make(0, 0, 40, 20);
    // The picture is named before per-pixel testing is switched on, as the hit map is expected to
    // be there right after that call.
    button->m_normalImage = "BTN";
    button->SetPerPixelHitTest(true);
    ASSERT_TRUE(button->GetHitMap());
    EXPECT_EQ(button->GetHitMap()->GetThreshold(), ButtonWidget::kButtonHitThreshold);
    // Column 5 lies in the left half of the 40 pixel pattern and column 30 in the right half. With
    // the threshold at 150, alpha 200 hits and alpha 100 does not.
    EXPECT_TRUE(button->HitTestLocal(5, 5)) << "alpha 200";
    EXPECT_FALSE(button->HitTestLocal(30, 5)) << "alpha 100 is not above 150";
    button->SetPerPixelHitTest(false);
    EXPECT_TRUE(button->HitTestLocal(30, 5));
    button->SetPerPixelHitTest(true);
    button->SetHitMapImage("");
    EXPECT_TRUE(button->HitTestLocal(30, 5)) << "no hit-map picture: the rectangle decides";
}

TEST_F(WidgetTest, ATransformTurnsTheHitAreaAndASingularOneRefusesHits)
{
    auto button = Make(100, 100, 40, 20);
    button->m_hitTransform = std::make_shared<Matrix3>();
    button->m_hitTransform->MakeScale(2.0f, 2.0f);
    // Twice as large about its centre (120, 110): the rectangle now spans 80..160 by 90..130.
    EXPECT_TRUE(button->InsetContainsPoint(85, 95));
    // Local coordinates count from the untransformed corner at 100,100, so this is the same point
    // as 85,95 above: 85 - 100 = -15 and 95 - 100 = -5. Hits at negative local values are
    // therefore possible once a transform is set.
    EXPECT_TRUE(button->HitTestLocal(-15, -5));
    EXPECT_FALSE(button->InsetContainsPoint(75, 95));
    // A scale of zero has no inverse, so no point can be carried back into the button's own space.
    // Even the centre is refused, and the manager finds no widget there.
    button->m_hitTransform->MakeScale(0.0f, 0.0f);
    EXPECT_FALSE(button->InsetContainsPoint(120, 110));
    EXPECT_FALSE(button->HitTestLocal(20, 10));
    int x = 0;
    int y = 0;
    EXPECT_FALSE(manager_->FindWidgetAt(120, 110, WIDGETFLAGS_DEFAULT, x, y));
}

TEST_F(WidgetTest, PressAndReleaseOverTheButtonMakeOneClick)
{
    auto button = Make(100, 100, 40, 20);
    // The move gives "enter", the press "press 7 0 1", and the Tick while held gives "held". The
    // drag is reported from the button's corner: 112 - 100 = 12 and 110 - 100 = 10.
    manager_->OnPointerMove(110, 110);
    manager_->OnPointerPress(110, 110, 1);
    button->Tick();
    manager_->OnPointerDrag(112, 110);
    manager_->OnPointerRelease(112, 110, 1);
    // The second press ends outside. The Tick after the pointer has left adds no "held", and the
    // release at 300,300 adds no click.
    manager_->OnPointerPress(112, 110, 1);
    manager_->OnPointerMove(300, 300);
    button->Tick();
    manager_->OnPointerRelease(300, 300, 1);
    EXPECT_EQ(listener_.events,
              (std::vector<std::string>{"enter 7", "press 7 0 1", "held 7", "drag 7 12 10", "click 7 0", "press 7 0 1",
                                        // The step that leaves the button still reaches it, then the leave.
                                        "drag 7 200 200", "leave 7"}));
}

TEST_F(WidgetTest, HoverFadeGrowsAndShrinksByItsSteps)
{
    auto button = Make(0, 0, 40, 20);
    // The fade goes 0.5, 1.0 and then stays at 1.0 for the third Tick. On the way out one step
    // gives 1.0 - 0.25 = 0.75. These fractions are exact in binary, so the values can be compared
    // with EXPECT_EQ.
    button->m_fadeInStep = 0.5;
    button->m_fadeOutStep = 0.25;
    button->OnPointerEnter();
    button->Tick();
    button->Tick();
    button->Tick();
    EXPECT_EQ(button->GetHoverFade(), 1.0);
    button->OnPointerLeave();
    button->Tick();
    EXPECT_EQ(button->GetHoverFade(), 0.75);
    // A step of zero means no fade at all: the next Tick drops from 0.75 straight to 0.
    button->m_fadeOutStep = 0.0;
    button->Tick();
    EXPECT_EQ(button->GetHoverFade(), 0.0);
}

TEST_F(WidgetTest, LooksForEachState)
{
    Pictures({"N", "O"});
    auto button = Make(100, 100, 40, 20);
    // Box look: the face and bevels from the colour list (blue channel: 212 face, 255 light, 0 dark, 132 shadow).
    ShapeGraphics box;
    // The box is drawn from the widget's own corner, hence 0,0 and not 100,100. Light lines stop
    // one pixel short, at 39 and 19, leaving the corners to the dark row 19 and column 39. The
    // shadow lies one pixel further in, at row 18 and column 38.
    button->Draw(box);
    EXPECT_EQ(box.shapes, (std::vector<std::string>{"rect 0,0 40x20 212", "rect 0,0 39x1 255", "rect 0,0 1x19 255",
                                                    "rect 0,19 40x1 0", "rect 39,0 1x20 0", "rect 1,18 38x1 132",
                                                    "rect 38,1 1x18 132"}));
    // Picture look: centred on the widget's centre; pressed without a down picture, the over picture moves by one.
    button->m_normalImage = "N";
    // While the pointer is elsewhere the over picture is not used, and the single draw is at 100 +
    // 20, 100 + 10.
    button->m_overImage = "O";
    ShapeGraphics normal;
    button->Draw(normal);
    EXPECT_EQ(normal.shapes, (std::vector<std::string>{"image 120,110"}));
    // The move makes the button hovered and the press makes it down; the shift from 120,110 to
    // 121,111 needs the press. The pointer stays down for the draws that follow.
    manager_->OnPointerMove(110, 110);
    manager_->OnPointerPress(110, 110, 1);
    ShapeGraphics pressed;
    button->Draw(pressed);
    EXPECT_EQ(pressed.shapes, (std::vector<std::string>{"image 121,111"}));
    // The inverted look swaps the pressed state for drawing, so a button held down is drawn
    // without the shift.
    button->m_invertedLook = true;
    ShapeGraphics inverted;
    button->Draw(inverted);
    EXPECT_EQ(inverted.shapes, (std::vector<std::string>{"image 120,110"})) << "the over picture, not pressed";
    // Pictures and pressed state are still set here, yet the widget itself submits nothing.
    button->SetDrawnByClip(true);
    ShapeGraphics byClip;
    button->Draw(byClip);
    EXPECT_TRUE(byClip.shapes.empty());
}

TEST_F(WidgetTest, ExtendedButtonCallbacksAndHoverCursor)
{
    auto cursors = std::make_shared<ICursorManager>();
    system_.m_cursorManager = cursors;
    // Index 2 is the cursor in use before the hover. It has to come back when the pointer leaves,
    // after 3 has been shown over the button.
    cursors->SetCursorIndex(2);
    auto button = Make(0, 0, 40, 20);
    std::vector<std::string> calls;
    button->m_onEnter = [&] { calls.push_back("enter"); };
    button->m_onLeave = [&] { calls.push_back("leave"); };
    button->m_onLeftPress = [&] { calls.push_back("left"); };
    button->m_onRightPress = [&] { calls.push_back("right"); };
    button->m_onLeftRelease = [&] { calls.push_back("release"); };
    button->m_hoverCursor = 3;
    manager_->OnPointerMove(10, 10);
    EXPECT_EQ(cursors->GetCursorIndex(), 3);
    manager_->OnPointerPress(10, 10, 1);
    manager_->OnPointerRelease(10, 10, 1);
    // Code -1 reaches the right press callback. Its release adds no line, because m_onLeftRelease
    // answers to the left button only.
    manager_->OnPointerPress(10, 10, -1);
    manager_->OnPointerRelease(10, 10, -1);
    manager_->OnPointerMove(300, 300);
    EXPECT_EQ(cursors->GetCursorIndex(), 2);
    EXPECT_EQ(calls, (std::vector<std::string>{"enter", "left", "release", "right", "leave"}));

    Font* before = button->GetFont();
    // A null font is ignored and the button keeps the one it had.
    button->SetFont(nullptr);
    EXPECT_EQ(button->GetFont(), before);
    system_.m_cursorManager.reset();
}
