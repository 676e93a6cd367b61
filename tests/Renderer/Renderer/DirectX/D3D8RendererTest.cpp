/*
 * Runs the Direct3D 8 renderer against a fake device that writes down every call as text, and
 * checks which calls arrive and in what order. The fixture registers a back end whose library
 * wraps the fake, creates the renderer through the usual choice and initialises it at 640 x 480.
 * Fixture, library and fake share one script object: tests clear it, act on the renderer and then
 * read its calls and resets, or set it to make a reset fail. Since SetUp already sends calls, a
 * test that checks an exact list has to clear the script first.
 */
#include "Renderer/Renderer/DirectX/D3D8Renderer.h"
#include "Renderer/Renderer/DirectX/D3D9Image.h"
#include "Renderer/RendererChoice.h"
#include "Renderer/RendererOnlySystem.h"
#include "engine/core/OsData.h"
#include "engine/core/System.h"
#include "platform/FakeDirect3D9.h"

#include <gtest/gtest.h>

using namespace Nimbo;
using namespace Nimbo::Platform;

namespace {

// Builds the text the fake records for a render state, so that expectations can use the named
// constants.
std::string Rs(unsigned state, unsigned value)
{
    return "SetRenderState(" + std::to_string(state) + "," + std::to_string(value) + ")";
}

// The Direct3D 8 back end over the Direct3D 8 layer on the recording fake, made through the renderer choice.
class D3D8RendererFakeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        RendererBackend backend;
        // The lambda holds a shared pointer of its own rather than the fixture's this, so the
        // library it makes keeps the script alive.
        std::shared_ptr<FakeD3DScript> script = script_;
        backend.load = [script] {
            return static_cast<RendererLibrary>(MakeDirect3D8Library(std::make_unique<FakeD3DLibrary>(script)));
        };
        backend.free = [](RendererLibrary library) { return FreeDirect3D8Library(static_cast<D3DLibrary*>(library)); };
        backend.create = [] { return std::shared_ptr<Renderer>(std::make_shared<D3D8Renderer>()); };
        RegisterRendererBackend(RendererApi::Direct3D8, backend);
        renderer_ = std::dynamic_pointer_cast<D3D8Renderer>(CreateD3D8Renderer());
        ASSERT_TRUE(renderer_);
        system_.SetRenderer(renderer_);
        OsWinData data(7);
        ASSERT_TRUE(renderer_->Init(&data, 640, 480));
        ASSERT_TRUE(renderer_->GetDevice8());
    }

    // Also runs after a failed SetUp, when renderer_ may be null, and after a test that has shut
    // the renderer down itself.
    void TearDown() override
    {
        if (renderer_)
            renderer_->Shutdown();
        system_.SetRenderer(nullptr);
        renderer_.reset();
        RegisterRendererBackend(RendererApi::Direct3D8, RendererBackend());
    }

    size_t Count(const std::string& prefix) const { return script_->Find(prefix).size(); }

    std::shared_ptr<FakeD3DScript> script_ = std::make_shared<FakeD3DScript>();
    RendererOnlySystem system_;
    std::shared_ptr<D3D8Renderer> renderer_;
};

TEST_F(D3D8RendererFakeTest, DeviceIsMadeAtTheDefaultIntervalWithoutABlendColour)
{
    EXPECT_EQ(renderer_->GetPresentParameters().PresentationInterval, D3D8::PRESENT_INTERVAL_DEFAULT);
    EXPECT_EQ(Count("SetRenderState(193,"), 0u) << "no blend factor state";
    script_->Clear();
    // The setter has to leave no trace: the getter still gives 0 and the device gets no call.
    renderer_->SetBlendColor(0xFF112233u);
    EXPECT_EQ(renderer_->GetBlendColor(), 0u);
    EXPECT_TRUE(script_->calls.empty());
}

TEST_F(D3D8RendererFakeTest, ShutdownReleasesTheDeviceBeforeTheLibrary)
{
    script_->Clear();
    EXPECT_TRUE(renderer_->Shutdown());
    EXPECT_FALSE(renderer_->GetDevice8());
    // Comparing the whole list checks the order and also that nothing else is sent on the way
    // down.
    EXPECT_EQ(script_->calls, (std::vector<std::string>{"~Device", "FreeLibrary"}));
}

TEST_F(D3D8RendererFakeTest, ConstantColourBlendFactorsAreIgnored)
{
    // The pairs cover a refused factor on both sides, on the source only and on the destination
    // only. One refused factor drops the whole call: {10, 5} leaves the pair at 4 and 5.
    const struct
    {
        int source, destination;
    } refused[] = {{10, 11}, {10, 5}, {4, 11}};
    for (const auto& c : refused) {
        script_->Clear();
        renderer_->SetBlendFunc(c.source, c.destination);
        // Starting at -1 shows that the getter really writes both values.
        int source = -1, destination = -1;
        renderer_->GetBlendFunc(source, destination);
        EXPECT_EQ(source, 4) << c.source << "," << c.destination;
        EXPECT_EQ(destination, 5);
        EXPECT_TRUE(script_->calls.empty());
    }
    renderer_->SetBlendFunc(1, 1);
    EXPECT_EQ(Count(Rs(D3D::RS_SRCBLEND, D3D::BLEND_ONE)), 1u) << "factors Direct3D 8 has still pass";
}

TEST_F(D3D8RendererFakeTest, VSyncAndFullScreenResets)
{
    renderer_->SetVSync(true);
    EXPECT_TRUE(renderer_->GetVSync());
    ASSERT_FALSE(script_->resets.empty());
    EXPECT_EQ(script_->resets.back().PresentationInterval, D3D8::PRESENT_INTERVAL_DEFAULT) << "windowed";

    // With full screen refused, one request gives two resets: the full-screen one that fails, then
    // a windowed one at the default interval.
    script_->failFullScreenReset = true;
    script_->Clear();
    script_->resets.clear();
    renderer_->SetFullScreen(true, 800, 600);
    ASSERT_EQ(script_->resets.size(), 2u);
    EXPECT_FALSE(script_->resets[0].Windowed);
    EXPECT_TRUE(script_->resets[1].Windowed);
    EXPECT_EQ(script_->resets[1].PresentationInterval, D3D8::PRESENT_INTERVAL_DEFAULT);
    EXPECT_TRUE(renderer_->IsFullScreen()) << "the stored parameters are put back";

    // The stored parameters still ask for full screen, so this reset is a full-screen one and the
    // interval now follows the vertical sync setting.
    script_->failFullScreenReset = false;
    script_->resets.clear();
    renderer_->SetVSync(false);
    ASSERT_EQ(script_->resets.size(), 1u);
    EXPECT_EQ(script_->resets[0].PresentationInterval, D3D::PRESENT_INTERVAL_IMMEDIATE);
    renderer_->SetVSync(true);
    EXPECT_EQ(script_->resets.back().PresentationInterval, D3D::PRESENT_INTERVAL_ONE);
}

TEST_F(D3D8RendererFakeTest, RenderTargetSwitchResendsEveryStageWithItsTexture)
{
    auto target = std::dynamic_pointer_cast<D3D9Image>(renderer_->CreateImage());
    ASSERT_TRUE(target->CreateRenderTarget(64, 64, 0));
    ASSERT_TRUE(renderer_->SetRenderTarget(target.get()));
    // Cleared after the switch, so the counts below come from BeginFrame alone.
    script_->Clear();
    ASSERT_TRUE(renderer_->BeginFrame());
    // The smaller of the device's and the renderer's limit. With the fake's four stages that makes
    // 4 textures and 4 * 7 = 28 stage states.
    const size_t stages = std::min<size_t>(script_->caps.MaxSimultaneousTextures, D3D9Renderer::kStages);
    EXPECT_EQ(Count("SetTexture("), stages);
    EXPECT_EQ(Count("SetTextureStageState("), stages * 7) << "coordinate index, operations and arguments";
    EXPECT_EQ(Count("SetRenderState(193,"), 0u);
    ASSERT_TRUE(renderer_->EndFrame());
}

} // namespace
