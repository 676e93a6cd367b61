/*
 * Takes SdlGlContext through its whole life on a real SDL window, then past the loss of that
 * window. Each test builds its own window service, window and context and skips without video. The
 * plain GL queries act on whichever context is current, so they come after Create and before
 * ReleaseCurrent.
 */
#include "platform/GlContext.h"
#include "platform/SdlWindowService.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

using namespace Nimbo::Platform;

namespace {

TEST(SdlGlContext, CreatesACurrentContextAndServesEntryPoints)
{
    SdlWindowService windows;
    if (!windows.VideoAvailable())
        GTEST_SKIP() << "no display";
    const WindowId window = windows.Create(L"context", 0, 0, 64, 64, WindowStyle::Borderless);
    ASSERT_NE(window, 0u);
    {
        SdlGlContext context;
        // A refused Create must leave the object usable, since the next line creates on the same
        // one.
        EXPECT_FALSE(context.Create(window + 1000)) << "no such window";
        ASSERT_TRUE(context.Create(window)) << context.LastError();
        EXPECT_TRUE(context.HasCurrentContext());
        // Nothing is depth- or stencil-tested on the window, so its pixel format has neither buffer.
        GLint depthBits = -1, stencilBits = -1;
        // Both values start at -1, so a query that writes nothing cannot pass for 0 bits.
        glGetIntegerv(GL_DEPTH_BITS, &depthBits);
        glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
        EXPECT_EQ(depthBits, 0);
        EXPECT_EQ(stencilBits, 0);
        for (const char* name : {"glActiveTextureARB", "glBlendColorEXT", "glGenFramebuffersEXT", "wglSwapIntervalEXT",
                                 "wglGetSwapIntervalEXT"})
            EXPECT_NE(context.GetProcAddress(name), nullptr) << name;
        auto setInterval = reinterpret_cast<int (*)(int)>(context.GetProcAddress("wglSwapIntervalEXT"));
        auto getInterval = reinterpret_cast<int (*)()>(context.GetProcAddress("wglGetSwapIntervalEXT"));
        // Zero means the interval was refused, so it is read back only after a success.
        if (setInterval(0)) {
            EXPECT_EQ(getInterval(), 0);
        }
        context.SwapBuffers();
        context.ReleaseCurrent();
        EXPECT_FALSE(context.HasCurrentContext());
        EXPECT_TRUE(context.MakeCurrent());
        context.Destroy();
        EXPECT_FALSE(context.HasCurrentContext());
        // Destroy is final where ReleaseCurrent was not: lookups now give null and MakeCurrent
        // fails.
        EXPECT_EQ(context.GetProcAddress("glActiveTextureARB"), nullptr);
        EXPECT_FALSE(context.MakeCurrent());
    }
    windows.Destroy(window);
}

// The game closes its window before its renderer lets the context go: the context then neither draws nor presents,
// and goes quietly.
TEST(SdlGlContext, AContextThatOutlivesItsWindowStaysQuiet)
{
    SdlWindowService windows;
    if (!windows.VideoAvailable())
        GTEST_SKIP() << "no display";
    const WindowId window = windows.Create(L"gone", 0, 0, 64, 64, WindowStyle::Borderless);
    ASSERT_NE(window, 0u);
    SdlGlContext context;
    ASSERT_TRUE(context.Create(window)) << context.LastError();
    context.SetSwapInterval(0);
    // The context is still current here, so the calls below must each notice the loss themselves.
    windows.Destroy(window);
    EXPECT_FALSE(context.MakeCurrent());
    EXPECT_EQ(context.LastError(), "the window is gone");
    // With no result to check, this passes by returning.
    context.SwapBuffers();
    EXPECT_FALSE(context.SwapBuffersKeeping());
    EXPECT_FALSE(context.PresentAgain());
    context.ReleaseCurrent();
    context.Destroy();
    EXPECT_FALSE(context.HasCurrentContext());
}

} // namespace
