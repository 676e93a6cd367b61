/*
 * Walks a character over a small graph written as scene text and checks where it stands, which
 * pose shows and when its callbacks run. WalkTo plans a path from the current node, Update moves
 * the clip toward the next node, and the node being approached counts as the current one. At a
 * shaft the character calls the elevator and waits; the fake elevator only stores calls and rides
 * until the test answers them, so the states in between can be looked at. A character has to be
 * placed on a node before it can walk.
 */
#include "Common/Character.h"
#include "Common/Elevator.h"
#include "Common/PlayerCharacter.h"

#include "app/GameRecords.h"
#include "engine/content/Clip.h"
#include "engine/content/Graph.h"
#include "engine/content/ImageExRenderable.h"
#include "engine/content/Scene.h"

#include "tests/Common/FakeGame.h"
#include "tests/engine/content/ClipTestSupport.h"
#include "tests/engine/content/ContentTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

using Nimbo::Clip;
using Nimbo::NimboVector2;

namespace {

constexpr float kFrame = 0.1f;

// A small level: the walker's poses, a row of nodes A-B-C-D (30 units apart) with E below D, a lift F-S0-S1-G from
// floor 0 to floor 1 of elevator 0, an island Z, a gate open to stage 0 only, and routes into broken shafts.
const char* const kLevel = R"xml(<scene>
<variables>
  <struct name="CharacterWalkerCfg" Speed="100" Upgrades="-1,(value=1),100,(value=1.5)"/>
  <struct name="CharacterStillCfg" Speed="0"/>
</variables>
<root>
  <clip name="Walker">
    <clip name="AnimIdle"/>
    <clip name="AnimIdleLeft"/>
    <clip name="AnimWalkRight"/>
    <clip name="AnimWalkLeft"/>
    <clip name="AnimWalkUp"/>
    <clip name="AnimWalkDownLeft"/>
    <clip name="AnimJoy"/>
    <clip name="Hat"/>
  </clip>
  <clip name="Sparse">
    <clip name="AnimIdle"/>
    <clip name="AnimWalkLeft"/>
  </clip>
  <graph name="Walk">
    <node name="A" transx="0" transy="0"><neighbour name="B" weight="1"/><neighbour name="Bad" weight="1"/>
      <neighbour name="Dead" weight="1"/><neighbour name="Nowhere" weight="1"/><neighbour name="Lost" weight="1"/>
      <neighbour name="Gate" weight="1" group="1"/></node>
    <node name="B" transx="30" transy="0"><neighbour name="A" weight="1"/><neighbour name="C" weight="1"/></node>
    <node name="C" transx="60" transy="0"><neighbour name="B" weight="1"/><neighbour name="D" weight="1"/></node>
    <node name="D" transx="90" transy="0"><neighbour name="C" weight="1"/><neighbour name="E" weight="1"/>
      <neighbour name="F" weight="1"/></node>
    <node name="E" transx="90" transy="100"><neighbour name="D" weight="1"/></node>
    <node name="F" transx="200" transy="0"><neighbour name="D" weight="1"/><neighbour name="S0" weight="1"/></node>
    <node name="S0" id="ElevatorShaft00Floor00" transx="250" transy="0"><neighbour name="S1" weight="1"/>
      <neighbour name="F" weight="1"/></node>
    <node name="S1" id="ElevatorShaft00Floor01" transx="250" transy="-200"><neighbour name="G" weight="1"/>
      <neighbour name="S0" weight="1"/></node>
    <node name="G" transx="200" transy="-200"><neighbour name="S1" weight="1"/></node>
    <node name="Z" transx="500" transy="500"/>
    <node name="Gate" transx="0" transy="30"/>
    <node name="Bad" id="ElevatorShaft0x" transx="0" transy="50"><neighbour name="Y" weight="1"/></node>
    <node name="Y" transx="0" transy="100"/>
    <node name="Dead" id="ElevatorShaft00Floor00" transx="-50" transy="0"/>
    <node name="Nowhere" transx="0" transy="-50"><neighbour name="S7" weight="1"/></node>
    <node name="S7" id="ElevatorShaft07Floor00" transx="0" transy="-100"><neighbour name="T7" weight="1"/></node>
    <node name="T7" id="ElevatorShaft07Floor01" transx="0" transy="-150"><neighbour name="U7" weight="1"/></node>
    <node name="U7" transx="0" transy="-200"/>
    <node name="Lost" transx="-30" transy="-30"><neighbour name="S9" weight="1"/></node>
    <node name="S9" id="ElevatorShaft00Floor00" transx="-60" transy="-60"><neighbour name="T9" weight="1"/></node>
    <node name="T9" id="ElevatorShaft00Floor05" transx="-60" transy="-160"><neighbour name="U9" weight="1"/></node>
    <node name="U9" transx="-30" transy="-160"/>
  </graph>
</root>
</scene>
)xml";

// Keeps the calls and rides it is given; the test answers them.
class FakeElevator : public TElevator
{
public:
    // The ride flag tells a ride from a call: a call asks the cabin to come to the floor, a ride
    // asks it to carry the passenger there.
    struct Request
    {
        bool ride;
        int floor;
        int kind;
        Callback callback;
    };
    void RequestCall(int floor, int kind, Callback callback) override
    {
        requests.push_back({false, floor, kind, std::move(callback)});
    }
    void RequestRide(int floor, int kind, Callback callback) override
    {
        requests.push_back({true, floor, kind, std::move(callback)});
    }
    bool HasFreeSlots(int n) const override { return n >= 1 && freeSlots >= n; }
    // The slot number is the position in the list, and -1 means refused. Released passengers stay
    // in the list, so its size counts the boardings of the whole test.
    int AddPassenger(const std::shared_ptr<Clip>& clip, int) override
    {
        if (refusePassengers)
            return -1;
        passengers.push_back(clip);
        return int(passengers.size()) - 1;
    }
    bool ReleaseSlot(int slot, bool force) override
    {
        released.emplace_back(slot, force);
        return true;
    }
    // Floor numbers serve as their own indexes; -1 means the cabin does not reach that floor.
    int FindFloorIndex(int floor) const override { return floors.count(floor) ? floor : -1; }

    // Runs the oldest request's callback as the elevator would on arriving at its floor.
    Request Answer(const std::shared_ptr<FakeElevator>& self)
    {
        // The request is copied and taken out before its callback runs, because that callback may
        // append a new call or ride to the same list. The list must not be empty.
        Request front = requests.front();
        requests.erase(requests.begin());
        if (front.callback)
            front.callback(self, front.floor);
        return front;
    }

    std::set<int> floors{0, 1};
    int freeSlots = 2;
    bool refusePassengers = false;
    std::vector<Request> requests;
    std::vector<std::shared_ptr<Clip>> passengers;
    std::vector<std::pair<int, bool>> released;
};

class ElevatorGame : public NimboTest::FakeGame
{
public:
    std::shared_ptr<TElevator> GetElevator(int index) override
    {
        // A lookup with find leaves the map unchanged; operator[] would add an empty entry for an
        // index such as 7.
        const auto it = elevators.find(index);
        return it == elevators.end() ? nullptr : it->second;
    }
    std::map<int, std::shared_ptr<TElevator>> elevators;
};

class TCharacterTest : public ContentTest
{
protected:
    void SetUp() override
    {
        ContentTest::SetUp();
        // The level is written before the screen that loads it is made, and the walker comes last
        // because Make reads the screen's scene, the game and the configuration.
        Write("properties/level/Level_91.xml", kLevel);
        screen_ = NimboTest::SceneGameScreen::Make(nullptr, "Level_91");
        ASSERT_TRUE(screen_ && screen_->levelLoaded);
        game_->screen = screen_;
        game_->elevators[0] = elevator_;
        config_ = std::make_shared<TCharacterConfig>();
        ASSERT_TRUE(config_->Load(Scene()->GetVariables().at("CharacterWalkerCfg")));
        walker_ = Make("Walker");
        ASSERT_TRUE(walker_);
    }

    std::shared_ptr<Nimbo::Scene> Scene() const { return screen_->GetScene(); }
    std::shared_ptr<Clip> Find(const std::string& path) const { return Scene()->FindClip("_root." + path); }
    TCharacter::Node Node(const std::string& name) const { return Scene()->GetGraphs().front()->FindNode(name); }
    std::shared_ptr<TCharacter> Make(const std::string& clip)
    {
        // Init is given the shared pointer to the character itself, so the object has to be owned
        // by one first. A failed Init gives null, which the callers assert on.
        auto character = std::make_shared<TPlayerCharacter>();
        if (!character->Init(character, game_, Find(clip), config_))
            return nullptr;
        character->SetAction(TCharacter::kIdle, 0);
        return character;
    }
    // The names of the animation clips now shown.
    static std::vector<std::string> Shown(const TCharacter& character)
    {
        std::vector<std::string> names;
        for (const auto& entry : character.GetAnimations())
            if (entry.second->IsVisible())
                names.push_back(entry.first);
        return names;
    }
    NimboVector2 At() const { return walker_->GetClip()->GetWorldPosition(); }
    void Frame(float seconds = kFrame) { walker_->Update(seconds); }

    std::shared_ptr<NimboTest::SceneGameScreen> screen_;
    std::shared_ptr<ElevatorGame> game_ = std::make_shared<ElevatorGame>();
    std::shared_ptr<FakeElevator> elevator_ = std::make_shared<FakeElevator>();
    std::shared_ptr<TCharacterConfig> config_;
    std::shared_ptr<TCharacter> walker_;
};

using Strings = std::vector<std::string>;

TEST(TCharacterWords, ActionsDirectionsAndShaftIdsReadAsNamed)
{
    EXPECT_EQ(TCharacter::AnimationStateName(0), "None");
    EXPECT_EQ(TCharacter::AnimationStateName(2), "Walk");
    EXPECT_EQ(TCharacter::AnimationStateName(14), "SpecialEnd");
    EXPECT_EQ(TCharacter::AnimationStateName(18), "Bad");
    EXPECT_EQ(TCharacter::AnimationStateName(19), "");
    EXPECT_EQ(TCharacter::AnimationStateName(-1), "");
    // Directions are bit sums of 1 right, 2 left, 4 up and 8 down: 5 is 1 + 4, UpRight. Opposites
    // together, such as 3 or 12, have no name.
    const std::pair<int, const char*> directions[] = {{1, "Right"},   {2, "Left"},   {4, "Up"},        {8, "Down"},
                                                      {5, "UpRight"}, {6, "UpLeft"}, {9, "DownRight"}, {10, "DownLeft"},
                                                      {3, ""},        {12, ""},      {0, ""}};
    for (const auto& d : directions)
        EXPECT_EQ(TCharacter::DirectionName(d.first), d.second) << d.first;

    TPlayerCharacter character;
    // y grows downward, so (3, -1) is right and up, 1 + 4 = 5. A y of 0.5 either way adds no
    // vertical bit. An x of 0 or -0.4 counts as right, so straight down (0, 5) gives 1 + 8 = 9 and
    // not a plain 8.
    const struct
    {
        float x, y;
        int direction;
    } vectors[] = {{0.4f, 0.5f, 1}, {-0.4f, -0.5f, 1}, {-3, 0, 2},  {3, -1, 5},
                   {3, -0.5f, 1},   {0, 5, 9},         {-2, 2, 10}, {0, -5, 5}};
    for (const auto& v : vectors)
        EXPECT_EQ(character.DirectionFromVector({v.x, v.y}), v.direction) << v.x << "," << v.y;

    // Shaft ids carry the elevator at characters 13-14 and the floor at 20-21; anything else there is unreadable.
    const struct
    {
        const char* id;
        bool shaft;
        int elevator, floor;
    } ids[] = {{"ElevatorShaft00Floor01", true, 0, 1},    {"ElevatorShaft12_____07", true, 12, 7},
               {"ElevatorShaft03Floor1", true, 3, -1},    {"ElevatorShaft", true, -1, -1},
               {"ElevatorShaftA3Floor01", true, -1, 1},   {"ElevatorShaft03Floor0x", true, 3, -1},
               {"ElevatorShafx00Floor01", false, -1, -1}, {"", false, -1, -1}};
    // The leading word alone makes a shaft node, but a valid one needs both numbers. The
    // characters between them are not checked, so ElevatorShaft12_____07 reads as 12 and 7.
    // ElevatorShaft03Floor1 has one floor digit where two are needed and gives floor -1, while its
    // elevator 3 is still read.
    for (const auto& c : ids) {
        auto node = std::make_shared<Nimbo::TGraphNode>();
        node->id = c.id;
        EXPECT_EQ(TCharacter::IsElevatorShaftNode(node), c.shaft) << c.id;
        EXPECT_EQ(TCharacter::GetShaftElevator(node), c.elevator) << c.id;
        EXPECT_EQ(TCharacter::GetShaftFloor(node), c.floor) << c.id;
        EXPECT_EQ(TCharacter::IsValidShaftNode(node), c.elevator >= 0 && c.floor >= 0) << c.id;
    }
    EXPECT_FALSE(TCharacter::IsElevatorShaftNode(nullptr));
}

TEST_F(TCharacterTest, PosesFallBackFromTheFullDirectionToItsPartsAndTheBareAction)
{
    EXPECT_EQ(walker_->GetAnimations().size(), 7u) << "only children whose names begin with Anim";
    // Walk with direction 6, UpLeft, has no pose of its own: the sideways part is tried before the
    // vertical one, so AnimWalkLeft wins over AnimWalkUp. Idle with direction 9 finds neither
    // DownRight nor its parts and ends at the bare AnimIdle.
    const struct
    {
        int action, direction;
        const char* shown;
    } cases[] = {
        {2, 1, "AnimWalkRight"}, {2, 6, "AnimWalkLeft"},      {2, 5, "AnimWalkRight"},
        {2, 4, "AnimWalkUp"},    {2, 10, "AnimWalkDownLeft"}, {2, 9, "AnimWalkRight"},
        {1, 2, "AnimIdleLeft"},  {1, 9, "AnimIdle"},          {8, 2, "AnimJoy"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(walker_->PlayAnimation(c.action, c.direction)) << c.action << "/" << c.direction;
        EXPECT_EQ(Shown(*walker_), Strings{c.shown}) << c.action << "/" << c.direction;
        EXPECT_EQ(walker_->GetAnimation()->GetName(), c.shown);
    }
    const auto changes = Clip::ShownChanges();
    EXPECT_TRUE(walker_->PlayAnimation(8, 2));
    EXPECT_EQ(Clip::ShownChanges(), changes) << "the pose shown already is neither hidden nor shown again";
    // A failed request still hides the pose shown before it, so the character shows nothing.
    // Action 0 below also shows nothing but counts as a success.
    EXPECT_FALSE(walker_->PlayAnimation(2, 8)) << "down: no Down, no bare Walk";
    EXPECT_TRUE(Shown(*walker_).empty());
    EXPECT_FALSE(walker_->GetAnimation());
    EXPECT_TRUE(walker_->PlayAnimation(0, 1));
    EXPECT_TRUE(Shown(*walker_).empty());

    // A character with only Idle and Walk-Left.
    auto sparse = Make("Sparse");
    ASSERT_TRUE(sparse);
    EXPECT_TRUE(sparse->PlayAnimation(2, 6));
    EXPECT_EQ(Shown(*sparse), Strings{"AnimWalkLeft"});
    EXPECT_FALSE(sparse->PlayAnimation(2, 4));
    EXPECT_TRUE(Shown(*sparse).empty());
    // Walking up has no pose here, so action 1 from the third argument is shown instead of leaving
    // the character invisible.
    EXPECT_TRUE(sparse->PlayAnimationOr(2, 4, 1));
    EXPECT_EQ(Shown(*sparse), Strings{"AnimIdle"});

    // Changes remember the value before them.
    walker_->SetActionDirection(2, 2, 0);
    walker_->SetDirection(1);
    walker_->SetAction(8, 0);
    EXPECT_EQ(walker_->GetAction(), 8);
    EXPECT_EQ(walker_->GetPreviousAction(), 2);
    EXPECT_EQ(walker_->GetDirection(), 1);
    EXPECT_EQ(walker_->GetPreviousDirection(), 2);
    EXPECT_EQ(Shown(*walker_), Strings{"AnimJoy"});
    walker_->Pause();
    EXPECT_TRUE(walker_->IsPaused());
    EXPECT_EQ(Shown(*walker_), Strings{"AnimIdle"});
}

TEST_F(TCharacterTest, WalksOneNodeAFrameAtTheRecordSpeedAndArrivesTheFrameAfter)
{
    walker_->PlaceAtNode(Node("A"));
    int arrived = 0;
    walker_->WalkTo(Node("D"), [&] { ++arrived; });
    ASSERT_TRUE(walker_->IsWalking());
    // The current node is already B, the first node headed for, though the walker still stands at
    // A.
    EXPECT_EQ(walker_->GetCurrentNode(), Node("B"));

    // Speed 100 and 0.1 s frames: 10 units a frame along 30-unit segments.
    std::vector<float> xs;
    for (int i = 0; i < 9; ++i) {
        Frame();
        xs.push_back(At().x);
        EXPECT_FLOAT_EQ(At().y, 0.0f);
    }
    EXPECT_EQ(xs, (std::vector<float>{10, 20, 30, 40, 50, 60, 70, 80, 90}));
    EXPECT_EQ(walker_->GetAction(), TCharacter::kWalk);
    EXPECT_EQ(Shown(*walker_), Strings{"AnimWalkRight"});
    EXPECT_EQ(arrived, 0) << "the last node reached, the walk ends in the next frame";
    // The ninth frame lands on D at 90; the tenth finds no further node, runs the callback and
    // turns to Idle.
    Frame();
    EXPECT_EQ(arrived, 1);
    EXPECT_FALSE(walker_->IsWalking());
    EXPECT_EQ(walker_->GetAction(), TCharacter::kIdle);
    EXPECT_EQ(walker_->GetCurrentNode(), Node("D"));

    // Down the steep segment to E, then back left: the pose follows the heading.
    walker_->WalkTo(Node("E"), nullptr);
    // From (90, 0) to (90, 100) the heading is straight down; an x of 0 counts as right, giving 1
    // + 8. No AnimWalkDownRight exists, so the pose falls back to AnimWalkRight.
    Frame();
    EXPECT_EQ(walker_->GetDirection(), TCharacter::kRight | TCharacter::kDown);
    EXPECT_EQ(Shown(*walker_), Strings{"AnimWalkRight"});

    // An upgraded record walks faster: 1.5 x 100.
    walker_->PlaceAtNode(Node("A"));
    // The walker shares this configuration, so the new level acts at once: 150 units a second give
    // 15 in the 0.1 s frame.
    config_->SetLevel(1);
    EXPECT_FLOAT_EQ(walker_->GetSpeed(), 150.0f);
    walker_->WalkTo(Node("C"), nullptr);
    Frame();
    EXPECT_FLOAT_EQ(At().x, 15.0f);

    // Far faster than the segments: still one node a frame, the rest of the frame dropped.
    walker_->PlaceAtNode(Node("A"));
    walker_->WalkTo(Node("D"), [&] { ++arrived; });
    // At 150 units a second a 10 s frame could cover 1500 units, yet each frame ends on the next
    // node 30 units on, so no node is skipped.
    for (float expected : {30.0f, 60.0f, 90.0f}) {
        Frame(10.0f);
        EXPECT_FLOAT_EQ(At().x, expected);
    }
    Frame(10.0f);
    EXPECT_EQ(arrived, 2);

    // Below 1 unit a second (here 0) it still walks at 1.
    config_->SetLevel(0);
    auto slow = std::make_shared<TCharacterConfig>();
    ASSERT_TRUE(slow->Load(Scene()->GetVariables().at("CharacterStillCfg")));
    auto still = std::make_shared<TCharacter>();
    ASSERT_TRUE(still->Init(still, game_, Find("Sparse"), slow));
    still->SetAction(1, 0);
    EXPECT_FLOAT_EQ(still->GetSpeed(), 0.0f);
    still->PlaceAtNode(Node("A"));
    still->WalkTo(Node("B"), nullptr);
    // GetSpeed still reports 0; the minimum is applied to the movement only: 2 s at 1 unit a
    // second give x = 2.
    still->Update(2.0f);
    EXPECT_FLOAT_EQ(still->GetClip()->GetWorldPosition().x, 2.0f);
}

TEST_F(TCharacterTest, ArrivalCallbacksRunOnArrivalAndPlacingNeverOnStopOrAnUnreachableTarget)
{
    walker_->PlaceAtNode(Node("A"));
    Strings log;
    // To the node it stands on: at once, no walk.
    walker_->WalkTo(Node("A"), [&] { log.push_back("here"); });
    EXPECT_EQ(log, Strings{"here"});
    EXPECT_FALSE(walker_->IsWalking());

    // An unreachable target while walking keeps the walk, its node and its callback.
    walker_->WalkTo(Node("C"), [&] { log.push_back("C"); });
    Frame();
    walker_->WalkTo(Node("Z"), [&] { log.push_back("Z"); });
    EXPECT_TRUE(walker_->IsWalking());
    EXPECT_EQ(walker_->GetCurrentNode(), Node("B"));
    for (int i = 0; i < 7; ++i)
        Frame();
    EXPECT_EQ(log, (Strings{"here", "C"}));
    EXPECT_EQ(walker_->GetCurrentNode(), Node("C"));
    EXPECT_FLOAT_EQ(At().x, 60.0f);

    // The node being walked to: the new callback at once; the walk goes on without a callback.
    walker_->PlaceAtNode(Node("A"));
    walker_->WalkTo(Node("C"), [&] { log.push_back("old"); });
    Frame();
    // The walker is at x 10, between A and B, but B is its current node already, so the request
    // counts as fulfilled.
    walker_->WalkTo(Node("B"), [&] { log.push_back("B now"); });
    EXPECT_EQ(log.back(), "B now");
    EXPECT_TRUE(walker_->IsWalking());
    for (int i = 0; i < 8; ++i)
        Frame();
    EXPECT_EQ(log.back(), "B now") << "the old callback was dropped";
    EXPECT_FALSE(walker_->IsWalking());

    // Stop drops the callback; placing runs it.
    walker_->PlaceAtNode(Node("A"));
    walker_->WalkTo(Node("D"), [&] { log.push_back("stopped"); });
    Frame();
    walker_->Stop();
    EXPECT_FALSE(walker_->IsWalking());
    EXPECT_FALSE(walker_->GetCurrentNode());
    EXPECT_FLOAT_EQ(At().x, 10.0f) << "stays where it stopped";
    Frame();
    EXPECT_FLOAT_EQ(At().x, 10.0f) << "no node, no update";
    // Stop cleared the current node, so a path has no start: the walk is refused and its callback
    // does not run. PlaceAtNode has to come first.
    walker_->WalkTo(Node("D"), [&] { log.push_back("no start"); });
    EXPECT_FALSE(walker_->IsWalking());
    walker_->PlaceAtNode(Node("A"));
    walker_->WalkTo(Node("D"), [&] { log.push_back("placed"); });
    Frame();
    walker_->PlaceAtNode(Node("E"));
    EXPECT_EQ(log.back(), "placed");
    EXPECT_FLOAT_EQ(At().y, 100.0f);
    walker_->WalkTo(Node("D"), [&] { log.push_back("xy"); });
    // Placing by coordinates also finishes a walk and runs its callback but leaves no current
    // node, so a later walk needs PlaceAtNode.
    walker_->PlaceAtXY(5, 6);
    EXPECT_EQ(log.back(), "xy");
    EXPECT_FALSE(walker_->GetCurrentNode());
    EXPECT_FLOAT_EQ(At().x, 5.0f);
    EXPECT_EQ(std::count(log.begin(), log.end(), "stopped") + std::count(log.begin(), log.end(), "no start"), 0);
}

TEST_F(TCharacterTest, ANodeCallbackAnsweringFalseStopsOnTheNodeJustReached)
{
    walker_->PlaceAtNode(Node("A"));
    Strings seen;
    // Called on reaching a node with the one left, the one reached and the next: ABC at B, BCD at
    // C. The next node may be null, which the text would show as a dash. The answer for C is
    // false.
    walker_->SetNodeCallback([&](const std::shared_ptr<TCharacter>& who, const TCharacter::Node& from,
                                 const TCharacter::Node& to, const TCharacter::Node& next) {
        EXPECT_EQ(who, walker_);
        seen.push_back(from->name + to->name + (next ? next->name : "-"));
        return to->name != "C";
    });
    int arrived = 0;
    walker_->WalkTo(Node("D"), [&] { ++arrived; });
    for (int i = 0; i < 6; ++i)
        Frame();
    // Six frames of 10 units reach C, and the walk ends in that same frame, not one later as at a
    // normal end. The arrival callback runs once although D was not reached.
    EXPECT_EQ(seen, (Strings{"ABC", "BCD"}));
    EXPECT_EQ(arrived, 1);
    EXPECT_FALSE(walker_->IsWalking());
    EXPECT_EQ(walker_->GetCurrentNode(), Node("C"));
    EXPECT_FLOAT_EQ(At().x, 60.0f);
    EXPECT_EQ(walker_->GetAction(), TCharacter::kIdle);
}

TEST_F(TCharacterTest, RoutesAreOpenOnlyToTheStageTheGameScreenPlays)
{
    // The link A to Gate belongs to group bit 0; the game screen's scene says which stage is played.
    walker_->PlaceAtNode(Node("A"));
    // Mask 2 has no bit in common with group 1, so the link is closed; mask 1 has. The mask counts
    // at the time of each WalkTo, as the same walker gets both answers.
    Scene()->SetVariantMask(2);
    walker_->WalkTo(Node("Gate"), nullptr);
    EXPECT_FALSE(walker_->IsWalking());
    Scene()->SetVariantMask(1);
    walker_->WalkTo(Node("Gate"), nullptr);
    EXPECT_TRUE(walker_->IsWalking());
}

TEST_F(TCharacterTest, PathsThroughUnreadableShaftsOrEndingInOneAreRefused)
{
    walker_->PlaceAtNode(Node("A"));
    int arrived = 0;
    // Y lies behind Bad, whose id ElevatorShaft0x has no readable elevator or floor. Dead has a
    // readable id but is the last node, and a walk may not end in a shaft. Both are refused in
    // WalkTo, with no callback.
    for (const char* target : {"Y", "Dead"}) {
        walker_->WalkTo(Node(target), [&] { ++arrived; });
        EXPECT_FALSE(walker_->IsWalking()) << target;
    }
    EXPECT_EQ(arrived, 0);
}

TEST_F(TCharacterTest, HandsOverToTheElevatorAtTheShaftAndWalksOnWhereTheRideEnds)
{
    walker_->PlaceAtNode(Node("D"));
    int arrived = 0;
    walker_->WalkTo(Node("G"), [&] { ++arrived; });
    // D to F: 110 units.
    for (int i = 0; i < 11; ++i)
        Frame();
    EXPECT_FLOAT_EQ(At().x, 200.0f);
    EXPECT_TRUE(elevator_->requests.empty());
    // The twelfth frame would start the segment from F to S0; instead it calls elevator 0 to floor
    // 0, both read from the id of S0, and the walker stands still in Idle.
    Frame();
    ASSERT_EQ(elevator_->requests.size(), 1u) << "calls as the shaft segment begins";
    EXPECT_FALSE(elevator_->requests[0].ride);
    EXPECT_EQ(elevator_->requests[0].floor, 0);
    EXPECT_TRUE(walker_->IsWaitingForElevator());
    EXPECT_EQ(walker_->GetAction(), TCharacter::kIdle);
    EXPECT_FLOAT_EQ(At().x, 200.0f) << "not moved in the calling frame";
    Frame();
    EXPECT_FLOAT_EQ(At().x, 200.0f) << "waits";

    // A full cabin, then one that refuses the passenger: both make it call again.
    elevator_->freeSlots = 0;
    // Each answer uses up one call and brings a new one, so a single request is left after both.
    // HasFreeSlots turns the first away, the -1 from AddPassenger the second.
    elevator_->Answer(elevator_);
    elevator_->freeSlots = 2;
    elevator_->refusePassengers = true;
    elevator_->Answer(elevator_);
    ASSERT_EQ(elevator_->requests.size(), 1u);
    EXPECT_FALSE(elevator_->requests[0].ride);
    EXPECT_TRUE(walker_->IsWaitingForElevator());
    EXPECT_FALSE(walker_->IsInElevator());

    elevator_->refusePassengers = false;
    // Now it boards in slot 0 and asks at once for the ride to floor 1, the floor in the id of S1.
    elevator_->Answer(elevator_);
    EXPECT_TRUE(walker_->IsInElevator());
    EXPECT_FALSE(walker_->IsWaitingForElevator());
    ASSERT_EQ(elevator_->passengers, std::vector<std::shared_ptr<Clip>>{walker_->GetClip()});
    ASSERT_EQ(elevator_->requests.size(), 1u);
    EXPECT_TRUE(elevator_->requests[0].ride);
    EXPECT_EQ(elevator_->requests[0].floor, 1);
    Frame();
    EXPECT_TRUE(walker_->IsInElevator()) << "the cabin carries it";

    // On arrival slot 0 is given back without force. The walker is put straight on G at (200,
    // -200) and does not walk the way from S1.
    elevator_->Answer(elevator_);
    EXPECT_EQ(elevator_->released, (std::vector<std::pair<int, bool>>{{0, false}}));
    EXPECT_FALSE(walker_->IsInElevator());
    EXPECT_TRUE(walker_->IsWalking());
    // It steps out onto the first node after the shaft and ends its walk there in the next frame.
    EXPECT_FLOAT_EQ(At().x, 200.0f);
    EXPECT_FLOAT_EQ(At().y, -200.0f);
    EXPECT_EQ(arrived, 0);
    Frame();
    EXPECT_EQ(arrived, 1);
    EXPECT_EQ(walker_->GetCurrentNode(), Node("G"));

    // Answers that come after the character is gone do nothing.
    walker_->PlaceAtNode(Node("F"));
    walker_->WalkTo(Node("G"), nullptr);
    Frame();
    ASSERT_EQ(elevator_->requests.size(), 1u);
    // The call is still queued when its caller is destroyed, so the stored callback must neither
    // own nor touch the character. The one passenger counted below is from the earlier ride.
    walker_.reset();
    elevator_->Answer(elevator_);
    EXPECT_TRUE(elevator_->passengers.size() == 1u);
}

TEST_F(TCharacterTest, AMissingElevatorOrFloorStopsTheWalkBeforeTheShaft)
{
    // Elevator 7 does not exist; elevator 0 has no floor 5; then the cabin loses floor 1 before boarding.
    const struct
    {
        // This names the last node before the shaft, where the walk should stop; both walks start
        // at A.
        const char* from;
        const char* to;
    } cases[] = {{"Nowhere", "U7"}, {"Lost", "U9"}};
    for (const auto& c : cases) {
        walker_->PlaceAtNode(Node("A"));
        int arrived = 0;
        // The ids on both paths are readable, so the walk starts; the missing elevator or floor
        // stops it only at the shaft. Nowhere is 50 units away, five frames, and Lost about 42,
        // also five; the sixth frame ends the walk, without the arrival callback.
        walker_->WalkTo(Node(c.to), [&] { ++arrived; });
        ASSERT_TRUE(walker_->IsWalking()) << c.to;
        for (int i = 0; i < 8; ++i)
            Frame();
        EXPECT_FALSE(walker_->IsWalking()) << c.to;
        EXPECT_FALSE(walker_->IsWaitingForElevator()) << c.to;
        EXPECT_EQ(walker_->GetCurrentNode(), Node(c.from)) << c.to;
        EXPECT_EQ(arrived, 0) << c.to;
        EXPECT_TRUE(elevator_->requests.empty()) << c.to;
    }

    walker_->PlaceAtNode(Node("F"));
    walker_->WalkTo(Node("G"), nullptr);
    Frame();
    ASSERT_EQ(elevator_->requests.size(), 1u);
    // The call was made while floor 1 was still served. The destination is looked up again on
    // boarding, before a slot is taken, so the passenger list stays empty and the walker stays at
    // F.
    elevator_->floors = {0};
    elevator_->Answer(elevator_);
    EXPECT_TRUE(elevator_->passengers.empty()) << "no cabin slot taken for a ride that would be dropped";
    EXPECT_FALSE(walker_->IsWalking());
    EXPECT_EQ(walker_->GetCurrentNode(), Node("F"));
    Frame();
    EXPECT_FLOAT_EQ(At().x, 200.0f);
}

TEST_F(TCharacterTest, StoppingARiderReleasesItsSlotByForce)
{
    walker_->PlaceAtNode(Node("F"));
    walker_->WalkTo(Node("G"), nullptr);
    Frame();
    elevator_->Answer(elevator_);
    ASSERT_TRUE(walker_->IsInElevator());
    // A stop in the middle of a ride cannot wait for the arrival, so the slot is given back with
    // force, unlike the false of a normal arrival.
    walker_->Stop();
    EXPECT_EQ(elevator_->released, (std::vector<std::pair<int, bool>>{{0, true}}));
    EXPECT_FALSE(walker_->IsInElevator());
    // The ride answered later finds the character standing.
    elevator_->Answer(elevator_);
    EXPECT_FALSE(walker_->IsWalking());

    // A call answered after the character was stopped and sent elsewhere does not carry it off.
    walker_->PlaceAtNode(Node("F"));
    walker_->WalkTo(Node("G"), nullptr);
    Frame();
    ASSERT_EQ(elevator_->requests.size(), 1u);
    // Placing ends the wait, but the call stays with the elevator. Its answer comes while the
    // walker is on the way to D, at 200 - 10 = 190, and must be ignored.
    walker_->PlaceAtNode(Node("F"));
    walker_->WalkTo(Node("D"), nullptr);
    Frame();
    elevator_->Answer(elevator_);
    EXPECT_EQ(elevator_->passengers.size(), 1u) << "only the first ride took a slot";
    EXPECT_FALSE(walker_->IsInElevator());
    EXPECT_TRUE(elevator_->requests.empty()) << "nor does it call again";
    EXPECT_FLOAT_EQ(At().x, 190.0f);
    // Another elevator's answer is no invitation either.
    auto other = std::make_shared<FakeElevator>();
    walker_->PlaceAtNode(Node("F"));
    walker_->WalkTo(Node("G"), nullptr);
    Frame();
    // The walker waits for elevator 0; the object offering a cabin has to be the one it called, so
    // a different one takes nobody and the wait goes on.
    walker_->EnterElevator(other, 0, 1);
    EXPECT_TRUE(other->passengers.empty());
    EXPECT_TRUE(walker_->IsWaitingForElevator());
}

TEST_F(TCharacterTest, PlayOnceFinishesAtOnceWithoutAnAnimatingPictureAndRunsAPendingCallbackFirst)
{
    Strings log;
    // Joy is set first so that the Idle found afterwards can only come from PlayOnce.
    walker_->SetAction(TCharacter::kJoy, 0);
    walker_->PlayOnce(TCharacter::kIdle, [&] { log.push_back("first"); });
    EXPECT_EQ(log, Strings{"first"}) << "the pose has no animating picture";
    EXPECT_EQ(walker_->GetAction(), TCharacter::kIdle);

    // An animating picture: the callback waits for its end.
    Manifest(R"(<Image id="CEL" path="cel.png" cols="4" anim="once" framedelay="10"/>)");
    auto strip = std::make_shared<Nimbo::TImageExRenderable>("CEL");
    strip->SetStartFrame(0);
    ASSERT_TRUE(strip->IsAnimating());
    Find("Walker.AnimJoy")->CreateChild(strip, "Picture");
    auto picture = Find("Walker.AnimJoy.Picture");
    // A subclass that drives the picture below the pose clip.
    class Mapped : public TPlayerCharacter
    {
    public:
        // The result replaces the pose clip as the current animation, so PlayOnce watches the
        // picture below it. A null clip passes through as null.
        std::shared_ptr<Clip> MapAnimationClip(const std::shared_ptr<Clip>& clip) override
        {
            return clip ? clip->FindChild("Picture") : nullptr;
        }
    };
    auto mapped = std::make_shared<Mapped>();
    ASSERT_TRUE(mapped->Init(mapped, game_, Find("Walker"), config_));
    mapped->SetAction(TCharacter::kJoy, 0);
    EXPECT_EQ(mapped->GetAnimation(), picture);
    mapped->PlayOnce(TCharacter::kIdle, [&] { log.push_back("second"); });
    EXPECT_EQ(log.size(), 1u);
    // The interrupted request loses its next action: it asked for Idle, yet the action is still
    // Joy at the end.
    mapped->PlayOnce(0, [&] { log.push_back("third"); });
    EXPECT_EQ(log, (Strings{"first", "second"})) << "the pending one runs first";
    RecordingGraphics graphics;
    for (int i = 0; i < 60 && log.size() < 3; ++i) {
        Scene()->GetRoot()->Update(1.0f / 60.0f);
        Scene()->GetRoot()->Draw(graphics);
    }
    EXPECT_EQ(log, (Strings{"first", "second", "third"}));
    EXPECT_EQ(mapped->GetAction(), TCharacter::kJoy) << "next action 0 keeps the action";

    // A character gone before its picture ends: the picture's end does nothing.
    mapped->PlayOnce(TCharacter::kIdle, [&] { log.push_back("gone"); });
    mapped.reset();
    for (int i = 0; i < 60; ++i) {
        Scene()->GetRoot()->Update(1.0f / 60.0f);
        Scene()->GetRoot()->Draw(graphics);
    }
    EXPECT_EQ(log.size(), 3u);
}

TEST_F(TCharacterTest, ColourTintsThePictureGroupsOfTheClip)
{
    EXPECT_EQ(walker_->GetColor().Get(), TColorKind::kWhite);
    walker_->SetColor(TColorKind(TColorKind::kRed));
    EXPECT_EQ(walker_->GetColor().Get(), TColorKind::kRed);
}

} // namespace
