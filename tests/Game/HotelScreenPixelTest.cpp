// The hotel game screen as a player sees it: the demo level opened through the menu manager and drawn by the
// OpenGL back end into a real window, read back and kept as screenshots ("hotel_*.ppm" and ".png" in the build
// folder). Without a display the test is skipped.
#include "Game/HotelGame.h"
#include "Game/HotelImpl.h"
#include "Game/HotelPlayer.h"
#include "Renderer/Renderer/OpenGl/GlWinRenderer.h"
#include "engine/content/Clip.h"
#include "engine/content/RenderableString2.h"
#include "engine/content/Scene.h"
#include "engine/core/OsData.h"
#include "platform/SdlWindowService.h"

#include "tests/Game/HotelWindowTestSupport.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

class HotelScreenPixelTest : public NimboTest::HotelWindowTest
{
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
    // bottom; no end-of-shift sign yet (it stands between the floors, left of the rooms).
    EXPECT_TRUE(Near(Pixel(300, 560), 0x7080A0)) << std::hex << Pixel(300, 560);
    EXPECT_TRUE(Near(Pixel(660, 520), 0xB04040)) << std::hex << Pixel(660, 520);
    EXPECT_TRUE(Near(Pixel(20, 740), 0x181420)) << std::hex << Pixel(20, 740);
    EXPECT_FALSE(Near(Pixel(210, 420), 0xFFC800)) << std::hex << Pixel(210, 420);

    ASSERT_TRUE(run->RunUntil([&] { return hotel->GetTimeLeft() < 0.3f; }, 200.0f));
    run->Draw();
    Screenshot("end_of_shift");
    EXPECT_TRUE(Near(Pixel(210, 420), 0xFFC800)) << std::hex << Pixel(210, 420);
    // The rooms' bubbles stay in sight: room 2's wall beside its bubble is not covered.
    EXPECT_TRUE(Near(Pixel(624, 280), 0x3C7A3C)) << std::hex << Pixel(624, 280);
}

} // namespace

// The fixtures drawn with the demo data's generated pictures (the build folder holds them with its copy of data/):
// the second demo level.
class HotelFixturesPixelTest : public HotelScreenPixelTest
{
protected:
    // Not drawn between steps and its briefing closed at once: only the fixtures' frames are looked at.
    bool StartFixtures(int level)
    {
        Murkwell::THeadlessOptions options;
        options.level = level;
        return StartLevel(options);
    }
};

// Hides every text of the clip tree: a text drawn with the loaded fonts ends this window's drawing of the scene,
// so the fixture checks below look at a frame without the level's labels and HUD texts.
void HideTexts(const std::shared_ptr<Nimbo::Clip>& clip)
{
    if (!clip)
        return;
    if (std::dynamic_pointer_cast<Nimbo::TRenderableString2>(clip->GetContent()))
        clip->SetVisible(false);
    for (const auto& child : clip->GetChildren())
        HideTexts(child);
}

TEST_F(HotelFixturesPixelTest, LevelOneShowsItsFloorsWithTheirRoomsAndTheElevatorDoors)
{
    ASSERT_TRUE(StartFixtures(1));
    auto hotel = std::dynamic_pointer_cast<THotelImpl>(run->GetGame());
    ASSERT_TRUE(hotel);
    ASSERT_TRUE(run->RunUntil([&] { return hotel->GetState() == kHotelPlaying; }, 1.0f));
    const auto screen = hotel->GetGameScreen();
    HideTexts(screen && screen->GetScene() ? screen->GetScene()->GetRoot() : nullptr);
    run->Draw();
    Screenshot("fixtures_level1");
    // Igor at his place on the top floor (240, 120) and the small chest beside the player at the start (300, 600).
    EXPECT_TRUE(Near(Pixel(240, 100), 0x2E6A3A)) << std::hex << Pixel(240, 100);
    EXPECT_TRUE(Near(Pixel(340, 572), 0x6E4B28)) << std::hex << Pixel(340, 572);
    // Door frames 50 above each floor: room 4 yellow and room 1 red on the ground floor, room 3 blue and room 2
    // green above, and the elevator's door on the first floor in white (no room colour).
    const struct
    {
        int x, y;
        uint32_t rgb;
    } frames[] = {
        {440, 550, 0xFFC800}, {700, 550, 0xDC0F00}, {440, 310, 0x0032BE}, {700, 310, 0x19B400}, {910, 308, 0xFFFFFF}};
    for (const auto& frame : frames)
        EXPECT_TRUE(Near(Pixel(frame.x - 29, frame.y), frame.rgb))
            << frame.x << "," << frame.y << ": " << std::hex << Pixel(frame.x - 29, frame.y);
}
