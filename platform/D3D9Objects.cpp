/*
 * Puts the Direct3D 9 surface and texture interfaces over shared core objects that hold the size,
 * format, pool and lock state. The wrappers check arguments, forward to the core and turn its
 * answers into HRESULTs. Textures here have a single level, so a level other than 0 is refused.
 * CreateTextureFromPixels works purely through the interfaces: create, lock, copy, unlock.
 */
#include "platform/D3D9Objects.h"

#include <cstring>

namespace Nimbo::Platform {

HRESULT CoreSurface9::GetDesc(D3DSURFACE_DESC* desc)
{
    if (!desc)
        return D3D::ERR_INVALIDCALL;
    desc->Format = core->format;
    desc->Pool = core->pool;
    // Usage is kept on the texture, so a surface that belongs to none reports 0.
    desc->Usage = core->texture ? core->texture->usage : 0;
    desc->Width = core->width;
    desc->Height = core->height;
    return D3D::OK;
}

HRESULT CoreSurface9::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, unsigned)
{
    return locked && core->Lock(rect, *locked) ? D3D::OK : D3D::ERR_INVALIDCALL;
}

HRESULT CoreSurface9::UnlockRect()
{
    return core->Unlock() ? D3D::OK : D3D::ERR_INVALIDCALL;
}

// Gives null both for a null surface and for one that is not a CoreSurface9.
std::shared_ptr<CoreSurface> CoreSurface9::CoreOf(IDirect3DSurface9* surface)
{
    auto* s = dynamic_cast<CoreSurface9*>(surface);
    return s ? s->core : nullptr;
}

HRESULT CoreTexture9::GetLevelDesc(unsigned level, D3DSURFACE_DESC* desc)
{
    if (level != 0 || !desc)
        return D3D::ERR_INVALIDCALL;
    desc->Format = core->format;
    desc->Usage = core->usage;
    desc->Pool = core->pool;
    desc->Width = core->width;
    desc->Height = core->height;
    return D3D::OK;
}

HRESULT CoreTexture9::GetSurfaceLevel(unsigned level, std::shared_ptr<IDirect3DSurface9>* surface)
{
    if (level != 0 || !surface)
        return D3D::ERR_INVALIDCALL;
    // Each call builds a new surface object over the same texture core, so two calls for level 0
    // return different pointers.
    auto s = std::make_shared<CoreSurface>();
    s->kind = CoreSurface::TextureLevel;
    s->width = core->width;
    s->height = core->height;
    s->format = core->format;
    s->pool = core->pool;
    s->texture = core;
    *surface = std::make_shared<CoreSurface9>(std::move(s));
    return D3D::OK;
}

HRESULT CoreTexture9::LockRect(unsigned level, D3DLOCKED_RECT* locked, const RECT* rect, unsigned)
{
    return level == 0 && locked && core->Lock(rect, *locked) ? D3D::OK : D3D::ERR_INVALIDCALL;
}

HRESULT CoreTexture9::UnlockRect(unsigned level)
{
    // An unlock without a lock fails here and leaves the dirty flag as it was.
    if (level != 0 || !core->locked)
        return D3D::ERR_INVALIDCALL;
    core->locked = false;
    core->dirty = true;
    return D3D::OK;
}

// The caller's pixels, which must hold width * height values, are freed only on success; after a
// failure the caller still owns them and the output texture is untouched.
HRESULT IDirect3DDevice9::CreateTextureFromPixels(unsigned width, unsigned height,
                                                  std::unique_ptr<std::uint32_t[]>& pixels,
                                                  std::shared_ptr<IDirect3DTexture9>* texture)
{
    std::shared_ptr<IDirect3DTexture9> made;
    D3DLOCKED_RECT locked;
    if (!pixels || !texture ||
        !D3D::Succeeded(CreateTexture(width, height, 1, 0, D3D::FMT_A8R8G8B8, D3D::POOL_MANAGED, &made)) || !made ||
        !D3D::Succeeded(made->LockRect(0, &locked, nullptr, 0)))
        return D3D::ERR_INVALIDCALL;
    // Copied row by row because Pitch may be larger than width * 4: with width 3 and Pitch 16, row
    // 1 is read from byte 12 and written at byte 16.
    for (unsigned row = 0; row < height; ++row)
        std::memcpy(static_cast<std::uint8_t*>(locked.pBits) + std::size_t(row) * locked.Pitch,
                    pixels.get() + std::size_t(row) * width, std::size_t(width) * 4);
    made->UnlockRect(0);
    pixels.reset();
    *texture = std::move(made);
    return D3D::OK;
}

} // namespace Nimbo::Platform
