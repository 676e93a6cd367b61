#include "MenuTestSupport.h"

#include "tests/Renderer/KeepingRenderer.h"
#include "tests/engine/content/ContentTestSupport.h"

#include "engine/content/Clip.h"
#include "engine/content/ClipHelpers.h"
#include "engine/content/ImageExRenderable.h"
#include "engine/content/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/ButtonController.h"
#include "menus/MenuIntro.h"

#include <gtest/gtest.h>

using MenuTest::MenuFixture;

namespace {

const char* const kLayout = "properties/menu/MenuIntro.xml";

class TMenuIntroTest : public MenuFixture
{
protected:
    void SetUp() override
    {
        MenuFixture::SetUp();
        // Pictures load by path, except those whose path names a missing file.
        system->m_renderer = std::make_shared<LoadingRenderer>();
    }

    // The slide structs go between the variables tags; the root holds the show's clips and a skip button. The
    // intro is made and loaded here, so that only the test's steps move its time.
    std::shared_ptr<TMenuIntro> Open(const std::string& slides)
    {
        PutLayout(slides);
        auto intro = std::dynamic_pointer_cast<TMenuIntro>(TMenuIntro::CreateInstance(app, kLayout));
        if (intro)
            intro->Load();
        return intro;
    }
    void PutLayout(const std::string& slides)
    {
        PutFile(kLayout, "<scene>\n  <variables>\n" + slides + R"(
    <struct name="SkipButton" clip="Skip" text="#Skip"/>
  </variables>
  <root>
    <Image name="Background" Path="images/white.png" align="left" valign="top"/>
    <clip name="Slides"/>
    <Image name="Fader" Path="images/white.png" align="left" valign="top">
      <Image name="Edge" Path="images/white.png"/>
    </Image>
    <clip name="Skip" transx="900" transy="700"/>
  </root>
</scene>
)");
    }
    // What the picture of a clip shows.
    static Nimbo::Color Shown(const TMenuIntro& intro, const std::string& path)
    {
        auto image = Nimbo::ClipContentAsImage(intro.GetScene()->GetRoot()->FindChild(path));
        return image ? image->GetEffectiveColor() : Nimbo::Color(1, 2, 3, 4);
    }
    int FaderAlpha(const TMenuIntro& intro) const { return Shown(intro, "Fader").a; }
    Nimbo::Color BackgroundColor(const TMenuIntro& intro) const { return Shown(intro, "Background"); }
    void Step(TMenuIntro& intro, float dt) { intro.Update(dt); }
};

} // namespace

TEST(TMenuIntroNames, OnlySlideAndTwoNumberCharacters)
{
    const std::pair<const char*, bool> cases[] = {{"Slide00", true},  {"Slide99", true},   {"Slide07", true},
                                                  {"Slide7", false},  {"Slide123", false}, {"SlideAB", false},
                                                  {"slide01", false}, {"Slides1", false},  {"Slide0A", false}};
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(TMenuIntro::IsSlideName(name), expected) << name;
}

TEST_F(TMenuIntroTest, SlidesAreTakenInNameOrderAndNamedByPosition)
{
    auto intro = Open(R"(
    <struct name="Slide03" image="images/slide.png" background="  White "/>
    <struct name="Slide01" image="images/slide.png" background="grey"/>
    <struct name="Slide02" hold="5"/>
    <struct name="Slide04" image="images/missing.png"/>
    <struct name="Slide05" image="images/missing.png" silent="true" hold="2"/>
    <var name="Slide06" value="images/slide.png"/>
    <struct name="Slide7" image="images/slide.png"/>)");
    ASSERT_TRUE(intro);
    const auto& slides = intro->GetSlides();
    ASSERT_EQ(slides.size(), 3u);
    const char* const names[] = {"Slide00", "Slide01", "Slide02"};
    for (size_t i = 0; i < slides.size(); ++i)
        EXPECT_EQ(slides[i]->clip->GetName(), names[i]);
    // Slide01, then Slide03, then the silent Slide05 without a picture.
    EXPECT_TRUE(slides[0]->image && slides[1]->image);
    EXPECT_FALSE(slides[2]->image);
    EXPECT_FLOAT_EQ(slides[2]->hold, 2.0f);
    EXPECT_EQ(slides[0]->background.ToArgb(), 0xFF000000u);
    EXPECT_EQ(slides[1]->background.ToArgb(), 0xFFFFFFFFu);

    // The pictures hang under "Slides", centred on the virtual screen; only the first is shown.
    auto holder = intro->GetScene()->GetRoot()->FindChild("Slides");
    ASSERT_EQ(holder->GetChildCount(), 3);
    auto picture = holder->FindChild("Slide00.Image");
    ASSERT_TRUE(picture);
    EXPECT_FLOAT_EQ(picture->GetWorldPosition().x, 512.0f);
    EXPECT_FLOAT_EQ(picture->GetWorldPosition().y, 384.0f);
    EXPECT_TRUE(slides[0]->clip->IsVisible());
    EXPECT_FALSE(slides[1]->clip->IsVisible() || slides[2]->clip->IsVisible());

    // The second slide shows on a white background.
    intro->NextSlide();
    EXPECT_EQ(intro->GetSlideIndex(), 1);
    EXPECT_TRUE(slides[1]->clip->IsVisible());
    EXPECT_FALSE(slides[0]->clip->IsVisible());
    Step(*intro, 0.01f);
    EXPECT_EQ(BackgroundColor(*intro).ToArgb(), 0xFFFFFFFFu);
}

TEST_F(TMenuIntroTest, FadesInHoldsFadesOutThenTheNextSlide)
{
    auto intro = Open(R"(
    <struct name="Slide00" image="images/slide.png" in="0.5" hold="2" out="0.5"/>
    <struct name="Slide01" image="images/slide.png"/>)");
    ASSERT_TRUE(intro);
    struct Case
    {
        float dt;
        int alpha, slide;
    };
    // Steps of a quarter of a second from the start; alpha is 255 - trunc(v * 255).
    const Case cases[] = {
        {0.25f, 128, 0},                                // fading in, v = 0.5
        {0.25f, 0, 0},                                  // exactly at the end of the fade: holding
        {1.0f, 0, 0},    {1.0f, 0, 0}, {0.25f, 128, 0}, // fading out, v = 0.5
        {0.25f, 128, 1}, // exactly at the end: the next slide, the fader untouched this step
    };
    float time = 0.0f;
    for (const Case& c : cases) {
        time += c.dt;
        Step(*intro, c.dt);
        EXPECT_EQ(FaderAlpha(*intro), c.alpha) << time;
        EXPECT_EQ(intro->GetSlideIndex(), c.slide) << time;
    }
}

TEST_F(TMenuIntroTest, SetFadeClampsAndTruncates)
{
    auto intro = Open(R"(<struct name="Slide00" image="images/slide.png"/>)");
    ASSERT_TRUE(intro);
    const std::pair<float, int> cases[] = {{0.5f, 128}, {1.0f, 0}, {0.0f, 255}, {-3.0f, 255}, {7.0f, 0}};
    for (const auto& [v, alpha] : cases) {
        intro->SetFade(v);
        EXPECT_EQ(FaderAlpha(*intro), alpha) << v;
        // The fader's children show the same colour.
        EXPECT_EQ(Shown(*intro, "Fader.Edge").ToArgb(), Nimbo::Color(0, 0, 0, alpha).ToArgb()) << v;
    }
}

TEST_F(TMenuIntroTest, OnlySkippableSlidesCanBeLeftEarly)
{
    auto intro = Open(R"(
    <struct name="Slide00" image="images/slide.png" hold="3" skippable="FALSE"/>
    <struct name="Slide01" image="images/slide.png" hold="3"/>
    <struct name="Slide02" image="images/slide.png" hold="0" skippable="0"/>)");
    ASSERT_TRUE(intro);
    auto skip = intro->FindButtonByName("SkipButton");
    ASSERT_TRUE(skip);

    Step(*intro, 1.0f);
    intro->OnKeyDown(32);
    intro->GetButtonController()->OnButtonClick(skip->GetId(), 0);
    EXPECT_EQ(intro->GetSlideIndex(), 0);
    // Exactly at its end it is not left yet, not even by Space; the next update with time passing leaves it.
    Step(*intro, 2.0f);
    intro->OnKeyDown(32);
    EXPECT_EQ(intro->GetSlideIndex(), 0);
    Step(*intro, 0.01f);
    EXPECT_EQ(intro->GetSlideIndex(), 1);

    // Other keys do nothing; the skip button leaves a skippable slide.
    intro->OnKeyDown(13);
    EXPECT_EQ(intro->GetSlideIndex(), 1);
    intro->GetButtonController()->OnButtonClick(skip->GetId(), 0);
    EXPECT_EQ(intro->GetSlideIndex(), 2);

    // All times 0 and not skippable: left on the first update with time passing, not before.
    Step(*intro, 0.0f);
    EXPECT_EQ(intro->GetSlideIndex(), 2);
    Step(*intro, 0.01f);
    EXPECT_EQ(intro->GetSlideIndex(), 3);
}

TEST_F(TMenuIntroTest, AfterTheLastSlideTheMainMenuReplacesTheIntro)
{
    PutLayout(R"(<struct name="Slide00" image="images/slide.png" background="white"/>)");
    menus->ShowDialog(ID_INTRO);
    // The screen stack's update also steps the screens: a frame of no time loads the intro and moves nothing.
    Frame(0.0f);
    auto intro = menus->GetTopScreenAs<TMenuIntro>();
    ASSERT_TRUE(intro);
    ASSERT_EQ(intro->GetSlides().size(), 1u);
    TakeEvents();
    Step(*intro, 1.0f);
    EXPECT_EQ(intro->GetSlideIndex(), 1);
    EXPECT_EQ(BackgroundColor(*intro).ToArgb(), 0xFFFFFFFFu);
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_INTRO}));
    Step(*intro, 0.01f);
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_MAIN}));
    EXPECT_EQ(TakeEvents(),
              (std::vector<std::string>{"MENU id=ID_INTRO;action=leave;kind=dialog", "MENU id=ID_MAIN;action=enter"}));
    EXPECT_EQ(BackgroundColor(*intro).ToArgb(), 0xFF000000u);
    Frame();
    EXPECT_FALSE(OnScreenStack(intro));
    EXPECT_EQ(app->GetScreens().back(), menus->GetTopScreen());
}

TEST_F(TMenuIntroTest, WithoutSlidesTheIntroEndsAtOnce)
{
    // A layout of its own, so that no demo layout in the working folder stands in for it.
    PutLayout("");
    std::shared_ptr<TMenuBase> intro;
    menus->ShowDialog(ID_INTRO, [&](const std::shared_ptr<TMenuBase>& opened) { intro = opened; });
    ASSERT_TRUE(std::dynamic_pointer_cast<TMenuIntro>(intro));
    // The first frame loads it and its first update ends it.
    Frame();
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_MAIN}));
    auto shown = std::static_pointer_cast<TMenuIntro>(intro);
    EXPECT_TRUE(shown->GetSlides().empty());
    shown->SetFade(0.5f);
    shown->OnKeyDown(32);
}

TEST_F(TMenuIntroTest, TheShowWaitsWhileADialogCoversIt)
{
    PutLayout(R"(<struct name="Slide00" image="images/slide.png"/>)");
    menus->ShowDialog(ID_INTRO);
    menus->ShowDialog(ID_LOADING);
    Frame(0.0f);
    auto intro = std::dynamic_pointer_cast<TMenuIntro>(menus->GetStack().front().screen);
    ASSERT_TRUE(intro);
    for (int i = 0; i < 5; ++i)
        Frame(1.0f);
    EXPECT_FALSE(intro->IsShown());
    EXPECT_EQ(intro->GetSlideIndex(), 0);
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_INTRO, ID_LOADING}));

    menus->ShowDialog(ID_BACK);
    Frame(0.0f);
    EXPECT_TRUE(intro->IsShown());
    Frame(0.5f);
    EXPECT_FLOAT_EQ(intro->GetSlideTime(), 0.5f);

    // The quit question is no modal dialog: the intro stays in sight, and waits for the answer.
    menus->ShowDialog(ID_EXIT_DIALOG);
    for (int i = 0; i < 5; ++i)
        Frame(1.0f);
    EXPECT_TRUE(intro->IsShown());
    EXPECT_EQ(Numbers(), (std::vector<int>{ID_INTRO, ID_EXIT_DIALOG}));
    EXPECT_FLOAT_EQ(intro->GetSlideTime(), 0.5f);
    menus->ShowDialog(ID_BACK);
    Frame(0.0f);
    Frame(0.25f);
    EXPECT_FLOAT_EQ(intro->GetSlideTime(), 0.75f);
}

TEST_F(TMenuIntroTest, TimesThatAreNoNumbersTakeTheirDefaults)
{
    auto intro = Open(R"(<struct name="Slide00" image="images/slide.png" in="nan" hold="inf" out="-inf" skippable="0"/>
    <struct name="Slide01" image="images/slide.png" in="abc" hold="2.5"/>)");
    ASSERT_TRUE(intro);
    ASSERT_EQ(intro->GetSlides().size(), 2u);
    const auto& first = *intro->GetSlides()[0];
    EXPECT_EQ(first.fadeIn, 0.0f);
    EXPECT_EQ(first.hold, 1.0f);
    EXPECT_EQ(first.fadeOut, 0.0f);
    // So the slide that cannot be skipped still ends.
    Step(*intro, 1.5f);
    EXPECT_EQ(intro->GetSlideIndex(), 1);
    EXPECT_FLOAT_EQ(intro->GetSlides()[1]->hold, 2.5f);
}

namespace {

// Pictures of any path load as 64 x 32; the back render target is one of them.
class AnyPicture : public SizedImage
{
public:
    bool LoadFile(const std::string&, const std::string&) override
    {
        width = 64;
        height = 32;
        return true;
    }
};

class KeepingPictureRenderer : public KeepingRenderer
{
public:
    std::shared_ptr<Nimbo::Image> CreateImage() override { return std::make_shared<AnyPicture>(); }
};

// The intro, counting the walks of its tree: each draw and each probe.
class CountingIntro : public TMenuIntro
{
public:
    void Draw(Nimbo::Graphics& graphics) override
    {
        ++walks;
        TMenuIntro::Draw(graphics);
    }
    int walks = 0;
};

// The show in the frame loop, with a back end that keeps its window frame (see StillFrameTest).
class TMenuIntroStillTest : public TMenuIntroTest
{
protected:
    // The application takes the keeping renderer at its start, for its back render target.
    void BeforeApplication() override { system->m_renderer = renderer; }
    void SetUp() override { MenuFixture::SetUp(); }

    // The frame structure of one drawn frame.
    std::vector<std::string> Draw()
    {
        renderer->calls.clear();
        app->Draw();
        return renderer->Only({"begin", "end", "present"});
    }

    std::shared_ptr<KeepingPictureRenderer> renderer = std::make_shared<KeepingPictureRenderer>();
};

} // namespace

// Every frame after a step of a fade or a change of slide is drawn afresh; a slide that holds still is shown from
// the kept frame, its tree neither drawn nor probed.
TEST_F(TMenuIntroStillTest, AHoldingSlideIsShownAgainWithoutAWalkAndEveryFadeStepIsDrawn)
{
    PutLayout(R"(<struct name="Slide00" image="images/slide.png" in="0.5" hold="4" out="0.5"/>
    <struct name="Slide01" image="images/slide.png" background="white"/>)");
    ASSERT_TRUE(app->UsesBackBuffer());
    // The plain screen under the menus does not mark its changes: it would have every frame probed.
    for (const auto& screen : app->GetScreens())
        screen->SetShown(false);
    auto intro = std::make_shared<CountingIntro>();
    ASSERT_TRUE(intro->Create(intro, app, kLayout));
    app->PushScreen(intro, false);
    Frame(0.0f);
    intro->SetShown(true);
    ASSERT_EQ(intro->GetSlides().size(), 2u);
    Draw();

    const std::vector<std::string> shownAgain = {"present again"};
    const float dt = 0.125f;
    // To the first frame of the second slide.
    for (int frame = 1; frame <= 41; ++frame) {
        const int alpha = FaderAlpha(*intro), slide = intro->GetSlideIndex(), walks = intro->walks;
        const Nimbo::Color background = BackgroundColor(*intro);
        Frame(dt);
        const std::vector<std::string> drawn = Draw();
        SCOPED_TRACE(testing::Message() << "frame " << frame << ", slide " << slide << " at " << intro->GetSlideTime());
        if (FaderAlpha(*intro) != alpha || intro->GetSlideIndex() != slide || !(BackgroundColor(*intro) == background)) {
            ASSERT_FALSE(drawn.empty());
            EXPECT_EQ(drawn.front(), "begin back");
        }
        // The second half of the first slide's hold: its pictures stand still, so every frame shows the kept one.
        if (slide == 0 && intro->GetSlideTime() > 2.5f && intro->GetSlideTime() < 4.5f) {
            EXPECT_EQ(drawn, shownAgain);
            EXPECT_EQ(intro->walks, walks);
        }
    }
    EXPECT_EQ(intro->GetSlideIndex(), 1);
}
