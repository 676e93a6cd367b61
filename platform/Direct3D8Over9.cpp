// Direct3D 8 as a shell over our Direct3D 9: the calls both share pass through, the Direct3D 8-only ones are
// turned into their Direct3D 9 counterparts.
#include "platform/Direct3D8.h"

#include <string>

namespace Nimbo::Platform {
namespace {

// Direct3D 8 blend values end with the two-sided source alpha ones.
constexpr unsigned kLastBlend = 13;

class Device8Over9 : public IDirect3DDevice8
{
public:
    explicit Device8Over9(std::shared_ptr<IDirect3DDevice9> nine) : m_nine(std::move(nine)) {}

    HRESULT TestCooperativeLevel() override { return m_nine->TestCooperativeLevel(); }
    HRESULT Reset(D3DPRESENT_PARAMETERS8* params) override
    {
        if (!params)
            return D3D::ERR_INVALIDCALL;
        D3DPRESENT_PARAMETERS nine = ToDirect3D9(*params);
        return m_nine->Reset(&nine);
    }
    HRESULT Present(const RECT* source, const RECT* destination, std::uint32_t window, const void* dirty) override
    {
        return m_nine->Present(source, destination, window, dirty);
    }
    HRESULT BeginScene() override { return m_nine->BeginScene(); }
    HRESULT EndScene() override { return m_nine->EndScene(); }
    HRESULT Clear(unsigned count, const D3DRECT* rects, unsigned flags, D3DCOLOR colour, float z,
                  unsigned stencil) override
    {
        return m_nine->Clear(count, rects, flags, colour, z, stencil);
    }
    HRESULT SetViewport(const D3DVIEWPORT8* viewport) override { return m_nine->SetViewport(viewport); }
    HRESULT SetTransform(unsigned state, const D3DMATRIX* matrix) override
    {
        return m_nine->SetTransform(state, matrix);
    }
    HRESULT SetMaterial(const D3DMATERIAL8* material) override { return m_nine->SetMaterial(material); }
    HRESULT SetRenderState(unsigned state, unsigned value) override
    {
        // Direct3D 8 has no constant blend colour, so neither the state nor the factors that read it exist.
        if (state == D3D::RS_BLENDFACTOR)
            return D3D::ERR_INVALIDCALL;
        if ((state == D3D::RS_SRCBLEND || state == D3D::RS_DESTBLEND) &&
            (value < D3D::BLEND_ZERO || value > kLastBlend))
            return D3D::ERR_INVALIDCALL;
        return m_nine->SetRenderState(state, value);
    }
    HRESULT SetTextureStageState(unsigned stage, unsigned state, unsigned value) override
    {
        switch (state) {
        case D3D8::TSS_ADDRESSU:
            return m_nine->SetSamplerState(stage, D3D::SAMP_ADDRESSU, value);
        case D3D8::TSS_ADDRESSV:
            return m_nine->SetSamplerState(stage, D3D::SAMP_ADDRESSV, value);
        case D3D8::TSS_MAGFILTER:
            return m_nine->SetSamplerState(stage, D3D::SAMP_MAGFILTER, value);
        case D3D8::TSS_MINFILTER:
            return m_nine->SetSamplerState(stage, D3D::SAMP_MINFILTER, value);
        default:
            return m_nine->SetTextureStageState(stage, state, value);
        }
    }
    HRESULT SetTexture(unsigned stage, IDirect3DTexture8* texture) override
    {
        return m_nine->SetTexture(stage, texture);
    }
    HRESULT SetVertexShader(unsigned handle) override { return m_nine->SetFVF(handle); }
    HRESULT DrawPrimitiveUP(unsigned type, unsigned count, const void* vertices, unsigned stride) override
    {
        return m_nine->DrawPrimitiveUP(type, count, vertices, stride);
    }
    HRESULT DrawIndexedPrimitiveUP(unsigned type, unsigned minIndex, unsigned vertexCount, unsigned primitiveCount,
                                   const void* indices, unsigned indexFormat, const void* vertices,
                                   unsigned stride) override
    {
        return m_nine->DrawIndexedPrimitiveUP(type, minIndex, vertexCount, primitiveCount, indices, indexFormat,
                                              vertices, stride);
    }
    HRESULT GetDeviceCaps(D3DCAPS8* caps) override { return m_nine->GetDeviceCaps(caps); }
    HRESULT CreateTexture(unsigned width, unsigned height, unsigned levels, unsigned usage, unsigned format,
                          unsigned pool, std::shared_ptr<IDirect3DTexture8>* texture) override
    {
        return m_nine->CreateTexture(width, height, levels, usage, format, pool, texture);
    }
    HRESULT CreateDepthStencilSurface(unsigned width, unsigned height, unsigned format, unsigned multiSample,
                                      std::shared_ptr<IDirect3DSurface8>* surface) override
    {
        return m_nine->CreateDepthStencilSurface(width, height, format, multiSample, 0, false, surface);
    }
    HRESULT CreateImageSurface(unsigned width, unsigned height, unsigned format,
                               std::shared_ptr<IDirect3DSurface8>* surface) override
    {
        return m_nine->CreateOffscreenPlainSurface(width, height, format, D3D::POOL_SYSTEMMEM, surface);
    }
    HRESULT CopyRects(IDirect3DSurface8* source, const RECT* rects, unsigned count, IDirect3DSurface8* destination,
                      const void* points) override
    {
        if (rects || count || points)
            return D3D::ERR_INVALIDCALL;
        return m_nine->GetRenderTargetData(source, destination);
    }
    HRESULT GetRenderTarget(std::shared_ptr<IDirect3DSurface8>* surface) override
    {
        return m_nine->GetRenderTarget(0, surface);
    }
    HRESULT GetDepthStencilSurface(std::shared_ptr<IDirect3DSurface8>* surface) override
    {
        return m_nine->GetDepthStencilSurface(surface);
    }
    HRESULT SetRenderTarget(const std::shared_ptr<IDirect3DSurface8>& target,
                            const std::shared_ptr<IDirect3DSurface8>& depth) override
    {
        if (target) {
            const HRESULT hr = m_nine->SetRenderTarget(0, target);
            if (!D3D::Succeeded(hr))
                return hr;
        }
        return m_nine->SetDepthStencilSurface(depth);
    }

private:
    std::shared_ptr<IDirect3DDevice9> m_nine;
};

class Direct3D8Over9 : public IDirect3D8
{
public:
    explicit Direct3D8Over9(std::shared_ptr<IDirect3D9> nine) : m_nine(std::move(nine)) {}

    HRESULT CreateDevice(unsigned adapter, int type, std::uint32_t window, unsigned flags,
                         D3DPRESENT_PARAMETERS8* params, std::shared_ptr<IDirect3DDevice8>* device) override
    {
        if (!params || !device)
            return D3D::ERR_INVALIDCALL;
        D3DPRESENT_PARAMETERS nine = ToDirect3D9(*params);
        std::shared_ptr<IDirect3DDevice9> made;
        const HRESULT hr = m_nine->CreateDevice(adapter, type, window, flags, &nine, &made);
        if (!D3D::Succeeded(hr) || !made)
            return D3D::Succeeded(hr) ? D3D::ERR_NOTAVAILABLE : hr;
        *device = std::make_shared<Device8Over9>(std::move(made));
        return D3D::OK;
    }
    HRESULT GetDeviceCaps(unsigned adapter, int type, D3DCAPS8* caps) override
    {
        return m_nine->GetDeviceCaps(adapter, type, caps);
    }
    HRESULT GetAdapterIdentifier(unsigned adapter, unsigned flags, D3DADAPTER_IDENTIFIER8* identifier) override
    {
        return m_nine->GetAdapterIdentifier(adapter, flags, identifier);
    }

private:
    std::shared_ptr<IDirect3D9> m_nine;
};

class Direct3D8Library : public D3DLibrary
{
public:
    explicit Direct3D8Library(std::unique_ptr<D3DLibrary> nine) : m_nine(std::move(nine)) { Current() = this; }
    ~Direct3D8Library() override
    {
        if (Current() == this)
            Current() = nullptr;
    }
    void* GetProcAddress(const char* name) override
    {
        if (name && std::string(name) == "Direct3DCreate8")
            return reinterpret_cast<void*>(&Create);
        return nullptr;
    }
    D3DLibrary* Nine() const { return m_nine.get(); }

private:
    static Direct3D8Library*& Current()
    {
        static Direct3D8Library* current = nullptr;
        return current;
    }
    static std::shared_ptr<IDirect3D8> Create(unsigned sdkVersion)
    {
        Direct3D8Library* library = Current();
        if (sdkVersion != D3D8::SDK_VERSION || !library)
            return nullptr;
        auto create = reinterpret_cast<Direct3DCreate9Proc>(library->m_nine->GetProcAddress("Direct3DCreate9"));
        return MakeDirect3D8Over9(create ? create(D3D::SDK_VERSION) : nullptr);
    }

    std::unique_ptr<D3DLibrary> m_nine;
};

// Hands the OpenGL Direct3D 9 library back to its own free call.
class BorrowedNineLibrary : public D3DLibrary
{
public:
    explicit BorrowedNineLibrary(D3DLibrary* library) : m_library(library) {}
    ~BorrowedNineLibrary() override { FreeDirect3D9Library(m_library); }
    void* GetProcAddress(const char* name) override { return m_library->GetProcAddress(name); }

private:
    D3DLibrary* m_library;
};

} // namespace

D3DPRESENT_PARAMETERS ToDirect3D9(const D3DPRESENT_PARAMETERS8& p)
{
    D3DPRESENT_PARAMETERS n;
    n.BackBufferWidth = p.BackBufferWidth;
    n.BackBufferHeight = p.BackBufferHeight;
    n.BackBufferFormat = p.BackBufferFormat;
    n.BackBufferCount = p.BackBufferCount;
    n.MultiSampleType = p.MultiSampleType;
    n.SwapEffect = p.SwapEffect;
    n.hDeviceWindow = p.hDeviceWindow;
    n.Windowed = p.Windowed;
    n.EnableAutoDepthStencil = p.EnableAutoDepthStencil;
    n.AutoDepthStencilFormat = p.AutoDepthStencilFormat;
    n.Flags = p.Flags;
    n.FullScreen_RefreshRateInHz = p.FullScreen_RefreshRateInHz;
    n.PresentationInterval = p.FullScreen_PresentationInterval;
    return n;
}

D3DPRESENT_PARAMETERS8 ToDirect3D8(const D3DPRESENT_PARAMETERS& p)
{
    D3DPRESENT_PARAMETERS8 e;
    e.BackBufferWidth = p.BackBufferWidth;
    e.BackBufferHeight = p.BackBufferHeight;
    e.BackBufferFormat = p.BackBufferFormat;
    e.BackBufferCount = p.BackBufferCount;
    e.MultiSampleType = p.MultiSampleType;
    e.SwapEffect = p.SwapEffect;
    e.hDeviceWindow = p.hDeviceWindow;
    e.Windowed = p.Windowed;
    e.EnableAutoDepthStencil = p.EnableAutoDepthStencil;
    e.AutoDepthStencilFormat = p.AutoDepthStencilFormat;
    e.Flags = p.Flags;
    e.FullScreen_RefreshRateInHz = p.FullScreen_RefreshRateInHz;
    e.FullScreen_PresentationInterval = p.PresentationInterval;
    return e;
}

std::shared_ptr<IDirect3D8> MakeDirect3D8Over9(std::shared_ptr<IDirect3D9> nine)
{
    return nine ? std::make_shared<Direct3D8Over9>(std::move(nine)) : nullptr;
}

D3DLibrary* MakeDirect3D8Library(std::unique_ptr<D3DLibrary> nine)
{
    return nine ? new Direct3D8Library(std::move(nine)) : nullptr;
}

D3DLibrary* LoadDirect3D8Library()
{
    D3DLibrary* nine = LoadDirect3D9Library();
    return nine ? MakeDirect3D8Library(std::make_unique<BorrowedNineLibrary>(nine)) : nullptr;
}

int FreeDirect3D8Library(D3DLibrary* library)
{
    if (!library)
        return 0;
    delete library;
    return 1;
}

} // namespace Nimbo::Platform
