#pragma once
// The translation core under our Direct3D layers: device state, textures with a memory copy, render-target
// textures and drawing from user memory, carried out with OpenGL 1.x fixed function. The Direct3D 9 and 8
// adapters are thin shells over it. Textures may be made and filled on any thread; every OpenGL call happens
// on the thread that created the device, and a texture's pixels reach OpenGL the first time a draw uses it. The
// one exception: a render target made before the first present gets its storage on a helper thread that
// borrows the context while the device's thread goes on without OpenGL, and so does the driver's preparation for
// the draws the caller announces for the first frame's end (drawn once with no area), which leaves every OpenGL
// state as it found it.

#include "platform/Direct3D9.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Nimbo::Platform {

class IGlContext;
class D3DCore;

// OpenGL names whose owner went away; deleted by the device on its own thread.
class GlGarbage
{
public:
    void Add(unsigned texture, unsigned framebuffer);
    void Take(std::vector<unsigned>& textures, std::vector<unsigned>& framebuffers);

private:
    std::mutex m_mutex;
    std::vector<unsigned> m_textures, m_framebuffers;
};

// The memory copy of a texture: bytes of its own, set to one value, or pixels handed over whole.
class TextureBytes
{
public:
    void assign(std::size_t count, std::uint8_t value);
    // Takes the words as they are (count bytes, a multiple of 4); no copy is made.
    void Adopt(std::unique_ptr<std::uint32_t[]> words, std::size_t count);
    std::uint8_t* data() { return reinterpret_cast<std::uint8_t*>(m_words.get()); }
    const std::uint8_t* data() const { return reinterpret_cast<const std::uint8_t*>(m_words.get()); }
    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    std::uint8_t& operator[](std::size_t i) { return data()[i]; }
    void clear();

private:
    std::unique_ptr<std::uint32_t[]> m_words;
    std::size_t m_size = 0;
};

// What a device shares with the textures it made, for as long as any of them lives: the OpenGL names they leave
// behind, and the device itself while it lives. A texture whose memory copy was let go once OpenGL held its pixels
// gets them back through the device, on the device's own thread only.
struct CoreDeviceLink
{
    GlGarbage garbage;
    std::atomic<D3DCore*> device{nullptr};
    std::thread::id thread; // set when the device is created, before any texture can reach OpenGL
};

// One single-level texture. Managed and system-memory ones keep their bytes here; render targets live in
// OpenGL only. A managed texture lets its bytes go once they are uploaded and reads them back from OpenGL when
// it is locked again.
struct CoreTexture
{
    ~CoreTexture();
    bool IsRenderTarget() const { return (usage & D3D::USAGE_RENDERTARGET) != 0; }
    // Row bytes of the memory copy (block rows for DXT5).
    int Pitch() const;
    // Locks a rectangle of the memory copy, read back first where it was let go; false for render targets, for
    // DXT rectangles off the 4 x 4 grid, and when the copy cannot be read back.
    bool Lock(const RECT* rect, D3DLOCKED_RECT& locked);
    // Bytes of the memory copy in full (block rows for DXT5).
    std::size_t CopySize() const;

    unsigned width = 0, height = 0, format = 0, pool = 0, usage = 0;
    TextureBytes bytes;
    bool locked = false;
    bool dirty = true; // the memory copy changed since the last upload
    unsigned glName = 0, framebuffer = 0;
    int appliedMin = -1, appliedMag = -1, appliedU = -1, appliedV = -1;
    std::shared_ptr<CoreDeviceLink> link; // none for a texture that never reaches OpenGL

private:
    // Gets the memory copy back from OpenGL; false, with a line on standard error, where it cannot.
    bool ReadBack();
};

struct CoreSurface
{
    enum Kind
    {
        BackBuffer,
        TextureLevel,
        DepthStencil,
        Offscreen
    };
    bool Lock(const RECT* rect, D3DLOCKED_RECT& locked);
    bool Unlock();

    Kind kind = Offscreen;
    unsigned width = 0, height = 0, format = 0, pool = 0, usage = 0;
    std::shared_ptr<CoreTexture> texture; // TextureLevel
    std::vector<std::uint8_t> bytes;      // Offscreen
    bool locked = false;
};

// One client array of the OpenGL context as it was last set: where it points, its stride and components, and
// whether it is on.
struct ClientArray
{
    const void* pointer = nullptr;
    int stride = -1;
    int components = 0;
    bool enabled = false;
};

class D3DCore
{
public:
    static constexpr int kStages = 8;

    explicit D3DCore(std::unique_ptr<IGlContext> context);
    ~D3DCore();
    D3DCore(const D3DCore&) = delete;
    D3DCore& operator=(const D3DCore&) = delete;

    HRESULT Create(const D3DPRESENT_PARAMETERS& params);
    HRESULT Reset(const D3DPRESENT_PARAMETERS& params);
    HRESULT Present();
    HRESULT PresentKeeping(bool* kept);
    HRESULT PresentAgain();
    HRESULT BeginScene();
    HRESULT EndScene();
    HRESULT Clear(unsigned flags, D3DCOLOR colour, float z);
    HRESULT SetViewport(const D3DVIEWPORT9& viewport);
    HRESULT SetTransform(unsigned state, const D3DMATRIX& matrix);
    HRESULT SetRenderState(unsigned state, unsigned value);
    HRESULT SetStageState(unsigned stage, unsigned state, unsigned value);
    HRESULT SetSamplerState(unsigned stage, unsigned state, unsigned value);
    HRESULT SetTexture(unsigned stage, std::shared_ptr<CoreTexture> texture);
    HRESULT SetFVF(unsigned fvf);
    HRESULT DrawPrimitiveUP(unsigned type, unsigned count, const void* vertices, unsigned stride);
    HRESULT DrawIndexedPrimitiveUP(unsigned type, unsigned minIndex, unsigned vertexCount, unsigned count,
                                   const void* indices, unsigned indexFormat, const void* vertices, unsigned stride);
    void GetCaps(D3DCAPS9& caps) const;

    // A texture within this device's limits; none for a size, format or pool it cannot serve.
    std::shared_ptr<CoreTexture> NewTexture(unsigned width, unsigned height, unsigned usage, unsigned format,
                                            unsigned pool);
    // A managed A8R8G8B8 texture within this device's limits whose memory copy takes over these pixels (rows of
    // width words); none when it cannot serve the size, and then the pixels stay with the caller.
    std::shared_ptr<CoreTexture> NewTextureFromPixels(unsigned width, unsigned height,
                                                      std::unique_ptr<std::uint32_t[]>& pixels);
    // The record of a texture with its memory copy (render targets have none), unchecked.
    static std::shared_ptr<CoreTexture> MakeTexture(unsigned width, unsigned height, unsigned usage, unsigned format,
                                                    unsigned pool);
    // None for an empty size, or an offscreen surface of a format without 32-bit pixels.
    static std::shared_ptr<CoreSurface> NewSurface(CoreSurface::Kind kind, unsigned width, unsigned height,
                                                   unsigned format, unsigned pool);
    std::shared_ptr<CoreSurface> GetRenderTarget() const { return m_target; }
    HRESULT SetRenderTarget(const std::shared_ptr<CoreSurface>& surface);
    std::shared_ptr<CoreSurface> GetDepthStencil() const { return m_depth; }
    void SetDepthStencil(std::shared_ptr<CoreSurface> surface) { m_depth = std::move(surface); }
    HRESULT ReadRenderTarget(CoreSurface& target, CoreSurface& destination);
    // Before the first present: lends the context to a helper thread that makes a small A8R8G8B8 render target
    // standing in for the one the draws will sample and draws each kind once with no area onto the window
    // (sampling the stand-in where the kind takes a texture of its format), so that the driver has made what
    // those draws need (on a software rasteriser, its programs for them) by the time the caller draws. This
    // thread goes on without OpenGL until its next call that needs it. Later, nothing.
    HRESULT PrepareWindowDraws(const D3DDrawKind* kinds, unsigned count);

    static bool IsSupportedTextureFormat(unsigned format);

    // Reads the pixels of an uploaded texture back from OpenGL into a new memory copy; false on another thread
    // than the device's, or when OpenGL cannot give them.
    bool ReadTextureBack(CoreTexture& texture);

private:
    struct Entry;
    struct Applied
    {
        bool enabled = false;
        unsigned glName = 0;
        unsigned colourOp = 0, alphaOp = 0, colourArgs = 0, alphaArgs = 0;
    };
    struct Stage
    {
        unsigned colourOp = D3D::TOP_MODULATE, colourArg1 = D3D::TA_TEXTURE, colourArg2 = D3D::TA_CURRENT;
        unsigned alphaOp = D3D::TOP_SELECTARG1, alphaArg1 = D3D::TA_TEXTURE, alphaArg2 = D3D::TA_CURRENT;
        unsigned texCoordIndex = 0;
        unsigned minFilter = D3D::TEXF_POINT, magFilter = D3D::TEXF_POINT;
        unsigned addressU = D3D::TADDRESS_WRAP, addressV = D3D::TADDRESS_WRAP;
        std::shared_ptr<CoreTexture> texture;
    };

    // A stage or sampler state and the stage field that keeps it.
    struct StageField
    {
        unsigned state;
        unsigned Stage::*field;
    };
    HRESULT SetStageField(unsigned stage, unsigned state, unsigned value, const StageField* fields, std::size_t count);

    // True on the thread that created the device, with the context current there: a context lent to the helper
    // that makes a render target ahead is taken back first.
    bool OwnContext();
    // Lends the context to a helper thread that makes the render target's storage, and draws the kinds with it
    // (DrawWithoutArea), while this thread goes on without OpenGL until its next call that needs it.
    void MakeTargetAhead(std::shared_ptr<CoreTexture> texture, std::vector<D3DDrawKind> kinds = {});
    // The helper's draws of the announced kinds: OpenGL calls alone, with every state it changes put back, and
    // no member of the device touched but what stays fixed after Create.
    void DrawWithoutArea(const std::vector<D3DDrawKind>& kinds, const CoreTexture& target) const;
    bool EnsureTexture(CoreTexture& texture);
    // Uploads the memory copy, or makes a render target's cleared storage, on the thread the context is current on.
    bool UploadTexture(CoreTexture& texture);
    bool EnsureFramebuffer(CoreTexture& texture);
    // Gives the render target texture its frame buffer; false, with none kept, when it is incomplete.
    bool AttachFramebuffer(CoreTexture& texture);
    // Makes a render target's storage without pixels and clears all of it to transparent black through its frame
    // buffer; false when frame buffers cannot do that here.
    bool MakeClearedTarget(CoreTexture& texture);
    // Clears the viewport's part of a texture target straight in the texture; false where that cannot be done.
    bool ClearTargetTexture(D3DCOLOR colour, const int box[4]);
    void BindFramebuffer(unsigned name);
    // Binds the frame buffer of the current render target again (0 for the window's).
    void BindCurrentTarget();
    void ApplyViewport();
    void ApplyTransforms();
    void ApplyStages();
    void ApplyStageEnvironment(int unit, const Stage& stage);
    // The caller's hints for the next draw, taken (and so ended) by that draw.
    struct DrawHints
    {
        const D3DCOLOR* oneColour = nullptr; // every vertex's colour
        bool flat = false;                   // every vertex at depth 0
    };
    // Points the arrays at vertices [first, first + count) of the caller's memory and applies the states;
    // false when the stride is too small for the vertex format.
    bool BindVertices(const void* vertices, unsigned stride, std::size_t first, std::size_t count,
                      const DrawHints& hints);
    DrawHints TakeHints();
    // Whether the six vertices of two triangles make one rectangle over the whole viewport in one opaque colour
    // that replaces what lies beneath (no texture, no alpha test, no blending or blending by the colour's alpha):
    // such a fill leaves the pixels of a clear of the viewport, which is what it is turned into.
    bool FillsViewport(const void* vertices, unsigned stride, const DrawHints& hints, D3DCOLOR& colour) const;
    void ApplyBlend();
    void CollectGarbage();
    // The next draw binds each stage's texture again: a texture was bound or deleted outside the stages.
    void ForgetBoundTextures();
    void ActiveTexture(int unit);
    void ClientActiveTexture(int unit);

    std::unique_ptr<IGlContext> m_context;
    std::unique_ptr<Entry> m_entry;
    std::shared_ptr<CoreDeviceLink> m_link = std::make_shared<CoreDeviceLink>();
    D3DPRESENT_PARAMETERS m_params;
    bool m_created = false;
    bool m_inScene = false;
    int m_glUnits = 1;
    int m_maxTextureSize = 2048;
    std::shared_ptr<CoreSurface> m_backBuffer, m_target, m_depth;
    D3DVIEWPORT9 m_viewport;
    D3DMATRIX m_view, m_projection, m_world;
    bool m_transformsDirty = true;
    Stage m_stages[kStages];
    Applied m_applied[kStages];
    unsigned m_srcBlend = D3D::BLEND_ONE, m_destBlend = D3D::BLEND_ZERO;
    bool m_blending = false, m_alphaTest = false;
    unsigned m_alphaRef = 0, m_alphaFunc = D3D::CMP_ALWAYS, m_fillMode = D3D::FILL_SOLID;
    D3DCOLOR m_blendFactor = 0xFFFFFFFFu;
    unsigned m_fvf = 0;
    bool m_bgraArrays = false;
    // What the arrays and the current colour were last given: a draw from the same memory with the same format
    // leaves the driver's array state alone (a change of it costs the driver a look at every array again).
    ClientArray m_vertexPointer, m_colourPointer, m_texCoordPointers[kStages];
    bool m_currentColourKnown = false;
    D3DCOLOR m_currentColour = 0;
    int m_activeUnit = -1, m_clientUnit = -1;
    // The caller's word that the next draw's vertices all carry this colour, and that they all lie at depth 0.
    bool m_oneColourHint = false;
    D3DCOLOR m_hintColour = 0;
    bool m_flatHint = false;
    std::vector<std::uint8_t> m_colours;
    std::thread::id m_thread;
    // Whether a frame was presented yet, and the helper that holds the context while it makes a render target.
    bool m_presented = false;
    std::thread m_ahead;
};

} // namespace Nimbo::Platform
