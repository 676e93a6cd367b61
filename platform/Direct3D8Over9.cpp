// Direct3D 8 as a shell over our Direct3D 9: the calls both share pass through, the Direct3D 8-only ones are
// turned into their Direct3D 9 counterparts.
#include "platform/Direct3D8.h"

#include <string>
#include <utility>

namespace Nimbo::Platform {
namespace {

// Direct3D 8 blend values end with the two-sided source alpha ones.
constexpr unsigned kLastBlend = 13;

// The class overrides just the calls whose arguments or state numbers differ from Direct3D 9; the
// rest come from ForwardingDevice. Surfaces and textures pass through unwrapped, because their
// Direct3D 8 names are aliases of the Direct3D 9 types.
class Device8Over9 : public ForwardingDevice<IDirect3DDevice8, IDirect3DDevice9>
{
public:
    using ForwardingDevice::ForwardingDevice;

    HRESULT Reset(D3DPRESENT_PARAMETERS8* params) override { return ResetTarget(params); }
    HRESULT SetRenderState(unsigned state, unsigned value) override
    {
        // Direct3D 8 has no constant blend colour, so neither the state nor the factors that read it exist.
        if (state == D3D::RS_BLENDFACTOR)
            return D3D::ERR_INVALIDCALL;
        // Accepted factors run from 1 to 13, so SRCALPHA (5) passes, while 0 and BLENDFACTOR (14)
        // are refused before they reach the Direct3D 9 device, which knows 14 and 15 as valid.
        if ((state == D3D::RS_SRCBLEND || state == D3D::RS_DESTBLEND) &&
            (value < D3D::BLEND_ZERO || value > kLastBlend))
            return D3D::ERR_INVALIDCALL;
        return m_target->SetRenderState(state, value);
    }
    HRESULT SetTextureStageState(unsigned stage, unsigned state, unsigned value) override
    {
        // A non-zero result means the state moved to the samplers, and the stage number then
        // serves as the sampler index. TSS_MAGFILTER (16) becomes SAMP_MAGFILTER (5); TSS_COLOROP
        // (1) finds no pair and goes on as a stage state with its number unchanged.
        if (const unsigned sampler = SamplerStateOfStageState8(state))
            return m_target->SetSamplerState(stage, sampler, value);
        return m_target->SetTextureStageState(stage, state, value);
    }
    HRESULT SetVertexShader(unsigned handle) override { return m_target->SetFVF(handle); }
    HRESULT CreateDepthStencilSurface(unsigned width, unsigned height, unsigned format, unsigned multiSample,
                                      std::shared_ptr<IDirect3DSurface8>* surface) override
    {
        // The Direct3D 8 call has no arguments for multisample quality or discard, so they are
        // fixed at 0 and false.
        return m_target->CreateDepthStencilSurface(width, height, format, multiSample, 0, false, surface);
    }
    HRESULT CreateImageSurface(unsigned width, unsigned height, unsigned format,
                               std::shared_ptr<IDirect3DSurface8>* surface) override
    {
        // System memory is what lets the surface be the destination of CopyRects, which ends in
        // GetRenderTargetData.
        return m_target->CreateOffscreenPlainSurface(width, height, format, D3D::POOL_SYSTEMMEM, surface);
    }
    HRESULT CopyRects(IDirect3DSurface8* source, const RECT* rects, unsigned count, IDirect3DSurface8* destination,
                      const void* points) override
    {
        if (rects || count || points)
            return D3D::ERR_INVALIDCALL;
        // The source must therefore be a render target and the destination a system-memory surface
        // of the same size.
        return m_target->GetRenderTargetData(source, destination);
    }
    HRESULT GetRenderTarget(std::shared_ptr<IDirect3DSurface8>* surface) override
    {
        return m_target->GetRenderTarget(0, surface);
    }
    HRESULT SetRenderTarget(const std::shared_ptr<IDirect3DSurface8>& target,
                            const std::shared_ptr<IDirect3DSurface8>& depth) override
    {
        // No target means that the current one stays and only the depth surface changes. The
        // target goes first, so when it is refused the old depth surface is still set.
        if (target) {
            const HRESULT hr = m_target->SetRenderTarget(0, target);
            if (!D3D::Succeeded(hr))
                return hr;
        }
        return m_target->SetDepthStencilSurface(depth);
    }
};

class Direct3D8Over9 : public ForwardingDirect3D<IDirect3D8, IDirect3D9>
{
public:
    using ForwardingDirect3D::ForwardingDirect3D;

    HRESULT CreateDevice(unsigned adapter, int type, std::uint32_t window, unsigned flags,
                         D3DPRESENT_PARAMETERS8* params, std::shared_ptr<IDirect3DDevice8>* device) override
    {
        if (!params || !device)
            return D3D::ERR_INVALIDCALL;
        // The device is made from a converted local copy; the caller's record is only read.
        D3DPRESENT_PARAMETERS nine = ToDirect3D9(*params);
        std::shared_ptr<IDirect3DDevice9> made;
        const HRESULT hr = m_target->CreateDevice(adapter, type, window, flags, &nine, &made);
        // Success without a device is turned into an error, so a caller that sees OK has a device.
        // On failure the caller's pointer is left untouched.
        if (!D3D::Succeeded(hr) || !made)
            return D3D::Succeeded(hr) ? D3D::ERR_NOTAVAILABLE : hr;
        *device = std::make_shared<Device8Over9>(std::move(made));
        return D3D::OK;
    }
};

class Direct3D8Library : public D3DLibrary
{
public:
    // The newest library becomes the one that Create serves.
    explicit Direct3D8Library(std::unique_ptr<D3DLibrary> nine) : m_nine(std::move(nine)) { Current() = this; }
    ~Direct3D8Library() override
    {
        // A library made later may have taken the place already; clearing it regardless would cut
        // off that newer one.
        if (Current() == this)
            Current() = nullptr;
    }
    void* GetProcAddress(const char* name) override
    {
        // The null test comes first because a std::string must not be built from a null pointer.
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
    // The entry point is a plain function pointer with no object argument, so it finds its library
    // through Current.
    static std::shared_ptr<IDirect3D8> Create(unsigned sdkVersion)
    {
        Direct3D8Library* library = Current();
        if (sdkVersion != D3D8::SDK_VERSION || !library)
            return nullptr;
        // Each version gets its own SDK number: the caller must pass 220, while Direct3D 9 is
        // asked with 32. A missing entry point yields no object.
        auto create = reinterpret_cast<Direct3DCreate9Proc>(library->m_nine->GetProcAddress("Direct3DCreate9"));
        return MakeDirect3D8Over9(create ? create(D3D::SDK_VERSION) : nullptr);
    }

    // Destroyed after the destructor's body, so Current no longer names this library when the
    // Direct3D 9 one goes.
    std::unique_ptr<D3DLibrary> m_nine;
};

// Hands the OpenGL Direct3D 9 library back to its own free call.
class BorrowedNineLibrary : public D3DLibrary
{
public:
    explicit BorrowedNineLibrary(D3DLibrary* library) : m_library(library) {}
    // The wrapper lets a unique_ptr own a library that must be released by FreeDirect3D9Library,
    // not by delete.
    ~BorrowedNineLibrary() override { FreeDirect3D9Library(m_library); }
    void* GetProcAddress(const char* name) override { return m_library->GetProcAddress(name); }

private:
    D3DLibrary* m_library;
};

} // namespace

namespace {

// The fields both versions' present parameters share, by name; the presentation interval differs in name only.
template <class From, class To> To CopyPresentParameters(const From& p)
{
    // Fields not copied below keep their defaults: MultiSampleQuality stays 0 towards Direct3D 9
    // and is dropped on the way back. The callers fill in the presentation interval.
    To n;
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
    return n;
}

// Direct3D 8 kept filters and address modes among the texture-stage states; Direct3D 9 made them sampler states.
constexpr std::pair<unsigned, unsigned> kSamplerStages[] = {{D3D::SAMP_ADDRESSU, D3D8::TSS_ADDRESSU},
                                                            {D3D::SAMP_ADDRESSV, D3D8::TSS_ADDRESSV},
                                                            {D3D::SAMP_MAGFILTER, D3D8::TSS_MAGFILTER},
                                                            {D3D::SAMP_MINFILTER, D3D8::TSS_MINFILTER}};

} // namespace

D3DPRESENT_PARAMETERS ToDirect3D9(const D3DPRESENT_PARAMETERS8& p)
{
    D3DPRESENT_PARAMETERS n = CopyPresentParameters<D3DPRESENT_PARAMETERS8, D3DPRESENT_PARAMETERS>(p);
    n.PresentationInterval = p.FullScreen_PresentationInterval;
    return n;
}

D3DPRESENT_PARAMETERS8 ToDirect3D8(const D3DPRESENT_PARAMETERS& p)
{
    D3DPRESENT_PARAMETERS8 e = CopyPresentParameters<D3DPRESENT_PARAMETERS, D3DPRESENT_PARAMETERS8>(p);
    e.FullScreen_PresentationInterval = p.PresentationInterval;
    return e;
}

namespace {

// The other side of a pair in the table whose given side (first or second) holds the value; 0 for none.
template <bool FromSecond> unsigned OtherSide(unsigned value)
{
    // The direction matters because the two numberings overlap: 5 is SAMP_MAGFILTER as a sampler
    // state but TSS_ALPHAARG1 as a stage state. From the first side 5 gives 16; from the second
    // side it gives 0. No pair contains 0, so 0 can stand for no match.
    for (const auto& [sampler, stage] : kSamplerStages)
        if ((FromSecond ? stage : sampler) == value)
            return FromSecond ? sampler : stage;
    return 0;
}

} // namespace

unsigned SamplerStateOfStageState8(unsigned stageState)
{
    return OtherSide<true>(stageState);
}

unsigned StageState8OfSamplerState(unsigned samplerState)
{
    return OtherSide<false>(samplerState);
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
    // This also destroys the Direct3D 9 library it owns, so that one must not be freed separately.
    delete library;
    return 1;
}

} // namespace Nimbo::Platform
