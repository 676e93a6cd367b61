// Special requests, neighbour annoyance and Igor's jobs in a small hotel run headless: guests are put into rooms by
// hand and their frames, the rooms', Igor's and the level's timed commands are driven by the test.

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
#include "engine/content/Clip.h"
#include "engine/content/Graph.h"
#include "engine/content/Scene.h"
#include "engine/core/CommandManager.h"
#include "menus/MenuBase.h"

#include "tests/Common/HeadlessLevelSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// Floor 01: rooms 1, 2 and 3 (room 3 without a progress bar) with two sleepwalk nodes and a flasher spot at room 2;
// floor 02: room 4 alone, one sleepwalk node.
const char* const kVariables = R"x(
    <struct name="Level00Cfg" Time="600" Customers="500,ClientPlain"/>
    <struct name="CharacterPlayerCfg" Speed="100"/>
    <struct name="CharacterIgorCfg" Speed="1000"/>
    <struct name="ClientPlainCfg" Template="Guest" Speed="100" Patience="30" Requests="50,Food"/>
    <struct name="ClientDevilCfg" Template="Guest" Speed="100" Patience="30" Requests="50,Food" Tag="Devil"/>
    <struct name="ClientWolfCfg" Template="Guest" Speed="100" Patience="30" Requests="50,Food" Tag="Werewolf"/>
    <struct name="ClientFrankCfg" Template="Guest" Speed="100" Patience="30" Requests="50,Food" Tag="Frankenstein"/>
    <struct name="ClientGhostCfg" Template="Guest" Speed="100" Patience="30" Requests="50,Food" Tag="Invisible"/>
    <struct name="HotelRoom01Cfg" Color="red"/>
    <struct name="HotelRoom02Cfg" Color="green"/>
    <struct name="HotelRoom03Cfg" Color="blue"/>
    <struct name="HotelRoom04Cfg" Color="red"/>
    <struct name="Room01Def" clip="Room01" width="40" height="40"/>
    <struct name="Room02Def" clip="Room02" width="40" height="40"/>
    <struct name="Room03Def" clip="Room03" width="40" height="40"/>
    <struct name="Room04Def" clip="Room04" width="40" height="40"/>)x";

// Every guest record names Guest as its template, and the helper below copies that clip. Igor's
// mess is the only item with pictures here, as it is the only one whose clip in the room is
// checked.
const char* const kLibrary = R"x(
    <clip name="Guest">
      <clip name="AnimIdle"><FilledRect name="Body" width="10" height="20"/></clip>
      <clip name="AnimWalk"><FilledRect name="Body" width="10" height="20"/></clip>
      <clip name="AnimSpecial"><FilledRect name="Body" width="10" height="20"/></clip>
      <clip name="Health">
        <clip name="H0"><FilledRect name="Icon" width="4" height="4"/></clip>
        <clip name="H1"><FilledRect name="Icon" width="4" height="4"/></clip>
        <clip name="H2"><FilledRect name="Icon" width="4" height="4"/></clip>
      </clip>
      <clip name="Particle"/>
    </clip>
    <clip name="Items">
      <clip name="IgorMess"><FilledRect name="Item" width="8" height="8"/><FilledRect name="Request" width="8" height="8"/></clip>
    </clip>)x";

// Builds the markup of one room by joining string literals. The number and position are turned
// into text exactly as written, so they must be plain numbers, and n a single digit: 2 gives
// Room02, the name its record and node refer to. The bar is pasted in as it is and must therefore
// be a string literal itself, an empty one for a room without a bar.
#define NIMBO_TEST_ROOM(n, x, y, bar)                                                                              \
    "<clip name=\"Room0" #n "\" transx=\"" #x "\" transy=\"" #y "\">"                                                 \
    "<clip name=\"Request\"><FilledRect name=\"Background\" width=\"30\" height=\"30\"/></clip>"                      \
    "<clip name=\"SecondRequest\"/>" bar "<clip name=\"Item\"/><clip name=\"BackItem\"/><clip name=\"Health\"/>"      \
    "<clip name=\"TrapDeny\"/><clip name=\"ZzzParticle\"/></clip>"
#define NIMBO_TEST_BAR "<clip name=\"ProgressBar\"><clip name=\"Progress\"><FilledRect name=\"Bar\" width=\"50\" height=\"6\"/></clip><FilledRect name=\"Icon\" width=\"6\" height=\"6\"/></clip>"

// Each room clip stands at the position of its Def node, for example room 2 at (200, 100). The
// nodes of floor 02 link only to each other, so no path joins them to floor 01. Room 2 alone has a
// flasher node, at x 220, and floor 01 has two sleepwalk nodes where floor 02 has one.
const char* const kRoot = NIMBO_TEST_ROOM(1, 100, 100, NIMBO_TEST_BAR) NIMBO_TEST_ROOM(2, 200, 100, NIMBO_TEST_BAR)
    NIMBO_TEST_ROOM(3, 300, 100, "") NIMBO_TEST_ROOM(4, 100, 300, NIMBO_TEST_BAR) R"x(
    <clip name="Characters">
      <clip name="Player"><clip name="AnimIdle"/></clip>
      <clip name="Igor"><clip name="AnimIdle"/><clip name="AnimWalk"/></clip>
    </clip>
    <graph name="Ways">
      <node name="Floor00Lobby" id="StartDef" transx="50" transy="500"><neighbour name="Floor01Room01" weight="1"/></node>
      <node name="Floor00Igor" id="IgorDef" transx="60" transy="500"><neighbour name="Floor00Lobby" weight="1"/></node>
      <node name="Floor01Room01" id="Room01Def" transx="100" transy="100"><neighbour name="Floor01Room02" weight="1"/>
        <neighbour name="Floor00Lobby" weight="1"/><neighbour name="Floor01Sleepwalk1" weight="1"/></node>
      <node name="Floor01Room02" id="Room02Def" transx="200" transy="100"><neighbour name="Floor01Room01" weight="1"/>
        <neighbour name="Floor01Room03" weight="1"/><neighbour name="Floor01Flash" weight="1"/></node>
      <node name="Floor01Flash" id="Room02FlasherDef" transx="220" transy="100"><neighbour name="Floor01Room02" weight="1"/></node>
      <node name="Floor01Room03" id="Room03Def" transx="300" transy="100"><neighbour name="Floor01Room02" weight="1"/>
        <neighbour name="Floor01Sleepwalk2" weight="1"/></node>
      <node name="Floor01Sleepwalk1" transx="150" transy="100"><neighbour name="Floor01Room01" weight="1"/>
        <neighbour name="Floor01Sleepwalk2" weight="1"/></node>
      <node name="Floor01Sleepwalk2" transx="250" transy="100"><neighbour name="Floor01Sleepwalk1" weight="1"/>
        <neighbour name="Floor01Room03" weight="1"/></node>
      <node name="Floor02Room04" id="Room04Def" transx="100" transy="300"><neighbour name="Floor02Sleepwalk1" weight="1"/></node>
      <node name="Floor02Sleepwalk1" transx="150" transy="300"><neighbour name="Floor02Room04" weight="1"/></node>
    </graph>)x";

// Runs a level without a window and lets the tests move time by hand. Guest places a guest
// straight into a room, Step advances the parts of the level by one frame, and Drive and Run
// repeat Step until a condition holds or the time is up. Between two of these calls no time
// passes, so a check right after a call on a guest sees only what that call did at once.
class THotelSpecialRequestsTest : public NimboTest::HeadlessLevelTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StartOn(SceneText(kVariables, kRoot, kLibrary)));
        // The tests need the hotel's own interface, so a level of another kind ends the setup
        // here.
        hotel = std::dynamic_pointer_cast<THotelImpl>(run->GetGame());
        ASSERT_TRUE(hotel);
    }
    // A guest made from its record and put into a room, waiting there without a request.
    std::shared_ptr<THotelCustomer> Guest(const std::string& record, int roomNumber)
    {
        const auto scene = run->GetScreen()->GetScene();
        auto clip = scene->GetRoot()->FindChild("Characters")->AddCopyOf(scene->FindClip("_library.Guest"));
        // Requests and Igor's jobs are looked up by the clip's name, so each guest needs its own.
        // ClientPlain in room 2 becomes ClientPlain2, which stays unique as long as a test does
        // not put the same record into one room twice.
        clip->SetName(record + std::to_string(roomNumber));
        // An unknown record or a failed build gives an empty pointer, which the tests assert on
        // before they go on.
        auto guest = THotelCustomer::Create(hotel, clip, hotel->GetHotelConfig()->FindCustomerConfig(record));
        if (!guest)
            return {};
        // Only the record's late food is left to come: no luggage to fetch.
        while (guest->RemoveQueuedRequest(kRequestLuggage)) {
        }
        const auto room = Room(roomNumber);
        // Guest and room are told of each other separately. The guest is then set down on the
        // room's node instead of walking there, and gets its state last, when it already stands in
        // its place.
        guest->AssignRoom(room);
        room->SetOccupant(guest);
        guest->PlaceAtNode(room->GetDefinitionNode());
        guest->SetState(IN_ROOM);
        guests.push_back(guest);
        return guest;
    }
    // Rooms are looked up by their number, not by position. A number that does not exist throws
    // here instead of giving an empty room.
    std::shared_ptr<THotelRoom> Room(int number) const { return hotel->GetRooms().at(number); }
    // Gives -1 for a missing request or one without an item, so a comparison fails cleanly instead
    // of crashing. It also means that a check for "not this kind" passes when the guest has no
    // request at all.
    int Kind(const std::shared_ptr<TRequest>& request) const
    {
        return request && request->GetItem() ? request->GetItem()->GetKind() : -1;
    }
    int CurrentKind(const std::shared_ptr<THotelCustomer>& guest) const { return Kind(guest->GetCurrentRequest()); }
    // Frames of the guests, rooms, Igor, the player and the level's timed commands.
    template <class Done> bool Drive(Done done, float seconds = 10.0f)
    {
        // The condition is tested before each step, so one that holds already costs no time and
        // the guests do not move past the moment a test waits for.
        for (float t = 0.0f; t < seconds; t += kStep) {
            if (done())
                return true;
            Step();
        }
        // The last step of the loop has not been tested yet, so the condition gets one more look.
        return done();
    }
    void Run(float seconds)
    {
        // The condition never holds, so the full time passes: 0.2 s is about 12 steps. This suits
        // tests which expect that something does not happen and so have nothing to wait for.
        Drive([] { return false; }, seconds);
    }
    void Step()
    {
        // The requests run as the level runs them: per name, the first active one holds back the others.
        const auto requests = hotel->GetRequests();
        // The loop runs over a copy of the level's requests, because an update may start or end
        // requests and so change the level's own collection.
        for (const auto& entry : requests)
            for (const auto& request : entry.second) {
                if (!request)
                    continue;
                request->Update(kStep);
                // The state is read after the update, so a request that becomes active in this
                // very step already holds back those behind it. Pending requests ahead of it have
                // been updated by then, and their delays keep running.
                if (request->GetState() == TRequest::kActive)
                    break;
            }
        // The guests follow the requests, so they see a request that has just become active within
        // the same step.
        for (const auto& guest : guests)
            guest->Update(kStep);
        for (const auto& room : hotel->GetRooms())
            room.second->Update(kStep);
        // Igor and the player are optional for a step; a level without them still runs.
        if (const auto igor = hotel->GetIgor())
            igor->Update(kStep);
        if (const auto player = hotel->GetHotelPlayer())
            player->Update(kStep);
        hotel->GetCommandList()->Update(kStep);
    }

    // All waits are counted in these steps. A request delay of 0.01 s is shorter than one step of
    // about 0.0167 s, yet above zero, so such a request starts pending and its delay is used up by
    // the first update.
    static constexpr float kStep = 1.0f / 60.0f;
    std::shared_ptr<THotelImpl> hotel;
    // Keeps the guests alive and names those that Step updates; a guest missing here would stand
    // still.
    std::vector<std::shared_ptr<THotelCustomer>> guests;
};

TEST_F(THotelSpecialRequestsTest, AWakeUpCallRingsInTheRoomAndDoublesItsPaceAfterTheDelay)
{
    // Room 1 has its bar; room 3 has none, and its guest is woken all the same.
    for (int number : {1, 3}) {
        const auto guest = Guest("ClientPlain", number);
        ASSERT_TRUE(guest);
        // In its room the guest's meter is hidden.
        guest->GetPatienceMeter()->SetVisible(false);
        guest->StartRequest(kRequestWakeUp, 0.01f);
        Run(0.1f);
        ASSERT_EQ(CurrentKind(guest), kRequestWakeUp) << number;
        EXPECT_EQ(guest->GetState(), IN_ROOM) << "the guest stays in its room";
        // Room 3 has no bar to look at, so only room 1 can show the ringing. The checks outside
        // this block hold for both rooms.
        if (number == 1) {
            ASSERT_TRUE(Room(number)->GetProgressBar());
            EXPECT_TRUE(Room(number)->GetProgressBar()->IsVisible());
        }
        EXPECT_FLOAT_EQ(guest->GetCurrentRequest()->GetSpeed(), 1.0f) << number;
        EXPECT_FALSE(guest->GetPatienceMeter()->IsVisible()) << number;
        // About 5.3 s have now passed since the start. In this span the unanswered call goes from
        // pace 1 to pace 2, and the meter hidden above comes back.
        Run(5.2f);
        ASSERT_EQ(CurrentKind(guest), kRequestWakeUp) << number;
        EXPECT_TRUE(guest->GetPatienceMeter()->IsVisible()) << number;
        EXPECT_FLOAT_EQ(guest->GetCurrentRequest()->GetSpeed(), 2.0f) << number;
    }
}

TEST_F(THotelSpecialRequestsTest, ARequestStartedWhileAnotherRunsTakesItsPlaceAndStartsItsOwnWork)
{
    const auto guest = Guest("ClientPlain", 1);
    ASSERT_TRUE(guest);
    guest->StartRequest(kRequestFood, 0.01f);
    ASSERT_TRUE(Drive([&] { return guest->GetState() == REQUEST; }, 2.0f));
    // Kept in a local, because the guest's current request is about to be another one.
    const auto food = guest->GetCurrentRequest();
    // The next one comes without delay: active at once, it reports its activation at its first update, which the
    // running request must not hold back.
    guest->StartRequest(kRequestWakeUp, 0.0f);
    // No step lies between the start and this check, so the running request is ended by the start
    // of the new one and not by a later update.
    EXPECT_TRUE(food->IsFinished()) << "the running request gives way";
    Run(0.2f);
    ASSERT_EQ(CurrentKind(guest), kRequestWakeUp);
    EXPECT_TRUE(Room(1)->GetProgressBar()->IsVisible()) << "the wake-up call rings: its activation ran";
    // The level and the guest each know the active request, and both must name the same one.
    EXPECT_EQ(hotel->FindActiveRequest(guest->GetClip()->GetName()), guest->GetCurrentRequest());
}

TEST_F(THotelSpecialRequestsTest, ASleepwalkerWandersItsFloorUntilCaughtThenGoesHome)
{
    const auto guest = Guest("ClientPlain", 1);
    ASSERT_TRUE(guest);
    // Both nodes of floor 01 are found and the one of floor 02 is not, so the floor in the node's
    // name decides.
    EXPECT_EQ(guest->CollectSleepwalkNodes({}).size(), 2u);
    guest->StartRequest(kRequestSleepwalk, 0.01f);
    ASSERT_TRUE(Drive([&] { return guest->GetState() == SPECIAL; }, 1.0f));
    EXPECT_FLOAT_EQ(guest->GetSpeed(), 40.0f);
    EXPECT_FALSE(guest->GetPatienceMeter()->IsVisible());

    // With two nodes it walks back and forth between them.
    std::set<std::string> visited;
    // The condition also collects: at each step it notes the sleepwalk node the guest stands at,
    // if there is one. Searching for the prefix from position 0 and expecting 0 is a test for how
    // the name begins. The nodes are 100 units apart, so 30 s is ample even at the reduced speed
    // of 40.
    Drive([&] {
        if (const auto node = guest->GetCurrentNode())
            if (node->name.rfind("Floor01Sleepwalk", 0) == 0)
                visited.insert(node->name);
        return visited.size() == 2u;
    }, 30.0f);
    EXPECT_EQ(visited.size(), 2u);

    guest->NotifySleepwalkerCaught();
    // Being caught ends the request within the call itself; only the walk home needs time.
    EXPECT_NE(CurrentKind(guest), kRequestSleepwalk);
    // Home means both standing at the room's node and no longer walking.
    ASSERT_TRUE(Drive([&] { return guest->GetCurrentNode() == Room(1)->GetDefinitionNode() && !guest->IsWalking(); },
                      30.0f));

    // A second catch of a guest that is not sleepwalking changes nothing.
    const auto state = guest->GetState();
    guest->NotifySleepwalkerCaught();
    EXPECT_EQ(guest->GetState(), state);
    // The log is searched for the exact text, odd spelling included, so a change to the message in
    // the game has to be made here too.
    EXPECT_NE(LogText().find("NotitySleepwalkerCatched - but Im awake!"), std::string::npos);
}

TEST_F(THotelSpecialRequestsTest, AFloorWithOneSleepwalkNodeCancelsTheRequest)
{
    const auto guest = Guest("ClientPlain", 4);
    ASSERT_TRUE(guest);
    // Floor 02 has a single sleepwalk node. Two are enough for the walk in the test above and one
    // is not, so the request is dropped soon after it starts.
    guest->StartRequest(kRequestSleepwalk, 0.01f);
    Run(0.2f);
    EXPECT_NE(CurrentKind(guest), kRequestSleepwalk);
    EXPECT_NE(guest->GetState(), SPECIAL);
    EXPECT_NE(LogText().find("Cannot sleepwalk - nodes not found on my floor."), std::string::npos);
}

TEST_F(THotelSpecialRequestsTest, AHowlAnnoysTheFloorsNeighboursButNeverWerewolves)
{
    const auto lonely = Guest("ClientPlain", 4);
    ASSERT_TRUE(lonely);
    // This guest is alone on floor 02 and has nobody to annoy. It goes first, while no other guest
    // exists, and its failed howl leaves nothing behind in the level's list of annoyers.
    lonely->StartRequest(kRequestRocko, 0.01f);
    Run(0.2f);
    EXPECT_NE(CurrentKind(lonely), kRequestRocko);
    EXPECT_NE(LogText().find("Cannot howl - no interesting listeners on the same floor."), std::string::npos);

    const auto howler = Guest("ClientPlain", 1);
    const auto neighbour = Guest("ClientPlain", 2);
    const auto wolf = Guest("ClientWolf", 3);
    ASSERT_TRUE(howler && neighbour && wolf);
    howler->StartRequest(kRequestRocko, 0.01f);
    Run(0.2f);
    ASSERT_EQ(CurrentKind(howler), kRequestRocko);
    // One entry for the whole howl: the level keeps who annoys, and each listener keeps its own
    // record of it.
    ASSERT_EQ(hotel->GetAnnoyers().size(), 1u);
    EXPECT_EQ(hotel->GetAnnoyers().front().first, howler);
    EXPECT_TRUE(howler->GetAnnoyers().empty()) << "never told of its own howl";
    EXPECT_EQ(neighbour->GetAnnoyers().size(), 1u);
    EXPECT_EQ(wolf->GetAnnoyers().size(), 1u) << "recorded, but a werewolf is not interrupted";
    // The neighbour learns of the howl at once but is interrupted only some time later. The wolf
    // gets the same time, so its missing interruption is not just a matter of waiting.
    Run(1.0f);
    EXPECT_EQ(CurrentKind(neighbour), kRequestRockoAnnoy);
    EXPECT_NE(CurrentKind(wolf), kRequestRockoAnnoy);

    // The howl served: the annoyance ends at the neighbours and in the level.
    howler->GetCurrentRequest()->Complete();
    EXPECT_TRUE(hotel->GetAnnoyers().empty());
    EXPECT_TRUE(neighbour->GetAnnoyers().empty());
    EXPECT_NE(CurrentKind(neighbour), kRequestRockoAnnoy);
}

TEST_F(THotelSpecialRequestsTest, ADevilsRequestGivesWaitingNeighboursASecondRequest)
{
    const auto neighbour = Guest("ClientPlain", 2);
    ASSERT_TRUE(neighbour);
    // The neighbour has to be waiting already. Only then does the annoyance come as a second
    // request beside its food instead of as its current one.
    neighbour->StartRequest(kRequestFood, 0.01f);
    ASSERT_TRUE(Drive([&] { return neighbour->GetState() == REQUEST; }, 2.0f));
    const auto devil = Guest("ClientDevil", 1);
    ASSERT_TRUE(devil);
    devil->StartRequest(kRequestDrink, 0.01f);
    ASSERT_TRUE(Drive([&] { return neighbour->GetSecondRequest() != nullptr; }, 2.0f));
    EXPECT_EQ(Kind(neighbour->GetSecondRequest()), kRequestDevilAnnoy);

    // A guest reaching a floor learns of the annoyances running there; the devil's end takes them away.
    devil->GetCurrentRequest()->Cancel();
    EXPECT_FALSE(neighbour->GetSecondRequest());
    EXPECT_TRUE(hotel->GetAnnoyers().empty());
}

TEST_F(THotelSpecialRequestsTest, AGuestArrivingOnAnAnnoyedFloorLearnsOfItAndTheDevilOutranksTheGranny)
{
    const auto devil = Guest("ClientDevil", 1);
    ASSERT_TRUE(devil);
    devil->StartRequest(kRequestDrink, 0.01f);
    ASSERT_TRUE(Drive([&] { return devil->GetState() == REQUEST; }, 2.0f));
    ASSERT_EQ(hotel->GetAnnoyers().size(), 1u);

    // Guests who reach their rooms later are told of what already goes on on their floor, and only of that.
    const auto late = Guest("ClientPlain", 2);
    const auto upstairs = Guest("ClientPlain", 4);
    ASSERT_TRUE(late && upstairs);
    // Helper-made guests do not walk in, so the test reports their arrival itself. The devil is on
    // floor 01: the guest in room 2 learns of it, the one in room 4 does not.
    hotel->NotifyAnnoyersOnFloor(late);
    hotel->NotifyAnnoyersOnFloor(upstairs);
    EXPECT_EQ(late->GetAnnoyers().size(), 1u);
    EXPECT_TRUE(upstairs->GetAnnoyers().empty());

    // A granny visits the third guest of the floor too: told of both annoyances before it waits, the late guest
    // takes the devil's as its second request.
    const auto visited = Guest("ClientPlain", 3);
    ASSERT_TRUE(visited);
    // The long delay keeps this guest from waiting until it knows of both annoyances, while the
    // other guest is ready for the granny almost at once.
    late->StartRequest(kRequestFood, 3.0f);
    visited->StartRequest(kRequestFood, 0.01f);
    ASSERT_TRUE(Drive([&] { return visited->GetState() == REQUEST; }, 2.0f));
    visited->OnGrannyVisit(nullptr);
    ASSERT_TRUE(Drive([&] { return late->GetAnnoyers().size() == 2u; }, 2.0f));
    // Guards the setup: had the late guest begun to wait before the second annoyance came, the
    // choice between the two would not be tested.
    ASSERT_NE(late->GetState(), REQUEST);
    ASSERT_TRUE(Drive([&] { return late->GetSecondRequest() != nullptr; }, 5.0f));
    EXPECT_EQ(Kind(late->GetSecondRequest()), kRequestDevilAnnoy);
}

TEST_F(THotelSpecialRequestsTest, AnInvisibleGuestFlashesAWaitingNeighbourOnce)
{
    const auto victim = Guest("ClientPlain", 2);
    ASSERT_TRUE(victim);
    // Only a guest that is already waiting is picked as a victim, so this one must reach REQUEST
    // before the ghost's own request starts.
    victim->StartRequest(kRequestFood, 0.01f);
    ASSERT_TRUE(Drive([&] { return victim->GetState() == REQUEST; }, 2.0f));
    const auto ghost = Guest("ClientGhost", 1);
    ASSERT_TRUE(ghost);
    ghost->StartRequest(kRequestDrink, 0.01f);
    ASSERT_TRUE(Drive([&] { return ghost->GetState() == FLASHING; }, 1.0f));
    EXPECT_TRUE(ghost->HasFlashed());
    ASSERT_FALSE(ghost->GetRequestQueue().empty());
    // Flashing comes before the ghost's drink, which is put back at the head of the queue so that
    // nothing else overtakes it.
    EXPECT_EQ(ghost->GetRequestQueue().front().GetKind(), kRequestDrink) << "its own request comes back later";

    // The victim's request changes only when the ghost has arrived. By its node, the way from room
    // 1 leads past x 200 to the flasher spot at 220.
    ASSERT_TRUE(Drive([&] { return CurrentKind(victim) == kRequestFlasher; }, 10.0f));
    EXPECT_EQ(ghost->GetCurrentNode()->id, "Room02FlasherDef");
    EXPECT_EQ(victim->GetVisitingFlasher(), ghost);
}

TEST_F(THotelSpecialRequestsTest, WithoutASpotAtTheVictimsRoomNobodyFlashesAndTheRequestGoesOn)
{
    const auto victim = Guest("ClientPlain", 3);
    ASSERT_TRUE(victim);
    victim->StartRequest(kRequestFood, 0.01f);
    ASSERT_TRUE(Drive([&] { return victim->GetState() == REQUEST; }, 2.0f));
    // Room 3 has no flasher spot; its definition node leaves the stage's variant.
    Room(3)->GetDefinitionNode()->groupMask = 0;
    const auto ghost = Guest("ClientGhost", 1);
    ASSERT_TRUE(ghost);
    // A victim is found and only the spots are missing, which tells this case apart from a floor
    // without a suitable guest.
    EXPECT_EQ(ghost->FindFlasherVictim(), victim);
    EXPECT_TRUE(ghost->FindFlasherSpots(victim).empty());
    ghost->StartRequest(kRequestDrink, 0.01f);
    ASSERT_TRUE(Drive([&] { return ghost->GetState() == REQUEST; }, 2.0f));
    EXPECT_EQ(CurrentKind(ghost), kRequestDrink);
    // The flash has not been used up, and the ghost's drink has started as if it were an ordinary
    // guest.
    EXPECT_FALSE(ghost->HasFlashed());
    EXPECT_EQ(CurrentKind(victim), kRequestFood);
}

TEST_F(THotelSpecialRequestsTest, CombingAYetiEndsItsWaitAndAWrongCombOnlyLogs)
{
    const auto yeti = Guest("ClientPlain", 1);
    ASSERT_TRUE(yeti);
    // The guest is in its room but waits for nothing, so combing leaves the state alone and writes
    // to the log.
    yeti->Comb();
    EXPECT_EQ(yeti->GetState(), IN_ROOM);
    EXPECT_NE(LogText().find("Not in state REQUEST?|!!"), std::string::npos);
    yeti->StartRequest(kRequestYeti, 0.01f);
    ASSERT_TRUE(Drive([&] { return yeti->GetState() == REQUEST; }, 2.0f));
    // Now that the guest waits with the yeti request, the same call moves it on to the closing
    // part of its special animation.
    yeti->Comb();
    EXPECT_EQ(yeti->GetState(), SPECIAL);
    EXPECT_EQ(yeti->GetAction(), TCharacter::kSpecialEnd);
}

TEST_F(THotelSpecialRequestsTest, IgorCleansAMessWhenRungAndGoesBackToHisPlace)
{
    const auto igor = hotel->GetIgor();
    ASSERT_TRUE(igor);
    const auto guest = Guest("ClientPlain", 1);
    ASSERT_TRUE(guest);
    guest->StartRequest(kRequestIgorMess, 0.01f);
    ASSERT_TRUE(Drive([&] { return guest->GetState() == REQUEST; }, 2.0f));
    // The room has a BackItem clip of its own, and the mess goes there and not into the item clip.
    EXPECT_EQ(Room(1)->GetBackItemClip()->GetChildCount(), 1) << "the mess shows in the room";
    const auto request = guest->GetCurrentRequest();

    hotel->RingIgor(guest->GetClip()->GetName(), request, Room(1)->GetDefinitionNode(), {});
    // No step runs after ringing, so the job is still in the list when the second ring comes. The
    // refusal depends on that.
    ASSERT_EQ(hotel->GetIgorActions()->size(), 1u);
    // A second ring for the same guest while the job waits is refused.
    hotel->RingIgor(guest->GetClip()->GetName(), request, Room(1)->GetDefinitionNode(), {});
    EXPECT_EQ(hotel->GetIgorActions()->size(), 1u);

    // Igor's pose for the request: the mess is cleaned, the pool washed, anything else is a get-out.
    hotel->DoIgorJob(request);
    EXPECT_EQ(igor->GetAction(), TCharacter::kIdle);
    EXPECT_TRUE(request->IsFinished());
    EXPECT_EQ(Room(1)->GetBackItemClip()->GetChildCount(), 0) << "the mess is gone with the request";
}

TEST_F(THotelSpecialRequestsTest, AGrannysVisitAnnoysTheFloorUntilSheLeaves)
{
    const auto visited = Guest("ClientPlain", 1);
    const auto neighbour = Guest("ClientPlain", 2);
    ASSERT_TRUE(visited && neighbour);
    // Both guests must be waiting: the visited one gives up its food for the granny, the neighbour
    // keeps its food and gets the annoyance as a second request.
    for (const auto& guest : {visited, neighbour})
        guest->StartRequest(kRequestFood, 0.01f);
    ASSERT_TRUE(Drive([&] { return visited->GetState() == REQUEST && neighbour->GetState() == REQUEST; }, 2.0f));

    visited->OnGrannyVisit(nullptr);
    // Kind and state are asked together, because the granny's request can be the current one
    // before the guest is waiting with it.
    ASSERT_TRUE(Drive([&] { return CurrentKind(visited) == kRequestGranny && visited->GetState() == REQUEST; }, 5.0f));
    // The visit runs at twice the normal pace of 1 from the start, whereas a wake-up call gets
    // there only after a delay.
    EXPECT_FLOAT_EQ(visited->GetCurrentRequest()->GetSpeed(), 2.0f);
    ASSERT_TRUE(Drive([&] { return neighbour->GetSecondRequest() != nullptr; }, 2.0f));
    EXPECT_EQ(Kind(neighbour->GetSecondRequest()), kRequestGrannyAnnoy);

    // Her leaving ends the visit, the neighbour's second request and the level's entry in one
    // call, with no step in between.
    visited->OnGrannyLeft(nullptr);
    EXPECT_NE(CurrentKind(visited), kRequestGranny);
    EXPECT_FALSE(neighbour->GetSecondRequest());
    EXPECT_TRUE(hotel->GetAnnoyers().empty());
}

TEST_F(THotelSpecialRequestsTest, ATrapInterruptsOnceAndAFrankensteinCountsItsPassersBy)
{
    const auto guest = Guest("ClientPlain", 1);
    ASSERT_TRUE(guest);
    guest->AddTrap(nullptr);
    // Null serves as the trap here. Adding it twice leaves one entry, as both are equal, and
    // removing null below finds that same entry.
    guest->AddTrap(nullptr);
    EXPECT_EQ(guest->GetTraps().size(), 1u) << "a trap the guest has already changes nothing";
    ASSERT_TRUE(Drive([&] { return CurrentKind(guest) == kRequestTrap; }, 2.0f));
    guest->RemoveTrap(nullptr);
    EXPECT_NE(CurrentKind(guest), kRequestTrap);

    // Only a Frankenstein counts the guests waiting to pass it.
    const auto other = Guest("ClientPlain", 2);
    ASSERT_TRUE(other);
    // A guest without the Frankenstein tag only writes to the log and keeps its count at 0.
    other->NotifyPassBy(guest);
    EXPECT_EQ(other->GetPassersBy(), 0);
    EXPECT_NE(LogText().find("I'm not a frankenstein"), std::string::npos);
    const auto frank = Guest("ClientFrank", 3);
    ASSERT_TRUE(frank);
    frank->NotifyPassBy(guest);
    // Two different guests are reported, one call each, and the count goes from 0 to 2.
    frank->NotifyPassBy(other);
    EXPECT_EQ(frank->GetPassersBy(), 2);
}

} // namespace
