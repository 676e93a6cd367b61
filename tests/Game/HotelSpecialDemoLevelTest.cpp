// The special requests as a hotel of the special guests plays them headless (the fixture
// levels/special_requests, played as level 2 with the demo data's pictures): its guests arrive on the schedule, are
// checked into rooms as a drop on a room does it, and the test serves them with clicks on the rooms and on the
// sleepwalker, as a player would: the wake-up call, combing, the sleepwalker caught, the howl that annoys its floor
// and Igor rung to clean and wash.

#include "Common/Item.h"
#include "Common/Patience.h"
#include "Game/HotelCustomer.h"
#include "Game/HotelIgor.h"
#include "Game/HotelImpl.h"
#include "Game/HotelPlayer.h"
#include "Game/HotelProgressBar.h"
#include "Game/HotelRequest.h"
#include "Game/HotelRoom.h"
#include "app/HotelConfig.h"
#include "menus/MenuBase.h"
#include "engine/content/Clip.h"
#include "engine/content/Graph.h"
#include "engine/content/Scene.h"

#include "tests/Common/HeadlessLevelSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>

namespace {

using Murkwell::THeadlessOptions;

class HotelSpecialDemoLevelTest : public NimboTest::HeadlessLevelTest
{
protected:
    void SetUp() override { Start(0); }
    void Start(int stage)
    {
        THeadlessOptions options;
        options.level = 2;
        options.stage = stage;
        // Loaded and drawn, so that the poses play to their ends as in the game.
        options.loadResources = true;
        options.draw = true;
        options.folders.push_back(std::string(NIMBO_FIXTURES_DIR) + "/levels/special_requests");
        options.folders.push_back(NIMBO_BINARY_DIR);
        ASSERT_TRUE(StartDemo(options));
        ASSERT_TRUE(StepUntilBuilt());
        hotel = std::dynamic_pointer_cast<THotelImpl>(run->GetGame());
        ASSERT_TRUE(hotel);
        ASSERT_TRUE(run->RunUntil([&] { return hotel->GetState() == kHotelPlaying; }, 5.0f));
    }

    std::shared_ptr<THotelRoom> Room(int number) const { return hotel->GetRooms().at(number); }
    static int Kind(const std::shared_ptr<TRequest>& request)
    {
        return request && request->GetItem() ? request->GetItem()->GetKind() : -1;
    }
    static int CurrentKind(const std::shared_ptr<THotelCustomer>& guest) { return Kind(guest->GetCurrentRequest()); }
    static bool Waits(const std::shared_ptr<THotelCustomer>& guest, int kind)
    {
        return CurrentKind(guest) == kind && guest->GetState() == REQUEST;
    }

    // The guest of the record once it waits at the reception, put into the room as a drop on the room does it.
    std::shared_ptr<THotelCustomer> CheckIn(const std::string& record, int number)
    {
        std::shared_ptr<THotelCustomer> guest;
        run->RunUntil(
            [&] {
                for (const auto& candidate : hotel->GetCustomers())
                    if (candidate && candidate->GetState() == ARRIVAL && !candidate->GetRoom() &&
                        candidate->GetConfig() && candidate->GetConfig()->GetName() == record)
                        guest = candidate;
                return guest != nullptr;
            },
            120.0f);
        if (!guest)
            return {};
        const auto room = Room(number);
        guest->AssignRoom(room);
        room->SetOccupant(guest);
        guest->MoveToPlace();
        return guest;
    }
    // A click in the middle of the room's wall: the room's level button queues the player's errand there.
    void ClickRoom(int number)
    {
        const auto corner = Room(number)->GetClip()->GetWorldPosition();
        run->Click(static_cast<int>(corner.x) + 100, static_cast<int>(corner.y) + 95);
    }
    bool ZzzShown(int number) const
    {
        const auto zzz = Room(number)->GetClip()->FindChild("ZzzParticle");
        return zzz && zzz->IsVisible();
    }

    std::shared_ptr<THotelImpl> hotel;
};

TEST_F(HotelSpecialDemoLevelTest, LevelTwoAsksForEverySpecialKind)
{
    const auto config = hotel->GetHotelConfig();
    ASSERT_TRUE(config);
    // Each kind is asked for by a record, the annoyers are tagged, and each template has its special pose.
    const std::vector<std::pair<std::string, int>> asks = {
        {"ClientSleeper", kRequestWakeUp}, {"ClientSleeper", kRequestYeti},       {"ClientSleepwalker", kRequestSleepwalk},
        {"ClientWerewolf", kRequestRocko}, {"ClientSlob", kRequestIgorMess},      {"ClientSlob", kRequestIgorPool},
        {"ClientYeti", kRequestYeti},      {"ClientGhost", kRequestYeti},         {"ClientDevil", kRequestYeti}};
    for (const auto& [name, kind] : asks) {
        const auto record = std::dynamic_pointer_cast<THotelCustomerConfig>(config->FindCustomerConfig(name));
        ASSERT_TRUE(record) << name;
        bool asked = false;
        for (const auto& entry : record->GetRequests())
            asked = asked || entry.GetKind() == kind;
        EXPECT_TRUE(asked) << name << " asks for " << kind;
        EXPECT_TRUE(run->GetScreen()->GetScene()->FindClip("_library." + record->GetTemplate() + ".AnimSpecial"))
            << name;
    }
    for (const auto& [name, tag] : std::vector<std::pair<std::string, std::string>>{
             {"ClientWerewolf", "Werewolf"}, {"ClientGhost", "Invisible"}, {"ClientDevil", "Devil"}}) {
        const auto record = std::dynamic_pointer_cast<THotelCustomerConfig>(config->FindCustomerConfig(name));
        ASSERT_TRUE(record) << name;
        EXPECT_EQ(record->GetTag(), tag);
    }
    // Two sleepwalk nodes on each floor, a flasher spot at each room, Igor's washing and cleaning poses.
    const auto scene = run->GetScreen()->GetScene();
    for (const std::string floor : {"Floor00Sleepwalk", "Floor01Sleepwalk"}) {
        int count = 0;
        for (const auto& node : scene->GetGraphs().front()->GetNodes())
            count += node->name.compare(0, floor.size(), floor) == 0 ? 1 : 0;
        EXPECT_EQ(count, 2) << floor;
    }
    for (const auto& entry : hotel->GetRooms())
        EXPECT_TRUE(hotel->FindNodeById(entry.second->GetClip()->GetName() + "FlasherDef")) << entry.first;
    for (const std::string pose : {"AnimWash", "AnimClean", "AnimGetOut"})
        EXPECT_TRUE(hotel->GetIgor()->GetClip()->FindChild(pose)) << pose;
}

TEST_F(HotelSpecialDemoLevelTest, ASleepyGuestIsCombedAndWokenThroughItsRoom)
{
    const auto guest = CheckIn("ClientSleeper", 1);
    ASSERT_TRUE(guest);
    ASSERT_TRUE(run->RunUntil([&] { return Waits(guest, kRequestYeti); }, 60.0f));
    const int before = hotel->GetTotalPoints();
    ClickRoom(1);
    ASSERT_TRUE(run->RunUntil([&] { return CurrentKind(guest) == kRequestWakeUp; }, 30.0f));
    EXPECT_GT(hotel->GetTotalPoints(), before) << "the combing scores";
    EXPECT_TRUE(ZzzShown(1)) << "back in its room the guest sleeps until it is woken";

    // The call rings: the room's bar runs its delay, then the meter shows and the patience runs at double pace.
    ASSERT_TRUE(run->RunUntil([&] { return Room(1)->GetProgressBar()->IsVisible(); }, 10.0f));
    EXPECT_EQ(guest->GetState(), IN_ROOM);
    EXPECT_FALSE(guest->GetPatienceMeter()->IsVisible());
    ASSERT_TRUE(run->RunUntil([&] { return guest->GetPatienceMeter()->IsVisible(); }, 6.0f));
    EXPECT_FLOAT_EQ(guest->GetCurrentRequest()->GetSpeed(), 2.0f);

    const int woken = hotel->GetTotalPoints();
    ClickRoom(1);
    ASSERT_TRUE(run->RunUntil([&] { return CurrentKind(guest) != kRequestWakeUp; }, 30.0f));
    EXPECT_EQ(hotel->GetTotalPoints(), woken + 20);
    EXPECT_FALSE(ZzzShown(1));
}

TEST_F(HotelSpecialDemoLevelTest, IgorCleansTheMessAndWashesThePoolWhenRung)
{
    ASSERT_TRUE(CheckIn("ClientSleeper", 1));
    const auto slob = CheckIn("ClientSlob", 2);
    ASSERT_TRUE(slob);
    const auto igor = hotel->GetIgor();
    const auto back = Room(2)->GetBackItemClip();
    ASSERT_TRUE(igor && back);
    for (const auto& [kind, pose] : {std::pair{kRequestIgorMess, TCharacter::kClean},
                                     std::pair{kRequestIgorPool, TCharacter::kWash}}) {
        ASSERT_TRUE(run->RunUntil([&] { return Waits(slob, kind); }, 60.0f)) << kind;
        EXPECT_EQ(back->GetChildCount(), 1) << "the mess lies in the room";
        ClickRoom(2);
        bool posed = false;
        ASSERT_TRUE(run->RunUntil(
            [&] {
                posed = posed || igor->GetAction() == pose;
                return CurrentKind(slob) != kind;
            },
            60.0f))
            << kind;
        EXPECT_TRUE(posed) << kind;
        EXPECT_EQ(back->GetChildCount(), 0) << kind;
    }
    // With no job left Igor goes back to his closet.
    EXPECT_TRUE(run->RunUntil(
        [&] { return igor->GetCurrentNode() == hotel->FindNodeById("IgorDef") && !igor->IsWalking(); }, 30.0f));
}

TEST_F(HotelSpecialDemoLevelTest, AHowlAnnoysTheFloorUntilThePlayerScoldsTheWerewolf)
{
    ASSERT_TRUE(CheckIn("ClientSleeper", 1));
    ASSERT_TRUE(CheckIn("ClientSlob", 2));
    const auto yeti = CheckIn("ClientYeti", 4);
    ASSERT_TRUE(yeti);
    ASSERT_TRUE(run->RunUntil([&] { return Waits(yeti, kRequestYeti); }, 60.0f));
    const auto wolf = CheckIn("ClientWerewolf", 3);
    ASSERT_TRUE(wolf);
    ASSERT_TRUE(run->RunUntil([&] { return Waits(wolf, kRequestRocko); }, 60.0f));
    ASSERT_EQ(hotel->GetAnnoyers().size(), 1u);
    EXPECT_EQ(hotel->GetAnnoyers().front().first, wolf);
    ASSERT_TRUE(run->RunUntil([&] { return CurrentKind(yeti) == kRequestRockoAnnoy; }, 5.0f))
        << "the neighbour is interrupted by the howl";

    const auto howl = wolf->GetCurrentRequest();
    ClickRoom(3);
    ASSERT_TRUE(run->RunUntil([&] { return howl->IsFinished(); }, 30.0f));
    EXPECT_TRUE(hotel->GetAnnoyers().empty());
    EXPECT_TRUE(run->RunUntil([&] { return CurrentKind(yeti) == kRequestYeti; }, 10.0f))
        << "the interrupted wish comes back once the howl is over";
}

// Headless pictures have no pixels to hit, so the catch is the action that a click on the sleepwalker queues; the
// click itself is a press on the guest's picture in the game's window.
TEST_F(HotelSpecialDemoLevelTest, ASleepwalkerWandersItsFloorUntilCaughtAndGoesHome)
{
    ASSERT_TRUE(CheckIn("ClientSleeper", 2));
    ASSERT_TRUE(CheckIn("ClientSlob", 3));
    ASSERT_TRUE(CheckIn("ClientWerewolf", 4));
    const auto walker = CheckIn("ClientSleepwalker", 1);
    ASSERT_TRUE(walker);
    ASSERT_TRUE(run->RunUntil([&] { return walker->GetState() == SPECIAL && walker->IsWalking(); }, 60.0f));
    EXPECT_TRUE(walker->HasHitAreas()) << "it can be clicked";
    EXPECT_EQ(walker->GetAnimation()->GetName(), "Sleepwalk") << "it shows its sleepwalking pose";
    std::set<std::string> visited;
    ASSERT_TRUE(run->RunUntil(
        [&] {
            if (const auto node = walker->GetCurrentNode())
                if (node->name.rfind("Floor00Sleepwalk", 0) == 0)
                    visited.insert(node->name);
            return visited.size() == 2u;
        },
        30.0f))
        << "it walks between its floor's sleepwalk nodes";

    // It lost hearts at the reception: its poses show their irritated variants.
    walker->GetPatienceMeter()->SetIconCount(3);
    hotel->ActOnCustomer(walker);
    EXPECT_NE(CurrentKind(walker), kRequestSleepwalk);
    EXPECT_TRUE(walker->GetAnimation() && walker->GetAnimation()->IsVisible()) << "it shows its waking up";
    EXPECT_FALSE(walker->HasHitAreas());
    ASSERT_TRUE(run->RunUntil([&] { return walker->GetState() == IN_ROOM; }, 30.0f)) << "it walks home";
    EXPECT_TRUE(run->RunUntil([&] { return Waits(walker, kRequestCash); }, 30.0f)) << "and its next wish follows";
}

class HotelSpecialDemoStageOneTest : public HotelSpecialDemoLevelTest
{
protected:
    void SetUp() override { Start(1); }
};

TEST_F(HotelSpecialDemoStageOneTest, ADevilsWishGivesItsWaitingNeighbourASecondRequestThatDoublesItsPace)
{
    const auto devil = CheckIn("ClientDevil", 1);
    const auto yeti = CheckIn("ClientYeti", 2);
    ASSERT_TRUE(devil && yeti);
    ASSERT_TRUE(run->RunUntil([&] { return Waits(yeti, kRequestYeti) && yeti->GetSecondRequest(); }, 60.0f));
    EXPECT_EQ(Kind(yeti->GetSecondRequest()), kRequestDevilAnnoy);
    run->Run(0.1f);
    EXPECT_TRUE(yeti->GetSecondRequest()->IsVisible());
    EXPECT_FLOAT_EQ(yeti->GetCurrentRequest()->GetSpeed(), 2.0f);
    EXPECT_EQ(Room(2)->GetSecondRequestClip()->GetChildCount(), 1);
}

} // namespace
