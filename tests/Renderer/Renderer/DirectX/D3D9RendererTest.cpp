/*
 * Checks the Direct3D 9 renderer, its images, textures and combiner by the exact calls they make
 * on a fake device. The fixture registers a back end whose library is the fake, creates and
 * initialises the renderer, and mounts a temporary folder from which pictures are loaded. Library
 * and fixture share one script: it records calls as text, and tests set its capabilities,
 * cooperative levels and reset failures to steer the device. Most checks follow one pattern,
 * clearing the script, acting, then comparing the recorded calls. Numbers in those texts are the
 * plain values of Direct3D 9 constants.
 */
#include "Renderer/Renderer/DirectX/D3D9Renderer.h"
#include "Renderer/ImageQuad.h"
#include "Renderer/ImageTestTools.h"
#include "Renderer/Renderer/DirectX/D3D9Combiner.h"
#include "Renderer/Renderer/DirectX/D3D9Image.h"
#include "Renderer/Renderer/DirectX/D3D9Texture.h"
#include "Renderer/RendererChoice.h"
#include "Renderer/RendererOnlySystem.h"
#include "engine/core/OsData.h"
#include "engine/core/PakFileSystem.h"
#include "engine/core/System.h"
#include "platform/FakeDirect3D9.h"

#include <gtest/gtest.h>

using namespace Nimbo;
using namespace Nimbo::Platform;
using namespace ImageTestTools;

namespace {

// Builds the text the fake records for a render state, so that expectations can use the named
// constants.
std::string Rs(unsigned state, unsigned value)
{
    return "SetRenderState(" + std::to_string(state) + "," + std::to_string(value) + ")";
}

// The Direct3D 9 back end on the recording fake device, made through the renderer choice.
class D3D9RendererFakeTest : public testing::Test
{
protected:
    void SetUp() override { Start(); }

    // Kept apart from SetUp so that a test can change the device's capabilities, call TearDown and
    // start a new renderer on the same script.
    void Start()
    {
        RendererBackend backend;
        // The lambda shares ownership of the script, so the fake library can write to it for as
        // long as it exists.
        std::shared_ptr<FakeD3DScript> script = script_;
        // The library travels as a plain handle, so whoever loads it has to free it: the new here
        // is matched by the delete in the free function below.
        backend.load = [script] { return static_cast<RendererLibrary>(new FakeD3DLibrary(script)); };
        backend.free = [](RendererLibrary library) {
            delete static_cast<FakeD3DLibrary*>(library);
            return 1;
        };
        backend.create = [] { return std::shared_ptr<Renderer>(std::make_shared<D3D9Renderer>()); };
        RegisterRendererBackend(RendererApi::Direct3D9, backend);
        renderer_ = std::dynamic_pointer_cast<D3D9Renderer>(CreateD3D9Renderer());
        ASSERT_TRUE(renderer_);
        system_.SetRenderer(renderer_);
        // The fake needs no real window. The 7 only has to be nonzero and comes back in the
        // recorded CreateDevice call.
        OsWinData data(7);
        ASSERT_TRUE(renderer_->Init(&data, 640, 480));
        ASSERT_TRUE(PakFileSystemInit("nimbo_tests"));
        ASSERT_TRUE(PakMount(dir_.Path(), nullptr, false));
    }

    // Runs after a failed Start as well, so renderer_ may be null. The renderer is shut down
    // before the system and the fixture drop it, and the empty entry then removes the fake back
    // end.
    void TearDown() override
    {
        if (renderer_)
            renderer_->Shutdown();
        system_.SetRenderer(nullptr);
        renderer_.reset();
        RegisterRendererBackend(RendererApi::Direct3D9, RendererBackend());
        PakFileSystemShutdown();
    }

    // Nothing in the fixture keeps the image, so a test must hold it for as long as the renderer
    // or a combiner points to it.
    std::shared_ptr<D3D9Image> NewImage() { return std::dynamic_pointer_cast<D3D9Image>(renderer_->CreateImage()); }

    // Passing a call without its last arguments counts it for every value: "SetTexture(" finds all
    // stages.
    size_t Count(const std::string& prefix) const { return script_->Find(prefix).size(); }

    std::shared_ptr<FakeD3DScript> script_ = std::make_shared<FakeD3DScript>();
    RendererOnlySystem system_;
    std::shared_ptr<D3D9Renderer> renderer_;
    TempDir dir_;
};

TEST_F(D3D9RendererFakeTest, InitCreatesAMultithreadedDeviceAndFillsTheStateCache)
{
    // Made in SetUp: adapter 0, HAL, the window, software vertex processing and the multithreaded flag.
    ASSERT_EQ(script_->calls.at(0), "CreateDevice(0,1,7,36)");
    EXPECT_EQ(Count("SetTexture("), 4u) << "every one of the fake's four stages starts empty";
    EXPECT_EQ(Count(Rs(D3D::RS_SRCBLEND, D3D::BLEND_SRCALPHA)), 1u);
    EXPECT_EQ(Count(Rs(D3D::RS_ALPHAFUNC, D3D::CMP_ALWAYS)), 1u);
    // 322 is 2 + 64 + 256: position, diffuse colour and one set of texture coordinates.
    EXPECT_EQ(Count("SetFVF(322)"), 1u);
    const D3DPRESENT_PARAMETERS& p = renderer_->GetPresentParameters();
    EXPECT_TRUE(p.Windowed);
    EXPECT_EQ(p.PresentationInterval, D3D::PRESENT_INTERVAL_IMMEDIATE);
    EXPECT_EQ(p.AutoDepthStencilFormat, unsigned(D3D::FMT_D24S8));

    OsWinData data(7);
    EXPECT_FALSE(renderer_->Init(&data, 640, 480)) << "already initialised";
    // A second renderer that never gets a device: without window data or with a zero window Init
    // has to fail, and the calls after it must return false instead of using a device.
    D3D9Renderer fresh;
    EXPECT_FALSE(fresh.Init(nullptr, 640, 480));
    OsWinData noWindow(0);
    EXPECT_FALSE(fresh.Init(&noWindow, 640, 480));
    EXPECT_FALSE(fresh.BeginFrame()) << "no device";
    EXPECT_FALSE(fresh.Shutdown());
}

TEST_F(D3D9RendererFakeTest, StateSettersSendOnlyWhatChanged)
{
    struct Case
    {
        const char* name;
        std::function<void(D3D9Renderer&)> set;
        std::vector<std::string> sent; // on the first call; the second sends nothing
    };
    const std::vector<Case> cases = {
        {"lighting", [](D3D9Renderer& r) { r.EnableLighting(true); }, {Rs(D3D::RS_LIGHTING, 1)}},
        {"blending", [](D3D9Renderer& r) { r.EnableBlending(false); }, {Rs(D3D::RS_ALPHABLENDENABLE, 0)}},
        {"alpha test", [](D3D9Renderer& r) { r.EnableAlphaTest(true); }, {Rs(D3D::RS_ALPHATESTENABLE, 1)}},
        {"alpha ref", [](D3D9Renderer& r) { r.SetAlphaRef(48); }, {Rs(D3D::RS_ALPHAREF, 48)}},
        {"alpha func",
         [](D3D9Renderer& r) { r.SetAlphaFunc(CompareGreater); },
         {Rs(D3D::RS_ALPHAFUNC, D3D::CMP_GREATER)}},
        {"blend colour", [](D3D9Renderer& r) { r.SetBlendColor(0x80402010u); }, {Rs(D3D::RS_BLENDFACTOR, 0x80402010u)}},
        {"fill", [](D3D9Renderer& r) { r.SetFillMode(FillWireframe); }, {Rs(D3D::RS_FILLMODE, D3D::FILL_WIREFRAME)}},
        {"blend, destination only",
         [](D3D9Renderer& r) { r.SetBlendFunc(BlendSrcAlpha, BlendOne); },
         {Rs(D3D::RS_DESTBLEND, D3D::BLEND_ONE)}},
        {"blend factors",
         [](D3D9Renderer& r) { r.SetBlendFunc(BlendFactorColor, BlendInvFactorColor); },
         {Rs(D3D::RS_SRCBLEND, D3D::BLEND_BLENDFACTOR), Rs(D3D::RS_DESTBLEND, D3D::BLEND_INVBLENDFACTOR)}},
        {"blend out of range", [](D3D9Renderer& r) { r.SetBlendFunc(12, 1); }, {}},
        {"min filter", [](D3D9Renderer& r) { r.SetMinFilter(FilterLinear); }, {"SetSamplerState(0,6,2)"}},
        {"mag filter", [](D3D9Renderer& r) { r.SetMagFilter(FilterLinear); }, {"SetSamplerState(0,5,2)"}},
        {"address u", [](D3D9Renderer& r) { r.SetAddressU(AddressWrap); }, {"SetSamplerState(0,1,1)"}},
        {"address v on stage 2",
         [](D3D9Renderer& r) {
             // On the second run choosing stage 2 again must send nothing either, as the repeated
             // call has to leave the script empty.
             r.SetTextureStage(2);
             r.SetAddressV(AddressWrap);
         },
         {"SetSamplerState(2,2,1)"}},
        {"colour op", [](D3D9Renderer& r) { r.SetColorOp(OpSubtract); }, {"SetTextureStageState(0,1,10)"}},
        {"alpha op", [](D3D9Renderer& r) { r.SetAlphaOp(OpTexture); }, {"SetTextureStageState(0,4,3)"}},
        {"op out of range is cached, never sent", [](D3D9Renderer& r) { r.SetColorOp(9); }, {}},
        {"tex coord index", [](D3D9Renderer& r) { r.SetTexCoordIndex(1); }, {"SetTextureStageState(0,11,1)"}},
    };
    // The cases share one renderer and build on each other. "Blend, destination only" sends a
    // single state because the source factor is still the one set by Init; moving cases can change
    // what they send.
    for (const Case& c : cases) {
        // Puts the stage back after the case that selects stage 2, and does so before the clear so
        // that it never shows up in the list.
        renderer_->SetTextureStage(0);
        script_->Clear();
        c.set(*renderer_);
        EXPECT_EQ(script_->calls, c.sent) << c.name;
        // The same call a second time finds its value in the cache, so nothing may reach the
        // device.
        script_->Clear();
        c.set(*renderer_);
        EXPECT_TRUE(script_->calls.empty()) << c.name << " twice";
    }
    int source = 0, destination = 0;
    renderer_->GetBlendFunc(source, destination);
    // The pair with the factor 12 was refused as a whole, so the source set by the case before it
    // is still there.
    EXPECT_EQ(source, BlendFactorColor);
    EXPECT_EQ(renderer_->GetFillMode(), FillWireframe);
    EXPECT_EQ(renderer_->GetAlphaRef(), 48);
}

TEST_F(D3D9RendererFakeTest, TextureStagesAndTheWorldStackKeepTheirBounds)
{
    // Valid stages run from 0 to 3. A refused number leaves the current stage as it was.
    ASSERT_TRUE(renderer_->SetTextureStage(3));
    EXPECT_FALSE(renderer_->SetTextureStage(4)) << "the fake has four stages";
    EXPECT_FALSE(renderer_->SetTextureStage(-1));
    EXPECT_EQ(renderer_->GetCurrentStage(), 3);

    Matrix4x4 moved;
    // Element (3, 0) is the shift along x, which makes the two matrices easy to tell apart: 5 is
    // pushed, 9 replaces it, and the pop must bring 5 back.
    moved.At(3, 0) = 5;
    renderer_->SetWorldMatrix(moved);
    renderer_->PushWorldMatrix();
    Matrix4x4 further;
    further.At(3, 0) = 9;
    renderer_->SetWorldMatrix(further);
    script_->Clear();
    renderer_->PopWorldMatrix();
    // A pop sends the restored matrix to the device at once. 256 is Direct3D's world transform.
    EXPECT_EQ(script_->calls, std::vector<std::string>{"SetTransform(256,5,0)"});
    script_->Clear();
    renderer_->PopWorldMatrix();
    EXPECT_TRUE(script_->calls.empty()) << "a pop at depth 0 is ignored";
    EXPECT_EQ(renderer_->GetWorldMatrix().At(3, 0), 5.0f);
    // From depth 0 the index would reach 70; it stops at 63 and further pushes do not raise it.
    for (int i = 0; i < 70; ++i)
        renderer_->PushWorldMatrix();
    EXPECT_EQ(renderer_->GetWorldStackIndex(), 63);
}

TEST_F(D3D9RendererFakeTest, ARenderTargetFrameReappliesEveryStateOnce)
{
    auto empty = NewImage();
    EXPECT_FALSE(renderer_->SetRenderTarget(empty.get())) << "an image without a texture";
    auto target = NewImage();
    // Both sides are raised to a power of two, 1000 and 700 each to 1024. The texture corners
    // shrink to match, about 0.977 and 0.684, so only the requested area is shown.
    ASSERT_TRUE(target->CreateRenderTarget(1000, 700, 0));
    EXPECT_EQ(target->GetD3D9Texture()->GetWidth(), 1024);
    EXPECT_EQ(target->GetD3D9Texture()->GetHeight(), 1024);
    EXPECT_FLOAT_EQ(target->textureCorners.corners[2].x, 1000.0f / 1024.0f);
    EXPECT_FLOAT_EQ(target->textureCorners.corners[2].y, 700.0f / 1024.0f);
    // The depth surface follows the raised texture size, not the requested one.
    EXPECT_EQ(Count("CreateDepthStencilSurface(1024,1024,80)"), 1u);

    ASSERT_TRUE(renderer_->SetRenderTarget(target.get()));
    // SetRenderTarget only notes the switch as far as this test looks; the calls checked next are
    // those of BeginFrame.
    script_->Clear();
    ASSERT_TRUE(renderer_->BeginFrame());
    EXPECT_EQ(Count("SetRenderTarget(0,1)"), 1u) << "the texture's surface";
    EXPECT_EQ(Count("SetDepthStencilSurface(0)"), 1u);
    // The viewport covers the requested 1000 x 700, not the padding of the texture.
    EXPECT_EQ(Count("SetViewport(0,0,1000,700)"), 1u);
    // These values equal what the cache already holds, yet they are sent: after a switch the
    // renderer does not rely on the cache.
    EXPECT_EQ(Count(Rs(D3D::RS_SRCBLEND, D3D::BLEND_SRCALPHA)), 1u);
    EXPECT_EQ(Count(Rs(D3D::RS_CULLMODE, D3D::CULL_NONE)), 1u);
    renderer_->FillRect(0, 0, 10, 10, 0xFFFFFFFFu);
    // A triangle list of two triangles with 28 bytes for each vertex.
    EXPECT_EQ(Count("DrawPrimitiveUP(4,2,28)"), 1u);
    ASSERT_TRUE(renderer_->EndFrame());
    EXPECT_EQ(Count("SetRenderTarget(0,0)"), 1u) << "the back buffer is put back";
    // A frame drawn into a texture must not show anything in the window.
    EXPECT_EQ(Count("Present()"), 0u);

    script_->Clear();
    ASSERT_TRUE(renderer_->BeginFrame());
    ASSERT_TRUE(renderer_->EndFrame());
    EXPECT_EQ(Count(Rs(D3D::RS_SRCBLEND, D3D::BLEND_SRCALPHA)), 0u) << "only once after the switch";
}

TEST_F(D3D9RendererFakeTest, ALostDeviceIsResetWithRenderTargetsRemadeAndManagedTexturesKept)
{
    auto target = NewImage();
    ASSERT_TRUE(target->CreateRenderTarget(64, 32, 0));
    const std::vector<uint32_t> pixels = {0xFF102030u, 0xFF405060u, 0xFF708090u, 0xFFA0B0C0u};
    auto plain = NewImage();
    // Unlike the render target, this picture is in a managed texture, so it has to come through
    // the reset with its pixels and without being filled again.
    ASSERT_TRUE(plain->CreateFromPixels(2, 2, pixels.data()));
    ASSERT_TRUE(plain->GetTexture());
    ASSERT_TRUE(plain->GetD3D9Texture()->IsResident());
    script_->Clear();

    // The fake gives these answers in order. The first frame finds the device lost and sends
    // nothing to the window, the second one resets it, and the third presents again.
    script_->cooperativeLevels = {D3D::ERR_DEVICELOST, D3D::ERR_DEVICENOTRESET, D3D::OK};
    // BeginFrame and EndFrame still return true on a lost device, so the caller's frame loop can
    // go on unchanged.
    ASSERT_TRUE(renderer_->BeginFrame());
    ASSERT_TRUE(renderer_->EndFrame());
    EXPECT_TRUE(renderer_->IsDeviceLost());
    EXPECT_EQ(Count("Present()"), 0u);
    script_->Clear();
    renderer_->EnableLighting(true);
    renderer_->FillRect(0, 0, 4, 4, 0xFFFFFFFFu);
    EXPECT_TRUE(script_->calls.empty()) << "nothing reaches a lost device";

    ASSERT_TRUE(renderer_->BeginFrame());
    ASSERT_TRUE(renderer_->EndFrame());
    // Reset(windowed, interval, width, height, live default-pool objects)
    ASSERT_EQ(script_->Find("Reset("), std::vector<std::string>{"Reset(1,2147483648,640,480,0)"});
    ASSERT_TRUE(target->GetD3D9Texture()->IsResident()) << "the render target is back";
    EXPECT_EQ(target->GetD3D9Texture()->GetWidth(), 64);
    // The texture is made anew at its old size, but with new memory; only its existence and size
    // are checked, not its contents.
    EXPECT_EQ(Count("CreateTexture(64,32,1,21,0)"), 1u);
    uint32_t read[4] = {};
    ASSERT_TRUE(plain->GetPixels(0, 0, 2, 2, read));
    EXPECT_EQ(std::vector<uint32_t>(read, read + 4), pixels);

    ASSERT_TRUE(renderer_->BeginFrame());
    ASSERT_TRUE(renderer_->EndFrame());
    EXPECT_FALSE(renderer_->IsDeviceLost());
    EXPECT_EQ(Count("Present()"), 1u);
}

TEST_F(D3D9RendererFakeTest, FullScreenAndVSyncResetTheDevice)
{
    script_->failFullScreenReset = true;
    renderer_->SetFullScreen(true, 800, 600);
    // The first number is the windowed flag. Full screen is tried with 0 and refused, then a
    // windowed reset with 1 follows at the same 800 x 600.
    EXPECT_EQ(script_->Find("Reset("),
              (std::vector<std::string>{"Reset(0,2147483648,800,600,0)", "Reset(1,2147483648,800,600,0)"}));
    EXPECT_TRUE(renderer_->IsFullScreen()) << "the stored parameters still ask for full screen";
    script_->failFullScreenReset = false;
    script_->Clear();
    renderer_->SetVSync(true);
    EXPECT_TRUE(renderer_->GetVSync());
    // The request that failed before is still stored, so changing the vertical sync resets to full
    // screen, now with interval 1.
    EXPECT_EQ(script_->Find("Reset("), std::vector<std::string>{"Reset(0,1,800,600,0)"});
    renderer_->SetVSync(false);
    EXPECT_EQ(script_->resets.back().PresentationInterval, D3D::PRESENT_INTERVAL_IMMEDIATE);
}

TEST_F(D3D9RendererFakeTest, BindingAnImageChoosesWrapOnlyForTileablePictures)
{
    // Four pixels make the 2 x 2 picture, which counts as tileable; six make the 3 x 2 one, which
    // does not.
    const std::vector<uint32_t> four(4, 0xFFFFFFFFu), six(6, 0xFFFFFFFFu);
    auto tileable = NewImage(), other = NewImage();
    ASSERT_TRUE(tileable->CreateFromPixels(2, 2, four.data()));
    tileable->FinishLoad("", "");
    ASSERT_TRUE(other->CreateFromPixels(3, 2, six.data()));
    other->FinishLoad("", "");
    ASSERT_TRUE(tileable->IsTileable());
    ASSERT_FALSE(other->IsTileable());
    renderer_->SetTextureStage(0);
    script_->Clear();
    renderer_->SetTexture(tileable.get());
    // The address modes for u and v are set before the texture is bound. Value 1 is wrap, and the
    // clamping picture below gets 3 in the same places.
    EXPECT_EQ(script_->calls,
              (std::vector<std::string>{"SetSamplerState(0,1,1)", "SetSamplerState(0,2,1)", "SetTexture(0,1)"}));
    script_->Clear();
    renderer_->SetTexture(other.get());
    EXPECT_EQ(script_->calls,
              (std::vector<std::string>{"SetSamplerState(0,1,3)", "SetSamplerState(0,2,3)", "SetTexture(0,1)"}));
    script_->Clear();
    renderer_->SetTexture(other.get());
    EXPECT_TRUE(script_->calls.empty()) << "the same texture again";
}

TEST_F(D3D9RendererFakeTest, PixelsGetATextureOfTheirOwnAtTheirSize)
{
    const std::vector<uint32_t> small(4, 0xFF112233u), big(16, 0xFF445566u);
    // Twice before the first upload, growing and shrinking.
    for (const bool grow : {true, false}) {
        // The second call must replace the 2 x 2 picture by a 4 x 4 one or the other way round; a
        // texture kept from the first call would have the wrong size.
        auto image = NewImage();
        ASSERT_TRUE(grow ? image->CreateFromPixels(2, 2, small.data()) : image->CreateFromPixels(4, 4, big.data()));
        const int side = grow ? 4 : 2;
        ASSERT_TRUE(grow ? image->CreateFromPixels(4, 4, big.data()) : image->CreateFromPixels(2, 2, small.data()));
        EXPECT_EQ(image->GetD3D9Texture()->GetWidth(), side);
        uint32_t corner = 0;
        // Reads the last pixel, (3, 3) or (1, 1), to show that the picture fills the texture up to
        // its far corner.
        EXPECT_TRUE(image->GetPixels(side - 1, side - 1, 1, 1, &corner));
        EXPECT_EQ(corner, grow ? 0xFF445566u : 0xFF112233u);
    }
    // A picture on a texture it shares, not uploaded yet, leaves the other pictures there alone.
    auto owner = NewImage(), other = NewImage();
    const auto atlas = owner->AcquireTexture(16, 16);
    // Both images now point to one 16 x 16 texture. Filling the second must give it a texture of
    // its own, because writing into the shared one would overwrite the owner's picture.
    ASSERT_TRUE(other->SetTexture(atlas));
    const std::vector<uint32_t> red(4, 0xFFFF0000u);
    ASSERT_TRUE(other->CreateFromPixels(2, 2, red.data()));
    EXPECT_NE(other->GetD3D9Texture(), owner->GetD3D9Texture());
    // Starts at 1 so that the expected 0 must have come from the read.
    uint32_t pixel = 1;
    ASSERT_TRUE(owner->GetPixels(0, 0, 1, 1, &pixel));
    EXPECT_EQ(pixel, 0u);
}

TEST_F(D3D9RendererFakeTest, QuadListsDrawIndexedCompactBatchesFromUserMemory)
{
    const std::vector<uint32_t> four(4, 0xFFFFFFFFu);
    auto image = NewImage();
    ASSERT_TRUE(image->CreateFromPixels(2, 2, four.data()));
    image->FinishLoad("", "");
    // 20000 quads need 80000 vertices, more than a 16-bit index can reach, so the list cannot go
    // out in one call.
    std::vector<ImageQuad> quads(20000);
    ASSERT_TRUE(renderer_->BeginFrame());
    script_->Clear();
    renderer_->DrawImageQuads(image.get(), quads.data(), int(quads.size()));
    // Four 24-byte vertices and two triangles a quad, 16-bit indices, a compact batch's quads a call at most.
    const int capacity = RendererCommon::kQuadBatchCapacity;
    // Each quad has four vertices shared by two triangles: 10 quads give 40 vertices and 20
    // triangles.
    auto call = [](int quads) {
        return "DrawIndexedPrimitiveUP(4,0," + std::to_string(quads * 4) + "," + std::to_string(quads * 2) + ",101,24)";
    };
    // Full batches come first and the remainder last. Comparing the complete list also proves the
    // order and that no quad is sent twice.
    std::vector<std::string> calls(size_t(20000 / capacity), call(capacity));
    calls.push_back(call(20000 % capacity));
    EXPECT_EQ(script_->Find("DrawIndexedPrimitiveUP"), calls);
    EXPECT_EQ(Count("DrawPrimitiveUP"), 0u);
    script_->Clear();
    // The quads cover x from 10 to 30 and from 40 to 60, wholly inside the clip rectangle. Setting
    // the rectangle is enough to change the path, even when nothing is cut off.
    for (int i = 0; i < 2; ++i)
        quads[i] = {10.0f + 30.0f * float(i), 10.0f, 20.0f, 20.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0xFFFFFFFFu};
    renderer_->SetClipRect(0, 0, 100, 100);
    renderer_->DrawImageQuads(image.get(), quads.data(), 2);
    EXPECT_EQ(Count("DrawIndexedPrimitiveUP"), 0u) << "clipping takes the six-vertex path";
    // Two quads as four separate triangles, with 28-byte vertices instead of the compact 24-byte
    // ones.
    EXPECT_EQ(Count("DrawPrimitiveUP(4,4,28)"), 1u);
    ASSERT_TRUE(renderer_->EndFrame());
}

TEST_F(D3D9RendererFakeTest, CombinerPutsItsOperationOnTheSecondStage)
{
    const std::vector<uint32_t> four(4, 0xFFFFFFFFu);
    auto a = NewImage(), b = NewImage();
    ASSERT_TRUE(a->CreateFromPixels(2, 2, four.data()));
    ASSERT_TRUE(b->CreateFromPixels(2, 2, four.data()));
    auto combiner = std::dynamic_pointer_cast<D3D9Combiner>(renderer_->CreateCombiner());
    combiner->first = a.get();
    combiner->second = b.get();
    ASSERT_TRUE(combiner->SetOperation(Combiner::Add));
    // Set before Bind, which is where the combiner sends its stage states.
    combiner->alphaMode = 0;
    script_->Clear();
    ASSERT_TRUE(combiner->Bind(0));
    // In these texts the second number is the state: 1 is the colour operation and 4 the alpha
    // operation.
    EXPECT_EQ(Count("SetTextureStageState(1,1,7)"), 1u) << "add on stage 1";
    EXPECT_EQ(Count("SetTextureStageState(1,4,2)"), 1u) << "alpha mode 0: what the stages before produced";
}

TEST_F(D3D9RendererFakeTest, LoadingPicturesIntoTextures)
{
    // Missing file: false, and a 32 x 32 red and blue checkerboard to draw.
    auto missing = NewImage();
    EXPECT_FALSE(missing->LoadFile("nothing.png", ""));
    ASSERT_TRUE(missing->GetD3D9Texture());
    EXPECT_EQ(missing->width, 32);
    uint32_t corner[2] = {};
    // Two neighbours in the first row, so the check sees the colours change from one pixel to the
    // next.
    ASSERT_TRUE(missing->GetPixels(0, 0, 2, 1, corner));
    EXPECT_EQ(corner[0], 0xFFFF0000u);
    EXPECT_EQ(corner[1], 0xFF0000FFu);

    ASSERT_TRUE(ImageTestTools::Run({kConvert, "-size", "100x60", "xc:#336699", "PNG32:" + (dir_ / "wide.png")}));
    auto npot = NewImage();
    ASSERT_TRUE(npot->LoadFile("wide.png", ""));
    EXPECT_EQ(npot->GetD3D9Texture()->GetWidth(), 100) << "the fake takes any size";

    // A device that wants powers of two: the texture grows, the pixels sit at (0, 0).
    script_->caps.TextureCaps = D3D::PTEXTURECAPS_POW2;
    script_->caps.MaxTextureWidth = script_->caps.MaxTextureHeight = 128;
    TearDown();
    Start();
    auto raised = NewImage();
    ASSERT_TRUE(raised->LoadFile("wide.png", ""));
    // The width 100 grows to 128 and the height 60 to 64, the next powers of two.
    EXPECT_EQ(raised->GetD3D9Texture()->GetWidth(), 128);
    EXPECT_EQ(raised->GetD3D9Texture()->GetHeight(), 64);
    uint32_t pixel = 0;
    // (99, 59) is the picture's last pixel, and (100, 0) below is the first one of the padding,
    // which has to be 0.
    ASSERT_TRUE(raised->GetPixels(99, 59, 1, 1, &pixel));
    EXPECT_EQ(pixel, 0xFF336699u);
    ASSERT_TRUE(raised->GetPixels(100, 0, 1, 1, &pixel));
    EXPECT_EQ(pixel, 0u);

    // Too large for the device: the load fails instead of leaving an empty texture behind a true.
    ASSERT_TRUE(ImageTestTools::Run({kConvert, "-size", "130x60", "xc:#336699", "PNG32:" + (dir_ / "huge.png")}));
    EXPECT_FALSE(NewImage()->LoadFile("huge.png", ""));
    const std::vector<uint32_t> big(130 * 2, 0xFFFFFFFFu);
    EXPECT_FALSE(NewImage()->CreateFromPixels(130, 2, big.data()));
}

TEST_F(D3D9RendererFakeTest, AnOutOfDateTextureIsNotReportedUploaded)
{
    auto owner = NewImage();
    std::shared_ptr<ImageTexture> atlas = owner->AcquireTexture(16, 16);
    ASSERT_TRUE(atlas);
    // The texture now waits for version 2. Upload must refuse until the loaded version has caught
    // up, or a half-filled atlas would count as finished.
    atlas->SetRequiredVersion(2);
    EXPECT_FALSE(atlas->Upload()) << "one of two pictures is still missing";
    atlas->SetLoadedVersion(2);
    EXPECT_TRUE(atlas->Upload());
    EXPECT_TRUE(atlas->IsResident());
}

TEST_F(D3D9RendererFakeTest, DdsFilesMustFillTheLevelOrTheirMipMapsExactly)
{
    ASSERT_TRUE(ImageTestTools::Run({kConvert, "-size", "16x8", "gradient:red-blue", "-alpha", "set", "-channel", "A",
                                     "-fx", "i/w", "+channel", "-define", "dds:compression=dxt5", "-define",
                                     "dds:mipmaps=0", "DDS:" + (dir_ / "tile.dds")}));
    const std::vector<uint8_t> file = ReadFile(dir_ / "tile.dds");
    // A 128-byte header, then 16 x 8 pixels as 4 x 2 blocks of 16 bytes: 256 bytes in all.
    ASSERT_EQ(file.size(), 128u + 8 * 16u);
    const std::vector<uint32_t> expected = MagickPixels(dir_ / "tile.dds");

    auto texture = std::dynamic_pointer_cast<D3D9Texture>(renderer_->CreateTexture());
    ASSERT_TRUE(texture->LoadCompressed("tile", 16, 8));
    EXPECT_EQ(texture->GetType(), ImageTexture::Dxt5);
    Platform::IDirect3DTexture9* loaded = texture->GetDeviceTexture();
    ASSERT_TRUE(loaded);
    // A block off the 4 x 4 grid reads back as those pixels (alpha steps may round one apart from ImageMagick).
    uint32_t block[3 * 2] = {};
    // Columns 5 to 7 and rows 3 and 4: the area starts inside a block and crosses from the first
    // row of blocks into the second.
    ASSERT_TRUE(texture->ReadPixels(5, 3, 3, 2, block));
    std::vector<uint32_t> wanted;
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 3; ++col)
            wanted.push_back(expected[size_t(3 + row) * 16 + 5 + col]);
    EXPECT_LE(MaxChannelDifference(wanted, block, wanted.size()), 1);

    struct Case
    {
        const char* name;
        size_t length;
    };
    // The good file has 256 bytes; the three cases have 100, 192 and 272.
    for (const Case& c :
         {Case{"header only", 100}, Case{"short data", 128 + 64}, Case{"long data", file.size() + 16}}) {
        // Copies at most the bytes the good file has. The resize then does nothing for the shorter
        // cases and appends 16 filler bytes to the long one.
        std::vector<uint8_t> bytes(file.begin(), file.begin() + std::min(c.length, file.size()));
        bytes.resize(c.length, 0xAB);
        ASSERT_TRUE(WriteFile(dir_ / "bad.dds", bytes));
        EXPECT_FALSE(texture->LoadCompressed("bad", 16, 8)) << c.name;
        // A failed load must not drop or replace what was there, so the device texture is still
        // the same object.
        EXPECT_EQ(texture->GetDeviceTexture(), loaded) << c.name << ": the previous texture stays";
    }

    // ImageMagick's default stores the mip-maps too (16 x 8, 8 x 4, 4 x 2, 2 x 1, 1 x 1): level 0 is read from it.
    ASSERT_TRUE(ImageTestTools::Run(
        {kConvert, dir_ / "tile.dds", "-define", "dds:compression=dxt5", "DDS:" + (dir_ / "mipmapped.dds")}));
    // Every level takes at least one block, however small: 8 + 2 + 1 + 1 + 1 = 13 blocks, or 208
    // bytes after the header.
    ASSERT_EQ(ReadFile(dir_ / "mipmapped.dds").size(), 128u + (8 + 2 + 1 + 1 + 1) * 16u);
    ASSERT_TRUE(texture->LoadCompressed("mipmapped", 16, 8));
    // The same area must give the same pixels as before, which shows that the smaller levels do
    // not shift the reading of level 0.
    ASSERT_TRUE(texture->ReadPixels(5, 3, 3, 2, block));
    EXPECT_LE(MaxChannelDifference(wanted, block, wanted.size()), 1);
}

} // namespace
