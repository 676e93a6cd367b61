/*
 * Breaks arguments, arrays and pictures down into 64-bit words and folds them, in call order, into
 * m_hash. The array draws mix a tag, then the picture if there is one, then the whole array, and
 * call the target only when passing. The frame, target and device calls mix in nothing and set
 * m_unsure instead. Nothing here clears m_unsure or restarts the hash, so one object serves for
 * one fingerprint.
 */
#include "Renderer/FingerprintRenderer.h"

#include "Renderer/Image.h"
#include "Renderer/ImageDrawParams.h"
#include "Renderer/ImageQuad.h"
#include "Renderer/ImageTexture.h"
#include "Renderer/Material.h"
#include "Renderer/RenderVertex.h"

#include <algorithm>
#include <cstring>

namespace Nimbo {

// Both steps can be undone, so two sums that differ stay different while the same words follow.
// Order counts too: the same words in another order are folded differently.
void FingerprintRenderer::Mix(uint64_t value)
{
    // One multiply-and-fold step per word: every word moves every bit of the sum.
    m_hash = (m_hash ^ value) * 0x9e3779b97f4a7c15ull;
    m_hash ^= m_hash >> 29;
}

void FingerprintRenderer::Tag(int tag)
{
    // The high bits keep a tag from equalling the word of any 32-bit argument.
    Mix(0xf1f0000000000000ull | uint64_t(tag));
}

void FingerprintRenderer::Arg(float value)
{
    uint32_t bits = 0;
    // The bit pattern is summed, not the number: 1.0f gives 0x3f800000, and 0.0f and -0.0f count
    // as different.
    std::memcpy(&bits, &value, sizeof bits);
    Mix(bits);
}

void FingerprintRenderer::Arg(NimboVector2 value)
{
    Arg(value.x);
    Arg(value.y);
}

void FingerprintRenderer::Arg(Vector3f value)
{
    Arg(value.x);
    Arg(value.y);
    Arg(value.z);
}

void FingerprintRenderer::MixBytes(const void* data, std::size_t size)
{
    // The size goes in first, so a null array still leaves its length in the sum.
    Mix(size);
    if (!data)
        return;
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        uint64_t word = 0;
        std::memcpy(&word, bytes + i, 8);
        Mix(word);
    }
    // The last 0 to 7 bytes, padded with zeros. For 20 bytes the loop takes 16 and this takes 4;
    // for 16 bytes a zero word is mixed.
    uint64_t tail = 0;
    std::memcpy(&tail, bytes + i, size - i);
    Mix(tail);
}

void FingerprintRenderer::Arg(const Matrix3x3& matrix)
{
    for (float value : matrix.m)
        Arg(value);
}

void FingerprintRenderer::Arg(const Matrix4x4& matrix)
{
    for (float value : matrix.m)
        Arg(value);
}

void FingerprintRenderer::Arg(const ImageDrawParams* params)
{
    Mix(params != nullptr);
    if (!params)
        return;
    // Fields go in whatever the flags say, so a difference in an unused one also changes the sum.
    Arg(params->flags);
    Arg(params->width);
    Arg(params->height);
    Arg(params->colour);
    for (float value : params->rect)
        Arg(value);
    Arg(params->blend);
}

void FingerprintRenderer::Arg(Material* material)
{
    // The address alone would miss a material altered in place, so its values follow.
    Mix(reinterpret_cast<std::uintptr_t>(material));
    if (!material)
        return;
    const Quad corners = material->GetTextureCorners();
    for (const Vector2f& corner : corners.corners) {
        Arg(corner.x);
        Arg(corner.y);
    }
    Arg(material->GetWidthF());
    Arg(material->GetHeightF());
    Mix(uint64_t(material->alphaMode) << 32 | uint32_t(material->stageCount));
    Mix(material->tileable);
}

void FingerprintRenderer::Arg(Image* image)
{
    Arg(static_cast<Material*>(image));
    if (!image)
        return;
    Mix(reinterpret_cast<std::uintptr_t>(image->GetTexture().get()));
    // Two values share a word; the casts to uint32_t keep a negative low half from overwriting the
    // high one.
    Mix(uint64_t(uint32_t(image->atlasX)) << 32 | uint32_t(image->atlasY));
    Mix(uint64_t(uint32_t(image->textureYOffset)) << 32 | uint32_t(image->GetWidth()));
    Mix(uint64_t(uint32_t(image->GetHeight())));
    // One bit per flag: rotated and uploaded alone give 1 + 4 = 5.
    Mix(uint64_t(image->rotated) | uint64_t(image->inAtlas) << 1 | uint64_t(image->IsUploaded()) << 2 |
        uint64_t(image->IsHidden()) << 3 | uint64_t(image->IsLoaded()) << 4 | uint64_t(image->IsStandIn()) << 5);
}

// Draws of caller-owned arrays: the arrays are summed up whole.

void FingerprintRenderer::DrawLineList(const LineVertex* vertices, int count)
{
    Tag(__LINE__);
    // A negative count is taken as 0; converted to size_t it would become a huge length.
    MixBytes(vertices, sizeof(LineVertex) * std::size_t(std::max(count, 0)));
    if (Passing())
        m_target.DrawLineList(vertices, count);
}

void FingerprintRenderer::DrawLineList3D(const LineVertex* vertices, int count)
{
    Tag(__LINE__);
    MixBytes(vertices, sizeof(LineVertex) * std::size_t(std::max(count, 0)));
    if (Passing())
        m_target.DrawLineList3D(vertices, count);
}

void FingerprintRenderer::DrawImageQuadsTransformed(Image* image, const TransformedImageQuad* quads, int count)
{
    Tag(__LINE__);
    Arg(image);
    MixBytes(quads, sizeof(TransformedImageQuad) * std::size_t(std::max(count, 0)));
    if (Passing())
        m_target.DrawImageQuadsTransformed(image, quads, count);
}

void FingerprintRenderer::DrawImageQuads(Image* image, const ImageQuad* quads, int count)
{
    Tag(__LINE__);
    Arg(image);
    MixBytes(quads, sizeof(ImageQuad) * std::size_t(std::max(count, 0)));
    if (Passing())
        m_target.DrawImageQuads(image, quads, count);
}

// Frame control, targets and the device: handed on unless summing, and the fingerprint no longer stands for the
// frame.

void FingerprintRenderer::SetFullScreen(bool on, int width, int height)
{
    m_unsure = true;
    if (m_mode != Sum)
        m_target.SetFullScreen(on, width, height);
}

bool FingerprintRenderer::BeginFrame()
{
    // Set before the mode is looked at, so it is raised even when the call is dropped and false
    // returned.
    m_unsure = true;
    return Passing() && m_target.BeginFrame();
}

bool FingerprintRenderer::EndFrame()
{
    m_unsure = true;
    return Passing() && m_target.EndFrame();
}

bool FingerprintRenderer::Init(OsData* data, int width, int height)
{
    m_unsure = true;
    // When summing, the target is not called and the answer is false; probing still hands this on.
    return m_mode != Sum && m_target.Init(data, width, height);
}

bool FingerprintRenderer::Shutdown()
{
    m_unsure = true;
    return m_mode != Sum && m_target.Shutdown();
}

bool FingerprintRenderer::SetRenderTarget(Image* target)
{
    m_unsure = true;
    return m_mode != Sum && m_target.SetRenderTarget(target);
}

void FingerprintRenderer::ResetDevice()
{
    m_unsure = true;
    if (m_mode != Sum)
        m_target.ResetDevice();
}

void FingerprintRenderer::KeepNextFrame()
{
    m_unsure = true;
    if (m_mode != Sum)
        m_target.KeepNextFrame();
}

bool FingerprintRenderer::PresentKeptFrame()
{
    m_unsure = true;
    return Passing() && m_target.PresentKeptFrame();
}

} // namespace Nimbo
