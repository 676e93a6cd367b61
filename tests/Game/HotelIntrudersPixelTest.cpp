// The intruders of a hotel of intruders (the fixture levels/intruders, played as level 3) as a player sees them:
// the level opened through the menu manager with the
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

class IntrudersPixelTest : public NimboTest::HotelWindowTest
{
protected:
    bool StartLevelThree()
    {
        Murkwell::THeadlessOptions options;
        options.level = 3;
        levelFolder = std::string(NIMBO_FIXTURES_DIR) + "/levels/intruders";
        // Drawn every frame, as in the game: pictures report the ends of their animations as they draw.
        options.draw = true;
        return StartLevel(options);
    }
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
    Screenshot("intruders_granny");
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
    Screenshot("intruders_trap");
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
    Screenshot("intruders_trap_removed");
    EXPECT_TRUE(huckster->GetClip()->IsVisible());
    for (const auto& [number, room] : hotel->GetRooms())
        EXPECT_FALSE(room->IsTrapDenyVisible()) << number;
    EXPECT_TRUE(hotel->GetTraps().empty());
}

} // namespace
