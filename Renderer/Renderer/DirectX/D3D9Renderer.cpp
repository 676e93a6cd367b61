/*
 * Draws through a Direct3D 9 device by translating engine values into device values and
 * remembering what was last sent. Init opens the device and brings it and the caches to one known
 * state; the state setters then skip calls that would change nothing, so cache and device must
 * change together. BeginFrame takes the lock and EndFrame releases it, with the drawing in
 * between. EndFrame also finds out whether the device was lost, and a reset releases and restores
 * the textures registered for it. Choosing a render target marks the states dirty, and the next
 * BeginFrame sends them again.
 */
#include "Renderer/Renderer/DirectX/D3D9Renderer.h"

#include "Renderer/ImageQuad.h"
#include "Renderer/Renderer/DirectX/D3D9Combiner.h"
#include "Renderer/Renderer/DirectX/D3D9Image.h"
#include "Renderer/Renderer/DirectX/D3D9Texture.h"
#include "Renderer/RendererChoice.h"
#include "engine/core/Log.h"
#include "engine/core/OsData.h"

#include <algorithm>
#include <cstring>

namespace Nimbo {

using namespace Platform;

namespace {

// Where each column of the translation table starts.
enum TableBase
{
    // Offsets into m_translation; the gap to the next one is the length of the column. Blends fill
    // 10 to 21, so engine factor 4 is read at index 14. A longer column moves those after it.
    kColourOps = 0,
    kAlphaOps = 5,
    kBlends = 10,
    kAddresses = 22,
    kFilters = 24,
    kCompares = 27
};

D3DMATERIAL9 MakeDefaultMaterial()
{
    D3DMATERIAL9 m;
    m.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    m.Ambient = m.Diffuse;
    return m;
}
// PrepareDraw compares the address of this object, not its contents, to tell whether the default
// material is set.
const D3DMATERIAL9 kDefaultMaterial = MakeDefaultMaterial();

const D3DMATRIX* AsDevice(const Matrix4x4& m)
{
    // The matrix is passed without a copy. The assertion catches a change of size, but not a
    // change in the order of the floats.
    static_assert(sizeof(Matrix4x4) == sizeof(D3DMATRIX), "both are 16 floats in the same order");
    return reinterpret_cast<const D3DMATRIX*>(m.m);
}

// An on/off render state, sent only when it changes; cached is the renderer's memory of it.
void SendSwitch(IDirect3DDevice9& device, bool& cached, bool on, unsigned state)
{
    if (on == cached)
        return;
    cached = on;
    device.SetRenderState(state, on);
}

} // namespace

D3D9Renderer::D3D9Renderer()
{
    InitLock(&m_lock);
    // The order in these lists is the engine's own numbering: operation 3 selects the first
    // argument, and blend factor 4 is source alpha. Reordering a list changes what engine values
    // mean.
    const unsigned ops[5] = {D3D::TOP_MODULATE, D3D::TOP_ADD, D3D::TOP_SUBTRACT, D3D::TOP_SELECTARG1,
                             D3D::TOP_SELECTARG2};
    for (int i = 0; i < 5; ++i)
        m_translation[kColourOps + i] = m_translation[kAlphaOps + i] = ops[i];
    const unsigned blends[12] = {D3D::BLEND_ZERO,         D3D::BLEND_ONE,          D3D::BLEND_SRCCOLOR,
                                 D3D::BLEND_INVSRCCOLOR,  D3D::BLEND_SRCALPHA,     D3D::BLEND_INVSRCALPHA,
                                 D3D::BLEND_DESTALPHA,    D3D::BLEND_INVDESTALPHA, D3D::BLEND_DESTCOLOR,
                                 D3D::BLEND_INVDESTCOLOR, D3D::BLEND_BLENDFACTOR,  D3D::BLEND_INVBLENDFACTOR};
    std::copy(blends, blends + 12, m_translation + kBlends);
    m_translation[kAddresses + 0] = D3D::TADDRESS_WRAP;
    m_translation[kAddresses + 1] = D3D::TADDRESS_CLAMP;
    // Filters 0 and 1 both become point sampling; 2 is linear.
    m_translation[kFilters + 0] = D3D::TEXF_POINT;
    m_translation[kFilters + 1] = D3D::TEXF_POINT;
    m_translation[kFilters + 2] = D3D::TEXF_LINEAR;
    // Direct3D numbers its eight comparisons in a row from NEVER, so engine value 7 becomes
    // ALWAYS.
    for (int i = 0; i < 8; ++i)
        m_translation[kCompares + i] = D3D::CMP_NEVER + unsigned(i);
}

D3D9Renderer::~D3D9Renderer()
{
    DeleteLock(&m_lock);
}

bool D3D9Renderer::Init(OsData* data, int width, int height)
{
    auto* win = dynamic_cast<OsWinData*>(data);
    // A renderer that is already open is refused: Shutdown must come before a second Init.
    if (!win || win->window == 0 || m_direct3D)
        return false;
    auto* library = static_cast<D3DLibrary*>(GetRendererLibrary());
    if (!library)
        return false;
    m_present = D3DPRESENT_PARAMETERS();
    // Negative sizes become 0, which for a windowed device means the size of the window's client
    // area.
    m_present.BackBufferWidth = unsigned(std::max(width, 0));
    m_present.BackBufferHeight = unsigned(std::max(height, 0));
    m_present.BackBufferFormat = D3D::FMT_X8R8G8B8;
    m_present.BackBufferCount = 0;
    m_present.SwapEffect = D3D::SWAPEFFECT_FLIP;
    m_present.hDeviceWindow = win->window;
    m_present.Windowed = true;
    m_present.EnableAutoDepthStencil = true;
    m_present.AutoDepthStencilFormat = D3D::FMT_D24S8;
    m_present.PresentationInterval = D3D::PRESENT_INTERVAL_IMMEDIATE;
    m_vsync = false;
    // OpenDevice is virtual and may fail halfway. The device goes before the Direct3D object, and
    // both before the library whose code they run.
    if (!OpenDevice(library, win->window) || !m_device) {
        m_device.reset();
        m_direct3D.reset();
        FreeRendererLibrary();
        return false;
    }
    m_viewportWidth = m_targetWidth = width;
    m_viewportHeight = m_targetHeight = height;
    m_device->SetRenderState(D3D::RS_CULLMODE, D3D::CULL_NONE);
    // Both projections are built before one of them is chosen.
    BuildOrthoProjection(width, height);
    BuildPerspectiveProjection(45.0f, width, height);
    UseOrthoProjection();
    m_worldIndex = 0;
    m_worldStack[0] = Matrix4x4();
    m_view = Matrix4x4();
    m_device->SetTransform(D3D::TS_WORLD, AsDevice(m_worldStack[0]));
    m_device->SetTransform(D3D::TS_VIEW, AsDevice(m_view));
    m_device->SetRenderState(D3D::RS_LIGHTING, 0);
    // The capabilities must be read before ResetStateCache, which takes its number of texture
    // stages from them.
    m_caps = D3DCAPS9();
    m_direct3D->GetDeviceCaps(0, D3D::DEVTYPE_HAL, &m_caps);
    ResetStateCache();
    return true;
}

void D3D9Renderer::PrepareFirstFrame()
{
    if (!m_device)
        return;
    // A frame drawn through a back render target ends with that target stretched onto the window: an image
    // draw of one colour without blending, filtered linearly and clamped, modulated by the vertex colour.
    D3DDrawKind stretch;
    stretch.fvf = kTriangleFormat;
    stretch.stride = sizeof(RenderVertex);
    stretch.oneColour = true;
    stretch.blend = false;
    // Blending is off for this draw; the factors are still filled in, with the pair 4 and 5 that
    // ResetStateCache also starts from.
    stretch.srcBlend = m_translation[kBlends + 4];
    stretch.destBlend = m_translation[kBlends + 5];
    stretch.colourOp = stretch.alphaOp = m_translation[kColourOps];
    stretch.colourArg1 = stretch.alphaArg1 = D3D::TA_CURRENT;
    stretch.colourArg2 = stretch.alphaArg2 = D3D::TA_TEXTURE;
    stretch.minFilter = stretch.magFilter = m_translation[kFilters + 2];
    stretch.addressU = stretch.addressV = m_translation[kAddresses + 1];
    stretch.textureFormat = D3D::FMT_A8R8G8B8;
    m_device->PrepareWindowDraws(&stretch, 1);
}

bool D3D9Renderer::OpenDevice(D3DLibrary* library, std::uint32_t window)
{
    // If the library lacks the entry point, m_direct3D stays null and the device is not tried;
    // Init then cleans up. The multithreaded flag makes Direct3D guard its own calls against use
    // from several threads.
    auto create = reinterpret_cast<Direct3DCreate9Proc>(library->GetProcAddress("Direct3DCreate9"));
    m_direct3D = create ? create(D3D::SDK_VERSION) : nullptr;
    return m_direct3D && D3D::Succeeded(m_direct3D->CreateDevice(
                             0, D3D::DEVTYPE_HAL, window,
                             D3D::CREATE_SOFTWARE_VERTEXPROCESSING | D3D::CREATE_MULTITHREADED, &m_present, &m_device));
}

void D3D9Renderer::ResetStateCache()
{
    // The smaller of the device's limit and the cache size, so the loop stays inside m_stages.
    const int stages = std::min<int>(int(m_caps.MaxSimultaneousTextures), kStages);
    for (int s = 0; s < stages; ++s) {
        // The values sent below must agree with those of a fresh StageCache. Otherwise a setter
        // would find its value already cached and skip a call the device needs.
        m_stages[s] = StageCache();
        m_device->SetSamplerState(s, D3D::SAMP_MINFILTER, m_translation[kFilters + 1]);
        m_device->SetSamplerState(s, D3D::SAMP_MAGFILTER, m_translation[kFilters + 1]);
        m_device->SetSamplerState(s, D3D::SAMP_ADDRESSU, m_translation[kAddresses + 1]);
        m_device->SetSamplerState(s, D3D::SAMP_ADDRESSV, m_translation[kAddresses + 1]);
        m_device->SetTextureStageState(s, D3D::TSS_TEXCOORDINDEX, 0);
        // Argument 1 is the result of the stage before and argument 2 this stage's texture.
        // Selecting the first passes the earlier colour on; selecting the second replaces it with
        // the texture.
        m_device->SetTextureStageState(s, D3D::TSS_COLORARG1, D3D::TA_CURRENT);
        m_device->SetTextureStageState(s, D3D::TSS_COLORARG2, D3D::TA_TEXTURE);
        m_device->SetTextureStageState(s, D3D::TSS_ALPHAARG1, D3D::TA_CURRENT);
        m_device->SetTextureStageState(s, D3D::TSS_ALPHAARG2, D3D::TA_TEXTURE);
        m_device->SetTextureStageState(s, D3D::TSS_COLOROP, m_translation[kColourOps]);
        m_device->SetTextureStageState(s, D3D::TSS_ALPHAOP, m_translation[kAlphaOps]);
        m_device->SetTexture(s, nullptr);
    }
    // These assignments change just the cache; ResetRenderStates at the end sends them. They stand
    // for source alpha over inverse source alpha with blending on, solid fill, no lighting, and an
    // alpha test that is off and would pass everything.
    m_blendColour = 0;
    m_alphaTest = false;
    m_deviceLost = false;
    m_alphaRef = 0;
    m_material = &kDefaultMaterial;
    m_srcBlend = 4;
    m_destBlend = 5;
    m_fillMode = 2;
    m_blending = true;
    m_lighting = false;
    m_currentStage = 0;
    m_alphaFunc = 7;
    m_vertexFormat = kTriangleFormat;
    ResetRenderStates();
}

void D3D9Renderer::ResetRenderStates()
{
    if (!Usable())
        return;
    // Sends the cached values without comparing them, for times when the device may no longer
    // match the cache. The cache itself stays as it is. Stage 0 is enough here unless the back end
    // asks for the others through ResendsEveryStage, as the Direct3D 8 one does.
    const int stages = std::min<int>(int(m_caps.MaxSimultaneousTextures), ResendsEveryStage() ? kStages : 1);
    for (int i = 0; i < stages; ++i) {
        const StageCache& s = m_stages[i];
        const unsigned stage = unsigned(i);
        // Both branches send the same two filters; they differ in the order of the calls.
        if (ResendsEveryStage()) {
            m_device->SetSamplerState(stage, D3D::SAMP_MAGFILTER, m_translation[kFilters + s.magFilter]);
            m_device->SetSamplerState(stage, D3D::SAMP_MINFILTER, m_translation[kFilters + s.minFilter]);
        } else {
            m_device->SetSamplerState(stage, D3D::SAMP_MINFILTER, m_translation[kFilters + s.minFilter]);
            m_device->SetSamplerState(stage, D3D::SAMP_MAGFILTER, m_translation[kFilters + s.magFilter]);
        }
        m_device->SetSamplerState(stage, D3D::SAMP_ADDRESSU, m_translation[kAddresses + s.addressU]);
        m_device->SetSamplerState(stage, D3D::SAMP_ADDRESSV, m_translation[kAddresses + s.addressV]);
        if (ResendsEveryStage())
            m_device->SetTextureStageState(stage, D3D::TSS_TEXCOORDINDEX, unsigned(s.texCoordIndex));
        // Operations outside the table are cached but were never sent; modulate stands in for them.
        m_device->SetTextureStageState(stage, D3D::TSS_COLOROP,
                                       m_translation[kColourOps + (IsInTable(s.colourOp, 5) ? s.colourOp : 0)]);
        if (ResendsEveryStage()) {
            m_device->SetTextureStageState(stage, D3D::TSS_COLORARG1, D3D::TA_CURRENT);
            m_device->SetTextureStageState(stage, D3D::TSS_COLORARG2, D3D::TA_TEXTURE);
        }
        m_device->SetTextureStageState(stage, D3D::TSS_ALPHAOP,
                                       m_translation[kAlphaOps + (IsInTable(s.alphaOp, 5) ? s.alphaOp : 0)]);
        if (ResendsEveryStage()) {
            m_device->SetTextureStageState(stage, D3D::TSS_ALPHAARG1, D3D::TA_CURRENT);
            m_device->SetTextureStageState(stage, D3D::TSS_ALPHAARG2, D3D::TA_TEXTURE);
            m_device->SetTexture(stage, s.texture);
        }
    }
    m_device->SetMaterial(m_material ? m_material : &kDefaultMaterial);
    m_device->SetRenderState(D3D::RS_SRCBLEND, m_translation[kBlends + m_srcBlend]);
    m_device->SetRenderState(D3D::RS_DESTBLEND, m_translation[kBlends + m_destBlend]);
    // Direct3D counts fill modes from 1 and the engine from 0: the cached 2 is sent as 3, solid.
    m_device->SetRenderState(D3D::RS_FILLMODE, unsigned(m_fillMode + 1));
    m_device->SetRenderState(D3D::RS_BLENDFACTOR, m_blendColour);
    m_device->SetRenderState(D3D::RS_ALPHABLENDENABLE, m_blending);
    m_device->SetRenderState(D3D::RS_LIGHTING, m_lighting);
    m_device->SetRenderState(D3D::RS_CULLMODE, D3D::CULL_NONE);
    m_device->SetRenderState(D3D::RS_ALPHATESTENABLE, m_alphaTest);
    m_device->SetRenderState(D3D::RS_ALPHAREF, m_alphaRef);
    m_device->SetRenderState(D3D::RS_ALPHAFUNC, m_translation[kCompares + m_alphaFunc]);
    m_device->SetFVF(m_vertexFormat);
}

bool D3D9Renderer::Shutdown()
{
    // m_direct3D marks an open renderer, so a second Shutdown returns false and does not free the
    // library again.
    if (!m_direct3D)
        return false;
    m_device.reset();
    m_direct3D.reset();
    FreeRendererLibrary();
    return true;
}

void D3D9Renderer::ApplyViewport(int width, int height)
{
    D3DVIEWPORT9 viewport;
    // The origin comes from the members while the size is passed in; BeginFrame relies on this to
    // draw a render target from 0, 0. A negative origin is moved to 0.
    viewport.X = unsigned(std::max(m_viewportX, 0));
    viewport.Y = unsigned(std::max(m_viewportY, 0));
    viewport.Width = unsigned(std::max(width, 0));
    viewport.Height = unsigned(std::max(height, 0));
    m_device->SetViewport(&viewport);
    BuildOrthoProjection(width, height);
    BuildPerspectiveProjection(45.0f, width, height);
    // The preset in use follows the new size.
    if (m_projectionPreset == 1)
        m_projection = m_ortho;
    else if (m_projectionPreset == 2)
        m_projection = m_perspective;
    // A projection that is neither preset is sent again unchanged.
    SendProjection();
}

void D3D9Renderer::SetViewport(int x, int y, int width, int height)
{
    m_viewportX = x;
    m_viewportY = y;
    m_viewportWidth = m_targetWidth = width;
    m_viewportHeight = m_targetHeight = height;
    // Without a device the numbers are just stored. BeginFrame applies the viewport again for each
    // frame.
    if (m_device)
        ApplyViewport(width, height);
}

void D3D9Renderer::SetFullScreen(bool on, int width, int height)
{
    m_present.BackBufferWidth = unsigned(std::max(width, 0));
    m_present.BackBufferHeight = unsigned(std::max(height, 0));
    m_present.Windowed = !on;
    ResetWithParameters();
}

void D3D9Renderer::SetVSync(bool on)
{
    m_vsync = on;
    // The interval is part of the presentation parameters, so a change takes effect through a
    // device reset.
    m_present.PresentationInterval = on ? D3D::PRESENT_INTERVAL_ONE : D3D::PRESENT_INTERVAL_IMMEDIATE;
    ResetWithParameters();
}

D3DPRESENT_PARAMETERS D3D9Renderer::WindowedRetryParameters() const
{
    // A copy, so that m_present goes on asking for full screen after a retry in a window.
    D3DPRESENT_PARAMETERS windowed = m_present;
    windowed.Windowed = true;
    return windowed;
}

void D3D9Renderer::ResetDevice()
{
    ResetWithParameters();
}

void D3D9Renderer::ResetWithParameters()
{
    if (!m_device)
        return;
    // A reset device has a new back buffer: no kept frame survives it.
    m_frameKept = false;
    LockRenderer();
    // Textures in device memory must be gone before the device can be reset.
    std::vector<std::shared_ptr<D3D9Texture>> live;
    // Expired entries are dropped and the others are held by strong references, so a texture told
    // of the loss still exists when the device is back. Going through live afterwards also lets
    // the textures register or unregister themselves without disturbing the loops.
    for (auto it = m_resetList.begin(); it != m_resetList.end();) {
        if (std::shared_ptr<D3D9Texture> texture = it->lock()) {
            live.push_back(texture);
            ++it;
        } else {
            it = m_resetList.erase(it);
        }
    }
    for (const std::shared_ptr<D3D9Texture>& texture : live)
        texture->OnDeviceLost();
    // Reset may write the sizes it settled on into the structure, for example in place of a 0. The
    // copy keeps m_present as it was requested.
    D3DPRESENT_PARAMETERS params = m_present;
    if (!D3D::Succeeded(m_device->Reset(&params)) && !m_present.Windowed) {
        // Full screen may be refused; a window keeps the game running and the next reset tries again.
        D3DPRESENT_PARAMETERS windowed = WindowedRetryParameters();
        m_device->Reset(&windowed);
    }
    // A reset empties the device's stages. A stale pointer here could also equal the address of a
    // texture made later, and SetDeviceTexture would then skip setting it.
    for (StageCache& stage : m_stages)
        stage.texture = nullptr;
    // Comes after Reset, as textures can be made again once the device works.
    for (const std::shared_ptr<D3D9Texture>& texture : live)
        texture->OnDeviceReset();
    UnlockRenderer();
}

bool D3D9Renderer::BeginFrame()
{
    if (!m_device)
        return false;
    // Once a frame has begun, the lock stays held until EndFrame releases it.
    Lock();
    int width = m_viewportWidth, height = m_viewportHeight;
    bool begun = false;
    if (m_renderTarget) {
        // A target that is not a Direct3D 9 image, or has lost its texture, leaves begun false,
        // and no frame starts.
        auto* image = dynamic_cast<D3D9Image*>(m_renderTarget);
        std::shared_ptr<D3D9Texture> texture = image ? image->GetD3D9Texture() : nullptr;
        begun = texture && texture->GetFrameBuffer().Begin();
        width = m_renderTarget->width;
        height = m_renderTarget->height;
        NoteTextureContentChange();
    } else {
        begun = D3D::Succeeded(m_device->BeginScene());
        // The new scene draws over the back buffer, so the kept frame can no longer be shown.
        m_frameKept = false;
    }
    if (!begun)
        return false;
    // A render target is drawn from its own corner at its own size. The window's origin is put
    // back right after the call, and its stored size is not touched, so the next window frame
    // finds both.
    const int savedX = m_viewportX, savedY = m_viewportY;
    if (m_renderTarget)
        m_viewportX = m_viewportY = 0;
    ApplyViewport(width, height);
    m_viewportX = savedX;
    m_viewportY = savedY;
    m_inFrame = true;
    // Comes after the viewport is applied, because a clear without rectangles covers the viewport
    // area.
    ClearColorBuffer();
    if (m_statesDirty) {
        ResetRenderStates();
        m_statesDirty = false;
    }
    return true;
}

bool D3D9Renderer::EndFrame()
{
    if (!m_device)
        return false;
    m_inFrame = false;
    // Asked once, before the scene ends, so the decisions below rest on the same answer.
    const HRESULT level = m_device->TestCooperativeLevel();
    m_deviceLost = level != D3D::OK;
    if (m_renderTarget) {
        auto* image = dynamic_cast<D3D9Image*>(m_renderTarget);
        std::shared_ptr<D3D9Texture> texture = image ? image->GetD3D9Texture() : nullptr;
        if (!texture || !texture->GetFrameBuffer().End()) {
            Unlock();
            return false;
        }
    } else {
        const bool ended = D3D::Succeeded(m_device->EndScene());
        // A failing EndScene is an error just while the device is well. With a lost device it is
        // expected: presenting is skipped and the frame still counts.
        if (!ended && level == D3D::OK) {
            Unlock();
            return false;
        }
        if (ended && level == D3D::OK) {
            bool kept = false;
            // A request to keep the frame is used up by one present. PresentKeeping reports
            // through kept whether the frame can be shown again.
            if (m_keepNext)
                m_device->PresentKeeping(&kept);
            else
                m_device->Present(nullptr, nullptr, 0, nullptr);
            m_frameKept = kept;
            m_keepNext = false;
        }
    }
    Unlock();
    // This code means that a lost device is ready to be reset; while it is still lost, a reset
    // would fail, so a later frame asks again. The reset comes after Unlock, as it takes the
    // renderer lock itself.
    if (level == D3D::ERR_DEVICENOTRESET)
        ResetWithParameters();
    ++m_frameCounter;
    return true;
}

bool D3D9Renderer::PresentKeptFrame()
{
    // A kept frame belongs to the window, so it cannot be shown during a frame or while a render
    // target is set.
    if (!m_frameKept || m_inFrame || m_renderTarget || !Usable())
        return false;
    Lock();
    // A failed present clears the flag, so later calls return false until another frame is drawn
    // and kept.
    m_frameKept = m_device->TestCooperativeLevel() == D3D::OK && D3D::Succeeded(m_device->PresentAgain());
    Unlock();
    return m_frameKept;
}

bool D3D9Renderer::SetRenderTarget(Image* target)
{
    // Null selects the window. The target is held by a bare pointer, so the caller must keep it
    // alive. BeginFrame and EndFrame both read this member; a change between them would end a
    // different target from the one begun.
    if (target && !target->HasTexture())
        return false;
    m_renderTarget = target;
    m_statesDirty = true;
    return true;
}

void D3D9Renderer::ClearColorBuffer()
{
    if (m_device)
        m_device->Clear(0, nullptr, D3D::CLEAR_TARGET, m_clearColour, 1.0f, 0);
}

void D3D9Renderer::ClearDepthBuffer()
{
    // Depth 1 is the far end of the range, so anything nearer passes a less-than test afterwards.
    if (m_device)
        m_device->Clear(0, nullptr, D3D::CLEAR_ZBUFFER, 0, 1.0f, 0);
}

void D3D9Renderer::SetBlendColor(uint32_t colour)
{
    if (!Usable() || colour == m_blendColour)
        return;
    m_blendColour = colour;
    m_device->SetRenderState(D3D::RS_BLENDFACTOR, colour);
}

void D3D9Renderer::SetAlphaFunc(int compare)
{
    if (!Usable() || compare == m_alphaFunc || !IsInTable(compare, AlphaCompareCount))
        return;
    m_alphaFunc = compare;
    m_device->SetRenderState(D3D::RS_ALPHAFUNC, m_translation[kCompares + compare]);
}

void D3D9Renderer::SetAlphaRef(int reference)
{
    // The reference is cut to 8 bits before it is compared: 256 becomes 0 and -1 becomes 255.
    const uint8_t value = uint8_t(reference);
    if (!Usable() || value == m_alphaRef)
        return;
    m_alphaRef = value;
    m_device->SetRenderState(D3D::RS_ALPHAREF, value);
}

void D3D9Renderer::EnableLighting(bool on)
{
    if (Usable())
        SendSwitch(*m_device, m_lighting, on, D3D::RS_LIGHTING);
}

void D3D9Renderer::EnableBlending(bool on)
{
    if (Usable())
        SendSwitch(*m_device, m_blending, on, D3D::RS_ALPHABLENDENABLE);
}

void D3D9Renderer::EnableAlphaTest(bool on)
{
    if (Usable())
        SendSwitch(*m_device, m_alphaTest, on, D3D::RS_ALPHATESTENABLE);
}

void D3D9Renderer::SetBlendFunc(int source, int destination)
{
    // The pair is checked as a whole: one factor outside the table leaves both as they were.
    // Below, a factor is sent if it differs from the cached one.
    if (!Usable() || !IsInTable(source, BlendFactorCount) || !IsInTable(destination, BlendFactorCount))
        return;
    if (source != m_srcBlend)
        m_device->SetRenderState(D3D::RS_SRCBLEND, m_translation[kBlends + source]);
    if (destination != m_destBlend)
        m_device->SetRenderState(D3D::RS_DESTBLEND, m_translation[kBlends + destination]);
    m_srcBlend = source;
    m_destBlend = destination;
}

void D3D9Renderer::GetBlendFunc(int& source, int& destination)
{
    source = m_srcBlend;
    destination = m_destBlend;
}

void D3D9Renderer::SetFillMode(int mode)
{
    if (!Usable() || mode == m_fillMode || !IsInTable(mode, FillModeCount))
        return;
    m_fillMode = mode;
    m_device->SetRenderState(D3D::RS_FILLMODE, unsigned(mode + 1));
}

bool D3D9Renderer::SetTextureStage(int stage)
{
    // The stage chosen here is the one the filter, address, operation and texture setters work on.
    // After a false result the earlier stage is still current, so callers must check before
    // setting anything.
    const int stages = std::min<int>(int(m_caps.MaxSimultaneousTextures), kStages);
    if (stage < 0 || stage >= stages)
        return false;
    m_currentStage = uint8_t(stage);
    return true;
}

void D3D9Renderer::SetStageSampler(unsigned state, int value, int StageCache::*field, int tableBase, int count)
{
    // The member pointer picks the cached value and tableBase the column to translate it with.
    // SetAddressV(1) compares addressV of the current stage, then sends entry 22 + 1, clamp.
    StageCache& stage = m_stages[m_currentStage];
    if (!Usable() || stage.*field == value || !IsInTable(value, count))
        return;
    stage.*field = value;
    m_device->SetSamplerState(m_currentStage, state, m_translation[tableBase + value]);
}

void D3D9Renderer::SetMinFilter(int filter)
{
    SetStageSampler(D3D::SAMP_MINFILTER, filter, &StageCache::minFilter, kFilters, TextureFilterCount);
}

void D3D9Renderer::SetMagFilter(int filter)
{
    SetStageSampler(D3D::SAMP_MAGFILTER, filter, &StageCache::magFilter, kFilters, TextureFilterCount);
}

void D3D9Renderer::SetAddressU(int address)
{
    SetStageSampler(D3D::SAMP_ADDRESSU, address, &StageCache::addressU, kAddresses, TextureAddressCount);
}

void D3D9Renderer::SetAddressV(int address)
{
    SetStageSampler(D3D::SAMP_ADDRESSV, address, &StageCache::addressV, kAddresses, TextureAddressCount);
}

void D3D9Renderer::SetStageOperation(unsigned state, int value, int StageCache::*field)
{
    StageCache& stage = m_stages[m_currentStage];
    if (!Usable() || stage.*field == value)
        return;
    // The cache is written before the range check, so an operation outside the table is remembered
    // while the device keeps its earlier one. Alpha operation 3 is read from entry 5 + 3.
    stage.*field = value;
    if (IsInTable(value, StageOperationCount))
        m_device->SetTextureStageState(m_currentStage, state,
                                       m_translation[(state == D3D::TSS_COLOROP ? kColourOps : kAlphaOps) + value]);
}

void D3D9Renderer::SetColorOp(int operation)
{
    SetStageOperation(D3D::TSS_COLOROP, operation, &StageCache::colourOp);
}

void D3D9Renderer::SetAlphaOp(int operation)
{
    SetStageOperation(D3D::TSS_ALPHAOP, operation, &StageCache::alphaOp);
}

void D3D9Renderer::SetTexCoordIndex(int index)
{
    StageCache& stage = m_stages[m_currentStage];
    if (!Usable() || stage.texCoordIndex == index)
        return;
    stage.texCoordIndex = index;
    m_device->SetTextureStageState(m_currentStage, D3D::TSS_TEXCOORDINDEX, unsigned(index));
}

void D3D9Renderer::SetDeviceTexture(IDirect3DTexture9* texture)
{
    StageCache& stage = m_stages[m_currentStage];
    // The cache compares bare pointers. Code that sets a texture on the device directly must
    // update the cache too, as ClearTexturesFrom does.
    if (!Usable() || stage.texture == texture)
        return;
    stage.texture = texture;
    m_device->SetTexture(m_currentStage, texture);
}

void D3D9Renderer::SetTexture(Material* material)
{
    std::shared_ptr<D3D9Texture> texture;
    auto* image = dynamic_cast<D3D9Image*>(material);
    if (image) {
        // GetD3D9Texture does not upload, while GetTexture below does. Residency is therefore
        // tested before this call's own upload, and a texture uploaded just now is not counted
        // until its next use.
        if (std::shared_ptr<D3D9Texture> counted = image->GetD3D9Texture()) {
            if (counted->IsResident())
                CountImageTextureUse(*image, counted->frameStamp, counted->GetByteSize());
        }
        texture = std::dynamic_pointer_cast<D3D9Texture>(image->GetTexture());
    }
    IDirect3DTexture9* device = texture ? texture->GetDeviceTexture() : nullptr;
    // If the texture is already on the stage, the address modes stay as they are too.
    if (!Usable() || m_stages[m_currentStage].texture == device)
        return;
    if (material) {
        // Clamping keeps filtered edges from picking up colour from the opposite side of the
        // picture; tileable images need wrapping to repeat. A null material empties the stage
        // without changing its address modes.
        const bool tileable = image && image->IsTileable();
        SetAddressU(tileable ? AddressWrap : AddressClamp);
        SetAddressV(tileable ? AddressWrap : AddressClamp);
    }
    SetDeviceTexture(device);
}

void D3D9Renderer::ClearTexturesFrom(int stage)
{
    const int stages = std::min<int>(int(m_caps.MaxSimultaneousTextures), kStages);
    if (!Usable() || stage < 0 || stage >= stages)
        return;
    // Works on the device and the cache directly rather than through SetDeviceTexture, so the
    // current stage stays the same.
    for (int s = stage; s < stages; ++s) {
        if (m_stages[s].texture) {
            m_stages[s].texture = nullptr;
            m_device->SetTexture(s, nullptr);
        }
    }
}

void D3D9Renderer::SendWorld()
{
    if (m_device)
        m_device->SetTransform(D3D::TS_WORLD, AsDevice(m_worldStack[m_worldIndex]));
}

void D3D9Renderer::SendProjection()
{
    if (m_device)
        m_device->SetTransform(D3D::TS_PROJECTION, AsDevice(m_projection));
}

void D3D9Renderer::PushWorldMatrix()
{
    // A push onto a full stack is ignored.
    if (!m_device || m_worldIndex >= kWorldStackDepth - 1)
        return;
    ++m_worldIndex;
    // The new top equals the matrix already on the device, so nothing need be sent; a pop may
    // change it and does send.
    m_worldStack[m_worldIndex] = m_worldStack[m_worldIndex - 1];
}

void D3D9Renderer::PopWorldMatrix()
{
    if (!m_device || m_worldIndex == 0)
        return;
    --m_worldIndex;
    SendWorld();
}

void D3D9Renderer::SetViewMatrix(const Matrix4x4& matrix)
{
    if (!m_device)
        return;
    m_view = matrix;
    m_device->SetTransform(D3D::TS_VIEW, AsDevice(m_view));
}

void D3D9Renderer::SetProjectionMatrix(const Matrix4x4& matrix)
{
    if (!m_device)
        return;
    // The base class takes the matrix first, because SendProjection sends m_projection and not its
    // own argument.
    RendererCommon::SetProjectionMatrix(matrix);
    SendProjection();
}

void D3D9Renderer::SetWorldMatrix(const Matrix4x4& matrix)
{
    if (!m_device)
        return;
    // Replaces the top of the stack; the matrices pushed below it come back with PopWorldMatrix.
    m_worldStack[m_worldIndex] = matrix;
    SendWorld();
}

std::shared_ptr<Image> D3D9Renderer::CreateImage()
{
    return std::make_shared<D3D9Image>();
}

std::shared_ptr<Combiner> D3D9Renderer::CreateCombiner()
{
    return std::make_shared<D3D9Combiner>();
}

std::shared_ptr<ImageTexture> D3D9Renderer::CreateTexture()
{
    auto texture = std::make_shared<D3D9Texture>();
    // The texture can be given a pointer to itself only once make_shared has made its owner, so
    // this cannot be done in its constructor.
    texture->SetSelf(texture);
    return texture;
}

int D3D9Renderer::GetMaxTextureSize()
{
    // The smaller of the two limits, so that a square of this side fits: 4096 by 2048 gives 2048.
    return int(std::min(m_caps.MaxTextureWidth, m_caps.MaxTextureHeight));
}

bool D3D9Renderer::SupportsNonPowerOfTwo()
{
    // Conditional support counts as none, because it excludes wrapped addressing, which tileable
    // images use.
    return !(m_caps.TextureCaps & (D3D::PTEXTURECAPS_POW2 | D3D::PTEXTURECAPS_NONPOW2CONDITIONAL));
}

void D3D9Renderer::RegisterResettable(const std::weak_ptr<D3D9Texture>& texture)
{
    std::shared_ptr<D3D9Texture> alive = texture.lock();
    if (!alive)
        return;
    // Removing the texture first keeps one entry for it, however often it registers, so a reset
    // tells it once.
    UnregisterResettable(texture);
    m_resetList.push_back(texture);
}

void D3D9Renderer::UnregisterResettable(const std::weak_ptr<D3D9Texture>& texture)
{
    m_resetList.erase(std::remove_if(m_resetList.begin(), m_resetList.end(),
                                     [&](const std::weak_ptr<D3D9Texture>& entry) {
                                         // Two weak pointers belong to the same owner when neither
                                         // is ordered before the other. This also works for
                                         // expired ones, where lock would give null.
                                         return !entry.owner_before(texture) && !texture.owner_before(entry);
                                     }),
                      m_resetList.end());
}

void D3D9Renderer::PrepareDraw()
{
    // Sends the default material again if another one is set.
    if (!Usable() || m_material == &kDefaultMaterial)
        return;
    m_material = &kDefaultMaterial;
    m_device->SetMaterial(m_material);
}

void D3D9Renderer::DrawTriangles(RenderVertex* vertices, int count)
{
    // Changes the caller's vertices in place, so the same array must not be drawn twice without
    // being refilled. The half pixel lines texels up with Direct3D 9 pixel centres: at a scale of
    // 2, x = 10 becomes 19.5.
    for (int i = 0; i < count; ++i) {
        vertices[i].x = vertices[i].x * m_coordScale.x - 0.5f;
        vertices[i].y = vertices[i].y * m_coordScale.y - 0.5f;
    }
    if (m_vertexFormat != kTriangleFormat && !m_deviceLost) {
        m_vertexFormat = kTriangleFormat;
        m_device->SetFVF(kTriangleFormat);
    }
    // Vertices beyond a multiple of three are left out of the draw.
    m_device->DrawPrimitiveUP(D3D::PT_TRIANGLELIST, unsigned(count / 3), vertices, sizeof(RenderVertex));
}

void D3D9Renderer::SubmitTriangles(RenderVertex* vertices, int count)
{
    if (!Usable())
        return;
    // What is drawn is the array and count that SubmitClipped passes to the callback, which may
    // differ from those given here.
    SubmitClipped(vertices, count, [this](RenderVertex* v, int n, bool) { DrawTriangles(v, n); });
}

void D3D9Renderer::DrawLineList(const LineVertex* vertices, int count)
{
    if (!Usable() || !vertices || count < 2)
        return;
    // The caller's vertices stay as they are; the scaled positions go into a copy.
    m_scaledLines.assign(vertices, vertices + count);
    for (LineVertex& v : m_scaledLines) {
        v.x *= m_coordScale.x;
        v.y *= m_coordScale.y;
    }
    // The 3D version draws positions as they come, so the scale has to be applied before this
    // call.
    DrawLineList3D(m_scaledLines.data(), count);
}

void D3D9Renderer::DrawLineList3D(const LineVertex* vertices, int count)
{
    if (!Usable() || !vertices || count < 2)
        return;
    if (m_vertexFormat != kLineFormat) {
        m_vertexFormat = kLineFormat;
        m_device->SetFVF(kLineFormat);
    }
    // A texture still set on a stage would be multiplied into the line colour.
    ClearTexturesFrom(0);
    // An odd last vertex is dropped: 5 vertices draw 2 lines.
    m_device->DrawPrimitiveUP(D3D::PT_LINELIST, unsigned(count / 2), vertices, sizeof(LineVertex));
}

void D3D9Renderer::AddQuad(float x, float y, float width, float height, uint32_t colour)
{
    // The six vertices form two triangles. The scratch array is written anew for each quad, which
    // is why DrawTriangles may change it.
    WriteQuad(m_scratchQuad, x, y, width, height, colour, m_defaultCorners);
    SubmitTriangles(m_scratchQuad, 6);
}

void D3D9Renderer::AddQuadTransformed(const Matrix3x3& transform, float width, float height, uint32_t colour)
{
    WriteQuadTransformed(m_scratchQuad, transform, width, height, colour, m_defaultCorners);
    SubmitTriangles(m_scratchQuad, 6);
}

void D3D9Renderer::AddImageQuad(Image*, float x, float y, float width, float height, uint32_t colour,
                                const Quad& corners)
{
    // The image argument is not used: the quad is drawn with whatever texture is on the stage, so
    // the caller sets that first.
    WriteQuad(m_scratchQuad, x, y, width, height, colour, corners);
    SubmitTriangles(m_scratchQuad, 6);
}

void D3D9Renderer::AddImageQuadTransformed(Image*, const Matrix3x3& transform, float width, float height,
                                           uint32_t colour, const Quad& corners)
{
    WriteQuadTransformed(m_scratchQuad, transform, width, height, colour, corners);
    SubmitTriangles(m_scratchQuad, 6);
}

void D3D9Renderer::AddImageQuads(const Quad& corners, const ImageQuad* quads, int count)
{
    if (!Usable())
        return;
    RendererCommon::AddImageQuads(corners, quads, count);
}

void D3D9Renderer::AddImageQuadsTransformed(const Quad& corners, const TransformedImageQuad* quads, int count)
{
    if (!Usable())
        return;
    RendererCommon::AddImageQuadsTransformed(corners, quads, count);
}

QuadPlacement D3D9Renderer::GetQuadPlacement()
{
    // Direct3D 9 samples pixel centres at whole coordinates: half a pixel back, as for every batched vertex.
    QuadPlacement placement;
    // The same scale and shift that DrawTriangles applies, handed out for vertices that do not
    // pass through it; the two must stay in step.
    placement.scaleX = m_coordScale.x;
    placement.scaleY = m_coordScale.y;
    placement.offsetX = placement.offsetY = -0.5f;
    return placement;
}

void D3D9Renderer::DrawQuadBatch(const QuadBatch& batch)
{
    if (!Usable() || batch.quads <= 0)
        return;
    if (m_vertexFormat != kTriangleFormat) {
        m_vertexFormat = kTriangleFormat;
        m_device->SetFVF(kTriangleFormat);
    }
    // The batch knows whether its quads share one colour, and that its vertices lie at depth 0 (the compact
    // writer leaves every depth 0): the device need not look at every vertex, nor read a third coordinate.
    if (batch.oneColour)
        m_device->SetRenderState(D3D::RS_ONECOLOURHINT, batch.colour);
    m_device->SetRenderState(D3D::RS_FLATHINT, 1);
    // A quad has 4 vertices and 2 triangles: 10 quads give 40 vertices, 20 triangles and 60
    // indices. With 16-bit indices one batch can address at most 65536 vertices, or 16384 quads.
    m_device->DrawIndexedPrimitiveUP(D3D::PT_TRIANGLELIST, 0, unsigned(batch.quads * 4), unsigned(batch.quads * 2),
                                     batch.indices, D3D::FMT_INDEX16, batch.vertices, sizeof(QuadVertex));
}

void D3D9Renderer::AddMaterialQuad(float x, float y, float width, float height, uint32_t colour, const Quad& corners,
                                   int)
{
    if (!Usable())
        return;
    // Goes straight to DrawTriangles, without the SubmitClipped step of the other quads.
    // DrawTriangles does not test the device itself, hence the check above.
    WriteQuad(m_scratchQuad, x, y, width, height, colour, corners);
    DrawTriangles(m_scratchQuad, 6);
}

void D3D9Renderer::AddMaterialQuadTransformed(const Matrix3x3& transform, float width, float height, uint32_t colour,
                                              const Quad& corners, int)
{
    if (!Usable())
        return;
    WriteQuadTransformed(m_scratchQuad, transform, width, height, colour, corners);
    DrawTriangles(m_scratchQuad, 6);
}

void RegisterD3DRendererBackend(RendererApi api, D3DLibrary* (*load)(), int (*free)(D3DLibrary*),
                                std::shared_ptr<Renderer> (*create)())
{
    RendererBackend backend;
    // The library travels as a RendererLibrary and is cast back to D3DLibrary here and in Init, so
    // load must return that very type. The function pointers are captured by value because the
    // backend outlives this call.
    backend.load = [load] { return static_cast<RendererLibrary>(load()); };
    backend.free = [free](RendererLibrary library) { return free(static_cast<D3DLibrary*>(library)); };
    backend.create = create;
    RegisterRendererBackend(api, std::move(backend));
}

void RegisterD3D9RendererBackend()
{
    // The lambda captures nothing, so it converts to the plain function pointer that the
    // registration takes.
    RegisterD3DRendererBackend(RendererApi::Direct3D9, &LoadDirect3D9Library, &FreeDirect3D9Library,
                               [] { return std::shared_ptr<Renderer>(std::make_shared<D3D9Renderer>()); });
}

} // namespace Nimbo
