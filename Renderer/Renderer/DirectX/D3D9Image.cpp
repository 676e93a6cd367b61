/*
 * Gives an image its Direct3D 9 texture and puts it on a texture stage. Files, raw pixels and
 * render targets each lead to a texture in m_texture, with width and height holding the picture's
 * size, which may be smaller than the texture's. Pixels go into the texture object first;
 * GetTexture uploads them when the renderer sets the image on a stage. Reset, SetTexture and the
 * functions that fill the image hold a TextureContentChange until they return.
 */
#include "Renderer/Renderer/DirectX/D3D9Image.h"

#include "Renderer/ImageDecoders.h"
#include "Renderer/Renderer/DirectX/D3D9Renderer.h"
#include "Renderer/Renderer/DirectX/D3D9Texture.h"
#include "Renderer/RendererCommon.h"
#include "engine/core/Log.h"
#include "engine/core/System.h"

namespace Nimbo {
namespace {

int NextPowerOfTwo(int v)
{
    // Doubles from 1 until v is reached: 300 gives 512, 256 stays 256, and 0 or less gives 1. The
    // cap at 1 << 30 keeps the shift within an int.
    int p = 1;
    while (p < v && p < (1 << 30))
        p <<= 1;
    return p;
}

// The texture side for a picture side: raised to a power of two where the renderer needs one.
int TextureSide(int side, bool powerOfTwoOnly)
{
    return powerOfTwoOnly ? NextPowerOfTwo(side) : side;
}

std::unique_ptr<uint32_t[]> FallbackPattern(int& w, int& h)
{
    w = h = Image::kFallbackSide;
    const std::vector<uint32_t> pattern = Image::FallbackPixels();
    auto pixels = std::make_unique<uint32_t[]>(pattern.size());
    std::copy(pattern.begin(), pattern.end(), pixels.get());
    return pixels;
}

} // namespace

D3D9Image::~D3D9Image() = default;

int D3D9Image::Reset()
{
    const TextureContentChange changing;
    m_texture.reset();
    return Image::Reset();
}

void D3D9Image::NewTexture()
{
    std::shared_ptr<Renderer> renderer = System::GetRenderer();
    if (!renderer)
        return;
    // The cast gives null if the renderer makes another kind of texture, so callers test m_texture
    // afterwards.
    m_texture = std::dynamic_pointer_cast<D3D9Texture>(renderer->CreateTexture());
}

std::shared_ptr<ImageTexture> D3D9Image::AcquireTexture(int textureWidth, int textureHeight)
{
    NewTexture();
    if (m_texture && !m_texture->Create(textureWidth, textureHeight))
        m_texture.reset();
    return m_texture;
}

std::shared_ptr<ImageTexture> D3D9Image::GetTexture() const
{
    if (m_texture)
        m_texture->Upload();
    return m_texture;
}

bool D3D9Image::SetTexture(std::shared_ptr<ImageTexture> texture)
{
    const TextureContentChange changing;
    auto d3d = std::dynamic_pointer_cast<D3D9Texture>(texture);
    if (d3d != m_texture) {
        // A newly given texture counts as uploaded if it is already resident. One of another kind
        // casts to null and leaves the image without a texture.
        uploaded = d3d && d3d->IsResident();
        m_texture = std::move(d3d);
    }
    return true;
}

bool D3D9Image::Bind(int stage)
{
    std::shared_ptr<Renderer> renderer = System::GetRenderer();
    auto* d3d = dynamic_cast<D3D9Renderer*>(renderer.get());
    if (!m_texture || !d3d)
        return false;
    // Clears the next stage, so that a texture left there by an earlier draw is not combined with
    // this one. This moves the current stage, which must be set back before the calls below.
    if (d3d->SetTextureStage(stage + 1))
        d3d->SetTexture(nullptr);
    d3d->SetTextureStage(stage);
    d3d->PrepareDraw();
    // A material draw has no other way to bring the picture to its stage.
    d3d->SetTexture(this);
    d3d->SetTexCoordIndex(0);
    d3d->SetColorOp(OpModulate);
    d3d->SetAlphaOp(OpModulate);
    d3d->SetMinFilter(FilterLinear);
    d3d->SetMagFilter(FilterLinear);
    d3d->SetBlendFunc(BlendSrcAlpha, BlendInvSrcAlpha);
    return true;
}

bool D3D9Image::LoadFile(const std::string& path, const std::string& alphaPath)
{
    const TextureContentChange changing;
    int w = 0, h = 0;
    // Decoding comes before the lock is taken, so other threads need not wait for the file.
    std::unique_ptr<uint32_t[]> pixels = LoadImageWithAlpha(path, alphaPath, w, h, false);
    bool result = true;
    if (!pixels) {
        NIMBO_LOG(LogWarning, "image %s could not be decoded; a stand-in pattern takes its place", path.c_str());
        // The pattern goes the same way as a decoded picture, so the image can still be drawn
        // although the load reports false.
        pixels = FallbackPattern(w, h);
        result = false;
    }
    std::shared_ptr<Renderer> renderer = System::GetRenderer();
    ScopedRendererLock lock(renderer);
    if (m_texture)
        m_texture->BumpLoadedVersion();
    // An atlas image writes into its place in the shared texture. If that texture is gone, the
    // placement is dropped, and inAtlas is tested again below so the image can get a texture of
    // its own.
    if (inAtlas) {
        if (m_texture) {
            if (!m_texture->WritePixels(pixels.get(), w, h, atlasX, atlasY, rotated)) {
                NIMBO_LOG(LogWarning, "image %s does not fit its atlas place", path.c_str());
                return false;
            }
            pixels.reset();
        } else {
            ClearAtlasPlacement();
        }
    }
    if (!inAtlas) {
        // A resident texture is left as it is and replaced by a new one; one that is not resident
        // yet is filled in place.
        if (!m_texture || m_texture->IsResident())
            NewTexture();
        if (!m_texture)
            return false;
        const bool powerOfTwoOnly = !(renderer && renderer->SupportsNonPowerOfTwo());
        const int tw = TextureSide(w, powerOfTwoOnly), th = TextureSide(h, powerOfTwoOnly);
        // A picture that fits exactly hands over its pixel array. Otherwise it is written at the
        // origin of a larger texture: 300 by 200 goes into 512 by 256.
        if (tw == w && th == h) {
            if (!m_texture->AdoptPixels(pixels, w, h))
                return false;
            textureCorners.SetRect(0.0f, 0.0f, 1.0f, 1.0f);
        } else if (!m_texture->Create(tw, th) || !m_texture->WritePixels(pixels.get(), w, h, 0, 0, false)) {
            // A picture that cannot reach its texture is a failed load, not an empty success.
            return false;
        }
    }
    width = w;
    height = h;
    uploaded = true;
    FinishLoad(path, alphaPath);
    return result;
}

bool D3D9Image::CreateRenderTarget(int targetWidth, int targetHeight, int)
{
    const TextureContentChange changing;
    std::shared_ptr<Renderer> renderer = System::GetRenderer();
    if (!renderer || targetWidth <= 0 || targetHeight <= 0)
        return false;
    // Reset drops the texture, so it is held aside and put back. The extra reference must then go,
    // or the use_count test below would take the texture for a shared one.
    std::shared_ptr<D3D9Texture> kept = m_texture;
    Reset();
    m_texture = kept;
    kept.reset();
    const int maxSize = renderer->GetMaxTextureSize();
    // 300 becomes 512; a side above the device's limit becomes the limit.
    const int tw = targetWidth > maxSize ? maxSize : NextPowerOfTwo(targetWidth);
    const int th = targetHeight > maxSize ? maxSize : NextPowerOfTwo(targetHeight);
    if (!m_texture || m_texture.use_count() > 1)
        NewTexture();
    if (!m_texture || !m_texture->CreateRenderTarget(tw, th))
        return false;
    // The corners span the used part: 300 in 512 gives about 0.586. A side cut to the limit uses
    // the full texture, while width and height keep the requested size.
    const float u = targetWidth > maxSize ? 1.0f : float(targetWidth) / float(tw);
    const float v = targetHeight > maxSize ? 1.0f : float(targetHeight) / float(th);
    textureCorners.SetRect(0.0f, 0.0f, u, v);
    width = targetWidth;
    height = targetHeight;
    sourcePath.clear();
    uploaded = true;
    return true;
}

bool D3D9Image::CreateFromPixels(int pixelWidth, int pixelHeight, const uint32_t* pixels)
{
    const TextureContentChange changing;
    if (!pixels || pixelWidth <= 0 || pixelHeight <= 0)
        return false;
    std::shared_ptr<Renderer> renderer = System::GetRenderer();
    // The pixels get a texture of their own at their size: the one held before may be of another size or shared
    // with other pictures (an atlas not uploaded yet).
    Reset();
    const bool powerOfTwoOnly = !(renderer && renderer->SupportsNonPowerOfTwo());
    const int tw = TextureSide(pixelWidth, powerOfTwoOnly), th = TextureSide(pixelHeight, powerOfTwoOnly);
    AcquireTexture(tw, th);
    if (!m_texture || !m_texture->WritePixels(pixels, pixelWidth, pixelHeight, 0, 0, false))
        return false;
    sourcePath.clear();
    resourceId.clear();
    stageCount = 1;
    width = pixelWidth;
    height = pixelHeight;
    uploaded = true;
    return true;
}

bool D3D9Image::GetPixels(int x, int y, int pixelWidth, int pixelHeight, uint32_t* destination)
{
    return m_texture && m_texture->ReadPixels(x, y, pixelWidth, pixelHeight, destination);
}

} // namespace Nimbo
