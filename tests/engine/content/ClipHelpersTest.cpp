// The clip helper functions on a scene loaded from its file and drawn through the OpenGL back end: pictures made
// by ImageMagick at test time, the demo data's fonts, texts localised through the application.
#include "support/GlWindowTest.h"
#include "tests/engine/core/PakTestSupport.h"
#include "tests/engine/core/TestApplication.h"
#include "tests/support/DemoManifestsTestSupport.h"

#include "Renderer/Font.h"
#include "Renderer/Graphics.h"
#include "engine/content/Clip.h"
#include "engine/content/ClipHelpers.h"
#include "engine/content/ImageExRenderable.h"
#include "engine/content/ParticleControler.h"
#include "engine/content/RenderableString2.h"
#include "engine/content/Scene.h"
#include "engine/content/TimeAnimation.h"
#include "engine/ui/ImageHitMap.h"

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

using namespace Nimbo;

namespace {

// STRIP: 256 x 64, four 64 x 64 cels played once in 0.4 s; in the first cel only the left half is opaque.
// STILL: 32 x 16, one cel, the left half transparent.
const char* const kManifest = R"(<ResourceManifest>
<Resources id="Helpers">
<SetDefaults path="" idprefix=""/>
<Image id="STRIP" path="strip.png" cols="4" anim="once" framedelay="10"/>
<Image id="STILL" path="still.png"/>
</Resources>
</ResourceManifest>
)";

// The names, nesting and order here are what the cases rely on. "TitleShadow" and
// "TitleShadowLeft" follow a write to "Title" while "TitleGlow" does not. "Creatures" mixes groups
// of pictures with a filled rectangle. The order of the children is also the order in which
// picture clips must be visited, so a new picture changes the list in
// ImageClipsAreFoundDepthFirstInOrder.
const char* const kScene = R"(<?xml version="1.0"?>
<scene>
<root>
  <clip name="Hud" transx="100" transy="50">
    <text name="Title" sText="TITLE" sFont="FONT_DEFAULT"/>
    <text name="TitleShadow" sText="TITLE" sFont="FONT_DEFAULT"/>
    <text name="TitleShadowLeft" sText="TITLE" sFont="FONT_DEFAULT"/>
    <text name="TitleGlow" sText="TITLE" sFont="FONT_DEFAULT"/>
  </clip>
  <Image name="Strip" Path="STRIP" transx="100" transy="200"/>
  <Image name="Still" Path="STILL" transx="300" transy="200"/>
  <FilledRect name="Rect" width="10" height="10"/>
  <clip name="Empty"/>
  <clip name="Tree">
    <clip name="Plain">
      <Image name="Deep" Path="STRIP"/>
    </clip>
    <Image name="Flat" Path="STILL"/>
    <Image name="Moving" Path="STRIP"/>
  </clip>
  <clip name="Creatures" transx="500" transy="400">
    <clip name="Imp">
      <Image name="Idle" Path="STRIP"/>
      <Image name="Blink" Path="STRIP"/>
      <Image name="Yawn" Path="STRIP"/>
    </clip>
    <clip name="Solo">
      <Image name="Only" Path="STRIP"/>
    </clip>
    <FilledRect name="Shelf" width="10" height="10"/>
  </clip>
</root>
</scene>
)";

// Every test loads its own copy of the scene above. Tests look clips up by path, call a helper on
// them and then check the content behind the clip, a drawn pixel or the visible children.
class ClipHelpersTest : public GlWindowTest
{
protected:
    ClipHelpersTest() : GlWindowTest(1024, 768, L"helpers") {}
    void SetUp() override
    {
        GlWindowTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be checked here before resources_ is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(NimboTest::LoadDemoManifests(*resources_));
        const std::string convert = "/usr/bin/convert";
        // Joined left to right: 32 red, 32 transparent and 192 blue columns make 256. Cut into
        // four cels of 64, the first is red on its left half and empty on its right, and the other
        // three are solid blue. PNG32 keeps the alpha channel in the file.
        ASSERT_TRUE(NimboTest::RunTool(dir_.Path(),
                                       {convert, "(", "-size", "32x64", "xc:red", ")", "(", "-size", "32x64", "xc:none",
                                        ")", "(", "-size", "192x64", "xc:blue", ")", "+append", "PNG32:strip.png"}));
        // 16 transparent columns, then 16 white ones. White makes the drawn brightness equal to
        // the drawn alpha over black, which the colour test reads back.
        ASSERT_TRUE(NimboTest::RunTool(dir_.Path(), {convert, "(", "-size", "16x16", "xc:none", ")", "(", "-size",
                                                     "16x16", "xc:white", ")", "+append", "PNG32:still.png"}));
        NimboTest::WriteFile(dir_.Path() / "helpers_manifest.xml", kManifest);
        NimboTest::WriteFile(dir_.Path() / "helpers.xml", kScene);
        // The mount has to come before the manifest and the scene are loaded, because both are
        // named without their folder.
        ASSERT_TRUE(PakMount(dir_.Path().string(), nullptr, true));
        ASSERT_TRUE(resources_->LoadManifest("helpers_manifest.xml"));
        // The application and its text table must be in place before the scene loads: the texts in
        // the scene hold the key TITLE, and the tests expect to find it already resolved to
        // "Murkwell".
        system_.m_application = app_;
        app_->AddLocalizedText("TITLE", L"Murkwell");
        // Scene texts take fonts that are loaded already, as a screen's resource groups have them.
        resources_->LoadGroup("Init");
        ASSERT_NE(resources_->FindFont("FONT_DEFAULT"), nullptr);
        ASSERT_TRUE(scene_->Load("helpers.xml")) << scene_->GetLoadMessage();
    }
    void TearDown() override
    {
        // Members of the fixture would otherwise live until after TearDown. The scene and its
        // pictures are let go first, while the window and renderer of the base fixture still
        // stand.
        scene_.reset();
        GlWindowTest::TearDown();
    }

    // Begins a frame and draws the scene into it; the caller reads pixels, then ends the frame.
    void DrawScene()
    {
        // A failed assertion leaves only this function, so the caller still runs on. The frame
        // stays open on success, and each call needs a matching EndFrame.
        ASSERT_TRUE(renderer_->BeginFrame());
        Graphics g;
        g.SetClipBounds(0, 0, W, H);
        scene_->Draw(g);
    }
    void DrawFrame()
    {
        DrawScene();
        ASSERT_TRUE(renderer_->EndFrame());
    }

    // Paths in the tests leave out the root: "Hud.Title" is looked up as "_root.Hud.Title".
    std::shared_ptr<Clip> Find(const std::string& path) { return scene_->FindClip("_root." + path); }
    std::shared_ptr<TImageExRenderable> ImageOf(const std::string& path) { return ClipContentAsImage(Find(path)); }
    std::wstring TextOf(const std::string& path)
    {
        auto text = ClipContentAsText(Find(path));
        // The marker keeps a clip without text content apart from a text that is empty, which the
        // key test expects as an empty string.
        return text ? text->GetWideText() : L"<no text>";
    }
    // Advances the scene past the end of every strip's cels and draws it, so ended animations call back.
    void PlayPastTheEnd()
    {
        // Four cels at 0.1 s last 0.4 s, so a step of 0.5 s passes the end even from time 0. The
        // drawing that follows is needed too, since advancing the time alone is not what the tests
        // rely on for callbacks.
        scene_->Update(0.5f);
        DrawFrame();
    }
    std::vector<std::string> ShownChildren(const std::string& path)
    {
        // Looks at direct children only and at their own visible flag, in child order. The path
        // must exist, as the found clip is used unchecked.
        std::vector<std::string> shown;
        for (const auto& child : Find(path)->GetChildren())
            if (child->IsVisible())
                shown.push_back(child->GetName());
        return shown;
    }

    // The test framework builds a new fixture for each test, so the folder, application and scene
    // are fresh and changes made to clips in one test do not reach the next.
    NimboTest::TempDir dir_;
    std::shared_ptr<TestApplication> app_ = TestApplication::Create();
    std::shared_ptr<Scene> scene_ = Scene::Create();
};

TEST_F(ClipHelpersTest, ContentKindsAreFoundByTheirOwnHelperOnly)
{
    // The scene file has no particle clip, so one is attached by hand. It must exist before the
    // table below looks up "Empty.Sparks", while "Empty" itself must still report no content of
    // its own.
    auto particles = Find("Empty")->CreateChild(std::make_shared<TParticleControler>(nullptr, false), "Sparks");
    struct Case
    {
        const char* path;
        // No row expects an animation; the positive case for that helper is in the pivot test,
        // which loads a scene that has one.
        bool image, text, particles, animation;
    } cases[] = {
        {"Strip", true, false, false, false},        {"Hud.Title", false, true, false, false},
        {"Rect", false, false, false, false},        {"Empty", false, false, false, false},
        {"Empty.Sparks", false, false, true, false}, {"Missing", false, false, false, false},
    };
    for (const auto& c : cases) {
        auto clip = Find(c.path);
        EXPECT_EQ(ClipContentAsImage(clip) != nullptr, c.image) << c.path;
        EXPECT_EQ(ClipContentAsText(clip) != nullptr, c.text) << c.path;
        EXPECT_EQ(ClipContentAsParticles(clip) != nullptr, c.particles) << c.path;
        EXPECT_EQ(ClipContentAsAnimation(clip) != nullptr, c.animation) << c.path;
        // The scene's own lookup takes the full path with its root and must agree with the helper
        // on every row, including the clip that does not exist.
        EXPECT_EQ(scene_->FindImageEx(std::string("_root.") + c.path) != nullptr, c.image) << c.path;
    }
    EXPECT_EQ(scene_->FindImageEx("_root.Strip"), ImageOf("Strip"));
    EXPECT_EQ(scene_->FindImageEx(""), nullptr);
}

TEST_F(ClipHelpersTest, PivotedAnimationIsTheGrandparentsBelowAPivotClip)
{
    // A second scene is loaded because the one of the fixture has no time animation.
    auto demo = Scene::Create();
    ASSERT_TRUE(demo->Load("properties/scenes/demo.xml")) << demo->GetLoadMessage();
    auto animation = ClipContentAsAnimation(demo->FindClip("_root.Intro"));
    ASSERT_NE(animation, nullptr);
    // From "Ball" the parent is "PIVOT_Ball", whose name has the pivot prefix, and the parent of
    // that is "Intro", which carries the animation returned.
    EXPECT_EQ(GetPivotedAnimation(demo->FindClip("_root.Intro.PIVOT_Ball.Ball")), animation);
    // The pivot itself sits under the animation, not under a pivot; a short parent name is no pivot.
    EXPECT_EQ(GetPivotedAnimation(demo->FindClip("_root.Intro.PIVOT_Ball")), nullptr);
    EXPECT_EQ(GetPivotedAnimation(Find("Hud.Title")), nullptr);
    // A pivot whose parent carries no animation.
    auto pivot = Find("Empty")->CreateChild(nullptr, "PIVOT_");
    // The bare prefix already counts as a pivot name, so this lookup gets as far as "Empty" and
    // fails there for want of an animation.
    EXPECT_EQ(GetPivotedAnimation(pivot->CreateChild(nullptr, "Arm")), nullptr);
    EXPECT_EQ(GetPivotedAnimation(nullptr), nullptr);
}

TEST_F(ClipHelpersTest, TextSettersReachShadowSiblingsButNoOtherClip)
{
    EXPECT_EQ(TextOf("Hud.Title"), L"Murkwell");
    // The narrow setter reads UTF-8: the bytes C3 BC become one character, U+00FC, and C3 9F
    // become U+00DF.
    SetClipText(Find("Hud.Title"), "Gr\xC3\xBC\xC3\x9F");
    EXPECT_EQ(TextOf("Hud.Title"), L"Gr\u00FC\u00DF");
    EXPECT_EQ(TextOf("Hud.TitleShadow"), L"Gr\u00FC\u00DF");
    EXPECT_EQ(TextOf("Hud.TitleShadowLeft"), L"Gr\u00FC\u00DF");
    // Sharing the prefix "Title" is not enough to be a shadow; the name has to go on with
    // "Shadow".
    EXPECT_EQ(TextOf("Hud.TitleGlow"), L"Murkwell");

    SetClipTextWNoShadow(Find("Hud.Title"), L"alone");
    EXPECT_EQ(TextOf("Hud.Title"), L"alone");
    EXPECT_EQ(TextOf("Hud.TitleShadow"), L"Gr\u00FC\u00DF");

    // Shadows are matched from the name of the clip written to, so writing to a shadow does not
    // travel back to its owner.
    SetChildTextW(scene_, "Hud.TitleShadow", L"shadow only");
    EXPECT_EQ(TextOf("Hud.TitleShadow"), L"shadow only");
    EXPECT_EQ(TextOf("Hud.Title"), L"alone");
    // The string holds a backslash and an n, not a line feed; the setter turns the pair into one.
    SetChildText(scene_, "Hud.Title", "two\\nlines");
    EXPECT_EQ(TextOf("Hud.TitleShadowLeft"), L"two\nlines");
    // Paths start below the root; unknown paths and scenes do nothing.
    SetChildText(scene_, "_root.Hud.Title", "x");
    SetChildText(scene_, "Hud.Nothing", "x");
    SetChildText(nullptr, "Hud.Title", "x");
    SetClipText(nullptr, "x");
    SetClipText(Find("Strip"), "x");
    // The text of the last valid write is still there, so none of the five calls above reached it.
    EXPECT_EQ(TextOf("Hud.Title"), L"two\nlines");
}

TEST_F(ClipHelpersTest, TextKeysAreLookedUpOnlyWhenTheyChange)
{
    app_->AddLocalizedText("SCORE", L"Score");
    SetChildTextKey(scene_, "Hud.Title", "SCORE");
    EXPECT_EQ(TextOf("Hud.Title"), L"Score");
    EXPECT_EQ(TextOf("Hud.TitleShadowLeft"), L"Score");
    EXPECT_EQ(TextOf("Hud.TitleGlow"), L"Murkwell");

    // The same key again is not looked up: a changed table shows only after another key.
    app_->AddLocalizedText("SCORE", L"Points");
    SetClipTextKey(Find("Hud.Title"), "SCORE");
    EXPECT_EQ(TextOf("Hud.Title"), L"Score");
    // This changes the key of the title alone; its shadow keeps SCORE. The next call is therefore
    // a change for the title, which looks up "Points", but a repeat for the shadow, which stays at
    // the old "Score".
    SetClipTextKeyNoShadow(Find("Hud.Title"), "TITLE");
    SetClipTextKey(Find("Hud.Title"), "SCORE");
    EXPECT_EQ(TextOf("Hud.Title"), L"Points");
    EXPECT_EQ(TextOf("Hud.TitleShadow"), L"Score");

    // An empty key counts as a change as well, and clears the text of the title and its shadow
    // while the text content itself stays in place.
    SetClipTextKey(Find("Hud.Title"), "");
    EXPECT_EQ(TextOf("Hud.Title"), L"");
    EXPECT_EQ(TextOf("Hud.TitleShadow"), L"");
    ASSERT_NE(ClipContentAsText(Find("Hud.Title")), nullptr);
    EXPECT_EQ(ClipContentAsText(Find("Hud.Title"))->GetTextKey(), "");
}

TEST_F(ClipHelpersTest, TextsAreMeasuredInTheirFont)
{
    Font* font = resources_->FindFont("FONT_DEFAULT");
    ASSERT_NE(font, nullptr);
    ASSERT_GT(font->StringWidth(L"Murkwell"), 0.0f);
    EXPECT_FLOAT_EQ(GetClipTextWidth(Find("Hud.Title")), font->StringWidth(L"Murkwell"));
    EXPECT_EQ(GetClipTextWidth(Find("Strip")), 0.0f);
    EXPECT_EQ(GetClipTextWidth(nullptr), 0.0f);

    // Unescaped, split at line feeds, each line trimmed: the widest line and one font height per line.
    const auto size = MeasureTextSize(font, L"  Murkwell \\nab\\n\\\\");
    EXPECT_FLOAT_EQ(size.first, font->StringWidth(L"Murkwell"));
    EXPECT_FLOAT_EQ(size.second, font->GetHeight() * 3);
    // Empty text has no lines, so its height is 0 and not one font height.
    EXPECT_EQ(MeasureTextSize(font, L""), std::make_pair(0.0f, 0.0f));
    EXPECT_EQ(MeasureTextSize(nullptr, L"Murkwell"), std::make_pair(0.0f, 0.0f));
}

TEST_F(ClipHelpersTest, ColourAlphaAndAdditiveReachTheContents)
{
    auto strip = ImageOf("Strip");
    Find("Strip")->SetColor(Color(255, 0, 0, 255));
    // The drawn colour combines the content's own colour with the one inherited from the clip. Had
    // the red set just before stayed inherited, it would have cancelled the green; the full green
    // shows that the helper also resets the inherited colour to white.
    SetClipColor(Find("Strip"), Color(0, 255, 0, 200));
    EXPECT_EQ(strip->GetEffectiveColor(), Color(0, 255, 0, 200));
    // The clip's own colour handed down again replaces the inherited white; the tint stays the content's own.
    Find("Strip")->SetColor(Color(255, 255, 255, 255));
    EXPECT_EQ(strip->GetInheritedColor(), Color(255, 255, 255, 255));
    EXPECT_EQ(strip->GetOwnColor(), Color(0, 255, 0, 200));

    auto title = ClipContentAsText(Find("Hud.Title"));
    SetClipColor(Find("Hud.Title"), Color(10, 20, 30, 40));
    EXPECT_EQ(title->GetColor(), Color(10, 20, 30, 40));
    EXPECT_EQ(title->GetInheritedColor(), Color(255, 255, 255, 255));

    // Alpha is limited to 0..1, scaled by 255 and cut to an integer: 0.5 gives 127.5, so 127. It
    // reaches both the content's own and its inherited colour, so it counts twice when drawn: 127
    // * 127 / 255 is 63.
    struct AlphaCase
    {
        float alpha;
        int own, drawn;
    } alphas[] = {{0.5f, 127, 63}, {1.0f, 255, 255}, {0.0f, 0, 0}, {2.0f, 255, 255}, {-1.0f, 0, 0}};
    for (const auto& c : alphas) {
        SetClipAlpha(Find("Still"), c.alpha);
        auto still = ImageOf("Still");
        EXPECT_EQ(still->GetOwnColor(), Color(255, 255, 255, c.own)) << c.alpha;
        EXPECT_EQ(still->GetInheritedColor().a, c.own) << c.alpha;
        EXPECT_EQ(still->GetEffectiveColor().a, c.drawn) << c.alpha;
    }
    // Half alpha on the still picture's white half over black shows 63 of 255.
    SetClipAlpha(Find("Still"), 0.5f);
    DrawScene();
    // The picture is centred on its clip: 32 pixels wide around x = 300, it runs from 284 to 316.
    // So 308 lies in the white half and 292 in the transparent one. Pixels are read before the
    // frame ends.
    const uint32_t half = Pixel(300 + 8, 200);
    EXPECT_NEAR(int(half & 0xFF), 63, 1) << std::hex << half;
    // Equal red and blue mean the picture was dimmed without a tint.
    EXPECT_EQ(half >> 16, half & 0xFF) << std::hex << half;
    EXPECT_EQ(Pixel(300 - 8, 200), 0x000000u) << "the transparent half";
    ASSERT_TRUE(renderer_->EndFrame());

    SetClipAlphaRecursive(Find("Hud"), 0.5f);
    EXPECT_EQ(ClipContentAsText(Find("Hud.TitleGlow"))->GetColor(), Color(255, 255, 255, 127));
    SetClipColorRecursive(Find("Tree"), Color(1, 2, 3, 4));
    for (const char* path : {"Tree.Plain.Deep", "Tree.Flat", "Tree.Moving"})
        EXPECT_EQ(ImageOf(path)->GetEffectiveColor(), Color(1, 2, 3, 4)) << path;

    SetClipAdditive(Find("Strip"), true);
    EXPECT_EQ(strip->GetDrawMode(), 1);
    SetClipAdditiveRecursive(Find("Tree"), true);
    for (const char* path : {"Tree.Plain.Deep", "Tree.Flat", "Tree.Moving"})
        EXPECT_EQ(ImageOf(path)->GetDrawMode(), 1) << path;
    SetClipAdditiveRecursive(Find("Tree"), false);
    EXPECT_EQ(ImageOf("Tree.Flat")->GetDrawMode(), 0);
    SetClipColor(nullptr, Color());
    // A missing clip and a clip whose content is neither picture nor text are both accepted
    // without effect.
    SetClipAlpha(Find("Rect"), 0.5f);
}

TEST_F(ClipHelpersTest, GroupColourReachesWholeImageGroupsAtEvenDepthsBelowAMixedClip)
{
    const Color gold(255, 215, 0, 255);
    const Color white(255, 255, 255, 255);
    // A group of pictures is tinted directly.
    SetImageGroupColor(Find("Creatures.Imp"), gold);
    for (const char* path : {"Creatures.Imp.Idle", "Creatures.Imp.Blink", "Creatures.Imp.Yawn"})
        EXPECT_EQ(ImageOf(path)->GetInheritedColor(), gold) << path;

    // Below a mixed clip a group one level down is passed over; pictures below a picture two levels down are
    // reached.
    auto nested = Find("Creatures.Solo.Only")->CreateChild(std::make_shared<TImageExRenderable>("STILL"), "Inner");
    // Back to white first, so that gold reaching this group through "Creatures" would show.
    SetImageGroupColor(Find("Creatures.Imp"), white);
    // "Creatures" holds two groups and a rectangle, so it is mixed. "Imp" and "Solo", one level
    // down, are not tinted as groups. "Only", two levels down, is taken as a group of its own, and
    // so its child "Inner" turns gold while "Only" stays white.
    SetImageGroupColor(Find("Creatures"), gold);
    EXPECT_EQ(ImageOf("Creatures.Imp.Idle")->GetInheritedColor(), white);
    EXPECT_EQ(ImageOf("Creatures.Solo.Only")->GetInheritedColor(), white);
    EXPECT_EQ(ClipContentAsImage(nested)->GetInheritedColor(), gold);
    SetImageGroupColor(nullptr, gold);
    SetImageGroupColor(Find("Empty"), gold);
}

TEST_F(ClipHelpersTest, CelAnimationsRestartPauseAndRewindAcrossATree)
{
    EXPECT_TRUE(IsClipImageAnimating(Find("Strip")));
    EXPECT_FALSE(IsClipImageAnimating(Find("Still")));
    EXPECT_FALSE(IsClipImageAnimating(Find("Rect")));

    // Moves the time off 0, so that the 0 expected after the restart proves something. The same
    // holds for the later updates in this test.
    scene_->Update(0.2f);
    PauseClipImage(Find("Strip"));
    EXPECT_TRUE(ImageOf("Strip")->IsPaused());
    RestartClipImage(Find("Strip"));
    EXPECT_FALSE(ImageOf("Strip")->IsPaused());
    EXPECT_EQ(ImageOf("Strip")->GetTime(), 0.0f);

    scene_->Update(0.2f);
    // With true, the animating pictures go back to their first cel and wait there; with false they
    // go back and run.
    RestartClipImages(Find("Tree"), true);
    for (const char* path : {"Tree.Plain.Deep", "Tree.Moving"}) {
        EXPECT_EQ(ImageOf(path)->GetTime(), 0.0f) << path;
        EXPECT_TRUE(ImageOf(path)->IsPaused()) << path;
    }
    EXPECT_FALSE(ImageOf("Tree.Flat")->IsPaused()) << "not animating: left alone";
    RestartClipImages(Find("Tree"), false);
    EXPECT_FALSE(ImageOf("Tree.Moving")->IsPaused());

    scene_->Update(0.2f);
    // The still picture gets its time by hand to show that rewinding, unlike restarting, also
    // covers pictures that are not animating.
    ImageOf("Tree.Flat")->SetTime(3.0f);
    RewindClipImagesRecursive(Find("Tree"));
    for (const char* path : {"Tree.Plain.Deep", "Tree.Flat", "Tree.Moving"})
        EXPECT_EQ(ImageOf(path)->GetTime(), 0.0f) << path;

    for (const char* path : {"Tree.Plain.Deep", "Tree.Flat", "Tree.Moving"})
        ImageOf(path)->SetEndCallback([] {});
    ClearClipImageCallbacks(Find("Tree"));
    EXPECT_FALSE(ImageOf("Tree.Plain.Deep")->HasEndCallback());
    EXPECT_FALSE(ImageOf("Tree.Moving")->HasEndCallback());
    EXPECT_TRUE(ImageOf("Tree.Flat")->HasEndCallback()) << "only animating pictures lose theirs";
}

TEST_F(ClipHelpersTest, RestartWithCallbackRunsTheContinuationOnce)
{
    int calls = 0;
    scene_->Update(0.3f);
    // The first draw comes at time 0 and must not call. The first pass over the end calls once,
    // and the second finds the callback already removed.
    RestartClipImageWithCallback(Find("Strip"), [&calls] { ++calls; });
    EXPECT_EQ(ImageOf("Strip")->GetTime(), 0.0f);
    DrawFrame();
    EXPECT_EQ(calls, 0);
    PlayPastTheEnd();
    PlayPastTheEnd();
    DrawFrame();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(ImageOf("Strip")->HasEndCallback());

    // Without an animating picture the continuation runs at once; an empty one is fine.
    for (const char* path : {"Still", "Rect", "Missing"})
        RestartClipImageWithCallback(Find(path), [&calls] { ++calls; });
    // One call from the strip and one for each of the three clips without an animating picture.
    EXPECT_EQ(calls, 4);
    RestartClipImageWithCallback(Find("Still"), nullptr);

    // A picture that is gone before its end runs nothing.
    RestartClipImageWithCallback(Find("Strip"), [&calls] { ++calls; });
    // Only a weak reference is kept, so clearing the content destroys the picture. It would not
    // expire if the installed callback held a strong reference to its own picture.
    std::weak_ptr<TImageExRenderable> weak = ImageOf("Strip");
    Find("Strip")->SetContent(nullptr);
    EXPECT_TRUE(weak.expired());
    PlayPastTheEnd();
    // An expired picture is not treated like one that does not animate: the continuation is
    // dropped rather than run at once, and the count stays at 4.
    RunOnceAtImageEnd(weak, [&calls] { ++calls; });
    EXPECT_EQ(calls, 4);
}

TEST_F(ClipHelpersTest, ImageClipsAreFoundDepthFirstInOrder)
{
    EXPECT_EQ(FindImageClip(Find("Tree"), false), Find("Tree.Plain.Deep"));
    EXPECT_EQ(FindImageClip(Find("Tree"), true), Find("Tree.Plain.Deep"));
    // Once stopped, "Deep" counts as a still picture. "Flat" was still from the start, which
    // leaves "Moving" as the first match.
    ImageOf("Tree.Plain.Deep")->StopAnimation();
    EXPECT_EQ(FindImageClip(Find("Tree"), true), Find("Tree.Moving")) << "still pictures skipped";
    // The search begins with the given clip itself, before its children.
    EXPECT_EQ(FindImageClip(Find("Strip"), false), Find("Strip"));
    EXPECT_EQ(FindImageClip(Find("Hud"), false), nullptr);

    std::vector<std::string> visited;
    ForEachImageClip(scene_->GetRoot(),
                     [&visited](const std::shared_ptr<Clip>& clip) { visited.push_back(clip->GetName()); });
    // "Deep" comes before "Flat" although it sits a level lower, which a search level by level
    // would reverse.
    EXPECT_EQ(visited,
              (std::vector<std::string>{"Strip", "Still", "Deep", "Flat", "Moving", "Idle", "Blink", "Yawn", "Only"}));
}

TEST_F(ClipHelpersTest, HitMapsComeFromTheFirstPictureAndCoverOneCelWhenAnimating)
{
    // The animating strip: its 256 x 64 pixels give a 64 x 64 map of the first cel (left half opaque).
    auto strip = CreateClipHitMap(Find("Strip"));
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->GetMapWidth(), 64);
    EXPECT_EQ(strip->GetMapHeight(), 64);
    EXPECT_FLOAT_EQ(strip->GetWidth(), 64.0f);
    EXPECT_FLOAT_EQ(strip->GetHeight(), 64.0f);
    EXPECT_EQ(strip->GetThreshold(), 128);
    // Coordinates count from the top left corner of the cel, with the right edge outside: 31 is
    // the last opaque column and 32 the first empty one. Column 64 is opaque blue in the whole
    // strip, so a hit there would mean that the map covers more than one cel.
    struct Case
    {
        int x, y;
        bool hit;
    } stripCases[] = {{0, 0, true}, {31, 63, true}, {32, 0, false}, {63, 63, false}, {64, 0, false}, {-1, 5, false}};
    for (const auto& c : stripCases)
        EXPECT_EQ(strip->HitTest(c.x, c.y), c.hit) << c.x << "," << c.y;

    // Still: the whole 32 x 16 picture, found below a clip without one.
    Find("Empty")->CreateChild(std::make_shared<TImageExRenderable>("STILL"), "Picture");
    auto still = CreateClipHitMap(Find("Empty"));
    ASSERT_NE(still, nullptr);
    EXPECT_EQ(still->GetMapWidth(), 32);
    EXPECT_EQ(still->GetMapHeight(), 16);
    // Column 8 is in the transparent half, 24 in the white half and 32 just past the right edge.
    EXPECT_FALSE(still->HitTest(8, 8));
    EXPECT_TRUE(still->HitTest(24, 8));
    EXPECT_FALSE(still->HitTest(32, 8));

    EXPECT_EQ(CreateClipHitMap(Find("Hud")), nullptr);
    EXPECT_EQ(CreateClipHitMap(nullptr), nullptr);
}

TEST_F(ClipHelpersTest, RandomVariantsPlayTheFirstAndNowAndThenAnotherOnce)
{
    // A fixed seed makes the sequence of picks repeatable with a given C library, and with it the
    // count of switches checked below.
    std::srand(2026);
    PlayRandomVariants(Find("Creatures"));
    EXPECT_EQ(ShownChildren("Creatures.Imp"), (std::vector<std::string>{"Idle"}));
    // Hidden variants get their callback up front, not only when they are shown.
    for (const char* path : {"Creatures.Imp.Idle", "Creatures.Imp.Blink", "Creatures.Imp.Yawn"})
        EXPECT_TRUE(ImageOf(path)->HasEndCallback()) << path;
    // A group of one shows it and installs nothing.
    EXPECT_EQ(ShownChildren("Creatures.Solo"), (std::vector<std::string>{"Only"}));
    EXPECT_FALSE(ImageOf("Creatures.Solo.Only")->HasEndCallback());

    // Each end of the first child either restarts it or shows one other child, which then hands back.
    int switches = 0;
    const int ends = 400;
    for (int i = 0; i < ends; ++i) {
        ASSERT_EQ(ShownChildren("Creatures.Imp"), (std::vector<std::string>{"Idle"})) << i;
        // Ends "Idle". When another variant takes over, a second pass further down ends that one,
        // so each round starts with "Idle" again.
        PlayPastTheEnd();
        const auto shown = ShownChildren("Creatures.Imp");
        ASSERT_EQ(shown.size(), 1u);
        if (shown[0] == "Idle") {
            EXPECT_EQ(ImageOf("Creatures.Imp.Idle")->GetTime(), 0.0f);
            continue;
        }
        ++switches;
        EXPECT_EQ(ImageOf("Creatures.Imp." + shown[0])->GetTime(), 0.0f);
        PlayPastTheEnd();
    }
    // Of 400 ends, more than 20 and fewer than 80 must switch to another variant.
    EXPECT_GT(switches, ends * 5 / 100);
    EXPECT_LT(switches, ends * 20 / 100);

    ResetImageVariants(Find("Creatures"));
    EXPECT_EQ(ShownChildren("Creatures.Imp"), (std::vector<std::string>{"Idle"}));
    for (const char* path : {"Creatures.Imp.Idle", "Creatures.Imp.Blink", "Creatures.Imp.Yawn"})
        EXPECT_FALSE(ImageOf(path)->HasEndCallback()) << path;

    // A picture clip is no group; a destroyed group stops without a call.
    PlayRandomVariants(Find("Strip"));
    EXPECT_FALSE(ImageOf("Strip")->HasEndCallback());
    PlayRandomVariants(Find("Creatures.Imp"));
    // This reference keeps the picture alive after its group is removed. Its callback is still
    // installed, and at time 1.0 the animation is past its end, so the draw below makes it fire
    // with the group gone.
    auto idle = ImageOf("Creatures.Imp.Idle");
    Find("Creatures")->RemoveChildByName("Imp");
    idle->SetTime(1.0f);
    ASSERT_TRUE(renderer_->BeginFrame());
    Graphics g;
    // Drawn directly, because the scene no longer contains the picture.
    idle->Draw(g, Matrix3());
    ASSERT_TRUE(renderer_->EndFrame());
}

TEST_F(ClipHelpersTest, AnOtherVariantNeedsTwoChildren)
{
    // One child: no other to pick, the group stays on it; none: nothing happens.
    PlayRandomOtherVariant(Find("Creatures.Solo"));
    EXPECT_EQ(ShownChildren("Creatures.Solo"), (std::vector<std::string>{"Only"}));
    PlayRandomOtherVariant(Find("Empty"));
    PlayFirstVariant(Find("Empty"));
    // An expired reference is accepted like a clip without children.
    PlayRandomOtherVariant(std::weak_ptr<Clip>());

    std::srand(7);
    // "Other" means other than the first child, not other than the one shown now: after "Blink"
    // the next pick may be "Blink" or "Yawn", but in 20 rounds "Idle" must not appear.
    for (int i = 0; i < 20; ++i) {
        PlayRandomOtherVariant(Find("Creatures.Imp"));
        const auto shown = ShownChildren("Creatures.Imp");
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_NE(shown[0], "Idle");
        // The callback on the chosen variant is what later hands back to the first child.
        EXPECT_TRUE(ImageOf("Creatures.Imp." + shown[0])->HasEndCallback());
    }
}

} // namespace
