/*
 * Checks how the loading screen turns a load progress into the scale of a bar and the frame of an
 * animation. The frame arithmetic is tested alone through the static FrameForProgress. Most other
 * tests build a screen from a layout written with PutFile, set a progress on the SteeredLoading
 * subclass and call Update before reading the result. The last test opens the screen through the
 * menus instead, so its progress comes from the application.
 */
#include "MenuTestSupport.h"

#include "engine/content/Clip.h"
#include "engine/content/Scene.h"
#include "engine/content/TimeAnimation.h"
#include "menus/MenuLoading.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using MenuTest::MenuFixture;

namespace {

// The progress is the test's to set.
class SteeredLoading : public TMenuLoading
{
public:
    float progress = 0.0f;

protected:
    float ReadLoadProgress() const override { return progress; }
};

// A bar stretched by the progress, and an animation whose "Begin" and "End" frames are 10 and 70 and that moves
// its bar from x 0 to x 600 between them.
std::string Layout(const std::string& namedFrames)
{
    // The caller's text is spliced in between two raw strings, so a layout can hold both named
    // frames, one or none. The key frames stay at 10 and 70 whatever is passed.
    return R"(<scene>
  <root>
    <FilledRect name="ProgressBar" width="400" height="20" align="left" color="0xFF30A040"/>
    <Animation name="Bar">
      <clip name="PIVOT_Bar">
        <clip name="Bar"><FilledRect name="Knob" width="20" height="20" color="0xFFFFFFFF"/></clip>
      </clip>
      <Timelines Id="Bar">
        <Timeline Id="Bar">
          <KeyFrame><Time value="10"/><Position x="0" y="0"/></KeyFrame>
          <KeyFrame><Time value="70"/><Position x="600" y="0"/></KeyFrame>
        </Timeline>
        <NamedFrames>
)" + namedFrames +
           R"(        </NamedFrames>
      </Timelines>
    </Animation>
  </root>
</scene>
)";
}

const char* const kBothFrames = R"(          <NamedFrame Name="Begin" Time="10"/>
          <NamedFrame Name="End" Time="70"/>
)";

class TMenuLoadingTest : public MenuFixture
{
protected:
    // The layout has to be written before Create reads it, and Load comes after Create. A failed
    // Create is recorded with EXPECT because the ASSERT macros need a function that returns void.
    std::shared_ptr<SteeredLoading> Make(const std::string& namedFrames)
    {
        PutFile("properties/menu/Loading.xml", Layout(namedFrames));
        auto screen = std::make_shared<SteeredLoading>();
        EXPECT_TRUE(screen->Create(screen, app, "properties/menu/Loading.xml"));
        screen->Load();
        return screen;
    }
    // The result of FindChild is used at once, so the layout must have "Bar" directly below the
    // root. Content of another type comes out of the cast as null, which the callers assert
    // against.
    static std::shared_ptr<Nimbo::TTimeAnimation> Animation(const TMenuBase& screen)
    {
        auto clip = screen.GetScene()->GetRoot()->FindChild("Bar");
        return std::dynamic_pointer_cast<Nimbo::TTimeAnimation>(clip->GetContent());
    }
};

} // namespace

TEST(TMenuLoadingFrames, ProgressPicksTheFrameBetweenBeginAndEnd)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float progress;
        int begin, end, frame;
    };
    // The progress is held to 0..1 and the fraction of the frame is dropped: 10 + 0.51 * 60 = 40.6
    // gives 40. NaN counts as 0. With the ends swapped the step is negative: 70 + 0.25 * -60 = 55.
    const Case cases[] = {
        {0.0f, 10, 70, 10},
        {1.0f, 10, 70, 70},
        {0.5f, 10, 70, 40},
        {0.51f, 10, 70, 40},
        {-0.5f, 10, 70, 10},
        {1.7f, 10, 70, 70},
        {nan, 10, 70, 10},
        // Frames given the other way round still stay between the two.
        {0.25f, 70, 10, 55},
        {2.0f, 70, 10, 10},
        // Frames far apart: their distance does not fit an int.
        {1.0f, 2147483647, -5, -5},
        {0.0f, -2147483647, 2147483647, -2147483647},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TMenuLoading::FrameForProgress(c.progress, c.begin, c.end), c.frame)
            << c.progress << " " << c.begin << ".." << c.end;
}

TEST_F(TMenuLoadingTest, BarAndAnimationFollowTheProgress)
{
    auto screen = Make(kBothFrames);
    auto bar = screen->GetScene()->GetRoot()->FindChild("ProgressBar");
    auto animation = Animation(*screen);
    ASSERT_TRUE(bar && animation);

    struct Case
    {
        float progress, scale;
        int frame;
    };
    // Bar and animation are held to the same range: 3 gives scale 1 and frame 70, -1 gives scale 0
    // and frame 10. Only x is stretched; y stays 1.
    for (const Case& c : {Case{0.0f, 0.0f, 10}, Case{0.5f, 0.5f, 40}, Case{1.0f, 1.0f, 70}, Case{3.0f, 1.0f, 70},
                          Case{-1.0f, 0.0f, 10}}) {
        screen->progress = c.progress;
        screen->Update(0.016f);
        EXPECT_FLOAT_EQ(bar->GetScale().x, c.scale) << c.progress;
        EXPECT_FLOAT_EQ(bar->GetScale().y, 1.0f) << c.progress;
        EXPECT_EQ(animation->GetFrame(), c.frame) << c.progress;
    }
    // The frame's key frames are applied: half way, the bar's knob is half way.
    screen->progress = 0.5f;
    screen->Update(0.016f);
    // Frame 40 lies half way between the key frames, so x is 300. The bar moves 600 units in 60
    // frames, which makes the tolerance of 10 one frame's step.
    EXPECT_NEAR(screen->GetScene()->GetRoot()->FindChild("Bar.PIVOT_Bar.Bar")->GetWorldPosition().x, 300.0f, 10.0f);
}

TEST_F(TMenuLoadingTest, AMissingBeginOrEndCountsAsFrameMinusOne)
{
    struct Case
    {
        const char* frames;
        // With only Begin the frames run from 10 to -1, so half way is 10 - 5.5 = 4.5, kept as 4.
        // With only End they run from -1 to 70, so half way is -1 + 35.5 = 34.5, kept as 34.
        int atStart, atHalf, atEnd;
    } cases[] = {
        {R"(          <NamedFrame Name="Begin" Time="10"/>
)", 10, 4, -1},
        {R"(          <NamedFrame Name="End" Time="70"/>
)", -1, 34, 70},
        {"", -1, -1, -1},
    };
    for (const Case& c : cases) {
        auto screen = Make(c.frames);
        auto animation = Animation(*screen);
        ASSERT_TRUE(animation);
        // Only the screen may move it.
        animation->Stop();
        const int expected[] = {c.atStart, c.atHalf, c.atEnd};
        const float progresses[] = {0.0f, 0.5f, 1.0f};
        for (int k = 0; k < 3; ++k) {
            screen->progress = progresses[k];
            screen->Update(0.016f);
            EXPECT_EQ(animation->GetFrame(), expected[k]) << c.frames << progresses[k];
        }
        // The bar still follows.
        EXPECT_FLOAT_EQ(screen->GetScene()->GetRoot()->FindChild("ProgressBar")->GetScale().x, 1.0f);
    }
}

TEST_F(TMenuLoadingTest, ALayoutWithoutItsPartsOnlyWaits)
{
    // Neither "ProgressBar" nor "Bar" exists here. The test passes when Load, Update and OnKeyDown
    // all return without them.
    PutFile("properties/menu/Bare.xml", "<scene><root><clip name=\"Other\"/></root></scene>");
    auto screen = std::make_shared<SteeredLoading>();
    ASSERT_TRUE(screen->Create(screen, app, "properties/menu/Bare.xml"));
    screen->Load();
    screen->progress = 0.7f;
    screen->Update(0.016f);
    screen->OnKeyDown(27);
    SUCCEED();
}

TEST_F(TMenuLoadingTest, TheRealScreenReadsTheApplicationsProgress)
{
    // ShowDialog takes no path, so the layout must already stand under the name the menus use for
    // ID_LOADING.
    PutFile("properties/menu/MenuLoading.xml", Layout(kBothFrames));
    menus->ShowDialog(ID_LOADING);
    auto screen = menus->GetTopScreenAs<TMenuLoading>();
    ASSERT_TRUE(screen);
    Frame();
    screen->Update(0.016f);
    // No background load has started: the total is 0 and the bar is empty.
    EXPECT_FLOAT_EQ(screen->GetScene()->GetRoot()->FindChild("ProgressBar")->GetScale().x, 0.0f);
    EXPECT_EQ(Animation(*screen)->GetFrame(), 10);
}
