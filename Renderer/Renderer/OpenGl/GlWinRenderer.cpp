/*
 * Runs the renderer on a window's OpenGL context: creates and destroys that context, fetches
 * driver functions by name, brackets frames and swaps them to the screen. Init must succeed before
 * frames are drawn; BeginFrame takes the renderer's lock and EndFrame gives it up before the swap.
 * Between Init and the first frame the context may be lent to a helper thread that rehearses the
 * drawing. The overrides therefore call Reclaim first, which on the owning thread waits for the
 * helper and makes the context current again, and then forward to the base class or to a fetched
 * pointer.
 */
#include "Renderer/Renderer/OpenGl/GlWinRenderer.h"

#include "Renderer/ImageDrawParams.h"
#include "Renderer/Renderer/OpenGl/GlFramebuffer.h"
#include "Renderer/Renderer/OpenGl/GlImage.h"
#include "Renderer/Renderer/OpenGl/GlTexture.h"
#include "Renderer/RendererChoice.h"
#include "engine/core/Log.h"
#include "engine/core/OSFunctions.h"
#include "engine/core/OsData.h"
#include "platform/GlContext.h"
#include "platform/Thread.h"
#include "platform/WinDefs.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>
#include <system_error>

namespace Nimbo {

// The order is fixed: FetchEntryPoints picks each name by its index and pairs it with a pointer of
// the matching type, so a name moved here would be called with the wrong signature. Index 1 alone
// has a second spelling that is tried when the first is not found.
const char* const GlWinRenderer::kEntryPoints[17] = {
    "glActiveTextureARB",           "glClientActiveTexture",    "glGenFramebuffersEXT",
    "glGenRenderbuffersEXT",        "glBindRenderbufferEXT",    "glRenderbufferStorageEXT",
    "glCheckFramebufferStatusEXT",  "glBindFramebufferEXT",     "glFramebufferTexture2DEXT",
    "glFramebufferRenderbufferEXT", "glDeleteRenderbuffersEXT", "glDeleteFramebuffersEXT",
    "wglSwapIntervalEXT",           "wglGetSwapIntervalEXT",    "glBlendColorEXT",
    "glCompressedTexImage2DARB",    "glGetCompressedTexImage"};

// Driver functions by pointer, all null until FetchEntryPoints runs and null again after Shutdown.
// The forwarding methods test their pointer, so outside that span they do nothing or return zero
// or false instead of jumping through null.
struct GlWinRenderer::EntryPoints
{
    void(APIENTRY* activeTexture)(GLenum) = nullptr;
    void(APIENTRY* clientActiveTexture)(GLenum) = nullptr;
    void(APIENTRY* genFramebuffers)(GLsizei, GLuint*) = nullptr;
    void(APIENTRY* genRenderbuffers)(GLsizei, GLuint*) = nullptr;
    void(APIENTRY* bindRenderbuffer)(GLenum, GLuint) = nullptr;
    void(APIENTRY* renderbufferStorage)(GLenum, GLenum, GLsizei, GLsizei) = nullptr;
    GLenum(APIENTRY* checkFramebufferStatus)(GLenum) = nullptr;
    void(APIENTRY* bindFramebuffer)(GLenum, GLuint) = nullptr;
    void(APIENTRY* framebufferTexture2D)(GLenum, GLenum, GLenum, GLuint, GLint) = nullptr;
    void(APIENTRY* framebufferRenderbuffer)(GLenum, GLenum, GLenum, GLuint) = nullptr;
    void(APIENTRY* deleteRenderbuffers)(GLsizei, const GLuint*) = nullptr;
    void(APIENTRY* deleteFramebuffers)(GLsizei, const GLuint*) = nullptr;
    int (*swapInterval)(int) = nullptr;
    int (*getSwapInterval)() = nullptr;
    void(APIENTRY* blendColor)(GLfloat, GLfloat, GLfloat, GLfloat) = nullptr;
    void(APIENTRY* compressedTexImage2D)(GLenum, GLint, GLenum, GLsizei, GLsizei, GLint, GLsizei,
                                         const void*) = nullptr;
    void(APIENTRY* getCompressedTexImage)(GLenum, GLint, void*) = nullptr;
    // Not required: without it a target's clear is drawn.
    void(APIENTRY* clearTexSubImage)(GLuint, GLint, GLint, GLint, GLint, GLsizei, GLsizei, GLsizei, GLenum, GLenum,
                                     const void*) = nullptr;
};

namespace {

// Looks the function up by name and stores it under the type of the given pointer. The cast is
// unchecked, so the declared signature must match the driver's; a name not found leaves null and
// gives false.
template <class F> bool Fetch(Platform::IGlContext& context, const char* name, F& out)
{
    out = reinterpret_cast<F>(context.GetProcAddress(name));
    return out != nullptr;
}

} // namespace

GlWinRenderer::GlWinRenderer() : GlWinRenderer(nullptr) {}

// A null context means the SDL one is made. Nothing is opened here; the window and context wait
// for Init.
GlWinRenderer::GlWinRenderer(std::unique_ptr<Platform::IGlContext> context)
    : m_context(context ? std::move(context) : std::make_unique<Platform::SdlGlContext>()),
      m_entry(std::make_unique<EntryPoints>())
{
}

// Shutdown normally joins the helper through Reclaim, but that works only on the owning thread.
// The second join covers destruction elsewhere, because destroying a std::thread that is still
// joinable ends the process.
GlWinRenderer::~GlWinRenderer()
{
    Shutdown();
    if (m_ahead.joinable())
        m_ahead.join();
}

// Fetches all required functions and tells whether every one was found. The results are gathered
// with &= rather than &&, so one failure does not stop the later lookups.
bool GlWinRenderer::FetchEntryPoints()
{
    Platform::IGlContext& c = *m_context;
    EntryPoints& e = *m_entry;
    bool all = true;
    all &= Fetch(c, kEntryPoints[0], e.activeTexture);
    // Either spelling will do: the ARB name is tried only when the plain one gives null, and the
    // result fails only when both do.
    if (!Fetch(c, kEntryPoints[1], e.clientActiveTexture))
        all &= Fetch(c, "glClientActiveTextureARB", e.clientActiveTexture);
    all &= Fetch(c, kEntryPoints[2], e.genFramebuffers);
    all &= Fetch(c, kEntryPoints[3], e.genRenderbuffers);
    all &= Fetch(c, kEntryPoints[4], e.bindRenderbuffer);
    all &= Fetch(c, kEntryPoints[5], e.renderbufferStorage);
    all &= Fetch(c, kEntryPoints[6], e.checkFramebufferStatus);
    all &= Fetch(c, kEntryPoints[7], e.bindFramebuffer);
    all &= Fetch(c, kEntryPoints[8], e.framebufferTexture2D);
    all &= Fetch(c, kEntryPoints[9], e.framebufferRenderbuffer);
    all &= Fetch(c, kEntryPoints[10], e.deleteRenderbuffers);
    all &= Fetch(c, kEntryPoints[11], e.deleteFramebuffers);
    all &= Fetch(c, kEntryPoints[12], e.swapInterval);
    all &= Fetch(c, kEntryPoints[13], e.getSwapInterval);
    all &= Fetch(c, kEntryPoints[14], e.blendColor);
    all &= Fetch(c, kEntryPoints[15], e.compressedTexImage2D);
    all &= Fetch(c, kEntryPoints[16], e.getCompressedTexImage);
    return all;
}

// Goes from window to context to extension check to entry points to the base class's setup, each
// step needing the one before it. A second Init without a Shutdown between is refused, since it
// would replace a live context.
bool GlWinRenderer::Init(OsData* data, int width, int height)
{
    // The cast gives null for null data as well as for data of another kind, so one test covers
    // both.
    auto* win = dynamic_cast<OsWinData*>(data);
    if (!win || win->window == 0) {
        NIMBO_LOG(LogError, "OpenGL: no window to draw into");
        return false;
    }
    if (m_created) {
        NIMBO_LOG(LogError, "OpenGL: the renderer already has a context");
        return false;
    }
    m_window = win->window;
    // The calling thread becomes the owner: only it may take a lent context back or collect the
    // prepared target.
    m_owner = std::this_thread::get_id();
    if (!m_context->Create(m_window)) {
        NIMBO_LOG(LogError, "OpenGL: %s", m_context->LastError().c_str());
        return false;
    }
    // Set as soon as the context exists, so that Shutdown on the failure paths below destroys it.
    m_created = true;
    if (!m_context->MakeCurrent()) {
        NIMBO_LOG(LogError, "OpenGL: the context cannot be made current: %s", m_context->LastError().c_str());
        Shutdown();
        return false;
    }
    // The extension string can be read only with a context current; without one glGetString gives
    // null, which is treated like an absent extension.
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!extensions || !std::strstr(extensions, "GL_ARB_multitexture")) {
        ShowMessageBox("GL_ARB_multitexture extension was not found", "ERROR", Win::MB_ICONWARNING, 0);
        Shutdown();
        return false;
    }
    if (!FetchEntryPoints()) {
        ShowMessageBox("OpenGL drivers on your desktop are not up to date. Please update your graphics card drivers.",
                       "ERROR", Win::MB_ICONWARNING, 0);
        Shutdown();
        return false;
    }
    // The target size may change later, while the init size is kept for the back render target
    // that the rehearsal makes. Both are set before InitGL runs.
    m_targetWidth = m_initWidth = width;
    m_targetHeight = m_initHeight = height;
    if (!InitGL())
        return false;
    // Optional, so the result of the fetch is ignored: a null pointer makes ClearTextureCorner
    // return false.
    if (HasExtension("GL_ARB_clear_texture"))
        Fetch(*m_context, "glClearTexSubImage", m_entry->clearTexSubImage);
    return true;
}

// Can be called at any stage, even after a failed Init or twice: the context is touched only while
// m_created is set. The helper is waited for first, since it works on the same renderer state.
bool GlWinRenderer::Shutdown()
{
    Reclaim();
    m_preparedTarget.reset();
    if (m_created && m_context->MakeCurrent()) {
        // The textures and frame buffers the renderer owns go while their context still exists.
        GlRenderer::Shutdown();
        // Deferred texture work is finished here, while the context is still current; after
        // Destroy there would be none to do it in.
        ProcessDeferredTextures();
    } else {
        // With no usable context the base class still has to drop its own state.
        GlRenderer::Shutdown();
    }
    if (m_created) {
        m_context->ReleaseCurrent();
        m_context->Destroy();
        m_created = false;
    }
    *m_entry = EntryPoints();
    return true;
}

// Opens a frame on the window or on the current render target. On success the lock stays held
// until EndFrame, so each true result needs one EndFrame; a refusal returns before the lock is
// taken.
bool GlWinRenderer::BeginFrame()
{
    Reclaim();
    if (m_inFrame || !m_created)
        return false;
    Lock();
    if (m_renderTarget) {
        // A target draws through its own frame buffer with a viewport of its own size; EndFrame
        // undoes both.
        const std::shared_ptr<GlTexture>& texture = m_renderTarget->GetGlTexture();
        if (texture)
            texture->GetFramebuffer().Bind();
        glViewport(0, 0, m_renderTarget->width, m_renderTarget->height);
        NoteTextureContentChange();
    } else {
        // Drawing to the window spoils the picture kept from the last present, so it can no longer
        // be shown again. A frame into a target leaves the kept picture alone.
        ResetClipRect();
        m_frameKept = false;
    }
    ClearColorBuffer();
    UpdateModelView();
    m_inFrame = true;
    ResetRenderStates();
    ++m_frameCounter;
    return true;
}

// Closes the frame and presents it only when it went to the window; a frame into a render target
// ends without a swap. False means no frame was open, and then the lock is not touched.
bool GlWinRenderer::EndFrame()
{
    Reclaim();
    if (!m_inFrame)
        return false;
    const bool present = !m_renderTarget;
    if (m_renderTarget) {
        if (const std::shared_ptr<GlTexture>& texture = m_renderTarget->GetGlTexture())
            texture->GetFramebuffer().Unbind();
        RestoreWindowViewport();
    }
    m_inFrame = false;
    // Until the first frame is up it carries only the pictures it draws; the others follow in later frames.
    ProcessDeferredTextures(m_presented);
    Unlock();
    // The swap may wait for the display; the lock guards the renderer's shared state, not the main thread's
    // context, so the loader thread is not kept waiting for it.
    if (present) {
        // A keeping swap reports whether the picture was really kept; the comma expression does a
        // plain swap and yields false. The request holds for one presented frame and is cleared on
        // the next line.
        m_frameKept = m_keepNext ? m_context->SwapBuffersKeeping() : (m_context->SwapBuffers(), false);
        m_keepNext = false;
        m_presented = true;
        // Nobody took the texture made ahead by the first present, so its memory is given back; on
        // later frames this does nothing.
        m_preparedTarget.reset();
    }
    return true;
}

// Shows the last presented picture again without drawing. It needs a kept picture, no open frame
// and the window as target; otherwise it returns false.
bool GlWinRenderer::PresentKeptFrame()
{
    Reclaim();
    if (!m_frameKept || m_inFrame || m_renderTarget || !m_created)
        return false;
    Lock();
    // Deferred textures are otherwise handled in EndFrame, which does not run while the kept
    // picture is being repeated.
    ProcessDeferredTextures();
    Unlock();
    // One failure clears the flag, so later calls return false until another frame is presented
    // with keeping; success leaves it set for further repeats.
    m_frameKept = m_context->PresentAgain();
    return m_frameKept;
}

void GlWinRenderer::ApplyBlendColor(float red, float green, float blue, float alpha)
{
    Reclaim();
    if (m_entry->blendColor)
        m_entry->blendColor(red, green, blue, alpha);
}

void GlWinRenderer::CompressedTexImage2D(unsigned target, int level, unsigned format, int width, int height, int border,
                                         int size, const void* data)
{
    Reclaim();
    if (m_entry->compressedTexImage2D)
        m_entry->compressedTexImage2D(target, level, format, width, height, border, size, data);
}

// A unit at or beyond the stage count is ignored, so m_currentStage never names a stage that does
// not exist: with four stages, units 0 to 3 pass and 4 returns at once.
void GlWinRenderer::ActivateTextureUnit(unsigned unit)
{
    Reclaim();
    if (unit >= unsigned(m_stageCount))
        return;
    m_currentStage = uint8_t(unit);
    if (m_entry->activeTexture)
        m_entry->activeTexture(GL_TEXTURE0_ARB + unit);
}

void GlWinRenderer::ClientActiveTexture(unsigned unit)
{
    Reclaim();
    if (m_entry->clientActiveTexture)
        m_entry->clientActiveTexture(GL_TEXTURE0_ARB + unit);
}

// Fills the width x height corner at the origin of mip level 0 without binding the texture or
// drawing. False means nothing was cleared and the caller must do it another way.
bool GlWinRenderer::ClearTextureCorner(unsigned texture, int width, int height, uint32_t colour)
{
    Reclaim();
    if (!m_entry->clearTexSubImage || texture == 0 || width <= 0 || height <= 0)
        return false;
    // The colour is packed as alpha, red, green, blue from the top byte down, while OpenGL is
    // given red first. For example 0x80FF4020 becomes the bytes FF, 40, 20, 80.
    const GLubyte rgba[4] = {GLubyte(colour >> 16), GLubyte(colour >> 8), GLubyte(colour), GLubyte(colour >> 24)};
    m_entry->clearTexSubImage(texture, 0, 0, 0, 0, width, height, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return true;
}

void GlWinRenderer::GenFramebuffers(int count, unsigned* names)
{
    Reclaim();
    if (m_entry->genFramebuffers)
        m_entry->genFramebuffers(count, names);
}

void GlWinRenderer::GenRenderbuffers(int count, unsigned* names)
{
    Reclaim();
    if (m_entry->genRenderbuffers)
        m_entry->genRenderbuffers(count, names);
}

void GlWinRenderer::DeleteFramebuffers(int count, const unsigned* names)
{
    Reclaim();
    if (m_entry->deleteFramebuffers)
        m_entry->deleteFramebuffers(count, names);
}

void GlWinRenderer::DeleteRenderbuffers(int count, const unsigned* names)
{
    Reclaim();
    if (m_entry->deleteRenderbuffers)
        m_entry->deleteRenderbuffers(count, names);
}

void GlWinRenderer::GetCompressedTexImage(unsigned target, int level, void* destination)
{
    Reclaim();
    if (m_entry->getCompressedTexImage)
        m_entry->getCompressedTexImage(target, level, destination);
}

// True only when the driver accepts the interval; an unfetched function counts as a refusal.
bool GlWinRenderer::SetSwapInterval(int interval)
{
    Reclaim();
    return m_entry->swapInterval && m_entry->swapInterval(interval) != 0;
}

int GlWinRenderer::GetSwapInterval()
{
    Reclaim();
    return m_entry->getSwapInterval ? m_entry->getSwapInterval() : 0;
}

// Any lent context is taken back first, so the answer describes the state after the loan.
bool GlWinRenderer::HasCurrentContext()
{
    Reclaim();
    return m_context->HasCurrentContext();
}

void GlWinRenderer::BindRenderbuffer(unsigned target, unsigned name)
{
    Reclaim();
    if (m_entry->bindRenderbuffer)
        m_entry->bindRenderbuffer(target, name);
}

void GlWinRenderer::RenderbufferStorage(unsigned target, unsigned format, int width, int height)
{
    Reclaim();
    if (m_entry->renderbufferStorage)
        m_entry->renderbufferStorage(target, format, width, height);
}

// Zero, given when the function is not fetched, differs from the complete status, so a comparison
// with that status fails as it should.
unsigned GlWinRenderer::CheckFramebufferStatus(unsigned target)
{
    Reclaim();
    return m_entry->checkFramebufferStatus ? m_entry->checkFramebufferStatus(target) : 0;
}

void GlWinRenderer::BindFramebuffer(unsigned target, unsigned name)
{
    Reclaim();
    if (m_entry->bindFramebuffer)
        m_entry->bindFramebuffer(target, name);
}

void GlWinRenderer::FramebufferTexture2D(unsigned target, unsigned attachment, unsigned textureTarget, unsigned texture,
                                         int level)
{
    Reclaim();
    if (m_entry->framebufferTexture2D)
        m_entry->framebufferTexture2D(target, attachment, textureTarget, texture, level);
}

void GlWinRenderer::FramebufferRenderbuffer(unsigned target, unsigned attachment, unsigned renderbufferTarget,
                                            unsigned renderbuffer)
{
    Reclaim();
    if (m_entry->framebufferRenderbuffer)
        m_entry->framebufferRenderbuffer(target, attachment, renderbufferTarget, renderbuffer);
}

// Ends the loan. The helper's own calls reach this too, because the flag is set while it works;
// the thread test turns them away, or the helper would wait for itself. Joining also makes
// everything the helper wrote visible here, which is why the flag itself can be read and written
// relaxed.
void GlWinRenderer::TakeContextBack()
{
    if (std::this_thread::get_id() != m_owner || !m_ahead.joinable())
        return;
    m_ahead.join();
    m_lent.store(false, std::memory_order_relaxed);
    if (!m_context->MakeCurrent())
        NIMBO_LOG(LogError, "OpenGL: the context could not be taken back: %s", m_context->LastError().c_str());
}

// Does nothing before Init, after the first present, while a helper is still unjoined, or off the
// owning thread.
void GlWinRenderer::PrepareFirstFrame()
{
    if (!m_created || m_presented || m_ahead.joinable() || std::this_thread::get_id() != m_owner)
        return;
    // A context can be current on only one thread at a time, so it is let go before the helper
    // starts. The flag is raised before the thread exists, so no later call on this thread can
    // overlook the loan.
    m_context->ReleaseCurrent();
    m_lent.store(true, std::memory_order_relaxed);
    try {
        m_ahead = std::thread([this] {
            if (m_context->MakeCurrent()) {
                RehearseFirstFrame();
                // What the driver's threads still have to do goes to them now rather than with the first frame.
                glFlush();
                // Must be released on this thread before it ends, or the owner could not make the
                // context current after the join.
                m_context->ReleaseCurrent();
            }
            Platform::ReleaseThreadLocalState();
        });
    } catch (const std::system_error&) {
        // No helper thread to be had: the context comes back, and the first frame is rehearsed here instead.
        m_lent.store(false, std::memory_order_relaxed);
        if (m_context->MakeCurrent())
            RehearseFirstFrame();
        else
            NIMBO_LOG(LogError, "OpenGL: the context could not be taken back: %s", m_context->LastError().c_str());
    }
}

// Hands the texture over once: moving it out leaves the member empty. A request for another size
// gets null and leaves the texture in place for a matching one.
std::shared_ptr<GlTexture> GlWinRenderer::TakePreparedTarget(int width, int height)
{
    Reclaim();
    if (!m_preparedTarget || std::this_thread::get_id() != m_owner ||
        m_preparedTarget->GetWidth() != width || m_preparedTarget->GetHeight() != height)
        return nullptr;
    return std::move(m_preparedTarget);
}

// The first frame draws the scene into the back render target (cleared, pictures blended, plain fills) and then
// stretches that target onto the window, filtered linearly and without blending. Each kind is drawn here once
// through the renderer's own calls, with stand-ins that cover no pixel: the driver makes its code by formats and
// states, which are the real ones, not by sizes. Everything the calls change is the renderer's own state and is
// put back, so the first frame starts as it would have. The back render target itself, at the size the
// application draws at, is made here too (its storage made and cleared while the window is being shown), and it
// is the one the stretch samples.
void GlWinRenderer::RehearseFirstFrame()
{
    // A target narrower than its texture, as the back render target is: its clear covers a part of the texture,
    // which a driver without a texture clear draws rather than fills.
    std::shared_ptr<Image> target = CreateImage();
    // Returns before any renderer state is changed, so there is nothing to put back.
    if (!target || !target->CreateRenderTarget(48, 48, 0))
        return;
    // Pictures with sides of both kinds: the driver samples powers of two and other sizes with code of their own.
    const uint32_t white[9] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu,
                               0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    std::vector<std::shared_ptr<Image>> pictures;
    // The nine white pixels are enough for the largest picture, 3 x 3; the smaller ones use the
    // first 4 or 6. A picture that cannot be made is left out.
    for (const auto& [w, h] : {std::pair<int, int>{2, 2}, {3, 3}, {2, 3}, {3, 2}}) {
        std::shared_ptr<Image> picture = CreateImage();
        if (picture && picture->CreateFromPixels(w, h, white))
            pictures.push_back(picture);
    }
    // Saved here and restored at the end, since the rehearsal sets its own clear colour, blending
    // and filter.
    const uint32_t clearColour = GetClearColor();
    const bool blending = m_blending;
    const bool forceLinear = m_forceLinear;
    SetClearColor(0xFF000000u);
    EnableBlending(true);
    // EndFrame runs only if BeginFrame succeeded, which keeps the lock balanced. As a render
    // target is set, EndFrame does not swap, so nothing reaches the screen and m_presented stays
    // false.
    if (GlRenderer::SetRenderTarget(target.get()) && BeginFrame()) {
        ClearColorBuffer();
        ImageDrawParams nothing;
        nothing.flags = ImageDrawParams::Width | ImageDrawParams::Height;
        for (const std::shared_ptr<Image>& picture : pictures)
            DrawImageAtEx(picture.get(), 0.0f, 0.0f, &nothing);
        // Zero width and height: the plain fill goes through its states without touching a pixel.
        FillRect(0.0f, 0.0f, 0.0f, 0.0f, 0xFF000000u);
        EndFrame();
    }
    // Back to the window, which is where the real stretch draws.
    GlRenderer::SetRenderTarget(nullptr);
    // Made after the scene's frame, so that nothing is drawn into it: it stays transparent black, as made.
    std::shared_ptr<Image> backTarget = CreateImage();
    if (backTarget && m_initWidth > 0 && m_initHeight > 0 &&
        backTarget->CreateRenderTarget(m_initWidth, m_initHeight, 0)) {
        // Shares ownership of the texture, so it outlives the local image until
        // TakePreparedTarget, the first present or Shutdown.
        if (auto image = std::dynamic_pointer_cast<GlImage>(backTarget))
            m_preparedTarget = image->GetGlTexture();
        // When the full-size target cannot be made, target still holds the 48 x 48 one and the
        // stretch samples that instead.
        target = backTarget;
    }
    SetForceLinearFilter(true);
    ImageDrawParams stretch;
    stretch.flags =
        ImageDrawParams::Width | ImageDrawParams::Height | ImageDrawParams::SourceRect | ImageDrawParams::Blend;
    stretch.rect[2] = stretch.rect[3] = 48.0f;
    // Together with the Blend flag this turns blending off for this one draw, although it was
    // enabled above for the pictures.
    stretch.blend = false;
    DrawImageAtEx(target.get(), 0.0f, 0.0f, &stretch);
    SetForceLinearFilter(forceLinear);
    GlRenderer::EnableBlending(blending);
    GlRenderer::SetClearColor(clearColour);
}

// This and the overrides below add only the Reclaim. During the rehearsal the helper passes
// through them as well, and there Reclaim returns without waiting.
void GlWinRenderer::SetViewport(int x, int y, int width, int height)
{
    Reclaim();
    GlRendererDesktop::SetViewport(x, y, width, height);
}

void GlWinRenderer::SetVSync(bool on)
{
    Reclaim();
    GlRendererDesktop::SetVSync(on);
}

bool GlWinRenderer::SetRenderTarget(Image* target)
{
    Reclaim();
    return GlRendererDesktop::SetRenderTarget(target);
}

void GlWinRenderer::SetClearColor(uint32_t colour)
{
    Reclaim();
    GlRendererDesktop::SetClearColor(colour);
}

void GlWinRenderer::ClearColorBuffer()
{
    Reclaim();
    GlRendererDesktop::ClearColorBuffer();
}

void GlWinRenderer::ClearDepthBuffer()
{
    Reclaim();
    GlRendererDesktop::ClearDepthBuffer();
}

void GlWinRenderer::EnableBlending(bool on)
{
    Reclaim();
    GlRendererDesktop::EnableBlending(on);
}

void GlWinRenderer::ResetRenderStates()
{
    Reclaim();
    GlRendererDesktop::ResetRenderStates();
}

// Describes the back end as three functions: load the driver, free it, and create a renderer that
// still needs Init.
void RegisterGlRendererBackend()
{
    RendererBackend backend;
    // The driver loads with the back end's choice, before the window: as the Direct3D 9 back end's does.
    static int loaded = 0;
    // The address of the static serves only as a non-null handle meaning the driver is loaded; its
    // value is not used, and free ignores the handle. Null reports that loading failed.
    backend.load = [] { return Platform::LoadGlDriver() ? RendererLibrary(&loaded) : nullptr; };
    backend.free = [](RendererLibrary) {
        Platform::UnloadGlDriver();
        return 1;
    };
    backend.create = [] { return std::shared_ptr<Renderer>(std::make_shared<GlWinRenderer>()); };
    RegisterRendererBackend(RendererApi::OpenGl, std::move(backend));
}

} // namespace Nimbo
