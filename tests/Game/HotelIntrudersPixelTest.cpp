// The intruders of the demo's level 3 as a player sees them: the level opened through the menu manager with the
// demo data's generated pictures and drawn by the OpenGL back end into a real window under the virtual display. The
// frames are kept as "hotel_intruders_*.png" in the build folder. Without a display the test is skipped.
#include "Game/HotelGame.h"
#include "Game/HotelGranny.h"
#include "Game/HotelHuckster.h"
#include "Game/HotelImpl.h"
#include "Game/HotelPlayer.h"
#include "Game/HotelRoom.h"
#include "Game/HotelTrap.h"
#include "Renderer/Renderer/OpenGl/GlWinRenderer.h"
#include "engine/content/Clip.h"
#include "engine/content/Graph.h"
#include "engine/core/OsData.h"
#include "platform/SdlWindowService.h"

#include "tests/Common/HeadlessLevelSupport.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int W = 1024;
constexpr int H = 768;

// Keeps each frame as it was drawn, read back before it is presented.
class CapturingRenderer : public Nimbo::GlWinRenderer
{
public:
    bool EndFrame() override
    {
        frame.resize(size_t(W) * H * 4);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());
        return GlWinRenderer::EndFrame();
    }
    // Rows bottom-up, as OpenGL gives them.
    std::vector<uint8_t> frame;
};

class IntrudersPixelTest : public NimboTest::HeadlessLevelTest
{
protected:
    void SetUp() override
    {
        if (!windows_.VideoAvailable())
            GTEST_SKIP() << "no display";
        window_ = windows_.Create(L"hotel", 0, 0, W, H, Nimbo::Platform::WindowStyle::Borderless);
        ASSERT_NE(window_, 0u);
        renderer_ = std::make_shared<CapturingRenderer>();
        Nimbo::OsWinData data(window_);
        ASSERT_TRUE(renderer_->Init(&data, W, H));
        renderer_->SetViewport(0, 0, W, H);
    }
    void TearDown() override
    {
        run.reset();
        if (renderer_)
            renderer_->Shutdown();
        renderer_.reset();
        if (window_)
            windows_.Destroy(window_);
    }

    // The last drawn frame's pixel as 0xRRGGBB, y downwards.
    uint32_t Pixel(int x, int y) const
    {
        if (renderer_->frame.empty())
            return 0;
        const uint8_t* p = &renderer_->frame[(size_t(H - 1 - y) * W + x) * 4];
        return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    }
    static bool Near(uint32_t rgb, uint32_t expected, int tolerance = 24)
    {
        for (int shift : {16, 8, 0}) {
            const int a = int(rgb >> shift & 0xFF), b = int(expected >> shift & 0xFF);
            if (std::abs(a - b) > tolerance)
                return false;
        }
        return true;
    }
    // Keeps the frame as "hotel_<name>.ppm" (and ".png" when ImageMagick is there) in the build folder.
    void Screenshot(const std::string& name) const
    {
        const std::vector<uint8_t>& rgba = renderer_->frame;
        if (rgba.empty())
            return;
        const std::string base = std::string(NIMBO_BINARY_DIR) + "/hotel_intruders_" + name;
        std::ofstream out(base + ".ppm", std::ios::binary);
        out << "P6\n" << W << " " << H << "\n255\n";
        for (int y = H - 1; y >= 0; --y)
            for (int x = 0; x < W; ++x)
                out.write(reinterpret_cast<const char*>(&rgba[(size_t(y) * W + x) * 4]), 3);
        out.close();
        if (std::filesystem::exists("/usr/bin/convert"))
            std::system(("/usr/bin/convert '" + base + ".ppm' '" + base + ".png' 2>/dev/null").c_str());
    }

    bool StartLevelThree()
    {
        Murkwell::THeadlessOptions options;
        options.level = 3;
        options.renderer = renderer_;
        options.loadResources = true;
        // Drawn every frame, as in the game: pictures report the ends of their animations as they draw.
        options.draw = true;
        options.folders.push_back(NIMBO_BINARY_DIR);
        run = Murkwell::THeadlessLevel::Start(options);
        if (!run)
            return false;
        for (int frame = 0; frame < 5000 && !run->GetGame(); ++frame) {
            run->Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return run->GetGame() != nullptr;
    }

    Nimbo::Platform::SdlWindowService windows_;
    Nimbo::Platform::WindowId window_ = 0;
    std::shared_ptr<CapturingRenderer> renderer_;
};

TEST_F(IntrudersPixelTest, TheGrannyWalksFloorOneAndTheHucksterTrapBlocksItsFloor)
{
    ASSERT_TRUE(StartLevelThree());
    auto hotel = std::dynamic_pointer_cast<THotelImpl>(run->GetGame());
    ASSERT_TRUE(hotel);
    ASSERT_TRUE(run->RunUntil([&] { return hotel->GetState() == kHotelPlaying; }, 1.0f));
    std::shared_ptr<THotelGrannyIntruder> granny;
    std::shared_ptr<THotelHucksterIntruder> huckster;
    for (const auto& intruder : hotel->GetIntruders()) {
        if (!granny)
            granny = std::dynamic_pointer_cast<THotelGrannyIntruder>(intruder);
        if (!huckster)
            huckster = std::dynamic_pointer_cast<THotelHucksterIntruder>(intruder);
    }
    ASSERT_TRUE(granny && huckster);

    // The granny comes in off the screen on floor 01 (y 340) and walks along it.
    ASSERT_TRUE(run->RunUntil(
        [&] {
            const auto at = granny->GetClip()->GetWorldPosition();
            return granny->GetTarget() && at.x > 300.0f && at.x < 700.0f;
        },
        40.0f));
    run->Draw();
    Screenshot("granny");
    const auto at = granny->GetClip()->GetWorldPosition();
    EXPECT_NEAR(at.y, 340.0f, 1.0f);
    EXPECT_TRUE(Near(Pixel(int(at.x), int(at.y) - 20), 0xBE96DC)) << std::hex << Pixel(int(at.x), int(at.y) - 20);

    // The huckster sets its trap at a trap place; the trap's empty rooms refuse guests.
    ASSERT_TRUE(run->RunUntil([&] { return !hotel->GetTraps().empty() && hotel->GetTraps()[0]->IsRunning(); }, 90.0f))
        << "huckster at " << huckster->GetClip()->GetWorldPosition().x << "," << huckster->GetClip()->GetWorldPosition().y
        << (huckster->GetTarget() ? " bound for " + huckster->GetTarget()->name : std::string(" without target"))
        << (huckster->IsWalking() ? " walking" : "") << (huckster->IsBusy() ? " busy" : "")
        << (huckster->IsWaitingForElevator() ? " waiting for the elevator" : "") << " wait " << huckster->GetWait()
        << " traps " << hotel->GetTraps().size() << "\n" << LogText().substr(LogText().size() > 3000 ? LogText().size() - 3000 : 0);
    auto trap = hotel->GetTraps()[0];
    run->Run(0.2f);
    run->Draw();
    Screenshot("trap");
    const auto node = trap->GetNode();
    EXPECT_FALSE(huckster->GetClip()->IsVisible());
    const std::string floor = node->name.substr(0, 7);
    for (const auto& [number, room] : hotel->GetRooms()) {
        const bool onFloor = room->GetDefinitionNode()->name.compare(0, 7, floor) == 0;
        EXPECT_EQ(room->IsTrapDenyVisible(), onFloor && !room->GetOccupant()) << number;
    }
    // The trap's grey base stands at its node.
    EXPECT_TRUE(Near(Pixel(int(node->x) - 20, int(node->y) - 3), 0x5A5A60)) << std::hex
                                                                             << Pixel(int(node->x) - 20, int(node->y) - 3);

    // Taken away (as Igor does): it plays its end, the signs go and the huckster walks out again.
    trap->Remove({}, {});
    ASSERT_TRUE(run->RunUntil([&] { return trap->IsFinished(); }, 5.0f));
    run->Run(0.5f);
    run->Draw();
    Screenshot("trap_removed");
    EXPECT_TRUE(huckster->GetClip()->IsVisible());
    for (const auto& [number, room] : hotel->GetRooms())
        EXPECT_FALSE(room->IsTrapDenyVisible()) << number;
    EXPECT_TRUE(hotel->GetTraps().empty());
}

} // namespace
