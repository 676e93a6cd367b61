/*
 * Pins down what callers can count on when nothing is drawn: the null renderer accepts drawing
 * calls, hands out usable images and combiners, and reports fixed state values. The combiner tests
 * use the null classes as concrete materials to check matching and range rules.
 */
#include "Renderer/NullRenderer.h"
#include "Renderer/Combiner.h"
#include "Renderer/ImageDrawParams.h"
#include "Renderer/ImageQuad.h"
#include "Renderer/NullImage.h"

#include <gtest/gtest.h>

using namespace Nimbo;

namespace {

bool IsIdentity(const Matrix4x4& m)
{
    // In sixteen consecutive elements the diagonal sits at 0, 5, 10 and 15, so i % 5 == 0 finds it
    // in row or column order alike. The comparison has no tolerance.
    for (int i = 0; i < 16; ++i)
        if (m.m[i] != ((i % 5) == 0 ? 1.0f : 0.0f))
            return false;
    return true;
}

TEST(NullRenderer, AcceptsEveryOperation)
{
    NullRenderer renderer;
    Renderer& r = renderer;
    EXPECT_EQ(-1, r.GetBackendKind());
    EXPECT_TRUE(r.Init(nullptr, 1024, 768));
    EXPECT_TRUE(r.BeginFrame());
    std::shared_ptr<Image> image = r.CreateImage();
    ASSERT_TRUE(image);
    EXPECT_EQ(1, image->GetWidth());
    EXPECT_EQ(1, image->GetHeight());
    ImageDrawParams params;
    params.flags = ImageDrawParams::Width | ImageDrawParams::SourceRect;
    ImageQuad quad;
    r.DrawImageAt(image.get(), 1, 2, 0xFFFFFFFF);
    r.DrawImageAtEx(image.get(), 1, 2, &params);
    // A null image together with null parameters has to pass without a crash.
    r.DrawImageAtEx(nullptr, 1, 2, nullptr);
    r.DrawImageQuads(image.get(), &quad, 1);
    r.DrawMaterialAt(nullptr, 0, 0, 0);
    r.SetBlendFunc(4, 12);
    r.SetTexture(nullptr);
    EXPECT_TRUE(r.SetTextureStage(7));
    EXPECT_TRUE(r.SetRenderTarget(image.get()));
    EXPECT_TRUE(r.EndFrame());
    EXPECT_TRUE(IsIdentity(r.GetViewMatrix()));
    EXPECT_TRUE(IsIdentity(r.GetProjectionMatrix()));
    EXPECT_TRUE(IsIdentity(r.GetWorldMatrix()));
    EXPECT_EQ(0xFFFFFFFFu, r.GetClearColor());
    EXPECT_EQ(0xFFFFFFFFu, r.GetBlendColor());
    EXPECT_EQ(255, r.GetAlphaRef());
    EXPECT_EQ(2, r.GetFillMode());
    EXPECT_EQ(2048, r.GetMaxTextureSize());
    EXPECT_EQ(1.0f, r.GetCoordOffset().x);
    EXPECT_EQ(1.0f, r.GetCoordScale().y);
    EXPECT_EQ(0.0f, r.GetClipRect().width);
    EXPECT_FALSE(r.CreateTexture());
    // Support is denied although SetRenderTarget returned true above, so callers must ask this
    // question and not infer the answer from that call.
    EXPECT_FALSE(r.SupportsRenderTargets());
    EXPECT_TRUE(r.Shutdown());
}

TEST(NullRenderer, ImagesAndCombiners)
{
    NullRenderer r;
    std::shared_ptr<Image> flagged = r.CreateImageFlagged();
    ASSERT_TRUE(flagged);
    EXPECT_TRUE(flagged->IsHidden());
    EXPECT_TRUE(flagged->uploaded);

    std::shared_ptr<Image> image = r.CreateImage();
    EXPECT_TRUE(image->LoadFile("anything.png", ""));
    EXPECT_TRUE(image->Bind(0));
    EXPECT_EQ(42, image->Identity(42));
    const uint32_t pixel = 0xFF00FF00;
    EXPECT_TRUE(image->CreateFromPixels(1, 1, &pixel));
    // Null pixels and a zero width are still refused, so wrong arguments show up even under the
    // null renderer.
    EXPECT_FALSE(image->CreateFromPixels(1, 1, nullptr));
    EXPECT_FALSE(image->CreateFromPixels(0, 1, &pixel));

    std::shared_ptr<Combiner> combiner = r.CreateCombiner();
    ASSERT_TRUE(combiner);
    EXPECT_EQ(2, combiner->alphaMode);
    EXPECT_TRUE(combiner->Bind(0));
}

TEST(Combiner, SameAsItselfOrEitherMaterial)
{
    NullImage a, b, c;
    // The outer combiner holds the inner one and b, while a is reachable only through the inner
    // one. The match on a therefore shows that the comparison descends into nested combiners; c is
    // in neither, and null matches nothing.
    NullCombiner inner, outer;
    inner.first = &a;
    outer.first = &inner;
    outer.second = &b;
    struct Case
    {
        const Material* other;
        bool same;
    } cases[] = {{&outer, true}, {&inner, true}, {&a, true}, {&b, true}, {&c, false}, {nullptr, false}};
    for (const Case& k : cases)
        EXPECT_EQ(k.same, outer.IsSame(k.other));
    EXPECT_FALSE(a.IsSame(&b));
    EXPECT_FALSE(a.IsSame(nullptr));
}

TEST(Combiner, OperationsOutsideTheTableAreRefused)
{
    NullCombiner combiner;
    for (int op : {-1, 5, 1000})
        EXPECT_FALSE(combiner.SetOperation(op)) << op;
    // A refused operation leaves the current one, here the initial Modulate, in place.
    EXPECT_EQ(Combiner::Modulate, combiner.GetOperation());
    EXPECT_TRUE(combiner.SetOperation(Combiner::SecondOnly));
    EXPECT_EQ(4, combiner.GetOperation());
    // The count is an exclusive bound: 11 is the last index accepted, 12 is already outside.
    EXPECT_FALSE(IsInTable(-1, BlendFactorCount));
    EXPECT_FALSE(IsInTable(12, BlendFactorCount));
    EXPECT_TRUE(IsInTable(11, BlendFactorCount));
}

} // namespace
