// One scene drawn through OpenGL, Direct3D 9 and Direct3D 8 in a real window: the three frames must be the same.
#include "Renderer/Image.h"
#include "Renderer/ImageTestTools.h"
#include "Renderer/ReferenceScene.h"
#include "Renderer/Renderer/DirectX/D3D8Renderer.h"
#include "Renderer/Renderer/DirectX/D3D9Renderer.h"
#include "Renderer/Renderer/OpenGl/GlWinRenderer.h"
#include "Renderer/RendererChoice.h"
#include "Renderer/RendererOnlySystem.h"
#include "engine/core/OsData.h"
#include "engine/core/PakFileSystem.h"
#include "engine/core/System.h"
#include "platform/SdlWindowService.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace Nimbo;
using namespace ImageTestTools;

namespace {

constexpr int W = 256;
constexpr int H = 128;

struct Frame
{
    std::vector<uint32_t> pixels; // rows downwards, 0xFFRRGGBB
    bool drawn = false;
};

std::shared_ptr<Renderer> MakeGl()
{
    return std::make_shared<GlWinRenderer>();
}
std::shared_ptr<Renderer> MakeD3D9()
{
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
        RendererOnlySystem system;
        TempDir dir;
        std::vector<std::shared_ptr<Image>> images;
        std::shared_ptr<Renderer> renderer = make();
        EXPECT_TRUE(renderer);
        if (renderer && window) {
            system.SetRenderer(renderer);
            OsWinData data(window);
            EXPECT_TRUE(renderer->Init(&data, W, H));
            renderer->SetViewport(0, 0, W, H);
            renderer->SetClearColor(0xFF000000u);
            EXPECT_TRUE(PakFileSystemInit("nimbo_tests"));
            EXPECT_TRUE(PakMount(dir.Path(), nullptr, false));
            ReferenceScene::Backend backend;
            backend.renderer = renderer.get();
            backend.newImage = [&] {
                images.push_back(renderer->CreateImage());
                return images.back();
            };
            backend.pixel = [](int x, int y) {
                uint8_t rgba[4] = {};
                glReadPixels(x, H - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
                return 0xFF000000u | uint32_t(rgba[0]) << 16 | uint32_t(rgba[1]) << 8 | rgba[2];
            };
            backend.dir = &dir;
            backend.frameDrawn = [&] {
                std::vector<uint8_t> rgba(size_t(W) * H * 4);
                glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
                frame.pixels.resize(size_t(W) * H);
                for (int y = 0; y < H; ++y)
                    for (int x = 0; x < W; ++x) {
                        const uint8_t* p = &rgba[(size_t(H - 1 - y) * W + x) * 4];
                        frame.pixels[size_t(y) * W + x] =
                            0xFF000000u | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
                    }
                frame.drawn = true;
            };
            ReferenceScene::DrawAndCheck(backend);
            images.clear();
            renderer->Shutdown();
            system.SetRenderer(nullptr);
            PakFileSystemShutdown();
        }
        renderer.reset();
        FreeRendererLibrary();
    }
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
        ASSERT_TRUE(frames.back().drawn);
    }
    for (size_t i = 1; i < frames.size(); ++i) {
        int differing = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const uint32_t a = frames[0].pixels[size_t(y) * W + x], b = frames[i].pixels[size_t(y) * W + x];
                if (a != b && differing++ < 5)
                    ADD_FAILURE() << backends[i].name << " differs from OpenGL at (" << x << ", " << y << "): 0x"
                                  << std::hex << b << " against 0x" << a;
            }
        EXPECT_EQ(differing, 0) << backends[i].name;
    }
}

} // namespace
