// Check-in, room service and the scoring of guests, played headless on a small hotel: a guest dragged from the
// reception onto rooms, its requests served, its check-out paid and its stars counted, and the level's queries.

#include "Common/Item.h"
#include "app/HotelConfig.h"
#include "app/Upgrade.h"
#include "Common/Luggage.h"
#include "Common/Patience.h"
#include "Common/PointEffect.h"
#include "Common/Request.h"
#include "Game/HotelCustomer.h"
#include "Game/HotelGame.h"
#include "Game/HotelImpl.h"
#include "Game/HotelPlayer.h"
#include "Game/HotelRequest.h"
#include "Game/HotelRoom.h"
#include "engine/content/Clip.h"
#include "engine/content/ClipHelpers.h"
#include "engine/content/Graph.h"
#include "engine/content/ImageExRenderable.h"
#include "engine/content/Scene.h"

#include "tests/Common/HeadlessLevelSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>

namespace {

// One guest (a red Dracula with three hearts and no luggage who wants food, then pays), three rooms: red
// room 1 and blue room 7 on floor 0, green room 2 on floor 1. Room 1 shows two of its three stars.
const char* const kVariables = R"x(
    <struct name="Level00Cfg" Time="300" GoalPoints="5000" ExpertPoints="9000" Customers="0,ClientBat"/>
    <struct name="CharacterPlayerCfg" Speed="4000" GlobalUpgrades="-1,(value=1),150,(value=1.25)"/>
    <struct name="ClientBatCfg" Template="Bat" Speed="600" Color="1" Patience="60" PatiencePenalty="60" Tag="Dracula"
            Requests="1,Food,1,Cash"/>
    <struct name="HotelRoom01Cfg" Color="red"/>
    <struct name="HotelRoom02Cfg" Color="green"/>
    <struct name="HotelRoom07Cfg" Color="blue"/>
    <struct name="Room01Def" clip="Room01" width="100" height="80"/>
    <struct name="Room02Def" clip="Room02" width="100" height="80"/>
    <struct name="Room07Def" clip="Room07" width="100" height="80"/>)x";

std::string RoomClip(const std::string& name, int x, int y, int visibleStars)
{
    std::string stars;
    for (int i = 0; i < 3; ++i)
        stars += "<clip name=\"Star0" + std::to_string(i) + "\"" + (i < visibleStars ? "" : " visible=\"false\"") + "/>";
    return "<clip name=\"" + name + "\" transx=\"" + std::to_string(x) + "\" transy=\"" + std::to_string(y) + "\">" +
           R"x(<Image name="Image" Path="IMAGE_DOOR_SWING"/><clip name="Request"><FilledRect name="Background" width="40" height="30"/></clip>
               <clip name="Health"/><clip name="Item"/><clip name="SignDnd"/><clip name="Flowers"/>
               <clip name="Multipliers"><clip name="X1"/><clip name="X2"/><clip name="X3"/></clip>)x" +
           stars + "</clip>";
}

std::string Root()
{
    return R"x(<clip name="Characters"><clip name="Player"><clip name="AnimIdle"/>
      <clip name="Inventory"><clip name="Chest">
        <clip name="Idle"><clip name="Slots"><clip name="Slot00"/><clip name="Slot01"/></clip></clip>
        <clip name="Move"><clip name="Slots"><clip name="Slot00"/><clip name="Slot01"/></clip></clip>
        <clip name="Eat"><clip name="Slots"><clip name="Slot00"/><clip name="Slot01"/></clip></clip>
      </clip></clip></clip></clip>
    <clip name="DraggedCustomer"/>)x" +
           RoomClip("Room01", 300, 200, 2) + RoomClip("Room02", 300, 400, 0) + RoomClip("Room07", 600, 200, 1) +
           R"x(<clip name="LuggageStore"><clip name="Slot01"/></clip>
    <clip name="PointEffects"/>
    <graph name="Ways">
      <node name="Floor00Lobby" id="StartDef" transx="100" transy="300">
        <neighbour name="Floor00Room01" weight="1"/><neighbour name="Floor01Room02" weight="1"/>
        <neighbour name="Floor00Room07" weight="1"/><neighbour name="Floor00Desk" weight="1"/>
        <neighbour name="Floor00Bags" weight="1"/></node>
      <node name="Floor00Room01" id="Room01Def" transx="320" transy="300"><neighbour name="Floor00Lobby" weight="1"/></node>
      <node name="Floor01Room02" id="Room02Def" transx="320" transy="500"><neighbour name="Floor00Lobby" weight="1"/></node>
      <node name="Floor00Room07" id="Room07Def" transx="620" transy="300"><neighbour name="Floor00Lobby" weight="1"/></node>
      <node name="Floor00Desk" id="Reception00Slot01" transx="150" transy="300"><neighbour name="Floor00Lobby" weight="1"/></node>
      <node name="Floor00Bags" id="LuggageSlot01" transx="120" transy="300"><neighbour name="Floor00Lobby" weight="1"/></node>
    </graph>)x";
}

const char* const kLibrary = R"x(
    <clip name="Bat">
      <clip name="AnimIdle"><FilledRect name="Body" width="20" height="40"/></clip>
      <clip name="AnimJoy"><Image name="Body" Path="IMAGE_DOOR_SWING"/></clip>
      <clip name="Health">
        <clip name="Heart0"><clip name="Icon"/><clip name="HalfIcon"/></clip>
        <clip name="Heart1"><clip name="Icon"/><clip name="HalfIcon"/></clip>
        <clip name="Heart2"><clip name="Icon"/><clip name="HalfIcon"/></clip>
      </clip>
      <clip name="Particle"/>
    </clip>
    <clip name="Items">
      <clip name="Luggage"><clip name="Item"/><clip name="Request"/></clip>
      <clip name="Food"><clip name="Item"/><clip name="Request"/></clip>
      <clip name="Cash"><clip name="Item"/><clip name="Request"/></clip>
      <clip name="Gift"><clip name="Item"/><clip name="Request"/></clip>
    </clip>
    <clip name="PointEffect">
      <clip name="Line00"><text name="Text" sFont="FONT_MEDIUM"/></clip>
      <clip name="Line01"><text name="Text" sFont="FONT_MEDIUM"/></clip>
      <clip name="Line02"><text name="Text" sFont="FONT_MEDIUM"/></clip>
      <clip name="Line03"><text name="Text" sFont="FONT_MEDIUM"/></clip>
    </clip>)x";

// Whether a picture in the tree still waits to tell of its end.
bool WaitsForAPictureEnd(const std::shared_ptr<Nimbo::Clip>& clip)
{
    bool waiting = false;
    Nimbo::ForEachImageClip(clip, [&waiting](const std::shared_ptr<Nimbo::Clip>& each) {
        waiting = waiting || Nimbo::ClipContentAsImage(each)->HasEndCallback();
    });
    return waiting;
}

class HotelCheckInTest : public NimboTest::HeadlessLevelTest
{
protected:
    void SetUp() override
    {
        // The luggage is hit-tested on its icon's picture, which only a loaded resource has.
        Murkwell::THeadlessOptions options;
        options.loadResources = true;
        options.folders.push_back(NIMBO_BINARY_DIR);
        // Drawn, so that the doors' pictures play their cels.
        options.draw = true;
        ASSERT_TRUE(StartOn(SceneText(Variables(), Root(), kLibrary), options));
        // The level is built once the screen's resource group has loaded.
        ASSERT_TRUE(StepUntilBuilt());
        hotel = std::dynamic_pointer_cast<THotelImpl>(run->GetGame());
        ASSERT_TRUE(hotel);
        ASSERT_TRUE(run->RunUntil([this] { return hotel->GetState() == kHotelPlaying; }, 2.0f));
    }
    void TearDown() override
    {
        hotel.reset();
        guest.reset();
        HeadlessLevelTest::TearDown();
    }

    virtual std::string Variables() const { return kVariables; }

    // Runs until the scheduled guest waits at the reception.
    void AwaitGuest()
    {
        ASSERT_TRUE(run->RunUntil([this] { return !hotel->GetCustomers().empty(); }, 5.0f));
        guest = hotel->GetCustomers().front();
        ASSERT_EQ(guest->GetState(), ARRIVAL);
    }
    std::shared_ptr<THotelRoom> Room(int number) const { return hotel->GetRooms().at(number); }
    Nimbo::NimboVector2 GuestPosition() const { return guest->GetClip()->GetWorldPosition(); }

    // The player's own road: the guest marked as the one under the pointer, pressed, moved and let go.
    void Drag(int toX, int toY)
    {
        const auto at = GuestPosition();
        guest->SetDragged(true);
        ASSERT_TRUE(hotel->ClickAt(static_cast<int>(at.x), static_cast<int>(at.y), 0));
        hotel->DragAt(toX, toY);
        hotel->DropAt(toX, toY, 0);
    }
    // The player is sent to the room and serves it there, as a click on the room does.
    void ServeRoom(int number)
    {
        char name[16];
        std::snprintf(name, sizeof name, "Room%02dDef", number);
        hotel->QueueAction(name, hotel->GetLevelButtons().at(name), nullptr);
        ASSERT_TRUE(run->RunUntil([this] { return hotel->GetActions()->empty(); }, 5.0f)) << name;
    }
    std::shared_ptr<TRequest> ActiveRequest() const { return hotel->FindActiveRequest(guest->GetClip()->GetName()); }
    int ActiveKind() const
    {
        const auto request = ActiveRequest();
        return request && request->GetItem() ? request->GetItem()->GetKind() : -1;
    }
    // Runs until the guest asks for that kind, then a little longer, so that no fast-service bonus is paid.
    void AwaitRequest(int kind)
    {
        ASSERT_TRUE(run->RunUntil([this, kind] { return ActiveKind() == kind; }, 20.0f)) << kind;
        run->Run(3.5f);
    }

    // The guest checked into room 1, served and checked out; it cheers as the check-out ends.
    void CheckOutCheering()
    {
        AwaitGuest();
        Drag(350, 240);
        AwaitRequest(kRequestFood);
        hotel->GetHotelPlayer()->TryPickUpKind(kRequestFood);
        ServeRoom(1);
        AwaitRequest(kRequestCash);
        ServeRoom(1);
        ASSERT_EQ(guest->GetState(), CHECKED_OUT);
        ASSERT_EQ(guest->GetAction(), TCharacter::kJoy);
    }

    std::shared_ptr<THotelImpl> hotel;
    std::shared_ptr<THotelCustomer> guest;
};

TEST_F(HotelCheckInTest, AShiftOfOneGuestScoresItsCheckInServicesAndCheckOut)
{
    AwaitGuest();
    EXPECT_EQ(hotel->GetTotalPoints(), 0);

    // Red guest into the red room: the colour match pays 20, and the guest walks in.
    Drag(350, 240);
    EXPECT_EQ(guest->GetRoom(), Room(1));
    EXPECT_EQ(Room(1)->GetOccupant(), guest);
    EXPECT_EQ(Room(1)->GetColorMatchCount(), 1);
    EXPECT_EQ(hotel->GetTotalPoints(), 20);
    EXPECT_FALSE(guest->IsHeld());
    EXPECT_FALSE(hotel->GetDraggedCustomer());
    ASSERT_TRUE(run->RunUntil([this] { return guest->GetState() == IN_ROOM || guest->GetState() == REQUEST; }, 5.0f));

    // Food: 10. A guest whose template has no luggage asks for none.
    EXPECT_FALSE(guest->GetLuggage());
    AwaitRequest(kRequestFood);
    ServeRoom(1);
    EXPECT_EQ(hotel->GetTotalPoints(), 20) << "without food in hand the player refuses";
    EXPECT_TRUE(ActiveRequest()) << "a refusal leaves the request active";
    hotel->GetHotelPlayer()->TryPickUpKind(kRequestFood);
    ServeRoom(1);
    EXPECT_EQ(hotel->GetTotalPoints(), 30);

    // Check-out: 50, and a Dracula tips four times 10 per heart left.
    AwaitRequest(kRequestCash);
    const int hearts = guest->GetPatienceMeter()->GetIconCount();
    EXPECT_EQ(hearts, 3);
    ServeRoom(1);
    EXPECT_EQ(hotel->GetTotalPoints(), 30 + 50 + 4 * 10 * hearts);

    // The guest leaves with the room's two stars.
    ASSERT_TRUE(run->RunUntil([this] { return guest->GetState() == CHECKED_OUT; }, 10.0f));
    EXPECT_EQ(hotel->GetCheckedOutCount(), 1);
    EXPECT_EQ(hotel->GetStars(), 2);
    EXPECT_EQ(hotel->GetLostCount(), 0);
}

// An upgrade owned from the start whose fourth value (the check-out tip) is far beyond what a score holds, and one
// whose tip is no number.
class HotelHugeTipTest : public HotelCheckInTest
{
protected:
    std::string Variables() const override
    {
        return std::string(kVariables) + R"x(
    <struct name="CharacterTipperCfg" Upgrades="-1,(value=1,value=0,value=0,value=1e10)"/>
    <struct name="CharacterNoTipCfg" Upgrades="-1,(value=1,value=0,value=0,value=nan)"/>)x";
    }
};

TEST_F(HotelHugeTipTest, ATipBeyondTheScoresRangeStopsTheScoreAtItsTop)
{
    EXPECT_TRUE(hotel->GetConfig()->GetUpgradeMap().count("Tipper"));
    EXPECT_FALSE(hotel->GetConfig()->GetUpgradeMap().count("NoTip")) << "a tip that is no number drops its record";
    CheckOutCheering();
    EXPECT_EQ(hotel->GetTotalPoints(), std::numeric_limits<int>::max());
}

TEST_F(HotelCheckInTest, WashingTakenWhileTheGuestStillCheersFreesTheRoomWhenTheCheeringEnds)
{
    ASSERT_NO_FATAL_FAILURE(CheckOutCheering());

    // The player still stands at the door and takes the washing at once, while the guest cheers.
    ServeRoom(1);
    ASSERT_EQ(guest->GetAction(), TCharacter::kJoy);
    EXPECT_EQ(ActiveKind(), -1) << "the washing is taken";
    EXPECT_FALSE(guest->IsRemoved()) << "the cheering guest stays until its animation ends";

    // Then the guest goes, once, and the room is free for the next one.
    ASSERT_TRUE(run->RunUntil([this] { return guest->IsRemoved(); }, 10.0f));
    // The level lets a removed guest go on its next update.
    run->Step();
    EXPECT_FALSE(Room(1)->GetOccupant());
    EXPECT_FALSE(guest->GetRoom());
    EXPECT_TRUE(hotel->GetCustomers().empty());
    EXPECT_EQ(hotel->GetCheckedOutCount(), 1);
}

TEST_F(HotelCheckInTest, ALevelLeftWhileAGuestCheersLeavesNoGuestBehind)
{
    ASSERT_NO_FATAL_FAILURE(CheckOutCheering());
    ASSERT_TRUE(WaitsForAPictureEnd(guest->GetClip()));
    const std::weak_ptr<THotelImpl> level = hotel;
    const std::weak_ptr<THotelCustomer> cheering = guest;
    const std::weak_ptr<Nimbo::Clip> clip = guest->GetClip();
    hotel.reset();
    guest.reset();

    // Left while the cheering picture has yet to end: its end would have sent the guest on.
    ASSERT_TRUE(LeaveToMainMenu());
    EXPECT_TRUE(level.expired());
    EXPECT_TRUE(cheering.expired());
    EXPECT_TRUE(clip.expired());
}

TEST_F(HotelCheckInTest, DropsThatAssignNoRoomPutTheGuestBack)
{
    AwaitGuest();
    const auto start = GuestPosition();
    const auto expectBack = [&](const char* why) {
        EXPECT_EQ(guest->GetState(), ARRIVAL) << why;
        EXPECT_FALSE(guest->GetRoom()) << why;
        EXPECT_FALSE(guest->IsHeld()) << why;
        EXPECT_FALSE(hotel->GetDraggedCustomer()) << why;
        EXPECT_EQ(GuestPosition().x, start.x) << why;
        EXPECT_EQ(GuestPosition().y, start.y) << why;
        EXPECT_EQ(hotel->GetTotalPoints(), 0) << why;
    };

    // A click without a move, even over a free room.
    guest->SetDragged(true);
    ASSERT_TRUE(hotel->ClickAt(static_cast<int>(start.x), static_cast<int>(start.y), 0));
    hotel->DropAt(static_cast<int>(start.x), static_cast<int>(start.y), 0);
    expectBack("click");

    Drag(10, 10);
    expectBack("no room there");

    // An occupied room shows its sign while the drag lasts and takes nobody.
    Room(7)->SetOccupant(hotel->GetHotelPlayer());
    guest->SetDragged(true);
    ASSERT_TRUE(hotel->ClickAt(static_cast<int>(start.x), static_cast<int>(start.y), 0));
    EXPECT_TRUE(Room(7)->IsDoNotDisturbSignVisible());
    EXPECT_TRUE(guest->IsHeld());
    hotel->DragAt(650, 240);
    hotel->DropAt(650, 240, 0);
    expectBack("occupied room");
    EXPECT_FALSE(Room(7)->IsDoNotDisturbSignVisible());
    Room(7)->SetOccupant(nullptr);

    // The release was lost (the window lost the focus mid-drag): the next press puts the guest back first.
    guest->SetDragged(true);
    ASSERT_TRUE(hotel->ClickAt(static_cast<int>(start.x), static_cast<int>(start.y), 0));
    hotel->DragAt(500, 600);
    guest->SetDragged(false);
    hotel->ClickAt(5, 5, 0);
    expectBack("lost release");

    // The guest's patience ran out while it was dragged: the next move puts it back.
    guest->SetDragged(true);
    ASSERT_TRUE(hotel->ClickAt(static_cast<int>(start.x), static_cast<int>(start.y), 0));
    guest->SetState(LOST);
    hotel->DragAt(350, 240);
    EXPECT_FALSE(guest->IsHeld());
    EXPECT_FALSE(hotel->GetDraggedCustomer());
    EXPECT_FALSE(Room(1)->GetOccupant());
}

TEST_F(HotelCheckInTest, FlowersAndAColourMatchShareOneTextAndBothPay)
{
    AwaitGuest();
    Room(1)->SetFlowersVisible(true);
    guest->GetPatienceMeter()->SetIconCount(1);
    const size_t effects = hotel->GetEffects().size();
    Drag(350, 240);
    EXPECT_EQ(hotel->GetTotalPoints(), 10 + 20);
    EXPECT_EQ(guest->GetPatienceMeter()->GetIconCount(), 3) << "the flowers fill the meter";
    ASSERT_EQ(hotel->GetEffects().size(), effects + 1);
    EXPECT_EQ(hotel->GetEffects().back()->GetLineCount(), 4) << "the gift's line and the colour's, two rows each";
}

TEST_F(HotelCheckInTest, AGuestLostCostsAHundredEvenBelowZero)
{
    AwaitGuest();
    guest->SetState(LOST);
    EXPECT_EQ(hotel->GetTotalPoints(), -100);
    EXPECT_EQ(hotel->GetLostPoints(), -100);
    EXPECT_EQ(hotel->GetLostCount(), 1);
    EXPECT_EQ(hotel->GetStars(), 0);
}

TEST_F(HotelCheckInTest, FastServiceIsPaidOnlyWithinThreeSecondsOfAnUntriggeredRequest)
{
    struct Case
    {
        float waited;
        bool triggered;
        int points;
    };
    for (const Case& c : {Case{2.9f, false, 20}, Case{3.0f, false, 0}, Case{0.5f, true, 0}}) {
        auto request = std::make_shared<TRequest>();
        request->Init(request, hotel, {}, nullptr, 0.0f);
        request->SetPeriod(0.1f);
        request->Update(0.0f);
        if (c.triggered)
            request->Update(0.2f);
        const int before = hotel->GetTotalPoints();
        hotel->AwardFastService(c.waited, request, nullptr);
        EXPECT_EQ(hotel->GetTotalPoints() - before, c.points) << c.waited << " " << c.triggered;
    }
}

TEST_F(HotelCheckInTest, AnUpgradeIsAffordableOnceTheBudgetReachesItsPrice)
{
    hotel->SetProfilePoints(100);
    hotel->GetHotelPlayer()->SetPoints(49);
    EXPECT_FALSE(hotel->CanAffordUpgrade());
    hotel->GetHotelPlayer()->SetPoints(50);
    EXPECT_TRUE(hotel->CanAffordUpgrade());

    // Nothing owned yet: the next level is the record's first, which is not for sale (-1) and opens no shop.
    for (const auto& entry : hotel->GetHotelConfig()->GetUpgradeMap())
        entry.second->RestoreLevel(-1);
    hotel->SetProfilePoints(0);
    hotel->GetHotelPlayer()->SetPoints(0);
    EXPECT_FALSE(hotel->CanAffordUpgrade());
}

TEST_F(HotelCheckInTest, RoomsAreFoundByFloorAndByTheirDefinitionNode)
{
    const auto numbers = [](const std::vector<std::shared_ptr<THotelRoom>>& rooms) {
        std::vector<int> out;
        for (const auto& room : rooms)
            out.push_back(room->GetNumber());
        return out;
    };
    EXPECT_EQ(numbers(hotel->GetRoomsOnFloor(0)), (std::vector<int>{1, 7}));
    EXPECT_EQ(numbers(hotel->GetRoomsOnFloor(1)), (std::vector<int>{2}));
    EXPECT_TRUE(hotel->GetRoomsOnFloor(5).empty());

    const auto node = [](const std::string& id) {
        auto made = std::make_shared<Nimbo::TGraphNode>();
        made->id = id;
        return made;
    };
    EXPECT_EQ(hotel->FindRoomByNodeId(node("Room07Def")), Room(7));
    EXPECT_EQ(hotel->FindRoomByNodeId(hotel->FindNodeById("Room02Def")), Room(2));
    for (const char* id : {"Room7Def", "RoomABDef", "Room05Def", "Room07Defs", ""})
        EXPECT_FALSE(hotel->FindRoomByNodeId(node(id))) << id;
    EXPECT_FALSE(hotel->FindRoomByNodeId(nullptr));
}

} // namespace
