/*
 * Builds elevator shafts from layout text and runs them in steps of 0.1 s to check floors, doors,
 * the order of requests and the handling of passengers. A call or ride request carries a callback;
 * the elevator runs it when it answers at a floor, and the callback may board someone, release a
 * slot or queue another request. Clips that board move from their home parent into a cabin slot
 * and leave a placeholder that keeps their place. Layout, record and name must agree, since the
 * index in the shaft's name selects the record with the speeds.
 */
#include "Common/Elevator.h"

#include "Common/DoorBase.h"
#include "engine/content/Clip.h"

#include "tests/Common/LevelSceneTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Nimbo::Clip;

// A sliding door that opens by sliding its picture 20 units to the left.
std::string Door(const std::string& name)
{
    // "Close" has no offset, so the travel between the marks is 20 units, one second at a door
    // speed of 20.
    return "<clip name=\"" + name + "\"><clip name=\"Image\"/><clip name=\"Open\" transx=\"-20\"/>" +
           "<clip name=\"Close\"/></clip>";
}

// Three floors 100 units apart (floor 2 has no doors), a clip named "Floor" alone, and a cabin of `slots` places.
std::string Shaft(int slots, const std::string& name = "ElevatorShaft00")
{
    std::string cabin = "<clip name=\"Elevator\"><clip name=\"Light\"/>";
    for (int i = 0; i < slots; ++i)
        cabin += "<clip name=\"Slot" + std::to_string(i) + "\"/>";
    cabin += "</clip>";
    // The floors stand in the tree as 01, 00, 02, so a sorted list cannot come from the order of
    // the children. A larger y is further down: floor 0 at 400 is the lowest.
    return "<clip name=\"" + name + "\" transx=\"800\">" + "<clip name=\"Floor01\" transx=\"5\" transy=\"300\">" +
           Door("LeftDoor") + Door("RightDoor") + "</clip><clip name=\"Floor\" transy=\"900\"/>" +
           "<clip name=\"Floor00\" transx=\"5\" transy=\"400\">" + Door("LeftDoor") + "</clip>" +
           "<clip name=\"Floor02\" transx=\"5\" transy=\"200\"/>" + cabin + "</clip>";
}

// Lift 100 units a second, doors 20: a floor takes one second, a door too.
const char kRecord[] = R"(<struct name="Elevator00Cfg" LiftSpeed="100" DoorSpeed="20"/>)";

// One answered request. The elevator passes in the floor, while ride and kind are the labels the
// test chose when it made the callback.
struct Answer
{
    bool ride;
    int kind;
    int floor;
};

class TElevatorTest : public LevelSceneTest
{
protected:
    // Loads a fresh level on each call, so a test can ask for a second elevator that starts from
    // the lowest floor again. The struct named after the shaft supplies its width and height,
    // apart from the speed record.
    std::shared_ptr<TElevator> Make(int slots, const std::string& record = kRecord,
                                    const std::string& name = "ElevatorShaft00")
    {
        LoadLevel(record + std::string(R"(<struct name="ElevatorShaft00" Width="120" Height="300"/>)"),
                  Shaft(slots, name) + "<clip name=\"People\"><clip name=\"Ann\"/><clip name=\"Bob\"/>" +
                      "<clip name=\"Cid\"/></clip>");
        auto elevator = std::make_shared<TElevator>();
        elevator->Init(elevator, name, game);
        return elevator;
    }
    // Looks under "People", so it finds a person at home but not one aboard, whose clip then hangs
    // under a slot. Tests that need the clip during a ride keep the pointer.
    std::shared_ptr<Clip> Person(const std::string& name) const { return Scene()->FindClip("_root.People." + name); }
    TElevator::Callback Record(bool ride, int kind)
    {
        // The kind is captured because the callback's arguments do not include it. The answers go
        // into the fixture's list, which a test has to clear between two phases.
        return [this, ride, kind](const std::shared_ptr<TElevator>&, int floor) {
            answers.push_back({ride, kind, floor});
        };
    }
    // Runs in steps of 0.1 s until the condition holds; false after a minute of game time.
    template <class Condition> bool RunUntil(const std::shared_ptr<TElevator>& elevator, Condition condition)
    {
        for (int i = 0; i < 600; ++i) {
            // Tested before the update, so a condition that already holds costs no game time.
            // Conditions that record states rely on being evaluated once per step.
            if (condition())
                return true;
            elevator->Update(0.1f);
        }
        // The last update has not been looked at yet, hence one more test.
        return condition();
    }

    std::vector<Answer> answers;
};

TEST_F(TElevatorTest, BuildsSortedFloorsWithTheirDoorsAndStandsOpenAtTheLowest)
{
    auto elevator = Make(2);
    ASSERT_EQ(elevator->GetFloors().size(), 3u) << "\"Floor\" alone is no floor";
    EXPECT_EQ(elevator->GetFloorNumber(0), 0);
    EXPECT_EQ(elevator->GetFloorNumber(2), 2);
    // Numbers and indexes are separate: this turns a floor number into a position in the sorted
    // list, or -1 if no floor bears it.
    EXPECT_EQ(elevator->FindFloorIndex(1), 1);
    EXPECT_EQ(elevator->FindFloorIndex(5), -1);
    EXPECT_TRUE(elevator->GetFloors()[1].leftDoor && elevator->GetFloors()[1].rightDoor);
    EXPECT_TRUE(elevator->GetFloors()[0].leftDoor && !elevator->GetFloors()[0].rightDoor);
    EXPECT_FALSE(elevator->GetFloors()[2].leftDoor);
    EXPECT_TRUE(elevator->GetFloors()[0].leftDoor->IsOpen());
    EXPECT_TRUE(elevator->GetFloors()[1].leftDoor->IsClosed());
    EXPECT_EQ(elevator->GetSlots().size(), 2u) << "only the \"Slot\" children";
    EXPECT_EQ(elevator->GetSlots()[1].index, 1);
    EXPECT_EQ(elevator->GetCurrentFloorNumber(), 0);
    // The layout gives the cabin no position of its own; both coordinates are those of Floor00.
    EXPECT_FLOAT_EQ(elevator->GetCabin()->GetPosition().y, 400.0f);
    EXPECT_FLOAT_EQ(elevator->GetCabin()->GetPosition().x, 5.0f);
    EXPECT_EQ(elevator->GetWidth(), 120);
    EXPECT_EQ(elevator->GetHeight(), 300);
    EXPECT_FLOAT_EQ(elevator->GetFloorY(7), 200.0f) << "clamped to the top floor";
}

TEST_F(TElevatorTest, FloorNumbersAndRecordIndexComeFromTheNames)
{
    // Numbers may have more or fewer digits: "Floor003" is 3 and sorts before 10 by value.
    // "Floor00" and "Floor000" are both 0, and both are kept. A lone "Slot" without a number is
    // enough for the cabin.
    LoadLevel("", R"(<clip name="Lift"><clip name="Floor00"/><clip name="Floor10"/><clip name="Floor003"/>
        <clip name="FloorAB"/><clip name="Floor000"/><clip name="Elevator"><clip name="Slot"/></clip></clip>)");
    auto elevator = std::make_shared<TElevator>();
    elevator->Init(elevator, "Lift", game);
    std::vector<int> numbers;
    for (const auto& floor : elevator->GetFloors())
        numbers.push_back(floor.number);
    EXPECT_EQ(numbers, (std::vector<int>{0, 0, 3, 10})) << "FloorAB is skipped";

    // The index needs exactly two digits after "ElevatorShaft". One digit, three digits or a
    // letter give 0, as does a name of another form.
    const struct
    {
        const char* name;
        int index;
    } cases[] = {{"ElevatorShaft07", 7},  {"ElevatorShaft12", 12}, {"ElevatorShaft7", 0},
                 {"ElevatorShaft070", 0}, {"ElevatorShaftX7", 0},  {"Lift", 0}};
    for (const auto& c : cases) {
        TElevator named;
        // The index comes from the name alone, so it is set even with no game to search for clips.
        named.Init({}, c.name, {});
        EXPECT_EQ(named.GetIndex(), c.index) << c.name;
    }
}

TEST_F(TElevatorTest, ALayoutItCannotBuildIgnoresRequests)
{
    // In order: no floor, no cabin, a cabin without a slot, and no clip of the requested name.
    const char* layouts[] = {
        R"(<clip name="Lift"><clip name="Elevator"><clip name="Slot0"/></clip></clip>)",
        R"(<clip name="Lift"><clip name="Floor00"/></clip>)",
        R"(<clip name="Lift"><clip name="Floor00"/><clip name="Elevator"><clip name="Seat"/></clip></clip>)",
        R"(<clip name="Other"/>)"};
    for (const char* layout : layouts) {
        LoadLevel(kRecord, layout);
        auto elevator = std::make_shared<TElevator>();
        elevator->Init(elevator, "Lift", game);
        EXPECT_TRUE(elevator->GetFloors().empty()) << layout;
        EXPECT_EQ(elevator->GetCurrentFloor(), -1);
        EXPECT_FALSE(elevator->GetCabin());
        // The request is dropped rather than queued, so the list is still empty after the update.
        elevator->RequestCall(0, 1, Record(false, 1));
        elevator->Update(1.0f);
        EXPECT_TRUE(elevator->GetRequests().empty());
        EXPECT_TRUE(answers.empty());
    }
}

// A character calls at floor 0 where the cabin stands, boards, rides to floor 2 past floor 1, and gets out.
TEST_F(TElevatorTest, CarriesAPassengerUpWithItsDoors)
{
    auto elevator = Make(2);
    auto ann = Person("Ann");
    int slot = -1;
    std::vector<int> states;
    elevator->RequestCall(5, 1, Record(false, 1));
    EXPECT_TRUE(elevator->GetRequests().empty()) << "a floor it does not have";
    // Runs inside Update. Boarding and asking for the ride from here means the request list grows
    // while a request is being answered, which the elevator has to allow.
    elevator->RequestCall(0, 1, [&](const std::shared_ptr<TElevator>& cabin, int floor) {
        EXPECT_EQ(cabin, elevator);
        EXPECT_EQ(floor, 0);
        slot = cabin->AddPassenger(ann, 1);
        cabin->RequestRide(2, 1, Record(true, 1));
    });
    elevator->Update(0.1f);
    EXPECT_EQ(slot, 0) << "answered at once, the doors stay open";
    EXPECT_EQ(elevator->GetState(), TElevator::kIdle);
    EXPECT_EQ(ann->GetParent(), elevator->GetSlots()[0].clip);
    // The placeholder's name joins the passenger's and the shaft's, and it sits at index 0, where
    // Ann was. Bob is used to reach the parent because Ann now hangs in the cabin.
    EXPECT_EQ(Person("Bob")->GetParent()->GetChild(0)->GetName(), "AnnElevatorShaft00") << "the placeholder";
    EXPECT_EQ(elevator->AddPassenger(ann, 1), -1) << "already aboard";
    // Ann took slot 0, so slot 1 is free and there is nobody to release.
    EXPECT_FALSE(elevator->ReleaseSlot(1, false)) << "a slot without passenger";

    auto door0 = elevator->GetFloors()[0].leftDoor;
    auto door1 = elevator->GetFloors()[1].leftDoor;
    // Notes a state only when it differs from the last one, which turns many steps into the plain
    // sequence compared below.
    ASSERT_TRUE(RunUntil(elevator, [&] {
        if (states.empty() || states.back() != elevator->GetState())
            states.push_back(elevator->GetState());
        return !answers.empty();
    }));
    // Floor 2 has no doors, yet kOpening still comes between the movement and idle.
    EXPECT_EQ(states, (std::vector<int>{TElevator::kIdle, TElevator::kClosing, TElevator::kMovingUp,
                                        TElevator::kOpening, TElevator::kIdle}));
    EXPECT_TRUE(door0->IsClosed());
    EXPECT_TRUE(door1->IsClosed()) << "floor 1 was passed";
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].floor, 2);
    EXPECT_EQ(elevator->GetCurrentFloorNumber(), 2);
    EXPECT_FLOAT_EQ(elevator->GetCabinY(), 200.0f);
    // Nothing moves Ann directly: her clip is a child of the slot and follows the cabin from 400
    // to 200.
    EXPECT_FLOAT_EQ(ann->GetWorldPosition().y, 200.0f) << "the passenger rode along";

    EXPECT_TRUE(elevator->ReleaseSlot(slot, false));
    EXPECT_EQ(ann->GetParent(), Person("Bob")->GetParent());
    EXPECT_EQ(ann->GetParent()->GetChild(0), ann) << "back in its place in the drawing order";
    EXPECT_EQ(ann->GetParent()->GetChildCount(), 3) << "the placeholder is gone";
    EXPECT_TRUE(elevator->HasFreeSlots(2));
}

// Two places and three callers of one kind at floor 1: all three are answered in order; the third finds the cabin
// full and calls again.
TEST_F(TElevatorTest, AFullCabinAnswersTheRestWhoCallAgain)
{
    auto elevator = Make(2);
    std::vector<std::string> events;
    // The function refers to itself by reference to renew a call, so it has to outlive the
    // requests. The name is captured by value, because the argument is gone by the time the
    // elevator answers.
    std::function<void(const std::string&)> call = [&](const std::string& who) {
        elevator->RequestCall(1, 1, [&, who](const std::shared_ptr<TElevator>& cabin, int floor) {
            const int slot = cabin->AddPassenger(Person(who), 1);
            events.push_back(who + (slot >= 0 ? " boards" : " calls again"));
            // The slot is copied into the ride's callback, since this variable ends with the
            // boarding callback, long before the passenger leaves.
            if (slot >= 0)
                cabin->RequestRide(2, 1, [&, slot, who](const std::shared_ptr<TElevator>& lift, int) {
                    events.push_back(who + " leaves");
                    lift->ReleaseSlot(slot, false);
                });
            else
                call(who);
            (void)floor;
        });
    };
    for (const char* who : {"Ann", "Bob", "Cid"})
        call(who);
    // Seven events are three boardings, one renewed call and three exits. Ann and Bob fill the
    // cabin and ride first, and Cid's new call brings it back to floor 1 once both have left.
    ASSERT_TRUE(RunUntil(elevator, [&] { return events.size() >= 7; }));
    EXPECT_EQ(events, (std::vector<std::string>{"Ann boards", "Bob boards", "Cid calls again", "Ann leaves",
                                                "Bob leaves", "Cid boards", "Cid leaves"}));
    EXPECT_EQ(elevator->GetCurrentFloorNumber(), 2);
}

TEST_F(TElevatorTest, ACabinMovingUpPassesACallerOfAnotherKind)
{
    auto elevator = Make(2);
    elevator->RequestCall(1, 7, Record(false, 7));
    elevator->RequestCall(2, 1, Record(false, 1));
    // Kind 1's call is not the front one: the cabin first serves kind 7 at floor 1, then goes on.
    ASSERT_TRUE(RunUntil(elevator, [&] { return answers.size() == 2; }));
    EXPECT_EQ(answers[0].kind, 7);
    EXPECT_EQ(answers[1].floor, 2);

    // Now the front is kind 1 at floor 2 while kind 7 waits on floor 1 on the way.
    answers.clear();
    // Back at floor 0 with a new level, so floor 1 lies on the way to the front request at floor
    // 2.
    auto low = Make(2);
    low->RequestCall(2, 1, Record(false, 1));
    low->RequestCall(1, 7, Record(false, 7));
    std::vector<int> openedAt;
    // Opening can last several steps, so a floor is added only when it differs from the last one
    // noted. A stop at floor 1 on the way up would put 1 first.
    ASSERT_TRUE(RunUntil(low, [&] {
        if (low->GetState() == TElevator::kOpening &&
            (openedAt.empty() || openedAt.back() != low->GetCurrentFloorNumber()))
            openedAt.push_back(low->GetCurrentFloorNumber());
        return answers.size() == 2;
    }));
    EXPECT_EQ(openedAt, (std::vector<int>{2, 1})) << "floor 1 only on the way back";
    EXPECT_EQ(answers[0].kind, 1);
}

// The cabin is full and the front request is a call: at the caller's floor there is nothing to open for. The
// cabin stops there, answers the caller (who calls again), and carries its passenger on.
TEST_F(TElevatorTest, AFullCabinAtACallersFloorNeverStalls)
{
    auto elevator = Make(1);
    const auto ann = Person("Ann");
    const auto bob = Person("Bob");
    // Ann takes the only slot without asking for a ride, which leaves Bob's call as the sole
    // request for a full cabin.
    ASSERT_EQ(elevator->AddPassenger(ann, 1), 0);
    int calls = 0;
    std::function<void()> call = [&] {
        elevator->RequestCall(2, 1, [&](const std::shared_ptr<TElevator>& cabin, int) {
            ++calls;
            // The limit on calls keeps the renewal from going on forever if a full cabin were to
            // answer over and over.
            if (cabin->AddPassenger(bob, 1) < 0 && calls < 3)
                call();
        });
    };
    call();
    ASSERT_TRUE(RunUntil(elevator, [&] { return calls == 1; }));
    EXPECT_EQ(elevator->GetCurrentFloorNumber(), 2);
    EXPECT_EQ(elevator->GetState(), TElevator::kIdle);

    // Ann's ride down now comes before the renewed call; after it Bob gets in at floor 2.
    elevator->RequestRide(0, 1, [&](const std::shared_ptr<TElevator>& cabin, int) { cabin->ReleaseSlot(0, false); });
    ASSERT_TRUE(RunUntil(elevator, [&] { return elevator->GetSlots()[0].occupant == bob; }));
    // One answer found no room and one boarded Bob. A third would mean that the renewed call was
    // answered while Ann was still aboard.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(ann->GetParent(), Person("Cid")->GetParent());
}

// Gives Depart public access so that a test can call it directly, outside the normal course of
// Update.
class DepartingElevator : public TElevator
{
public:
    using TElevator::Depart;
};

TEST_F(TElevatorTest, DepartingForTheFloorItStandsAtGoesIdle)
{
    LoadLevel(kRecord, Shaft(1));
    auto elevator = std::make_shared<DepartingElevator>();
    elevator->Init(elevator, "ElevatorShaft00", game);
    // Queued before Depart, so that the departure has a target and that target is the floor where
    // the cabin already stands. It has to end idle, and the next update then answers the call.
    elevator->RequestCall(0, 1, Record(false, 1));
    elevator->Depart();
    EXPECT_EQ(elevator->GetState(), TElevator::kIdle);
    elevator->Update(0.1f);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].floor, 0);
}

TEST_F(TElevatorTest, WithoutItsRecordItStandsStillAndSaysSoOnce)
{
    // The record is numbered 03 while the shaft's name gives index 0, so the lookup finds nothing.
    auto elevator = Make(2, R"(<struct name="Elevator03Cfg"/>)");
    elevator->RequestCall(2, 1, Record(false, 1));
    const auto door = elevator->GetFloors()[0].leftDoor;
    door->QueueClose({});
    // Five seconds would be enough with the usual speeds: one to close and two for the floors. The
    // missing answer is therefore no matter of time, and 50 updates must still log a single line.
    for (int i = 0; i < 50; ++i)
        elevator->Update(0.1f);
    EXPECT_EQ(elevator->GetState(), TElevator::kIdle);
    EXPECT_TRUE(door->IsOpen()) << "its doors do not move either";
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(Occurrences(LogText(), "no elevator record 0"), 1);
}

// Passengers that bear one name (a guest arriving again in endless mode bears its namesake's) each go back to
// their own place, also while a clip of that name stands at home.
TEST_F(TElevatorTest, PassengersOfOneNameEachGoBackToTheirPlace)
{
    auto elevator = Make(2);
    auto ann = Person("Ann");
    auto bob = Person("Bob");
    // With equal names both placeholders would be called "AnnElevatorShaft00", so a search by name
    // cannot tell whose place is whose.
    bob->SetName("Ann");
    const auto home = ann->GetParent();
    const int first = elevator->AddPassenger(ann, 1);
    const int second = elevator->AddPassenger(bob, 1);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    // Ann is released while both placeholders are still there, which is when a mix-up would put
    // her in Bob's place. The order of the children below would show it.
    EXPECT_TRUE(elevator->ReleaseSlot(first, false));
    EXPECT_TRUE(elevator->ReleaseSlot(second, false));
    EXPECT_EQ(ann->GetParent(), home);
    EXPECT_EQ(bob->GetParent(), home);
    EXPECT_EQ(home->GetChildCount(), 3) << "no placeholder is left";
    EXPECT_EQ(home->GetChild(0), ann);
    EXPECT_EQ(home->GetChild(1), bob);

    // One rides while the other, of its name, stays at home.
    const int alone = elevator->AddPassenger(ann, 1);
    ASSERT_GE(alone, 0);
    EXPECT_TRUE(elevator->ReleaseSlot(alone, false));
    EXPECT_EQ(ann->GetParent(), home);
    EXPECT_EQ(home->GetChild(0), ann);
    EXPECT_EQ(home->GetChildCount(), 3);
}

// Bad data: a door without its picture or marks is left out (its floor has no door), and a lift or door speed not
// above 0 gives way to the default; the calls are answered either way, and the log says so once.
TEST_F(TElevatorTest, DoorsThatCannotMoveAndSpeedsNotAboveZeroDoNotStallIt)
{
    struct Case
    {
        const char* record;
        // An empty string stands for a sound door on floor 1, so those rows vary nothing but the
        // speeds.
        const char* doorOfFloor1;
        const char* logged;
    } cases[] = {
        {kRecord, R"(<clip name="LeftDoor"><clip name="Open" transx="-20"/><clip name="Close"/></clip>)",
         "a door of floor Floor01 lacks its picture or its marks"},
        {kRecord, R"(<clip name="LeftDoor"><clip name="Image"/><clip name="Close"/></clip>)",
         "a door of floor Floor01 lacks its picture or its marks"},
        {R"(<struct name="Elevator00Cfg" LiftSpeed="0" DoorSpeed="20"/>)", "", "lift speed 0 is not above 0"},
        {R"(<struct name="Elevator00Cfg" LiftSpeed="-50" DoorSpeed="20"/>)", "", "lift speed -50 is not above 0"},
        {R"(<struct name="Elevator00Cfg" LiftSpeed="100" DoorSpeed="0"/>)", "", "door speed 0 is not above 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logged);
        answers.clear();
        // The first two cases log the same text, so each one counts what it adds rather than the
        // total.
        const int before = Occurrences(LogText(), c.logged);
        std::string shaft = "<clip name=\"ElevatorShaft00\"><clip name=\"Floor00\" transy=\"400\">" + Door("LeftDoor") +
                            "</clip><clip name=\"Floor01\" transy=\"300\">" +
                            (*c.doorOfFloor1 ? std::string(c.doorOfFloor1) : Door("LeftDoor")) +
                            "</clip><clip name=\"Elevator\"><clip name=\"Slot0\"/></clip></clip>";
        LoadLevel(c.record, shaft);
        auto elevator = std::make_shared<TElevator>();
        elevator->Init(elevator, "ElevatorShaft00", game);
        // Floor 1 is not where the cabin starts, so an answer needs both the doors and the lift to
        // get somewhere. With a speed of 0 or less taken as it stands, RunUntil would use up its
        // minute and return false.
        elevator->RequestCall(1, 1, Record(false, 1));
        EXPECT_TRUE(RunUntil(elevator, [&] { return !answers.empty(); }));
        EXPECT_EQ(Occurrences(LogText(), c.logged) - before, 1);
    }
}

} // namespace
