// The hotel game screen as a player sees it: the demo level opened through the menu manager and drawn by the
// OpenGL back end into a real window, read back and kept as screenshots ("hotel_*.ppm" and ".png" in the build
// folder). Without a display the test is skipped.
#include "Game/HotelGame.h"
#include "Game/HotelImpl.h"
#include "Game/HotelPlayer.h"
#include "Renderer/Renderer/OpenGl/GlWinRenderer.h"
#include "engine/content/Clip.h"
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

class HotelScreenPixelTest : public NimboTest::HeadlessLevelTest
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
        const std::string base = std::string(NIMBO_BINARY_DIR) + "/hotel_" + name;
        std::ofstream out(base + ".ppm", std::ios::binary);
        out << "P6\n" << W << " " << H << "\n255\n";
        for (int y = H - 1; y >= 0; --y)
            for (int x = 0; x < W; ++x)
                out.write(reinterpret_cast<const char*>(&rgba[(size_t(y) * W + x) * 4]), 3);
        out.close();
        if (std::filesystem::exists("/usr/bin/convert"))
            std::system(("/usr/bin/convert '" + base + ".ppm' '" + base + ".png' 2>/dev/null").c_str());
    }

    Nimbo::Platform::SdlWindowService windows_;
    Nimbo::Platform::WindowId window_ = 0;
    std::shared_ptr<CapturingRenderer> renderer_;
};

TEST_F(HotelScreenPixelTest, TheDemoShiftShowsThePlayerAtTheStartTheHudAndTheEndOfShiftSign)
{
    Murkwell::THeadlessOptions options;
    options.stage = 1;
    options.renderer = renderer_;
    ASSERT_TRUE(StartDemo(options));
    auto hotel = std::dynamic_pointer_cast<THotelImpl>(run->GetGame());
    ASSERT_TRUE(hotel);
    ASSERT_TRUE(run->RunUntil([&] { return hotel->GetState() == kHotelPlaying; }, 1.0f));
    run->Draw();
    Screenshot("playing");
    // The player stands grey at the start (300, 600), the room's red wall at (700, 540), the HUD bar along the
    // bottom; no end-of-shift sign yet.
    EXPECT_TRUE(Near(Pixel(300, 560), 0x7080A0)) << std::hex << Pixel(300, 560);
    EXPECT_TRUE(Near(Pixel(660, 520), 0xB04040)) << std::hex << Pixel(660, 520);
    EXPECT_TRUE(Near(Pixel(20, 740), 0x181420)) << std::hex << Pixel(20, 740);
    EXPECT_FALSE(Near(Pixel(320, 300), 0xFFC800)) << std::hex << Pixel(320, 300);

    ASSERT_TRUE(run->RunUntil([&] { return hotel->GetTimeLeft() < 0.3f; }, 200.0f));
    run->Draw();
    Screenshot("end_of_shift");
    EXPECT_TRUE(Near(Pixel(320, 300), 0xFFC800)) << std::hex << Pixel(320, 300);
}

} // namespace

// The fixtures drawn with the demo data's generated pictures (the build folder holds them with its copy of data/):
// the second demo level, whose scene holds no texts or particles.
class HotelFixturesPixelTest : public HotelScreenPixelTest
{
protected:
    bool StartBuilt(int level)
    {
        Murkwell::THeadlessOptions options;
        options.level = level;
        options.renderer = renderer_;
        options.loadResources = true;
        options.folders.push_back(NIMBO_BINARY_DIR);
        run = Murkwell::THeadlessLevel::Start(options);
        if (!run)
            return false;
        // The level is built once the screen's resource group has loaded on the loader thread.
        for (int frame = 0; frame < 5000 && !run->GetGame(); ++frame) {
            run->Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return run->GetGame() != nullptr;
    }
};

TEST_F(HotelFixturesPixelTest, LevelOneShowsBothFloorsWithTheirRoomsAndTheElevatorDoors)
{
    ASSERT_TRUE(StartBuilt(1));
    auto hotel = std::dynamic_pointer_cast<THotelImpl>(run->GetGame());
    ASSERT_TRUE(hotel);
    ASSERT_TRUE(run->RunUntil([&] { return hotel->GetState() == kHotelPlaying; }, 1.0f));
    run->Draw();
    Screenshot("fixtures_level1");
    // Igor at his place (120, 340) and the small chest beside the player at the start (150, 600).
    EXPECT_TRUE(Near(Pixel(120, 300), 0x2E6A3A)) << std::hex << Pixel(120, 300);
    EXPECT_TRUE(Near(Pixel(176, 570), 0x6E4B28)) << std::hex << Pixel(176, 570);
    // Door frames 52 above each floor: room 1 red and room 2 green on the ground floor, room 3 blue and room 4
    // yellow above, and the elevator's door on the first floor in white (no room colour).
    const struct
    {
        int x, y;
        uint32_t rgb;
    } frames[] = {{380, 548, 0xDC0F00}, {620, 548, 0x19B400}, {380, 288, 0x0032BE}, {620, 288, 0xFFC800},
                  {900, 288, 0xFFFFFF}};
    for (const auto& frame : frames)
        EXPECT_TRUE(Near(Pixel(frame.x - 29, frame.y), frame.rgb))
            << frame.x << "," << frame.y << ": " << std::hex << Pixel(frame.x - 29, frame.y);
}
