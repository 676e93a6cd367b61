#pragma once
// The Direct3D 9 surface and texture objects over the translation core's records; the OpenGL device and the
// fake device hand out the same ones.

#include "platform/D3DCore.h"
#include "platform/Direct3D9.h"

#include <memory>

namespace Nimbo::Platform {

class CoreSurface9 : public IDirect3DSurface9
{
public:
    explicit CoreSurface9(std::shared_ptr<CoreSurface> core) : core(std::move(core)) {}
    HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, unsigned flags) override;
    HRESULT UnlockRect() override;

    // The core record of a surface made here; none for any other.
    static std::shared_ptr<CoreSurface> CoreOf(IDirect3DSurface9* surface);

    std::shared_ptr<CoreSurface> core;
};

class CoreTexture9 : public IDirect3DTexture9
{
public:
    explicit CoreTexture9(std::shared_ptr<CoreTexture> core) : core(std::move(core)) {}
    HRESULT GetLevelDesc(unsigned level, D3DSURFACE_DESC* desc) override;
    HRESULT GetSurfaceLevel(unsigned level, std::shared_ptr<IDirect3DSurface9>* surface) override;
    HRESULT LockRect(unsigned level, D3DLOCKED_RECT* locked, const RECT* rect, unsigned flags) override;
    HRESULT UnlockRect(unsigned level) override;

    std::shared_ptr<CoreTexture> core;
};

} // namespace Nimbo::Platform
