/*
 * Manages OpenGL frame buffers that can be bound one inside another. Create or CreateWithDepth
 * makes the objects on the current renderer; Bind, AttachTexture, ReadPixels and Unbind then
 * follow in that order. A shared stack mirrors the nesting, and attaching, reading and unbinding
 * work only for its last entry. Each object refers to its renderer weakly, so these four calls
 * return false once the renderer is gone.
 */
#include "Renderer/Renderer/OpenGl/GlFramebuffer.h"

#include "Renderer/Renderer/OpenGl/GlRenderer.h"
#include "Renderer/Renderer/OpenGl/GlTexture.h"

#include <GL/gl.h>

#include <algorithm>
#include <vector>

namespace Nimbo {
namespace {

// Table indices of the renderer's frame-buffer calls.
constexpr int kFramebufferTarget = 0;
constexpr int kRenderbufferTarget = 1;
constexpr int kDepthAttachment = 0;
constexpr int kColourAttachment = 1;
constexpr int kDepth24 = 0;

// Frame buffers bound one inside another; the last is the one OpenGL has bound. Main thread only.
std::vector<GlFramebuffer*>& BoundStack()
{
    // The pointers are not owned. Release, which the destructor calls, takes an object out, so no
    // entry outlives its frame buffer.
    static std::vector<GlFramebuffer*> stack;
    return stack;
}

} // namespace

GlFramebuffer::~GlFramebuffer()
{
    // Release needs the renderer to delete the OpenGL names, so the reference is dropped only
    // afterwards.
    Release();
    m_renderer.reset();
}

GlFramebuffer* GlFramebuffer::Bound()
{
    return BoundStack().empty() ? nullptr : BoundStack().back();
}

bool GlFramebuffer::IsBound() const
{
    return Bound() == this;
}

std::shared_ptr<GlRenderer> GlFramebuffer::Owner() const
{
    return m_renderer.lock();
}

bool GlFramebuffer::Create()
{
    Release();
    std::shared_ptr<GlRenderer> renderer = CurrentGlRenderer();
    if (!renderer)
        return false;
    m_renderer = renderer;
    // Clears an error left by an earlier call, so that it is not blamed on the one below.
    glGetError();
    renderer->GenFramebuffers(1, &m_framebuffer);
    return GlCheckError() && m_framebuffer != 0;
}

bool GlFramebuffer::CreateWithDepth(int width, int height)
{
    if (!Create())
        return false;
    std::shared_ptr<GlRenderer> renderer = Owner();
    renderer->GenRenderbuffers(1, &m_renderbuffer);
    // Storage and attachment act on whatever is bound, hence the Bind. The size is recorded only
    // after both succeed; on failure the Release below also takes the object off the stack.
    if (GlCheckError() && m_renderbuffer != 0 && Bind()) {
        renderer->FbRenderbufferStorage(kRenderbufferTarget, kDepth24, width, height);
        renderer->FbAttachRenderbuffer(kFramebufferTarget, kDepthAttachment, kRenderbufferTarget, m_renderbuffer);
        if (GlCheckError()) {
            m_width = width;
            m_height = height;
            Unbind();
            return true;
        }
    }
    Release();
    return false;
}

void GlFramebuffer::Release()
{
    std::shared_ptr<GlRenderer> renderer = Owner();
    std::vector<GlFramebuffer*>& stack = BoundStack();
    // Unbinding first brings the outer frame buffer back; deleting the bound one would make OpenGL
    // fall back to frame buffer 0.
    if (IsBound() && renderer)
        Unbind();
    // A frame buffer that goes while others are bound inside it is simply forgotten.
    stack.erase(std::remove(stack.begin(), stack.end(), this), stack.end());
    if (!renderer)
        return;
    if (m_framebuffer != 0) {
        renderer->DeleteFramebuffers(1, &m_framebuffer);
        m_framebuffer = 0;
    }
    if (m_renderbuffer != 0) {
        renderer->DeleteRenderbuffers(1, &m_renderbuffer);
        m_renderbuffer = 0;
    }
    m_width = m_height = -1;
}

bool GlFramebuffer::Bind()
{
    std::shared_ptr<GlRenderer> renderer = Owner();
    std::vector<GlFramebuffer*>& stack = BoundStack();
    // An object stands on the stack at most once: with A and then B bound, binding A again is
    // refused.
    if (!renderer || std::find(stack.begin(), stack.end(), this) != stack.end())
        return false;
    glGetError();
    if (m_framebuffer != 0) {
        renderer->FbBindFramebuffer(kFramebufferTarget, m_framebuffer);
        if (!GlCheckError())
            return false;
    }
    if (m_renderbuffer != 0) {
        renderer->FbBindRenderbuffer(kRenderbufferTarget, m_renderbuffer);
        if (!GlCheckError()) {
            // The frame buffer was already switched but nothing was pushed, so the outer one is
            // bound again to keep OpenGL and the stack in step.
            GlFramebuffer* outer = Bound();
            renderer->FbBindFramebuffer(kFramebufferTarget, outer ? outer->m_framebuffer : 0);
            return false;
        }
    }
    stack.push_back(this);
    return true;
}

bool GlFramebuffer::Unbind()
{
    std::shared_ptr<GlRenderer> renderer = Owner();
    if (!renderer || !IsBound())
        return false;
    std::vector<GlFramebuffer*>& stack = BoundStack();
    // With A and then B on the stack, B returns to A; a lone entry returns to 0, OpenGL's default
    // frame buffer.
    GlFramebuffer* outer = stack.size() > 1 ? stack[stack.size() - 2] : nullptr;
    glGetError();
    if (m_framebuffer != 0)
        renderer->FbBindFramebuffer(kFramebufferTarget, outer ? outer->m_framebuffer : 0);
    if (m_renderbuffer != 0)
        renderer->FbBindRenderbuffer(kRenderbufferTarget, outer ? outer->m_renderbuffer : 0);
    if (!GlCheckError())
        return false;
    stack.pop_back();
    return true;
}

bool GlFramebuffer::AttachTexture(GlTexture* texture)
{
    std::shared_ptr<GlRenderer> renderer = Owner();
    if (!renderer || !IsBound())
        return false;
    if (!texture) {
        renderer->BindTextureObject(nullptr);
        return true;
    }
    // A size of -1 means there is no depth buffer to match, so any texture size will do. With a
    // 256 x 256 depth buffer, a 512 x 256 texture is refused.
    if (m_width != -1 && m_height != -1 && (texture->GetWidth() != m_width || texture->GetHeight() != m_height))
        return false;
    if (!renderer->BindTextureObject(texture->Self()))
        return false;
    renderer->FbAttachTexture(kFramebufferTarget, kColourAttachment, GL_TEXTURE_2D, texture->GetName(), 0);
    if (!GlCheckError())
        return false;
    const int status = renderer->FbCheckStatus(kFramebufferTarget);
    renderer->BindTextureObject(nullptr);
    if (status == 0)
        return true;
    renderer->BindTextureObject(nullptr);
    return false;
}

bool GlFramebuffer::ReadPixels(int x, int y, int width, int height, void* destination)
{
    if (!Owner() || !IsBound() || !destination || width <= 0 || height <= 0 || x < 0 || y < 0)
        return false;
    glGetError();
    // OpenGL reads from the frame buffer bound at this moment, which is why IsBound is required.
    // The destination needs four bytes a pixel, red first: 64 x 32 pixels take 8192 bytes.
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, destination);
    return GlCheckError();
}

} // namespace Nimbo
