#include "Renderer/Renderer/OpenGl/GlImage.h"

#include "Renderer/BlitPixels.h"
#include "Renderer/ImageDecoders.h"
#include "Renderer/Renderer/OpenGl/GlRenderer.h"
#include "Renderer/Renderer/OpenGl/GlTexture.h"
#include "engine/core/Log.h"
#include "engine/core/System.h"

#include <vector>

namespace Nimbo {
namespace {

int NextPowerOfTwo(int v)
{
    int p = 1;
    while (p < v && p < (1 << 30))
        p <<= 1;
    return p;
}

// The stand-in picture of a file that cannot be decoded: the common pattern, in this back end's byte order.
std::unique_ptr<uint32_t[]> BrokenPattern(int& width, int& height)
{
    width = height = Image::kFallbackSide;
    const std::vector<uint32_t> pattern = Image::FallbackPixels();
    auto pixels = std::make_unique<uint32_t[]>(pattern.size());
    for (size_t i = 0; i < pattern.size(); ++i)
        pixels[i] = ToDeviceColor(pattern[i]);
    return pixels;
}

// The pending pixels of a texture as words, when it holds 32-bit pixels.
uint32_t* PendingWords(GlTexture& texture)
{
    if (texture.GetType() != ImageTexture::Uncompressed || !texture.HasPending())
        return nullptr;
    return reinterpret_cast<uint32_t*>(texture.GetPending());
}

} // namespace

GlImage::~GlImage() = default;

int GlImage::Reset()
{
    const TextureContentChange changing;
    m_texture.reset();
    uploaded = false;
    ClearAtlasPlacement();
    return Image::Reset();
}

bool GlImage::Bind(int stage)
{
    // A material draw or a combiner asks the image to take its stage: the same path as an image draw's binding.
    std::shared_ptr<Renderer> renderer = System::GetRenderer();
    if (!renderer || !renderer->SetTextureStage(stage))
        return false;
    renderer->SetTexture(this);
    return true;
}

std::shared_ptr<GlTexture> GlImage::NewTexture()
{
    std::shared_ptr<Renderer> renderer = System::GetRenderer();
    if (!renderer)
        return nullptr;
    m_texture.reset();
    uploaded = false;
    m_texture = std::dynamic_pointer_cast<GlTexture>(renderer->CreateTexture());
    return m_texture;
}

std::shared_ptr<ImageTexture> GlImage::AcquireTexture(int textureWidth, int textureHeight)
{
    if (!NewTexture())
        return nullptr;
    if (!m_texture->Create(textureWidth, textureHeight)) {
        m_texture.reset();
        uploaded = false;
    }
    return m_texture;
}

std::shared_ptr<ImageTexture> GlImage::GetTexture() const
{
    return m_texture;
}

bool GlImage::SetTexture(std::shared_ptr<ImageTexture> texture)
{
    const TextureContentChange changing;
    auto glTexture = std::dynamic_pointer_cast<GlTexture>(texture);
    if (glTexture && glTexture == m_texture)
        return true;
    m_texture = glTexture;
    uploaded = m_texture && m_texture->GetLoadedVersion() >= m_texture->GetRequiredVersion();
    return true;
}

bool GlImage::LoadFile(const std::string& path, const std::string& alphaPath)
{
    const TextureContentChange changing;
    // Decoding touches no renderer state: it runs before the lock, so a picture decoded on the loader thread
    // keeps the main thread's frame waiting only for the texture bookkeeping below, not for the whole decode.
    int w = 0, h = 0;
    std::unique_ptr<uint32_t[]> pixels = LoadImageWithAlpha(path, alphaPath, w, h, GlRenderer::kPicturesRedFirst);
    std::shared_ptr<GlRenderer> renderer = CurrentGlRenderer();
    ScopedRendererLock lock(renderer);
    const int rememberedVersion = m_texture ? m_texture->BumpLoadedVersion() : 0;
    bool result = true;
    if (!pixels) {
        NIMBO_LOG(LogWarning, "image %s could not be decoded; a stand-in pattern takes its place", path.c_str());
        pixels = BrokenPattern(w, h);
        result = false;
    }
    if (inAtlas) {
        if (m_texture && !m_texture->IsResident()) {
            uint32_t* destination = PendingWords(*m_texture);
            if (!destination)
                return false;
            const int tw = m_texture->GetWidth(), th = m_texture->GetHeight();
            if (!BlitPixels(destination, tw, th, tw * 4, pixels.get(), w, h, atlasX, atlasY, rotated)) {
                NIMBO_LOG(LogWarning, "image %s does not fit its atlas place", path.c_str());
                result = false;
            }
            pixels.reset();
        } else {
            ClearAtlasPlacement();
        }
    }
    if (!inAtlas) {
        if (!m_texture || m_texture->IsResident())
            NewTexture();
        if (!m_texture)
            return false;
        const bool powerOfTwoOnly = !(renderer && renderer->SupportsNonPowerOfTwo());
        const int tw = powerOfTwoOnly ? NextPowerOfTwo(w) : w;
        const int th = powerOfTwoOnly ? NextPowerOfTwo(h) : h;
        if (tw == w && th == h) {
            if (!m_texture->AdoptPixels(pixels, w, h))
                return false;
        } else {
            m_texture->Create(tw, th);
            if (uint32_t* destination = PendingWords(*m_texture))
                BlitPixels(destination, tw, th, tw * 4, pixels.get(), w, h, 0, 0, false);
            pixels.reset();
        }
    }
    width = w;
    height = h;
    uploaded = true;
    FinishLoad(path, alphaPath);
    if (m_texture && renderer && m_texture->GetRequiredVersion() <= rememberedVersion)
        renderer->ScheduleUpload(m_texture);
    return result;
}

bool GlImage::CreateRenderTarget(int targetWidth, int targetHeight, int)
{
    const TextureContentChange changing;
    if (targetWidth <= 0 || targetHeight <= 0)
        return false;
    std::shared_ptr<Renderer> renderer = System::GetRenderer();
    if (!renderer)
        return false;
    const int maxSize = renderer->GetMaxTextureSize();
    std::shared_ptr<GlTexture> kept = m_texture;
    Reset();
    const int tw = targetWidth < maxSize ? NextPowerOfTwo(targetWidth) : maxSize;
    const int th = targetHeight < maxSize ? NextPowerOfTwo(targetHeight) : maxSize;
    // A texture the renderer made ahead for a target of this size is taken; else a texture nobody else shares is
    // reused.
    std::shared_ptr<GlRenderer> glRenderer = CurrentGlRenderer();
    if (std::shared_ptr<GlTexture> prepared = glRenderer ? glRenderer->TakePreparedTarget(tw, th) : nullptr) {
        m_texture = std::move(prepared);
    } else {
        if (kept && kept.use_count() == 1)
            m_texture = kept;
        else if (!NewTexture())
            return false;
        kept.reset();
        if (!m_texture->CreateRenderTarget(tw, th, false))
            return false;
    }
    const float sx = targetWidth <= maxSize ? float(targetWidth) / float(tw) : 1.0f;
    const float sy = targetHeight <= maxSize ? float(targetHeight) / float(th) : 1.0f;
    // The renderer draws into targets upside down, so the picture's top row is the texture's first row and the
    // padding lies beyond its right and bottom edges, as on the Direct3D back ends.
    textureCorners.SetRect(0.0f, 0.0f, sx, sy);
    width = targetWidth;
    height = targetHeight;
    textureYOffset = 0;
    uploaded = true;
    return true;
}

bool GlImage::CreateFromPixels(int pixelWidth, int pixelHeight, const uint32_t* pixels)
{
    const TextureContentChange changing;
    if (!pixels || pixelWidth <= 0 || pixelHeight <= 0)
        return false;
    std::shared_ptr<Renderer> renderer = System::GetRenderer();
    Reset();
    const bool powerOfTwoOnly = !(renderer && renderer->SupportsNonPowerOfTwo());
    const int tw = powerOfTwoOnly ? NextPowerOfTwo(pixelWidth) : pixelWidth;
    const int th = powerOfTwoOnly ? NextPowerOfTwo(pixelHeight) : pixelHeight;
    if (!m_texture || m_texture->GetName() != 0)
        AcquireTexture(tw, th);
    if (m_texture) {
        if (uint32_t* destination = PendingWords(*m_texture)) {
            // The caller's words are 0xAARRGGBB; the texture keeps the bytes red, green, blue, alpha.
            std::vector<uint32_t> device(pixels, pixels + size_t(pixelWidth) * pixelHeight);
            for (uint32_t& c : device)
                c = ToDeviceColor(c);
            BlitPixels(destination, tw, th, tw * 4, device.data(), pixelWidth, pixelHeight, 0, 0, false);
        }
    }
    sourcePath.clear();
    resourceId.clear();
    width = pixelWidth;
    height = pixelHeight;
    stageCount = 1;
    uploaded = true;
    return true;
}

bool GlImage::GetPixels(int x, int y, int pixelWidth, int pixelHeight, uint32_t* destination)
{
    return m_texture && m_texture->ReadPixels(x, y, pixelWidth, pixelHeight, destination);
}

} // namespace Nimbo
