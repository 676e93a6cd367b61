// The demo level's elevator and reception drawn through the OpenGL back end: the player rides the elevator from
// floor 0 to floor 2, and vampire guests made from the level's template fill the reception's places. Pixels are
// worked out from data/properties/level/Level_00.xml: the shaft at x 910 with floors at y 600, 360 and 120, the
// cabin (brown) 80 x 100 above the floor line, guests 36 x 80 (purple) with three 14 x 14 hearts 100 units above
// their feet. The level's lift has the hotel's swinging doors, which the shared elevator does not build: the test
// loads the level with each of them swapped for the shared elevator's two sliding doors (grey, each 40 wide,
// sliding 40 units out).
#include "Common/Customer.h"
#include "Common/Elevator.h"
#include "Common/Patience.h"
#include "Common/PlayerCharacter.h"
#include "Common/Reception.h"

#include "Renderer/Graphics.h"
#include "app/GameRecords.h"
#include "app/HotelConfig.h"
#include "engine/content/Clip.h"
#include "engine/content/Graph.h"
#include "engine/content/Scene.h"

#include "tests/Common/FakeGame.h"
#include "tests/engine/core/PakTestSupport.h"
#include "tests/support/GlWindowTest.h"
#include "tests/support/PixelTestSupport.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr float kFrame = 1.0f / 60.0f;

bool Near(uint32_t rgb, uint32_t expected)
{
    return NimboTest::NearRgb(rgb, expected, 12);
}
constexpr uint32_t kCabin = 0xA0643C;
constexpr uint32_t kDoor = 0x8C96A0;
constexpr uint32_t kGuest = 0x7A3CA0;
constexpr uint32_t kHeart = 0xE02040;

// The demo level's text with each floor door of its lift swapped for two sliding doors; how many it swapped.
int WithSlidingDoors(std::string& level)
{
    const std::string hotelDoor = R"(<clip name="Door"><Image name="Image" Path="IMAGE_DOOR_SWING" transy="-48"/>)"
                                  R"(<Image name="Frame" Path="IMAGE_DOOR_FRAME" transy="-52"/></clip>)";
    const std::string slidingDoors =
        R"(<clip name="LeftDoor"><FilledRect name="Image" transx="-20" transy="-50" width="40" height="100" )"
        R"(color="0xFF8C96A0"/><clip name="Close" transx="-20" transy="-50"/><clip name="Open" transx="-60" )"
        R"(transy="-50"/></clip><clip name="RightDoor"><FilledRect name="Image" transx="20" transy="-50" width="40" )"
        R"(height="100" color="0xFF8C96A0"/><clip name="Close" transx="20" transy="-50"/><clip name="Open" )"
        R"(transx="60" transy="-50"/></clip>)";
    int swapped = 0;
    for (auto at = level.find(hotelDoor); at != std::string::npos; at = level.find(hotelDoor, at)) {
        level.replace(at, hotelDoor.size(), slidingDoors);
        at += slidingDoors.size();
        ++swapped;
    }
    return swapped;
}

class ElevatorGame : public NimboTest::FakeGame
{
public:
    std::shared_ptr<TElevator> GetElevator(int index) override { return index == 0 ? elevator : nullptr; }
    std::shared_ptr<TElevator> elevator;
};

class ElevatorPixelTest : public GlWindowTest
{
protected:
    ElevatorPixelTest() : GlWindowTest(1024, 768, L"elevator") {}
    void SetUp() override
    {
        GlWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(resources_->LoadManifest("properties/ResourceManifest.xml"));
        std::string level =
            NimboTest::ReadFileBytes(NimboTest::fs::path(NIMBO_BINARY_DIR) / "properties/level/Level_00.xml");
        ASSERT_EQ(WithSlidingDoors(level), 3) << "one hotel door on each floor of the lift";
        NimboTest::WriteFile(levels_.Path() / "properties/level/Level_91.xml", level);
        ASSERT_TRUE(Nimbo::PakMount(levels_.Path().string(), nullptr, true));
        screen_ = NimboTest::SceneGameScreen::Make(nullptr, "Level_91");
        ASSERT_TRUE(screen_ && screen_->levelLoaded);
        game_->screen = screen_;
        config_ = NimboTest::LoadConfig<THotelConfig>(game_);
        game_->elevator = std::make_shared<TElevator>();
        game_->elevator->Init(game_->elevator, "ElevatorShaft00", game_);
        ASSERT_EQ(game_->elevator->GetFloors().size(), 3u);
    }
    void TearDown() override
    {
        customers_.clear();
        player_.reset();
        game_->elevator.reset();
        screen_.reset();
        GlWindowTest::TearDown();
    }

    std::shared_ptr<Nimbo::Scene> scene() const { return screen_->GetScene(); }
    TCharacter::Node Node(const std::string& name) const { return scene()->GetGraphs().front()->FindNode(name); }

    // One frame as a level runs it: characters, the elevator, the scene, then the draw.
    template <class Check> void Frame(Check check)
    {
        if (player_)
            player_->Update(kFrame);
        for (const auto& customer : customers_)
            customer->Update(kFrame);
        game_->elevator->Update(kFrame);
        scene()->Update(kFrame);
        ASSERT_TRUE(renderer_->BeginFrame());
        Nimbo::Graphics g;
        g.SetClipBounds(0, 0, W, H);
        scene()->Draw(g);
        check();
        ASSERT_TRUE(renderer_->EndFrame());
    }
    void Frame()
    {
        Frame([] {});
    }

    NimboTest::TempDir levels_;
    std::shared_ptr<NimboTest::SceneGameScreen> screen_;
    std::shared_ptr<ElevatorGame> game_ = std::make_shared<ElevatorGame>();
    std::shared_ptr<THotelConfig> config_;
    std::shared_ptr<TCharacter> player_;
    std::vector<std::shared_ptr<TCustomer>> customers_;
};

TEST_F(ElevatorPixelTest, ThePlayerRidesFromFloorZeroToFloorTwo)
{
    // The cabin stands open at floor 0: its right half shows where the right door slid away.
    Frame([&] {
        EXPECT_TRUE(Near(Pixel(930, 550), kCabin)) << std::hex << Pixel(930, 550);
        EXPECT_TRUE(Near(Pixel(930, 70), kDoor)) << "floor 2 closed";
    });
    player_ = std::make_shared<TPlayerCharacter>();
    ASSERT_TRUE(player_->Init(player_, game_, scene()->FindClip("_root.Characters.Player"),
                              config_->FindCharacterConfig("Player")));
    player_->PlaceAtNode(Node("Floor00Lift"));
    player_->SetAction(TCharacter::kIdle, 0);
    bool arrived = false;
    bool rode = false;
    player_->WalkTo(Node("Floor02Lift"), [&] { arrived = true; });
    for (int frame = 0; frame < 60 * 30 && !arrived; ++frame) {
        Frame();
        rode = rode || player_->IsInElevator();
    }
    ASSERT_TRUE(arrived);
    EXPECT_TRUE(rode);
    EXPECT_EQ(game_->elevator->GetCurrentFloorNumber(), 2);
    EXPECT_EQ(player_->GetClip()->GetParent(), scene()->FindClip("_root.Characters"))
        << "back in the level's drawing order";
    Frame([&] {
        EXPECT_TRUE(Near(Pixel(930, 70), kCabin)) << std::hex << Pixel(930, 70) << " open at floor 2";
        EXPECT_TRUE(Near(Pixel(930, 550), kDoor)) << std::hex << Pixel(930, 550) << " closed at floor 0";
        EXPECT_FLOAT_EQ(player_->GetClip()->GetWorldPosition().y, 120.0f);
    });
}

TEST_F(ElevatorPixelTest, GuestsFillTheReceptionQueueAndLoseHearts)
{
    auto reception = TReception::Create(0, game_);
    ASSERT_TRUE(reception);
    ASSERT_EQ(reception->GetSlots().size(), 3u);
    const auto record = config_->FindCustomerConfig("ClientVampire");
    ASSERT_TRUE(record);
    const auto templ = scene()->FindClip("_library." + record->GetTemplate());
    ASSERT_TRUE(templ);
    for (int i = 0; i < 4; ++i) {
        auto customer = std::make_shared<TCustomer>();
        auto clip = scene()->GetRoot()->AddCopyOf(templ);
        clip->SetName("Vampire" + std::to_string(i));
        ASSERT_TRUE(customer->Setup(customer, game_, clip, record));
        auto place = reception->TakeFreeSlot(customer);
        EXPECT_EQ(bool(place), i < 3) << i;
        if (!place)
            break;
        customer->SetPlace(place);
        customer->MoveToPlace();
        customer->SetAction(TCharacter::kIdle, TCharacter::kNone);
        customers_.push_back(customer);
    }
    EXPECT_FALSE(reception->HasFreeSlot());
    Frame([&] {
        for (int x : {190, 250, 300}) {
            EXPECT_TRUE(Near(Pixel(x, 560), kGuest)) << x << ": " << std::hex << Pixel(x, 560);
            EXPECT_TRUE(Near(Pixel(x + 20, 500), kHeart)) << x;
        }
    });
    // The first guest is down to one and a half hearts.
    auto meter = customers_[0]->GetPatienceMeter();
    meter->SetIconCount(2);
    meter->SetLastIconHalf(true);
    Frame([&] {
        EXPECT_TRUE(Near(Pixel(170, 500), kHeart));
        EXPECT_TRUE(Near(Pixel(187, 500), kHeart)) << "the left half of the second heart";
        EXPECT_FALSE(Near(Pixel(194, 500), kHeart)) << "its right half";
        EXPECT_FALSE(Near(Pixel(210, 500), kHeart));
    });
    // The first guest leaves; the others move up.
    customers_[0]->OnRemoved();
    customers_[0]->GetClip()->SetVisible(false);
    reception->ShiftQueue();
    Frame([&] {
        EXPECT_EQ(customers_[1]->GetPlace()->number, 1);
        EXPECT_EQ(customers_[2]->GetPlace()->number, 2);
    });
}

} // namespace
