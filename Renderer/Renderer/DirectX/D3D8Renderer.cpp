/*
 * Runs the Direct3D 9 drawing code on a Direct3D 8 device. OpenDevice creates the Direct3D 8
 * objects, wraps them in adapters that have the Direct3D 9 interface and hands the adapters to the
 * base class; calls from there pass through the adapters, which rewrite those whose form differs.
 * The renderer keeps its own references beside the adapters, so both sets must go before the
 * library is freed. Presentation intervals and blend factors that Direct3D 8 cannot take are dealt
 * with here before the base class uses them.
 */
#include "Renderer/Renderer/DirectX/D3D8Renderer.h"

#include "Renderer/RendererChoice.h"
#include "engine/core/Log.h"

namespace Nimbo {

using namespace Platform;

namespace {

// Engine blend factors with no Direct3D 8 counterpart: the constant colour and its inverse.
constexpr int kBlendConstant = 10;
constexpr int kBlendInvConstant = 11;

// The Direct3D 9 view of a Direct3D 8 device that the shared back-end code draws through.
class Device9Over8 : public ForwardingDevice<IDirect3DDevice9, IDirect3DDevice8>
{
public:
    using ForwardingDevice::ForwardingDevice;

    HRESULT Reset(D3DPRESENT_PARAMETERS* params) override { return ResetTarget(params); }
    HRESULT SetRenderState(unsigned state, unsigned value) override
    {
        // There is no blend factor state to send.
        return state == D3D::RS_BLENDFACTOR ? D3D::OK : m_target->SetRenderState(state, value);
    }
    HRESULT SetTextureStageState(unsigned stage, unsigned state, unsigned value) override
    {
        // Stage states have the same numbers in both versions; sampler states do not.
        return m_target->SetTextureStageState(stage, state, value);
    }
    HRESULT SetSamplerState(unsigned sampler, unsigned state, unsigned value) override
    {
        // Direct3D 8 keeps filters and address modes among the texture stage states. A result of 0
        // marks a sampler state without a counterpart, and the call is refused.
        const unsigned stageState = StageState8OfSamplerState(state);
        return stageState ? m_target->SetTextureStageState(sampler, stageState, value) : D3D::ERR_INVALIDCALL;
    }
    // Direct3D 8 takes a vertex format code through the same call as a vertex shader handle.
    HRESULT SetFVF(unsigned fvf) override { return m_target->SetVertexShader(fvf); }
    HRESULT CreateDepthStencilSurface(unsigned width, unsigned height, unsigned format, unsigned multiSample, unsigned,
                                      bool, std::shared_ptr<IDirect3DSurface9>* surface) override
    {
        return m_target->CreateDepthStencilSurface(width, height, format, multiSample, surface);
    }
    HRESULT CreateOffscreenPlainSurface(unsigned width, unsigned height, unsigned format, unsigned,
                                        std::shared_ptr<IDirect3DSurface9>* surface) override
    {
        return m_target->CreateImageSurface(width, height, format, surface);
    }
    HRESULT GetRenderTarget(unsigned index, std::shared_ptr<IDirect3DSurface9>* surface) override
    {
        // Direct3D 8 has a single render target, so just index 0 can be answered.
        return index == 0 ? m_target->GetRenderTarget(surface) : D3D::ERR_INVALIDCALL;
    }
    HRESULT SetRenderTarget(unsigned index, const std::shared_ptr<IDirect3DSurface9>& surface) override
    {
        if (index != 0 || !surface)
            return D3D::ERR_INVALIDCALL;
        // Direct3D 8 sets colour and depth in one call, and a null depth surface would detach the
        // depth buffer. The current one is read back and passed along.
        std::shared_ptr<IDirect3DSurface8> depth;
        m_target->GetDepthStencilSurface(&depth);
        return m_target->SetRenderTarget(surface, depth);
    }
    HRESULT SetDepthStencilSurface(const std::shared_ptr<IDirect3DSurface9>& surface) override
    {
        // A null colour surface leaves the current render target in place.
        return m_target->SetRenderTarget(nullptr, surface);
    }
    HRESULT GetRenderTargetData(IDirect3DSurface9* target, IDirect3DSurface9* destination) override
    {
        // No rectangles and a count of 0 copy the whole surface.
        return m_target->CopyRects(target, nullptr, 0, destination, nullptr);
    }
};

class Direct3D9Over8 : public ForwardingDirect3D<IDirect3D9, IDirect3D8>
{
public:
    using ForwardingDirect3D::ForwardingDirect3D;
    // Devices are made through the Direct3D 8 object itself.
    HRESULT CreateDevice(unsigned, int, std::uint32_t, unsigned, D3DPRESENT_PARAMETERS*,
                         std::shared_ptr<IDirect3DDevice9>*) override
    {
        return D3D::ERR_INVALIDCALL;
    }
};

} // namespace

bool D3D8Renderer::OpenDevice(D3DLibrary* library, std::uint32_t window)
{
    auto create = reinterpret_cast<Direct3DCreate8Proc>(library->GetProcAddress("Direct3DCreate8"));
    m_direct3D8 = create ? create(D3D8::SDK_VERSION) : nullptr;
    if (!m_direct3D8)
        return false;
    // Init has just stored the immediate interval, which Direct3D 8 refuses for a window. The
    // shared parameters are changed, not a copy, so later resets start from the default too.
    PresentParameters().PresentationInterval = D3D8::PRESENT_INTERVAL_DEFAULT;
    D3DPRESENT_PARAMETERS8 params = ToDirect3D8(PresentParameters());
    if (!D3D::Succeeded(m_direct3D8->CreateDevice(0, D3D::DEVTYPE_HAL, window,
                                                  D3D::CREATE_SOFTWARE_VERTEXPROCESSING | D3D::CREATE_MULTITHREADED,
                                                  &params, &m_device8)) ||
        !m_device8) {
        // Init frees the library after a failure, so no reference may be left here.
        m_device8.reset();
        m_direct3D8.reset();
        return false;
    }
    SetDeviceObjects(std::make_shared<Direct3D9Over8>(m_direct3D8), std::make_shared<Device9Over8>(m_device8));
    return true;
}

D3DPRESENT_PARAMETERS D3D8Renderer::WindowedRetryParameters() const
{
    // The base version switches to a window but keeps the full-screen interval.
    D3DPRESENT_PARAMETERS windowed = D3D9Renderer::WindowedRetryParameters();
    windowed.PresentationInterval = D3D8::PRESENT_INTERVAL_DEFAULT;
    return windowed;
}

bool D3D8Renderer::Shutdown()
{
    m_device8.reset();
    m_direct3D8.reset();
    return D3D9Renderer::Shutdown();
}

void D3D8Renderer::SetVSync(bool on)
{
    SetVSyncFlag(on);
    D3DPRESENT_PARAMETERS& present = PresentParameters();
    // A window always presents at the default interval; only full screen chooses.
    if (present.Windowed)
        present.PresentationInterval = D3D8::PRESENT_INTERVAL_DEFAULT;
    else
        present.PresentationInterval = on ? D3D::PRESENT_INTERVAL_ONE : D3D::PRESENT_INTERVAL_IMMEDIATE;
    ResetWithParameters();
}

void D3D8Renderer::SetBlendFunc(int source, int destination)
{
    // One constant factor drops the whole pair: after (4, 5), a call with (4, 10) leaves 4 and 5
    // both on the device and in the cache.
    if (source == kBlendConstant || source == kBlendInvConstant || destination == kBlendConstant ||
        destination == kBlendInvConstant) {
        NIMBO_LOG(LogWarning, "Direct3D 8 has no constant blend colour; blend factors %d, %d ignored", source,
                  destination);
        return;
    }
    D3D9Renderer::SetBlendFunc(source, destination);
}

void RegisterD3D8RendererBackend()
{
    RegisterD3DRendererBackend(RendererApi::Direct3D8, &LoadDirect3D8Library, &FreeDirect3D8Library,
                               [] { return std::shared_ptr<Renderer>(std::make_shared<D3D8Renderer>()); });
}

} // namespace Nimbo
