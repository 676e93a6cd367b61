/*
 * Implements the Direct3D interfaces in memory, with one shared FakeD3DScript steering the results
 * and collecting the log. A FakeD3DLibrary puts the script in a static slot, its Direct3DCreate9
 * entry builds a FakeDirect3D from that slot, and CreateDevice hands the same script on to a
 * FakeDevice. Nothing is drawn: the device checks arguments, remembers the bound target, depth
 * surface and scene state, and answers with a result code. Textures and depth surfaces from the
 * default pool are noted in the script by weak reference, and Reset succeeds only after their
 * owners have released them.
 */
#include "platform/FakeDirect3D9.h"

#include "platform/D3D9Objects.h"

#include <algorithm>
#include <cstring>
#include <sstream>

namespace Nimbo::Platform {
namespace {

// Formats a call the way tests look it up: Call("Clear", {1, 255}) gives "Clear(1,255)". The
// arguments are widened to long long, so an unsigned 32-bit value prints as a positive decimal
// number.
std::string Call(const char* name, std::initializer_list<long long> args)
{
    std::ostringstream out;
    out << name << '(';
    bool first = true;
    for (long long a : args) {
        out << (first ? "" : ",") << a;
        first = false;
    }
    out << ')';
    return out.str();
}

std::shared_ptr<CoreSurface> CoreOf(IDirect3DSurface9* s)
{
    return CoreSurface9::CoreOf(s);
}

class FakeDevice : public IDirect3DDevice9
{
public:
    FakeDevice(std::shared_ptr<FakeD3DScript> script, const D3DPRESENT_PARAMETERS& params) : m_script(std::move(script))
    {
        MakeBackBuffer(params);
    }
    // Logged when the last reference to the device goes. The device shares ownership of the
    // script, so the log still exists at that point even if the library object has gone.
    ~FakeDevice() override { m_script->Log("~Device"); }

    // Leaves no log entry. Scripted results are used up from the front: with two queued, the first
    // two calls return them in order and the third returns OK.
    HRESULT TestCooperativeLevel() override
    {
        HRESULT hr = D3D::OK;
        if (!m_script->cooperativeLevels.empty()) {
            hr = m_script->cooperativeLevels.front();
            m_script->cooperativeLevels.pop_front();
        }
        return hr;
    }
    HRESULT Reset(D3DPRESENT_PARAMETERS* p) override
    {
        if (!p)
            return D3D::ERR_INVALIDCALL;
        // Logged before the checks below, so a refused reset shows up too. The last argument is
        // the number of default-pool objects still alive: a windowed 800x600 reset with interval 1
        // and one texture left over reads "Reset(1,1,800,600,1)".
        m_script->Log(Call("Reset", {p->Windowed ? 1 : 0, p->PresentationInterval, p->BackBufferWidth,
                                     p->BackBufferHeight, m_script->liveDefaultPoolObjects()}));
        // The parameters are kept for refused resets as well, so the list shows each attempt and
        // not just the successful ones.
        m_script->resets.push_back(*p);
        if ((m_script->failFullScreenReset && !p->Windowed) || m_script->liveDefaultPoolObjects() > 0)
            return D3D::ERR_INVALIDCALL;
        MakeBackBuffer(*p);
        return D3D::OK;
    }
    HRESULT Present(const RECT*, const RECT*, std::uint32_t, const void*) override
    {
        m_script->Log("Present()");
        return D3D::OK;
    }
    // A scene can't be opened inside another. A refused call leaves m_inScene as it was, so after
    // a scripted failure EndScene fails too unless a scene was already open.
    HRESULT BeginScene() override
    {
        m_script->Log("BeginScene()");
        if (m_script->failBeginScene || m_inScene)
            return D3D::ERR_INVALIDCALL;
        m_inScene = true;
        return D3D::OK;
    }
    HRESULT EndScene() override
    {
        m_script->Log("EndScene()");
        if (!m_inScene)
            return D3D::ERR_INVALIDCALL;
        m_inScene = false;
        return D3D::OK;
    }
    // Only the flags and the colour reach the log; the rectangles, depth and stencil values are
    // ignored.
    HRESULT Clear(unsigned, const D3DRECT*, unsigned flags, D3DCOLOR colour, float, unsigned) override
    {
        m_script->Log(Call("Clear", {flags, colour}));
        return D3D::OK;
    }
    HRESULT SetViewport(const D3DVIEWPORT9* v) override
    {
        if (!v)
            return D3D::ERR_INVALIDCALL;
        m_script->Log(Call("SetViewport", {v->X, v->Y, v->Width, v->Height}));
        return D3D::OK;
    }
    // The cast cuts fractions off, so translations of 12.25 and 12.75 are both logged as 12. Tests
    // that tell matrices apart need offsets that differ in their whole part.
    HRESULT SetTransform(unsigned state, const D3DMATRIX* m) override
    {
        if (!m)
            return D3D::ERR_INVALIDCALL;
        // The translation row tells the matrices of the tests apart.
        m_script->Log(Call("SetTransform", {state, (long long)m->m[3][0], (long long)m->m[3][1]}));
        return D3D::OK;
    }
    HRESULT SetMaterial(const D3DMATERIAL9* m) override
    {
        m_script->Log("SetMaterial()");
        return m ? D3D::OK : D3D::ERR_INVALIDCALL;
    }
    HRESULT SetRenderState(unsigned state, unsigned value) override
    {
        m_script->Log(Call("SetRenderState", {state, value}));
        return D3D::OK;
    }
    HRESULT SetTextureStageState(unsigned stage, unsigned state, unsigned value) override
    {
        m_script->Log(Call("SetTextureStageState", {stage, state, value}));
        return D3D::OK;
    }
    HRESULT SetSamplerState(unsigned stage, unsigned state, unsigned value) override
    {
        m_script->Log(Call("SetSamplerState", {stage, state, value}));
        return D3D::OK;
    }
    // The log says only whether a texture is bound, 1 or 0, because a pointer value would change
    // from run to run and could not be compared as text.
    HRESULT SetTexture(unsigned stage, IDirect3DTexture9* texture) override
    {
        m_script->Log(Call("SetTexture", {stage, texture ? 1 : 0}));
        return D3D::OK;
    }
    HRESULT SetFVF(unsigned fvf) override
    {
        m_script->Log(Call("SetFVF", {fvf}));
        return D3D::OK;
    }
    // The vertices are never read; only a null pointer is refused, and that after the call has
    // been logged.
    HRESULT DrawPrimitiveUP(unsigned type, unsigned count, const void* vertices, unsigned stride) override
    {
        m_script->Log(Call("DrawPrimitiveUP", {type, count, stride}));
        return vertices ? D3D::OK : D3D::ERR_INVALIDCALL;
    }
    HRESULT DrawIndexedPrimitiveUP(unsigned type, unsigned minIndex, unsigned vertexCount, unsigned primitiveCount,
                                   const void* indices, unsigned indexFormat, const void* vertices,
                                   unsigned stride) override
    {
        m_script->Log(
            Call("DrawIndexedPrimitiveUP", {type, minIndex, vertexCount, primitiveCount, indexFormat, stride}));
        return vertices && indices ? D3D::OK : D3D::ERR_INVALIDCALL;
    }
    // Reads the script at the time of the call, so a test may change the caps after the device was
    // made.
    HRESULT GetDeviceCaps(D3DCAPS9* caps) override
    {
        if (!caps)
            return D3D::ERR_INVALIDCALL;
        *caps = m_script->caps;
        return D3D::OK;
    }
    HRESULT CreateTexture(unsigned width, unsigned height, unsigned levels, unsigned usage, unsigned format,
                          unsigned pool, std::shared_ptr<IDirect3DTexture9>* texture) override
    {
        m_script->Log(Call("CreateTexture", {width, height, usage, format, pool}));
        // A level count of 0 or 1 is accepted, but the count is neither logged nor passed on to
        // MakeTexture.
        if (!texture || levels > 1 || !width || !height || !D3DCore::IsSupportedTextureFormat(format))
            return D3D::ERR_INVALIDCALL;
        std::shared_ptr<CoreTexture> core = D3DCore::MakeTexture(width, height, usage, format, pool);
        // Only a default-pool texture can block a reset. The list holds a weak reference, so being
        // listed does not keep the texture alive.
        if (pool == D3D::POOL_DEFAULT)
            m_script->defaultPool.push_back(core);
        *texture = std::make_shared<CoreTexture9>(std::move(core));
        return D3D::OK;
    }
    HRESULT CreateDepthStencilSurface(unsigned width, unsigned height, unsigned format, unsigned, unsigned, bool,
                                      std::shared_ptr<IDirect3DSurface9>* surface) override
    {
        m_script->Log(Call("CreateDepthStencilSurface", {width, height, format}));
        // NewSurface returns null for a surface it can't make, which is passed on as an invalid
        // call before anything is listed or handed out.
        auto core = D3DCore::NewSurface(CoreSurface::DepthStencil, width, height, format, D3D::POOL_DEFAULT);
        if (!core)
            return D3D::ERR_INVALIDCALL;
        m_script->defaultPool.push_back(core);
        *surface = std::make_shared<CoreSurface9>(core);
        return D3D::OK;
    }
    // Unlike the other two create methods, this one writes nothing to the log.
    HRESULT CreateOffscreenPlainSurface(unsigned width, unsigned height, unsigned format, unsigned pool,
                                        std::shared_ptr<IDirect3DSurface9>* surface) override
    {
        auto core = D3DCore::NewSurface(CoreSurface::Offscreen, width, height, format, pool);
        if (!core)
            return D3D::ERR_INVALIDCALL;
        *surface = std::make_shared<CoreSurface9>(core);
        return D3D::OK;
    }
    HRESULT GetRenderTarget(unsigned index, std::shared_ptr<IDirect3DSurface9>* surface) override
    {
        if (index || !surface)
            return D3D::ERR_INVALIDCALL;
        *surface = m_target;
        return D3D::OK;
    }
    HRESULT SetRenderTarget(unsigned index, const std::shared_ptr<IDirect3DSurface9>& surface) override
    {
        std::shared_ptr<CoreSurface> core = CoreOf(surface.get());
        // The surface's kind is logged so that a test can tell the back buffer from other targets.
        // A surface without a core is logged as -1 and refused below, leaving the old target
        // bound.
        m_script->Log(Call("SetRenderTarget", {index, core ? core->kind : -1}));
        if (index || !core)
            return D3D::ERR_INVALIDCALL;
        m_target = surface;
        return D3D::OK;
    }
    // With no depth surface bound the caller's pointer is emptied and the result is
    // ERR_NOTAVAILABLE, so the two cases can be told apart by either.
    HRESULT GetDepthStencilSurface(std::shared_ptr<IDirect3DSurface9>* surface) override
    {
        if (!surface)
            return D3D::ERR_INVALIDCALL;
        *surface = m_depth;
        return m_depth ? D3D::OK : D3D::ERR_NOTAVAILABLE;
    }
    // Null is allowed and unbinds the depth surface. A bound surface is kept alive by m_depth even
    // after the caller lets go of it.
    HRESULT SetDepthStencilSurface(const std::shared_ptr<IDirect3DSurface9>& surface) override
    {
        m_script->Log(Call("SetDepthStencilSurface", {surface ? 1 : 0}));
        m_depth = surface;
        return D3D::OK;
    }
    // No pixels are copied; the call only checks that both surfaces have a core and the same size.
    // An 800x600 target into a 400x300 destination is an invalid call.
    HRESULT GetRenderTargetData(IDirect3DSurface9* target, IDirect3DSurface9* destination) override
    {
        m_script->Log("GetRenderTargetData()");
        std::shared_ptr<CoreSurface> from = CoreOf(target), to = CoreOf(destination);
        return from && to && from->width == to->width && from->height == to->height ? D3D::OK : D3D::ERR_INVALIDCALL;
    }

private:
    // Runs at creation and after each successful reset. It replaces both bound surfaces, so a
    // target or depth surface set earlier is no longer bound afterwards.
    void MakeBackBuffer(const D3DPRESENT_PARAMETERS& p)
    {
        // The device's own surfaces are not counted against a reset.
        m_target = std::make_shared<CoreSurface9>(
            D3DCore::NewSurface(CoreSurface::BackBuffer, p.BackBufferWidth, p.BackBufferHeight, p.BackBufferFormat, 0));
        m_depth = std::make_shared<CoreSurface9>(D3DCore::NewSurface(CoreSurface::DepthStencil, p.BackBufferWidth,
                                                                     p.BackBufferHeight, p.AutoDepthStencilFormat, 0));
    }

    std::shared_ptr<FakeD3DScript> m_script;
    std::shared_ptr<IDirect3DSurface9> m_target, m_depth;
    bool m_inScene = false;
};

class FakeDirect3D : public IDirect3D9
{
public:
    explicit FakeDirect3D(std::shared_ptr<FakeD3DScript> script) : m_script(std::move(script)) {}
    // The attempt is logged before it can fail. A scripted failure and a missing argument give the
    // same result code.
    HRESULT CreateDevice(unsigned adapter, int type, std::uint32_t window, unsigned flags,
                         D3DPRESENT_PARAMETERS* params, std::shared_ptr<IDirect3DDevice9>* device) override
    {
        m_script->Log(Call("CreateDevice", {adapter, type, window, flags}));
        if (m_script->failCreateDevice || !params || !device)
            return D3D::ERR_NOTAVAILABLE;
        *device = std::make_shared<FakeDevice>(m_script, *params);
        return D3D::OK;
    }
    HRESULT GetDeviceCaps(unsigned, int, D3DCAPS9* caps) override
    {
        if (!caps)
            return D3D::ERR_INVALIDCALL;
        *caps = m_script->caps;
        return D3D::OK;
    }
    // Hands out a value-initialised identifier, so callers see an adapter without details.
    HRESULT GetAdapterIdentifier(unsigned, unsigned, D3DADAPTER_IDENTIFIER9* identifier) override
    {
        if (!identifier)
            return D3D::ERR_INVALIDCALL;
        *identifier = D3DADAPTER_IDENTIFIER9();
        return D3D::OK;
    }

private:
    std::shared_ptr<FakeD3DScript> m_script;
};

// The slot that links the library object to CreateFromLibrary, which is a plain function and has
// nowhere to carry a script of its own. There is one slot for the process, so a newer
// FakeD3DLibrary replaces the script of an older one.
std::shared_ptr<FakeD3DScript>& LibraryScript()
{
    static std::shared_ptr<FakeD3DScript> script;
    return script;
}

std::shared_ptr<IDirect3D9> CreateFromLibrary(unsigned sdkVersion)
{
    // Null for a wrong SDK version, and also once the library object is gone, since its destructor
    // empties the slot.
    if (sdkVersion != D3D::SDK_VERSION || !LibraryScript())
        return nullptr;
    return CreateFakeDirect3D9(LibraryScript());
}

} // namespace

FakeD3DScript::FakeD3DScript()
{
    caps.MaxTextureWidth = caps.MaxTextureHeight = 2048;
    caps.MaxSimultaneousTextures = caps.MaxTextureBlendStages = 4;
}

// Drops the expired entries before counting, so the call also tidies the list: after three
// textures were made and two released it returns 1 and one entry remains.
int FakeD3DScript::liveDefaultPoolObjects()
{
    defaultPool.erase(std::remove_if(defaultPool.begin(), defaultPool.end(),
                                     [](const std::weak_ptr<void>& w) { return w.expired(); }),
                      defaultPool.end());
    return int(defaultPool.size());
}

// The match is on plain text, so "SetTexture" also finds "SetTextureStageState(...)";
// "SetTexture(" finds only the first kind. An empty prefix returns the whole log.
std::vector<std::string> FakeD3DScript::Find(const std::string& prefix) const
{
    std::vector<std::string> found;
    for (const std::string& c : calls)
        if (c.compare(0, prefix.size(), prefix) == 0)
            found.push_back(c);
    return found;
}

std::shared_ptr<IDirect3D9> CreateFakeDirect3D9(std::shared_ptr<FakeD3DScript> script)
{
    return std::make_shared<FakeDirect3D>(std::move(script));
}

FakeD3DLibrary::FakeD3DLibrary(std::shared_ptr<FakeD3DScript> script)
{
    LibraryScript() = std::move(script);
}

FakeD3DLibrary::~FakeD3DLibrary()
{
    // The entry has to be written before the slot is emptied. Its place relative to "~Device"
    // shows whether the device was released before the library.
    if (LibraryScript())
        LibraryScript()->Log("FreeLibrary");
    LibraryScript().reset();
}

void* FakeD3DLibrary::GetProcAddress(const char* name)
{
    // The caller must cast the result back to the signature of CreateFromLibrary. Other names give
    // null, as a missing export would.
    if (name && std::string(name) == "Direct3DCreate9")
        return reinterpret_cast<void*>(&CreateFromLibrary);
    return nullptr;
}

} // namespace Nimbo::Platform
