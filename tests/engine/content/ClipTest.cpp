/*
 * Checks how a tree of clips transforms, tints, filters, updates, draws, hit-tests, edits and
 * copies itself. A typical test builds a small detached tree whose contents are probes, runs
 * Update or Draw on the root, then compares what the probes wrote into a RecordingGraphics or a
 * log of names with worked-out values. Two orders matter throughout: a clip comes before its
 * children and siblings go in list order, and transform modifiers need an Update before a Draw can
 * show their effect. The later tests change the tree from inside a walk, which is why they watch
 * ownership through weak pointers.
 */
#include "engine/content/Clip.h"

#include "ClipTestSupport.h"
#include "Renderer/GuiGraphics.h"
#include "engine/content/RenderModifer.h"
#include "engine/content/Rotator.h"
#include "engine/content/Scene.h"
#include "engine/core/TestSystem.h"
#include "engine/ui/ZoomManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

using Nimbo::Clip;
using Nimbo::Color;

namespace {

// Half of pi: SetRotation takes radians, while RotateByDegrees and the rotator's speed and angle
// are in degrees.
constexpr float kQuarterTurn = 1.5707964f;

// The default picture of 20 by 10 is what the source rectangles and hit areas in the tests are
// worked out from. The label is what the recorded draw calls are later told apart by.
std::shared_ptr<ProbeContent> Probe(const std::string& label, RecordingGraphics& graphics, float width = 20,
                                    float height = 10)
{
    return std::make_shared<ProbeContent>(label, &graphics, width, height);
}

// Elements 6 and 7 of the matrix hold the translation, so this checks where the clip's origin
// lands. The tolerance takes up the rounding of the float quarter turn.
void ExpectAt(const DrawCall& call, float x, float y)
{
    EXPECT_NEAR(call.matrix.m[6], x, 1e-3) << call.label;
    EXPECT_NEAR(call.matrix.m[7], y, 1e-3) << call.label;
}

// The list order is the drawing order: the first name is drawn first and ends up at the back.
std::vector<std::string> Names(const Clip& parent)
{
    std::vector<std::string> names;
    for (const auto& child : parent.GetChildren())
        names.push_back(child->GetName());
    return names;
}

// Records its calls around the clip's own drawing.
class LoggingRenderModifier : public Nimbo::TRenderModifer
{
public:
    explicit LoggingRenderModifier(std::vector<std::string>* log_) : log(log_) {}
    void Before(Clip& clip, Nimbo::Graphics&) override { log->push_back("before " + clip.GetName()); }
    void After(Clip& clip, Nimbo::Graphics&) override { log->push_back("after " + clip.GetName()); }
    std::shared_ptr<Nimbo::TRenderModifer> Clone() const override
    {
        // The copy writes to the same log as its source, because only the pointer is copied.
        return std::make_shared<LoggingRenderModifier>(*this);
    }
    // Not owned: the vector has to outlive the modifier and its clones.
    std::vector<std::string>* log;
};

} // namespace

// Follows positions, turns and scales down three levels. The sibling shows that one branch's
// transform does not leak into the next.
TEST(Clip, ContentsAreDrawnThroughTheWorldMatricesOfTheirAncestors)
{
    RecordingGraphics graphics;
    auto root = Clip::CreateDetached("_root");
    auto parent = root->CreateChild(Probe("parent", graphics), "parent");
    auto child = parent->CreateChild(Probe("child", graphics), "child");
    auto sibling = root->CreateChild(Probe("sibling", graphics), "sibling");
    parent->SetPosition(100, 50);
    parent->SetRotation(kQuarterTurn);
    parent->SetScale(2, 3);
    child->SetPosition(10, 0);
    sibling->SetPosition(-4, 8);

    // The offset of (5, 5) is added for this draw alone. It shows up in the recorded matrices but
    // not in the world positions read below.
    root->DrawAt(graphics, 5, 5);

    ASSERT_EQ(graphics.Labels(), (std::vector<std::string>{"parent", "child", "sibling"}));
    // The parent turns first, then scales along the scene's axes: its x axis ends up along -y, three times long.
    const DrawCall& drawnParent = graphics.calls[0];
    ExpectAt(drawnParent, 105, 55);
    EXPECT_NEAR(drawnParent.matrix.m[0], 0, 1e-5);
    EXPECT_NEAR(drawnParent.matrix.m[1], -3, 1e-5);
    // The y axis (0, 1) turns to (1, 0), and the x scale of 2 then makes it (2, 0).
    EXPECT_NEAR(drawnParent.matrix.m[3], 2, 1e-5);
    EXPECT_NEAR(drawnParent.matrix.m[4], 0, 1e-5);
    // The child's (10, 0) turns to (0, -10), scales to (0, -30) and moves with the parent.
    ExpectAt(graphics.calls[1], 105, 25);
    // Only the root's offset applies here: -4 + 5 = 1 and 8 + 5 = 13.
    ExpectAt(graphics.calls[2], 1, 13);
    // The same place as in the draw, less the offset: 105 - 5 = 100 and 25 - 5 = 20.
    EXPECT_NEAR(child->GetWorldPosition().x, 100, 1e-3);
    EXPECT_NEAR(child->GetWorldPosition().y, 20, 1e-3);
    for (const DrawCall& call : graphics.calls) {
        // The source rectangle keeps the picture's own size. Scaling lives in the matrix alone.
        EXPECT_EQ(call.source[2], 20) << call.label;
        EXPECT_EQ(call.source[3], 10) << call.label;
    }

    // The content hears the world matrix (without the drawing offset) whenever an ancestor moves.
    auto childContent = std::static_pointer_cast<ProbeContent>(child->GetContent());
    // Nothing is updated or drawn between the move and the two checks, so the new matrix has to be
    // passed down by the move itself: 100 + 1 and 20 + 2.
    root->MoveBy(1, 2);
    EXPECT_NEAR(childContent->world.m[6], 101, 1e-3);
    EXPECT_NEAR(childContent->world.m[7], 22, 1e-3);
}

// A draw without offset hands each content the kept draw matrix: the world matrix times the identity, bit for bit,
// for every kind of transform, and again after the clip or its parent has moved since it was last kept.
TEST(Clip, TheKeptDrawMatrixIsTheWorldMatrixTimesTheIdentityBitForBit)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float scaleX, scaleY, rotation, x, y;
    };
    // Each case is used for the parent and for the child, which gives 8 * 8 = 64 pairs with three
    // checks apiece. Negative zero, infinity, NaN and numbers near the float limit are where a
    // shortcut would first differ from the full product.
    const Case cases[] = {{1, 1, 0, 0, 0},     {2, 3, 0, -0.0f, 7.5f},          {1, 1, kQuarterTurn, 10, -4},
                          {-0.0f, 1, 0, 3, 3}, {0.5f, 2, 5.5f, 1e-30f, -3e38f}, {inf, 1, 0, 2, 2},
                          {1, 1, 0, nan, 0},   {1e30f, 1e30f, 1.0f, 3e38f, 1}};
    // Compares as integers because floats would mislead here: NaN never equals itself, and 0
    // equals -0. The twelve words are the nine elements followed by scaleX, scaleY and angle.
    const auto bits = [](const Nimbo::Matrix3& m) {
        std::vector<std::uint32_t> out(12);
        std::memcpy(out.data(), m.m, 9 * sizeof(float));
        std::memcpy(&out[9], &m.scaleX, sizeof(float));
        std::memcpy(&out[10], &m.scaleY, sizeof(float));
        std::memcpy(&out[11], &m.angle, sizeof(float));
        return out;
    };
    for (const Case& parentCase : cases)
        for (const Case& childCase : cases) {
            auto parent = Clip::CreateDetached("parent");
            auto child = parent->CreateChild(nullptr, "child");
            child->SetTransformNumbers(childCase.scaleX, childCase.scaleY, childCase.rotation, childCase.x,
                                       childCase.y);
            // A failed ASSERT leaves only this lambda, not the test, so the checks after it still
            // run.
            const auto expectKept = [&] {
                Nimbo::Matrix3 expected;
                // Multiplying by the identity need not repeat the world matrix's bits: -0 + 0
                // gives +0, and infinity * 0 gives NaN. The expected value is therefore computed
                // rather than copied.
                child->GetWorldMatrix().Multiply(expected, Nimbo::Matrix3());
                ASSERT_EQ(bits(expected), bits(child->GetDrawMatrix()));
            };
            expectKept();
            // The draw matrix has been read once by now, so one kept from before the parent's
            // change would be caught by the next check.
            parent->SetTransformNumbers(parentCase.scaleX, parentCase.scaleY, parentCase.rotation, parentCase.x,
                                        parentCase.y);
            expectKept();
            // The same for a change of the child's own, with the parent left alone.
            child->MoveBy(1, -1);
            expectKept();
        }
}

// Walks one child through the setters in sequence. Each block starts from the numbers the block
// before it left behind.
TEST(Clip, TransformSettersKeepTheirNumbersAndWrapOnlyWhereTheyShould)
{
    auto parent = Clip::CreateDetached("p");
    auto child = Clip::CreateDetached("c");
    ASSERT_TRUE(parent->AddChild(child));
    parent->SetPosition(30, 40);
    parent->SetRotation(kQuarterTurn);

    // Only the parent's translation is taken off, as if it were not turned.
    child->SetWorldPosition(50, 50);
    // 50 - 30 = 20 and 50 - 40 = 10.
    EXPECT_FLOAT_EQ(child->GetPosition().x, 20);
    EXPECT_FLOAT_EQ(child->GetPosition().y, 10);
    // StandsAt compares the stored numbers, not the geometry: the turned parent really carries the
    // local point (20, 10) to (40, 20), yet placing the child at (50, 50) would change nothing.
    EXPECT_TRUE(child->StandsAt(50, 50));
    EXPECT_FALSE(child->StandsAt(50, 50.001f));

    // Turning by an amount wraps the result into one full turn: 0 - 90 degrees becomes 270.
    // Setting an angle outright, as with -1 below, keeps it as given.
    child->RotateByDegrees(-90);
    EXPECT_NEAR(child->GetRotation(), 3 * kQuarterTurn, 1e-5);
    child->SetRotation(-1);
    EXPECT_FLOAT_EQ(child->GetRotation(), -1);
    child->SetScaleUniform(2);
    // Multiplies the scale already there: 2 * 1.5 = 3 and 2 * 0.5 = 1.
    child->ScaleBy({1.5f, 0.5f});
    EXPECT_FLOAT_EQ(child->GetScale().x, 3);
    EXPECT_FLOAT_EQ(child->GetScale().y, 1);
    EXPECT_TRUE(child->IsScaledTo(3, 1));
    EXPECT_FALSE(child->IsScaledTo(3, 1.001f));
    child->SetScale(0.0f, 1);
    EXPECT_FALSE(child->IsScaledTo(-0.0f, 1)) << "bit for bit: a negative zero is another scale";

    // A local matrix set directly is kept as given until the next setter rebuilds it from the numbers.
    Nimbo::Matrix3 moved;
    // From here the matrix and the numbers disagree on purpose: the matrix says (7, 9) while the
    // position still reads (20, 10).
    moved.MakeTranslation(7, 9);
    child->SetLocalMatrix(moved);
    EXPECT_FLOAT_EQ(child->GetLocalMatrix().m[6], 7);
    EXPECT_FLOAT_EQ(child->GetPosition().x, 20);
    // Placing or scaling it as its numbers say still rebuilds the matrix set by hand.
    EXPECT_FALSE(child->StandsAt(50, 50));
    EXPECT_FALSE(child->IsScaledTo(0.0f, 1));
    child->SetScale(3, 1);
    child->MoveBy(1, 0);
    // The move adds to the stored number, 20 + 1 = 21, and not to the 7 of the matrix set by hand.
    EXPECT_FLOAT_EQ(child->GetLocalMatrix().m[6], 21);
    EXPECT_TRUE(child->StandsAt(51, 50));
}

// The local matrix is written out rather than multiplied: bit for bit what turning, then scaling, then moving an
// identity matrix gives, negative zeros, angles out of range, large and non-finite numbers included.
TEST(Clip, LocalMatricesAreTheProductsOfTurnScaleAndMove)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The rows go from identity and pure moves to turned ones. Several rows carry a negative zero,
    // an infinity or a NaN in a different column, since each column takes its own path through the
    // calculation.
    const struct
    {
        float sx, sy, tx, ty, rotation;
    } cases[] = {{1, 1, 0, 0, 0},
                 {1, 1, 12.5f, -3, 0},
                 {2, -1, 0, 0, 0},
                 {-0.0f, 1, -0.0f, 0, 0},
                 {1, -0.0f, 0, -0.0f, 0},
                 {1.25f, 0.75f, 1e30f, -1e-30f, 0},
                 {1, 1, inf, 2, 0},
                 {nan, 1, 3, 4, 0},
                 {3, 3, -7, nan, 0},
                 {-inf, 2, 0, 0, 0},
                 // Turned.
                 {1, 1, 0, 0, 1.0f},
                 {1.25f, 0.75f, 512.5f, 300, 0.7853982f},
                 {-1, 1, 0, 0, 3.1415927f},
                 {1, -2, -0.0f, -0.0f, 2.5f},
                 {1, 1, 7, 0, -1.5f},
                 {0, 0, 1e30f, -1e30f, 6.2831855f},
                 {-0.0f, 3, 0, 5, -6.2831855f},
                 {2, 2, 0, 0, 100.0f},
                 {1, 1, 0, 0, 1e-30f},
                 {1e30f, -1e30f, 1, 1, 4.0f},
                 {1, 1, 0, 0, inf},
                 {1, 1, 2, 3, nan},
                 {inf, 1, 0, 0, 1.0f},
                 {2, 2, nan, 0, 1.0f}};
    for (const auto& c : cases) {
        Nimbo::Matrix3 expected;
        // Steps that would change nothing are left out of the reference, as multiplying by an
        // identity could still flip the sign of a zero. A NaN is unequal to 0, so a NaN angle does
        // go through MakeRotation.
        if (c.rotation != 0.0f)
            expected.MakeRotation(c.rotation);
        if (c.sx != 1.0f || c.sy != 1.0f)
            expected.Scale(c.sx, c.sy);
        // Negative zero compares equal to 0, so a move of (-0, -0) is skipped and its sign must
        // not show up in the clip's matrix.
        if (c.tx != 0.0f || c.ty != 0.0f)
            expected.Translate(c.tx, c.ty);
        auto clip = Clip::CreateDetached("c");
        // The rotation stands last in the table but is the third argument here.
        clip->SetTransformNumbers(c.sx, c.sy, c.rotation, c.tx, c.ty);
        const Nimbo::Matrix3 local = clip->GetLocalMatrix();
        // Compares the whole object, including the scale and angle fields kept beside the nine
        // elements. Bytes also let a NaN match itself.
        EXPECT_EQ(std::memcmp(&local, &expected, sizeof local), 0)
            << c.sx << " " << c.sy << " " << c.tx << " " << c.ty << " " << c.rotation;
    }
}

// Each clip has its own tint, and what gets drawn is the product of the tints from the root down
// to it.
TEST(Clip, ColoursMultiplyDownTheTree)
{
    RecordingGraphics graphics;
    auto root = Clip::CreateDetached("root");
    auto parent = root->CreateChild(Probe("parent", graphics), "parent");
    auto child = parent->CreateChild(Probe("child", graphics), "child");

    // The constructor takes red, green, blue, alpha, while the packed form puts alpha on top. This
    // colour therefore packs to 0x80FF80FF, the same value the child is given below.
    parent->SetColor(Color(255, 128, 255, 128));
    child->SetColorArgb(0x80FF80FF); // alpha 128, red 255, green 128, blue 255
    root->Draw(graphics);

    ASSERT_EQ(graphics.calls.size(), 2u);
    EXPECT_EQ(graphics.calls[0].colour, 0x80FF80FFu);
    // 128 * 128 / 255 truncated is 64, full channels stay full.
    EXPECT_EQ(graphics.calls[1].colour, 0x40FF40FFu);
    // GetColor gives the product with the ancestors, GetOwnColor only the clip's own tint.
    EXPECT_EQ(child->GetColor().ToArgb(), 0x40FF40FFu);
    EXPECT_EQ(child->GetOwnColor().ToArgb(), 0x80FF80FFu);

    // A colour set higher up reaches every clip below, keeping their own tints.
    root->SetColor(Color(0, 255, 255, 255));
    graphics.calls.clear();
    root->Draw(graphics);
    // Red falls to 0 through the root, while alpha and green keep their 64 (0x40) and blue its
    // 255.
    EXPECT_EQ(graphics.calls[1].colour, 0x400040FFu);

    // A white clip hands on a colour of channels in range as it is; one out of range goes through the product
    // (which turns 30000000 into 30000003).
    child->SetColor(Color(255, 255, 255, 255));
    // The first colour has its channels within 0 to 255, the second has one far above and one
    // below.
    for (const Color& above : {Color(7, 128, 255, 64), Color(30000000, 255, -3, 255)}) {
        parent->SetColor(Color(255, 255, 255, 255));
        root->SetColor(above);
        const Color white(255, 255, 255, 255);
        // Takes the real product as the expected value, so passing the colour straight through is
        // accepted only where the two cannot be told apart.
        const Color atParent = Nimbo::ColorMultiply(above, white);
        EXPECT_EQ(parent->GetInheritedColor(), atParent);
        EXPECT_EQ(child->GetInheritedColor(), Nimbo::ColorMultiply(white, atParent));
    }
}

// SetShown(false) cuts the whole subtree out of the draw, but the update still gets through to the
// clip below it.
TEST(Clip, HiddenClipsUpdateButDoNotDrawAndStayHittable)
{
    RecordingGraphics graphics;
    auto root = Clip::CreateDetached("root");
    auto hidden = root->CreateChild(Probe("hidden", graphics), "hidden");
    auto below = hidden->CreateChild(Probe("below", graphics), "below");
    root->CreateChild(Probe("shown", graphics), "shown");
    hidden->SetShown(false);

    root->Update(0.25f);
    root->Draw(graphics);

    EXPECT_EQ(graphics.Labels(), std::vector<std::string>{"shown"});
    EXPECT_FLOAT_EQ(std::static_pointer_cast<ProbeContent>(below->GetContent())->updated, 0.25f);
    // All three probes lie over the origin. The first child wins, ahead of its own child and of
    // the later sibling, so the search runs in list order and pays no heed to visibility.
    EXPECT_EQ(root->FindClipAt(0, 0), hidden);
}

// A clip takes part when its mask shares a bit with its scene's mask. Unlike hiding, failing the
// test stops the update too, and for everything beneath the clip.
TEST(Clip, ClipsMissingTheSceneVariantMaskAreNeitherUpdatedNorDrawn)
{
    RecordingGraphics graphics;
    auto scene = Nimbo::Scene::Create();
    scene->SetVariantMask(1u << 2);
    // Children made through CreateChild join this scene as well, otherwise their masks would
    // filter nothing.
    auto root = Clip::Create("_root", scene);
    auto always = root->CreateChild(Probe("always", graphics), "always");
    auto stage2 = root->CreateChild(Probe("stage2", graphics), "stage2");
    auto stage3 = root->CreateChild(Probe("stage3", graphics), "stage3");
    auto underStage3 = stage3->CreateChild(Probe("under3", graphics), "under");
    // Bits 2 and 5 make 36, and 36 & 4 is not zero, so this clip passes. The mask of stage3 is 8,
    // and 8 & 4 is 0.
    stage2->SetVariantMask((1u << 2) | (1u << 5));
    stage3->SetVariantMask(1u << 3);
    // Made without a scene: no mask can filter it, even below a filtered clip.
    auto detached = Clip::CreateDetached("detached");
    detached->SetContent(Probe("detached", graphics));
    // A mask of 0 shares no bit with any scene mask, which makes it the strictest check that masks
    // do not apply to this clip.
    detached->SetVariantMask(0);
    ASSERT_TRUE(stage3->AddChild(detached));

    // The detached clip is not reached in this walk because the walk does not go below stage3.
    // Updated and drawn directly, it does take part.
    root->Update(1);
    root->Draw(graphics);
    EXPECT_EQ(graphics.Labels(), (std::vector<std::string>{"always", "stage2"}));
    EXPECT_FLOAT_EQ(std::static_pointer_cast<ProbeContent>(underStage3->GetContent())->updated, 0);

    graphics.calls.clear();
    detached->Update(1);
    detached->Draw(graphics);
    EXPECT_EQ(graphics.Labels(), std::vector<std::string>{"detached"});

    // The new mask counts from the next draw without touching a clip: stage2 drops out (36 & 8 is
    // 0), and stage3 comes in with all it holds.
    scene->SetVariantMask(1u << 3);
    graphics.calls.clear();
    root->Draw(graphics);
    EXPECT_EQ(graphics.Labels(), (std::vector<std::string>{"always", "stage3", "under3", "detached"}));
}

// The shared log shows the parent's content running ahead of its child's. The rotator writes no
// log, so its angle is the sign that it was advanced.
TEST(Clip, UpdateRunsContentThenChildrenThenModifier)
{
    RecordingGraphics graphics;
    std::vector<std::string> log;
    auto root = Clip::CreateDetached("root");
    auto rootContent = Probe("root", graphics);
    rootContent->log = &log;
    root->SetContent(rootContent);
    auto first = Probe("first", graphics);
    first->log = &log;
    root->CreateChild(first, "first");
    auto rotator = std::make_shared<Nimbo::TRotator>();
    rotator->speed = 90;
    root->SetTransModifier(rotator);

    root->Update(0.5f);
    EXPECT_EQ(log, (std::vector<std::string>{"root", "first"}));
    // 90 degrees a second for half a second, starting from 0.
    EXPECT_FLOAT_EQ(rotator->angle, 45);
}

// An absolute-size clip has its scale replaced on update by the scale of the zoom view. The plain
// clip beside it, given the same scale, is the control.
TEST(Clip, AbsoluteSizeClipsFollowTheZoomScale)
{
    TestSystem system;
    auto zoom = std::make_shared<Nimbo::WinZoomManager>();
    // The clips are never handed the zoom manager themselves, so it has to be in place on the
    // system before the tree is updated.
    system.m_zoomManager = zoom;
    // A wide window filled by an expanded view: the virtual screen is drawn four thirds as large.
    zoom->SetVirtualSize(1024, 768);
    zoom->SetViewCenter(512, 384);
    zoom->SetZoom(0);
    zoom->Init();
    zoom->SetWindowSize(1920, 1080, true);
    zoom->Recompute();
    const float viewScale = zoom->GetViewTransform().GetScale().x;
    // The ratio of the two aspect ratios: (1920 / 1080) / (1024 / 768) = 4 / 3.
    ASSERT_NEAR(viewScale, 4.0f / 3.0f, 1e-3);

    RecordingGraphics graphics;
    auto root = Clip::CreateDetached("root");
    auto badge = root->CreateChild(Probe("badge", graphics), "badge");
    auto plain = root->CreateChild(Probe("plain", graphics), "plain");
    badge->SetAbsoluteSize(true);
    badge->SetScale(3, 0.5f); // as a scale animation would: overridden by the next update
    plain->SetScale(3, 0.5f);

    root->Update(0.016f);
    root->Draw(graphics);

    // The stored scale itself is overwritten on both axes, not just the drawn matrix, so whatever
    // was set before the update is gone.
    EXPECT_FLOAT_EQ(badge->GetScale().x, viewScale);
    EXPECT_FLOAT_EQ(badge->GetScale().y, viewScale);
    EXPECT_NEAR(graphics.calls[0].matrix.m[0], viewScale, 1e-5);
    EXPECT_NEAR(graphics.calls[0].matrix.m[4], viewScale, 1e-5);
    EXPECT_NEAR(graphics.calls[1].matrix.m[0], 3, 1e-5);
}

TEST(Clip, DrawAbsoluteSubtreesGoToTheDeferredContext)
{
    RecordingGraphics graphics;
    Nimbo::GuiGraphics* gui = Nimbo::GetGuiGraphics(graphics);
    // The count below is of the commands in this context, so it has to start from none.
    gui->ClearCommands();
    auto root = Clip::CreateDetached("root");
    auto overlay = root->CreateChild(Probe("overlay", graphics), "overlay");
    overlay->CreateChild(Probe("overlayChild", graphics), "child")->SetPosition(3, 4);
    root->CreateChild(Probe("scene", graphics), "scene");
    overlay->SetDrawAbsolute(true);

    root->Draw(graphics);

    // Only the ordinary sibling went to the normal graphics. The flag is set on the overlay alone,
    // and its child follows it.
    EXPECT_EQ(graphics.Labels(), std::vector<std::string>{"scene"});
    ASSERT_EQ(gui->Commands().size(), 2u);
    // Commands are queued parent first, so the last one belongs to the child at (3, 4).
    EXPECT_FLOAT_EQ(gui->Commands().back().matrix.m[6], 3);
    gui->ClearCommands();
}

TEST(Clip, RenderModifierWrapsTheClipsContentAndChildren)
{
    RecordingGraphics graphics;
    std::vector<std::string> log;
    auto root = Clip::CreateDetached("root");
    auto wrapped = root->CreateChild(Probe("content", graphics), "wrapped");
    // This clip has no content, yet its modifier is still called, and its pair of calls nests
    // inside that of the parent.
    wrapped->CreateChild(nullptr, "inner")->SetRenderModifier(std::make_shared<LoggingRenderModifier>(&log));
    wrapped->SetRenderModifier(std::make_shared<LoggingRenderModifier>(&log));

    root->Draw(graphics);
    EXPECT_EQ(log, (std::vector<std::string>{"before wrapped", "before inner", "after inner", "after wrapped"}));
    EXPECT_EQ(graphics.calls.size(), 1u);
}

// Points are given in scene coordinates and taken back through each clip's transform, so scaling a
// clip scales its hit area too.
TEST(Clip, HitTestsWorkInTheClipsOwnSpace)
{
    RecordingGraphics graphics;
    auto root = Clip::CreateDetached("root");
    auto panel = root->CreateChild(Probe("panel", graphics, 200, 100), "panel");
    auto button = panel->CreateChild(Probe("button", graphics, 20, 10), "button");
    // Stands at the origin with no content, so there is nothing on it to hit.
    auto empty = root->CreateChild(nullptr, "empty");
    panel->SetPosition(500, 300);
    panel->SetScale(2, 2);
    button->SetPosition(150, 0); // outside the panel's picture, at x = 800 in the scene

    struct Case
    {
        float x, y;
        std::shared_ptr<Clip> found;
    };
    // Pictures are centred on their clip and doubled by the panel's scale. The panel covers 500 ±
    // 200 by 300 ± 100 and the button 800 ± 20 by 300 ± 10, so the points lie just inside and just
    // outside those edges.
    const Case cases[] = {
        {500, 300, panel},  {699, 300, panel},   {701, 300, nullptr}, {800, 300, button},
        {819, 309, button}, {821, 300, nullptr}, {500, 401, nullptr}, {-1000, 0, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(root->FindClipAt(c.x, c.y), c.found) << c.x << ", " << c.y;

    EXPECT_TRUE(button->HitTest(800, 300));
    EXPECT_FALSE(empty->HitTest(0, 0));
    // The panel's own point (150, 0) is the button's origin in the scene.
    EXPECT_EQ(panel->FindClipAtParent(150, 0), button);
    // The content is tested before the children, though the children draw over it.
    button->SetPosition(0, 0);
    EXPECT_EQ(root->FindClipAt(500, 300), panel);
}

// A path is split at its dots and matched one level at a time, starting with the children of the
// clip that is asked.
TEST(Clip, DottedPathsFindChildrenBelowTheClip)
{
    auto root = Clip::CreateDetached("_root");
    auto a = root->CreateChild(nullptr, "a");
    auto b = a->CreateChild(nullptr, "b");
    auto unnamed = a->CreateChild(nullptr, "");
    auto underUnnamed = unnamed->CreateChild(nullptr, "b");
    // Created under another name because AddChild would refuse a second "a".
    auto secondA = Clip::CreateDetached("x");
    ASSERT_TRUE(root->AddChild(secondA));
    secondA->SetName("a"); // names can repeat through SetName; the first in drawing order wins

    struct Case
    {
        const char* path;
        std::shared_ptr<Clip> found;
    };
    // An empty name between two dots matches the unnamed child, but a trailing dot is ignored:
    // "a." finds a itself and not the unnamed clip beneath it. Names are case-sensitive, and "b"
    // fails because only direct children are matched at each step.
    const Case cases[] = {
        {"", nullptr}, {"a", a},         {"a.b", b},     {"a.b.", b},      {"a..b", underUnnamed},
        {"a.", a},     {"a.c", nullptr}, {"b", nullptr}, {"A.b", nullptr}, {"a.b.c", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(root->FindChild(c.path), c.found) << '"' << c.path << '"';
    EXPECT_EQ(root->FindChildByNames(std::vector<std::string>{"a", "", "b"}), underUnnamed);
    EXPECT_EQ(root->FindChildByNames(std::vector<std::string>{}), nullptr);
    // The full path begins with the root's own name, whereas FindChild paths begin one level
    // lower, so the two cannot be swapped for each other.
    EXPECT_EQ(underUnnamed->GetFullPath(), "_root.a..b");
    EXPECT_EQ(root->GetFullPath(), "_root");
}

TEST(Clip, LongPathsAreNotCutAtAFixedNumberOfNames)
{
    auto root = Clip::CreateDetached("root");
    auto deepest = root;
    std::string path;
    for (int i = 0; i < 150; ++i) {
        deepest = deepest->CreateChild(nullptr, "n" + std::to_string(i));
        // The dot goes before every name but the first, giving "n0.n1.n2" and so on.
        path += (i ? "." : "") + deepest->GetName();
    }
    EXPECT_EQ(root->FindChild(path), deepest);
    // One name too many gives null, not the deepest clip that did match.
    EXPECT_EQ(root->FindChild(path + ".missing"), nullptr);
    EXPECT_EQ(deepest->GetFullPath(), "root." + path);
}

// Children with a name are unique within their parent, and a clip sits in one child list at a
// time, so adding it elsewhere takes it out of the old list.
TEST(Clip, AddingMovesAClipAndRefusesDuplicateNames)
{
    auto first = Clip::CreateDetached("first");
    auto second = Clip::CreateDetached("second");
    auto item = first->CreateChild(nullptr, "item");
    first->SetPosition(10, 0);
    second->SetPosition(0, 20);

    ASSERT_TRUE(second->AddChild(item));
    EXPECT_EQ(first->GetChildCount(), 0);
    EXPECT_EQ(item->GetParent(), second);
    // The item's own position is still (0, 0), so it now stands where the second parent does and
    // has lost the first one's x of 10.
    EXPECT_FLOAT_EQ(item->GetWorldPosition().y, 20);
    EXPECT_FLOAT_EQ(item->GetWorldPosition().x, 0);

    EXPECT_FALSE(second->AddChild(Clip::CreateDetached("item")));
    EXPECT_EQ(second->CreateChild(nullptr, "item"), nullptr);
    // The copy would carry the name of its source, which is already taken.
    EXPECT_EQ(second->AddCopyOf(item), nullptr);
    // Empty names may repeat, except for the two insert operations.
    EXPECT_TRUE(second->AddChild(Clip::CreateDetached("")));
    EXPECT_TRUE(second->AddChild(Clip::CreateDetached("")));
    // Refused because of its empty name. The next line is refused because the clip to insert after
    // is not a child of this parent.
    EXPECT_FALSE(second->InsertBefore(item, Clip::CreateDetached("")));
    EXPECT_FALSE(second->InsertAfter(Clip::CreateDetached("stranger"), Clip::CreateDetached("new")));
    // The item and the two unnamed clips: the refused calls added nothing.
    EXPECT_EQ(second->GetChildCount(), 3);
    EXPECT_FALSE(second->AddChild(nullptr));
}

// A cycle would make every walk endless, so each way of attaching a clip has to turn down the clip
// itself and its ancestors.
TEST(Clip, NoOperationCanMakeAClipItsOwnAncestor)
{
    auto root = Clip::CreateDetached("root");
    auto middle = root->CreateChild(nullptr, "middle");
    auto leaf = middle->CreateChild(nullptr, "leaf");
    auto other = middle->CreateChild(nullptr, "other");

    EXPECT_FALSE(leaf->AddChild(root));
    EXPECT_FALSE(leaf->AddChild(leaf));
    EXPECT_FALSE(middle->InsertBefore(other, root));
    EXPECT_FALSE(middle->InsertAfter(other, root));
    EXPECT_FALSE(middle->InsertAfter(other, middle));
    // SetParent returns nothing, so its refusal is read from the unchanged parents further down.
    leaf->SetParent(leaf);
    middle->SetParent(leaf);

    EXPECT_EQ(root->GetParent(), nullptr);
    EXPECT_EQ(middle->GetParent(), root);
    EXPECT_EQ(leaf->GetParent(), middle);
    // A refused insert must not have taken the clip out of its old place first.
    EXPECT_EQ(Names(*middle), (std::vector<std::string>{"leaf", "other"}));
    EXPECT_TRUE(leaf->IsSelfOrDescendantOf(root));
    EXPECT_FALSE(root->IsSelfOrDescendantOf(leaf));
    // The tree still draws and updates without recursing for ever.
    RecordingGraphics graphics;
    root->Update(0.1f);
    root->Draw(graphics);
}

// SetParent names a parent that need not list the clip: visibility follows that parent while it lives, and the
// parent that lists the clip goes on updating it.
TEST(Clip, AParentSetByHandDecidesVisibilityWhileItLives)
{
    RecordingGraphics graphics;
    auto root = Clip::CreateDetached("root");
    auto lister = root->CreateChild(nullptr, "lister");
    auto probe = Probe("probe", graphics);
    auto clip = lister->CreateChild(probe, "clip");
    auto other = Clip::CreateDetached("other");
    other->SetShown(false);
    EXPECT_TRUE(clip->IsShownWithParents());

    // Changes only the link upwards: the lister keeps the clip among its children.
    clip->SetParent(other);
    EXPECT_FALSE(clip->IsShownWithParents());
    other->SetShown(true);
    EXPECT_TRUE(clip->IsShownWithParents());
    lister->SetShown(false); // no longer above the clip
    EXPECT_TRUE(clip->IsShownWithParents());
    // The update arrives through the lister, although that one is hidden and is no longer the
    // clip's parent.
    root->Update(0.25f);
    EXPECT_FLOAT_EQ(probe->updated, 0.25f);

    // This was the last strong reference, as a clip does not keep its parent alive. The parent
    // then reads as null and does not fall back to the lister, so the lister being hidden still
    // has no effect.
    other.reset();
    EXPECT_EQ(clip->GetParent(), nullptr);
    EXPECT_TRUE(clip->IsShownWithParents());
    root->Update(0.25f);
    EXPECT_FLOAT_EQ(probe->updated, 0.5f);
}

// The end of the child list is the front of the picture, so bringing a clip to the front moves it
// to the last place.
TEST(Clip, InsertingAndReorderingPlaceChildrenInDrawingOrder)
{
    auto root = Clip::CreateDetached("root");
    auto a = root->CreateChild(nullptr, "a");
    auto b = root->CreateChild(nullptr, "b");
    auto c = root->CreateChild(nullptr, "c");
    auto elsewhere = Clip::CreateDetached("elsewhere");
    auto moved = elsewhere->CreateChild(nullptr, "moved");

    EXPECT_TRUE(root->InsertBefore(b, moved));
    EXPECT_EQ(elsewhere->GetChildCount(), 0);
    EXPECT_EQ(Names(*root), (std::vector<std::string>{"a", "moved", "b", "c"}));
    EXPECT_TRUE(root->InsertAfter(c, Clip::CreateDetached("d")));
    EXPECT_NE(root->CreateChildAfter(a, nullptr, "a2"), nullptr);
    // With a clip that is no child of this parent as the mark, the new one goes to the end, where
    // InsertAfter would have refused.
    EXPECT_NE(root->CreateChildAfter(elsewhere, nullptr, "last"), nullptr);
    EXPECT_EQ(Names(*root), (std::vector<std::string>{"a", "a2", "moved", "b", "c", "d", "last"}));

    // Step by step: a goes to the end, c goes to the start, and b already sits right above moved,
    // so the third call leaves the order as it is.
    root->BringToFront(a);
    root->SendToBack(c);
    root->MoveAbove(b, moved);
    root->BringToFront(elsewhere); // not a child: nothing happens
    EXPECT_EQ(Names(*root), (std::vector<std::string>{"c", "a2", "moved", "b", "d", "last", "a"}));
    // The mark is no child here, so c goes to the end: index 6 of the seven children.
    root->MoveAbove(c, elsewhere);
    EXPECT_EQ(root->GetChild(6), c);
    EXPECT_EQ(root->GetChild(7), nullptr);
    EXPECT_EQ(root->GetChild(-1), nullptr);
}

// The replacement takes over the old child's index and name. The flag decides whether it takes
// over its placement as well.
TEST(Clip, ReplacingAChildKeepsItsPlace)
{
    RecordingGraphics graphics;
    auto root = Clip::CreateDetached("root");
    root->SetPosition(100, 0);
    root->CreateChild(nullptr, "before");
    auto old = root->CreateChild(nullptr, "slot");
    root->CreateChild(nullptr, "after");
    old->SetPosition(5, 6);
    auto source = Clip::CreateDetached("template");
    source->SetPosition(50, 50);
    source->CreateChild(Probe("inside", graphics), "inside");

    // The copy lands at the old child's (5, 6) and not at the template's (50, 50), hence 100 + 5 =
    // 105 below.
    auto copy = root->ReplaceChildWithCopy(source, "slot", true);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Names(*root), (std::vector<std::string>{"before", "slot", "after"}));
    EXPECT_EQ(root->GetChild(1), copy);
    // The replaced clip is detached but lives on, since the test still holds it.
    EXPECT_EQ(old->GetParent(), nullptr);
    EXPECT_EQ(copy->GetParent(), root);
    EXPECT_FLOAT_EQ(copy->GetWorldPosition().x, 105);
    EXPECT_FLOAT_EQ(copy->FindChild("inside")->GetWorldPosition().y, 6);

    // Without the flag the copy keeps the source's placement, under its new parent.
    auto again = root->ReplaceChildWithCopy(source, "slot", false);
    // The source's own x is kept: 100 + 50.
    EXPECT_FLOAT_EQ(again->GetWorldPosition().x, 150);
    auto fresh = root->ReplaceChildWithNew(Probe("fresh", graphics), "slot", false);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(std::static_pointer_cast<ProbeContent>(fresh->GetContent())->GetOwner(), fresh);
    EXPECT_EQ(root->GetChild(1), fresh);
    EXPECT_FLOAT_EQ(fresh->GetWorldPosition().x, 100);

    // Three refusals: no child has that name, the source is unnamed, and the slot name is empty.
    EXPECT_EQ(root->ReplaceChildWithCopy(source, "missing", false), nullptr);
    EXPECT_EQ(root->ReplaceChildWithCopy(Clip::CreateDetached(""), "slot", false), nullptr);
    EXPECT_EQ(root->ReplaceChildWithNew(nullptr, "", false), nullptr);
}

TEST(Clip, RemovingChildrenDetachesThem)
{
    RecordingGraphics graphics;
    auto root = Clip::CreateDetached("root");
    auto content = Probe("root", graphics);
    root->SetContent(content);
    auto a = root->CreateChild(nullptr, "a");
    auto withContent = Probe("b", graphics);
    auto b = root->CreateChild(withContent, "b");
    auto c = root->CreateChild(nullptr, "c");

    EXPECT_FALSE(root->RemoveChildByName(""));
    // Two of the children have no content, but null must not be taken as a match for them.
    EXPECT_FALSE(root->RemoveChildByRenderable(nullptr));
    EXPECT_TRUE(root->RemoveChildByRenderable(withContent));
    EXPECT_TRUE(root->RemoveChildByName("a"));
    // It has already been removed, and a second removal reports false.
    EXPECT_FALSE(root->RemoveChild(a));
    EXPECT_EQ(a->GetParent(), nullptr);
    EXPECT_EQ(b->GetParent(), nullptr);
    EXPECT_EQ(Names(*root), std::vector<std::string>{"c"});

    root->RemoveAllChildren();
    EXPECT_EQ(root->GetChildCount(), 0);
    EXPECT_EQ(c->GetParent(), nullptr);
    // RemoveAllChildren drops the clip's own content along with the children.
    EXPECT_EQ(root->GetContent(), nullptr);

    // A clip that goes away lets its children live on as roots of their own where they are held.
    auto survivor = Clip::CreateDetached("holder")->CreateChild(nullptr, "survivor");
    // The temporary holder is gone by the end of the statement above. The returned pointer is what
    // keeps the child.
    ASSERT_NE(survivor, nullptr);
    EXPECT_EQ(survivor->GetParent(), nullptr);
}

// A content that runs a step of the test from inside its update or its draw.
class HookContent : public ProbeContent
{
public:
    // Without graphics no label is entered for its picture, so a test that wants to find it by
    // name in the draw calls has to add the label itself.
    HookContent() : ProbeContent("hook", nullptr) {}
    void Update(float seconds) override
    {
        // The base call comes first so that the step is already recorded when the hook changes the
        // tree.
        ProbeContent::Update(seconds);
        if (onUpdate)
            onUpdate();
    }
    void Draw(Nimbo::Graphics& graphics, const Nimbo::Matrix3& matrix) override
    {
        ProbeContent::Draw(graphics, matrix);
        if (onDraw)
            onDraw();
    }
    // Empty unless a test sets them, hence the checks before the calls. They are members of the
    // content, so a hook that removes its own content relies on the walk to keep it alive until
    // the hook returns.
    std::function<void()> onUpdate, onDraw;
};

// An update or a draw may take the clip it runs in out of the tree, or its content out of the clip, where nothing
// else holds them: they live until that call has returned, and not past the walk.
TEST(Clip, WhatAWalkTakesOutOfTheTreeLivesUntilItsCallReturns)
{
    enum class Taking
    {
        Remove,
        RemoveAll,
        Replace,
        ContentOut
    };
    for (const bool drawing : {false, true})
        for (const Taking taking : {Taking::Remove, Taking::RemoveAll, Taking::Replace, Taking::ContentOut}) {
            SCOPED_TRACE(std::string(drawing ? "draw" : "update") + " " + std::to_string(int(taking)));
            RecordingGraphics graphics;
            auto root = Clip::CreateDetached("root");
            // Held weakly so that the tree is the only owner. A strong pointer here would keep the
            // clip alive and make the expiry checks below meaningless.
            std::weak_ptr<Clip> parent = root->CreateChild(nullptr, "parent");
            auto hook = std::make_shared<HookContent>();
            std::weak_ptr<Clip> clip = parent.lock()->CreateChild(hook, "clip");
            std::weak_ptr<Nimbo::TClipContent> content = hook;
            // Gives up the test's own share, leaving the clip as the sole owner of the content.
            hook.reset();
            auto after = Probe("after", graphics);
            root->CreateChild(after, "after");
            bool aliveInside = false;
            auto step = [&] {
                // Keeps the parent valid while the step itself takes the tree apart. It is
                // released when the step returns.
                const auto holder = parent.lock();
                if (taking == Taking::Remove)
                    holder->RemoveChildByName("clip");
                else if (taking == Taking::RemoveAll)
                    root->RemoveAllChildren();
                else if (taking == Taking::Replace)
                    root->ReplaceChildWithCopy(Clip::CreateDetached("parent"), "parent", false);
                else
                    clip.lock()->SetContent(nullptr);
                // In the Remove case the parent has already let go of the clip, so only a
                // reference held by the running walk can still make this true.
                aliveInside = !clip.expired() && !content.expired();
            };
            // A plain pointer, because a captured shared one would make the content own itself
            // through its own hook.
            auto* raw = static_cast<HookContent*>(content.lock().get());
            (drawing ? raw->onDraw : raw->onUpdate) = step;
            if (drawing)
                root->Draw(graphics);
            else
                root->Update(0.5f);
            EXPECT_TRUE(aliveInside);
            EXPECT_TRUE(content.expired());
            // Taking out the content leaves the clip in the tree, so only the content is expected
            // to die.
            if (taking != Taking::ContentOut) {
                EXPECT_TRUE(clip.expired());
            }
            // The walk goes on after it where the tree still has the rest.
            if (taking != Taking::RemoveAll) {
                EXPECT_TRUE(drawing ? graphics.Labels().back() == "after" : after->updated > 0);
            }
        }
}

// A walk that changes the list it walks, from a child's own update or draw, still reaches every child once, in
// order: none is passed by because the others moved up, none is walked again because it moved behind them.
TEST(Clip, EveryChildIsWalkedOnceWhenAWalkChangesTheChildList)
{
    enum class Change
    {
        RemoveItself,
        BringItselfToFront,
        RemoveTheOneBefore,
        RemoveItselfAndTheOneAfter
    };
    struct Case
    {
        Change change;
        const char* hooked; // the child whose content makes the change
        // Expected for the update and for the draw alike.
        std::vector<std::string> walked;
    };
    // Shows what counting through the live list would do. Once A removes itself, B moves to index
    // 0 and a step to index 1 skips it. Once A goes to the front, the list is B, C, A, so B is
    // skipped and A walked twice. In the last case B is gone before its turn, so it must not be
    // walked.
    const Case cases[] = {
        {Change::RemoveItself, "A", {"A", "B", "C"}},
        {Change::BringItselfToFront, "A", {"A", "B", "C"}},
        {Change::RemoveTheOneBefore, "B", {"A", "B", "C"}},
        {Change::RemoveItselfAndTheOneAfter, "A", {"A", "C"}},
    };
    for (const bool drawing : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(drawing ? "draw " : "update ") + std::to_string(int(c.change)));
            RecordingGraphics graphics;
            std::vector<std::string> updates;
            auto root = Clip::CreateDetached("root");
            std::shared_ptr<Clip> children[3];
            HookContent* hook = nullptr;
            for (int i = 0; i < 3; ++i) {
                const std::string name(1, char('A' + i));
                std::shared_ptr<ProbeContent> content;
                if (name == c.hooked) {
                    auto made = std::make_shared<HookContent>();
                    made->label = name;
                    // Labels are looked up by the picture drawn, so the hook's picture is entered
                    // by hand.
                    graphics.labels[made->image.get()] = name;
                    hook = made.get();
                    content = made;
                } else {
                    content = Probe(name, graphics);
                }
                content->log = &updates;
                // The array keeps every clip alive after its removal, so the plain pointer to the
                // hooked one stays good.
                children[i] = root->CreateChild(content, name);
            }
            // "B" gives index 1.
            Clip* const self = children[c.hooked[0] - 'A'].get();
            auto step = [&, self] {
                if (c.change == Change::RemoveItself) {
                    root->RemoveChildByName(self->GetName());
                } else if (c.change == Change::BringItselfToFront) {
                    root->BringToFront(children[0]);
                } else if (c.change == Change::RemoveTheOneBefore) {
                    root->RemoveChildByName("A");
                } else {
                    root->RemoveChildByName("B");
                    root->RemoveChildByName(self->GetName());
                }
            };
            (drawing ? hook->onDraw : hook->onUpdate) = step;
            if (drawing)
                root->Draw(graphics);
            else
                root->Update(0.5f);
            EXPECT_EQ(drawing ? graphics.Labels() : updates, c.walked);
        }
}

// The copy gets its own children, contents and modifier, shares the scene and has no parent.
// Changes on one side must not show on the other.
TEST(Clip, ClonesAreIndependentDeepCopies)
{
    RecordingGraphics graphics;
    auto scene = Nimbo::Scene::Create();
    auto original = Clip::Create("door", scene);
    original->SetContent(Probe("frame", graphics));
    original->SetPosition(40, 0);
    original->SetVariantMask(6);
    original->SetDrawCenter(true, 0xFF00FF00u);
    auto rotator = std::make_shared<Nimbo::TRotator>();
    // Setting the angle does not make the matrix, an update does. The original is never updated
    // here, so it is drawn unturned below.
    rotator->angle = 90;
    original->SetTransModifier(rotator);
    auto leaf = original->CreateChild(Probe("leaf", graphics), "leaf");
    leaf->SetPosition(0, 10);
    auto fixed = Probe("fixed", graphics);
    // Its clip is still copied, but with no content, so the copy has two children and only two
    // pictures to draw.
    fixed->copyable = false; // like a widget controller
    original->CreateChild(fixed, "widget");
    original->SetColorArgb(0x80FFFFFF);

    auto copy = original->Clone();
    ASSERT_NE(copy, original);
    EXPECT_EQ(copy->GetParent(), nullptr);
    EXPECT_EQ(copy->GetScene(), scene);
    EXPECT_EQ(copy->GetVariantMask(), 6u);
    EXPECT_TRUE(copy->GetDrawCenter());
    EXPECT_EQ(copy->GetCenterColor(), 0xFF00FF00u);
    EXPECT_EQ(copy->GetColor().ToArgb(), 0x80FFFFFFu);
    ASSERT_NE(copy->GetTransModifier(), nullptr);
    EXPECT_NE(copy->GetTransModifier(), original->GetTransModifier());
    auto copiedContent = std::static_pointer_cast<ProbeContent>(copy->GetContent());
    EXPECT_TRUE(copiedContent->cloned);
    // The copied content has to point to the new clip, not to the one it was copied from.
    EXPECT_EQ(copiedContent->GetOwner(), copy);
    ASSERT_EQ(copy->GetChildCount(), 2);
    auto copiedLeaf = copy->GetChild(0);
    EXPECT_NE(copiedLeaf, leaf);
    EXPECT_EQ(copiedLeaf->GetParent(), copy);
    EXPECT_EQ(copy->FindChild("widget")->GetContent(), nullptr);

    // Moving and tinting the copy leaves the original as it was.
    copy->SetPosition(0, 0);
    copiedLeaf->SetPosition(0, 99);
    copy->SetColor(Color(255, 255, 255, 255));
    original->Draw(graphics);
    ASSERT_EQ(graphics.calls.size(), 3u);
    ExpectAt(graphics.calls[0], 40, 0);
    ExpectAt(graphics.calls[1], 40, 10);
    // The alpha comes from the original's tint, which the white set on the copy has not reached.
    EXPECT_EQ(graphics.calls[1].colour, 0x80FFFFFFu);

    graphics.calls.clear();
    copy->Update(0); // the copied rotator computes its matrix; the original's stays still
    copy->Draw(graphics);
    // The leaf at (0, 99) is turned by 90 degrees, and since the y axis turns onto x, it is
    // expected at (99, 0).
    ASSERT_EQ(graphics.Labels(), (std::vector<std::string>{"frame", "leaf"}));
    // The copied rotator turns the copy's content and children about the copy's origin.
    ExpectAt(graphics.calls[1], 99, 0);
    EXPECT_EQ(graphics.calls[1].colour, 0xFFFFFFFFu);
}

// The modifier's matrix is applied before the clip's own scale and position when drawing, while
// the stored numbers stay as they were.
TEST(Clip, TransformModifierTurnsContentAndChildrenForTheDrawOnly)
{
    RecordingGraphics graphics;
    auto root = Clip::CreateDetached("root");
    auto wheel = root->CreateChild(Probe("wheel", graphics), "wheel");
    auto spoke = wheel->CreateChild(Probe("spoke", graphics), "spoke");
    wheel->SetPosition(100, 100);
    wheel->SetScale(2, 2);
    spoke->SetPosition(10, 0);
    auto rotator = std::make_shared<Nimbo::TRotator>();
    rotator->speed = 90;
    wheel->SetTransModifier(rotator);

    root->Update(1);
    EXPECT_TRUE(wheel->StandsAt(100, 100));
    root->Draw(graphics);
    // The spoke was handed the turned matrix: placing the wheel again hands it the plain one.
    EXPECT_FALSE(wheel->StandsAt(100, 100));

    // Turned by 90 degrees about its own origin, then its own scale and place apply.
    ASSERT_EQ(graphics.calls.size(), 2u);
    ExpectAt(graphics.calls[0], 100, 100);
    EXPECT_NEAR(graphics.calls[0].matrix.m[1], -2, 1e-5);
    // The spoke's (10, 0) turns to (0, -10), doubles to (0, -20) and moves with the wheel to (100,
    // 80).
    ExpectAt(graphics.calls[1], 100, 80);
    // The stored transform is untouched.
    EXPECT_FLOAT_EQ(wheel->GetRotation(), 0);
    EXPECT_FLOAT_EQ(wheel->GetLocalMatrix().m[1], 0);

    // Baking the modifier in applies it after the local matrix, about the parent's origin, for good.
    wheel->ApplyTransModifier();
    // The turn is now part of the wheel's matrix, so the modifier is taken off to keep it from
    // being applied again.
    wheel->SetTransModifier(nullptr);
    // Without the turn the spoke stands at (10 * 2 + 100, 100) = (120, 100). A quarter turn about
    // the parent's origin takes (x, y) to (y, -x), which gives (100, -120).
    EXPECT_NEAR(spoke->GetWorldPosition().x, 100, 1e-3);
    EXPECT_NEAR(spoke->GetWorldPosition().y, -120, 1e-3);
}

TEST(Clip, TransformAndCloneOfTheContentInterface)
{
    auto clip = Clip::CreateDetached("c");
    EXPECT_EQ(clip->GetTransform(), clip);
    // The cast picks the Clone of the content interface, which gives null, and not the deep copy
    // that Clone makes when called on a Clip.
    EXPECT_EQ(static_cast<const Nimbo::TClipContent&>(*clip).Clone(), nullptr);
    EXPECT_EQ(Nimbo::TTransform().Clone(), nullptr);
    // The clip has no content yet, so it has nothing to render.
    EXPECT_EQ(clip->GetRenderable(), nullptr);
    // A bare transform is a renderable content of its own.
    auto transform = std::make_shared<Nimbo::TTransform>();
    clip->SetContent(transform);
    EXPECT_EQ(clip->GetRenderable(), transform);
    EXPECT_EQ(transform->GetOwner(), clip);
    EXPECT_EQ(clip->GetScene(), nullptr);
}
