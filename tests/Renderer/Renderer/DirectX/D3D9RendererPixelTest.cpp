/*
 * Draws with the Direct3D 9 renderer into a real 256 x 128 window and reads the result back
 * through OpenGL, which the Direct3D layer draws with. The fixture opens the window, creates and
 * initialises the renderer, and mounts a temporary folder for pictures; without a display the
 * tests are skipped. Tests make images through helpers that keep them alive until TearDown, draw
 * between BeginFrame and EndFrame, and read pixels before the frame ends. One test goes below the
 * renderer to the device, and the last stands outside the fixture and checks which renderer is
 * chosen by default.
 */
#include "Renderer/ImageTestTools.h"
#include "Renderer/ReferenceScene.h"
#include "Renderer/RenderVertex.h"
#include "Renderer/Renderer/DirectX/D3D9Combiner.h"
#include "Renderer/Renderer/DirectX/D3D9Image.h"
#include "Renderer/Renderer/DirectX/D3D9Renderer.h"
#include "Renderer/Renderer/DirectX/D3D9Texture.h"
#include "Renderer/RendererChoice.h"
#include "Renderer/RendererOnlySystem.h"
#include "engine/core/OsData.h"
#include "engine/core/PakFileSystem.h"
#include "engine/core/System.h"
#include "platform/SdlWindowService.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <thread>

using namespace Nimbo;
using namespace ImageTestTools;

namespace {

// The Direct3D 9 back end on our OpenGL translation, in a real window, made as the renderer choice makes it.
class D3D9RendererPixelTest : public testing::Test
{
protected:
    static constexpr int W = 256;
    static constexpr int H = 128;

    void SetUp() override
    {
        // A skip leaves SetUp here, but TearDown still runs. That is why renderer_ and window_
        // start out empty and are tested there.
        if (!windows_.VideoAvailable())
            GTEST_SKIP() << "no display";
        window_ = windows_.Create(L"renderer", 0, 0, W, H, Platform::WindowStyle::Borderless);
        ASSERT_NE(window_, 0u);
        RegisterD3D9RendererBackend();
        renderer_ = std::dynamic_pointer_cast<D3D9Renderer>(CreateD3D9Renderer());
        ASSERT_TRUE(renderer_);
        system_.SetRenderer(renderer_);
        OsWinData data(window_);
        ASSERT_TRUE(renderer_->Init(&data, W, H));
        renderer_->SetViewport(0, 0, W, H);
        renderer_->SetClearColor(0xFF000000u);
        ASSERT_TRUE(PakFileSystemInit("nimbo_tests"));
        ASSERT_TRUE(PakMount(dir_.Path(), nullptr, false));
    }

    void TearDown() override
    {
        // The images go before Shutdown, while their renderer is up. The window is destroyed only
        // after the last reference to the renderer held here is gone.
        images_.clear();
        if (renderer_)
            renderer_->Shutdown();
        system_.SetRenderer(nullptr);
        renderer_.reset();
        RegisterRendererBackend(RendererApi::Direct3D9, RendererBackend());
        if (window_)
            windows_.Destroy(window_);
        PakFileSystemShutdown();
    }

    // Reads one pixel with y counted downwards: OpenGL's row 0 is the bottom one, so y = 10 reads
    // row 117. Alpha is always given as 0xFF, whatever the window holds.
    uint32_t Pixel(int x, int y)
    {
        uint8_t rgba[4] = {};
        glReadPixels(x, H - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return 0xFF000000u | uint32_t(rgba[0]) << 16 | uint32_t(rgba[1]) << 8 | rgba[2];
    }

    // The fixture keeps a reference because drawing calls and combiners take plain pointers, which
    // do not keep an image alive.
    std::shared_ptr<D3D9Image> NewImage()
    {
        auto image = std::dynamic_pointer_cast<D3D9Image>(renderer_->CreateImage());
        images_.push_back(image);
        return image;
    }

    std::shared_ptr<D3D9Image> FromPixels(int w, int h, std::vector<uint32_t> pixels)
    {
        auto image = NewImage();
        EXPECT_TRUE(image->CreateFromPixels(w, h, pixels.data()));
        image->FinishLoad("", "");
        return image;
    }

    RendererOnlySystem system_;
    Platform::SdlWindowService windows_;
    Platform::WindowId window_ = 0;
    std::shared_ptr<D3D9Renderer> renderer_;
    std::vector<std::shared_ptr<D3D9Image>> images_;
    TempDir dir_;
};

TEST_F(D3D9RendererPixelTest, DrawsTheReferenceScene)
{
    // The fields are given in the order Backend declares them; the last one is empty, so nothing
    // more is drawn after the scene.
    ReferenceScene::DrawAndCheck({renderer_.get(),
                                  [this] { return std::shared_ptr<Image>(NewImage()); },
                                  [this](int x, int y) { return Pixel(x, y); },
                                  &dir_,
                                  {}});
}

TEST_F(D3D9RendererPixelTest, CombinersLinesAndTexturesFilledOnAnotherThread)
{
    // Made and filled on a loader thread; the pixels reach OpenGL when the main thread first draws them.
    std::shared_ptr<D3D9Image> loaded;
    // The renderer lock is held for the whole creation and filling, since the renderer belongs to
    // both threads. The join below ends the loader before the main thread draws anything.
    std::thread loader([&] {
        LockRenderer();
        loaded = std::dynamic_pointer_cast<D3D9Image>(renderer_->CreateImage());
        const std::vector<uint32_t> green(4, 0xFF00FF00u);
        loaded->CreateFromPixels(2, 2, green.data());
        UnlockRenderer();
    });
    loader.join();
    ASSERT_TRUE(loaded);
    auto red = FromPixels(2, 2, std::vector<uint32_t>(4, 0xFFFF0000u));
    auto blue = FromPixels(2, 2, std::vector<uint32_t>(4, 0xFF0000FFu));
    auto combiner = std::dynamic_pointer_cast<D3D9Combiner>(renderer_->CreateCombiner());
    // The combiner gets plain pointers, so red and blue have to outlive the drawing; the locals
    // and images_ both hold them.
    combiner->first = red.get();
    combiner->second = blue.get();
    combiner->width = 20;
    combiner->height = 20;
    // Corners from 0 to 1 stretch each 2 x 2 picture over the whole 20 x 20 area. As each picture
    // has one colour, every pixel inside has the same sum.
    combiner->textureCorners.SetRect(0, 0, 1, 1);
    ASSERT_TRUE(combiner->SetOperation(Combiner::Add));

    ASSERT_TRUE(renderer_->BeginFrame());
    renderer_->DrawImageAt(loaded.get(), 10, 10, 0xFFFFFFFFu);
    renderer_->DrawMaterialAt(combiner.get(), 40, 10, 0xFFFFFFFFu);
    LineVertex line[2];
    line[0].Set(100, 20.0f, 0, 0xFFFFFFFFu);
    line[1].Set(140, 20.0f, 0, 0xFFFFFFFFu);
    renderer_->DrawLineList(line, 2);
    // Drawn last on purpose: if the combiner's second stage stayed active, its texture would
    // change the colour of this plain fill.
    renderer_->FillRect(150, 10, 10, 10, 0xFF0000FFu);

    // (11, 11) is the last pixel of the 2 x 2 picture placed at (10, 10).
    EXPECT_EQ(Pixel(11, 11), 0xFF00FF00u) << "uploaded on the main thread";
    // The middle of the combined area, which runs from (40, 10) to (59, 29): 0xFF0000 plus
    // 0x0000FF gives 0xFF00FF.
    EXPECT_EQ(Pixel(50, 20), 0xFFFF00FFu) << "red plus blue";
    EXPECT_EQ(Pixel(120, 20), 0xFFFFFFFFu);
    // Four rows below the line the clear colour has to be left, so the line is not a thick band.
    EXPECT_EQ(Pixel(120, 24), 0xFF000000u);
    EXPECT_EQ(Pixel(155, 15), 0xFF0000FFu) << "a fill after the combiner is not tinted";
    ASSERT_TRUE(renderer_->EndFrame());
}

// A picture's pixels become its texture's memory copy as they are, with no second copy; a texture the device
// cannot make leaves them with the caller. (The reference scene draws pictures loaded this way.)
TEST_F(D3D9RendererPixelTest, ATextureMadeFromPixelsTakesThemOver)
{
    Platform::IDirect3DDevice9* device = renderer_->GetDevice();
    ASSERT_TRUE(device);
    const std::vector<uint32_t> words = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu, 0xFF808080u, 0xFF000000u};
    auto pixels = std::make_unique<uint32_t[]>(words.size());
    std::copy(words.begin(), words.end(), pixels.get());
    // The address is noted before the call, because the unique pointer is empty afterwards. It is
    // used only for the comparison with the locked memory.
    const uint32_t* held = pixels.get();
    std::shared_ptr<Platform::IDirect3DTexture9> texture;
    ASSERT_EQ(device->CreateTextureFromPixels(3, 2, pixels, &texture), Platform::D3D::OK);
    EXPECT_FALSE(pixels);
    Platform::D3DLOCKED_RECT locked;
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), Platform::D3D::OK);
    // Three pixels of 4 bytes each: the rows follow one another without padding, which lets the
    // six words be compared in one piece.
    EXPECT_EQ(locked.Pitch, 12);
    EXPECT_EQ(locked.pBits, static_cast<const void*>(held)) << "taken over, not copied";
    EXPECT_EQ(std::vector<uint32_t>(static_cast<const uint32_t*>(locked.pBits),
                                    static_cast<const uint32_t*>(locked.pBits) + words.size()),
              words);
    texture->UnlockRect(0);

    // One size is too wide, 1048576 pixels, the other has no width at all. In both cases ownership
    // must stay here, so that the caller can still use or free its pixels.
    for (const auto& size : {std::pair<unsigned, unsigned>{1u << 20, 1}, {0, 2}}) {
        auto kept = std::make_unique<uint32_t[]>(2);
        std::shared_ptr<Platform::IDirect3DTexture9> none;
        EXPECT_NE(device->CreateTextureFromPixels(size.first, size.second, kept, &none), Platform::D3D::OK);
        EXPECT_TRUE(kept) << size.first << " x " << size.second;
        EXPECT_FALSE(none);
    }
}

} // namespace

namespace {

TEST(D3D9RendererChoice, WithADisplayTheDefaultChoiceIsDirect3D9)
{
    Platform::SdlWindowService windows;
    if (!windows.VideoAvailable())
        GTEST_SKIP() << "no display";
    RegisterD3D9RendererBackend();
    // Nothing is asked for by name; the choice rests on the registration above.
    std::shared_ptr<Renderer> chosen = CreateDefaultRenderer();
    EXPECT_TRUE(std::dynamic_pointer_cast<D3D9Renderer>(chosen));
    EXPECT_EQ(chosen->GetBackendKind(), BackendDirect3D);
    EXPECT_TRUE(GetRendererLibrary()) << "the layer stays loaded for the renderer's Init";
    // The renderer is let go before the library it came from, then an empty entry takes the
    // registration back for the tests that follow.
    chosen.reset();
    FreeRendererLibrary();
    RegisterRendererBackend(RendererApi::Direct3D9, RendererBackend());
}

} // namespace
