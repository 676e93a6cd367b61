// The huckster's trap on its own: built from a library template into the floor's trap clip, its phases played with
// pictures that animate ("DOOR": four cels once in 0.4 s), its callbacks, removal and hit test.
#include "Game/HotelTrap.h"

#include "engine/content/Clip.h"
#include "engine/content/Graph.h"
#include "engine/ui/ImageHitMap.h"

#include "tests/Game/HotelObjectTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Snare has all four phase pictures, Plain lacks Pick and NoRun lacks Run, so the creation test
// can tell the optional picture from a required one.
const char* const kLibrary = R"(<clip name="Snare">
  <Image name="Start" Path="DOOR"/><Image name="Run" Path="DOOR"/><Image name="Pick" Path="DOOR"/>
  <Image name="Stop" Path="DOOR"/></clip>
<clip name="Plain"><Image name="Start" Path="DOOR"/><Image name="Run" Path="DOOR"/><Image name="Stop" Path="DOOR"/></clip>
<clip name="NoRun"><Image name="Start" Path="DOOR"/><Image name="Stop" Path="DOOR"/></clip>)";
// Only floor 1 has a trap clip. Floor02Spot is a valid floor node without its clip and Lobby
// carries the same id without a floor in its name, so each refusal has one cause of its own.
const char* const kRoot = R"(<clip name="Floor01Trap"/>
<graph name="Ways">
  <node name="Floor01Spot" id="Trap" transx="300" transy="200"/>
  <node name="Floor02Spot" id="Trap" transx="300" transy="100"/>
  <node name="Lobby" id="Trap" transx="10" transy="10"/>
</graph>)";

class THotelTrapTest : public HotelTest::HotelObjectTest
{
protected:
    void SetUp() override
    {
        HotelObjectTest::SetUp();
        LoadLevel("", kRoot, kLibrary);
    }
    std::shared_ptr<THotelTrap> Make(const std::string& node = "Floor01Spot", const std::string& library = "Snare")
    {
        return THotelTrap::Create(game, Node(node), Scene()->FindClip("_library." + library));
    }
    // The floor's trap clip advances and draws, as the scene does each frame.
    void Frames(float seconds)
    {
        // Steps of 0.05 s: a 0.4 s picture ends after about eight of them. Only what hangs under
        // Floor01Trap advances, which is where the traps put their clips.
        for (float t = 0.0f; t < seconds; t += 0.05f)
            Run(Find("Floor01Trap"), 0.05f);
    }
    // A null clip counts as not shown, so a phase without a picture can be asked about too.
    static bool Shown(const std::shared_ptr<Nimbo::Clip>& clip) { return clip && clip->IsVisible(); }
};

TEST_F(THotelTrapTest, ATrapNeedsAFloorNodeTheFloorsTrapClipAndAStartRunAndStop)
{
    auto trap = Make();
    ASSERT_TRUE(trap);
    EXPECT_EQ(trap->GetTrapClip()->GetParent(), Find("Floor01Trap"));
    // Floor01Trap has no offset of its own, so the world position is that of the node.
    EXPECT_EQ(trap->GetTrapClip()->GetWorldPosition().x, 300.0f);
    EXPECT_EQ(trap->GetTrapClip()->GetWorldPosition().y, 200.0f);
    EXPECT_FALSE(trap->IsAnimating()) << "built: nothing shows";
    EXPECT_TRUE(trap->GetPickClip());
    auto second = Make();
    ASSERT_TRUE(second);
    // Both traps come from the same library clip and share one parent; different names keep them
    // apart in a lookup by name.
    EXPECT_NE(second->GetTrapClip()->GetName(), trap->GetTrapClip()->GetName());

    EXPECT_FALSE(Make("Lobby")) << "not a floor node";
    EXPECT_FALSE(Make("Floor02Spot")) << "no clip Floor02Trap";
    EXPECT_FALSE(Make("Floor01Spot", "NoRun"));
    EXPECT_FALSE(Make("Floor01Spot", "Missing"));
    EXPECT_FALSE(THotelTrap::Create(game, nullptr, Scene()->FindClip("_library.Snare")));
    auto plain = Make("Floor01Spot", "Plain");
    ASSERT_TRUE(plain) << "Pick is optional";
    EXPECT_FALSE(plain->GetPickClip());

    // Gone with its object.
    const auto clip = trap->GetTrapClip();
    trap.reset();
    EXPECT_FALSE(clip->GetParent());
}

TEST_F(THotelTrapTest, DeployRunsStartThenLoopsRunUntilARemovalStopsItAtTheEndOfACycle)
{
    auto trap = Make();
    ASSERT_TRUE(trap);
    std::vector<std::string> log;
    trap->Deploy([&] { log.push_back("deployed"); });
    EXPECT_TRUE(Shown(trap->GetStartClip()));
    EXPECT_TRUE(trap->IsAnimating());
    EXPECT_FALSE(trap->IsRunning());
    // A second Deploy answers its own callback at once and leaves the first one waiting for the
    // end of Start, which is why "again" comes before "deployed" in the log.
    trap->Deploy([&] { log.push_back("again"); });
    EXPECT_EQ(log, std::vector<std::string>{"again"}) << "already shown: at once, nothing restarted";

    // 0.5 s is past the 0.4 s of Start, so Run has just begun; a further 1.0 s takes it through
    // more than two cycles.
    Frames(0.5f);
    EXPECT_EQ(log.back(), "deployed");
    EXPECT_FALSE(Shown(trap->GetStartClip()));
    EXPECT_TRUE(Shown(trap->GetRunClip()));
    EXPECT_TRUE(trap->IsRunning());
    Frames(1.0f);
    EXPECT_TRUE(Shown(trap->GetRunClip())) << "Run loops";

    trap->AddStoppedCallback([&] { log.push_back("stopped (added)"); });
    // An empty callback is accepted and must not disturb those queued beside it.
    trap->AddRemovedCallback({});
    // The first callback belongs to the end of the running cycle, the second to the end of the
    // Stop picture. It joins the one added above, and the two run in the order they were added.
    trap->Remove([&] { log.push_back("removed"); }, [&] { log.push_back("stopped"); });
    EXPECT_TRUE(trap->IsRemovalPending());
    EXPECT_FALSE(trap->IsDisarmed()) << "the running cycle ends first";
    // 0.45 s is longer than any rest of a 0.4 s cycle, so the switch to Stop has happened wherever
    // the cycle stood, while the Stop picture is still playing.
    Frames(0.45f);
    EXPECT_TRUE(trap->IsDisarmed());
    EXPECT_EQ(log.back(), "removed");
    EXPECT_TRUE(Shown(trap->GetStopClip()));
    EXPECT_FALSE(trap->IsRunning());
    EXPECT_FALSE(trap->IsFinished());
    Frames(0.5f);
    EXPECT_TRUE(trap->IsFinished());
    EXPECT_FALSE(trap->IsAnimating());
    EXPECT_FALSE(Shown(trap->GetTrapClip()));
    EXPECT_EQ(log, (std::vector<std::string>{"again", "deployed", "removed", "stopped (added)", "stopped"}));
}

TEST_F(THotelTrapTest, RemovingATrapThatIsNotShownRunsBothCallbacksAtOnce)
{
    auto trap = Make();
    ASSERT_TRUE(trap);
    std::vector<std::string> log;
    trap->Remove([&] { log.push_back("removed"); }, [&] { log.push_back("stopped"); });
    EXPECT_EQ(log, (std::vector<std::string>{"removed", "stopped"}));
    EXPECT_FALSE(trap->IsAnimating());
    EXPECT_FALSE(trap->IsRemovalPending());
    // Stop switches a pending removal at once, unless Igor is on his way.
    trap->Deploy({});
    Frames(0.5f);
    trap->Remove({}, {});
    // While the trap is targeted, Stop leaves the pending removal waiting and Run goes on.
    trap->SetTargeted(true);
    trap->Stop();
    EXPECT_TRUE(trap->IsRunning());
    trap->SetTargeted(false);
    // No frame passes between the two calls, so Stop itself makes the switch and does not wait for
    // the cycle to end.
    trap->Stop();
    EXPECT_TRUE(Shown(trap->GetStopClip()));
    EXPECT_FALSE(trap->IsRunning());
}

TEST_F(THotelTrapTest, TheOriginIsTheBottomCentreOfTheRunPictureTestedAsARectangle)
{
    auto trap = Make();
    ASSERT_TRUE(trap);
    ASSERT_TRUE(trap->GetHitMap());
    // Tested as a rectangle, a transparent pixel inside the picture would count as a hit as well.
    EXPECT_FALSE(trap->GetHitMap()->IsPerPixel());
    // "DOOR" cels are 16 x 32: the trap covers x 292..307 and y 168..199 around its node at (300, 200).
    const float w = trap->GetHitMap()->GetWidth();
    const float h = trap->GetHitMap()->GetHeight();
    // The cases below are worked out for this size: 300 - 16 / 2 = 292 on the left and 200 - 32 =
    // 168 at the top.
    ASSERT_EQ(w, 16.0f);
    ASSERT_EQ(h, 32.0f);
    // The last pixel inside and the first one outside on the edges: left and top belong to the
    // trap, x 308 and y 200 do not. The node's own point is therefore a miss.
    struct Case
    {
        int x, y;
        bool hit;
    } cases[] = {{300, 199, true}, {292, 168, true}, {307, 199, true}, {291, 190, false},
                 {308, 190, false}, {300, 167, false}, {300, 200, false}};
    for (const auto& c : cases)
        EXPECT_EQ(trap->HitTest(c.x, c.y), c.hit) << c.x << "," << c.y;
}

TEST_F(THotelTrapTest, ATrapLetGoInAnyPhaseIsFreedWithItsClip)
{
    // Each phase's picture waits for its end with a callback; none of them may keep the trap.
    const struct
    {
        // Start is left at 0.1 s of its 0.4 s. After 0.6 s Run is about 0.2 s into a cycle; for
        // Stop the removal then waits out that cycle, and 0.45 s later the Stop picture is still
        // playing.
        const char* phase;
        float played;
        bool remove;
    } cases[] = {{"Start", 0.1f, false}, {"Run", 0.6f, false}, {"Stop", 0.6f, true}};
    for (const auto& c : cases) {
        auto trap = Make();
        ASSERT_TRUE(trap) << c.phase;
        trap->Deploy({});
        Frames(c.played);
        if (c.remove) {
            trap->Remove({}, {});
            Frames(0.45f);
            ASSERT_TRUE(Shown(trap->GetStopClip())) << c.phase;
        }
        ASSERT_TRUE(trap->IsAnimating()) << c.phase;
        // Weak pointers watch without owning. A callback that held the trap by a shared pointer
        // would form a cycle through the clip, and these would not expire.
        const std::weak_ptr<THotelTrap> weak = trap;
        const std::weak_ptr<Nimbo::Clip> clip = trap->GetTrapClip();
        const std::weak_ptr<Nimbo::Clip> run = trap->GetRunClip();
        trap.reset();
        EXPECT_TRUE(weak.expired()) << c.phase;
        EXPECT_TRUE(clip.expired()) << c.phase;
        EXPECT_TRUE(run.expired()) << c.phase;
        EXPECT_EQ(Find("Floor01Trap")->GetChildCount(), 0) << c.phase;
    }
}

} // namespace
