// Visitors of the boarding house, headless: their walking directions, the five that may be inside at once, the
// places they choose, their stops, and the depth groups that put them behind pieces of the house.

#include "tests/boarding/BoardingHouseTestSupport.h"

#include "boarding/BoardingHouseVisitor.h"
#include "engine/content/Graph.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

using Visitor = TBoardingHouseVisitor;

// Runs real visitors through the level: OpenVisitors writes a scene with a walker template, a
// graph of ways and the wanted number of visitor records, and Open from the base fixture loads it.
// The tests then either step whole frames and watch what visitors do by themselves, or place them
// by hand and call UpdateVisitors with a zero step, so that only the drawing order changes.
// Visitors are reached through the level, so it has to be open before a test touches one.
class BoardingHouseVisitors : public HouseTest::HouseFixture
{
protected:
    // A house with `count` visitors on a graph of two doors and three places; the place "Locked" opens in group 2.
    TBoardingHouseImpl* OpenVisitors(int count, const std::string& extraRoot = "")
    {
        std::string variables;
        for (int i = 0; i < count; ++i)
            variables += "<struct name=\"Visitor" + std::to_string(i) + "Cfg\" Template=\"Walker\" Speed=\"200\"/>\n";
        // AnimIdle has two children, "Normal" and "Other", while AnimWalk holds its body directly.
        // The test of the "Normal" child depends on that difference, so keep both idle children.
        const std::string library = "<library><clip name=\"Walker\"><clip name=\"AnimIdle\"><clip name=\"Normal\">"
                                    "<FilledRect name=\"Body\" width=\"10\" height=\"20\"/></clip>"
                                    "<clip name=\"Other\"/></clip><clip name=\"AnimWalk\"><FilledRect name=\"Body\" "
                                    "width=\"10\" height=\"20\"/></clip></clip></library>\n";
        // The ways form a chain DoorL, A, B, C, DoorR with Locked as a branch off B, and each link
        // is written at both of its ends. The doors stand at x -50 and 1074, beyond the 0 to 1024
        // that the counter test uses as the width.
        const std::string graph =
            "<graph name=\"Ways\">"
            "<node name=\"DoorL\" id=\"Offscreen\" transx=\"-50\" transy=\"500\"><neighbour name=\"A\" weight=\"1\"/>"
            "</node><node name=\"DoorR\" id=\"Offscreen\" transx=\"1074\" transy=\"500\"><neighbour name=\"C\" "
            "weight=\"1\"/></node>"
            "<node name=\"A\" transx=\"200\" transy=\"500\"><neighbour name=\"DoorL\" weight=\"1\"/><neighbour "
            "name=\"B\" weight=\"1\"/></node>"
            "<node name=\"B\" transx=\"500\" transy=\"450\"><neighbour name=\"A\" weight=\"1\"/><neighbour "
            "name=\"C\" weight=\"1\"/><neighbour name=\"Locked\" weight=\"1\"/></node>"
            "<node name=\"C\" transx=\"800\" transy=\"500\"><neighbour name=\"B\" weight=\"1\"/><neighbour "
            "name=\"DoorR\" weight=\"1\"/></node>"
            "<node name=\"Locked\" group=\"10\" transx=\"500\" transy=\"600\"><neighbour name=\"B\" "
            "weight=\"1\"/></node></graph>\n";
        // extraRoot comes last, so its clips follow everything else written into the root. The
        // drawing tests compare positions among the root's children and therefore depend on this
        // order.
        return Open(library + "<variables>" + variables + Buttons() + "</variables><root>" + ItemPanel(1) +
                    ButtonHosts() + graph + extraRoot + "</root>");
    }
};

TEST_F(BoardingHouseVisitors, DirectionsFromMovement)
{
    ASSERT_TRUE(OpenVisitors(1));
    ASSERT_EQ(level->GetVisitors().size(), 1u);
    const auto& visitor = *level->GetVisitors().front();
    // The cosine of 30 degrees: with a y of 0.5 it makes a vector of length one, 30 degrees off
    // the horizontal.
    const float c30 = 0.8660254f;
    struct Case
    {
        // y grows downwards, so (0, -1) is a move up. Exactly vertical moves count as left, while
        // a slight lean of 0.2 to the right already gives right. Only the purely horizontal moves
        // and the zero vector come without an up or down flag.
        float x, y;
        int direction;
    } cases[] = {
        {-1, 0, Visitor::kLeft},
        {1, 0, Visitor::kRight},
        {0, -1, Visitor::kUp | Visitor::kLeft},
        {0, 1, Visitor::kDown | Visitor::kLeft},
        {c30, -0.5f, Visitor::kUp | Visitor::kRight},
        {-c30, 0.5f, Visitor::kDown | Visitor::kLeft},
        {0.2f, 1, Visitor::kDown | Visitor::kRight},
        {0, 0, Visitor::kRight},
    };
    for (const Case& c : cases)
        EXPECT_EQ(visitor.DirectionFromVector({c.x, c.y}), c.direction) << c.x << "," << c.y;
}

TEST_F(BoardingHouseVisitors, AtMostFiveInsideAndOnlyOpenPlacesChosen)
{
    // Two more than may be inside, so the limit is really put to the test.
    ASSERT_TRUE(OpenVisitors(7));
    ASSERT_EQ(level->GetVisitors().size(), 7u);
    int mostInside = 0;
    std::set<std::string> destinations;
    // The place each visitor was last seen standing at, kept only until it walks off or has no
    // destination.
    std::map<const Visitor*, std::string> standingAt;
    // 12000 frames of 0.02 s make 240 s of game time, enough for the house to fill and for each
    // open place to be chosen.
    for (int frame = 0; frame < 50 * 240; ++frame) {
        Frame(0.02f);
        int inside = 0;
        for (const auto& visitor : level->GetVisitors()) {
            if (!visitor->IsOffscreen())
                ++inside;
            // Without a destination the visit is over. Forgetting the place here lets a visitor
            // that stood at B choose B again later without failing the check below.
            if (!visitor->GetDestination())
                standingAt.erase(visitor.get());
            if (const auto& node = visitor->GetDestination()) {
                destinations.insert(node->name);
                // A visitor standing at a place never picks that place again as its next one.
                if (!visitor->IsWalking()) {
                    auto& last = standingAt[visitor.get()];
                    last = node->name;
                } else if (standingAt.count(visitor.get())) {
                    // Compared once per departure: a visitor that stood at A and now walks to B
                    // passes, and its entry is then dropped so the rest of the walk is not
                    // compared.
                    EXPECT_NE(standingAt[visitor.get()], node->name);
                    standingAt.erase(visitor.get());
                }
            }
        }
        mostInside = std::max(mostInside, inside);
        ASSERT_LE(inside, 5) << "frame " << frame;
    }
    // Guards the limit check above, which an empty house would pass as well.
    EXPECT_EQ(mostInside, 5) << "the house fills up";
    EXPECT_EQ(destinations, (std::set<std::string>{"A", "B", "C"}))
        << "only open places inside; doors are never a place to stand";
}

TEST_F(BoardingHouseVisitors, AVisitorStandsFiveSecondsAtItsPlace)
{
    ASSERT_TRUE(OpenVisitors(1));
    const auto visitor = level->GetVisitors().front();
    // Clears any wait it starts with, so the frames below go into walking.
    visitor->SetWaitTime(0.0f);
    // Walk until it stands at a place inside.
    int frames = 0;
    // Standing means having a destination and not walking; a missing destination alone does not
    // count. The cap of 5000 frames is 100 s of game time.
    while (!(visitor->GetDestination() && !visitor->IsWalking()) && frames < 5000) {
        Frame(0.02f);
        ++frames;
    }
    ASSERT_LT(frames, 5000) << "the visitor never arrived";
    const auto place = visitor->GetDestination();
    Frame(0.02f);
    // The tolerance accepts 4.98, 4.96 or 4.94, so it does not matter exactly which frame the
    // countdown began in.
    EXPECT_NEAR(visitor->GetWaitTime(), 5.0f - 0.04f, 0.03f);
    // 240 frames are 4.8 s, which with the frame above makes 4.82 s, still short of the five.
    for (int i = 0; i < 240; ++i)
        Frame(0.02f);
    EXPECT_FALSE(visitor->IsWalking());
    EXPECT_EQ(visitor->GetDestination(), place);
    // Another 0.4 s brings the total to about 5.22 s, past the end of the stop.
    for (int i = 0; i < 20; ++i)
        Frame(0.02f);
    EXPECT_TRUE(visitor->IsWalking() || visitor->GetDestination() != place) << "after five seconds it moves on";
}

TEST_F(BoardingHouseVisitors, VisitorsAreDrawnBehindTheGroupsTheyStandIn)
{
    // "Counter" is a group whose region lies below its line (y 400, x 0 to 1024); "Sign" has one marker only, so
    // neither it nor the marked clip inside it is a group.
    const std::string groups =
        "<clip name=\"Counter\" transy=\"400\"><clip name=\"PointA\"/><clip name=\"PointB\" transx=\"1024\"/>"
        "</clip><clip name=\"Sign\"><clip name=\"PointA\"/><clip name=\"Inner\"><clip name=\"PointA\"/>"
        "<clip name=\"PointB\" transx=\"10\"/></clip></clip><clip name=\"Top\"/>";
    ASSERT_TRUE(OpenVisitors(3, groups));
    ASSERT_EQ(level->GetGroups().size(), 1u);
    EXPECT_EQ(level->GetGroups().front()->clip->GetName(), "Counter");

    const auto& visitors = level->GetVisitors();
    const auto root = screen->GetScene()->GetRoot();
    // The long wait keeps a stopped visitor from setting off again when UpdateVisitors runs.
    auto place = [&](int index, float x, float y) {
        visitors[index]->Stop();
        visitors[index]->GetClip()->SetWorldPosition(x, y);
        visitors[index]->SetWaitTime(1000.0f);
    };
    place(0, 300, 420);
    // Only half a unit below the counter's line at y 400, to show that the region begins right
    // there.
    place(1, 600, 400.5f);
    place(2, 300, 300);
    level->UpdateVisitors(0.0f);
    // A clip that is not a direct child of the root gives the number of children, one past the
    // last index.
    auto indexOf = [&](const std::shared_ptr<Nimbo::Clip>& clip) {
        const auto& children = root->GetChildren();
        return static_cast<int>(std::find(children.begin(), children.end(), clip) - children.begin());
    };
    // Taken after UpdateVisitors, because moving visitors among the children shifts the counter's
    // own index.
    const int counter = indexOf(SceneClip("Counter"));
    // Both in the region stand right before the counter, the lower one (y 420) drawn last.
    EXPECT_EQ(indexOf(visitors[1]->GetClip()), counter - 2);
    EXPECT_EQ(indexOf(visitors[0]->GetClip()), counter - 1);
    // Outside every region: right after the last group, above it.
    EXPECT_EQ(indexOf(visitors[2]->GetClip()), counter + 1);
    EXPECT_LT(indexOf(visitors[2]->GetClip()), indexOf(SceneClip("Top")));
}

TEST_F(BoardingHouseVisitors, WithoutGroupsVisitorsCloseTheRootInOrderOfHeight)
{
    ASSERT_TRUE(OpenVisitors(3));
    const auto& visitors = level->GetVisitors();
    // Deliberately out of order: sorted by y they are visitor 1 (300), 2 (400) and 0 (500), the
    // order expected at the end of the root.
    const float heights[] = {500, 300, 400};
    for (int i = 0; i < 3; ++i) {
        visitors[i]->Stop();
        visitors[i]->GetClip()->SetWorldPosition(100, heights[i]);
        visitors[i]->SetWaitTime(1000.0f);
    }
    level->UpdateVisitors(0.0f);
    const auto& children = screen->GetScene()->GetRoot()->GetChildren();
    // The size is unsigned, so with fewer than three children the subtractions below would wrap
    // around.
    ASSERT_GE(children.size(), 3u);
    EXPECT_EQ(children[children.size() - 3], visitors[1]->GetClip());
    EXPECT_EQ(children[children.size() - 2], visitors[2]->GetClip());
    EXPECT_EQ(children[children.size() - 1], visitors[0]->GetClip());
}

TEST_F(BoardingHouseVisitors, AnAnimationWithANormalChildShowsOnlyThatChild)
{
    ASSERT_TRUE(OpenVisitors(1));
    const auto clip = level->GetVisitors().front()->GetClip();
    const auto idle = clip->FindChild("AnimIdle");
    ASSERT_TRUE(idle);
    // Checked before the test plays anything: opening the level must already leave the idle
    // animation in this state.
    EXPECT_TRUE(idle->FindChild("Normal")->IsVisible());
    EXPECT_FALSE(idle->FindChild("Other")->IsVisible());
    const auto visitor = level->GetVisitors().front();
    // The counter is shared by all clips, so no frame may run between this reading and the
    // comparison.
    const auto changes = Nimbo::Clip::ShownChanges();
    EXPECT_TRUE(visitor->PlayAnimation(TCharacter::kIdle, visitor->GetDirection()));
    EXPECT_EQ(Nimbo::Clip::ShownChanges(), changes) << "the child shown already is neither hidden nor shown again";
    EXPECT_TRUE(idle->FindChild("Normal")->IsVisible());
}

TEST_F(BoardingHouseVisitors, AVisitorWithoutTemplateLeavesNothingBehind)
{
    // The scene has no library at all, so the template "Nobody" cannot be found. The level must
    // still open.
    const std::string body = "<variables><struct name=\"VisitorLostCfg\" Template=\"Nobody\"/></variables>"
                             "<root>" + ItemPanel(1) + "</root>";
    ASSERT_TRUE(Open(body));
    EXPECT_TRUE(level->GetVisitors().empty());
    // An empty visitor list is not enough; no clip under the visitor's name may stay in the scene
    // either.
    EXPECT_FALSE(SceneClip("VisitorLost"));
}

} // namespace
