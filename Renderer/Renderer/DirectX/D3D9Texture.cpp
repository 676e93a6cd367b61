/*
 * Holds an image either as 32-bit words in main memory that wait for upload, or as a Direct3D 9
 * texture. Create and AdoptPixels fill the memory copy, and Upload later turns it into the device
 * texture and frees it, while LoadCompressed and CreateRenderTarget make a device texture at once.
 * ReadPixels and WritePixels work from the copy that exists at the time. Render targets are also
 * entered in the renderer's reset list, so that they can be dropped and remade around a device
 * reset.
 */
#include "Renderer/Renderer/DirectX/D3D9Texture.h"

#include "Renderer/BlitPixels.h"
#include "Renderer/CompressedTexture.h"
#include "Renderer/ImageDecoders.h"
#include "Renderer/Renderer/DirectX/D3D9Renderer.h"
#include "Renderer/RendererCommon.h"
#include "engine/core/Log.h"
#include "engine/core/PakFileSystem.h"
#include "engine/core/System.h"

#include <cstring>
#include <vector>

namespace Nimbo {

using namespace Platform;

namespace {

// The result is null when there is no renderer, when another back end is active or when no device
// is open, so every caller tests it. The pointer stays owned by the renderer.
IDirect3DDevice9* CurrentDevice()
{
    auto* renderer = dynamic_cast<D3D9Renderer*>(System::GetRenderer().get());
    return renderer ? renderer->GetDevice() : nullptr;
}

// Bytes of level 0 of a DXT5 texture: 16 per 4 x 4 block.
int64_t Dxt5LevelBytes(int w, int h)
{
    // Sizes round up to whole blocks: 5 x 3 takes 2 x 1 blocks, 32 bytes. The cast comes first so
    // that the product is computed in 64 bits.
    return int64_t((w + 3) / 4) * ((h + 3) / 4) * 16;
}

// Bytes of every level of a DXT5 texture, down to 1 x 1: the mip-maps that tools store after level 0.
int64_t Dxt5ChainBytes(int w, int h)
{
    // Each side halves on its own and stops at 1. For 8 x 4 the levels take 32, 16, 16 and 16
    // bytes, 80 in all, because even a 1 x 1 level fills a whole block.
    int64_t bytes = Dxt5LevelBytes(w, h);
    while (w > 1 || h > 1) {
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
        bytes += Dxt5LevelBytes(w, h);
    }
    return bytes;
}

// Holds the renderer lock until the scope ends, on early returns too. Create and AdoptPixels call
// Release while holding it, so the same thread must be able to enter the lock again.
struct RendererLockScope
{
    RendererLockScope() { LockRenderer(); }
    ~RendererLockScope() { UnlockRenderer(); }
    RendererLockScope(const RendererLockScope&) = delete;
    RendererLockScope& operator=(const RendererLockScope&) = delete;
};

} // namespace

D3D9Texture::~D3D9Texture()
{
    m_frameBuffer.Release();
    m_deviceTexture.reset();
    if (m_registered)
        LeaveResetList();
}

// Drops only what lives on the device. Size, registration and pending pixels stay, which lets
// OnDeviceReset rebuild the target and lets a failed Upload be tried again.
void D3D9Texture::ReleaseDeviceObjects()
{
    const TextureContentChange changing;
    m_frameBuffer.Release();
    m_deviceTexture.reset();
}

void D3D9Texture::LeaveResetList()
{
    if (auto* renderer = dynamic_cast<D3D9Renderer*>(System::GetRenderer().get()))
        renderer->UnregisterResettable(m_self);
    m_registered = false;
}

// Pending pixels are freed only after the device texture is made. On failure they are kept and the
// next call tries again; with nothing pending, the answer is whether a device texture exists.
bool D3D9Texture::Upload()
{
    // A texture whose contents are out of date is not ready to draw.
    if (loadedVersion < requiredVersion)
        return false;
    if (!pending)
        return m_deviceTexture != nullptr;
    const TextureContentChange changing;
    RendererLockScope lock;
    IDirect3DDevice9* device = CurrentDevice();
    std::shared_ptr<IDirect3DTexture9> made;
    if (!device ||
        !D3D::Succeeded(device->CreateTextureFromPixels(unsigned(width), unsigned(height), pending, &made)) || !made) {
        ReleaseDeviceObjects();
        if (m_registered)
            LeaveResetList();
        return false;
    }
    ReleaseDeviceObjects();
    m_deviceTexture = std::move(made);
    pending.reset();
    byteSize = width * height * 4;
    type = Uncompressed;
    return true;
}

// The new texture is built in a local pointer and replaces the old one only after a complete read,
// so a missing, badly sized or short file leaves the present contents alone.
bool D3D9Texture::LoadCompressed(const std::string& path, int first, int second)
{
    const TextureContentChange changing;
    int64_t dataSize = 0;
    int fileType = 0;
    PakFile* file = OpenDdsFile(path + ".dds", dataSize, fileType);
    if (!file)
        return false;
    // The data fills level 0 exactly, or holds level 0 and every mip-map after it (which the one-level texture
    // leaves unread); any other length would overrun the level or leave it half read.
    const int64_t levelBytes = first > 0 && second > 0 ? Dxt5LevelBytes(first, second) : 0;
    // A 16 x 16 texture passes with 256 bytes, or with 368 when its mip-maps follow. A side of
    // zero or less gives levelBytes 0 and is refused here.
    if (levelBytes == 0 || (dataSize != levelBytes && dataSize != Dxt5ChainBytes(first, second))) {
        NIMBO_LOG(LogWarning, "DDS: %s.dds holds %lld bytes where a %d x %d texture takes %lld", path.c_str(),
                  (long long)dataSize, first, second, (long long)levelBytes);
        PakFileClose(file);
        return false;
    }
    RendererLockScope lock;
    IDirect3DDevice9* device = CurrentDevice();
    std::shared_ptr<IDirect3DTexture9> made;
    std::shared_ptr<IDirect3DSurface9> surface;
    D3DLOCKED_RECT locked;
    bool read = false;
    // The managed pool keeps a system-memory copy that Direct3D restores after a reset, so this
    // texture needs no entry in the reset list.
    if (device &&
        D3D::Succeeded(
            device->CreateTexture(unsigned(first), unsigned(second), 1, 0, D3D::FMT_DXT5, D3D::POOL_MANAGED, &made)) &&
        made && D3D::Succeeded(made->GetSurfaceLevel(0, &surface)) && surface &&
        D3D::Succeeded(surface->LockRect(&locked, nullptr, 0))) {
        read = PakFileRead(locked.pBits, 1, size_t(levelBytes), file) == size_t(levelBytes);
        surface->UnlockRect();
    }
    PakFileClose(file);
    if (!read)
        return false;
    PakNoteFirstRead("DDS texture", path + ".dds");
    ReleaseDeviceObjects();
    pending.reset();
    m_deviceTexture = std::move(made);
    width = first;
    height = second;
    type = Dxt5;
    // DXT5 packs 16 pixels into 16 bytes, so one byte is counted per pixel.
    byteSize = first * second;
    return true;
}

// Needs no device: it only reserves zeroed pixels for a later Upload. The size is tested before
// Release, so a refused size keeps the old image, and it is stored after Release, which sets both
// sides to 1.
bool D3D9Texture::Create(int newWidth, int newHeight)
{
    const TextureContentChange changing;
    if (!RendererAllowsSize(newWidth, newHeight))
        return false;
    RendererLockScope lock;
    Release();
    width = newWidth;
    height = newHeight;
    pending.reset(new uint32_t[size_t(newWidth) * newHeight]());
    return true;
}

void D3D9Texture::Release()
{
    const TextureContentChange changing;
    RendererLockScope lock;
    ReleaseDeviceObjects();
    if (m_registered)
        LeaveResetList();
    pending.reset();
    byteSize = 0;
    width = height = 1;
    m_renderTarget = false;
    m_registered = false;
}

// Direct3D 9 refuses to reset a device while default-pool textures exist, which is why targets
// made here must be registered and released beforehand.
bool D3D9Texture::MakeRenderTargetTexture(int w, int h)
{
    const TextureContentChange changing;
    ReleaseDeviceObjects();
    IDirect3DDevice9* device = CurrentDevice();
    if (!device ||
        !D3D::Succeeded(device->CreateTexture(unsigned(w), unsigned(h), 1, D3D::USAGE_RENDERTARGET, D3D::FMT_A8R8G8B8,
                                              D3D::POOL_DEFAULT, &m_deviceTexture)) ||
        !m_deviceTexture || !m_frameBuffer.Init(m_deviceTexture.get())) {
        ReleaseDeviceObjects();
        return false;
    }
    return true;
}

// Works only on a texture owned by a shared pointer, since the reset list holds weak ones. Unlike
// Create, it releases the old contents before testing the size, so any failure past that point
// leaves the texture empty.
bool D3D9Texture::CreateRenderTarget(int newWidth, int newHeight)
{
    const TextureContentChange changing;
    std::shared_ptr<D3D9Texture> self = m_self.lock();
    if (!self)
        return false;
    Release();
    if (!IsSizeAllowed(newWidth, newHeight, true))
        return false;
    RendererLockScope lock;
    auto* renderer = dynamic_cast<D3D9Renderer*>(System::GetRenderer().get());
    if (!renderer || !MakeRenderTargetTexture(newWidth, newHeight)) {
        Release();
        return false;
    }
    renderer->RegisterResettable(m_self);
    width = newWidth;
    height = newHeight;
    m_renderTarget = m_registered = true;
    byteSize = newWidth * newHeight * 4;
    return true;
}

void D3D9Texture::OnDeviceLost()
{
    const TextureContentChange changing;
    if (m_registered)
        ReleaseDeviceObjects();
}

// Width and height survived OnDeviceLost and give the new target its size; the former picture is
// not restored. If this fails the texture stays registered, so the next reset tries again.
void D3D9Texture::OnDeviceReset()
{
    const TextureContentChange changing;
    if (m_registered)
        MakeRenderTargetTexture(width, height);
}

bool D3D9Texture::WritePixels(const uint32_t* pixels, int blockWidth, int blockHeight, int x, int y, bool turned)
{
    const TextureContentChange changing;
    if (!pixels || m_renderTarget)
        return false;
    RendererLockScope lock;
    // Pending words are packed at width * 4 bytes per row, whereas a locked texture may have
    // longer rows and must be walked by its Pitch.
    if (pending)
        return BlitPixels(pending.get(), width, height, width * 4, pixels, blockWidth, blockHeight, x, y, turned);
    // Only 32-bit pixels can take a block of pixels; a compressed level is far smaller than its rows of words.
    if (!m_deviceTexture || type != Uncompressed)
        return false;
    D3DLOCKED_RECT locked;
    if (!D3D::Succeeded(m_deviceTexture->LockRect(0, &locked, nullptr, D3D::LOCK_DISCARD)))
        return false;
    const bool written = BlitPixels(static_cast<uint32_t*>(locked.pBits), width, height, locked.Pitch, pixels,
                                    blockWidth, blockHeight, x, y, turned);
    m_deviceTexture->UnlockRect(0);
    return written;
}

// Takes ownership only on success; after a refusal the caller still holds the pixels. The array
// must hold newWidth * newHeight words, as later reads assume.
bool D3D9Texture::AdoptPixels(std::unique_ptr<uint32_t[]>& pixels, int newWidth, int newHeight)
{
    const TextureContentChange changing;
    if (!pixels || !RendererAllowsSize(newWidth, newHeight))
        return false;
    RendererLockScope lock;
    Release();
    pending = std::move(pixels);
    width = newWidth;
    height = newHeight;
    return true;
}

bool D3D9Texture::ReadPixels(int x, int y, int blockWidth, int blockHeight, uint32_t* out)
{
    if (!out || x < 0 || y < 0 || blockWidth <= 0 || blockHeight <= 0 || x + blockWidth > width ||
        y + blockHeight > height)
        return false;
    RendererLockScope lock;
    if (!IsResident()) {
        if (!pending)
            return false;
        // The output is packed: row r starts at word r * blockWidth, whatever the width of the
        // image.
        for (int row = 0; row < blockHeight; ++row)
            std::memcpy(out + size_t(row) * blockWidth, pending.get() + size_t(y + row) * width + x,
                        size_t(blockWidth) * 4);
        return true;
    }
    std::shared_ptr<IDirect3DSurface9> surface;
    // A render target in the default pool cannot be locked directly, so it is first copied to a
    // system-memory surface, which must match it in size and format.
    if (m_renderTarget) {
        IDirect3DDevice9* device = CurrentDevice();
        if (!device || !m_frameBuffer.surface ||
            !D3D::Succeeded(device->CreateOffscreenPlainSurface(unsigned(width), unsigned(height), D3D::FMT_A8R8G8B8,
                                                                D3D::POOL_SYSTEMMEM, &surface)) ||
            !surface || !D3D::Succeeded(device->GetRenderTargetData(m_frameBuffer.surface.get(), surface.get())))
            return false;
    } else if (!D3D::Succeeded(m_deviceTexture->GetSurfaceLevel(0, &surface)) || !surface) {
        return false;
    }
    const BlockRect wanted{x, y, blockWidth, blockHeight};
    BlockRect area = wanted;
    D3DLOCKED_RECT locked;
    RECT rect{x, y, x + blockWidth, y + blockHeight};
    bool isLocked = type == Uncompressed && D3D::Succeeded(surface->LockRect(&locked, &rect, D3D::LOCK_READONLY));
    // Compressed surfaces can only be locked on block boundaries, so the rectangle is widened, and
    // if that lock fails too, the whole level is locked.
    if (!isLocked) {
        AlignRectTo4(x, y, blockWidth, blockHeight, area);
        // The widened rectangle may pass the image edge: columns 4 to 12 of an image 10 wide are
        // cut from 8 to 6.
        area.width = std::min(area.width, width - area.x);
        area.height = std::min(area.height, height - area.y);
        rect = RECT{area.x, area.y, area.x + area.width, area.y + area.height};
        isLocked = D3D::Succeeded(surface->LockRect(&locked, &rect, D3D::LOCK_READONLY));
        if (!isLocked) {
            area = BlockRect{0, 0, width, height};
            isLocked = D3D::Succeeded(surface->LockRect(&locked, nullptr, D3D::LOCK_READONLY));
        }
    }
    if (!isLocked)
        return false;
    // Pitch spans one row of blocks in compressed data, so a height of 6 counts as 2 rows.
    const int blockRows = type == Uncompressed ? area.height : (area.height + 3) / 4;
    const auto* source = static_cast<const uint8_t*>(locked.pBits);
    size_t sourceSize = size_t(locked.Pitch) * size_t(blockRows);
    if (type == Uncompressed) {
        // Words left of the wanted block are skipped here; the decoder starts each row at the source.
        const size_t skip = size_t(x - area.x) * 4;
        source += skip;
        sourceSize -= skip;
    }
    const bool decoded = (type == Uncompressed || type == Dxt1 || type == Dxt3 || type == Dxt5) &&
                         DecodeDxtBlocks(source, sourceSize, type, locked.Pitch, wanted, area, out);
    // The surface is unlocked even when decoding failed, and both must succeed.
    const bool unlocked = D3D::Succeeded(surface->UnlockRect());
    return decoded && unlocked;
}

bool D3D9Texture::SaveBmp(const std::string& path)
{
    // Release leaves a size of 1 x 1 with no pixels, which counts as empty here; a real 1 x 1
    // image still gets saved.
    if (width <= 1 && height <= 1 && !IsResident() && !pending)
        return false;
    std::vector<uint32_t> pixels(size_t(width) * height);
    if (!ReadPixels(0, 0, width, height, pixels.data()))
        return false;
    return WriteBmp24(pixels.data(), width, height, width * 4, path, true);
}

} // namespace Nimbo
