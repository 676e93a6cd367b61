// A frame presented and kept stays in the back buffer, and can be shown again, until a swap or a new window size;
// frames drawn on the context find the driver's buffers again without page faults.
#include "platform/GlContext.h"
#include "platform/SdlWindowService.h"

#include <GL/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <vector>

using namespace Nimbo::Platform;

namespace {

uint32_t BackPixel(int x, int y)
{
    uint32_t pixel = 0;
    glReadBuffer(GL_BACK);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &pixel);
    return pixel;
}

TEST(SdlGlContextKeep, AKeptFrameStaysInTheBackBufferUntilASwapOrAResize)
{
    SdlWindowService windows;
    if (!windows.VideoAvailable())
        GTEST_SKIP() << "no display";
    const WindowId window = windows.Create(L"keep", 0, 0, 64, 48, WindowStyle::Borderless);
    ASSERT_NE(window, 0u);
    {
        SdlGlContext context;
        ASSERT_TRUE(context.Create(window)) << context.LastError();
        context.SetSwapInterval(0);
        if (context.GetSwapInterval() != 0)
            GTEST_SKIP() << "the swap interval cannot be 0 here";
        EXPECT_FALSE(context.PresentAgain()) << "nothing kept yet";

        glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        const uint32_t red = BackPixel(10, 10);
        if (!context.SwapBuffersKeeping())
            GTEST_SKIP() << "this driver cannot copy the back buffer to the window";
        EXPECT_EQ(BackPixel(10, 10), red);
        EXPECT_EQ(BackPixel(63, 47), red);
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(context.PresentAgain());
            EXPECT_EQ(BackPixel(32, 24), red);
        }

        // A plain swap leaves the back buffer undefined.
        context.SwapBuffers();
        EXPECT_FALSE(context.PresentAgain());

        glClear(GL_COLOR_BUFFER_BIT);
        ASSERT_TRUE(context.SwapBuffersKeeping());
        windows.SetFrame(window, 0, 0, 80, 60);
        EXPECT_FALSE(context.PresentAgain()) << "the window changed size";

        // A synchronised swap waits for the display; a copy would not, so such a frame is swapped, not kept.
        if (context.SetSwapInterval(1)) {
            glClear(GL_COLOR_BUFFER_BIT);
            EXPECT_FALSE(context.SwapBuffersKeeping());
            EXPECT_FALSE(context.PresentAgain());
        }
        context.Destroy();
    }
    windows.Destroy(window);
}

long ThreadPageFaults()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

// The software driver takes each frame's buffers from the heap and gives them back at its end; once the first
// frames have warmed them, later frames of the same scene find them again without faulting their pages in anew.
TEST(SdlGlContextKeep, FramesOfABusySceneTakeNoPageFaultsOnceWarm)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer's allocator keeps a heap of its own";
#endif
    SdlWindowService windows;
    if (!windows.VideoAvailable())
        GTEST_SKIP() << "no display";
    const WindowId window = windows.Create(L"faults", 0, 0, 256, 192, WindowStyle::Borderless);
    ASSERT_NE(window, 0u);
    {
        SdlGlContext context;
        ASSERT_TRUE(context.Create(window)) << context.LastError();
        context.SetSwapInterval(0);
        // Small triangles all over the window, two floats a vertex: thousands of binned commands a frame.
        constexpr int kTriangles = 40000;
        std::vector<float> vertices;
        vertices.reserve(kTriangles * 6);
        for (int i = 0; i < kTriangles; ++i) {
            const float x = float((i * 37) % 250), y = float((i * 53) % 186);
            const float triangle[6] = {x, y, x + 6, y, x, y + 6};
            vertices.insert(vertices.end(), triangle, triangle + 6);
        }
        glViewport(0, 0, 256, 192);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, 256, 192, 0, -1, 1);
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(2, GL_FLOAT, 0, vertices.data());
        // Each frame waits for the driver's threads, so that a loaded machine does not hold more frames in
        // flight (and more buffers alive) in one stretch than in another.
        auto frame = [&] {
            glClear(GL_COLOR_BUFFER_BIT);
            glDrawArrays(GL_TRIANGLES, 0, kTriangles * 3);
            context.SwapBuffers();
            glFinish();
        };
        for (int i = 0; i < 4; ++i)
            frame();
        // Every frame faulted its buffers in anew before; a stretch of frames free of that shows they are kept.
        constexpr int kFrames = 3;
        long fewest = -1;
        for (int stretch = 0; stretch < 4 && (fewest < 0 || fewest >= 10 * kFrames); ++stretch) {
            const long before = ThreadPageFaults();
            for (int i = 0; i < kFrames; ++i)
                frame();
            const long faults = ThreadPageFaults() - before;
            fewest = fewest < 0 ? faults : std::min(fewest, faults);
        }
        EXPECT_LT(fewest, 10 * kFrames) << fewest << " page faults in " << kFrames << " frames at the fewest";
        glDisableClientState(GL_VERTEX_ARRAY);
        context.Destroy();
    }
    windows.Destroy(window);
}

// Off the X server (here SDL's offscreen video driver) there is no GLX to copy with: a frame is swapped, not kept.
TEST(SdlGlContextKeep, OffTheXServerAFrameIsSwappedNotKept)
{
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0)
        GTEST_SKIP() << "video is up already";
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    struct DriverReset
    {
        ~DriverReset() { SDL_ResetHint(SDL_HINT_VIDEODRIVER); }
    } reset; // after the window service has shut video down again
    SdlWindowService windows;
    if (!windows.VideoAvailable())
        GTEST_SKIP() << "no offscreen video";
    ASSERT_STREQ(SDL_GetCurrentVideoDriver(), "offscreen");
    const WindowId window = windows.Create(L"offscreen", 0, 0, 64, 48, WindowStyle::Borderless);
    ASSERT_NE(window, 0u);
    {
        SdlGlContext context;
        if (!context.Create(window))
            GTEST_SKIP() << "no OpenGL context offscreen: " << context.LastError();
        context.SetSwapInterval(0);
        glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        EXPECT_FALSE(context.SwapBuffersKeeping());
        EXPECT_FALSE(context.PresentAgain());
        context.Destroy();
    }
    windows.Destroy(window);
}

} // namespace
