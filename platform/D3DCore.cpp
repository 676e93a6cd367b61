/*
 * Carries out Direct3D 9 style calls through fixed-function OpenGL. Some setters only record a
 * value, others also pass it straight on, and a draw brings transforms, texture stages and arrays
 * up to date just before it is issued. Work that needs OpenGL first asks OwnContext, which refuses
 * foreign threads and waits for a helper thread that may hold the context. The device remembers
 * what OpenGL already holds to spare repeated calls, so code that changes such state behind those
 * records must restore it or make them forget. Textures reach the device through a shared link and
 * leave their OpenGL names there for later deletion.
 */
#include "platform/D3DCore.h"

#include "platform/GlContext.h"
#include "platform/Thread.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <system_error>
#include <utility>

namespace Nimbo::Platform {

// OpenGL functions looked up by name once the context is current. A null pointer means the driver
// did not offer the function, so code must test it, or rely on a caller that did, before calling.
struct D3DCore::Entry
{
    void(APIENTRY* activeTexture)(GLenum) = nullptr;
    void(APIENTRY* clientActiveTexture)(GLenum) = nullptr;
    void(APIENTRY* blendColor)(GLfloat, GLfloat, GLfloat, GLfloat) = nullptr;
    void(APIENTRY* genFramebuffers)(GLsizei, GLuint*) = nullptr;
    void(APIENTRY* deleteFramebuffers)(GLsizei, const GLuint*) = nullptr;
    void(APIENTRY* bindFramebuffer)(GLenum, GLuint) = nullptr;
    void(APIENTRY* framebufferTexture2D)(GLenum, GLenum, GLenum, GLuint, GLint) = nullptr;
    GLenum(APIENTRY* checkFramebufferStatus)(GLenum) = nullptr;
    void(APIENTRY* compressedTexImage2D)(GLenum, GLint, GLenum, GLsizei, GLsizei, GLint, GLsizei,
                                         const void*) = nullptr;
    void(APIENTRY* getCompressedTexImage)(GLenum, GLint, void*) = nullptr;
    void(APIENTRY* clearTexSubImage)(GLuint, GLint, GLint, GLint, GLint, GLsizei, GLsizei, GLsizei, GLenum, GLenum,
                                     const void*) = nullptr;
};

namespace {

template <class F> void Fetch(IGlContext& context, const char* name, F& out)
{
    // The context must be current by now, because on some platforms the addresses belong to it. An
    // address alone does not prove support everywhere: GLX may return one for a function the
    // driver lacks, so an optional function needs its extension checked as well.
    out = reinterpret_cast<F>(context.GetProcAddress(name));
}

// Whether the current context's extension list holds the name as a whole word.
bool HasGlExtension(const char* name)
{
    const char* list = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // OpenGL returns null here when it cannot answer, for example with no current context; that
    // counts as the extension being absent.
    if (!list)
        return false;
    const std::size_t length = std::strlen(name);
    // A hit inside a longer name must not end the search. Looking for GL_EXT_texture, the text
    // GL_EXT_texture3D matches first but is followed by a 3, so the loop goes on behind it. The
    // test for the start of the list comes before at[-1], which would otherwise read in front of
    // the string.
    for (const char* at = std::strstr(list, name); at; at = std::strstr(at + length, name)) {
        const bool starts = at == list || at[-1] == ' ';
        const bool ends = at[length] == ' ' || at[length] == '\0';
        if (starts && ends)
            return true;
    }
    return false;
}

GLenum GlBlend(unsigned blend)
{
    switch (blend) {
    case D3D::BLEND_ZERO:
        return GL_ZERO;
    case D3D::BLEND_ONE:
        return GL_ONE;
    case D3D::BLEND_SRCCOLOR:
        return GL_SRC_COLOR;
    case D3D::BLEND_INVSRCCOLOR:
        return GL_ONE_MINUS_SRC_COLOR;
    case D3D::BLEND_SRCALPHA:
        return GL_SRC_ALPHA;
    case D3D::BLEND_INVSRCALPHA:
        return GL_ONE_MINUS_SRC_ALPHA;
    case D3D::BLEND_DESTALPHA:
        return GL_DST_ALPHA;
    case D3D::BLEND_INVDESTALPHA:
        return GL_ONE_MINUS_DST_ALPHA;
    case D3D::BLEND_DESTCOLOR:
        return GL_DST_COLOR;
    case D3D::BLEND_INVDESTCOLOR:
        return GL_ONE_MINUS_DST_COLOR;
    case D3D::BLEND_BLENDFACTOR:
        return GL_CONSTANT_COLOR;
    case D3D::BLEND_INVBLENDFACTOR:
        return GL_ONE_MINUS_CONSTANT_COLOR;
    // A factor without a case here becomes GL_ONE, so glBlendFunc is still given a value it
    // accepts.
    default:
        return GL_ONE;
    }
}

GLenum GlCompare(unsigned compare)
{
    // The table follows the order of the Direct3D values, which start at 1: less-or-equal is 4 and
    // reads table[3], GL_LEQUAL. Values outside the range, 0 included, become GL_ALWAYS, so that
    // an unknown test lets the pixel through and does not index past the table.
    static const GLenum table[] = {GL_NEVER,   GL_LESS,     GL_EQUAL,  GL_LEQUAL,
                                   GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return compare >= D3D::CMP_NEVER && compare <= D3D::CMP_ALWAYS ? table[compare - 1] : GL_ALWAYS;
}

// The source of a stage argument: the stage's texture, or what the stages before it produced. On the first unit
// the previous result is the fragment's own colour; named so rather than as the primary colour, the driver builds
// a program for the same result that costs less per vertex (so measured on llvmpipe).
GLenum GlSource(unsigned arg)
{
    // The low four bits name the source; higher bits, where Direct3D keeps its argument modifiers,
    // take no part in the choice. The diffuse colour, like other sources without a case, ends up
    // as the primary colour.
    switch (arg & 0xF) {
    case D3D::TA_TEXTURE:
        return GL_TEXTURE;
    case D3D::TA_CURRENT:
        return GL_PREVIOUS;
    default:
        return GL_PRIMARY_COLOR;
    }
}

// Sets one channel group (colour or alpha) of a combine environment from a Direct3D operation.
void CombineChannel(bool alpha, unsigned op, unsigned arg1, unsigned arg2)
{
    // Modulate is the starting point, so it covers the modulate operation and any operation
    // without a case below. The settings go to whichever texture unit is active, so the caller
    // must have selected the unit first.
    GLenum mode = GL_MODULATE;
    GLenum first = GlSource(arg1), second = GlSource(arg2);
    switch (op) {
    case D3D::TOP_SELECTARG1:
        mode = GL_REPLACE;
        break;
    case D3D::TOP_SELECTARG2:
        mode = GL_REPLACE;
        // GL_REPLACE reads source 0 alone, so choosing the second argument means moving it into
        // the first place.
        first = second;
        break;
    case D3D::TOP_ADD:
        mode = GL_ADD;
        break;
    case D3D::TOP_SUBTRACT:
        mode = GL_SUBTRACT;
        break;
    default:
        break;
    }
    glTexEnvi(GL_TEXTURE_ENV, alpha ? GL_COMBINE_ALPHA : GL_COMBINE_RGB, GLint(mode));
    glTexEnvi(GL_TEXTURE_ENV, alpha ? GL_SOURCE0_ALPHA : GL_SOURCE0_RGB, GLint(first));
    // The colour group takes the colour of its sources and the alpha group their alpha; OpenGL
    // accepts no colour operand for the alpha group.
    glTexEnvi(GL_TEXTURE_ENV, alpha ? GL_OPERAND0_ALPHA : GL_OPERAND0_RGB, alpha ? GL_SRC_ALPHA : GL_SRC_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, alpha ? GL_SOURCE1_ALPHA : GL_SOURCE1_RGB, GLint(second));
    glTexEnvi(GL_TEXTURE_ENV, alpha ? GL_OPERAND1_ALPHA : GL_OPERAND1_RGB, alpha ? GL_SRC_ALPHA : GL_SRC_COLOR);
}

int BytesPerPixel(unsigned format)
{
    // Zero marks a format that has no whole bytes per pixel here. DXT5 is one of them, since it is
    // stored in blocks, and NewSurface uses the answer to refuse formats for offscreen surfaces.
    return format == D3D::FMT_A8R8G8B8 || format == D3D::FMT_X8R8G8B8 ? 4 : 0;
}

// The rectangle a lock covers, the whole surface for none; false when it is empty or reaches outside.
bool LockArea(const RECT* rect, unsigned width, unsigned height, RECT& area)
{
    // Right and bottom lie one past the last pixel. On a 64 x 64 surface {0, 0, 64, 64} is the
    // whole of it and passes, while {10, 10, 10, 20} has no width and fails.
    area = rect ? *rect : RECT{0, 0, int(width), int(height)};
    return area.left >= 0 && area.top >= 0 && area.right <= int(width) && area.bottom <= int(height) &&
           area.left < area.right && area.top < area.bottom;
}

} // namespace

// Takes over names from a texture that is going away, which can happen on any thread; the mutex
// guards the lists against the device emptying them meanwhile. Zero means that no OpenGL object
// was made, so it is not stored.
void GlGarbage::Add(unsigned texture, unsigned framebuffer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (texture)
        m_textures.push_back(texture);
    if (framebuffer)
        m_framebuffers.push_back(framebuffer);
}

// Hands over both lists by swapping, so the lock is held briefly and the OpenGL deletion runs
// outside it. The caller's vectors must come in empty, because whatever they hold is left in the
// lists.
void GlGarbage::Take(std::vector<unsigned>& textures, std::vector<unsigned>& framebuffers)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    textures.swap(m_textures);
    framebuffers.swap(m_framebuffers);
}

// Makes no OpenGL call, because the last owner may let go on a thread where the context is not
// current. The names go to the link, which the texture keeps alive itself, and the device deletes
// them in CollectGarbage.
CoreTexture::~CoreTexture()
{
    if (link)
        link->garbage.Add(glName, framebuffer);
}

// Bytes from one row to the next; for DXT5 a row is a row of 4 x 4 blocks of 16 bytes each. A
// width of 10 needs (10 + 3) / 4 = 3 blocks, so 48 bytes, where a 32-bit format needs 40.
int CoreTexture::Pitch() const
{
    if (format == D3D::FMT_DXT5)
        return int(std::max(1u, (width + 3) / 4) * 16);
    return int(width) * BytesPerPixel(format);
}

// Multiplies the pitch by pixel rows, or by block rows for DXT5. A 10 x 10 texture takes 48 * 3 =
// 144 bytes as DXT5 and 40 * 10 = 400 in a 32-bit format.
std::size_t CoreTexture::CopySize() const
{
    return std::size_t(Pitch()) * (format == D3D::FMT_DXT5 ? (height + 3) / 4 : height);
}

// Fetches the pixels from OpenGL into the system copy again, for a lock after the copy was let go.
// The device is asked only on its own thread, where its context can be current; otherwise the lock
// fails and the reason is printed.
bool CoreTexture::ReadBack()
{
    D3DCore* device = link && link->thread == std::this_thread::get_id() ? link->device.load() : nullptr;
    if (device && device->ReadTextureBack(*this))
        return true;
    const char* why = !link || !link->device.load()                ? "its device is gone"
                      : link->thread != std::this_thread::get_id() ? "this is not its device's thread"
                                                                   : "OpenGL refused";
    std::fprintf(stderr, "texture %u x %u (format %u): its pixels cannot be read back (%s); the lock fails\n", width,
                 height, format, why);
    return false;
}

// Gives the caller a pointer into the system copy and allows one lock at a time. Render targets
// are refused, since their pixels exist in OpenGL alone. Nothing is uploaded here: Unlock marks
// the texture dirty and the next use sends it.
bool CoreTexture::Lock(const RECT* rect, D3DLOCKED_RECT& out)
{
    if (IsRenderTarget() || locked)
        return false;
    // A copy let go after its upload is read back whatever the lock's flags: a discarding lock of a part still
    // keeps the rest of the texture.
    if (bytes.empty() && (!glName || !ReadBack()))
        return false;
    RECT r;
    if (!LockArea(rect, width, height, r))
        return false;
    const int pitch = Pitch();
    size_t offset = 0;
    if (format == D3D::FMT_DXT5) {
        // A compressed block cannot be split, so the area must start on a block boundary. In a 64
        // pixel wide texture, left 8 and top 4 give 1 * 256 + 2 * 16 = 288 bytes from the start.
        if (r.left % 4 || r.top % 4)
            return false;
        offset = size_t(r.top / 4) * pitch + size_t(r.left / 4) * 16;
    } else {
        offset = size_t(r.top) * pitch + size_t(r.left) * 4;
    }
    out.Pitch = pitch;
    out.pBits = bytes.data() + offset;
    // The flag also protects the pointer just handed out: UploadTexture keeps the copy of a locked
    // texture instead of freeing it.
    locked = true;
    return true;
}

// A texture level passes the lock on to its texture, so that locking through the surface and
// through the texture exclude each other. Otherwise only an offscreen surface has bytes of its own
// to lock; the back buffer and the depth surface fail.
bool CoreSurface::Lock(const RECT* rect, D3DLOCKED_RECT& out)
{
    if (kind == TextureLevel)
        return texture && texture->Lock(rect, out);
    if (kind != Offscreen || locked || bytes.empty())
        return false;
    RECT r;
    if (!LockArea(rect, width, height, r))
        return false;
    out.Pitch = int(width) * 4;
    // Rows follow each other without padding. With a width of 100, left 3 and top 2 start at 2 *
    // 400 + 3 * 4 = 812 bytes.
    out.pBits = bytes.data() + size_t(r.top) * out.Pitch + size_t(r.left) * 4;
    locked = true;
    return true;
}

bool CoreSurface::Unlock()
{
    CoreTexture* owner = kind == TextureLevel ? texture.get() : nullptr;
    // The reference picks the flag that Lock set, the texture's for a level and the surface's own
    // otherwise, so the code below serves both. Unlocking what is not locked fails.
    bool& flag = owner ? owner->locked : locked;
    if (!flag)
        return false;
    flag = false;
    // Marks the pixels as changed whether or not the caller wrote any, which makes EnsureTexture
    // upload them before the next draw that samples them.
    if (owner)
        owner->dirty = true;
    return true;
}

// Takes over the given context, or makes an SDL one when there is none. No OpenGL call happens
// here; the window and the context are set up in Create.
D3DCore::D3DCore(std::unique_ptr<IGlContext> context)
    : m_context(context ? std::move(context) : std::make_unique<SdlGlContext>()), m_entry(std::make_unique<Entry>())
{
    // Textures hold the link and not the device, so they can outlive it. The pointer in the link
    // tells them whether the device is still there.
    m_link->device = this;
    for (D3DMATRIX* m : {&m_view, &m_projection, &m_world})
        for (int i = 0; i < 4; ++i)
            m->m[i][i] = 1.0f;
}

// The order matters. The link is cleared first, so textures that live on stop asking for the
// device; then the helper is joined, because it uses this object and the context. Textures are let
// go before the garbage is collected, so that their names are among those deleted, and the context
// goes last.
D3DCore::~D3DCore()
{
    m_link->device = nullptr;
    if (m_ahead.joinable())
        m_ahead.join();
    if (!m_created)
        return;
    for (Stage& stage : m_stages)
        stage.texture.reset();
    m_target.reset();
    // Deleting names needs the current context. If it cannot be had, the step is left out and the
    // context is destroyed anyway.
    if (m_context->MakeCurrent())
        CollectGarbage();
    m_context->Destroy();
}

// The gate in front of OpenGL work: it fails before Create and on any thread but the one that
// created the device. When a helper thread was started, it waits for it and takes the context
// back, so the caller may call OpenGL as soon as this returns true.
bool D3DCore::OwnContext()
{
    if (!m_created || std::this_thread::get_id() != m_thread)
        return false;
    if (!m_ahead.joinable())
        return true;
    // The join must come before the context is taken: a context is current on one thread at a
    // time, and the helper gives it up before it ends. The join also makes what the helper wrote
    // into the texture and the device visible here.
    m_ahead.join();
    return m_context->MakeCurrent();
}

// Uploads a texture on a helper thread, then runs the given kinds of draw if there are any. The
// context belongs to the helper until OwnContext joins it, so the next call that needs OpenGL
// waits for whatever is left of the work.
void D3DCore::MakeTargetAhead(std::shared_ptr<CoreTexture> texture, std::vector<D3DDrawKind> kinds)
{
    // Besides checking the thread, this joins an earlier helper. Without that, assigning a new
    // thread to m_ahead while the old one is joinable would end the program.
    if (!OwnContext())
        return;
    auto make = [this, texture = std::move(texture), kinds = std::move(kinds)] {
        // Calls UploadTexture directly because EnsureTexture would go through OwnContext, which
        // refuses the helper's thread. The captured shared pointer keeps the texture alive until
        // the work is done, even if the caller drops its own.
        UploadTexture(*texture);
        // The clear goes to the driver's own threads now rather than with the first frame.
        glFlush();
        if (!kinds.empty() && texture->framebuffer) {
            DrawWithoutArea(kinds, *texture);
            glFlush();
        }
    };
    // The context must be let go here before the helper can make it current there.
    m_context->ReleaseCurrent();
    try {
        // The work is copied into the thread, so that it is still here when no thread could be made.
        m_ahead = std::thread([this, make] {
            if (m_context->MakeCurrent()) {
                make();
                m_context->ReleaseCurrent();
            }
            ReleaseThreadLocalState();
        });
    } catch (const std::system_error&) {
        // No helper thread to be had: the context comes back, and the target is made here instead.
        if (m_context->MakeCurrent())
            make();
    }
}

// Has the driver meet the coming kinds of draw before the first frame. The thread is checked
// directly and not through OwnContext, so a call with nothing to do returns without waiting for a
// running helper. Once a frame was presented, or with no kinds, it succeeds and does nothing.
HRESULT D3DCore::PrepareWindowDraws(const D3DDrawKind* kinds, unsigned count)
{
    if (!m_created || std::this_thread::get_id() != m_thread || (count && !kinds))
        return D3D::ERR_INVALIDCALL;
    if (m_presented || count == 0)
        return D3D::OK;
    // A small target stands in for the one the draws will sample: the driver prepares by formats and states, and
    // render targets are made with sides that are powers of two, like this one. It goes with the helper.
    constexpr unsigned kStandInSide = 64;
    std::shared_ptr<CoreTexture> standIn =
        MakeTexture(kStandInSide, kStandInSide, D3D::USAGE_RENDERTARGET, D3D::FMT_A8R8G8B8, D3D::POOL_DEFAULT);
    standIn->link = m_link;
    MakeTargetAhead(std::move(standIn), std::vector<D3DDrawKind>(kinds, kinds + count));
    return D3D::OK;
}

// Issues one invisible triangle for each usable kind, on the window's frame buffer. It runs on the
// helper thread, so it may touch only device members that the owning thread leaves alone until it
// has joined.
void D3DCore::DrawWithoutArea(const std::vector<D3DDrawKind>& kinds, const CoreTexture& target) const
{
    const Entry& entry = *m_entry;
    if (!entry.bindFramebuffer)
        return;
    // Each state is set as the device's own draws set it (ApplyStages, BindVertices), so that the driver sees the
    // same kinds of draw; the device's records of what OpenGL holds stay true because all of it is put back.
    GLint framebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &framebuffer);
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    entry.bindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
    // Unit 0 is selected by raw calls, not through ActiveTexture, because the attribute pops at
    // the end bring back the former units; the device's remembered unit numbers would otherwise be
    // wrong afterwards.
    if (entry.activeTexture && entry.clientActiveTexture) {
        entry.activeTexture(GL_TEXTURE0);
        entry.clientActiveTexture(GL_TEXTURE0);
    }
    std::vector<std::uint8_t> vertices, colours(3 * 4, 0xFF);
    for (const D3DDrawKind& kind : kinds) {
        const bool diffuse = (kind.fvf & D3D::FVF_DIFFUSE) != 0;
        const bool texCoords = (kind.fvf & D3D::FVF_TEX1) != 0;
        // Position takes 12 bytes, a colour 4 and texture coordinates 8, so a vertex with all of
        // them needs a stride of at least 24. A smaller stride would let the arrays read past the
        // three vertices made below.
        if (!(kind.fvf & D3D::FVF_XYZ) || kind.stride < 12 + (diffuse ? 4u : 0u) + (texCoords ? 8u : 0u))
            continue;
        // A format of 0 stands for a draw without a texture. Any other format can be tried only
        // when it is the target's own, since the target is the one texture at hand.
        if (kind.textureFormat && kind.textureFormat != target.format)
            continue;
        // A first stage with a disabled colour operation samples nothing, even with a texture set,
        // just as the chain in ApplyStages ends there.
        const bool sampling = kind.textureFormat && kind.colourOp != D3D::TOP_DISABLE;
        kind.blend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
        glBlendFunc(GlBlend(kind.srcBlend), GlBlend(kind.destBlend));
        if (sampling) {
            glEnable(GL_TEXTURE_2D);
            glBindTexture(GL_TEXTURE_2D, target.glName);
            const GLint minFilter = kind.minFilter == D3D::TEXF_LINEAR ? GL_LINEAR : GL_NEAREST;
            const GLint magFilter = kind.magFilter == D3D::TEXF_LINEAR ? GL_LINEAR : GL_NEAREST;
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S,
                            kind.addressU == D3D::TADDRESS_WRAP ? GL_REPEAT : GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T,
                            kind.addressV == D3D::TADDRESS_WRAP ? GL_REPEAT : GL_CLAMP_TO_EDGE);
            CombineChannel(false, kind.colourOp, kind.colourArg1, kind.colourArg2);
            CombineChannel(true, kind.alphaOp == D3D::TOP_DISABLE ? D3D::TOP_SELECTARG1 : kind.alphaOp, kind.alphaArg1,
                           kind.alphaArg2);
        } else {
            glDisable(GL_TEXTURE_2D);
        }
        // Three vertices at one point: a triangle that covers no pixel.
        vertices.assign(std::size_t(kind.stride) * 3, 0);
        const std::uint8_t* base = vertices.data();
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(kind.flat ? 2 : 3, GL_FLOAT, GLsizei(kind.stride), base);
        // A kind announced with one colour is drawn with the array off, as BindVertices does it.
        // With the array on, the colours come from the zeroed vertices or, without BGRA support,
        // from the separate white ones.
        if (diffuse && !kind.oneColour) {
            glEnableClientState(GL_COLOR_ARRAY);
            if (m_bgraArrays)
                glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, GLsizei(kind.stride), base + 12);
            else
                glColorPointer(4, GL_UNSIGNED_BYTE, 0, colours.data());
        } else {
            glDisableClientState(GL_COLOR_ARRAY);
            glColor4ub(0xFF, 0xFF, 0xFF, 0xFF);
        }
        if (sampling && texCoords) {
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            glTexCoordPointer(2, GL_FLOAT, GLsizei(kind.stride), base + 12 + (diffuse ? 4 : 0));
        } else {
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        }
        glDrawArrays(GL_TRIANGLES, 0, 3);
    }
    // The frame buffer first: the draw buffers put back below belong to it.
    entry.bindFramebuffer(GL_FRAMEBUFFER_EXT, GLuint(framebuffer));
    glPopClientAttrib();
    glPopAttrib();
}

bool D3DCore::IsSupportedTextureFormat(unsigned format)
{
    return format == D3D::FMT_A8R8G8B8 || format == D3D::FMT_X8R8G8B8 || format == D3D::FMT_DXT5;
}

// Makes the context, finds out what the driver can do and sets the state that stays fixed from
// then on, leaving the rest to Reset. It works once per device, and the thread that calls it
// becomes the one thread allowed to use it. When the context cannot be made, m_created stays
// false.
HRESULT D3DCore::Create(const D3DPRESENT_PARAMETERS& params)
{
    if (m_created || !params.hDeviceWindow)
        return D3D::ERR_INVALIDCALL;
    if (!m_context->Create(params.hDeviceWindow) || !m_context->MakeCurrent())
        return D3D::ERR_NOTAVAILABLE;
    // Both the flag and the thread must be set before Reset below, whose OwnContext check would
    // fail without them. The link gets the thread too, so that a texture can compare it in
    // ReadBack.
    m_created = true;
    m_thread = std::this_thread::get_id();
    m_link->thread = m_thread;
    IGlContext& c = *m_context;
    Entry& e = *m_entry;
    Fetch(c, "glActiveTexture", e.activeTexture);
    Fetch(c, "glClientActiveTexture", e.clientActiveTexture);
    Fetch(c, "glBlendColor", e.blendColor);
    Fetch(c, "glGenFramebuffersEXT", e.genFramebuffers);
    Fetch(c, "glDeleteFramebuffersEXT", e.deleteFramebuffers);
    Fetch(c, "glBindFramebufferEXT", e.bindFramebuffer);
    Fetch(c, "glFramebufferTexture2DEXT", e.framebufferTexture2D);
    Fetch(c, "glCheckFramebufferStatusEXT", e.checkFramebufferStatus);
    Fetch(c, "glCompressedTexImage2D", e.compressedTexImage2D);
    Fetch(c, "glGetCompressedTexImage", e.getCompressedTexImage);
    // A clear straight in a texture target spares the driver a drawn clear of the viewport's part.
    if (HasGlExtension("GL_ARB_clear_texture"))
        Fetch(c, "glClearTexSubImage", e.clearTexSubImage);
    GLint units = 1, maxSize = 0;
    // Without the functions to switch units, just one unit can be reached, so the count stays 1
    // whatever the driver has.
    if (e.activeTexture && e.clientActiveTexture)
        glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    // At least one unit, and at most kStages, because the unit number indexes m_stages and
    // m_applied.
    m_glUnits = std::clamp(int(units), 1, kStages);
    m_maxTextureSize = maxSize > 0 ? int(maxSize) : 2048;
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    // The records must agree with the two calls above; otherwise EnableArray would take an array
    // for off and skip the call that turns it off or on.
    m_vertexPointer.enabled = m_colourPointer.enabled = true;
    m_bgraArrays = HasGlExtension("GL_ARB_vertex_array_bgra") || HasGlExtension("GL_EXT_vertex_array_bgra");
    // Combine mode is set once on each unit and stays; CombineChannel changes only the operations
    // and arguments inside it.
    for (int unit = 0; unit < m_glUnits; ++unit) {
        ActiveTexture(unit);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    }
    ActiveTexture(0);
    return Reset(params);
}

// Sets up the surfaces and swap interval for new parameters; Create ends with it too. The back
// buffer record stands for the window and holds no pixels. Textures are taken off the stages and
// an open scene is forgotten, but blending, filters and the other states keep their values.
HRESULT D3DCore::Reset(const D3DPRESENT_PARAMETERS& params)
{
    if (!OwnContext())
        return D3D::ERR_INVALIDCALL;
    m_params = params;
    // An interval of 0 swaps without waiting for the display; any other Direct3D interval becomes
    // a wait of one refresh.
    m_context->SetSwapInterval(params.PresentationInterval == D3D::PRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
    m_backBuffer = NewSurface(CoreSurface::BackBuffer, params.BackBufferWidth, params.BackBufferHeight,
                              params.BackBufferFormat, D3D::POOL_DEFAULT);
    m_depth = params.EnableAutoDepthStencil
                  ? NewSurface(CoreSurface::DepthStencil, params.BackBufferWidth, params.BackBufferHeight,
                               params.AutoDepthStencilFormat, D3D::POOL_DEFAULT)
                  : nullptr;
    for (Stage& stage : m_stages)
        stage.texture.reset();
    m_inScene = false;
    // With a zero width or height NewSurface gave no back buffer, and this call then reports the
    // failure.
    return SetRenderTarget(m_backBuffer);
}

// Shows the frame and is refused inside a scene. From the first present on, new render targets are
// no longer made ahead on a helper thread. The context is current here, which makes it a good
// moment to delete the names of textures that are gone.
HRESULT D3DCore::Present()
{
    if (!OwnContext() || m_inScene)
        return D3D::ERR_INVALIDCALL;
    m_context->SwapBuffers();
    m_presented = true;
    CollectGarbage();
    return D3D::OK;
}

HRESULT D3DCore::PresentKeeping(bool* kept)
{
    if (!OwnContext() || m_inScene)
        return D3D::ERR_INVALIDCALL;
    const bool wasKept = m_context->SwapBuffersKeeping();
    m_presented = true;
    // The caller may pass null when it does not care whether the picture was kept.
    if (kept)
        *kept = wasKept;
    CollectGarbage();
    return D3D::OK;
}

HRESULT D3DCore::PresentAgain()
{
    if (!OwnContext() || m_inScene)
        return D3D::ERR_INVALIDCALL;
    if (!m_context->PresentAgain())
        return D3D::ERR_NOTAVAILABLE;
    CollectGarbage();
    return D3D::OK;
}

HRESULT D3DCore::BeginScene()
{
    if (!OwnContext() || m_inScene)
        return D3D::ERR_INVALIDCALL;
    m_inScene = true;
    CollectGarbage();
    return D3D::OK;
}

HRESULT D3DCore::EndScene()
{
    if (!OwnContext() || !m_inScene)
        return D3D::ERR_INVALIDCALL;
    m_inScene = false;
    // Sends the queued commands on their way without waiting for them to finish.
    glFlush();
    return D3D::OK;
}

// Clears the chosen buffers within the viewport. Colour alone on a texture target takes the direct
// route of ClearTargetTexture where the driver has it; everything else is a scissored glClear.
HRESULT D3DCore::Clear(unsigned flags, D3DCOLOR colour, float z)
{
    if (!OwnContext())
        return D3D::ERR_INVALIDCALL;
    GLbitfield mask = 0;
    if (flags & D3D::CLEAR_TARGET) {
        // The colour is a 0xAARRGGBB word: 0x80FF0000 gives red 1.0, green and blue 0.0 and alpha
        // 128 / 255, about 0.5.
        glClearColor(float((colour >> 16) & 0xFF) / 255.0f, float((colour >> 8) & 0xFF) / 255.0f,
                     float(colour & 0xFF) / 255.0f, float(colour >> 24) / 255.0f);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & D3D::CLEAR_ZBUFFER) {
        glClearDepth(z);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (flags & D3D::CLEAR_STENCIL)
        mask |= GL_STENCIL_BUFFER_BIT;
    // A clear covers the viewport only, as on Direct3D.
    GLint box[4];
    glGetIntegerv(GL_VIEWPORT, box);
    if (mask == GL_COLOR_BUFFER_BIT) {
        const int area[4] = {int(box[0]), int(box[1]), int(box[2]), int(box[3])};
        if (ClearTargetTexture(colour, area))
            return D3D::OK;
    }
    // glClear ignores the viewport but respects the scissor, so the viewport's box is lent to the
    // scissor. It must be off again afterwards, since draws and MakeClearedTarget count on that.
    glEnable(GL_SCISSOR_TEST);
    glScissor(box[0], box[1], box[2], box[3]);
    glClear(mask);
    glDisable(GL_SCISSOR_TEST);
    return D3D::OK;
}

HRESULT D3DCore::SetViewport(const D3DVIEWPORT9& viewport)
{
    if (!OwnContext())
        return D3D::ERR_INVALIDCALL;
    m_viewport = viewport;
    ApplyViewport();
    return D3D::OK;
}

void D3DCore::ApplyViewport()
{
    const bool offscreen = m_target && m_target->kind == CoreSurface::TextureLevel;
    int targetHeight = m_target ? int(m_target->height) : 0;
    // The window's rows are counted from its real bottom, which a resize moves away from the back-buffer size.
    if (!offscreen) {
        int drawableWidth = 0, drawableHeight = 0;
        if (SDL_Window* window = SDL_GetWindowFromID(m_params.hDeviceWindow))
            SDL_GL_GetDrawableSize(window, &drawableWidth, &drawableHeight);
        // Without a window or a known drawable size, the target's own height is used.
        if (drawableHeight > 0)
            targetHeight = drawableHeight;
    }
    // Texture targets keep their top row first, like Direct3D's surfaces; the window counts rows from the bottom.
    const int y = offscreen ? int(m_viewport.Y) : targetHeight - int(m_viewport.Y + m_viewport.Height);
    // In a window 600 rows high, a viewport with Y 0 and height 100 starts at 600 - 100 = 500 for
    // OpenGL; on a texture target it starts at 0.
    glViewport(int(m_viewport.X), y, int(m_viewport.Width), int(m_viewport.Height));
    glDepthRange(m_viewport.MinZ, m_viewport.MaxZ);
    // The correction in ApplyTransforms depends on the viewport's size and on the kind of target,
    // so it has to be worked out again even when no matrix changed.
    m_transformsDirty = true;
}

// Only records the matrix and calls no OpenGL, so it neither checks the thread nor waits for the
// helper. However many matrices change between two draws, they are loaded once by ApplyTransforms.
HRESULT D3DCore::SetTransform(unsigned state, const D3DMATRIX& matrix)
{
    switch (state) {
    case D3D::TS_VIEW:
        m_view = matrix;
        break;
    case D3D::TS_PROJECTION:
        m_projection = matrix;
        break;
    case D3D::TS_WORLD:
        m_world = matrix;
        break;
    default:
        return D3D::ERR_INVALIDCALL;
    }
    m_transformsDirty = true;
    return D3D::OK;
}

void D3DCore::ApplyTransforms()
{
    if (!m_transformsDirty)
        return;
    m_transformsDirty = false;
    const bool offscreen = m_target && m_target->kind == CoreSurface::TextureLevel;
    // A side of 0 is raised to 1 to avoid dividing by zero below.
    const float w = float(std::max(1u, m_viewport.Width)), h = float(std::max(1u, m_viewport.Height));
    // Direct3D samples pixel centres at whole coordinates and maps depth 0..1; OpenGL at half coordinates and
    // -1..1. Texture targets are drawn upside down so that their first row is the top one.
    const float flip = offscreen ? -1.0f : 1.0f;
    // Written column by column, as OpenGL reads it. A viewport 800 wide spans 2 units, so 1 / 800
    // is half a pixel, added to x; y gets half a pixel in the target's downward direction. Depth
    // becomes 2 * z - w, which takes 0 to -1 and w to w.
    const GLfloat fix[16] = {1, 0, 0, 0, 0, flip, 0, 0, 0, 0, 2, 0, 1.0f / w, -flip / h, -1, 1};
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(fix);
    // Direct3D multiplies row vectors and stores rows, OpenGL multiplies column vectors and stores
    // columns, so the sixteen numbers lie in memory the same way and need no transposing. A vertex
    // goes through world, view, projection and last the correction.
    glMultMatrixf(&m_projection.m[0][0]);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(&m_view.m[0][0]);
    glMultMatrixf(&m_world.m[0][0]);
}

HRESULT D3DCore::SetRenderState(unsigned state, unsigned value)
{
    if (!OwnContext())
        return D3D::ERR_INVALIDCALL;
    switch (state) {
    case D3D::RS_FILLMODE:
        // Kept besides being sent on, because FillsViewport must know that triangles are drawn
        // filled.
        m_fillMode = value;
        glPolygonMode(GL_FRONT_AND_BACK, value == D3D::FILL_POINT       ? GL_POINT
                                         : value == D3D::FILL_WIREFRAME ? GL_LINE
                                                                        : GL_FILL);
        break;
    case D3D::RS_ALPHATESTENABLE:
        m_alphaTest = value != 0;
        m_alphaTest ? glEnable(GL_ALPHA_TEST) : glDisable(GL_ALPHA_TEST);
        break;
    case D3D::RS_ALPHAREF:
        m_alphaRef = value & 0xFF;
        // OpenGL takes the test and its reference in one call while Direct3D sets them apart, so
        // either change sends both. The reference 128 becomes 128 / 255, about 0.502.
        glAlphaFunc(GlCompare(m_alphaFunc), float(m_alphaRef) / 255.0f);
        break;
    case D3D::RS_ALPHAFUNC:
        m_alphaFunc = value;
        glAlphaFunc(GlCompare(m_alphaFunc), float(m_alphaRef) / 255.0f);
        break;
    case D3D::RS_SRCBLEND:
        m_srcBlend = value;
        ApplyBlend();
        break;
    case D3D::RS_DESTBLEND:
        m_destBlend = value;
        ApplyBlend();
        break;
    case D3D::RS_ALPHABLENDENABLE:
        m_blending = value != 0;
        m_blending ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
        break;
    case D3D::RS_BLENDFACTOR:
        m_blendFactor = value;
        if (m_entry->blendColor)
            m_entry->blendColor(float((value >> 16) & 0xFF) / 255.0f, float((value >> 8) & 0xFF) / 255.0f,
                                float(value & 0xFF) / 255.0f, float(value >> 24) / 255.0f);
        break;
    case D3D::RS_CULLMODE:
        if (value == D3D::CULL_NONE)
            glDisable(GL_CULL_FACE);
        break;
    case D3D::RS_ONECOLOURHINT:
        // Not a Direct3D state but a word from the caller that the vertices of the next draw share
        // this colour. TakeHints clears it with that draw.
        m_oneColourHint = true;
        m_hintColour = value;
        break;
    case D3D::RS_FLATHINT:
        m_flatHint = value != 0;
        break;
    default:
        // Lighting, depth and the rest have no effect on the unlit, flat drawing this layer serves.
        break;
    }
    return D3D::OK;
}

void D3DCore::ApplyBlend()
{
    glBlendFunc(GlBlend(m_srcBlend), GlBlend(m_destBlend));
}

HRESULT D3DCore::SetStageState(unsigned stage, unsigned state, unsigned value)
{
    // Each entry pairs a Direct3D state with the Stage member that holds it, so a further state
    // needs just another row here.
    static const StageField fields[] = {
        {D3D::TSS_COLOROP, &Stage::colourOp},           {D3D::TSS_COLORARG1, &Stage::colourArg1},
        {D3D::TSS_COLORARG2, &Stage::colourArg2},       {D3D::TSS_ALPHAOP, &Stage::alphaOp},
        {D3D::TSS_ALPHAARG1, &Stage::alphaArg1},        {D3D::TSS_ALPHAARG2, &Stage::alphaArg2},
        {D3D::TSS_TEXCOORDINDEX, &Stage::texCoordIndex}};
    return SetStageField(stage, state, value, fields, std::size(fields));
}

HRESULT D3DCore::SetSamplerState(unsigned stage, unsigned state, unsigned value)
{
    static const StageField fields[] = {{D3D::SAMP_MINFILTER, &Stage::minFilter},
                                        {D3D::SAMP_MAGFILTER, &Stage::magFilter},
                                        {D3D::SAMP_ADDRESSU, &Stage::addressU},
                                        {D3D::SAMP_ADDRESSV, &Stage::addressV}};
    return SetStageField(stage, state, value, fields, std::size(fields));
}

// Stores the value in the stage's record; ApplyStages compares it with what OpenGL holds at the
// next draw. An unknown state succeeds without effect, while a stage number from kStages on is
// refused. Stages beyond m_glUnits are recorded but not drawn with.
HRESULT D3DCore::SetStageField(unsigned stage, unsigned state, unsigned value, const StageField* fields,
                               std::size_t count)
{
    if (stage >= unsigned(kStages))
        return D3D::ERR_INVALIDCALL;
    // States without a field have no effect on the drawing this layer serves.
    for (std::size_t i = 0; i < count; ++i)
        if (fields[i].state == state)
            m_stages[stage].*fields[i].field = value;
    return D3D::OK;
}

// Shares ownership of the texture, so it lives at least until it is replaced here or Reset empties
// the stages; null takes it off. Uploading and binding wait for ApplyStages.
HRESULT D3DCore::SetTexture(unsigned stage, std::shared_ptr<CoreTexture> texture)
{
    if (stage >= unsigned(kStages))
        return D3D::ERR_INVALIDCALL;
    m_stages[stage].texture = std::move(texture);
    return D3D::OK;
}

HRESULT D3DCore::SetFVF(unsigned fvf)
{
    m_fvf = fvf;
    return D3D::OK;
}

std::shared_ptr<CoreTexture> D3DCore::NewTexture(unsigned width, unsigned height, unsigned usage, unsigned format,
                                                 unsigned pool)
{
    if (!width || !height || int(width) > m_maxTextureSize || int(height) > m_maxTextureSize ||
        !IsSupportedTextureFormat(format))
        return nullptr;
    // A render target must be in the default pool and uncompressed, as it has no system copy and a
    // frame buffer cannot draw into DXT5.
    if ((usage & D3D::USAGE_RENDERTARGET) && (pool != D3D::POOL_DEFAULT || format == D3D::FMT_DXT5))
        return nullptr;
    std::shared_ptr<CoreTexture> texture = MakeTexture(width, height, usage, format, pool);
    texture->link = m_link;
    // Before the first frame the caller still has work without OpenGL to do (the start-up loading); the target's
    // storage is made meanwhile, so that the first frame does not wait for the driver to make and clear it.
    if (texture->IsRenderTarget() && !m_presented && std::this_thread::get_id() == m_thread)
        MakeTargetAhead(texture);
    return texture;
}

// Storage is made of 32-bit words so that Adopt can take over pixel arrays of that type. The count
// is rounded up: 10 bytes take 3 words, all 12 bytes are filled, and the size stays 10.
void TextureBytes::assign(std::size_t count, std::uint8_t value)
{
    m_words.reset(new std::uint32_t[(count + 3) / 4]);
    m_size = count;
    std::memset(m_words.get(), value, (count + 3) / 4 * 4);
}

// An empty copy is the sign for CoreTexture::Lock that the pixels are in OpenGL alone and must be
// read back first.
void TextureBytes::clear()
{
    m_words.reset();
    m_size = 0;
}

// Takes the words over without copying. They must hold at least count bytes; for null the size
// becomes 0, whatever the count says.
void TextureBytes::Adopt(std::unique_ptr<std::uint32_t[]> words, std::size_t count)
{
    m_words = std::move(words);
    m_size = m_words ? count : 0;
}

std::shared_ptr<CoreTexture> D3DCore::NewTextureFromPixels(unsigned width, unsigned height,
                                                           std::unique_ptr<std::uint32_t[]>& pixels)
{
    // A refusal comes before anything is taken, so the caller still owns its pixels then. On
    // success the caller's pointer is left empty, which is why it comes by reference.
    if (!pixels || !width || !height || int(width) > m_maxTextureSize || int(height) > m_maxTextureSize)
        return nullptr;
    auto texture = std::make_shared<CoreTexture>();
    texture->width = width;
    texture->height = height;
    texture->format = D3D::FMT_A8R8G8B8;
    // The managed pool lets UploadTexture free the adopted pixels once OpenGL has them.
    texture->pool = D3D::POOL_MANAGED;
    texture->bytes.Adopt(std::move(pixels), std::size_t(width) * height * 4);
    texture->link = m_link;
    return texture;
}

// Fills in the record without calling OpenGL and without checking the arguments or setting the
// link; both are the caller's part. A render target gets no system copy, other textures start with
// zeroed pixels.
std::shared_ptr<CoreTexture> D3DCore::MakeTexture(unsigned width, unsigned height, unsigned usage, unsigned format,
                                                  unsigned pool)
{
    auto texture = std::make_shared<CoreTexture>();
    texture->width = width;
    texture->height = height;
    texture->usage = usage;
    texture->format = format;
    texture->pool = pool;
    if (!texture->IsRenderTarget())
        texture->bytes.assign(texture->CopySize(), 0);
    return texture;
}

std::shared_ptr<CoreSurface> D3DCore::NewSurface(CoreSurface::Kind kind, unsigned width, unsigned height,
                                                 unsigned format, unsigned pool)
{
    if (!width || !height)
        return nullptr;
    auto surface = std::make_shared<CoreSurface>();
    surface->kind = kind;
    surface->width = width;
    surface->height = height;
    surface->format = format;
    surface->pool = pool;
    // Only offscreen surfaces own pixels, 4 bytes each and zeroed; back buffer and depth records
    // just describe what the window has.
    if (kind == CoreSurface::Offscreen) {
        if (BytesPerPixel(format) != 4)
            return nullptr;
        surface->bytes.assign(size_t(width) * height * 4, 0);
    }
    return surface;
}

// Remembers the unit for later calls, so code that switches units with raw OpenGL calls must put
// the old unit back.
void D3DCore::ActiveTexture(int unit)
{
    if (unit == m_activeUnit)
        return;
    m_activeUnit = unit;
    if (m_entry->activeTexture)
        m_entry->activeTexture(GLenum(GL_TEXTURE0 + unit));
}

// The unit that texture coordinate arrays refer to is separate from the one for binding and
// environment, so it has its own record.
void D3DCore::ClientActiveTexture(int unit)
{
    if (unit == m_clientUnit)
        return;
    m_clientUnit = unit;
    if (m_entry->clientActiveTexture)
        m_entry->clientActiveTexture(GLenum(GL_TEXTURE0 + unit));
}

void D3DCore::BindFramebuffer(unsigned name)
{
    if (m_entry->bindFramebuffer)
        m_entry->bindFramebuffer(GL_FRAMEBUFFER_EXT, name);
}

// Makes sure OpenGL holds the current pixels, uploading on first use and after an unlock. A
// texture that is up to date returns at once without the check in OwnContext.
bool D3DCore::EnsureTexture(CoreTexture& texture)
{
    if (texture.glName && !texture.dirty)
        return true;
    return OwnContext() && UploadTexture(texture);
}

// Creates the OpenGL texture if needed and fills it. The context must be current on the calling
// thread, which is not checked because the helper comes here too. The texture ends up bound to the
// active unit, so ApplyStages must select the right unit before it can lead here.
bool D3DCore::UploadTexture(CoreTexture& texture)
{
    if (!texture.glName) {
        glGenTextures(1, &texture.glName);
        // No filter or wrap mode has the value -1, so the first draw with the new texture sets all
        // four.
        texture.appliedMin = texture.appliedMag = texture.appliedU = texture.appliedV = -1;
    }
    glBindTexture(GL_TEXTURE_2D, texture.glName);
    if (texture.IsRenderTarget()) {
        // Transparent black from the start, as the OpenGL back end makes its targets: a clear covers the
        // viewport only, and the padding beyond it must not hold whatever the memory held. Cleared through its
        // frame buffer where it has one, else uploaded as zeros.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        if (!MakeClearedTarget(texture)) {
            const std::vector<unsigned char> clear(size_t(texture.width) * texture.height * 4, 0);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(texture.width), GLsizei(texture.height), 0, GL_BGRA,
                         GL_UNSIGNED_BYTE, clear.data());
        }
    } else if (texture.format == D3D::FMT_DXT5) {
        if (!m_entry->compressedTexImage2D)
            return false;
        m_entry->compressedTexImage2D(GL_TEXTURE_2D, 0, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, GLsizei(texture.width),
                                      GLsizei(texture.height), 0, GLsizei(texture.bytes.size()), texture.bytes.data());
    } else {
        // The fourth byte of this format means nothing, but the texture is stored with alpha.
        // Setting it to 0xFF keeps whatever the caller left there from showing through when
        // blending.
        if (texture.format == D3D::FMT_X8R8G8B8)
            for (size_t i = 3; i < texture.bytes.size(); i += 4)
                texture.bytes[i] = 0xFF;
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(texture.width), GLsizei(texture.height), 0, GL_BGRA,
                     GL_UNSIGNED_BYTE, texture.bytes.data());
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    // After an error the texture stays dirty, and the next EnsureTexture tries again.
    texture.dirty = glGetError() != GL_NO_ERROR;
    ForgetBoundTextures(); // the binding above changed the active unit's texture
    // OpenGL holds the pixels now; a managed texture reads them back if it is locked again. A copy handed out
    // by a lock stays.
    if (!texture.dirty && texture.pool == D3D::POOL_MANAGED && !texture.IsRenderTarget() && !texture.locked)
        texture.bytes.clear();
    return !texture.dirty;
}

// Copies the pixels of an uploaded texture back into its system copy; CoreTexture::ReadBack calls
// it for a lock. Render targets are refused, as their pixels are fetched with ReadRenderTarget.
bool D3DCore::ReadTextureBack(CoreTexture& texture)
{
    if (!texture.glName || texture.IsRenderTarget() || !OwnContext())
        return false;
    const std::size_t size = texture.CopySize();
    const bool compressed = texture.format == D3D::FMT_DXT5;
    if (compressed && !m_entry->getCompressedTexImage)
        return false;
    // Errors left by earlier calls are not this read's.
    for (int i = 0; i < 8 && glGetError() != GL_NO_ERROR; ++i) {
    }
    glBindTexture(GL_TEXTURE_2D, texture.glName);
    // The texture was bound on whatever unit is active, so the remembered bindings no longer hold.
    ForgetBoundTextures();
    // The driver's compressed level must be the size the copy takes, or the read would run past it.
    GLint held = 0;
    if (compressed)
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_COMPRESSED_IMAGE_SIZE, &held);
    if (compressed && std::size_t(held) != size)
        return false;
    // The read goes into a separate copy, so a failure leaves the texture's own as it was.
    TextureBytes copy;
    copy.assign(size, 0);
    if (compressed)
        m_entry->getCompressedTexImage(GL_TEXTURE_2D, 0, copy.data());
    else
        glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, copy.data());
    if (glGetError() != GL_NO_ERROR)
        return false;
    texture.bytes = std::move(copy);
    return true;
}

// Gives a target texture its frame buffer, once. Uploading a new target usually makes one already
// while clearing it, hence the second look at the name after EnsureTexture. Attaching leaves the
// new frame buffer bound, so the device's target is bound again before returning.
bool D3DCore::EnsureFramebuffer(CoreTexture& texture)
{
    if (texture.framebuffer)
        return true;
    Entry& e = *m_entry;
    if (!e.genFramebuffers || !e.framebufferTexture2D || !e.checkFramebufferStatus || !EnsureTexture(texture))
        return false;
    // A new target got its frame buffer when it was cleared.
    if (texture.framebuffer)
        return true;
    const bool complete = AttachFramebuffer(texture);
    BindCurrentTarget();
    return complete;
}

// Callers must have checked the OpenGL functions used here and must rebind the device's target
// afterwards. An incomplete frame buffer is deleted where possible and its name set back to 0, so
// later tests of the name do not take it for usable.
bool D3DCore::AttachFramebuffer(CoreTexture& texture)
{
    Entry& e = *m_entry;
    e.genFramebuffers(1, &texture.framebuffer);
    BindFramebuffer(texture.framebuffer);
    e.framebufferTexture2D(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, texture.glName, 0);
    const bool complete = e.checkFramebufferStatus(GL_FRAMEBUFFER_EXT) == GL_FRAMEBUFFER_COMPLETE_EXT;
    if (!complete && e.deleteFramebuffers) {
        e.deleteFramebuffers(1, &texture.framebuffer);
        texture.framebuffer = 0;
    }
    return complete;
}

// Expects the texture to be bound already, as UploadTexture leaves it. False means that the caller
// has to fill the target itself, either because a function is missing, a frame buffer exists
// already or the new one is incomplete.
bool D3DCore::MakeClearedTarget(CoreTexture& texture)
{
    Entry& e = *m_entry;
    if (!e.genFramebuffers || !e.deleteFramebuffers || !e.framebufferTexture2D || !e.checkFramebufferStatus ||
        !e.bindFramebuffer || texture.framebuffer)
        return false;
    // Null pixels reserve the storage and leave its contents undefined until the clear.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(texture.width), GLsizei(texture.height), 0, GL_BGRA,
                 GL_UNSIGNED_BYTE, nullptr);
    const bool complete = AttachFramebuffer(texture);
    if (complete) {
        // All of it: the scissor is only ever on inside a clear.
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    BindCurrentTarget();
    return complete;
}

// Clears part of the target without going through the frame buffer. True means that the clear is
// dealt with, also when nothing of the box lies on the texture; false sends the caller to glClear.
bool D3DCore::ClearTargetTexture(D3DCOLOR colour, const int box[4])
{
    const bool onTexture = m_target && m_target->kind == CoreSurface::TextureLevel && m_target->texture;
    if (!m_entry->clearTexSubImage || !onTexture || !m_target->texture->glName)
        return false;
    const CoreTexture& texture = *m_target->texture;
    // The part of the viewport that lies on the texture, as a scissored clear would find it.
    const int left = std::max(box[0], 0), top = std::max(box[1], 0);
    // The box holds x, y, width and height. On a texture 256 wide, a box at 200 with width 100
    // ends at min(300, 256) = 256, so 56 columns are cleared; OpenGL would reject an area reaching
    // outside.
    const int right = std::min(box[0] + box[2], int(texture.width));
    const int bottom = std::min(box[1] + box[3], int(texture.height));
    if (right <= left || bottom <= top)
        return true;
    // The colour 0xFF102030 becomes the bytes 30, 20, 10, FF, in the order that GL_BGRA names.
    const std::uint8_t bgra[4] = {std::uint8_t(colour & 0xFF), std::uint8_t((colour >> 8) & 0xFF),
                                  std::uint8_t((colour >> 16) & 0xFF), std::uint8_t(colour >> 24)};
    m_entry->clearTexSubImage(texture.glName, 0, left, top, 0, right - left, bottom - top, 1, GL_BGRA, GL_UNSIGNED_BYTE,
                              bgra);
    return true;
}

// Goes back to the frame buffer of m_target after work on another one. Name 0 is the window.
void D3DCore::BindCurrentTarget()
{
    const bool onTexture = m_target && m_target->kind == CoreSurface::TextureLevel && m_target->texture;
    BindFramebuffer(onTexture ? m_target->texture->framebuffer : 0);
}

// Binds the new target first and records it after, so a refused surface leaves m_target as it was.
// Offscreen and depth surfaces cannot be targets, and a texture level must belong to a render
// target.
HRESULT D3DCore::SetRenderTarget(const std::shared_ptr<CoreSurface>& surface)
{
    if (!OwnContext() || !surface)
        return D3D::ERR_INVALIDCALL;
    if (surface->kind == CoreSurface::TextureLevel) {
        if (!surface->texture || !surface->texture->IsRenderTarget() || !EnsureFramebuffer(*surface->texture))
            return D3D::ERR_INVALIDCALL;
        BindFramebuffer(surface->texture->framebuffer);
    } else if (surface->kind == CoreSurface::BackBuffer) {
        BindFramebuffer(0);
    } else {
        return D3D::ERR_INVALIDCALL;
    }
    m_target = surface;
    // Setting a target makes the viewport cover it, as on Direct3D.
    m_viewport = D3DVIEWPORT9();
    m_viewport.Width = surface->width;
    m_viewport.Height = surface->height;
    ApplyViewport();
    return D3D::OK;
}

HRESULT D3DCore::ReadRenderTarget(CoreSurface& target, CoreSurface& destination)
{
    // The sizes must agree because the read writes width * height * 4 bytes into the destination.
    // A locked destination is refused, since the caller may be working on those bytes.
    if (!OwnContext() || target.kind != CoreSurface::TextureLevel || !target.texture || !target.texture->framebuffer ||
        destination.kind != CoreSurface::Offscreen || destination.width != target.width ||
        destination.height != target.height || destination.locked)
        return D3D::ERR_INVALIDCALL;
    BindFramebuffer(target.texture->framebuffer);
    // The rows need no turning over: texture targets are drawn with their top row first, and that
    // is the row read first.
    glReadPixels(0, 0, GLsizei(target.width), GLsizei(target.height), GL_BGRA, GL_UNSIGNED_BYTE,
                 destination.bytes.data());
    const bool ok = glGetError() == GL_NO_ERROR;
    BindCurrentTarget();
    return ok ? D3D::OK : D3D::ERR_FAIL;
}

void D3DCore::ApplyStageEnvironment(int unit, const Stage& stage)
{
    Applied& applied = m_applied[unit];
    // Two arguments share one number to make the comparison short: 2 and 0 become 0x200. This
    // keeps them apart as long as the second is below 256.
    const unsigned colourArgs = stage.colourArg1 << 8 | stage.colourArg2;
    const unsigned alphaArgs = stage.alphaArg1 << 8 | stage.alphaArg2;
    if (applied.colourOp == stage.colourOp && applied.alphaOp == stage.alphaOp && applied.colourArgs == colourArgs &&
        applied.alphaArgs == alphaArgs)
        return;
    CombineChannel(false, stage.colourOp, stage.colourArg1, stage.colourArg2);
    // A colour stage with its alpha operation disabled still needs an alpha, so the first alpha
    // argument is passed on unchanged.
    CombineChannel(true, stage.alphaOp == D3D::TOP_DISABLE ? D3D::TOP_SELECTARG1 : stage.alphaOp, stage.alphaArg1,
                   stage.alphaArg2);
    applied.colourOp = stage.colourOp;
    applied.alphaOp = stage.alphaOp;
    applied.colourArgs = colourArgs;
    applied.alphaArgs = alphaArgs;
}

// Brings the OpenGL units in line with the stage records, sending only what differs. Units are
// left enabled or not in m_applied, which BindVertices reads afterwards to decide where texture
// coordinates are needed.
void D3DCore::ApplyStages()
{
    bool chainOpen = true;
    for (int unit = 0; unit < m_glUnits; ++unit) {
        Stage& stage = m_stages[unit];
        // The first disabled stage closes the chain for all later ones, even if they have
        // textures.
        chainOpen = chainOpen && stage.colourOp != D3D::TOP_DISABLE;
        CoreTexture* texture = stage.texture.get();
        Applied& applied = m_applied[unit];
        // A stage without a texture passes the colour on, which is what the drawing of plain fills relies on.
        // A unit left off that stays off is not made active at all.
        if (!(chainOpen && texture) && !applied.enabled)
            continue;
        ActiveTexture(unit);
        // The unit must be active before this, since an upload binds the texture there. If the
        // upload fails, the unit is turned off and the draw goes on without that texture.
        const bool enabled = chainOpen && texture && EnsureTexture(*texture);
        if (enabled != applied.enabled) {
            enabled ? glEnable(GL_TEXTURE_2D) : glDisable(GL_TEXTURE_2D);
            applied.enabled = enabled;
        }
        if (!enabled)
            continue;
        if (applied.glName != texture->glName) {
            glBindTexture(GL_TEXTURE_2D, texture->glName);
            applied.glName = texture->glName;
        }
        const int minFilter = stage.minFilter == D3D::TEXF_LINEAR ? GL_LINEAR : GL_NEAREST;
        const int magFilter = stage.magFilter == D3D::TEXF_LINEAR ? GL_LINEAR : GL_NEAREST;
        const int wrapU = stage.addressU == D3D::TADDRESS_WRAP ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        const int wrapV = stage.addressV == D3D::TADDRESS_WRAP ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        // OpenGL keeps filters and wrap modes with the texture, not with the unit, so what was
        // last set is remembered in the texture itself. Two stages sharing a texture with
        // different modes therefore share the last one set.
        if (texture->appliedMin != minFilter)
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, texture->appliedMin = minFilter);
        if (texture->appliedMag != magFilter)
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, texture->appliedMag = magFilter);
        if (texture->appliedU != wrapU)
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, texture->appliedU = wrapU);
        if (texture->appliedV != wrapV)
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, texture->appliedV = wrapV);
        ApplyStageEnvironment(unit, stage);
    }
    ActiveTexture(0);
}

namespace {

// Points one array at the caller's memory unless it points there already with the same format.
template <class Point>
void PointArray(ClientArray& cached, GLint components, GLsizei stride, const void* pointer, Point point)
{
    // OpenGL reads the caller's memory when it draws, not when the pointer is set. New vertices at
    // the same address with the same layout therefore need no further call.
    if (cached.pointer == pointer && cached.stride == stride && cached.components == components)
        return;
    cached.pointer = pointer;
    cached.stride = stride;
    cached.components = components;
    point(components, stride, pointer);
}

// Turns one client array on or off unless it is so already.
void EnableArray(ClientArray& cached, GLenum array, bool enabled)
{
    if (cached.enabled == enabled)
        return;
    cached.enabled = enabled;
    enabled ? glEnableClientState(array) : glDisableClientState(array);
}

} // namespace

// Prepares everything a draw needs except the draw call itself. The vertices pointer means vertex
// 0, while first and count limit which colours are looked at, so an indexed draw can use its
// indices unchanged. A stride too small for the format fails before any state is touched.
bool D3DCore::BindVertices(const void* vertices, unsigned stride, std::size_t first, std::size_t count,
                           const DrawHints& hints)
{
    const bool diffuse = (m_fvf & D3D::FVF_DIFFUSE) != 0;
    const bool texCoords = (m_fvf & D3D::FVF_TEX1) != 0;
    const std::size_t need = 12 + (diffuse ? 4 : 0) + (texCoords ? 8 : 0);
    if (stride < need)
        return false;
    const auto* base = static_cast<const std::uint8_t*>(vertices);
    // The arrays read the caller's vertices where they lie, with the caller's stride; a flat draw's depth is the
    // 0 that OpenGL gives a position of two components.
    PointArray(m_vertexPointer, hints.flat ? 2 : 3, GLsizei(stride), base,
               [](GLint n, GLsizei s, const void* p) { glVertexPointer(n, GL_FLOAT, s, p); });
    // Direct3D colours are 0xAARRGGBB words, in memory blue, green, red, alpha: BGRA arrays read them as they
    // are. A draw whose vertices share one colour sets it once; no colour at all means opaque white. The caller's
    // hint spares the look at every vertex.
    bool shared = true;
    std::uint32_t colour = 0xFFFFFFFFu;
    if (diffuse && hints.oneColour) {
        colour = *hints.oneColour;
    } else if (diffuse) {
        // Copied byte by byte because the caller's stride need not keep the colour on a 4-byte
        // boundary.
        std::memcpy(&colour, base + first * stride + 12, 4);
        for (std::size_t i = first + 1; i < first + count && shared; ++i) {
            std::uint32_t c;
            std::memcpy(&c, base + i * stride + 12, 4);
            shared = c == colour;
        }
    }
    EnableArray(m_colourPointer, GL_COLOR_ARRAY, !shared);
    if (shared) {
        // A draw from a colour array leaves the current colour undefined, so it is set again after one.
        if (!m_currentColourKnown || m_currentColour != colour) {
            glColor4ub(GLubyte(colour >> 16), GLubyte(colour >> 8), GLubyte(colour), GLubyte(colour >> 24));
            m_currentColour = colour;
            m_currentColourKnown = true;
        }
    } else {
        // Forgetting the current colour forces a glColor4ub at the next draw with a shared colour.
        m_currentColourKnown = false;
        if (m_bgraArrays) {
            PointArray(m_colourPointer, GL_BGRA, GLsizei(stride), base + 12,
                       [](GLint n, GLsizei s, const void* p) { glColorPointer(n, GL_UNSIGNED_BYTE, s, p); });
        } else {
            // Without BGRA arrays only the colours are copied, into red-first bytes at the vertices' indices.
            m_colours.resize((first + count) * 4);
            // Vertices below first are skipped but keep their place, so an index means the same
            // vertex in this array as in the caller's. If the buffer moved while growing,
            // PointArray sees the new address.
            for (std::size_t i = first; i < first + count; ++i) {
                std::uint32_t c;
                std::memcpy(&c, base + i * stride + 12, 4);
                m_colours[i * 4 + 0] = std::uint8_t(c >> 16);
                m_colours[i * 4 + 1] = std::uint8_t(c >> 8);
                m_colours[i * 4 + 2] = std::uint8_t(c);
                m_colours[i * 4 + 3] = std::uint8_t(c >> 24);
            }
            PointArray(m_colourPointer, 4, 0, m_colours.data(),
                       [](GLint n, GLsizei s, const void* p) { glColorPointer(n, GL_UNSIGNED_BYTE, s, p); });
        }
    }
    ApplyTransforms();
    ApplyStages();
    const std::uint8_t* uv = base + 12 + (diffuse ? 4 : 0);
    for (int unit = 0; unit < m_glUnits; ++unit) {
        ClientArray& array = m_texCoordPointers[unit];
        // This must come after ApplyStages, which settles the units that are on. All of them read
        // the same one set of coordinates, 12 bytes into the vertex, or 16 when a colour comes
        // before it.
        const bool enabled = texCoords && m_applied[unit].enabled;
        if (array.enabled == enabled && (!enabled || (array.pointer == uv && array.stride == GLsizei(stride))))
            continue;
        ClientActiveTexture(unit);
        EnableArray(array, GL_TEXTURE_COORD_ARRAY, enabled);
        if (enabled)
            PointArray(array, 2, GLsizei(stride), uv,
                       [](GLint n, GLsizei s, const void* p) { glTexCoordPointer(n, GL_FLOAT, s, p); });
    }
    ClientActiveTexture(0);
    return true;
}

namespace {

// OpenGL's primitive and the vertices per primitive of a Direct3D list type; no vertices for other types.
unsigned ListPrimitive(unsigned type, GLenum& mode)
{
    if (type == D3D::PT_TRIANGLELIST) {
        mode = GL_TRIANGLES;
        return 3;
    }
    if (type == D3D::PT_LINELIST) {
        mode = GL_LINES;
        return 2;
    }
    return 0;
}

} // namespace

// Reads and clears the hints in one go, so they last for one draw. Both draw calls do this before
// their checks, which keeps a refused draw from leaving its hint to the next. The colour pointer
// refers to m_hintColour and is good until the next colour hint.
D3DCore::DrawHints D3DCore::TakeHints()
{
    DrawHints hints;
    hints.oneColour = std::exchange(m_oneColourHint, false) ? &m_hintColour : nullptr;
    hints.flat = std::exchange(m_flatHint, false);
    return hints;
}

// Tells whether two triangles do nothing but paint the whole viewport in one opaque colour, so
// that a clear can replace them. Any doubt gives false, which costs only the ordinary draw.
bool D3DCore::FillsViewport(const void* vertices, unsigned stride, const DrawHints& hints, D3DCOLOR& colour) const
{
    const bool diffuse = (m_fvf & D3D::FVF_DIFFUSE) != 0;
    const std::size_t need = 12 + (diffuse ? 4 : 0) + ((m_fvf & D3D::FVF_TEX1) ? 8 : 0);
    if (stride < need || m_fillMode != D3D::FILL_SOLID || m_alphaTest)
        return false;
    // Blended, the colour must replace what lies beneath; no texture may change it.
    if (m_blending && !(m_srcBlend == D3D::BLEND_SRCALPHA && m_destBlend == D3D::BLEND_INVSRCALPHA) &&
        !(m_srcBlend == D3D::BLEND_ONE && m_destBlend == D3D::BLEND_ZERO))
        return false;
    for (int unit = 0; unit < m_glUnits; ++unit)
        if (m_stages[unit].texture)
            return false;
    const auto* base = static_cast<const std::uint8_t*>(vertices);
    colour = 0xFFFFFFFFu;
    if (diffuse && hints.oneColour) {
        colour = *hints.oneColour;
    } else if (diffuse) {
        std::memcpy(&colour, base + 12, 4);
        for (int i = 1; i < 6; ++i)
            if (std::memcmp(&colour, base + std::size_t(i) * stride + 12, 4) != 0)
                return false;
    }
    // With alpha 255, blending by source alpha gives the source colour alone, which is what a
    // clear writes; a lower alpha would mix in what lies beneath.
    if ((colour >> 24) != 0xFF)
        return false;

    // Each corner where OpenGL puts it: through the world, view and projection matrices and the adjustment of
    // ApplyTransforms, in pixels from the viewport's corner.
    const bool offscreen = m_target && m_target->kind == CoreSurface::TextureLevel;
    const float width = float(std::max(1u, m_viewport.Width)), height = float(std::max(1u, m_viewport.Height));
    float u[6], v[6];
    for (int i = 0; i < 6; ++i) {
        // The defaults count for a flat draw: only x and y are copied, so z stays 0 as in the real
        // draw.
        float in[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        std::memcpy(in, base + std::size_t(i) * stride, hints.flat ? 8 : 12);
        for (const D3DMATRIX* m : {&m_world, &m_view, &m_projection}) {
            float out[4];
            for (int c = 0; c < 4; ++c)
                out[c] = in[0] * m->m[0][c] + in[1] * m->m[1][c] + in[2] * m->m[2][c] + in[3] * m->m[3][c];
            std::memcpy(in, out, sizeof in);
        }
        const float w = in[3];
        // The same correction as the matrix in ApplyTransforms, written out; the half pixel is
        // multiplied by w because the division by w comes later. The two must be changed together.
        const float x = in[0] + w / width, y = (offscreen ? -1.0f : 1.0f) * (in[1] - w / height), z = 2 * in[2] - w;
        // Nothing may be cut away at the near or far plane (the flat drawing lies on the near one).
        if (!(w > 0.0f) || z < -w || z > w)
            return false;
        // Goes from OpenGL's -1..1 to pixels: in a viewport 800 wide, -1 becomes 0, 0 becomes 400
        // and 1 becomes 800.
        u[i] = (x / w + 1.0f) * 0.5f * width;
        v[i] = (y / w + 1.0f) * 0.5f * height;
    }
    const float left = *std::min_element(u, u + 6), right = *std::max_element(u, u + 6);
    const float top = *std::min_element(v, v + 6), bottom = *std::max_element(v, v + 6);
    // Every corner of both triangles is a corner of one rectangle, numbered by its sides (bit 0 right, bit 1
    // bottom); each triangle has three different ones, and the one each leaves out is the other's opposite, so
    // that they meet at a diagonal and cover the rectangle together.
    int missing[2] = {0, 0};
    for (int t = 0; t < 2; ++t) {
        int seen = 0;
        for (int i = 3 * t; i < 3 * t + 3; ++i) {
            // The comparison is exact; a corner slightly off a side just means that the triangles
            // are drawn the normal way.
            if ((u[i] != left && u[i] != right) || (v[i] != top && v[i] != bottom))
                return false;
            // Sets one bit for the corner: right and bottom is number 3 and sets bit value 8, left
            // and top is number 0 and sets 1.
            seen |= 1 << ((u[i] == right ? 1 : 0) | (v[i] == bottom ? 2 : 0));
        }
        if (__builtin_popcount(unsigned(seen)) != 3)
            return false;
        // If a triangle has corners 0, 1 and 2, seen is 7 and the missing corner is 3. The other
        // must then lack corner 0, as 3 ^ 0 = 3; lacking 1 and 2 works as well, since 1 ^ 2 = 3.
        missing[t] = __builtin_ctz(unsigned(~seen & 0xF));
    }
    if ((missing[0] ^ missing[1]) != 3)
        return false;
    // The rectangle holds the centre of every pixel of the viewport, and none outside it, with room to spare
    // for the rasteriser's own rounding.
    const float slack = 0.125f;
    // For a side of 800 the low edge must lie within -0.375..0.375 and the high edge within
    // 799.625..800.375. A rectangle starting at 0.5 fails, since the first pixel's centre would
    // lie right on its edge.
    const auto spans = [slack](float low, float high, float size) {
        return low <= 0.5f - slack && low >= -0.5f + slack && high >= size - 0.5f + slack &&
               high <= size + 0.5f - slack;
    };
    return spans(left, right, width) && spans(top, bottom, height);
}

// Draws a list straight from the caller's memory, which must stay valid until the call returns.
// Other primitive types are refused, and a count of 0 succeeds without drawing.
HRESULT D3DCore::DrawPrimitiveUP(unsigned type, unsigned count, const void* vertices, unsigned stride)
{
    const DrawHints hints = TakeHints();
    if (!OwnContext() || !vertices || !(m_fvf & D3D::FVF_XYZ))
        return D3D::ERR_INVALIDCALL;
    GLenum mode = GL_TRIANGLES;
    const unsigned perPrimitive = ListPrimitive(type, mode);
    if (perPrimitive == 0)
        return D3D::ERR_INVALIDCALL;
    const std::size_t n = std::size_t(count) * perPrimitive;
    if (n == 0)
        return D3D::OK;
    D3DCOLOR fill = 0;
    // A full-viewport fill, typically a background, becomes a clear of the colour only; the depth
    // passed along is not used.
    if (type == D3D::PT_TRIANGLELIST && count == 2 && FillsViewport(vertices, stride, hints, fill))
        return Clear(D3D::CLEAR_TARGET, fill, 1.0f);
    if (!BindVertices(vertices, stride, 0, n, hints))
        return D3D::ERR_INVALIDCALL;
    glDrawArrays(mode, 0, GLsizei(n));
    return D3D::OK;
}

// Like DrawPrimitiveUP but through indices, which name vertices counted from the start of the
// vertices pointer. The caller promises that they lie in the vertexCount vertices from minIndex
// on.
HRESULT D3DCore::DrawIndexedPrimitiveUP(unsigned type, unsigned minIndex, unsigned vertexCount, unsigned count,
                                        const void* indices, unsigned indexFormat, const void* vertices,
                                        unsigned stride)
{
    const DrawHints hints = TakeHints();
    if (!OwnContext() || !vertices || !indices || !(m_fvf & D3D::FVF_XYZ))
        return D3D::ERR_INVALIDCALL;
    GLenum mode = GL_TRIANGLES;
    const unsigned perPrimitive = ListPrimitive(type, mode);
    if (perPrimitive == 0 || (indexFormat != D3D::FMT_INDEX16 && indexFormat != D3D::FMT_INDEX32))
        return D3D::ERR_INVALIDCALL;
    const std::size_t n = std::size_t(count) * perPrimitive;
    if (n == 0 || vertexCount == 0)
        return D3D::OK;
    // OpenGL takes 32-bit numbers here. A billion triangles would need 3,000,000,000 indices, more
    // than the 2,147,483,647 that a GLsizei holds, so the call is refused before any vertex is
    // read.
    if (n > std::size_t(std::numeric_limits<GLsizei>::max()) ||
        std::size_t(minIndex) + vertexCount - 1 > std::numeric_limits<GLuint>::max())
        return D3D::ERR_INVALIDCALL;
    if (!BindVertices(vertices, stride, minIndex, vertexCount, hints))
        return D3D::ERR_INVALIDCALL;
    // The end of the range is included: minIndex 10 with 4 vertices gives 10 to 13.
    glDrawRangeElements(mode, minIndex, GLuint(minIndex + vertexCount - 1), GLsizei(n),
                        indexFormat == D3D::FMT_INDEX16 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT, indices);
    return D3D::OK;
}

void D3DCore::GetCaps(D3DCAPS9& caps) const
{
    caps = D3DCAPS9();
    caps.MaxTextureWidth = caps.MaxTextureHeight = unsigned(m_maxTextureSize);
    caps.MaxSimultaneousTextures = caps.MaxTextureBlendStages = unsigned(m_glUnits);
    caps.TextureCaps = 0; // OpenGL 2 and later take any size
}

// Deletes the OpenGL objects of textures that are gone. The context must be current, so it is
// called from presents, from BeginScene and from the destructor once the context is held.
void D3DCore::CollectGarbage()
{
    std::vector<unsigned> textures, framebuffers;
    m_link->garbage.Take(textures, framebuffers);
    if (!framebuffers.empty() && m_entry->deleteFramebuffers)
        m_entry->deleteFramebuffers(GLsizei(framebuffers.size()), framebuffers.data());
    if (!textures.empty()) {
        glDeleteTextures(GLsizei(textures.size()), textures.data());
        // OpenGL may give a deleted name to the next new texture. A remembered binding of that
        // name would then look right, and ApplyStages would skip the bind it needs.
        ForgetBoundTextures();
    }
}

// Puts in a value that is not expected as a texture name, so the next draw binds its textures anew
// on every unit it uses. The enabled flags and environments are untouched and stay valid.
void D3DCore::ForgetBoundTextures()
{
    for (Applied& applied : m_applied)
        applied.glName = ~0u;
}

} // namespace Nimbo::Platform
