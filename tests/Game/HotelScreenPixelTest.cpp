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
protected:
    // The second stage of the demo level drawn into the window without its pictures, once it plays; null when it
    // did not get there.
    std::shared_ptr<THotelImpl> PlayingSecondStage()
    {
        Murkwell::THeadlessOptions options;
        options.stage = 1;
        options.renderer = renderer_;
        if (!StartDemo(options))
            return nullptr;
        auto hotel = std::dynamic_pointer_cast<THotelImpl>(run->GetGame());
        if (!hotel || !run->RunUntil([&] { return hotel->GetState() == kHotelPlaying; }, 1.0f))
            return nullptr;
        return hotel;
    }
};

TEST_F(HotelScreenPixelTest, TheDemoShiftShowsThePlayerAtTheStartTheHudAndTheEndOfShiftSign)
{
    const auto hotel = PlayingSecondStage();
    ASSERT_TRUE(hotel);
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

// The HUD's bars stand at x 560, 100 wide at full length: the goal bar (yellow) on row 720 until the goal (800 in the
// second stage) is reached, then the expert bar (cyan, towards 1000) on row 744. Each grows from its left edge.
TEST_F(HotelScreenPixelTest, TheGoalBarsGrowFromTheirLeftEdge)
{
    const auto hotel = PlayingSecondStage();
    ASSERT_TRUE(hotel);
    constexpr uint32_t kGoal = 0xFFC800, kExpert = 0x00DAFF;
    ASSERT_EQ(hotel->GetGoalPoints(), 800.0f);

    hotel->AddPoints(400 - hotel->GetTotalPoints());
    run->Draw();
    Screenshot("goal_bar_half");
    EXPECT_TRUE(Near(Pixel(562, 720), kGoal)) << std::hex << Pixel(562, 720);
    EXPECT_TRUE(Near(Pixel(606, 720), kGoal)) << std::hex << Pixel(606, 720);
    EXPECT_FALSE(Near(Pixel(614, 720), kGoal)) << std::hex << Pixel(614, 720);

    hotel->AddPoints(900 - hotel->GetTotalPoints());
    run->Draw();
    EXPECT_FALSE(Near(Pixel(562, 720), kGoal)) << std::hex << Pixel(562, 720);
    EXPECT_TRUE(Near(Pixel(562, 744), kExpert)) << std::hex << Pixel(562, 744);
    EXPECT_TRUE(Near(Pixel(606, 744), kExpert)) << std::hex << Pixel(606, 744);
    EXPECT_FALSE(Near(Pixel(614, 744), kExpert)) << std::hex << Pixel(614, 744);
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

// A dialog covers the level beneath it, the level's particles included: a sparkle burning in the hall shows on the
// level and is gone under the summary's panel (at 212, 64, 600 x 640).
TEST_F(HotelFixturesPixelTest, TheSummaryCoversTheLevelsParticles)
{
    Murkwell::THeadlessOptions options;
    options.stage = 1;
    ASSERT_TRUE(StartLevel(options));
    auto hotel = std::dynamic_pointer_cast<THotelImpl>(run->GetGame());
    ASSERT_TRUE(hotel);
    ASSERT_TRUE(run->RunUntil([&] { return hotel->GetState() == kHotelPlaying; }, 1.0f));
    const auto screen = std::dynamic_pointer_cast<TGameBase>(hotel->GetGameScreen());
    ASSERT_TRUE(screen);
    HideTexts(screen->GetScene()->GetRoot());
    const auto changed = [this](const std::vector<uint32_t>& before) {
        int count = 0;
        for (int y = 260, i = 0; y < 340; y += 2)
            for (int x = 452; x < 572; x += 2, ++i)
                count += Near(Pixel(x, y), before[i], 8) ? 0 : 1;
        return count;
    };
    run->Draw();
    std::vector<uint32_t> hall;
    for (int y = 260; y < 340; y += 2)
        for (int x = 452; x < 572; x += 2)
            hall.push_back(Pixel(x, y));

    screen->StartParticleByName("PARTICLE_SPARKLE", 512.0f, 300.0f);
    run->Run(0.5f);
    run->Draw();
    Screenshot("sparkle_in_the_hall");
    ASSERT_GT(changed(hall), 20) << "the sparkle does not show on the level";

    const auto menus = run->GetApplication()->GetMenuManager();
    menus->ShowDialog(ID_SUMMARY);
    ASSERT_TRUE(run->RunUntil([&] { return menus->GetTopScreenId() == ID_SUMMARY; }, 1.0f));
    run->Step();
    const auto summary = menus->GetTopScreen();
    ASSERT_TRUE(summary && summary->GetScene());
    HideTexts(summary->GetScene()->GetRoot());
    run->Draw();
    Screenshot("sparkle_under_the_summary");
    int notPanel = 0;
    for (int y = 260; y < 340; y += 2)
        for (int x = 452; x < 572; x += 2)
            notPanel += Near(Pixel(x, y), 0x283848, 8) ? 0 : 1;
    EXPECT_EQ(notPanel, 0) << std::hex << Pixel(512, 300);
}
