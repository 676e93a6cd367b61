/*
 * Exercises the short-lived text blocks that are copied from a library template into a layer of
 * the scene. Make() arms an effect at a position, the tests add lines to it and step it with
 * Update(), and Line() reads back what a line of its clip shows. Layout numbers are exact because
 * GridFont gives fixed sizes. An effect that cannot be armed comes back from Make() as null, so a
 * test that goes on to use one checks it first or relies on a template known to work.
 */
#include "Common/PointEffect.h"

#include "Renderer/Font.h"
#include "engine/content/Clip.h"
#include "engine/content/RenderableString2.h"
#include "engine/content/Scene.h"

#include "tests/Common/SceneGameTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Every character 10 units wide, lines 20 high.
class GridFont : public Nimbo::Font
{
public:
    GridFont() { height = 20; }
    bool Load(const std::string&, const std::string&) override { return true; }
    float StringWidth(const std::wstring& text) const override { return 10.0f * static_cast<float>(text.size()); }
};

// Gives kind numbers fixed words, 3 as "FOOD" and others as "KIND", so that the expected texts
// need no game data.
class NamedPointEffect : public TPointEffect
{
public:
    std::string FormatValue(int valueKind) override { return valueKind == 3 ? "FOOD" : "KIND"; }
};

// Two templates: "PointEffect" with three lines 25 units apart, "TinyEffect" with one line; only the first has a
// layer in the root.
const char* const kScene = R"(<library>
  <clip name="PointEffect">
    <clip name="Line00"><clip name="Text"/></clip>
    <clip name="Line01" transy="25"><clip name="Text"/></clip>
    <clip name="Line02" transy="50"><clip name="Text"/></clip>
  </clip>
  <clip name="TinyEffect">
    <clip name="Line00"><clip name="Text"/></clip>
  </clip>
</library>
<root>
  <clip name="PointEffects"/>
</root>)";

class TPointEffectTest : public NimboTest::SceneGameTest
{
protected:
    void SetUp() override
    {
        SceneGameTest::SetUp();
        LoadScene(kScene);
        // The templates get their string contents before an effect is made, because Line() expects
        // such a content in the effect's own clip. The font is passed by address, hence a fixture
        // member and not a local.
        for (const char* path : {"_library.PointEffect.Line00.Text", "_library.PointEffect.Line01.Text",
                                 "_library.PointEffect.Line02.Text", "_library.TinyEffect.Line00.Text"})
            scene->FindClip(path)->SetContent(std::make_shared<Nimbo::TRenderableString2>("", &font));
    }

    std::shared_ptr<NamedPointEffect> Make(float x, float y, int mode = 0, const std::string& name = "PointEffect")
    {
        auto effect = std::make_shared<NamedPointEffect>();
        // Init receives the effect's own shared pointer as its first argument, so the object must
        // already be owned by one when it is armed.
        return effect->Init(effect, game, x, y, name, mode) ? effect : nullptr;
    }
    // The index must be a single digit naming a line that the template has, since the clip found
    // is used directly.
    static std::shared_ptr<Nimbo::TRenderableString2> Line(const TPointEffect& effect, int index)
    {
        auto clip = effect.GetClip()->FindChild("Line0" + std::to_string(index) + ".Text");
        return std::dynamic_pointer_cast<Nimbo::TRenderableString2>(clip->GetContent());
    }
    std::shared_ptr<Nimbo::Clip> Layer() const { return scene->FindClip("_root.PointEffects"); }

    GridFont font;
};

TEST_F(TPointEffectTest, ArmingNeedsTheTemplateAndItsLayer)
{
    EXPECT_FALSE(Make(100, 100, 0, "MissingEffect")) << "no template";
    // "TinyEffect" is in the library, but the root holds only "PointEffects". The layer's name is
    // the template's name with an "s" added.
    EXPECT_FALSE(Make(100, 100, 0, "TinyEffect")) << "no TinyEffects layer";
    auto orphan = std::make_shared<NamedPointEffect>();
    EXPECT_FALSE(orphan->Init(orphan, nullptr, 0, 0, "PointEffect", 0)) << "no game";

    auto first = Make(300, 200);
    auto second = Make(400, 300, 1);
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(first->IsActive());
    EXPECT_FLOAT_EQ(first->GetTimeLeft(), 1.48f);
    ASSERT_EQ(Layer()->GetChildCount(), 2);
    // Both clips come from one template into one layer, so each needs a name of its own; the
    // template's name stays as the prefix.
    EXPECT_NE(first->GetClip()->GetName(), second->GetClip()->GetName());
    EXPECT_EQ(first->GetClip()->GetName().rfind("PointEffect", 0), 0u);
    EXPECT_FLOAT_EQ(first->GetClip()->GetWorldPosition().x, 300.0f);
    EXPECT_FLOAT_EQ(first->GetClip()->GetWorldPosition().y, 200.0f);
    EXPECT_FLOAT_EQ(first->GetClip()->GetScale().x, 1.0f);

    // The template itself stays untouched; destroying an effect takes its clip out of the layer.
    first.reset();
    EXPECT_EQ(Layer()->GetChildCount(), 1);
    EXPECT_EQ(scene->FindClip("_library.PointEffect")->GetChildCount(), 3);
}

TEST_F(TPointEffectTest, LinesShowSignedValuesKeysAndCountsInTheirColour)
{
    const struct
    {
        int value;
        const wchar_t* shown;
    } values[] = {{20, L"+20"}, {1, L"+1"}, {0, L"0"}, {-100, L"-100"}};
    // Only values above zero get a plus sign. Zero stands bare, and -100 brings its own minus.
    for (const auto& row : values) {
        auto effect = Make(500, 400);
        ASSERT_TRUE(effect);
        effect->AddValueLine(row.value, Nimbo::Color(255, 200, 0));
        EXPECT_EQ(Line(*effect, 0)->GetWideText(), row.shown) << row.value;
        EXPECT_EQ(Line(*effect, 0)->GetColor().g, 200);
    }

    auto effect = Make(500, 400);
    effect->AddValueAndTextLine(30, 3, 3, Nimbo::Color(0, 255, 0));
    effect->AddKindLine(9, Nimbo::Color(0, 0, 255));
    EXPECT_EQ(effect->GetLineCount(), 3);
    EXPECT_EQ(Line(*effect, 0)->GetWideText(), L"+30");
    // Without an application the key stands for its own text.
    EXPECT_EQ(Line(*effect, 1)->GetWideText(), L"FOOD x 3");
    EXPECT_EQ(Line(*effect, 2)->GetTextKey(), "KIND");
    EXPECT_EQ(Line(*effect, 2)->GetColor().b, 255);
    EXPECT_EQ(Line(*effect, 2)->GetColor().r, 0);

    // A template with fewer lines counts the extra ones and shows nothing for them.
    Layer()->GetParent()->CreateChild(nullptr, "TinyEffects");
    auto tiny = Make(500, 400, 0, "TinyEffect");
    ASSERT_TRUE(tiny);
    tiny->AddValueAndKeyLine(5, 3, Nimbo::Color(255, 255, 255));
    EXPECT_EQ(tiny->GetLineCount(), 2);
    EXPECT_EQ(Line(*tiny, 0)->GetWideText(), L"+5");
}

TEST_F(TPointEffectTest, TheBlockIsKeptOnTheScreen)
{
    // "+123456789" is 100 units wide; three lines span 50 + 20 units.
    const struct
    {
        float x, y;
        int lines;
        float expectX, expectY;
    } cases[] = {
        {5, 300, 1, 50, 300}, {1000, 300, 1, 973, 300}, {512, 300, 1, 512, 300},
        {512, 5, 1, 512, 10}, {512, 5, 3, 512, 35},     {512, 760, 3, 512, 768 - 35 - 1},
    };
    // A block is held by half its size from each edge. Half of 100 is 50, so x = 5 becomes 50, and
    // x = 1000 becomes 1024 - 50 - 1 = 973. One line is 20 high and stops at y = 10; three lines
    // are 70 high and stop at 35. No Update() runs in between, so adding lines is enough to
    // correct the position.
    for (const auto& row : cases) {
        auto effect = Make(row.x, row.y);
        ASSERT_TRUE(effect);
        for (int i = 0; i < row.lines; ++i)
            effect->AddValueLine(123456789, Nimbo::Color(255, 255, 255));
        EXPECT_FLOAT_EQ(effect->GetClip()->GetWorldPosition().x, row.expectX) << row.x << "," << row.y;
        EXPECT_FLOAT_EQ(effect->GetClip()->GetWorldPosition().y, row.expectY) << row.x << "," << row.y;
    }
}

TEST_F(TPointEffectTest, ARisingTextClimbsAndIsRemovedOneUpdateAfterItsTime)
{
    auto effect = Make(300, 400);
    effect->AddValueLine(10, Nimbo::Color(255, 255, 255));
    for (int i = 0; i < 3; ++i)
        effect->Update(0.5f);
    // Three steps of 0.5 make 1.5, just past the lifetime of 1.48, and the climb of 52.5 is 35
    // units per unit of time. The last step counts in full, including the part beyond the end.
    EXPECT_NEAR(effect->GetClip()->GetWorldPosition().y, 400.0f - 52.5f, 1e-3f);
    EXPECT_FLOAT_EQ(effect->GetClip()->GetScale().x, 1.0f);
    EXPECT_LT(effect->GetTimeLeft(), 0.0f);
    EXPECT_TRUE(effect->IsActive()) << "the time ran out during this update";
    effect->Update(0.5f);
    EXPECT_FALSE(effect->IsActive());
    EXPECT_FALSE(effect->GetClip());
    EXPECT_EQ(Layer()->GetChildCount(), 0);

    // A late line on the expired effect is counted and goes nowhere.
    effect->AddValueAndTextLine(5, 2, 3, Nimbo::Color(255, 255, 255));
    effect->AddKeyLine("LATE", Nimbo::Color(255, 255, 255));
    // One line from before the end, two from the value and text, and one from the key make 4.
    EXPECT_EQ(effect->GetLineCount(), 4);
    EXPECT_EQ(Layer()->GetChildCount(), 0);
}

TEST_F(TPointEffectTest, AZoomingTextGrowsSixfoldAndFadesOut)
{
    auto effect = Make(300, 400, 2);
    effect->AddValueLine(10, Nimbo::Color(255, 255, 255));
    // A zoom uses up its time kZoomRate times as fast, so four of these steps cover the whole
    // lifetime.
    const float step = TPointEffect::kLifetime / TPointEffect::kZoomRate / 4.0f;
    effect->Update(step);
    // After a quarter of the time the scale is 1 + 5 * 0.25 = 2.25, and the alpha is 255 * 0.75,
    // about 191.
    EXPECT_NEAR(effect->GetClip()->GetScale().x, 1.0f + 5.0f * 0.25f, 1e-3f);
    EXPECT_NEAR(Line(*effect, 0)->GetColor().a, 191, 1);
    for (int i = 0; i < 3; ++i)
        effect->Update(step);
    EXPECT_NEAR(effect->GetTimeLeft(), 0.0f, 1e-4f);
    EXPECT_NEAR(effect->GetClip()->GetScale().y, 6.0f, 1e-3f);
    EXPECT_LE(Line(*effect, 0)->GetColor().a, 1);
    EXPECT_FLOAT_EQ(effect->GetClip()->GetWorldPosition().y, 400.0f) << "a zoom does not rise";
    // Rounding may leave the time a hair above or below zero after four steps. Two more updates
    // cover both: one to run out for certain, one to remove the clip.
    effect->Update(step);
    effect->Update(step);
    EXPECT_FALSE(effect->IsActive());
    EXPECT_EQ(Layer()->GetChildCount(), 0);
}

} // namespace
