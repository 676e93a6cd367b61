/*
 * Checks texture sizes against the current renderer and loads picture files into pending pixels.
 * LoadDecoded passes the size check, decodes, replaces the texture's content under the renderer's
 * lock and then hands over to Upload.
 */
#include "Renderer/Renderer/DirectX/D3DTexture.h"

#include "Renderer/ImageDecoders.h"
#include "Renderer/Renderer.h"
#include "Renderer/RendererCommon.h"
#include "engine/core/System.h"

namespace Nimbo {
namespace {

bool IsPowerOfTwo(int v)
{
    // A power of two has a single bit set, so 64 & 63 is 0, while 96 & 95 leaves 64. Zero would
    // pass the bit test, hence v > 0.
    return v > 0 && (v & (v - 1)) == 0;
}

} // namespace

bool D3DTexture::IsSizeAllowed(int w, int h, bool powerOfTwoRequired)
{
    std::shared_ptr<Renderer> renderer = System::GetRenderer();
    if (w <= 0 || h <= 0 || !renderer)
        return false;
    const int maxSize = renderer->GetMaxTextureSize();
    if (w > maxSize || h > maxSize)
        return false;
    return !powerOfTwoRequired || (IsPowerOfTwo(w) && IsPowerOfTwo(h));
}

bool D3DTexture::RendererAllowsSize(int w, int h)
{
    std::shared_ptr<Renderer> renderer = System::GetRenderer();
    return renderer && IsSizeAllowed(w, h, !renderer->SupportsNonPowerOfTwo());
}

bool D3DTexture::LoadDecoded(const std::string& path, int first, int second)
{
    if (!RendererAllowsSize(first, second))
        return false;
    // Decoded before the renderer's lock is taken: a loader thread's decode never holds up the main thread's
    // frame.
    std::unique_ptr<uint32_t[]> pixels;
    int w = 0, h = 0;
    const bool decoded = LoadImageBits(path, pixels, w, h, false);
    LockRenderer();
    // The old content goes even when decoding failed, so a failed load does not leave the previous
    // picture in place.
    Release();
    if (decoded) {
        pending = std::move(pixels);
        width = w;
        height = h;
        byteSize = w * h * 4;
        type = Uncompressed;
    }
    UnlockRenderer();
    return decoded && Upload();
}

} // namespace Nimbo
