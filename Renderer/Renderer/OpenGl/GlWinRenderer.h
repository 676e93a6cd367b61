#pragma once

#include "Renderer/Renderer/OpenGl/GlRendererDesktop.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

namespace Nimbo {

namespace Platform {
class IGlContext;
}

// The window layer: the OpenGL context on the game window, the extension entry points fetched by name, frame
// begin and present.
class GlWinRenderer : public GlRendererDesktop
{
public:
    // On the platform's real context, or on the one given.
    GlWinRenderer();
    explicit GlWinRenderer(std::unique_ptr<Platform::IGlContext> context);
    ~GlWinRenderer() override;

    bool Init(OsData* data, int width, int height) override;
    bool Shutdown() override;
    bool BeginFrame() override;
    bool EndFrame() override;
    void KeepNextFrame() override { m_keepNext = true; }
    bool PresentKeptFrame() override;
    // Lends the context to a helper thread that draws the first frame's kinds of drawing once, without pixels,
    // so that the driver has made its code for them by the first frame, and makes the texture of a back render
    // target at the size given to Init; the next call that needs the context takes it back. The helper goes
    // through the renderer's own state, so until then the caller makes no other call (the main loop's next one,
    // SetVSync, takes the context back).
    void PrepareFirstFrame() override;
    // The texture made ahead, on the thread that made the context and before the first frame is presented; the
    // first presented frame lets it go when nobody took it.
    std::shared_ptr<GlTexture> TakePreparedTarget(int width, int height) override;
    // Through the driver's texture clear (GL_ARB_clear_texture), when it has one.
    bool ClearTextureCorner(unsigned texture, int width, int height, uint32_t colour) override;

    // The calls the window and the application make before their first frame take the context back first.
    void SetViewport(int x, int y, int width, int height) override;
    void SetVSync(bool on) override;
    bool SetRenderTarget(Image* target) override;
    void SetClearColor(uint32_t colour) override;
    void ClearColorBuffer() override;
    void ClearDepthBuffer() override;
    void EnableBlending(bool on) override;
    void ResetRenderStates() override;

    void ApplyBlendColor(float red, float green, float blue, float alpha) override;
    void CompressedTexImage2D(unsigned target, int level, unsigned format, int width, int height, int border, int size,
                              const void* data) override;
    void ActivateTextureUnit(unsigned unit) override;
    void ClientActiveTexture(unsigned unit) override;
    void GenFramebuffers(int count, unsigned* names) override;
    void GenRenderbuffers(int count, unsigned* names) override;
    void DeleteFramebuffers(int count, const unsigned* names) override;
    void DeleteRenderbuffers(int count, const unsigned* names) override;
    void GetCompressedTexImage(unsigned target, int level, void* destination) override;
    bool SetSwapInterval(int interval) override;
    int GetSwapInterval() override;
    bool HasCurrentContext() override;
    void BindRenderbuffer(unsigned target, unsigned name) override;
    void RenderbufferStorage(unsigned target, unsigned format, int width, int height) override;
    unsigned CheckFramebufferStatus(unsigned target) override;
    void BindFramebuffer(unsigned target, unsigned name) override;
    void FramebufferTexture2D(unsigned target, unsigned attachment, unsigned textureTarget, unsigned texture,
                              int level) override;
    void FramebufferRenderbuffer(unsigned target, unsigned attachment, unsigned renderbufferTarget,
                                 unsigned renderbuffer) override;

    Platform::IGlContext* GetContext() { return m_context.get(); }

    // The names fetched at initialisation; every one is required.
    static const char* const kEntryPoints[17];

private:
    struct EntryPoints;
    bool FetchEntryPoints();
    // Waits for the helper that has the context, when one has it, and makes the context current again; only on
    // the thread that made the context.
    void Reclaim()
    {
        if (m_lent.load(std::memory_order_relaxed))
            TakeContextBack();
    }
    void TakeContextBack();
    void RehearseFirstFrame();

    std::unique_ptr<Platform::IGlContext> m_context;
    std::unique_ptr<EntryPoints> m_entry;
    std::uint32_t m_window = 0;
    bool m_created = false;
    // The next presented frame is to be kept; the last presented frame is kept and nothing was drawn since.
    bool m_keepNext = false;
    bool m_frameKept = false;
    // The helper that has the context before the first frame, and the thread the context belongs to.
    std::thread m_ahead;
    std::atomic<bool> m_lent{false};
    std::thread::id m_owner;
    bool m_presented = false;
    // The size given to Init, and the back render target's texture made ahead at that size.
    int m_initWidth = 0;
    int m_initHeight = 0;
    std::shared_ptr<GlTexture> m_preparedTarget;
};

// Makes "-gl" choose this back end.
void RegisterGlRendererBackend();

} // namespace Nimbo
