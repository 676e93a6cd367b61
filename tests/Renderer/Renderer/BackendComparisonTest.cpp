// One scene drawn through OpenGL, Direct3D 9 and Direct3D 8 in a real window: the three frames must be the same.
#include "Renderer/Graphics.h"
#include "Renderer/Image.h"
#include "Renderer/ImageTestTools.h"
#include "Renderer/ReferenceScene.h"
#include "Renderer/RenderVertex.h"
#include "Renderer/Renderer/DirectX/D3D8Renderer.h"
#include "Renderer/Renderer/DirectX/D3D9Renderer.h"
#include "Renderer/Renderer/OpenGl/GlWinRenderer.h"
#include "Renderer/RendererChoice.h"
#include "Renderer/SimpleFont.h"
#include "engine/content/ResourceManager.h"
#include "engine/core/OsData.h"
#include "engine/core/PakFileSystem.h"
#include "engine/core/System.h"
#include "engine/core/TestSystem.h"
#include "platform/SdlWindowService.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

using namespace Nimbo;
using namespace ImageTestTools;

namespace {

// The smallest window the scene accepts. W is also the row stride of Frame::pixels, so (x, y) sits
// at index y * W + x.
constexpr int W = 256;
constexpr int H = 128;

// Lines drawn over the scene: (x1, y1, x2, y2, colour). Back ends may place a line's pixels one apart.
const struct
{
    float x1, y1, x2, y2;
    uint32_t colour;
} kLines[] = {{5, 100, 100, 125, 0xFFFFFFFFu}, {230, 20, 250, 80, 0xFF00FFFFu}};

// This tests the bounding box of each line grown by one pixel, not the distance to the line
// itself. The first line makes every pixel from (4, 99) to (101, 126) count as near, the second
// every pixel from (229, 19) to (251, 81).
bool NearALine(int x, int y)
{
    for (const auto& l : kLines)
        if (x >= std::min(l.x1, l.x2) - 1 && x <= std::max(l.x1, l.x2) + 1 && y >= std::min(l.y1, l.y2) - 1 &&
            y <= std::max(l.y1, l.y2) + 1)
            return true;
    return false;
}

struct Frame
{
    // Outside the frame this gives 0, which equals no stored pixel because those carry an alpha of
    // 0xFF. Has can therefore probe neighbours beyond an edge without a check of its own.
    uint32_t At(int x, int y) const { return x < 0 || y < 0 || x >= W || y >= H ? 0u : pixels[size_t(y) * W + x]; }
    // The colour is found at (x, y) or, near a line, one pixel away.
    bool Has(int x, int y, uint32_t colour) const
    {
        if (At(x, y) == colour)
            return true;
        if (!NearALine(x, y))
            return false;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (At(x + dx, y + dy) == colour)
                    return true;
        return false;
    }

    std::vector<uint32_t> pixels; // rows downwards, 0xFFRRGGBB
    // Set as the last step of the frameDrawn callback, so it stays false when no renderer was made
    // or when the scene ended before calling back.
    bool drawn = false;
};

std::shared_ptr<Renderer> MakeGl()
{
    return std::make_shared<GlWinRenderer>();
}
std::shared_ptr<Renderer> MakeD3D9()
{
    // The registration has to come first, since the create call picks the back end up from it.
    // DrawScene takes the registration away again after the frame.
    RegisterD3D9RendererBackend();
    return CreateD3D9Renderer();
}
std::shared_ptr<Renderer> MakeD3D8()
{
    RegisterD3D8RendererBackend();
    return CreateD3D8Renderer();
}

// Draws the reference scene in a fresh window with the given back end and keeps the finished frame.
Frame DrawScene(const std::function<std::shared_ptr<Renderer>()>& make)
{
    Frame frame;
    Platform::SdlWindowService windows;
    const Platform::WindowId window = windows.Create(L"renderer", 0, 0, W, H, Platform::WindowStyle::Borderless);
    EXPECT_NE(window, 0u);
    {
        // This inner scope ends the system, the folder and the renderer while the window still
        // exists; the window is destroyed after it.
        TestSystem system;
        system.m_resourceManager = std::make_shared<ResourceManager>();
        TempDir dir;
        std::vector<std::shared_ptr<Image>> images;
        std::shared_ptr<Renderer> renderer = make();
        EXPECT_TRUE(renderer);
        // The EXPECT above reports a missing renderer but does not stop the function, so the calls
        // below need this guard.
        if (renderer && window) {
            system.m_renderer = renderer;
            OsWinData data(window);
            EXPECT_TRUE(renderer->Init(&data, W, H));
            renderer->SetViewport(0, 0, W, H);
            renderer->SetClearColor(0xFF000000u);
            EXPECT_TRUE(PakFileSystemInit("nimbo_tests"));
            EXPECT_TRUE(PakMount(dir.Path(), nullptr, false));
            EXPECT_TRUE(PakMount(NIMBO_BINARY_DIR, nullptr, false)); // the demo font
            auto font = std::make_unique<SimpleFont>();
            EXPECT_TRUE(font->Load("FONT_DEFAULT", "fonts/Sans18.txt"));
            ReferenceScene::Backend backend;
            backend.renderer = renderer.get();
            backend.newImage = [&] {
                images.push_back(renderer->CreateImage());
                return images.back();
            };
            backend.pixel = [](int x, int y) {
                uint8_t rgba[4] = {};
                // The same read serves all three back ends, as the Direct3D ones draw through
                // OpenGL too. OpenGL counts rows from the bottom, so y = 0 reads row 127.
                glReadPixels(x, H - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
                return 0xFF000000u | uint32_t(rgba[0]) << 16 | uint32_t(rgba[1]) << 8 | rgba[2];
            };
            backend.dir = &dir;
            backend.frameDrawn = [&] {
                Graphics g;
                g.SetClipBounds(0, 0, W, H);
                g.SetFont(font.get());
                g.SetColor(Color(255, 255, 255));
                g.DrawString(L"Hał! 42", 120, 120, -1);
                std::vector<LineVertex> lines;
                // A line list takes two vertices for each line, so the two entries of kLines
                // become four vertices.
                for (const auto& l : kLines) {
                    lines.emplace_back();
                    lines.back().Set(l.x1, l.y1, 0, l.colour);
                    lines.emplace_back();
                    lines.back().Set(l.x2, l.y2, 0, l.colour);
                }
                backend.renderer->DrawLineList(lines.data(), int(lines.size()));
                std::vector<uint8_t> rgba(size_t(W) * H * 4);
                glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
                frame.pixels.resize(size_t(W) * H);
                for (int y = 0; y < H; ++y)
                    for (int x = 0; x < W; ++x) {
                        // Turns the rows over while copying: row 0 of the frame comes from
                        // OpenGL's row 127, at byte 127 * 256 * 4 = 130048. Alpha is set to 0xFF,
                        // so what the window holds there cannot make frames differ.
                        const uint8_t* p = &rgba[(size_t(H - 1 - y) * W + x) * 4];
                        frame.pixels[size_t(y) * W + x] =
                            0xFF000000u | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
                    }
                frame.drawn = true;
            };
            ReferenceScene::DrawAndCheck(backend);
            // The font and the images go while the renderer is still up; then it is shut down, and
            // the system lets go of its reference.
            font.reset();
            images.clear();
            renderer->Shutdown();
            system.m_renderer.reset();
            system.m_resourceManager.reset();
            PakFileSystemShutdown();
        }
        // The last reference held here goes before the library that the renderer was made from is
        // freed.
        renderer.reset();
        FreeRendererLibrary();
    }
    // Empty entries undo what MakeD3D9 or MakeD3D8 registered, so that later tests start without
    // them. After an OpenGL run this changes nothing of its own.
    RegisterRendererBackend(RendererApi::Direct3D9, RendererBackend());
    RegisterRendererBackend(RendererApi::Direct3D8, RendererBackend());
    if (window)
        windows.Destroy(window);
    return frame;
}

TEST(BackendComparison, OpenGlDirect3D9AndDirect3D8DrawTheSameFrame)
{
    Platform::SdlWindowService windows;
    if (!windows.VideoAvailable())
        GTEST_SKIP() << "no display";
    const struct
    {
        const char* name;
        std::function<std::shared_ptr<Renderer>()> make;
    } backends[] = {{"OpenGL", MakeGl}, {"Direct3D 9", MakeD3D9}, {"Direct3D 8", MakeD3D8}};
    std::vector<Frame> frames;
    for (const auto& backend : backends) {
        SCOPED_TRACE(backend.name);
        frames.push_back(DrawScene(backend.make));
        // A fatal check, because the count below indexes the pixels directly and an undrawn frame
        // has none.
        ASSERT_TRUE(frames.back().drawn);
        // Counts pixels with a blue byte above 128 from (120, 100) to the lower right corner,
        // where the string is drawn. Neither line reaches that area: the first ends at x = 100,
        // the second at y = 80.
        int lit = 0;
        for (int y = 100; y < H; ++y)
            for (int x = 120; x < W; ++x)
                lit += (frames.back().pixels[size_t(y) * W + x] & 0xFF) > 128;
        EXPECT_GT(lit, 40) << "the text is drawn";
        // (240, 50) is the middle of the second line, which runs from (230, 20) to (250, 80).
        EXPECT_TRUE(frames.back().Has(240, 50, kLines[1].colour)) << "the line is drawn";
    }
    for (size_t i = 1; i < frames.size(); ++i) {
        int differing = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const uint32_t a = frames[0].At(x, y), b = frames[i].At(x, y);
                // Both directions are needed. If one back end left out a line, its background
                // colour could still be found beside the line in the other frame, but the line's
                // colour would not be found in its own.
                const bool same = frames[0].Has(x, y, b) && frames[i].Has(x, y, a);
                // The counter moves only for differing pixels. The first five are reported one by
                // one, the rest only through the total below.
                if (!same && differing++ < 5)
                    ADD_FAILURE() << backends[i].name << " differs from OpenGL at (" << x << ", " << y << "): 0x"
                                  << std::hex << b << " against 0x" << a;
            }
        EXPECT_EQ(differing, 0) << backends[i].name;
    }
}

} // namespace
