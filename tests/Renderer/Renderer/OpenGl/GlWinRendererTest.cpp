/*
 * Exercises the OpenGL renderer on a real window and context, judging most results by pixels read
 * back from the frame or from a texture. The fixture builds window, renderer and a mounted
 * temporary directory before each of its tests and takes them down in reverse dependency order.
 * Tests draw between BeginFrame and EndFrame, and window pixels are read before EndFrame, while
 * the frame is still being drawn. Images made through the fixture stay alive in a shared list
 * until teardown, because drawing calls and combiners take raw pointers to them. The final test
 * needs no window and covers only the lookup of the back end.
 */
#include "Renderer/Renderer/OpenGl/GlWinRenderer.h"
#include "Renderer/ImageDrawParams.h"
#include "Renderer/ImageTestTools.h"
#include "Renderer/ReferenceScene.h"
#include "Renderer/Renderer/OpenGl/GlCombiner.h"
#include "Renderer/Renderer/OpenGl/GlFramebuffer.h"
#include "Renderer/Renderer/OpenGl/GlImage.h"
#include "Renderer/Renderer/OpenGl/GlTexture.h"
#include "Renderer/RendererChoice.h"
#include "Renderer/RendererOnlySystem.h"
#include "engine/core/OsData.h"
#include "engine/core/PakFileSystem.h"
#include "engine/core/System.h"
#include "platform/GlContext.h"
#include "platform/MessageBoxService.h"
#include "platform/SdlWindowService.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <thread>

using namespace Nimbo;
using namespace ImageTestTools;

namespace {

// Colours are 0xAARRGGBB, the layout Pixel returns, so the two compare directly: kRed has 0xFF in
// bits 16 to 23 and kBlue in bits 0 to 7.
constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kBlue = 0xFF0000FFu;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kCyan = 0xFF00FFFFu;

// Shared setup for tests that need a live context. A test may also call TearDown and SetUp itself
// to get an untouched renderer, as long as the calls stay paired.
class GlWinRendererTest : public testing::Test
{
protected:
    // Both sizes are powers of two, so a render target of W x H has a texture of exactly that
    // size, whereas one of 300 x 200 gets 512 x 256.
    static constexpr int W = 256;
    static constexpr int H = 128;

    void SetUp() override
    {
        // Skipping here leaves window_ at 0 and renderer_ null. GoogleTest still runs TearDown
        // after a skip, which is why TearDown checks both.
        if (!windows_.VideoAvailable())
            GTEST_SKIP() << "no display";
        window_ = windows_.Create(L"renderer", 0, 0, W, H, Platform::WindowStyle::Borderless);
        ASSERT_NE(window_, 0u);
        renderer_ = std::make_shared<GlWinRenderer>();
        system_.SetRenderer(renderer_);
        OsWinData data(window_);
        ASSERT_TRUE(renderer_->Init(&data, W, H));
        renderer_->SetViewport(0, 0, W, H);
        renderer_->SetClearColor(kBlack);
        ASSERT_TRUE(PakFileSystemInit("nimbo_tests"));
        // Mounting the temporary directory lets a test write a file there and then load it by its
        // bare name, as with broken.png.
        ASSERT_TRUE(PakMount(dir_.Path(), nullptr, false));
    }

    void TearDown() override
    {
        // Images go first, while the renderer and its context still exist, then the renderer shuts
        // down, and only then is the window its context was made for destroyed.
        images_.clear();
        if (renderer_)
            renderer_->Shutdown();
        system_.SetRenderer(nullptr);
        renderer_.reset();
        if (window_)
            windows_.Destroy(window_);
        PakFileSystemShutdown();
    }

    // The pixel at (x, y), y downwards, of the frame being drawn, as 0xAARRGGBB.
    uint32_t Pixel(int x, int y)
    {
        uint8_t rgba[4] = {};
        // OpenGL counts rows from the bottom, so y is flipped: y = 0 reads row 127 of the 128.
        glReadPixels(x, H - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        // Alpha is forced to 0xFF, so whatever the frame buffer holds there cannot spoil a
        // comparison with the opaque constants.
        return 0xFF000000u | uint32_t(rgba[0]) << 16 | uint32_t(rgba[1]) << 8 | rgba[2];
    }

    // The list keeps a reference to the image until teardown, so a test may pass image.get() to
    // the renderer or drop its own pointer at once.
    std::shared_ptr<GlImage> NewImage()
    {
        auto image = std::dynamic_pointer_cast<GlImage>(renderer_->CreateImage());
        images_.push_back(image);
        return image;
    }

    std::shared_ptr<GlImage> ImageFromPixels(int w, int h, std::vector<uint32_t> pixels)
    {
        auto image = NewImage();
        // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros return without a value and
        // so work only in functions returning void.
        EXPECT_TRUE(image->CreateFromPixels(w, h, pixels.data()));
        image->UpdateTextureCorners();
        return image;
    }

    RendererOnlySystem system_;
    Platform::SdlWindowService windows_;
    Platform::WindowId window_ = 0;
    std::shared_ptr<GlWinRenderer> renderer_;
    std::vector<std::shared_ptr<GlImage>> images_;
    TempDir dir_;

    // Hands the shared scene check what it needs from this back end: the renderer, a way to make
    // images, a way to read a frame pixel and a directory. The scene itself knows nothing of
    // OpenGL textures.
    void DrawReferenceScene()
    {
        ReferenceScene::DrawAndCheck({renderer_.get(),
                                      [this] { return std::shared_ptr<Image>(NewImage()); },
                                      [this](int x, int y) { return Pixel(x, y); },
                                      &dir_,
                                      {}});
    }
};

TEST_F(GlWinRendererTest, DrawsASceneWhoseColoursFollowFromItsInputs)
{
    DrawReferenceScene();
}

// Before the first frame a helper has the context for a while and draws the first frame's kinds of drawing once;
// the next call that needs the context takes it back, and the scene then draws as it does without that, from the
// same state.
TEST_F(GlWinRendererTest, AFirstFramePreparedAheadDrawsAsWithout)
{
    // Saved beforehand, to show that the drawing done in preparation leaves the caller's clear
    // colour as it was.
    const uint32_t clear = renderer_->GetClearColor();
    renderer_->PrepareFirstFrame();
    // There is no explicit wait for the helper: the renderer has to own the context again by the
    // time this answers.
    EXPECT_TRUE(renderer_->HasCurrentContext());
    EXPECT_EQ(renderer_->GetClearColor(), clear);
    DrawReferenceScene();
}

// The preparation also makes a back render target's texture at the size given to Init: transparent black, handed
// once to the first request of that size made before the first frame is presented; a target of another size gets
// a texture of its own, and the first presented frame lets an untaken one go.
TEST_F(GlWinRendererTest, APreparedTargetGoesToTheFirstTargetOfItsSize)
{
    // Each case does one step after the preparation and says whether the prepared texture should
    // still be there to take. The lambdas reach the renderer through the fixture, so they use the
    // one made by the latest SetUp. An ASSERT inside a lambda leaves only that lambda.
    const struct
    {
        const char* after;
        std::function<void()> step;
        bool stillPrepared;
    } cases[] = {
        {"nothing", [] {}, true},
        {"a target of that size", [this] { ASSERT_TRUE(NewImage()->CreateRenderTarget(W, H, 0)); }, false},
        {"a target of another size", [this] { ASSERT_TRUE(NewImage()->CreateRenderTarget(32, 16, 0)); }, true},
        {"a presented frame",
         [this] {
             ASSERT_TRUE(renderer_->BeginFrame());
             ASSERT_TRUE(renderer_->EndFrame());
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.after);
        // Every case needs a renderer that has presented no frame. Calling TearDown first balances
        // the SetUp already run by the framework, and the last SetUp here is balanced by the
        // framework's own TearDown.
        TearDown();
        SetUp();
        renderer_->PrepareFirstFrame();
        c.step();
        const std::shared_ptr<GlTexture> prepared = renderer_->TakePreparedTarget(W, H);
        EXPECT_EQ(prepared != nullptr, c.stillPrepared);
        // The first call has already taken the texture if there was one, so this must be null in
        // all four cases.
        EXPECT_EQ(renderer_->TakePreparedTarget(W, H), nullptr) << "handed out once";
        if (!prepared)
            continue;
        EXPECT_EQ(prepared->GetWidth(), W);
        EXPECT_EQ(prepared->GetHeight(), H);
        // Starting from white means a read that wrote nothing could not pass for transparent
        // black.
        std::vector<uint32_t> pixels(W * H, kWhite);
        ASSERT_TRUE(prepared->ReadPixels(0, 0, W, H, pixels.data()));
        EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0u), W * H) << "transparent black";
    }
}

TEST_F(GlWinRendererTest, ReadingPixelsInsideATargetFrameKeepsDrawingIntoTheTarget)
{
    auto source = ImageFromPixels(2, 2, {kRed, kRed, kRed, kRed});
    auto target = NewImage();
    ASSERT_TRUE(target->CreateRenderTarget(32, 16, 0));
    ASSERT_TRUE(renderer_->SetRenderTarget(target.get()));
    ASSERT_TRUE(renderer_->BeginFrame());
    renderer_->DrawImageAt(source.get(), 0, 0, kWhite); // uploads the source
    uint32_t read[4] = {};
    // The source is resident by now, so reading it needs the device in the middle of a frame that
    // draws into another texture. The target's binding must be back in place afterwards.
    EXPECT_TRUE(source->GetPixels(0, 0, 2, 2, read));
    EXPECT_EQ(read[0], kRed);
    // Covers columns 16 to 31 of the 32 x 16 target. The check at (24, 8) lies in its middle, well
    // away from the source image, so cyan there proves the fill still reached the target.
    renderer_->FillRect(16, 0, 16, 16, kCyan);
    ASSERT_TRUE(renderer_->EndFrame());
    // Switching targets is refused inside a frame, so this has to follow EndFrame.
    ASSERT_TRUE(renderer_->SetRenderTarget(nullptr));
    uint32_t pixel = 0;
    ASSERT_TRUE(target->GetPixels(24, 8, 1, 1, &pixel));
    EXPECT_COLOUR(pixel, kCyan, 0);
}

// Frame buffers nest like a stack: Bind remembers what was bound before, Unbind puts it back, and
// only the innermost may unbind.
TEST_F(GlWinRendererTest, NestedFrameBuffersRestoreTheOuterBinding)
{
    GlFramebuffer outer, inner;
    ASSERT_TRUE(outer.Create());
    ASSERT_TRUE(inner.Create());
    ASSERT_TRUE(outer.Bind());
    EXPECT_FALSE(outer.Bind()) << "already bound";
    ASSERT_TRUE(inner.Bind());
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
    EXPECT_EQ(GLuint(bound), inner.GetName());
    EXPECT_FALSE(outer.Unbind()) << "only the innermost unbinds";
    ASSERT_TRUE(inner.Unbind());
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
    EXPECT_EQ(GLuint(bound), outer.GetName());
    EXPECT_FALSE(inner.ReadPixels(0, 0, 1, 1, &bound)) << "not bound";
    // Releasing a frame buffer that is still bound must also unbind it, so the binding returns to
    // 0 and no deleted name stays in use.
    outer.Release();
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
    EXPECT_EQ(bound, 0);
    EXPECT_EQ(outer.GetName(), 0u);

    GlFramebuffer withDepth;
    ASSERT_TRUE(withDepth.CreateWithDepth(256, 256));
    auto small = std::dynamic_pointer_cast<GlTexture>(renderer_->CreateTexture());
    ASSERT_TRUE(small->CreateRenderTarget(128, 128, false));
    ASSERT_TRUE(withDepth.Bind());
    // The depth buffer is 256 x 256 and the texture 128 x 128, so the pair is refused. The frame
    // buffer stays bound through the refusal and must still unbind normally.
    EXPECT_FALSE(withDepth.AttachTexture(small.get()));
    EXPECT_TRUE(withDepth.Unbind());
}

TEST_F(GlWinRendererTest, PixelReadsRefuseWhatTheyCannotRead)
{
    auto texture = std::dynamic_pointer_cast<GlTexture>(renderer_->CreateTexture());
    ASSERT_TRUE(texture->Create(8, 8));
    uint32_t pixels[64] = {};
    // Rectangles within an 8 x 8 texture. The one at x = 4 with width 5 would end at column 9 and
    // is refused, an empty width is refused, and the last pixel at (7, 7) is still readable.
    struct Case
    {
        int x, y, w, h;
        bool ok;
    } cases[] = {{0, 0, 8, 8, true},  {-1, 0, 2, 2, false}, {0, -1, 2, 2, false},
                 {4, 4, 5, 1, false}, {0, 0, 0, 1, false},  {7, 7, 1, 1, true}};
    // The same limits must hold before the upload and after it, when the pixels are on the device.
    for (bool resident : {false, true}) {
        if (resident) {
            ASSERT_TRUE(texture->Upload());
        }
        for (const Case& c : cases)
            EXPECT_EQ(texture->ReadPixels(c.x, c.y, c.w, c.h, pixels), c.ok)
                << "resident " << resident << " at " << c.x << "," << c.y;
    }
    // A resident 24-bit texture cannot be read back through the frame buffer.
    auto rgb = std::dynamic_pointer_cast<GlTexture>(renderer_->CreateTexture());
    ASSERT_TRUE(rgb->Create(4, 4));
    // The type is changed before Upload, so that the device copy is made in the 24-bit format.
    rgb->type = GlTexture::Rgb888;
    ASSERT_TRUE(rgb->Upload());
    EXPECT_FALSE(rgb->ReadPixels(0, 0, 1, 1, pixels));
}

// A type that Upload cannot handle must leave no trace: it returns false, the texture is not
// resident and no OpenGL name remains.
TEST_F(GlWinRendererTest, TexturesWithoutAnUploadPathStayPending)
{
    for (int type : {1, int(GlTexture::Rgb555), 9, 12, int(GlTexture::Pvrtc4)}) {
        auto texture = std::dynamic_pointer_cast<GlTexture>(renderer_->CreateTexture());
        ASSERT_TRUE(texture->Create(4, 4));
        texture->type = type;
        EXPECT_FALSE(texture->Upload()) << type;
        EXPECT_FALSE(texture->IsResident()) << type;
        EXPECT_EQ(texture->GetName(), 0u) << type;
    }
    // An image over such a texture draws with the fallback checkerboard.
    auto image = ImageFromPixels(4, 4, std::vector<uint32_t>(16, kWhite));
    image->GetGlTexture()->type = GlTexture::Rgb555;
    ASSERT_TRUE(renderer_->BeginFrame());
    renderer_->DrawImageAt(image.get(), 0, 0, kWhite);
    const uint32_t a = Pixel(0, 0);
    // Either colour of the checkerboard is accepted, so the test does not depend on which square
    // the pattern starts with.
    EXPECT_TRUE(a == kRed || a == kGreen) << std::hex << a;
    renderer_->EndFrame();
}

TEST_F(GlWinRendererTest, CombinerFeedsEveryStageAndKeepsTheCachesTrue)
{
    auto white = ImageFromPixels(2, 1, {kWhite, kWhite});
    auto redGreen = ImageFromPixels(2, 1, {kRed, kGreen});
    auto combiner = std::dynamic_pointer_cast<GlCombiner>(renderer_->CreateCombiner());
    combiner->first = white.get();
    combiner->second = redGreen.get();
    combiner->width = 40;
    combiner->height = 20;
    // The full range 0 to 1 spreads both two-texel images over the 40 x 20 rectangle drawn at (10,
    // 10), so texel 0 covers columns 10 to 29 and texel 1 columns 30 to 49. White in the first
    // image lets the second one's red and green show unchanged.
    combiner->textureCorners.SetRect(0, 0, 1, 1);

    ASSERT_TRUE(renderer_->BeginFrame());
    renderer_->FillRect(0, 0, 1, 1, kBlack); // stage 0 modulates
    renderer_->DrawMaterialAt(combiner.get(), 10, 10, kWhite);
    EXPECT_COLOUR(Pixel(15, 20), kRed, 0);
    EXPECT_COLOUR(Pixel(45, 20), kGreen, 0) << "the second stage needs its own texture coordinates";
    // If the second stage stayed on, blue would be multiplied by red or green and come out black.
    renderer_->FillRect(60, 10, 20, 20, kBlue);
    EXPECT_COLOUR(Pixel(70, 20), kBlue, 0) << "a fill after the combiner is not tinted";

    // Puts modulate into the renderer's record for stage 1. Binding the combiner with Add then
    // changes that stage, and modulate is asked for again. A record not updated by Bind would make
    // the second request look redundant and leave the driver adding.
    ASSERT_TRUE(renderer_->SetTextureStage(1));
    renderer_->SetColorOp(OpModulate);
    ASSERT_TRUE(combiner->SetOperation(Combiner::Add));
    combiner->Bind(0);
    ASSERT_TRUE(renderer_->SetTextureStage(1));
    renderer_->SetColorOp(OpModulate);
    GLint combine = 0;
    // This query answers for the active texture unit, so stage 1 has to be the selected one here.
    glGetTexEnviv(GL_TEXTURE_ENV, GL_COMBINE_RGB, &combine);
    EXPECT_EQ(combine, GL_MODULATE);
    renderer_->EndFrame();
}

TEST_F(GlWinRendererTest, LinesScaleACopyAndImagesSnapToDevicePixels)
{
    LineVertex line[2];
    line[0].Set(10, 10.25f, 0, kWhite);
    line[1].Set(20, 10.25f, 0, kWhite);
    // With a scale of 2 the line runs from x = 20 to 40 at y = 20.5, the centre of row 20, which
    // is why (30, 20) is read below.
    renderer_->SetCoordScale(2, 2);
    ASSERT_TRUE(renderer_->BeginFrame());
    renderer_->DrawLineList(line, 2);
    // The caller's vertices must keep their unscaled values, or drawing the same array twice would
    // scale it twice.
    EXPECT_EQ(line[0].x, 10.0f);
    EXPECT_EQ(line[1].x, 20.0f);
    EXPECT_COLOUR(Pixel(30, 20), kWhite, 0);
    renderer_->EndFrame();

    auto image = ImageFromPixels(4, 4, std::vector<uint32_t>(16, kWhite));
    renderer_->SetCoordScale(1.5f, 1.5f);
    renderer_->SetPixelSnap(true);
    ASSERT_TRUE(renderer_->BeginFrame());
    // Scaled by 1.5, the corner falls at (15.3, 4.95) and snaps to (15, 5). Rounding down would
    // give row 4, which must stay black. The 4 x 4 image becomes 6 x 6, so it ends at column 20
    // and row 10.
    renderer_->DrawImageAt(image.get(), 10.2f, 3.3f, kWhite);
    EXPECT_COLOUR(Pixel(15, 5), kWhite, 0);
    EXPECT_COLOUR(Pixel(14, 5), kBlack, 0);
    EXPECT_COLOUR(Pixel(15, 4), kBlack, 0);
    EXPECT_COLOUR(Pixel(20, 10), kWhite, 0);
    EXPECT_COLOUR(Pixel(21, 10), kBlack, 0);
    renderer_->EndFrame();
}

TEST_F(GlWinRendererTest, StateSettersKeepTheirCaches)
{
    renderer_->SetBlendFunc(1, 3);
    renderer_->SetBlendFunc(4, 12);
    // A refused pair is dropped whole: the destination stays 3 and does not become 5 although only
    // the source is negative.
    renderer_->SetBlendFunc(-1, 5);
    int source = 0, destination = 0;
    renderer_->GetBlendFunc(source, destination);
    EXPECT_EQ(source, 1);
    EXPECT_EQ(destination, 3);
    EXPECT_FALSE(renderer_->SetTextureStage(8));
    EXPECT_FALSE(renderer_->SetTextureStage(-1));
    EXPECT_TRUE(renderer_->SetTextureStage(0));
    renderer_->SetFillMode(1);
    EXPECT_EQ(renderer_->GetFillMode(), 1);
    renderer_->SetFillMode(2);
    // Colours must come back bit for bit. The value with four different bytes would expose swapped
    // channels, and the mixed ones a loss in conversion.
    for (uint32_t colour : {0xFF000000u, 0x01020304u, 0xFFFFFFFFu, 0x807F0180u}) {
        renderer_->SetClearColor(colour);
        EXPECT_EQ(renderer_->GetClearColor(), colour);
        renderer_->SetBlendColor(colour);
        EXPECT_EQ(renderer_->GetBlendColor(), colour);
    }
    // This would also be false if the first begin failed, but the EndFrame below succeeds only
    // when a frame really is open.
    EXPECT_FALSE(renderer_->BeginFrame() && renderer_->BeginFrame()) << "a second begin is refused";
    EXPECT_FALSE(renderer_->SetRenderTarget(nullptr)) << "no target switch inside a frame";
    EXPECT_TRUE(renderer_->EndFrame());
    EXPECT_FALSE(renderer_->EndFrame());
}

TEST_F(GlWinRendererTest, TexturesReleasedWithoutAContextGoAtTheNextFrameEnd)
{
    auto image = ImageFromPixels(2, 2, std::vector<uint32_t>(4, kWhite));
    std::shared_ptr<GlTexture> texture = image->GetGlTexture();
    ASSERT_TRUE(texture->Upload());
    // Kept aside because the texture forgets its name on release, while the driver must still be
    // asked about it.
    const GLuint name = texture->GetName();
    ASSERT_TRUE(glIsTexture(name));
    // A context is current on one thread only, so the loader thread cannot delete the name itself.
    // The texture gives it up at once, and the deletion waits for the renderer's thread to end a
    // frame.
    std::thread loader([&] { texture->ReleaseDevice(); });
    loader.join();
    EXPECT_EQ(texture->GetName(), 0u);
    EXPECT_TRUE(glIsTexture(name)) << "not before the frame ends";
    ASSERT_TRUE(renderer_->BeginFrame());
    ASSERT_TRUE(renderer_->EndFrame());
    EXPECT_FALSE(glIsTexture(name));
}

// Until a frame has been shown, a frame uploads only the pictures it draws; a loaded one, scheduled ahead of its
// first draw, waits for the frames after it.
TEST_F(GlWinRendererTest, TheFirstFrameUploadsOnlyThePicturesItDraws)
{
    auto drawn = ImageFromPixels(2, 2, std::vector<uint32_t>(4, kWhite));
    auto waiting = std::dynamic_pointer_cast<GlTexture>(renderer_->CreateTexture());
    std::unique_ptr<uint32_t[]> pixels(new uint32_t[4]{kRed, kRed, kRed, kRed});
    ASSERT_TRUE(waiting->AdoptPixels(pixels, 2, 2));
    renderer_->ScheduleUpload(waiting);
    ASSERT_TRUE(renderer_->BeginFrame());
    renderer_->DrawImageAt(drawn.get(), 0, 0, kWhite);
    ASSERT_TRUE(renderer_->EndFrame());
    EXPECT_NE(drawn->GetGlTexture()->GetName(), 0u);
    EXPECT_EQ(waiting->GetName(), 0u);
    // This frame draws nothing, so the name that appears can only come from the scheduled upload.
    ASSERT_TRUE(renderer_->BeginFrame());
    ASSERT_TRUE(renderer_->EndFrame());
    EXPECT_NE(waiting->GetName(), 0u);
}

TEST_F(GlWinRendererTest, RenderTargetSizesAndBrokenFiles)
{
    auto target = NewImage();
    ASSERT_TRUE(target->CreateRenderTarget(300, 200, 0));
    // Texture sizes round up to powers of two, 300 to 512 and 200 to 256. The picture therefore
    // ends at 200 / 256 = 0.78125 of the texture's height.
    EXPECT_EQ(target->GetGlTexture()->GetWidth(), 512);
    EXPECT_EQ(target->GetGlTexture()->GetHeight(), 256);
    // The picture starts at the texture's first row, its top at the top, as on the Direct3D back ends.
    EXPECT_EQ(target->textureYOffset, 0);
    EXPECT_FLOAT_EQ(target->textureCorners.corners[0].y, 0.0f);
    EXPECT_FLOAT_EQ(target->textureCorners.corners[3].y, 200.0f / 256);
    // Transparent black from the start, the padding beyond the picture too.
    std::vector<uint32_t> pixels(512 * 256, 0x12345678u);
    ASSERT_TRUE(target->GetGlTexture()->ReadPixels(0, 0, 512, 256, pixels.data()));
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0u), 512 * 256);

    // The eight signature bytes are those of a PNG, but the data stops two bytes into the first
    // chunk, so the file is recognisable and cannot be decoded.
    ASSERT_TRUE(WriteFile(dir_ / "broken.png", {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0}));
    auto broken = NewImage();
    EXPECT_FALSE(broken->LoadFile("broken.png", ""));
    // A failed load still leaves a usable image with a pattern 32 pixels wide, so code that
    // ignores the result has something to draw.
    EXPECT_EQ(broken->width, 32);
    uint32_t corner[2] = {};
    ASSERT_TRUE(broken->GetPixels(0, 0, 2, 1, corner));
    EXPECT_NE(corner[0], corner[1]) << "the stand-in pattern alternates";
    auto empty = std::dynamic_pointer_cast<GlTexture>(renderer_->CreateTexture());
    empty->width = 0;
    EXPECT_FALSE(empty->SaveBmp(dir_ / "empty.bmp"));
}

// A real context whose driver lacks one entry point.
class ContextWithout : public Platform::SdlGlContext
{
public:
    explicit ContextWithout(std::string missing) : missing_(std::move(missing)) {}
    void* GetProcAddress(const char* name) override
    {
        // Null is how a missing entry point is reported. The comparison is by content, as missing_
        // is a std::string, and other names go to the real context.
        return missing_ == name ? nullptr : SdlGlContext::GetProcAddress(name);
    }

private:
    std::string missing_;
};

// A render target's clear covers its picture (6 x 5 here, in an 8 x 8 texture) and leaves the padding as it was
// made, transparent black: filled through the driver's texture clear, or drawn by a driver without one, with which
// the reference scene also reads the same.
TEST_F(GlWinRendererTest, ATargetsClearCoversItsPictureOnly)
{
    for (const char* without : {"", "glClearTexSubImage"}) {
        SCOPED_TRACE(*without ? "drawn" : "filled");
        if (*without) {
            // The old renderer lets go of the window before another one is initialised on it. The
            // viewport is then set again, since the new renderer has not been through SetUp.
            renderer_->Shutdown();
            renderer_ = std::make_shared<GlWinRenderer>(std::make_unique<ContextWithout>(without));
            system_.SetRenderer(renderer_);
            OsWinData data(window_);
            ASSERT_TRUE(renderer_->Init(&data, W, H));
            renderer_->SetViewport(0, 0, W, H);
        }
        auto target = NewImage();
        ASSERT_TRUE(target->CreateRenderTarget(6, 5, 0));
        renderer_->SetClearColor(kCyan);
        ASSERT_TRUE(renderer_->SetRenderTarget(target.get()));
        // The frame is empty, so cyan in the target can come only from the clear.
        ASSERT_TRUE(renderer_->BeginFrame());
        ASSERT_TRUE(renderer_->EndFrame());
        ASSERT_TRUE(renderer_->SetRenderTarget(nullptr));
        // Back to the fixture's black before the reference scene is drawn.
        renderer_->SetClearColor(kBlack);
        std::vector<uint32_t> pixels(64, kWhite);
        ASSERT_TRUE(target->GetGlTexture()->ReadPixels(0, 0, 8, 8, pixels.data()));
        // Of the 64 texels 30 are cyan: (5, 4) at index 37 is the last of them, and (6, 4) at
        // index 38 is already padding.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                EXPECT_EQ(pixels[y * 8 + x], x < 6 && y < 5 ? kCyan : 0u) << x << "," << y;
        if (*without)
            DrawReferenceScene();
    }
}

TEST_F(GlWinRendererTest, InitRefusesWhatItCannotUse)
{
    Platform::FakeMessageBoxService boxes;
    // Failed initialisation reports through a message box. The fake records it, so the test
    // neither blocks on a dialog nor loses the text. It is a local object and must be unregistered
    // before it goes out of scope.
    Platform::SetSystemMessageBoxes(&boxes);
    {
        GlWinRenderer renderer(std::make_unique<ContextWithout>("glBlendColorEXT"));
        OsWinData data(window_);
        EXPECT_FALSE(renderer.Init(&data, W, H));
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text,
                  "OpenGL drivers on your desktop are not up to date. Please update your graphics card drivers.");
        EXPECT_EQ(boxes.shown[0].caption, "ERROR");
    }
    {
        auto fake = std::make_unique<Platform::FakeGlContext>();
        fake->createSucceeds = false;
        GlWinRenderer renderer(std::move(fake));
        OsWinData data(window_);
        EXPECT_FALSE(renderer.Init(&data, W, H));
        // Null data and a window handle of 0 are refused as well, and after all these failures
        // BeginFrame must report false.
        EXPECT_FALSE(renderer.Init(nullptr, W, H));
        OsWinData none(0);
        EXPECT_FALSE(renderer.Init(&none, W, H));
        EXPECT_FALSE(renderer.BeginFrame()) << "no frame without a context";
    }
    Platform::SetSystemMessageBoxes(nullptr);
    // The renderer under test still has its context current for the fixture's teardown.
    renderer_->GetContext()->MakeCurrent();
}

} // namespace

namespace {

TEST(GlWinRendererChoice, TheGlSwitchFindsTheOpenGlBackEnd)
{
    RegisterGlRendererBackend();
    std::shared_ptr<Renderer> renderer = CreateGlRenderer();
    ASSERT_TRUE(renderer);
    EXPECT_EQ(renderer->GetBackendKind(), BackendOpenGl);
    EXPECT_FALSE(renderer->BeginFrame()) << "nothing is drawn before Init";
    // Registering an empty back end replaces the OpenGL one, which both checks that the lookup
    // then finds nothing and keeps the registration from reaching later tests in the same process.
    RegisterRendererBackend(RendererApi::OpenGl, RendererBackend());
    EXPECT_FALSE(CreateGlRenderer());
}

} // namespace
