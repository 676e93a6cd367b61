// The demo rooms drawn through the OpenGL back end while their doors open and close: a door whose picture swings
// over four cels and a door that slides between its marks, checked at pixels worked out from the scene files'
// numbers (data/properties/level/DemoRooms.xml and the hotel rooms of Level_00.xml) and the generated door
// pictures.
#include "Common/AnimatedDoor.h"
#include "Common/RoomBase.h"
#include "Common/SlidingDoor.h"
#include "Renderer/Graphics.h"
#include "engine/content/Clip.h"
#include "engine/content/Scene.h"

#include "tests/support/GlWindowTest.h"
#include "tests/support/PixelTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace Nimbo;

namespace {

constexpr float kFrame = 1.0f / 60.0f;
// Door centres: room position plus the door clip's (0, 20).
constexpr int kSwingX = 300, kSlideX = 700, kDoorY = 420;
// Doorways and door pictures are 48 x 96, centred on the door clip.
constexpr int kHalfDoor = 24;

bool Near(uint32_t rgb, int r, int g, int b)
{
    return NimboTest::NearRgb(rgb, uint32_t(r << 16 | g << 8 | b), 12);
}
bool IsDoorway(uint32_t rgb)
{
    return Near(rgb, 255, 230, 120);
}
bool IsSwingPanel(uint32_t rgb)
{
    return Near(rgb, 150, 90, 40);
}
bool IsSlidingPanel(uint32_t rgb)
{
    return Near(rgb, 90, 110, 140);
}

class DoorPixelTest : public GlWindowTest
{
protected:
    DoorPixelTest() : GlWindowTest(1024, 768, L"doors") {}
    void SetUp() override
    {
        GlWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(resources_->LoadManifest("properties/ResourceManifest.xml"));
    }
    void TearDown() override
    {
        rooms_.clear();
        scene_.reset();
        GlWindowTest::TearDown();
    }

    // A room from its clip and its one door, found by the room's name + "Door" in the room's layers.
    template <class Door> std::shared_ptr<TRoomBase> BuildRoom(const std::string& parent, const std::string& name)
    {
        auto room = std::make_shared<TRoomBase>();
        room->Init(room, nullptr, scene_->FindClip(parent + "." + name), nullptr);
        std::shared_ptr<Clip> doorClip = room->FindClip(name + "Door");
        EXPECT_TRUE(doorClip) << name;
        room->AddDoor(Door::Create(doorClip, {}, TDoorBase::kClosed), 0);
        rooms_.push_back(room);
        return room;
    }

    // How far the swinging panel reaches into its doorway along the door's middle row, in pixels.
    int SwingPanelWidth(int x = kSwingX, int y = kDoorY) const
    {
        int width = 0;
        while (width < 2 * kHalfDoor && IsSwingPanel(Pixel(x - kHalfDoor + width, y)))
            ++width;
        return width;
    }
    // Frames until every room has answered its command (at most two seconds).
    template <class Check> void RunUntil(const size_t& answers, size_t wanted, Check check)
    {
        for (int i = 0; i < 120 && answers < wanted; ++i)
            Frame(check);
    }

    // One frame as the level runs it: rooms, then the scene's clips, then the draw. Checks run on the drawn frame.
    template <class Check> void Frame(Check check)
    {
        for (const auto& room : rooms_)
            room->Update(kFrame);
        scene_->Update(kFrame);
        ASSERT_TRUE(renderer_->BeginFrame());
        Graphics g;
        g.SetClipBounds(0, 0, W, H);
        scene_->Draw(g);
        check();
        ASSERT_TRUE(renderer_->EndFrame());
    }

    std::shared_ptr<Scene> scene_ = Scene::Create();
    std::vector<std::shared_ptr<TRoomBase>> rooms_;
};

TEST_F(DoorPixelTest, TheDemoRoomsDoorsOpenAndCloseOnScreen)
{
    ASSERT_TRUE(scene_->Load("properties/level/DemoRooms.xml")) << scene_->GetLoadMessage();
    auto swing = BuildRoom<TAnimatedDoor>("_root.Floor0", "Room01");
    auto slide = BuildRoom<TSlidingDoor>("_root.Floor0", "Room02");
    ASSERT_TRUE(swing->GetDoorsLayer());
    ASSERT_TRUE(swing->GetOverlayLayer());
    std::shared_ptr<TDoorBase> swingDoor = swing->FindDoor("Room01");
    std::shared_ptr<TDoorBase> slideDoor = slide->FindDoor("Room02");
    ASSERT_TRUE(swingDoor && slideDoor);
    std::shared_ptr<Clip> slidePicture = slideDoor->GetPictureClip();

    Frame([&] {
        EXPECT_TRUE(IsSwingPanel(Pixel(kSwingX, kDoorY)));
        EXPECT_EQ(SwingPanelWidth(), 48) << "closed: cel 0 fills the doorway";
        EXPECT_TRUE(IsSlidingPanel(Pixel(kSlideX, kDoorY)));
        EXPECT_TRUE(Near(Pixel(kSlideX - 100, kDoorY), 0x40, 0x60, 0x70)) << "the wall beside the closed door";
    });

    // Open both rooms; the panel widths seen while the door swings must only shrink, through its middle cels.
    std::vector<std::string> done;
    swing->OpenAllDoors([&] { done.push_back("Room01 open"); });
    slide->OpenAllDoors([&] { done.push_back("Room02 open"); });
    std::vector<int> widths;
    bool sawSlideMidway = false;
    RunUntil(done.size(), 2, [&] {
        if (swingDoor->IsOpening())
            widths.push_back(SwingPanelWidth());
        const float x = slidePicture->GetPosition().x;
        if (slideDoor->IsOpening() && x < -10.0f && x > -40.0f) {
            // The panel's left and right edges stand where its position says; the doorway shows to its right.
            const int left = kSlideX + int(x) - kHalfDoor;
            EXPECT_TRUE(IsSlidingPanel(Pixel(left + 2, kDoorY))) << x;
            EXPECT_TRUE(IsSlidingPanel(Pixel(left + 2 * kHalfDoor - 3, kDoorY))) << x;
            EXPECT_TRUE(IsDoorway(Pixel(left + 2 * kHalfDoor + 3, kDoorY))) << x;
            sawSlideMidway = true;
        }
    });
    ASSERT_EQ(done.size(), 2u);
    EXPECT_TRUE(swingDoor->IsOpen());
    EXPECT_TRUE(slideDoor->IsOpen());
    EXPECT_TRUE(sawSlideMidway);
    ASSERT_FALSE(widths.empty());
    bool sawMiddleCel = false;
    for (size_t i = 0; i < widths.size(); ++i) {
        if (i > 0) {
            EXPECT_LE(widths[i], widths[i - 1]) << "frame " << i;
        }
        sawMiddleCel = sawMiddleCel || widths[i] == 36 || widths[i] == 22;
    }
    EXPECT_TRUE(sawMiddleCel);

    Frame([&] {
        EXPECT_EQ(SwingPanelWidth(), 8) << "open: the last cel's narrow panel";
        EXPECT_TRUE(IsDoorway(Pixel(kSwingX, kDoorY)));
        EXPECT_TRUE(IsDoorway(Pixel(kSlideX, kDoorY)));
        EXPECT_TRUE(IsSlidingPanel(Pixel(kSlideX - 52, kDoorY))) << "the panel on its open mark";
    });

    // And close them again: the swinging door plays its cels backwards.
    swing->CloseAllDoors([&] { done.push_back("Room01 closed"); });
    slide->CloseAllDoors([&] { done.push_back("Room02 closed"); });
    widths.clear();
    RunUntil(done.size(), 4, [&] {
        if (swingDoor->IsClosing())
            widths.push_back(SwingPanelWidth());
    });
    ASSERT_EQ(done.size(), 4u);
    for (size_t i = 1; i < widths.size(); ++i) {
        EXPECT_GE(widths[i], widths[i - 1]) << "frame " << i;
    }
    Frame([&] {
        EXPECT_EQ(SwingPanelWidth(), 48);
        EXPECT_TRUE(IsSlidingPanel(Pixel(kSlideX, kDoorY)));
        EXPECT_TRUE(Near(Pixel(kSlideX - 52, kDoorY), 0x40, 0x60, 0x70));
    });
    EXPECT_TRUE(swingDoor->IsClosed());
    EXPECT_TRUE(slideDoor->IsClosed());
}

// The demo level's hotel rooms are their own doors: the room clip holds the swinging door's picture, as the hotel
// builds it.
TEST_F(DoorPixelTest, TheDemoLevelsHotelRoomDoorsOpenAndClose)
{
    ASSERT_TRUE(scene_->Load("properties/level/Level_00.xml")) << scene_->GetLoadMessage();
    // Across the doors low down, below their signs: the rooms at (700, 540) and (700, 300), their doors 14 lower.
    const struct
    {
        const char* room;
        int x, y;
    } rooms[] = {{"Room01", 700, 585}, {"Room02", 700, 345}};
    for (const auto& r : rooms) {
        auto room = std::make_shared<TRoomBase>();
        const std::shared_ptr<Clip> clip = scene_->FindClip(std::string("_root.") + r.room);
        ASSERT_TRUE(clip) << r.room;
        room->Init(room, nullptr, clip, nullptr);
        room->AddDoor(TAnimatedDoor::Create(clip, {}, TDoorBase::kClosed), 0);
        rooms_.push_back(room);
    }
    Frame([&] {
        for (const auto& r : rooms) {
            // Closed, the panel fills the doorway up to the frame, which covers its last pixels.
            EXPECT_GE(SwingPanelWidth(r.x, r.y), 40) << r.room;
            EXPECT_FALSE(IsDoorway(Pixel(r.x + 2 * kHalfDoor, r.y))) << "the wall beside the door";
        }
        EXPECT_TRUE(Near(Pixel(625, 592), 0xB0, 0x40, 0x40)) << "room 1's red wall";
    });

    std::vector<std::string> done;
    for (const auto& room : rooms_)
        room->OpenAllDoors([&] { done.push_back("open"); });
    RunUntil(done.size(), 2, [] {});
    ASSERT_EQ(done.size(), 2u);
    Frame([&] {
        for (const auto& r : rooms) {
            EXPECT_EQ(SwingPanelWidth(r.x, r.y), 8) << r.room;
            EXPECT_TRUE(IsDoorway(Pixel(r.x, r.y))) << r.room;
        }
    });
    for (const auto& room : rooms_)
        room->CloseAllDoors([&] { done.push_back("closed"); });
    RunUntil(done.size(), 4, [] {});
    ASSERT_EQ(done.size(), 4u);
    Frame([&] {
        for (const auto& r : rooms)
            EXPECT_GE(SwingPanelWidth(r.x, r.y), 40) << r.room;
    });
}

} // namespace
