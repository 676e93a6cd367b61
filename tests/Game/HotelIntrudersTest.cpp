// The granny and the huckster in a small hotel run headless: the level builds them from the "Characters" clip and
// their records, and the tests drive their frames with chosen times left in the shift.
#include "Common/HotelItem.h"
#include "Game/HotelCat.h"
#include "Game/HotelGame.h"
#include "Game/HotelGranny.h"
#include "Game/HotelHuckster.h"
#include "Game/HotelImpl.h"
#include "Game/HotelRoom.h"
#include "Game/HotelTrap.h"
#include "engine/content/Clip.h"
#include "engine/content/Graph.h"
#include "engine/content/Scene.h"
#include "engine/core/CommandManager.h"
#include "app/HotelConfig.h"

#include "tests/Common/HeadlessLevelSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using Murkwell::THeadlessOptions;

// Two floors joined by a stair link: room 1 on floor 00, rooms 2 and 3 on floor 01 with the trap place between
// them and an "Offscreen" node at each end of floor 01. The huckster comes in at the floor-00 entrance.
const char* const kVariables = R"x(
    <struct name="Level00Cfg" Time="60" GoalPoints="100" ExpertPoints="200" Customers="0,ClientBat"/>
    <struct name="CharacterPlayerCfg" Speed="100"/>
    <struct name="GrannyCfg" Floor="1" MinTime="1" MaxTime="1" Speed="300"/>
    <struct name="HucksterCfg" Trap="Snare" MinTime="1" MaxTime="1" TrapDeployTime="2"/>
    <struct name="HucksterNoTrapCfg" Trap="Missing" MinTime="1" MaxTime="1" TrapDeployTime="0.5"/>
    <struct name="CharacterGrannyPlainCfg" Speed="50"/>
    <struct name="CatCfg" MinTime="30" MaxTime="30"/>
    <struct name="HotelRoom01Cfg" Color="red"/>
    <struct name="HotelRoom02Cfg" Color="green"/>
    <struct name="HotelRoom03Cfg" Color="blue"/>
    <struct name="Room01Def" clip="Room01" width="40" height="40"/>
    <struct name="Room02Def" clip="Room02" width="40" height="40"/>
    <struct name="Room03Def" clip="Room03" width="40" height="40"/>)x";

const char* const kLibrary = R"x(
    <clip name="Snare"><clip name="Start"/><clip name="Run"/><clip name="Stop"/></clip>)x";

const char* const kRoot = R"x(
    <clip name="Room01" transx="100" transy="300"><clip name="TrapDeny"/></clip>
    <clip name="Room02" transx="100" transy="100"><clip name="TrapDeny"/></clip>
    <clip name="Room03" transx="200" transy="100"><clip name="TrapDeny"/></clip>
    <clip name="Floor01Trap"/>
    <clip name="Characters">
      <clip name="Player"><clip name="AnimIdle"/></clip>
      <clip name="Granny" transx="-50" transy="100"><clip name="AnimIdle"/><clip name="AnimWalk"/></clip>
      <clip name="Huckster" transx="-50" transy="300"><clip name="AnimIdle"/></clip>
      <clip name="HucksterNoTrap" transx="-50" transy="300"><clip name="AnimIdle"/></clip>
      <clip name="GrannyPlain"><clip name="AnimIdle"/></clip>
      <clip name="GrannyNobody"><clip name="AnimIdle"/></clip>
      <clip name="Whiskers"><clip name="AnimIdle"/><clip name="AnimWalk"/><clip name="AnimPick"/></clip>
    </clip>
    <graph name="Ways">
      <node name="Floor00Entrance" id="Entrance" transx="0" transy="300"><neighbour name="Floor00Lobby" weight="1"/></node>
      <node name="Floor00Lobby" id="StartDef" transx="50" transy="300"><neighbour name="Floor00Entrance" weight="1"/>
        <neighbour name="Floor00Room01" weight="1"/></node>
      <node name="Floor00Room01" id="Room01Def" transx="100" transy="300"><neighbour name="Floor00Lobby" weight="1"/>
        <neighbour name="Floor01Room02" weight="1"/></node>
      <node name="Floor01OffLeft" id="Offscreen" transx="50" transy="100"><neighbour name="Floor01Room02" weight="1"/></node>
      <node name="Floor01Room02" id="Room02Def" transx="100" transy="100"><neighbour name="Floor01OffLeft" weight="1"/>
        <neighbour name="Floor01Spot" weight="1"/><neighbour name="Floor00Room01" weight="1"/></node>
      <node name="Floor01Spot" id="Trap" transx="150" transy="100"><neighbour name="Floor01Room02" weight="1"/>
        <neighbour name="Floor01Room03" weight="1"/></node>
      <node name="Floor01Room03" id="Room03Def" transx="200" transy="100"><neighbour name="Floor01Spot" weight="1"/>
        <neighbour name="Floor01OffRight" weight="1"/></node>
      <node name="Floor01OffRight" id="Offscreen" transx="250" transy="100"><neighbour name="Floor01Room03" weight="1"/></node>
      <node name="Floor00Desk" id="Reception00Slot01" transx="60" transy="300"/>
    </graph>)x";

class HotelIntrudersTest : public NimboTest::HeadlessLevelTest
{
protected:
    bool Start(const std::string& variables = kVariables, const std::string& root = kRoot)
    {
        return StartOn(SceneText(variables, root, kLibrary));
    }
    std::shared_ptr<THotelImpl> Hotel() const { return std::dynamic_pointer_cast<THotelImpl>(run->GetGame()); }
    std::shared_ptr<Nimbo::Clip> Find(const std::string& path) const
    {
        return run->GetScreen()->GetScene()->FindClip("_root." + path);
    }
    template <class Kind> std::shared_ptr<Kind> Intruder(const std::string& name) const
    {
        for (const auto& intruder : Hotel()->GetIntruders())
            if (intruder && intruder->GetClip()->GetName() == name)
                return std::dynamic_pointer_cast<Kind>(intruder);
        return {};
    }
    // Frames of the intruder alone (the level stays in its briefing), each with the time left in the shift; the
    // level's timed commands step too, as the traps' phases use them.
    template <class Done> bool Drive(THotelIntruder& intruder, float timeLeft, Done done, float seconds = 20.0f)
    {
        for (float t = 0.0f; t < seconds; t += kStep) {
            if (done())
                return true;
            intruder.Update(kStep, timeLeft);
            Hotel()->GetCommandList()->Update(kStep);
            for (const auto& trap : Hotel()->GetTraps())
                trap->UpdateHover(kStep);
        }
        return done();
    }
    bool TrapDeny(int room) const { return Hotel()->GetRooms().at(room)->IsTrapDenyVisible(); }

    static constexpr float kStep = 1.0f / 60.0f;
};

TEST_F(HotelIntrudersTest, TheSceneBringsEachIntruderWithARecordOfItsKind)
{
    ASSERT_TRUE(Start());
    auto hotel = Hotel();
    ASSERT_TRUE(hotel);
    // Granny, Huckster and HucksterNoTrap; the two grannies without an intruder record are left out, logged.
    ASSERT_EQ(hotel->GetIntruders().size(), 3u);
    auto granny = Intruder<THotelGrannyIntruder>("Granny");
    auto huckster = Intruder<THotelHucksterIntruder>("Huckster");
    ASSERT_TRUE(granny);
    ASSERT_TRUE(huckster);
    EXPECT_TRUE(Intruder<THotelHucksterIntruder>("HucksterNoTrap"));
    EXPECT_NE(LogText().find("intruder GrannyPlain left out"), std::string::npos);
    EXPECT_NE(LogText().find("intruder GrannyNobody left out"), std::string::npos);
    // A record of the other kind makes no intruder either.
    EXPECT_FALSE(THotelGrannyIntruder::Create(hotel, Find("Characters.Huckster")));
    EXPECT_NE(LogText().find("intruder Huckster left out: its record is not a granny's"), std::string::npos);
    EXPECT_FALSE(THotelHucksterIntruder::Create(hotel, Find("Characters.Granny")));
    EXPECT_NE(LogText().find("intruder Granny left out: its record is not a huckster's"), std::string::npos);

    // Every intruder walks at 100 whatever its record says, stands idle and has no target yet.
    EXPECT_FLOAT_EQ(granny->GetSpeed(), 100.0f);
    EXPECT_EQ(granny->GetAction(), TCharacter::kIdle);
    EXPECT_FALSE(granny->GetTarget());
    EXPECT_FALSE(huckster->GetTarget());
    EXPECT_FALSE(granny->IsPressableWhileWalking());
    EXPECT_FLOAT_EQ(granny->GetWait(), 1.0f) << "MinTime + (MaxTime - MinTime) * r";
}

TEST_F(HotelIntrudersTest, TheHucksterSetsATrapThatBlocksItsFloorUntilItIsRemoved)
{
    ASSERT_TRUE(Start());
    auto hotel = Hotel();
    auto huckster = Intruder<THotelHucksterIntruder>("Huckster");
    ASSERT_TRUE(huckster);

    // After its wait it comes in at the floor-00 entrance and walks to the trap place.
    ASSERT_TRUE(Drive(*huckster, 50.0f, [&] { return huckster->GetTarget() != nullptr; }, 2.0f));
    EXPECT_EQ(huckster->GetTarget(), hotel->FindNodeByName("Floor01Spot"));
    EXPECT_TRUE(huckster->IsWalking());
    EXPECT_TRUE(hotel->GetTraps().empty());
    ASSERT_TRUE(Drive(*huckster, 50.0f, [&] { return !huckster->IsWalking(); }));

    // It waits TrapDeployTime (2 s) there; then the trap stands, the huckster hides and the floor is blocked.
    Drive(*huckster, 50.0f, [] { return false; }, 1.9f);
    EXPECT_TRUE(hotel->GetTraps().empty());
    ASSERT_TRUE(Drive(*huckster, 50.0f, [&] { return !hotel->GetTraps().empty(); }, 0.2f));
    auto trap = hotel->GetTraps().front();
    EXPECT_EQ(huckster->GetTrap(), trap);
    EXPECT_EQ(trap->GetNode(), huckster->GetTarget());
    EXPECT_FALSE(huckster->GetClip()->IsVisible());
    EXPECT_TRUE(huckster->IsBusy());
    EXPECT_EQ(trap->GetTrapClip()->GetParent(), Find("Floor01Trap"));
    EXPECT_TRUE(TrapDeny(2));
    EXPECT_TRUE(TrapDeny(3));
    EXPECT_FALSE(TrapDeny(1)) << "another floor";
    // Its pictures do not animate: it runs at once, and looks at its phase at every step of the timed commands.
    EXPECT_TRUE(trap->IsRunning());
    EXPECT_FALSE(trap->IsDisarmed());

    // A busy huckster does not count its wait down.
    const float wait = huckster->GetWait();
    Drive(*huckster, 50.0f, [] { return false; }, 1.0f);
    EXPECT_FLOAT_EQ(huckster->GetWait(), wait);

    // Targeting the huckster marks its trap; a targeted trap shows no "Pick".
    huckster->SetTargeted(true);
    EXPECT_TRUE(trap->IsTargeted());
    huckster->SetTargeted(false);
    EXPECT_FALSE(trap->IsTargeted());

    // Removed (as Igor does): the floor is free again and the huckster walks back to the entrance.
    trap->Remove({}, {});
    ASSERT_TRUE(Drive(*huckster, 50.0f, [&] { return trap->IsFinished(); }, 0.5f));
    EXPECT_TRUE(trap->IsDisarmed());
    EXPECT_FALSE(TrapDeny(2));
    EXPECT_FALSE(TrapDeny(3));
    EXPECT_TRUE(huckster->GetClip()->IsVisible());
    EXPECT_FALSE(huckster->GetTarget());
    EXPECT_FALSE(huckster->IsBusy());
    EXPECT_TRUE(huckster->IsWalking());
    // The level's next frame of play drops the finished trap.
    hotel->SetState(kHotelPlaying);
    hotel->Update(kStep);
    EXPECT_TRUE(hotel->GetTraps().empty());
    EXPECT_FALSE(trap->GetTrapClip()->IsVisible());
    ASSERT_TRUE(Drive(*huckster, 50.0f, [&] { return !huckster->IsWalking(); }));
    EXPECT_EQ(huckster->GetCurrentNode(), hotel->FindNodeByName("Floor00Entrance"));
}

TEST_F(HotelIntrudersTest, AHucksterWhoseTrapCannotBeMadeLeavesWithoutIt)
{
    ASSERT_TRUE(Start());
    auto hotel = Hotel();
    auto huckster = Intruder<THotelHucksterIntruder>("HucksterNoTrap");
    ASSERT_TRUE(huckster);
    ASSERT_TRUE(Drive(*huckster, 50.0f, [&] { return huckster->GetTarget() != nullptr; }, 2.0f));
    ASSERT_TRUE(Drive(*huckster, 50.0f, [&] { return !huckster->GetTarget(); }));
    EXPECT_TRUE(hotel->GetTraps().empty());
    EXPECT_FALSE(huckster->IsBusy());
    EXPECT_TRUE(huckster->GetClip()->IsVisible());
    EXPECT_FALSE(TrapDeny(2));
    EXPECT_NE(LogText().find("sets no trap at Floor01Spot"), std::string::npos);
}

TEST_F(HotelIntrudersTest, IntrudersStopComingWithTenSecondsLeft)
{
    ASSERT_TRUE(Start());
    auto granny = Intruder<THotelGrannyIntruder>("Granny");
    auto huckster = Intruder<THotelHucksterIntruder>("Huckster");
    ASSERT_TRUE(granny && huckster);

    Drive(*granny, 10.0f, [] { return false; }, 1.5f);
    EXPECT_TRUE(granny->IsVisitPaused()) << "for good";
    EXPECT_FALSE(granny->GetTarget());
    Drive(*huckster, 10.0f, [] { return false; }, 1.5f);
    EXPECT_TRUE(huckster->IsBusy());
    EXPECT_FALSE(huckster->GetTarget());
    // Paused for good: more time later changes nothing.
    Drive(*granny, 50.0f, [] { return false; }, 3.0f);
    EXPECT_FALSE(granny->GetTarget());
}

TEST_F(HotelIntrudersTest, TheGrannyWalksHerFloorFromOneOffscreenNodeToTheOtherAndComesBack)
{
    ASSERT_TRUE(Start());
    auto hotel = Hotel();
    auto granny = Intruder<THotelGrannyIntruder>("Granny");
    ASSERT_TRUE(granny);
    const auto left = hotel->FindNodeByName("Floor01OffLeft");
    const auto right = hotel->FindNodeByName("Floor01OffRight");

    // 10.5 s left: a visit still starts, at one end of her floor, bound for the other.
    ASSERT_TRUE(Drive(*granny, 10.5f, [&] { return granny->GetTarget() != nullptr; }, 1.5f));
    const auto start = granny->GetStart();
    EXPECT_TRUE(start == left || start == right);
    EXPECT_EQ(granny->GetTarget(), start);
    EXPECT_EQ(granny->GetEnd(), start == left ? right : left);
    EXPECT_TRUE(granny->IsWalking());
    // Leave does nothing while she walks.
    granny->Leave();
    EXPECT_TRUE(granny->IsWalking());
    EXPECT_EQ(granny->GetTarget(), start);

    // With no guest waiting she walks through; at the other end the visit is over and the wait runs again.
    ASSERT_TRUE(Drive(*granny, 50.0f, [&] { return !granny->GetTarget(); }));
    EXPECT_FALSE(granny->IsWalking());
    EXPECT_FALSE(granny->IsVisitPaused());
    EXPECT_FALSE(granny->GetEnd());
    EXPECT_EQ(granny->GetStopCount(), 0);
    const auto at = granny->GetClip()->GetWorldPosition();
    const auto end = start == left ? right : left;
    EXPECT_NEAR(at.x, end->x, 2.0f);
    ASSERT_TRUE(Drive(*granny, 50.0f, [&] { return granny->GetTarget() != nullptr; }, 1.5f)) << "her next visit";

    // Held (pressed), she starts no further visit until the current one ends.
    granny->Hold();
    EXPECT_TRUE(granny->IsVisitPaused());
}

TEST_F(HotelIntrudersTest, AGrannyWhoseFloorOffersNoVisitNeverComes)
{
    // Floor 00 has no "Offscreen" node; on floor 02 the only way between its two leaves the floor.
    const std::string variables = std::string(kVariables) + R"x(
        <struct name="GrannyGroundCfg" Floor="0" MinTime="1" MaxTime="1"/>
        <struct name="GrannyDetourCfg" Floor="2" MinTime="1" MaxTime="1"/>)x";
    std::string root = kRoot;
    root.replace(root.find("<clip name=\"GrannyPlain\">"), 0,
                 "<clip name=\"GrannyGround\"><clip name=\"AnimIdle\"/></clip>"
                 "<clip name=\"GrannyDetour\"><clip name=\"AnimIdle\"/></clip>");
    root.replace(root.find("</graph>"), 0,
                 R"x(<node name="Floor02A" id="Offscreen" transx="0" transy="0"><neighbour name="Floor01Bridge" weight="1"/></node>
                     <node name="Floor01Bridge" transx="20" transy="0"><neighbour name="Floor02A" weight="1"/>
                       <neighbour name="Floor02B" weight="1"/></node>
                     <node name="Floor02B" id="Offscreen" transx="40" transy="0"><neighbour name="Floor01Bridge" weight="1"/></node>)x");
    ASSERT_TRUE(Start(variables, root));
    for (const char* name : {"GrannyGround", "GrannyDetour"}) {
        auto granny = Intruder<THotelGrannyIntruder>(name);
        ASSERT_TRUE(granny) << name;
        Drive(*granny, 50.0f, [] { return false; }, 1.5f);
        EXPECT_TRUE(granny->IsVisitPaused()) << name;
        EXPECT_FALSE(granny->GetTarget()) << name;
    }
    EXPECT_NE(LogText().find("Floor00 has fewer than two Offscreen nodes"), std::string::npos);
    EXPECT_NE(LogText().find("leaves Floor02"), std::string::npos);
}

TEST_F(HotelIntrudersTest, AGrannyWithNoWayBetweenHerNodesSkipsTheVisitAndWaitsAgain)
{
    // Floor 03: two "Offscreen" nodes that nothing joins.
    const std::string variables = std::string(kVariables) + R"x(
        <struct name="GrannyCutOffCfg" Floor="3" MinTime="1" MaxTime="1"/>)x";
    std::string root = kRoot;
    root.replace(root.find("<clip name=\"GrannyPlain\">"), 0, "<clip name=\"GrannyCutOff\"><clip name=\"AnimIdle\"/></clip>");
    root.replace(root.find("</graph>"), 0,
                 R"x(<node name="Floor03West" id="Offscreen" transx="0" transy="500"/>
                     <node name="Floor03East" id="Offscreen" transx="300" transy="500"/>)x");
    ASSERT_TRUE(Start(variables, root));
    auto granny = Intruder<THotelGrannyIntruder>("GrannyCutOff");
    ASSERT_TRUE(granny);
    const auto skipped = [&] {
        size_t count = 0;
        const std::string log = LogText();
        for (size_t at = log.find("GrannyCutOff skips a visit"); at != std::string::npos;
             at = log.find("GrannyCutOff skips a visit", at + 1))
            ++count;
        return count;
    };
    // Her first wait ends: no visit, but she is not put off for good and waits once more.
    Drive(*granny, 50.0f, [] { return false; }, 1.1f);
    EXPECT_EQ(skipped(), 1u);
    EXPECT_FALSE(granny->IsVisitPaused());
    EXPECT_FALSE(granny->GetTarget());
    EXPECT_FALSE(granny->IsWalking());
    EXPECT_GT(granny->GetWait(), 0.8f);
    Drive(*granny, 50.0f, [] { return false; }, 1.0f);
    EXPECT_EQ(skipped(), 2u) << "she tries again after her next wait";
    EXPECT_FALSE(granny->IsVisitPaused());
}

TEST_F(HotelIntrudersTest, AHucksterWithoutAGroundFloorEntranceStaysOutAndTriesAgain)
{
    // The only entrance is on floor 01.
    std::string root = kRoot;
    root.replace(root.find("id=\"Entrance\""), std::string("id=\"Entrance\"").size(), "id=\"Door\"");
    root.replace(root.find("id=\"Offscreen\""), std::string("id=\"Offscreen\"").size(), "id=\"Entrance\"");
    ASSERT_TRUE(Start(kVariables, root));
    auto huckster = Intruder<THotelHucksterIntruder>("Huckster");
    ASSERT_TRUE(huckster);
    const auto at = huckster->GetClip()->GetWorldPosition();
    Drive(*huckster, 50.0f, [] { return false; }, 3.5f);
    EXPECT_FALSE(huckster->GetTarget());
    EXPECT_FALSE(huckster->IsWalking());
    EXPECT_FALSE(huckster->IsBusy()) << "it keeps trying";
    EXPECT_GT(huckster->GetWait(), 0.0f);
    EXPECT_FLOAT_EQ(huckster->GetClip()->GetWorldPosition().x, at.x);
    EXPECT_TRUE(Hotel()->GetTraps().empty());
}

TEST_F(HotelIntrudersTest, ACatWaitsUnseenUntilLetGoThenRoamsTheRoomsUntilCaught)
{
    ASSERT_TRUE(Start());
    auto hotel = Hotel();
    auto cat = THotelCatIntruder::Create(hotel, Find("Characters.Whiskers"), hotel->GetHotelConfig()->FindCharacterConfig("Cat"));
    ASSERT_TRUE(cat);
    EXPECT_FALSE(THotelCatIntruder::Create(hotel, Find("Characters.Whiskers"), nullptr)) << "no record Cat";
    ASSERT_TRUE(cat->GetItem());
    EXPECT_EQ(cat->GetItem()->GetKind(), THotelItem::kCatKind);
    EXPECT_EQ(cat->GetItem()->GetSource().get(), static_cast<TItemSource*>(cat.get()));
    EXPECT_FLOAT_EQ(cat->GetWait(), 30.0f);
    // As its guest makes it: hidden, at home in the room, inactive however long the level runs.
    cat->SetAction(TCharacter::kNone, TCharacter::kNone);
    const auto home = hotel->FindNodeById("Room02Def");
    cat->PlaceAtNode(home);
    Drive(*cat, 50.0f, [] { return false; }, 2.0f);
    EXPECT_FALSE(cat->IsWalking());
    EXPECT_FALSE(cat->IsOut());
    EXPECT_FALSE(cat->GetTarget());

    // Let go: it shows up at home at its next update and walks to another room, never back home.
    cat->SetAction(TCharacter::kIdle, TCharacter::kNone);
    cat->SetHome(home);
    cat->Activate();
    EXPECT_TRUE(cat->IsOut());
    Drive(*cat, 50.0f, [] { return false; }, kStep);
    ASSERT_TRUE(cat->GetTarget());
    EXPECT_NE(cat->GetTarget(), home);
    EXPECT_EQ(cat->GetTarget()->id.substr(0, 4), "Room");
    EXPECT_TRUE(cat->IsWalking());
    ASSERT_TRUE(Drive(*cat, 50.0f, [&] { return !cat->IsWalking(); }));
    // It stands 5 s at each room, then walks on.
    Drive(*cat, 50.0f, [] { return false; }, 4.8f);
    EXPECT_FALSE(cat->IsWalking());
    ASSERT_TRUE(Drive(*cat, 50.0f, [&] { return cat->IsWalking(); }, 0.4f));

    // Pressed while it walks: pointer input leaves walking intruders alone, and a pick-up does nothing.
    cat->PickUp();
    EXPECT_FALSE(cat->IsCarried());
    ASSERT_TRUE(Drive(*cat, 50.0f, [&] { return !cat->IsWalking(); }));
    // Held: it stays put; caught: it vanishes as its item.
    cat->Hold();
    EXPECT_FALSE(cat->IsActive());
    EXPECT_FALSE(cat->IsOut());
    const auto standing = cat->GetCurrentNode();
    ASSERT_TRUE(standing);
    Drive(*cat, 50.0f, [] { return false; }, 6.0f);
    EXPECT_FALSE(cat->IsWalking());
    EXPECT_EQ(cat->GetCurrentNode(), standing);
    cat->Activate();
    cat->Deactivate();
    cat->PickUp();
    EXPECT_TRUE(cat->IsCarried());
    EXPECT_TRUE(cat->IsOut());
    EXPECT_EQ(cat->GetAction(), TCharacter::kNone);
    EXPECT_FALSE(cat->GetTarget());
    Drive(*cat, 50.0f, [] { return false; }, 6.0f);
    EXPECT_FALSE(cat->IsWalking()) << "carried cats stay put";

    // Thrown away at a node: that node is its new home and it runs off at once.
    const auto lobby = hotel->FindNodeById("StartDef");
    cat->Drop(lobby);
    EXPECT_FALSE(cat->IsCarried());
    EXPECT_EQ(cat->GetHome(), lobby);
    EXPECT_EQ(cat->GetAction(), TCharacter::kIdle);
    Drive(*cat, 50.0f, [] { return false; }, kStep);
    EXPECT_TRUE(cat->IsWalking());
    cat->Drop(home);
    EXPECT_EQ(cat->GetHome(), lobby) << "only a carried cat is dropped";

    // Its guest leaves: off the scene for good.
    cat->Remove();
    EXPECT_TRUE(cat->IsRemoved());
    EXPECT_FALSE(cat->GetClip()->GetParent());
    EXPECT_FLOAT_EQ(cat->GetClip()->GetWorldPosition().x, -1000.0f);
}

TEST_F(HotelIntrudersTest, ACatWithNoOtherRoomToGoToStaysWhereItIs)
{
    // One room only: its own.
    std::string root = kRoot;
    for (const char* id : {"Room01Def", "Room03Def"})
        root.replace(root.find(std::string("id=\"") + id + "\""), std::string("id=\"") .size() + 9 + 1, "");
    ASSERT_TRUE(Start(kVariables, root));
    auto hotel = Hotel();
    auto cat = THotelCatIntruder::Create(hotel, Find("Characters.Whiskers"), hotel->GetHotelConfig()->FindCharacterConfig("Cat"));
    ASSERT_TRUE(cat);
    const auto home = hotel->FindNodeById("Room02Def");
    cat->SetHome(home);
    cat->Activate();
    Drive(*cat, 50.0f, [] { return false; }, 12.0f);
    EXPECT_FALSE(cat->IsWalking());
    EXPECT_FALSE(cat->GetTarget());
    EXPECT_EQ(cat->GetCurrentNode(), home);
}

} // namespace
