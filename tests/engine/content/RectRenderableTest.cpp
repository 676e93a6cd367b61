/*
 * Draws rectangles and frames into a recorder and checks the order, colour and position of what
 * came out. The recorder labels fills by size and pictures as border or corner, and Place sends a
 * local point through a recorded matrix to find where it landed. The frame tests load a manifest
 * before building a frame, which takes its pictures by id.
 */
#include "tests/engine/content/ClipTestSupport.h"
#include "tests/engine/content/ContentTestSupport.h"

#include "Renderer/Image.h"
#include "engine/content/RectRenderable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using Nimbo::TFrameRenderable;
using Nimbo::TRectRenderable;

namespace {

// Records fills beside the image draws, with the image's size to tell border from corner.
class FillRecordingGraphics : public RecordingGraphics
{
public:
    // Fills join the same list as the image draws, so their order relative to each other can be
    // checked. The label cuts the size to whole numbers.
    void SubmitFillRectTransformed(const Nimbo::Matrix3x3& transform, float width, float height,
                                   uint32_t colour) override
    {
        DrawCall call;
        call.label = "fill " + std::to_string(int(width)) + "x" + std::to_string(int(height));
        call.matrix = transform;
        call.colour = colour;
        calls.push_back(call);
    }
    void SubmitImageTransformed(const std::shared_ptr<Nimbo::Image>& image, const Nimbo::Matrix3x3& transform,
                                const ImageDrawParams& params) override
    {
        // Width alone decides the label, so a border picture that is not 64 wide would be recorded
        // as a corner.
        labels[image.get()] = image->GetWidth() == 64 ? "border" : "corner";
        RecordingGraphics::SubmitImageTransformed(image, transform, params);
    }
};

// Where the call put the point (x, y) of what it drew.
Nimbo::NimboVector2 Place(const DrawCall& call, float x, float y)
{
    // The translation sits in m[6] and m[7]: under a shift of (100, 50) the point (0, 0) lands on
    // (100, 50).
    const float* m = call.matrix.m;
    return {m[0] * x + m[3] * y + m[6], m[1] * x + m[4] * y + m[7]};
}

using RectRenderableTest = ContentTest;

TEST_F(RectRenderableTest, RectangleFillsInItsColourTimesTheInheritedOne)
{
    TRectRenderable rect(40, 20);
    EXPECT_EQ(rect.GetColor().ToArgb(), 0xAA000000u);
    rect.SetColor(Nimbo::Color(255, 0, 0, 255));
    rect.SetInheritedColor(Nimbo::Color(255, 255, 255, 128));
    FillRecordingGraphics graphics;
    Nimbo::Matrix3 at;
    at.MakeTranslation(100, 50);
    rect.Draw(graphics, at);
    ASSERT_EQ(graphics.Labels(), (std::vector<std::string>{"fill 40x20"}));
    EXPECT_EQ(graphics.calls[0].colour, Nimbo::Color(255, 0, 0, 128).ToArgb());
    // The fill starts at the translation itself; a rectangle centred there would start at 100 - 20
    // = 80.
    EXPECT_FLOAT_EQ(Place(graphics.calls[0], 0, 0).x, 100);

    rect.SetShown(false);
    graphics.calls.clear();
    rect.Draw(graphics, at);
    EXPECT_TRUE(graphics.calls.empty());

    auto copy = std::static_pointer_cast<TRectRenderable>(rect.Clone());
    EXPECT_FALSE(copy->IsShown());
    EXPECT_EQ(copy->GetWidth(), 40);
}

TEST_F(RectRenderableTest, FrameDrawsFillEdgesAndCornersWithTheOwnColourOnTheFillOnly)
{
    Manifest(R"(<Image id="BORDER" path="border.png"/>
<Image id="CORNER" path="corner.png" W="8" H="8"/>)");
    TFrameRenderable frame(200, 100, "BORDER", "CORNER");
    ASSERT_TRUE(frame.HasBorderAndCorner());
    // Blue times the inherited yellow is black in every channel, while the pictures stay plain
    // yellow, so a frame colour leaking into the edges or corners would show.
    frame.SetColor(Nimbo::Color(0, 0, 255, 255));
    frame.SetInheritedColor(Nimbo::Color(255, 255, 0, 255));
    FillRecordingGraphics graphics;
    frame.Draw(graphics, Nimbo::Matrix3());
    EXPECT_EQ(graphics.Labels(), (std::vector<std::string>{"fill 200x100", "border", "border", "border", "border",
                                                           "corner", "corner", "corner", "corner"}));
    EXPECT_EQ(graphics.calls[0].colour, Nimbo::Color(0, 0, 0, 255).ToArgb());
    for (std::size_t i = 1; i < graphics.calls.size(); ++i)
        EXPECT_EQ(graphics.calls[i].colour, Nimbo::Color(255, 255, 0, 255).ToArgb()) << i;

    // The edges take the middle half of the 64 x 32 border strip and sit on the four sides.
    EXPECT_EQ(graphics.calls[1].source[0], 16);
    EXPECT_EQ(graphics.calls[1].source[2], 32);
    EXPECT_EQ(graphics.calls[1].source[3], 32);
    const float edgeCentres[4][2] = {{-100, 0}, {100, 0}, {0, -50}, {0, 50}};
    // Call 0 is the fill, calls 1 to 4 the edges and 5 to 8 the corners. A picture's local (0, 0)
    // is its centre, and the 200 x 100 frame lies around the origin, hence the 100 and 50.
    for (int e = 0; e < 4; ++e) {
        const auto centre = Place(graphics.calls[1 + e], 0, 0);
        EXPECT_NEAR(centre.x, edgeCentres[e][0], 1e-3) << e;
        EXPECT_NEAR(centre.y, edgeCentres[e][1], 1e-3) << e;
    }
    // The left edge is stretched along the side: its 32-pixel strip spans the frame's height of 100.
    const auto ends = Place(graphics.calls[1], 16, 0);
    // The point 16 is half the 32-pixel strip, and 16 * 100 / 32 = 50. The absolute value accepts
    // a quarter turn in either direction.
    EXPECT_NEAR(std::fabs(ends.y), 50, 1e-3);
    const float cornerPlaces[4][2] = {{100, -50}, {100, 50}, {-100, 50}, {-100, -50}};
    for (int c = 0; c < 4; ++c) {
        const auto centre = Place(graphics.calls[5 + c], 0, 0);
        EXPECT_NEAR(centre.x, cornerPlaces[c][0], 1e-3) << c;
        EXPECT_NEAR(centre.y, cornerPlaces[c][1], 1e-3) << c;
    }
}

// A frame without a border or corner picture (or with a border too thin for an edge) draws its fill alone.
TEST_F(RectRenderableTest, FrameWithMissingPartsDrawsItsFillOnly)
{
    Manifest(R"(<Image id="BORDER" path="border.png"/>
<Image id="THIN" path="thin.png" W="0"/>
<Image id="CORNER" path="corner.png"/>)");
    // One missing picture is enough to drop both edges and corners. THIN has a width of 0, so its
    // middle half is empty too.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""}, {"BORDER", ""}, {"", "CORNER"}, {"THIN", "CORNER"}, {"BORDER", "missing.png"}};
    for (const auto& c : cases) {
        TFrameRenderable frame(50, 30, c.first, c.second);
        FillRecordingGraphics graphics;
        frame.Draw(graphics, Nimbo::Matrix3());
        EXPECT_EQ(graphics.Labels(), (std::vector<std::string>{"fill 50x30"})) << c.first << "/" << c.second;
    }
}

} // namespace
