#pragma once

#include <memory>

namespace Nimbo {

class GlRenderer;
class GlTexture;

// One frame buffer object with an optional depth renderbuffer, driven through the renderer's frame-buffer calls.
class GlFramebuffer
{
public:
    GlFramebuffer() = default;
    ~GlFramebuffer();
    GlFramebuffer(const GlFramebuffer&) = delete;
    GlFramebuffer& operator=(const GlFramebuffer&) = delete;

    bool Create();
    bool CreateWithDepth(int width, int height);
    void Release();
    // Binding another frame buffer while one is bound keeps the outer one; Unbind returns to it.
    bool Bind();
    bool Unbind();
    bool AttachTexture(GlTexture* texture);
    bool ReadPixels(int x, int y, int width, int height, void* destination);

    unsigned GetName() const { return m_framebuffer; }
    unsigned GetRenderbuffer() const { return m_renderbuffer; }
    bool IsBound() const;
    static GlFramebuffer* Bound();

private:
    std::shared_ptr<GlRenderer> Owner() const;

    unsigned m_framebuffer = 0;
    unsigned m_renderbuffer = 0;
    std::weak_ptr<GlRenderer> m_renderer;
    int m_width = -1;
    int m_height = -1;
};

} // namespace Nimbo
