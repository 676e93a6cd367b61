#pragma once
// Our own subset of the Direct3D 8 interfaces: the Direct3D 9 subset where both agree (surfaces and textures are
// the same objects), with the few calls that Direct3D 8 makes differently. It runs on the Direct3D 9 layer.

#include "platform/Direct3D9.h"

#include <memory>

namespace Nimbo::Platform {

namespace D3D8 {
constexpr unsigned SDK_VERSION = 220;
constexpr unsigned PRESENT_INTERVAL_DEFAULT = 0;
// Filters and address modes are texture-stage states here.
enum TextureStageState : unsigned
{
    TSS_ADDRESSU = 13,
    TSS_ADDRESSV = 14,
    TSS_MAGFILTER = 16,
    TSS_MINFILTER = 17
};
} // namespace D3D8

using IDirect3DSurface8 = IDirect3DSurface9;
using IDirect3DTexture8 = IDirect3DTexture9;
using D3DCAPS8 = D3DCAPS9;
using D3DVIEWPORT8 = D3DVIEWPORT9;
using D3DMATERIAL8 = D3DMATERIAL9;
using D3DADAPTER_IDENTIFIER8 = D3DADAPTER_IDENTIFIER9;

// No multisample quality; the presentation interval is the full-screen one.
struct D3DPRESENT_PARAMETERS8
{
    unsigned BackBufferWidth = 0;
    unsigned BackBufferHeight = 0;
    unsigned BackBufferFormat = 0;
    unsigned BackBufferCount = 0;
    unsigned MultiSampleType = 0;
    unsigned SwapEffect = 0;
    std::uint32_t hDeviceWindow = 0;
    bool Windowed = false;
    bool EnableAutoDepthStencil = false;
    unsigned AutoDepthStencilFormat = 0;
    unsigned Flags = 0;
    unsigned FullScreen_RefreshRateInHz = 0;
    unsigned FullScreen_PresentationInterval = 0;
};

// The same parameters in the other layer's record; the presentation interval is the full-screen one in both.
D3DPRESENT_PARAMETERS ToDirect3D9(const D3DPRESENT_PARAMETERS8& params);
D3DPRESENT_PARAMETERS8 ToDirect3D8(const D3DPRESENT_PARAMETERS& params);
inline D3DPRESENT_PARAMETERS ToOtherVersion(const D3DPRESENT_PARAMETERS8& params)
{
    return ToDirect3D9(params);
}
inline D3DPRESENT_PARAMETERS8 ToOtherVersion(const D3DPRESENT_PARAMETERS& params)
{
    return ToDirect3D8(params);
}

class IDirect3DDevice8 : public IDirect3DDeviceCommon
{
public:
    virtual HRESULT Reset(D3DPRESENT_PARAMETERS8* params) = 0;
    virtual HRESULT SetTextureStageState(unsigned stage, unsigned state, unsigned value) = 0;
    // Takes a flexible vertex format code.
    virtual HRESULT SetVertexShader(unsigned handle) = 0;
    virtual HRESULT CreateDepthStencilSurface(unsigned width, unsigned height, unsigned format, unsigned multiSample,
                                              std::shared_ptr<IDirect3DSurface8>* surface) = 0;
    virtual HRESULT CreateImageSurface(unsigned width, unsigned height, unsigned format,
                                       std::shared_ptr<IDirect3DSurface8>* surface) = 0;
    // Whole surfaces only: no rectangles, no points.
    virtual HRESULT CopyRects(IDirect3DSurface8* source, const RECT* rects, unsigned count,
                              IDirect3DSurface8* destination, const void* points) = 0;
    virtual HRESULT GetRenderTarget(std::shared_ptr<IDirect3DSurface8>* surface) = 0;
    virtual HRESULT SetRenderTarget(const std::shared_ptr<IDirect3DSurface8>& target,
                                    const std::shared_ptr<IDirect3DSurface8>& depth) = 0;
};

class IDirect3D8 : public IDirect3DCommon
{
public:
    virtual HRESULT CreateDevice(unsigned adapter, int type, std::uint32_t window, unsigned flags,
                                 D3DPRESENT_PARAMETERS8* params, std::shared_ptr<IDirect3DDevice8>* device) = 0;
};

// The Direct3D 9 sampler state that a Direct3D 8 texture-stage state names, and the other way round; 0 where the
// state has no counterpart (the stage states both versions keep, the sampler states Direct3D 8 lacks).
unsigned SamplerStateOfStageState8(unsigned stageState);
unsigned StageState8OfSamplerState(unsigned samplerState);

// One version's device or Direct3D object in the other's interface: the calls both versions make alike pass on
// unchanged; the adapter supplies the rest.
template <class Interface, class Target> class ForwardingDevice : public Interface
{
public:
    explicit ForwardingDevice(std::shared_ptr<Target> target) : m_target(std::move(target)) {}

    HRESULT TestCooperativeLevel() override { return m_target->TestCooperativeLevel(); }
    HRESULT Present(const RECT* source, const RECT* destination, std::uint32_t window, const void* dirty) override
    {
        return m_target->Present(source, destination, window, dirty);
    }
    HRESULT PresentKeeping(bool* kept) override { return m_target->PresentKeeping(kept); }
    HRESULT PresentAgain() override { return m_target->PresentAgain(); }
    HRESULT BeginScene() override { return m_target->BeginScene(); }
    HRESULT EndScene() override { return m_target->EndScene(); }
    HRESULT Clear(unsigned count, const D3DRECT* rects, unsigned flags, D3DCOLOR colour, float z,
                  unsigned stencil) override
    {
        return m_target->Clear(count, rects, flags, colour, z, stencil);
    }
    HRESULT SetViewport(const D3DVIEWPORT9* viewport) override { return m_target->SetViewport(viewport); }
    HRESULT SetTransform(unsigned state, const D3DMATRIX* matrix) override
    {
        return m_target->SetTransform(state, matrix);
    }
    HRESULT SetMaterial(const D3DMATERIAL9* material) override { return m_target->SetMaterial(material); }
    HRESULT SetRenderState(unsigned state, unsigned value) override { return m_target->SetRenderState(state, value); }
    HRESULT SetTexture(unsigned stage, IDirect3DTexture9* texture) override
    {
        return m_target->SetTexture(stage, texture);
    }
    HRESULT DrawPrimitiveUP(unsigned type, unsigned count, const void* vertices, unsigned stride) override
    {
        return m_target->DrawPrimitiveUP(type, count, vertices, stride);
    }
    HRESULT DrawIndexedPrimitiveUP(unsigned type, unsigned minIndex, unsigned vertexCount, unsigned primitiveCount,
                                   const void* indices, unsigned indexFormat, const void* vertices,
                                   unsigned stride) override
    {
        return m_target->DrawIndexedPrimitiveUP(type, minIndex, vertexCount, primitiveCount, indices, indexFormat,
                                                vertices, stride);
    }
    HRESULT GetDeviceCaps(D3DCAPS9* caps) override { return m_target->GetDeviceCaps(caps); }
    HRESULT CreateTexture(unsigned width, unsigned height, unsigned levels, unsigned usage, unsigned format,
                          unsigned pool, std::shared_ptr<IDirect3DTexture9>* texture) override
    {
        return m_target->CreateTexture(width, height, levels, usage, format, pool, texture);
    }
    HRESULT GetDepthStencilSurface(std::shared_ptr<IDirect3DSurface9>* surface) override
    {
        return m_target->GetDepthStencilSurface(surface);
    }

protected:
    // A reset with the parameters in the target version's record.
    template <class Params> HRESULT ResetTarget(Params* params)
    {
        if (!params)
            return D3D::ERR_INVALIDCALL;
        auto converted = ToOtherVersion(*params);
        return m_target->Reset(&converted);
    }

    std::shared_ptr<Target> m_target;
};

template <class Interface, class Target> class ForwardingDirect3D : public Interface
{
public:
    explicit ForwardingDirect3D(std::shared_ptr<Target> target) : m_target(std::move(target)) {}

    HRESULT GetDeviceCaps(unsigned adapter, int type, D3DCAPS9* caps) override
    {
        return m_target->GetDeviceCaps(adapter, type, caps);
    }
    HRESULT GetAdapterIdentifier(unsigned adapter, unsigned flags, D3DADAPTER_IDENTIFIER9* identifier) override
    {
        return m_target->GetAdapterIdentifier(adapter, flags, identifier);
    }

protected:
    std::shared_ptr<Target> m_target;
};

using Direct3DCreate8Proc = std::shared_ptr<IDirect3D8> (*)(unsigned sdkVersion);

// Direct3D 8 over a Direct3D 9; none when the SDK version is not 220 or there is no Direct3D 9.
std::shared_ptr<IDirect3D8> MakeDirect3D8Over9(std::shared_ptr<IDirect3D9> nine);

// A library whose "Direct3DCreate8" makes Direct3D 8 over the "Direct3DCreate9" of the given library, which it
// owns. Only one such library is loaded at a time (the renderer choice holds one library).
D3DLibrary* MakeDirect3D8Library(std::unique_ptr<D3DLibrary> nine);
// Our Direct3D 8 on OpenGL; none when the Direct3D 9 layer cannot load here.
D3DLibrary* LoadDirect3D8Library();
int FreeDirect3D8Library(D3DLibrary* library);

} // namespace Nimbo::Platform
