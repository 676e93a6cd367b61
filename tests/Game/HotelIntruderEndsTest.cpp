// The intruders of a hotel of intruders (the fixture levels/intruders, played as level 3) played to their ends as a
// player plays them: guests checked in by dragging them onto rooms, intruders, traps, luggage, rooms and the trash
// clicked through the widget manager, and Igor rung to send the granny away and to take the huckster's trap down. The
// intruders, the luggage and the traps are hit-tested on their pictures, which take their sizes from real textures: the
// level is drawn by the OpenGL back end into a window under the virtual display, with a fixed time step. Without a
// display the tests are skipped.
#include "Common/HotelItem.h"
#include "Common/Item.h"
#include "Common/Luggage.h"
#include "Common/Request.h"
#include "Game/HotelCat.h"
#include "Game/HotelCustomer.h"
#include "Game/HotelGame.h"
#include "Game/HotelGranny.h"
#include "Game/HotelHuckster.h"
#include "Game/HotelIgor.h"
#include "Game/HotelImpl.h"
#include "Game/HotelPlayer.h"
#include "Game/HotelRequest.h"
#include "Game/HotelRoom.h"
#include "Game/HotelTrap.h"
#include "Renderer/Renderer/OpenGl/GlWinRenderer.h"
#include "engine/content/Clip.h"
#include "engine/content/Graph.h"
#include "engine/content/Scene.h"
#include "engine/content/Variable.h"
#include "engine/core/OsData.h"
#include "platform/SdlWindowService.h"

#include "tests/Common/HeadlessLevelSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

class HotelIntruderEndsTest : public NimboTest::HeadlessLevelTest
{
protected:
    void SetUp() override
    {
        if (!windows.VideoAvailable())
            GTEST_SKIP() << "no display";
        window = windows.Create(L"hotel", 0, 0, 1024, 768, Nimbo::Platform::WindowStyle::Borderless);
        ASSERT_NE(window, 0u);
        renderer = std::make_shared<Nimbo::GlWinRenderer>();
        Nimbo::OsWinData data(window);
        ASSERT_TRUE(renderer->Init(&data, 1024, 768));
        renderer->SetViewport(0, 0, 1024, 768);

        Murkwell::THeadlessOptions options;
        options.level = 3;
        options.loadResources = true;
        options.draw = true;
        options.renderer = renderer;
        options.folders.push_back(std::string(NIMBO_FIXTURES_DIR) + "/levels/intruders");
        options.folders.push_back(NIMBO_BINARY_DIR);
        run = Murkwell::THeadlessLevel::Start(options);
        ASSERT_TRUE(run);
        ASSERT_TRUE(StepUntilBuilt());
        hotel = std::dynamic_pointer_cast<THotelImpl>(run->GetGame());
        ASSERT_TRUE(hotel);
        ASSERT_TRUE(run->RunUntil([this] { return hotel->GetState() == kHotelPlaying; }, 2.0f));
        for (const auto& intruder : hotel->GetIntruders()) {
            if (const auto kind = std::dynamic_pointer_cast<THotelGrannyIntruder>(intruder))
                granny = kind;
            if (const auto kind = std::dynamic_pointer_cast<THotelHucksterIntruder>(intruder))
                huckster = kind;
        }
        ASSERT_TRUE(granny && huckster);
    }
    void TearDown() override
    {
        granny.reset();
        huckster.reset();
        hotel.reset();
        run.reset();
        if (renderer)
            renderer->Shutdown();
        renderer.reset();
        if (window)
            windows.Destroy(window);
    }

    std::shared_ptr<THotelRoom> Room(int number) const { return hotel->GetRooms().at(number); }
    static std::string Name(const std::shared_ptr<TCharacter>& character) { return character->GetClip()->GetName(); }
    int ActiveKind(const std::shared_ptr<THotelCustomer>& guest) const
    {
        const auto request = hotel->FindActiveRequest(Name(guest));
        return request && request->GetItem() ? request->GetItem()->GetKind() : -1;
    }
    static int CurrentKind(const std::shared_ptr<THotelCustomer>& guest)
    {
        const auto request = guest->GetCurrentRequest();
        return request && request->GetItem() ? request->GetItem()->GetKind() : -1;
    }
    // The centre of the room's drop area as its definition gives it.
    Nimbo::NimboVector2 DropPoint(int number) const
    {
        char name[16];
        std::snprintf(name, sizeof name, "Room%02dDef", number);
        const auto scene = run->GetScreen()->GetScene();
        const auto variable = scene->GetVariables().at(name);
        std::string clip;
        int width = 0, height = 0;
        variable->GetString("clip", clip, "");
        variable->GetInt("width", width, 0);
        variable->GetInt("height", height, 0);
        const auto corner = scene->FindClip("_root." + clip)->GetWorldPosition();
        return {corner.x + width / 2.0f, corner.y + height / 2.0f};
    }
    // The next guest of the schedule, waiting at the reception.
    std::shared_ptr<THotelCustomer> AwaitArrival(size_t index)
    {
        if (!run->RunUntil([&] { return hotel->GetCustomers().size() > index; }, 40.0f))
            return {};
        const auto guest = hotel->GetCustomers()[index];
        return run->RunUntil([&] { return guest->GetState() == ARRIVAL && !guest->IsWalking(); }, 10.0f) ? guest
                                                                                                         : nullptr;
    }
    // Pressed at the reception, dragged and let go over the room's drop area.
    void Drag(const std::shared_ptr<THotelCustomer>& guest, int number)
    {
        const auto from = guest->GetClip()->GetWorldPosition();
        const auto to = DropPoint(number);
        guest->SetDragged(true);
        hotel->ClickAt(static_cast<int>(from.x), static_cast<int>(from.y), 0);
        hotel->DragAt(static_cast<int>(to.x), static_cast<int>(to.y));
        hotel->DropAt(static_cast<int>(to.x), static_cast<int>(to.y), 0);
    }
    // A click on a picture that stands on a character's or a trap's feet: the given height above them.
    void ClickAbove(const Nimbo::NimboVector2& feet, float height)
    {
        run->Click(static_cast<int>(feet.x), static_cast<int>(feet.y - height));
    }
    void ClickLevelButton(const std::string& name)
    {
        const auto scene = run->GetScreen()->GetScene();
        std::string clip;
        scene->GetVariables().at(name)->GetString("clip", clip, "");
        const auto at = scene->FindClip("_root." + clip)->GetWorldPosition();
        run->Click(static_cast<int>(at.x) + 1, static_cast<int>(at.y) + 1);
    }
    bool PlayerDone(float seconds = 20.0f)
    {
        return run->RunUntil([this] { return hotel->GetActions()->empty() && !hotel->GetHotelPlayer()->IsWalking(); },
                             seconds);
    }
    // The guest's luggage fetched from the store and carried to its room.
    void DeliverLuggage(const std::shared_ptr<THotelCustomer>& guest, int number)
    {
        ASSERT_TRUE(run->RunUntil([&] { return ActiveKind(guest) == kRequestLuggage; }, 20.0f));
        const auto luggage = guest->GetLuggage();
        ASSERT_TRUE(luggage && luggage->GetIcon());
        const auto at = luggage->GetIcon()->GetWorldPosition();
        run->Click(static_cast<int>(at.x), static_cast<int>(at.y));
        ASSERT_TRUE(PlayerDone());
        char name[16];
        std::snprintf(name, sizeof name, "Room%02dDef", number);
        ClickLevelButton(name);
        ASSERT_TRUE(PlayerDone());
        EXPECT_NE(ActiveKind(guest), kRequestLuggage);
    }

    // The first guest, the cat lady, checked into room 1 with her luggage, until her cat request comes and her cat
    // sets off for another room.
    void CatLadyInRoomOne(std::shared_ptr<THotelCustomer>& guest)
    {
        guest = AwaitArrival(0);
        ASSERT_TRUE(guest);
        const auto cat = guest->GetCat();
        ASSERT_TRUE(cat);
        Drag(guest, 1);
        ASSERT_EQ(guest->GetRoom(), Room(1));
        DeliverLuggage(guest, 1);
        ASSERT_TRUE(run->RunUntil([&] { return ActiveKind(guest) == kRequestCat; }, 30.0f));
        ASSERT_TRUE(run->RunUntil([&] { return cat->GetTarget() != nullptr; }, 5.0f));
    }

    Nimbo::Platform::SdlWindowService windows;
    Nimbo::Platform::WindowId window = 0;
    std::shared_ptr<Nimbo::GlWinRenderer> renderer;
    std::shared_ptr<THotelImpl> hotel;
    std::shared_ptr<THotelGrannyIntruder> granny;
    std::shared_ptr<THotelHucksterIntruder> huckster;
};

TEST_F(HotelIntruderEndsTest, TheGrannyStopsAtAWaitingGuestUntilIgorSendsHerAway)
{
    const auto igor = hotel->GetIgor();
    ASSERT_TRUE(igor);
    const auto igorPlace = hotel->FindNodeById("IgorDef");
    // The guest in room 3, on the granny's floor, waits for her luggage.
    const auto guest = AwaitArrival(0);
    ASSERT_TRUE(guest);
    Drag(guest, 3);
    ASSERT_EQ(guest->GetRoom(), Room(3));
    ASSERT_TRUE(run->RunUntil([&] { return granny->GetAction() == TCharacter::kHit; }, 90.0f))
        << "guest state " << guest->GetState() << ", granny " << (granny->GetTarget() ? "visiting" : "waiting");
    EXPECT_EQ(granny->GetTarget(), Room(3)->GetDefinitionNode());
    EXPECT_FALSE(granny->IsWalking());
    ASSERT_TRUE(run->RunUntil([&] { return ActiveKind(guest) == kRequestGranny; }, 2.0f));
    EXPECT_NE(LogText().find("Settiing multipler to 2.00"), std::string::npos) << "a granny's request runs at 2";
    const auto request = hotel->FindActiveRequest(Name(guest));

    // The player clicks her, walks to the room and rings; Igor comes from his closet and sends her off.
    const auto end = granny->GetEnd();
    ClickAbove(granny->GetClip()->GetWorldPosition(), 40.0f);
    ASSERT_EQ(hotel->GetActions()->size(), 1u);
    EXPECT_EQ(hotel->GetActions()->front()->name, "IntruderAt" + Room(3)->GetDefinitionNode()->name);
    ASSERT_TRUE(run->RunUntil([&] { return hotel->GetIgorActions() && !hotel->GetIgorActions()->empty(); }, 20.0f));
    EXPECT_EQ(hotel->GetIgorActions()->front()->name, Name(guest));
    ASSERT_TRUE(run->RunUntil([&] { return granny->IsWalking(); }, 20.0f)) << "Igor sends her away";
    EXPECT_NEAR(igor->GetClip()->GetWorldPosition().x, Room(3)->GetDefinitionNode()->x, 5.0f);
    EXPECT_TRUE(request->IsFinished());
    EXPECT_NE(CurrentKind(guest), kRequestGranny);
    // The guest's request ends as a served one does, with its line on the patience bonus.
    const std::string log = LogText();
    EXPECT_NE(log.find(Name(guest), log.find("patience bonus", log.find("Settiing multipler to 2.00"))),
              std::string::npos);

    // She walks off her floor and is ready for her next visit; Igor, with nothing more to do, goes back.
    ASSERT_TRUE(run->RunUntil([&] { return !granny->GetTarget(); }, 20.0f));
    EXPECT_FALSE(granny->IsVisitPaused());
    EXPECT_NEAR(granny->GetClip()->GetWorldPosition().x, end->x, 2.0f);
    ASSERT_TRUE(run->RunUntil([&] { return !igor->IsWalking() && igor->GetCurrentNode() == igorPlace; }, 20.0f));
    EXPECT_TRUE(hotel->GetIgorActions()->empty());
}

TEST_F(HotelIntruderEndsTest, TheHucksterTrapBlocksItsFloorUntilIgorTakesItAway)
{
    const auto igor = hotel->GetIgor();
    ASSERT_TRUE(igor);
    ASSERT_TRUE(run->RunUntil([&] { return !hotel->GetTraps().empty() && hotel->GetTraps()[0]->IsRunning(); }, 90.0f));
    const auto trap = hotel->GetTraps()[0];
    const auto node = trap->GetNode();
    const std::string floor = node->name.substr(0, 7);
    int blocked = 0;
    for (const auto& [number, room] : hotel->GetRooms()) {
        if (room->GetDefinitionNode()->name.compare(0, 7, floor) == 0) {
            blocked = number;
            break;
        }
    }
    ASSERT_NE(blocked, 0);
    EXPECT_TRUE(Room(blocked)->IsTrapDenyVisible());

    // A guest dropped onto a room of the blocked floor goes back to the reception.
    const auto guest = AwaitArrival(0);
    ASSERT_TRUE(guest);
    Drag(guest, blocked);
    EXPECT_FALSE(guest->GetRoom());
    EXPECT_EQ(guest->GetState(), ARRIVAL);

    // The player clicks the trap and rings; a second click before Igor is there is refused.
    ClickAbove(node->GetPosition(), 20.0f);
    ASSERT_EQ(hotel->GetActions()->size(), 1u);
    EXPECT_EQ(hotel->GetActions()->front()->name, "TrapAt" + node->name);
    ASSERT_TRUE(run->RunUntil([&] { return trap->IsTargeted(); }, 20.0f));
    ASSERT_TRUE(PlayerDone());
    ASSERT_TRUE(hotel->GetIgorActions() && hotel->GetIgorActions()->size() <= 1u);
    EXPECT_TRUE(trap->IsRunning());
    ClickAbove(node->GetPosition(), 20.0f);
    ASSERT_TRUE(PlayerDone());
    EXPECT_LE(hotel->GetIgorActions()->size(), 1u) << "one job per trap";

    // Igor takes it down: the floor is free again and the huckster walks out to the entrance.
    ASSERT_TRUE(run->RunUntil([&] { return trap->IsRemovalPending(); }, 40.0f));
    EXPECT_NEAR(igor->GetClip()->GetWorldPosition().x, node->x, 5.0f);
    EXPECT_NEAR(igor->GetClip()->GetWorldPosition().y, node->y, 5.0f);
    ASSERT_TRUE(run->RunUntil([&] { return trap->IsFinished(); }, 5.0f));
    EXPECT_FALSE(Room(blocked)->IsTrapDenyVisible());
    EXPECT_TRUE(huckster->GetClip()->IsVisible());
    EXPECT_TRUE(huckster->IsWalking());
    run->Step();
    EXPECT_TRUE(hotel->GetTraps().empty());
    ASSERT_TRUE(run->RunUntil([&] { return !huckster->IsWalking(); }, 20.0f));
    EXPECT_EQ(huckster->GetCurrentNode(), hotel->FindNodeById("Entrance"));
    // ... and the room takes the guest now; Igor, with nothing more to do, goes back to his place.
    ASSERT_EQ(guest->GetState(), ARRIVAL);
    Drag(guest, blocked);
    EXPECT_EQ(guest->GetRoom(), Room(blocked));
    const auto igorPlace = hotel->FindNodeById("IgorDef");
    EXPECT_TRUE(run->RunUntil([&] { return !igor->IsWalking() && igor->GetCurrentNode() == igorPlace; }, 30.0f));
}

// The huckster hides while its trap stands: a click where it stands takes nothing, and the trap can still be
// taken away.
TEST_F(HotelIntruderEndsTest, AClickWhereTheHiddenHucksterStandsLeavesItsTrapToIgor)
{
    ASSERT_TRUE(run->RunUntil([&] { return !hotel->GetTraps().empty() && hotel->GetTraps()[0]->IsRunning(); }, 90.0f));
    const auto trap = hotel->GetTraps()[0];
    const auto node = trap->GetNode();
    ASSERT_FALSE(huckster->GetClip()->IsVisible());
    ClickAbove(node->GetPosition(), 80.0f);
    EXPECT_FALSE(huckster->IsTargeted());
    EXPECT_FALSE(trap->IsTargeted());
    ASSERT_TRUE(PlayerDone());
    ClickAbove(node->GetPosition(), 20.0f);
    ASSERT_TRUE(PlayerDone(40.0f));
    EXPECT_TRUE(run->RunUntil([&] { return trap->IsRemovalPending(); }, 40.0f));
}

// A cat pressed and let go off it (the pointer slipped) queues nothing and goes on; once caught and carried it
// has vanished from view, and a click where it stood takes nothing.
TEST_F(HotelIntruderEndsTest, ACatLetGoOffItRunsOnAndACarriedCatTakesNoPress)
{
    std::shared_ptr<THotelCustomer> guest;
    ASSERT_NO_FATAL_FAILURE(CatLadyInRoomOne(guest));
    const auto cat = guest->GetCat();
    ASSERT_TRUE(run->RunUntil([&] { return !cat->IsWalking() && cat->GetCurrentNode() == cat->GetTarget(); }, 30.0f));
    const auto at = cat->GetClip()->GetWorldPosition();
    const int x = static_cast<int>(at.x), y = static_cast<int>(at.y - 14);
    const int off = static_cast<int>(at.x + cat->GetHitWidth() + 4);
    run->Move(x, y);
    run->Press(x, y);
    run->Move(off, y);
    run->Release(off, y);
    run->Step();
    EXPECT_TRUE(hotel->GetActions()->empty());
    EXPECT_TRUE(cat->IsActive());

    ASSERT_TRUE(run->RunUntil([&] { return !cat->IsWalking() && cat->GetCurrentNode() == cat->GetTarget(); }, 30.0f));
    const auto now = cat->GetClip()->GetWorldPosition();
    ClickAbove(now, 14.0f);
    ASSERT_TRUE(PlayerDone(40.0f));
    ASSERT_TRUE(cat->IsCarried());
    const bool active = cat->IsActive();
    hotel->ClickAt(static_cast<int>(now.x), static_cast<int>(now.y - 14), 0);
    hotel->DropAt(static_cast<int>(now.x), static_cast<int>(now.y - 14), 0);
    EXPECT_EQ(cat->IsActive(), active);
}

TEST_F(HotelIntruderEndsTest, TheCatRoamsUntilCaughtAndThrownAwayAndCaughtAgainAndDelivered)
{
    // The cat lady in room 1, off the granny's floor. Her cat request comes: the cat appears at her room and runs
    // off to another.
    std::shared_ptr<THotelCustomer> guest;
    ASSERT_NO_FATAL_FAILURE(CatLadyInRoomOne(guest));
    const auto cat = guest->GetCat();
    EXPECT_TRUE(cat->IsActive());
    EXPECT_EQ(cat->GetHome(), Room(1)->GetDefinitionNode());
    EXPECT_NE(cat->GetTarget(), Room(1)->GetDefinitionNode());
    // Caught where it stands: it rides in the player's chest as its item.
    const auto catch_ = [&] {
        if (!run->RunUntil([&] { return !cat->IsWalking() && cat->GetCurrentNode() == cat->GetTarget(); }, 30.0f))
            return false;
        ClickAbove(cat->GetClip()->GetWorldPosition(), 14.0f);
        return PlayerDone(40.0f);
    };
    ASSERT_TRUE(catch_());
    EXPECT_TRUE(cat->IsCarried());
    EXPECT_TRUE(hotel->GetHotelPlayer()->HasItem(cat->GetItem()));
    EXPECT_EQ(cat->GetAction(), TCharacter::kNone);

    // Thrown into the trash it comes out at the bin and runs off again.
    ClickLevelButton("TrashDef");
    ASSERT_TRUE(PlayerDone());
    EXPECT_FALSE(cat->IsCarried());
    EXPECT_FALSE(hotel->GetHotelPlayer()->HasItem(cat->GetItem()));
    EXPECT_EQ(cat->GetHome(), hotel->FindNodeById("TrashDef"));
    ASSERT_TRUE(run->RunUntil([&] { return cat->IsWalking(); }, 1.0f));

    // Caught again and carried home: the request is served.
    ASSERT_TRUE(catch_());
    ASSERT_TRUE(cat->IsCarried());
    const int points = hotel->GetTotalPoints();
    ClickLevelButton("Room01Def");
    ASSERT_TRUE(PlayerDone());
    EXPECT_FALSE(hotel->GetHotelPlayer()->HasItem(cat->GetItem()));
    EXPECT_NE(ActiveKind(guest), kRequestCat);
    EXPECT_GT(hotel->GetTotalPoints(), points);
    EXPECT_TRUE(cat->IsCarried()) << "a delivered cat stays out of sight";

    // Something else thrown away later (a drink from the counter) leaves the delivered cat where it is.
    hotel->TakeItem(2);
    ASSERT_TRUE(hotel->GetHotelPlayer()->HasItemOfKind(2));
    ClickLevelButton("TrashDef");
    ASSERT_TRUE(PlayerDone());
    EXPECT_FALSE(hotel->GetHotelPlayer()->HasItemOfKind(2));
    EXPECT_TRUE(cat->IsCarried());
    EXPECT_FALSE(cat->IsWalking());
}

// Luggage fetched and then thrown into the trash goes back to its owner: the player's hands are empty, the piece
// is no longer on its way, the luggage shows in the store again, and it can be fetched and delivered after all.
TEST_F(HotelIntruderEndsTest, LuggageThrownAwayGoesBackToTheStore)
{
    const auto guest = AwaitArrival(0);
    ASSERT_TRUE(guest);
    Drag(guest, 1);
    ASSERT_EQ(guest->GetRoom(), Room(1));
    ASSERT_TRUE(run->RunUntil([&] { return ActiveKind(guest) == kRequestLuggage; }, 20.0f));
    const auto luggage = guest->GetLuggage();
    ASSERT_TRUE(luggage && luggage->GetIcon());
    const auto icon = luggage->GetIcon();
    const auto store = icon->GetParent();
    ASSERT_TRUE(store);
    const auto at = icon->GetWorldPosition();
    run->Click(static_cast<int>(at.x), static_cast<int>(at.y));
    ASSERT_TRUE(PlayerDone());
    const auto player = hotel->GetHotelPlayer();
    ASSERT_EQ(luggage->CountPending(), 1);
    const auto piece = luggage->FirstPendingItem();
    ASSERT_TRUE(player->HasItem(piece));

    ClickLevelButton("TrashDef");
    ASSERT_TRUE(PlayerDone());
    EXPECT_FALSE(player->HasItem(piece));
    EXPECT_EQ(luggage->CountPending(), 0);
    EXPECT_EQ(icon->GetParent(), store);
    EXPECT_EQ(ActiveKind(guest), kRequestLuggage);
    DeliverLuggage(guest, 1);
}

TEST_F(HotelIntruderEndsTest, ALevelLeftWhileItsTrapRunsLeavesNothingBehind)
{
    ASSERT_TRUE(run->RunUntil([&] { return !hotel->GetTraps().empty() && hotel->GetTraps()[0]->IsRunning(); }, 90.0f));
    const std::weak_ptr<THotelTrap> trap = hotel->GetTraps()[0];
    const std::weak_ptr<Nimbo::Clip> trapClip = hotel->GetTraps()[0]->GetTrapClip();
    const std::weak_ptr<THotelImpl> level = hotel;
    const std::weak_ptr<THotelHucksterIntruder> setter = huckster;
    const std::weak_ptr<Nimbo::Scene> scene = run->GetScreen()->GetScene();
    hotel.reset();
    huckster.reset();
    granny.reset();

    // The trap's "Run" picture still waits for the end of its cycle when the player leaves.
    ASSERT_TRUE(LeaveToMainMenu());
    EXPECT_TRUE(level.expired());
    EXPECT_TRUE(trap.expired());
    EXPECT_TRUE(trapClip.expired());
    EXPECT_TRUE(setter.expired());
    EXPECT_TRUE(scene.expired());
}

} // namespace
