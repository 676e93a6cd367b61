#pragma once

#include "platform/Direct3D9.h"

#include <memory>

namespace Nimbo {

class D3D9Renderer;

// Drawing into a render-target texture: its level 0 surface with a depth surface of the same size, and the
// device's own surfaces saved while drawing into it.
struct D3DFrameBuffer
{
    D3DFrameBuffer() = default;
    D3DFrameBuffer(const D3DFrameBuffer&) = delete;
    D3DFrameBuffer& operator=(const D3DFrameBuffer&) = delete;
    ~D3DFrameBuffer() { Release(); }

    bool Init(Platform::IDirect3DTexture9* texture);
    bool Begin();
    bool End();
    void Release();

    D3D9Renderer* renderer = nullptr;
    std::shared_ptr<Platform::IDirect3DSurface9> surface;
    std::shared_ptr<Platform::IDirect3DSurface9> depthSurface;
    std::shared_ptr<Platform::IDirect3DSurface9> savedTarget;
    std::shared_ptr<Platform::IDirect3DSurface9> savedDepth;
    bool bound = false;
};

} // namespace Nimbo
