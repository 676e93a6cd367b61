#pragma once
// Our own subset of the Direct3D 9 interfaces, as far as the Direct3D back ends call them. Objects are shared
// pointers: dropping the last reference is the release. The values are the device constants the back ends send.

#include <cstdint>
#include <memory>

namespace Nimbo::Platform {

using HRESULT = std::int32_t;
using D3DCOLOR = std::uint32_t;

namespace D3D {
constexpr HRESULT OK = 0;
constexpr HRESULT ERR_FAIL = HRESULT(0x80004005u);
constexpr HRESULT ERR_DEVICELOST = HRESULT(0x88760868u);
constexpr HRESULT ERR_DEVICENOTRESET = HRESULT(0x88760869u);
constexpr HRESULT ERR_NOTAVAILABLE = HRESULT(0x8876086Au);
constexpr HRESULT ERR_INVALIDCALL = HRESULT(0x8876086Cu);
inline bool Succeeded(HRESULT hr)
{
    return hr >= 0;
}

constexpr unsigned SDK_VERSION = 32;
constexpr int DEVTYPE_HAL = 1;
constexpr unsigned CREATE_MULTITHREADED = 0x4;
constexpr unsigned CREATE_SOFTWARE_VERTEXPROCESSING = 0x20;

enum RenderState : unsigned
{
    RS_ZENABLE = 7,
    RS_FILLMODE = 8,
    RS_ALPHATESTENABLE = 15,
    RS_SRCBLEND = 19,
    RS_DESTBLEND = 20,
    RS_CULLMODE = 22,
    RS_ALPHAREF = 24,
    RS_ALPHAFUNC = 25,
    RS_ALPHABLENDENABLE = 27,
    RS_LIGHTING = 137,
    RS_BLENDFACTOR = 193,
    // Not Direct3D's own: hints of this layer, named by four-character codes as drivers name theirs, each holding
    // for the next draw only. The one-colour hint's value is the colour that every vertex of the draw carries, so
    // that draw sets the colour once and reads none of the vertices' colours. The flat hint (any value but 0) says
    // that every vertex of the draw lies at depth 0, so the draw reads only the first two position components.
    RS_ONECOLOURHINT = 0x4C4F4331, // "1COL"
    RS_FLATHINT = 0x54414C46       // "FLAT"
};
enum Blend : unsigned
{
    BLEND_ZERO = 1,
    BLEND_ONE,
    BLEND_SRCCOLOR,
    BLEND_INVSRCCOLOR,
    BLEND_SRCALPHA,
    BLEND_INVSRCALPHA,
    BLEND_DESTALPHA,
    BLEND_INVDESTALPHA,
    BLEND_DESTCOLOR,
    BLEND_INVDESTCOLOR,
    BLEND_BLENDFACTOR = 14,
    BLEND_INVBLENDFACTOR = 15
};
enum Compare : unsigned
{
    CMP_NEVER = 1,
    CMP_LESS,
    CMP_EQUAL,
    CMP_LESSEQUAL,
    CMP_GREATER,
    CMP_NOTEQUAL,
    CMP_GREATEREQUAL,
    CMP_ALWAYS
};
enum : unsigned
{
    FILL_POINT = 1,
    FILL_WIREFRAME = 2,
    FILL_SOLID = 3,
    CULL_NONE = 1
};
enum TextureStageState : unsigned
{
    TSS_COLOROP = 1,
    TSS_COLORARG1 = 2,
    TSS_COLORARG2 = 3,
    TSS_ALPHAOP = 4,
    TSS_ALPHAARG1 = 5,
    TSS_ALPHAARG2 = 6,
    TSS_TEXCOORDINDEX = 11
};
enum TextureOp : unsigned
{
    TOP_DISABLE = 1,
    TOP_SELECTARG1 = 2,
    TOP_SELECTARG2 = 3,
    TOP_MODULATE = 4,
    TOP_ADD = 7,
    TOP_SUBTRACT = 10
};
enum TextureArg : unsigned
{
    TA_DIFFUSE = 0,
    TA_CURRENT = 1,
    TA_TEXTURE = 2
};
enum SamplerState : unsigned
{
    SAMP_ADDRESSU = 1,
    SAMP_ADDRESSV = 2,
    SAMP_MAGFILTER = 5,
    SAMP_MINFILTER = 6
};
enum : unsigned
{
    TADDRESS_WRAP = 1,
    TADDRESS_CLAMP = 3,
    TEXF_NONE = 0,
    TEXF_POINT = 1,
    TEXF_LINEAR = 2
};
enum TransformState : unsigned
{
    TS_VIEW = 2,
    TS_PROJECTION = 3,
    TS_WORLD = 256
};
enum : unsigned
{
    FVF_XYZ = 0x002,
    FVF_DIFFUSE = 0x040,
    FVF_TEX1 = 0x100
};
enum PrimitiveType : unsigned
{
    PT_LINELIST = 2,
    PT_TRIANGLELIST = 4
};
enum Format : unsigned
{
    FMT_UNKNOWN = 0,
    FMT_A8R8G8B8 = 21,
    FMT_X8R8G8B8 = 22,
    FMT_D24S8 = 75,
    FMT_D16 = 80,
    FMT_INDEX16 = 101,
    FMT_INDEX32 = 102,
    FMT_DXT5 = 0x35545844 // "DXT5"
};
enum Pool : unsigned
{
    POOL_DEFAULT = 0,
    POOL_MANAGED = 1,
    POOL_SYSTEMMEM = 2
};
enum : unsigned
{
    USAGE_RENDERTARGET = 0x1,
    LOCK_READONLY = 0x10,
    LOCK_DISCARD = 0x2000,
    CLEAR_TARGET = 0x1,
    CLEAR_ZBUFFER = 0x2,
    CLEAR_STENCIL = 0x4,
    SWAPEFFECT_FLIP = 2,
    PRESENT_INTERVAL_ONE = 0x1,
    PRESENT_INTERVAL_IMMEDIATE = 0x80000000u,
    PTEXTURECAPS_POW2 = 0x2,
    PTEXTURECAPS_NONPOW2CONDITIONAL = 0x100
};
} // namespace D3D

struct D3DPRESENT_PARAMETERS
{
    unsigned BackBufferWidth = 0;
    unsigned BackBufferHeight = 0;
    unsigned BackBufferFormat = 0;
    unsigned BackBufferCount = 0;
    unsigned MultiSampleType = 0;
    unsigned MultiSampleQuality = 0;
    unsigned SwapEffect = 0;
    std::uint32_t hDeviceWindow = 0; // the window service's id
    bool Windowed = false;
    bool EnableAutoDepthStencil = false;
    unsigned AutoDepthStencilFormat = 0;
    unsigned Flags = 0;
    unsigned FullScreen_RefreshRateInHz = 0;
    unsigned PresentationInterval = 0;
};

struct D3DCAPS9
{
    unsigned TextureCaps = 0;
    unsigned MaxTextureWidth = 0;
    unsigned MaxTextureHeight = 0;
    unsigned MaxTextureBlendStages = 0;
    unsigned MaxSimultaneousTextures = 0;
};

struct D3DADAPTER_IDENTIFIER9
{
    char Driver[512] = {};
    char Description[512] = {};
};

// Not of Direct3D: one kind of draw by its states. The vertex format and stride, whether the vertices share one
// colour and lie at depth 0, the blending, the first stage's operations and sampler, and the format of the texture
// it samples (0 for none).
struct D3DDrawKind
{
    unsigned fvf = 0, stride = 0;
    bool oneColour = false, flat = false;
    bool blend = false;
    unsigned srcBlend = 0, destBlend = 0;
    unsigned colourOp = 0, colourArg1 = 0, colourArg2 = 0, alphaOp = 0, alphaArg1 = 0, alphaArg2 = 0;
    unsigned minFilter = 0, magFilter = 0, addressU = 0, addressV = 0;
    unsigned textureFormat = 0;
};

struct D3DVIEWPORT9
{
    unsigned X = 0, Y = 0, Width = 0, Height = 0;
    float MinZ = 0.0f, MaxZ = 1.0f;
};

struct D3DCOLORVALUE
{
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
};

struct D3DMATERIAL9
{
    D3DCOLORVALUE Diffuse, Ambient, Specular, Emissive;
    float Power = 0.0f;
};

// 4 x 4 floats, row-major, row vectors: the memory layout of the engine's Matrix4x4.
struct D3DMATRIX
{
    float m[4][4] = {};
};

struct D3DLOCKED_RECT
{
    int Pitch = 0;
    void* pBits = nullptr;
};

struct D3DRECT
{
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

struct RECT
{
    int left = 0, top = 0, right = 0, bottom = 0;
};

struct D3DSURFACE_DESC
{
    unsigned Format = 0;
    unsigned Usage = 0;
    unsigned Pool = 0;
    unsigned Width = 0;
    unsigned Height = 0;
};

class IDirect3DSurface9
{
public:
    virtual ~IDirect3DSurface9() = default;
    virtual HRESULT GetDesc(D3DSURFACE_DESC* desc) = 0;
    // rect none = the whole surface.
    virtual HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, unsigned flags) = 0;
    virtual HRESULT UnlockRect() = 0;
};

class IDirect3DTexture9
{
public:
    virtual ~IDirect3DTexture9() = default;
    virtual HRESULT GetLevelDesc(unsigned level, D3DSURFACE_DESC* desc) = 0;
    virtual HRESULT GetSurfaceLevel(unsigned level, std::shared_ptr<IDirect3DSurface9>* surface) = 0;
    virtual HRESULT LockRect(unsigned level, D3DLOCKED_RECT* locked, const RECT* rect, unsigned flags) = 0;
    virtual HRESULT UnlockRect(unsigned level) = 0;
};

// The device calls that Direct3D 8 and 9 make alike, with the same arguments; each version's device adds its own.
class IDirect3DDeviceCommon
{
public:
    virtual ~IDirect3DDeviceCommon() = default;
    virtual HRESULT TestCooperativeLevel() = 0;
    virtual HRESULT Present(const RECT* source, const RECT* destination, std::uint32_t window, const void* dirty) = 0;
    // Our layer's own calls for still frames: present the whole back buffer and say whether it was kept as it is,
    // and present the kept back buffer once more (an error when nothing is kept). Whoever draws into the back
    // buffer in between must not ask for the kept one.
    virtual HRESULT PresentKeeping(bool* kept)
    {
        if (kept)
            *kept = false;
        return Present(nullptr, nullptr, 0, nullptr);
    }
    virtual HRESULT PresentAgain() { return D3D::ERR_NOTAVAILABLE; }
    virtual HRESULT BeginScene() = 0;
    virtual HRESULT EndScene() = 0;
    virtual HRESULT Clear(unsigned count, const D3DRECT* rects, unsigned flags, D3DCOLOR colour, float z,
                          unsigned stencil) = 0;
    virtual HRESULT SetViewport(const D3DVIEWPORT9* viewport) = 0;
    virtual HRESULT SetTransform(unsigned state, const D3DMATRIX* matrix) = 0;
    virtual HRESULT SetMaterial(const D3DMATERIAL9* material) = 0;
    virtual HRESULT SetRenderState(unsigned state, unsigned value) = 0;
    virtual HRESULT SetTexture(unsigned stage, IDirect3DTexture9* texture) = 0;
    virtual HRESULT DrawPrimitiveUP(unsigned type, unsigned primitiveCount, const void* vertices, unsigned stride) = 0;
    // Primitives whose vertices the indices pick; every index lies in [minIndex, minIndex + vertexCount).
    virtual HRESULT DrawIndexedPrimitiveUP(unsigned type, unsigned minIndex, unsigned vertexCount,
                                           unsigned primitiveCount, const void* indices, unsigned indexFormat,
                                           const void* vertices, unsigned stride) = 0;
    virtual HRESULT GetDeviceCaps(D3DCAPS9* caps) = 0;
    virtual HRESULT CreateTexture(unsigned width, unsigned height, unsigned levels, unsigned usage, unsigned format,
                                  unsigned pool, std::shared_ptr<IDirect3DTexture9>* texture) = 0;
    virtual HRESULT GetDepthStencilSurface(std::shared_ptr<IDirect3DSurface9>* surface) = 0;
};

class IDirect3DDevice9 : public IDirect3DDeviceCommon
{
public:
    virtual HRESULT Reset(D3DPRESENT_PARAMETERS* params) = 0;
    virtual HRESULT SetTextureStageState(unsigned stage, unsigned state, unsigned value) = 0;
    virtual HRESULT SetSamplerState(unsigned sampler, unsigned state, unsigned value) = 0;
    virtual HRESULT SetFVF(unsigned fvf) = 0;
    virtual HRESULT CreateDepthStencilSurface(unsigned width, unsigned height, unsigned format, unsigned multiSample,
                                              unsigned quality, bool discard,
                                              std::shared_ptr<IDirect3DSurface9>* surface) = 0;
    virtual HRESULT CreateOffscreenPlainSurface(unsigned width, unsigned height, unsigned format, unsigned pool,
                                                std::shared_ptr<IDirect3DSurface9>* surface) = 0;
    virtual HRESULT GetRenderTarget(unsigned index, std::shared_ptr<IDirect3DSurface9>* surface) = 0;
    virtual HRESULT SetRenderTarget(unsigned index, const std::shared_ptr<IDirect3DSurface9>& surface) = 0;
    virtual HRESULT SetDepthStencilSurface(const std::shared_ptr<IDirect3DSurface9>& surface) = 0;
    // Copies a render target's contents into a system-memory surface of the same size.
    virtual HRESULT GetRenderTargetData(IDirect3DSurface9* target, IDirect3DSurface9* destination) = 0;
    // Not of Direct3D: a managed A8R8G8B8 texture of one level holding these pixels (rows of width words), as
    // CreateTexture and a copy through LockRect make it. A device may take the pixels over instead of copying them;
    // on success they are gone from the caller.
    virtual HRESULT CreateTextureFromPixels(unsigned width, unsigned height, std::unique_ptr<std::uint32_t[]>& pixels,
                                            std::shared_ptr<IDirect3DTexture9>* texture);
    // Not of Direct3D: the first frame ends with draws of these kinds onto the window, sampling a render target
    // made before it. A device may get its driver ready for them ahead, while the caller goes on. Nothing is drawn.
    virtual HRESULT PrepareWindowDraws(const D3DDrawKind* kinds, unsigned count)
    {
        (void)kinds;
        (void)count;
        return D3D::OK;
    }
};

// The calls of the Direct3D object that both versions make alike.
class IDirect3DCommon
{
public:
    virtual ~IDirect3DCommon() = default;
    virtual HRESULT GetDeviceCaps(unsigned adapter, int type, D3DCAPS9* caps) = 0;
    virtual HRESULT GetAdapterIdentifier(unsigned adapter, unsigned flags, D3DADAPTER_IDENTIFIER9* identifier) = 0;
};

class IDirect3D9 : public IDirect3DCommon
{
public:
    virtual HRESULT CreateDevice(unsigned adapter, int type, std::uint32_t window, unsigned flags,
                                 D3DPRESENT_PARAMETERS* params, std::shared_ptr<IDirect3DDevice9>* device) = 0;
};

using Direct3DCreate9Proc = std::shared_ptr<IDirect3D9> (*)(unsigned sdkVersion);

// The loaded "library" of a Direct3D layer: its entry points by name, as GetProcAddress would find them.
class D3DLibrary
{
public:
    virtual ~D3DLibrary() = default;
    virtual void* GetProcAddress(const char* name) = 0;
};

// Our Direct3D 9 on OpenGL; none when no OpenGL context can be opened here (no video, no OpenGL driver).
D3DLibrary* LoadDirect3D9Library();
// Frees what LoadDirect3D9Library handed out; 1 like FreeLibrary.
int FreeDirect3D9Library(D3DLibrary* library);

} // namespace Nimbo::Platform
