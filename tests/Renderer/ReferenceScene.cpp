#include "Renderer/ReferenceScene.h"

#include "Renderer/Image.h"
#include "Renderer/ImageDrawParams.h"
#include "Renderer/ImageTexture.h"
#include "Renderer/Renderer.h"
#include "engine/core/Matrix3x3.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using namespace Nimbo;
using namespace ImageTestTools;

namespace ReferenceScene {
namespace {

constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kBlue = 0xFF0000FFu;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kYellow = 0xFFFFFF00u;

// A picture written by ImageMagick, and the pixels ImageMagick reads back from it.
std::vector<uint32_t> MakePicture(const TempDir& dir, const std::string& name, const std::vector<std::string>& drawArgs)
{
    std::vector<std::string> args{kConvert};
    args.insert(args.end(), drawArgs.begin(), drawArgs.end());
    args.push_back("PNG32:" + (dir / name));
    EXPECT_TRUE(ImageTestTools::Run(args));
    return MagickPixels(dir / name);
}

} // namespace

int ChannelDistance(uint32_t a, uint32_t b)
{
    int worst = 0;
    for (int shift = 0; shift < 24; shift += 8)
        worst = std::max(worst, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return worst;
}

void DrawAndCheck(const Backend& b)
{
    ASSERT_TRUE(b.renderer && b.newImage && b.pixel && b.dir);
    Renderer& r = *b.renderer;
    // A 16 x 8 picture: red left half, blue right half; and an 8 x 8 half-transparent green one.
    const std::vector<uint32_t> halves =
        MakePicture(*b.dir, "halves.png", {"-size", "8x8", "xc:#FF0000", "xc:#0000FF", "+append"});
    const std::vector<uint32_t> glass = MakePicture(*b.dir, "glass.png", {"-size", "8x8", "xc:rgba(0,255,0,0.5)"});
    ASSERT_EQ(halves.size(), 128u);
    ASSERT_EQ(glass.size(), 64u);

    // Both pictures in one 64 x 64 atlas; the second copy of the halves is stored turned.
    auto atlasOwner = b.newImage();
    std::shared_ptr<ImageTexture> atlas = atlasOwner->AcquireTexture(64, 64);
    ASSERT_TRUE(atlas);
    auto plain = b.newImage(), turned = b.newImage(), glassImage = b.newImage();
    plain->SetTexture(atlas);
    plain->SetAtlasPlacement(0, 0, false, 16, 8);
    turned->SetTexture(atlas);
    turned->SetAtlasPlacement(32, 0, true, 16, 8);
    glassImage->SetTexture(atlas);
    glassImage->SetAtlasPlacement(0, 32, false, 8, 8);
    ASSERT_TRUE(plain->LoadFile("halves.png", ""));
    ASSERT_TRUE(turned->LoadFile("halves.png", ""));
    ASSERT_TRUE(glassImage->LoadFile("glass.png", ""));
    // An atlas that holds one picture only, its texture held by nobody but that picture: still an atlas texture
    // in the frame statistics, on every back end.
    auto lone = b.newImage();
    {
        auto loneOwner = b.newImage();
        std::shared_ptr<ImageTexture> loneAtlas = loneOwner->AcquireTexture(16, 16);
        ASSERT_TRUE(loneAtlas);
        lone->SetTexture(loneAtlas);
        loneOwner->Reset();
    }
    lone->SetAtlasPlacement(0, 0, false, 8, 8);
    ASSERT_TRUE(lone->LoadFile("glass.png", ""));
    auto target = b.newImage();
    ASSERT_TRUE(target->CreateRenderTarget(30, 20, 0));

    // A white picture whose separate alpha picture is not grey: the alpha comes from its blue byte (0xC0), not its
    // red one (0x20), on every back end.
    MakePicture(*b.dir, "white.png", {"-size", "8x8", "xc:#FFFFFF"});
    MakePicture(*b.dir, "tint.png", {"-size", "8x8", "xc:#2040C0"});
    auto tinted = b.newImage();
    ASSERT_TRUE(tinted->LoadFile("white.png", "tint.png"));
    // A file that does not decode still draws, as the same stand-in pattern everywhere.
    ImageTestTools::WriteFile(*b.dir / "broken.png", std::vector<uint8_t>{0x89, 'P', 'N', 'G', 0, 1, 2, 3});
    auto broken = b.newImage();
    EXPECT_FALSE(broken->LoadFile("broken.png", ""));
    // A render target that fills its whole texture, drawn twice its size with linear filtering: its edges clamp
    // to its own pixels, with no border colour blended in.
    auto filled = b.newImage();
    ASSERT_TRUE(filled->CreateRenderTarget(32, 16, 0));
    ASSERT_TRUE(r.SetRenderTarget(filled.get()));
    ASSERT_TRUE(r.BeginFrame());
    r.FillRect(0, 0, 32, 16, kYellow);
    ASSERT_TRUE(r.EndFrame());
    ASSERT_TRUE(r.SetRenderTarget(nullptr));

    // A render target smaller than its texture (6 x 5 in 8 x 8): red and blue halves over a green bottom row.
    // Drawn three times its size with linear filtering, its right column and bottom row are sampled together with
    // the padding beyond them, which must hold the same on every back end.
    auto padded = b.newImage();
    ASSERT_TRUE(padded->CreateRenderTarget(6, 5, 0));
    ASSERT_TRUE(r.SetRenderTarget(padded.get()));
    ASSERT_TRUE(r.BeginFrame());
    r.FillRect(0, 0, 3, 5, kRed);
    r.FillRect(3, 0, 3, 5, kBlue);
    r.FillRect(0, 4, 6, 1, kGreen);
    ASSERT_TRUE(r.EndFrame());
    ASSERT_TRUE(r.SetRenderTarget(nullptr));

    // The render target: yellow left half over the clear colour.
    ASSERT_TRUE(r.SetRenderTarget(target.get()));
    ASSERT_TRUE(r.BeginFrame());
    r.FillRect(0, 0, 15, 20, kYellow);
    ASSERT_TRUE(r.EndFrame());
    ASSERT_TRUE(r.SetRenderTarget(nullptr));

    ASSERT_TRUE(r.BeginFrame());
    r.ResetFrameStats();
    r.FillRect(10, 10, 40, 30, kRed);
    r.FillRect(60, 10, 40, 30, kBlue);
    const uint32_t halfRed = 0x80FF0000u;
    r.FillRect(80, 20, 40, 30, halfRed);
    r.DrawImageAt(plain.get(), 10, 60, kWhite);
    r.DrawImageAt(turned.get(), 40, 60, kWhite);
    r.DrawImageAt(glassImage.get(), 60, 10, kWhite); // over the blue rectangle
    Matrix3x3 halfTurn;
    halfTurn.MakeRotation(3.14159265f);
    halfTurn.Translate(78, 64); // centre of the 16 x 8 picture
    r.DrawImageTransformed(plain.get(), halfTurn, kWhite);
    r.SetClipRect(150, 60, 20, 20);
    r.FillRect(140, 50, 40, 40, kGreen);
    r.ResetClipRect();
    r.DrawImageAt(target.get(), 200, 90, kWhite);
    r.DrawImageAt(lone.get(), 240, 2, kWhite);
    r.DrawImageAt(tinted.get(), 160, 2, kWhite);
    r.DrawImageAt(broken.get(), 122, 2, kWhite);
    ImageDrawParams doubled;
    doubled.flags = ImageDrawParams::Width | ImageDrawParams::Height | ImageDrawParams::Blend;
    doubled.width = 64;
    doubled.height = 32;
    doubled.blend = false;
    r.SetForceLinearFilter(true);
    r.DrawImageAtEx(filled.get(), 160, 14, &doubled);
    ImageDrawParams tripled;
    tripled.flags = ImageDrawParams::Width | ImageDrawParams::Height;
    tripled.width = 18;
    tripled.height = 15;
    r.SetMinFilter(2);
    r.SetMagFilter(2);
    r.DrawImageAtEx(padded.get(), 234, 112, &tripled);
    r.SetMinFilter(1);
    r.SetMagFilter(1);
    r.SetForceLinearFilter(false);

    EXPECT_COLOUR(b.pixel(20, 20), kRed, 0);
    EXPECT_COLOUR(b.pixel(65, 35), kBlue, 0);
    const float a = 128.0f / 255.0f;
    const uint32_t blended = 0xFF000000u | uint32_t(255 * a + 0.5f) << 16 | uint32_t(255 * (1 - a) + 0.5f);
    EXPECT_COLOUR(b.pixel(90, 35), blended, 2);
    EXPECT_COLOUR(b.pixel(110, 45), 0xFF000000u | uint32_t(255 * a + 0.5f) << 16, 2);

    const float ga = float(glass[0] >> 24) / 255.0f;
    const uint32_t glassOverBlue = 0xFF000000u | uint32_t(255 * ga + 0.5f) << 8 | uint32_t(255 * (1 - ga) + 0.5f);
    EXPECT_COLOUR(b.pixel(63, 13), glassOverBlue, 2);

    for (int x : {10, 40}) {
        EXPECT_COLOUR(b.pixel(x + 2, 63), halves[3 * 16 + 2] | 0xFF000000u, 0) << "left half at " << x;
        EXPECT_COLOUR(b.pixel(x + 13, 63), halves[3 * 16 + 13] | 0xFF000000u, 0) << "right half at " << x;
    }
    EXPECT_COLOUR(b.pixel(72, 63), kBlue, 0) << "turned by half a circle: blue on the left";
    EXPECT_COLOUR(b.pixel(83, 63), kRed, 0);

    EXPECT_COLOUR(b.pixel(160, 70), kGreen, 0);
    EXPECT_COLOUR(b.pixel(145, 70), kBlack, 0) << "outside the clip rectangle";
    EXPECT_COLOUR(b.pixel(160, 55), kBlack, 0);

    EXPECT_COLOUR(b.pixel(205, 95), kYellow, 0);
    EXPECT_COLOUR(b.pixel(220, 95), kBlack, 0);
    EXPECT_COLOUR(b.pixel(235, 95), kBlack, 0) << "nothing beyond the target's 30 pixels";

    EXPECT_COLOUR(b.pixel(163, 5), 0xFFC0C0C0u, 2) << "alpha from the alpha picture's blue byte";
    EXPECT_COLOUR(b.pixel(122, 2), kRed, 0) << "stand-in pattern: red where x + y is even";
    EXPECT_COLOUR(b.pixel(123, 2), kBlue, 0) << "stand-in pattern: blue where x + y is odd";
    EXPECT_COLOUR(b.pixel(153, 33), kRed, 0);
    for (const auto& [x, y] : {std::pair<int, int>{160, 14}, {223, 14}, {160, 45}, {223, 45}, {190, 30}})
        EXPECT_COLOUR(b.pixel(x, y), kYellow, 0) << "scaled render target at " << x << ", " << y;

    EXPECT_COLOUR(b.pixel(235, 113), kRed, 0) << "padded target, top left";
    EXPECT_COLOUR(b.pixel(245, 114), kBlue, 4) << "padded target, inside its blue half";

    EXPECT_COLOUR(b.pixel(243, 5), 0xFF000000u | uint32_t(255 * ga + 0.5f) << 8, 2) << "the lone atlas picture";
    // The two atlas textures, counted by one rule on every back end.
    EXPECT_EQ(r.GetFrameAtlasCount(), 2);
    EXPECT_GE(r.GetFrameTextureBytes(), 64 * 64 * 4);
    if (b.frameDrawn)
        b.frameDrawn();
    ASSERT_TRUE(r.EndFrame());

    uint32_t read[4] = {};
    ASSERT_TRUE(plain->GetPixels(6, 3, 4, 1, read));
    for (int i = 0; i < 4; ++i)
        EXPECT_COLOUR(read[i], halves[3 * 16 + 6 + i], 0) << i;
    uint32_t rt[2] = {};
    ASSERT_TRUE(target->GetPixels(5, 5, 1, 1, rt));
    ASSERT_TRUE(target->GetPixels(20, 5, 1, 1, rt + 1));
    EXPECT_COLOUR(rt[0], kYellow, 0);
    EXPECT_COLOUR(rt[1], kBlack, 0);
    // The picture starts at the texture's first row on every back end, so all of it reads back.
    std::vector<uint32_t> bits(30 * 20);
    ASSERT_TRUE(target->GetBits(bits.data(), int(bits.size() * 4)));
    for (int y = 0; y < 20; ++y)
        for (int x : {0, 14, 15, 29})
            EXPECT_COLOUR(bits[size_t(y) * 30 + x], x < 15 ? kYellow : kBlack, 0) << x << ", " << y;
}

} // namespace ReferenceScene
