/*
 * Redirects Direct3D 9 drawing into level 0 of a texture and puts the device's own surfaces back
 * afterwards. Init fetches the surface, Begin saves the device's target and depth surface,
 * switches over and opens a scene, and End closes the scene and restores both. The saved pair and
 * the bound flag carry the state between the calls, so a Begin that returned true needs an End, or
 * a Release, which restores in the same way.
 */
#include "Renderer/Renderer/DirectX/D3DFrameBuffer.h"

#include "Renderer/Renderer/DirectX/D3D9Renderer.h"
#include "engine/core/System.h"

namespace Nimbo {

using namespace Platform;

bool D3DFrameBuffer::Init(IDirect3DTexture9* texture)
{
    if (surface || !texture)
        return false;
    renderer = dynamic_cast<D3D9Renderer*>(System::GetRenderer().get());
    IDirect3DDevice9* device = renderer ? renderer->GetDevice() : nullptr;
    D3DSURFACE_DESC desc;
    if (!device || !D3D::Succeeded(texture->GetSurfaceLevel(0, &surface)) || !surface ||
        !D3D::Succeeded(surface->GetDesc(&desc)) ||
        !D3D::Succeeded(
            device->CreateDepthStencilSurface(desc.Width, desc.Height, D3D::FMT_D16, 0, 0, true, &depthSurface))) {
        // Whatever was already obtained is dropped, so that surface is empty and the check at the
        // top lets a later Init try again.
        surface.reset();
        depthSurface.reset();
        renderer = nullptr;
        return false;
    }
    return true;
}

bool D3DFrameBuffer::Begin()
{
    IDirect3DDevice9* device = renderer ? renderer->GetDevice() : nullptr;
    // A second Begin while bound is refused: it would save this texture's own surface as the one
    // to restore.
    if (bound || !surface || !device)
        return false;
    if (!D3D::Succeeded(device->GetRenderTarget(0, &savedTarget)))
        return false;
    if (!D3D::Succeeded(device->GetDepthStencilSurface(&savedDepth))) {
        savedTarget.reset();
        savedDepth.reset();
        return false;
    }
    if (!D3D::Succeeded(device->SetRenderTarget(0, surface))) {
        savedTarget.reset();
        savedDepth.reset();
        return false;
    }
    if (!D3D::Succeeded(device->SetDepthStencilSurface(nullptr)) || !D3D::Succeeded(device->BeginScene())) {
        device->SetRenderTarget(0, savedTarget);
        device->SetDepthStencilSurface(savedDepth);
        savedTarget.reset();
        savedDepth.reset();
        return false;
    }
    bound = true;
    return true;
}

bool D3DFrameBuffer::End()
{
    IDirect3DDevice9* device = renderer ? renderer->GetDevice() : nullptr;
    if (!bound || !device)
        return false;
    const bool ended = D3D::Succeeded(device->EndScene());
    // The surfaces go back even when EndScene failed; the result reports only the scene.
    device->SetRenderTarget(0, savedTarget);
    device->SetDepthStencilSurface(savedDepth);
    savedTarget.reset();
    savedDepth.reset();
    bound = false;
    return ended;
}

void D3DFrameBuffer::Release()
{
    if (bound) {
        if (IDirect3DDevice9* device = renderer ? renderer->GetDevice() : nullptr) {
            device->EndScene();
            device->SetRenderTarget(0, savedTarget);
            device->SetDepthStencilSurface(savedDepth);
        }
        bound = false;
    }
    savedTarget.reset();
    savedDepth.reset();
    surface.reset();
    depthSurface.reset();
    renderer = nullptr;
}

} // namespace Nimbo
