// The Direct3D 9 shell over the translation core.
#include "platform/D3D9Objects.h"
#include "platform/D3DCore.h"
#include "platform/Direct3D9.h"
#include "platform/GlContext.h"

#include <cstring>
#include <string>

namespace Nimbo::Platform {
namespace {

// Callers take an empty result as the sign that a surface given to them cannot be used.
std::shared_ptr<CoreSurface> CoreOf(IDirect3DSurface9* surface)
{
    return CoreSurface9::CoreOf(surface);
}

// Adapts the pointer-based Direct3D interface to D3DCore. It refuses null where the core takes a
// reference, unwraps textures and surfaces to their core objects on the way in, and wraps core
// objects on the way out. Its only member is the core, so all device state lives there.
class GlDevice9 : public IDirect3DDevice9
{
public:
    // Construction is only the first step: a constructor cannot return an HRESULT, so
    // GlDirect3D9::CreateDevice calls Create next and hands the device out only if that succeeds.
    GlDevice9() : m_core(std::make_unique<SdlGlContext>()) {}

    HRESULT Create(D3DPRESENT_PARAMETERS* params) { return params ? m_core.Create(*params) : D3D::ERR_INVALIDCALL; }

    // OpenGL keeps its resources, so the device is never lost.
    HRESULT TestCooperativeLevel() override { return D3D::OK; }
    HRESULT Reset(D3DPRESENT_PARAMETERS* params) override
    {
        return params ? m_core.Reset(*params) : D3D::ERR_INVALIDCALL;
    }
    // The rectangles, the window and the last argument go unused; the core gets the same request
    // whatever they hold.
    HRESULT Present(const RECT*, const RECT*, std::uint32_t, const void*) override { return m_core.Present(); }
    HRESULT PresentKeeping(bool* kept) override { return m_core.PresentKeeping(kept); }
    HRESULT PresentAgain() override { return m_core.PresentAgain(); }
    HRESULT BeginScene() override { return m_core.BeginScene(); }
    HRESULT EndScene() override { return m_core.EndScene(); }
    // Only flags, colour and depth reach the core; the rectangle list and the last value are not
    // passed on.
    HRESULT Clear(unsigned, const D3DRECT*, unsigned flags, D3DCOLOR colour, float z, unsigned) override
    {
        return m_core.Clear(flags, colour, z);
    }
    HRESULT SetViewport(const D3DVIEWPORT9* viewport) override
    {
        return viewport ? m_core.SetViewport(*viewport) : D3D::ERR_INVALIDCALL;
    }
    HRESULT SetTransform(unsigned state, const D3DMATRIX* matrix) override
    {
        return matrix ? m_core.SetTransform(state, *matrix) : D3D::ERR_INVALIDCALL;
    }
    // The material is checked for null and goes no further.
    HRESULT SetMaterial(const D3DMATERIAL9* material) override { return material ? D3D::OK : D3D::ERR_INVALIDCALL; }
    HRESULT SetRenderState(unsigned state, unsigned value) override { return m_core.SetRenderState(state, value); }
    HRESULT SetTextureStageState(unsigned stage, unsigned state, unsigned value) override
    {
        return m_core.SetStageState(stage, state, value);
    }
    HRESULT SetSamplerState(unsigned sampler, unsigned state, unsigned value) override
    {
        return m_core.SetSamplerState(sampler, state, value);
    }
    HRESULT SetTexture(unsigned stage, IDirect3DTexture9* texture) override
    {
        auto* t = dynamic_cast<CoreTexture9*>(texture);
        // The cast gives null both for no texture and for a texture of another class. Only the
        // second is an error; no texture is passed on to the core as an empty pointer.
        if (texture && !t)
            return D3D::ERR_INVALIDCALL;
        return m_core.SetTexture(stage, t ? t->core : nullptr);
    }
    HRESULT SetFVF(unsigned fvf) override { return m_core.SetFVF(fvf); }
    HRESULT DrawPrimitiveUP(unsigned type, unsigned count, const void* vertices, unsigned stride) override
    {
        return m_core.DrawPrimitiveUP(type, count, vertices, stride);
    }
    HRESULT DrawIndexedPrimitiveUP(unsigned type, unsigned minIndex, unsigned vertexCount, unsigned primitiveCount,
                                   const void* indices, unsigned indexFormat, const void* vertices,
                                   unsigned stride) override
    {
        return m_core.DrawIndexedPrimitiveUP(type, minIndex, vertexCount, primitiveCount, indices, indexFormat,
                                             vertices, stride);
    }
    HRESULT GetDeviceCaps(D3DCAPS9* caps) override
    {
        if (!caps)
            return D3D::ERR_INVALIDCALL;
        m_core.GetCaps(*caps);
        return D3D::OK;
    }
    HRESULT CreateTexture(unsigned width, unsigned height, unsigned levels, unsigned usage, unsigned format,
                          unsigned pool, std::shared_ptr<IDirect3DTexture9>* texture) override
    {
        // Level counts 0 and 1 both pass and lead to the same core call, which is told no count; 2
        // or more is refused.
        if (!texture || levels > 1)
            return D3D::ERR_INVALIDCALL;
        std::shared_ptr<CoreTexture> core = m_core.NewTexture(width, height, usage, format, pool);
        // On failure the caller's pointer keeps its old value, unlike in Wrap, which empties it.
        if (!core)
            return D3D::ERR_INVALIDCALL;
        *texture = std::make_shared<CoreTexture9>(std::move(core));
        return D3D::OK;
    }
    // The texture's memory copy is the picture itself: no second copy of its pixels is made.
    HRESULT CreateTextureFromPixels(unsigned width, unsigned height, std::unique_ptr<std::uint32_t[]>& pixels,
                                    std::shared_ptr<IDirect3DTexture9>* texture) override
    {
        // Tested before the core sees the pixels, so a call without an output leaves them with the
        // caller.
        if (!texture)
            return D3D::ERR_INVALIDCALL;
        std::shared_ptr<CoreTexture> core = m_core.NewTextureFromPixels(width, height, pixels);
        if (!core)
            return D3D::ERR_INVALIDCALL;
        *texture = std::make_shared<CoreTexture9>(std::move(core));
        return D3D::OK;
    }
    HRESULT PrepareWindowDraws(const D3DDrawKind* kinds, unsigned count) override
    {
        return m_core.PrepareWindowDraws(kinds, count);
    }
    // This call has no pool argument, so the default pool is given to the core; the three unnamed
    // arguments are not used.
    HRESULT CreateDepthStencilSurface(unsigned width, unsigned height, unsigned format, unsigned, unsigned, bool,
                                      std::shared_ptr<IDirect3DSurface9>* surface) override
    {
        return Wrap(m_core.NewSurface(CoreSurface::DepthStencil, width, height, format, D3D::POOL_DEFAULT), surface);
    }
    HRESULT CreateOffscreenPlainSurface(unsigned width, unsigned height, unsigned format, unsigned pool,
                                        std::shared_ptr<IDirect3DSurface9>* surface) override
    {
        return Wrap(m_core.NewSurface(CoreSurface::Offscreen, width, height, format, pool), surface);
    }
    HRESULT GetRenderTarget(unsigned index, std::shared_ptr<IDirect3DSurface9>* surface) override
    {
        // Only target 0 exists; for another index the output is left untouched.
        return index == 0 ? Wrap(m_core.GetRenderTarget(), surface) : D3D::ERR_INVALIDCALL;
    }
    HRESULT SetRenderTarget(unsigned index, const std::shared_ptr<IDirect3DSurface9>& surface) override
    {
        std::shared_ptr<CoreSurface> core = CoreOf(surface.get());
        // A render target cannot be taken away: an empty surface is refused here, while
        // SetDepthStencilSurface lets one through.
        return index == 0 && core ? m_core.SetRenderTarget(core) : D3D::ERR_INVALIDCALL;
    }
    HRESULT GetDepthStencilSurface(std::shared_ptr<IDirect3DSurface9>* surface) override
    {
        return Wrap(m_core.GetDepthStencil(), surface);
    }
    HRESULT SetDepthStencilSurface(const std::shared_ptr<IDirect3DSurface9>& surface) override
    {
        std::shared_ptr<CoreSurface> core = CoreOf(surface.get());
        // Refuses only a surface that was given but yields no core; a null one goes on to the core
        // as no depth buffer.
        if (surface && !core)
            return D3D::ERR_INVALIDCALL;
        m_core.SetDepthStencil(core);
        return D3D::OK;
    }
    HRESULT GetRenderTargetData(IDirect3DSurface9* target, IDirect3DSurface9* destination) override
    {
        std::shared_ptr<CoreSurface> from = CoreOf(target), to = CoreOf(destination);
        return from && to ? m_core.ReadRenderTarget(*from, *to) : D3D::ERR_INVALIDCALL;
    }

private:
    // Turns a core surface into the interface's result. A new wrapper is made at each call, so
    // asking twice for the same render target gives two different pointers over one core surface:
    // compare the cores, not the wrappers. An empty core empties the output and reports not
    // available. The core surface is obtained before this runs, so with a null output it is simply
    // dropped again.
    static HRESULT Wrap(std::shared_ptr<CoreSurface> core, std::shared_ptr<IDirect3DSurface9>* out)
    {
        if (!out)
            return D3D::ERR_INVALIDCALL;
        if (!core) {
            out->reset();
            return D3D::ERR_NOTAVAILABLE;
        }
        *out = std::make_shared<CoreSurface9>(std::move(core));
        return D3D::OK;
    }

    D3DCore m_core;
};

// Offers a single adapter, number 0, of the HAL type. Capabilities are known only through a
// device: CreateDevice stores those of the last device it made, and GetDeviceCaps answers from
// that copy, so it fails until a device has been created.
class GlDirect3D9 : public IDirect3D9
{
public:
    HRESULT CreateDevice(unsigned adapter, int type, std::uint32_t window, unsigned, D3DPRESENT_PARAMETERS* params,
                         std::shared_ptr<IDirect3DDevice9>* device) override
    {
        if (adapter != 0 || type != D3D::DEVTYPE_HAL || !params || !device)
            return D3D::ERR_INVALIDCALL;
        // A window named in the parameters wins; otherwise the window argument is written into the
        // caller's own structure. With hDeviceWindow 0 and window 7, the caller finds 7 there
        // afterwards, even if creation then fails.
        if (!params->hDeviceWindow)
            params->hDeviceWindow = window;
        auto made = std::make_shared<GlDevice9>();
        const HRESULT hr = made->Create(params);
        // The half-made device is destroyed on return; the output and the stored capabilities stay
        // as they were.
        if (!D3D::Succeeded(hr))
            return hr;
        // Cleared first, so that no value of an earlier device can linger.
        m_caps = D3DCAPS9();
        made->GetDeviceCaps(&m_caps);
        *device = std::move(made);
        return D3D::OK;
    }
    HRESULT GetDeviceCaps(unsigned adapter, int type, D3DCAPS9* caps) override
    {
        // A MaxTextureWidth of 0 stands for "no device made yet".
        if (adapter != 0 || type != D3D::DEVTYPE_HAL || !caps || !m_caps.MaxTextureWidth)
            return D3D::ERR_INVALIDCALL;
        *caps = m_caps;
        return D3D::OK;
    }
    HRESULT GetAdapterIdentifier(unsigned adapter, unsigned, D3DADAPTER_IDENTIFIER9* identifier) override
    {
        if (adapter != 0 || !identifier)
            return D3D::ERR_INVALIDCALL;
        *identifier = D3DADAPTER_IDENTIFIER9();
        // The copy stops one byte short of the array, so the last byte is never overwritten by
        // text.
        std::strncpy(identifier->Description, "OpenGL", sizeof(identifier->Description) - 1);
        return D3D::OK;
    }

private:
    D3DCAPS9 m_caps;
};

// Reached only through the address that GetProcAddress gives out. A wrong SDK version yields an
// empty pointer, not an error code.
std::shared_ptr<IDirect3D9> CreateGlDirect3D9(unsigned sdkVersion)
{
    if (sdkVersion != D3D::SDK_VERSION)
        return nullptr;
    return std::make_shared<GlDirect3D9>();
}

// Plays the part of the loaded Direct3D library, with one entry point to look up; any other name
// gives null.
class GlDirect3D9Library : public D3DLibrary
{
public:
    void* GetProcAddress(const char* name) override
    {
        // The name is tested for null first because a std::string cannot be built from null. The
        // address loses its type here: the caller must cast it back to a function taking an
        // unsigned and returning a shared_ptr to IDirect3D9, or the call is undefined.
        if (name && std::string(name) == "Direct3DCreate9")
            return reinterpret_cast<void*>(&CreateGlDirect3D9);
        return nullptr;
    }
};

} // namespace

// The caller owns the result and gives it back through FreeDirect3D9Library; a plain delete would
// leave the driver load without its matching unload.
D3DLibrary* LoadDirect3D9Library()
{
    // "Loads" when this process can draw with OpenGL at all: video is up and an OpenGL driver loads.
    if (!LoadGlDriver())
        return nullptr;
    return new GlDirect3D9Library();
}

// Returns 1 when a library was freed and 0 for null, which leaves the driver alone. Devices made
// through the library are not tracked, so freeing it does not release them.
int FreeDirect3D9Library(D3DLibrary* library)
{
    if (!library)
        return 0;
    delete library;
    UnloadGlDriver();
    return 1;
}

} // namespace Nimbo::Platform
