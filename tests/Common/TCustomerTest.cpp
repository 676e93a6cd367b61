/*
 * Drives a single customer through a small level and checks its patience countdown, its hold
 * queue, its log lines, its walking and what it gives back on removal. The level supplies a guest
 * clip, a character record and a graph whose node ids tie it to a reception. Tests that need
 * neither picture nor meter use a detached clip instead. Time moves only through Update, so each
 * test decides when patience drops or a walk goes on.
 */
#include "Common/Customer.h"

#include "Common/Patience.h"
#include "Common/Reception.h"
#include "app/GameRecords.h"
#include "engine/content/Clip.h"
#include "engine/content/Graph.h"
#include "engine/core/Log.h"

#include "tests/Common/LevelSceneTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Nimbo::Clip;

class TCustomerTest : public LevelSceneTest
{
protected:
    void SetUp() override
    {
        LevelSceneTest::SetUp();
        // The ids "Reception00Slot01" and the same with "Wait" belong to one place at reception 0.
        // They sit at x 50 and 60, so the final position tells which of the two nodes a customer
        // went to.
        LoadLevel(R"(<struct name="CharacterGuestCfg" Speed="100"/>)",
                  R"(<clip name="Guest" transx="5" transy="7"><clip name="AnimIdle"/><clip name="AnimWalk"/>
                       <clip name="Health"><clip name="H0"><clip name="Icon"/></clip><clip name="H1"><clip name="Icon"/></clip></clip>
                     </clip>
                     <clip name="Room" transx="300"/>
                     <graph name="Hall">
                       <node name="Door" transx="0" transy="0"><neighbour name="Desk" weight="1"/></node>
                       <node name="Desk" id="Reception00Slot01" transx="50" transy="0"><neighbour name="Door" weight="1"/></node>
                       <node name="DeskWait" id="Reception00Slot01Wait" transx="60" transy="0"/>
                     </graph>)");
    }
    std::shared_ptr<TCustomer> Make(const std::shared_ptr<Clip>& clip)
    {
        auto customer = std::make_shared<TCustomer>();
        // ASSERT_TRUE returns without a value and would not compile in a function that returns a
        // pointer, so a failed setup is reported and the test goes on.
        EXPECT_TRUE(customer->Setup(customer, game, clip, game->config->FindCharacterConfig("Guest")));
        return customer;
    }
    std::shared_ptr<Clip> Guest() const { return Scene()->FindClip("_root.Guest"); }
    Nimbo::TGraph& Graph() const { return *Scene()->GetGraphs().front(); }
};

TEST_F(TCustomerTest, PatienceRunsOutOnceWhenItReachesZero)
{
    const struct
    {
        float seconds;
        // Each update takes one second. 2.5 falls to 1.5 and 0.5, and the third update crosses
        // zero and leaves exactly 0. Starting at zero or below does not fire inside SetPatience
        // but in the first update.
        int runsInUpdate;
    } cases[] = {{3.0f, 3}, {0.0f, 1}, {-2.0f, 1}, {2.5f, 3}};
    for (const auto& c : cases) {
        auto customer = Make(Clip::CreateDetached("C"));
        int ranAt = 0;
        int runs = 0;
        int update = 0;
        customer->SetPatience(c.seconds, [&] {
            ++runs;
            ranAt = update;
        });
        // The callback captures the loop variable by reference and so records the update it ran
        // in. Six updates go past the longest case, so a second run would be counted.
        for (update = 1; update <= 6; ++update)
            customer->Update(1.0f);
        EXPECT_EQ(runs, 1) << c.seconds;
        EXPECT_EQ(ranAt, c.runsInUpdate) << c.seconds;
        EXPECT_EQ(customer->GetPatience(), 0.0f);
    }
    auto plain = Make(Clip::CreateDetached("P"));
    // An empty function is allowed: patience still runs down to zero with nothing to call.
    plain->SetPatience(1.0f, nullptr);
    plain->Update(2.0f);
    EXPECT_EQ(plain->GetPatience(), 0.0f);
}

TEST_F(TCustomerTest, WorkQueuedWhileHeldRunsWhenTheHoldLifts)
{
    auto customer = Make(Clip::CreateDetached("C"));
    std::vector<std::string> ran;
    customer->RunWhenReleased([&] { ran.push_back("now"); });
    EXPECT_EQ(ran, (std::vector<std::string>{"now"}));
    customer->SetHold(false);
    EXPECT_FALSE(customer->IsHeld());

    customer->SetHold(true);
    customer->RunWhenReleased([&] { ran.push_back("first"); });
    customer->RunWhenReleased([&] { ran.push_back("second"); });
    // Holds do not nest: this second hold is lifted together with the first by the single release
    // below.
    customer->SetHold(true);
    EXPECT_EQ(ran.size(), 1u);
    customer->SetHold(false);
    EXPECT_EQ(ran, (std::vector<std::string>{"now", "second"}));
    customer->SetHold(true);
    customer->SetHold(false);
    EXPECT_EQ(ran.size(), 2u) << "runs once";

    // Work queued by the released function while held again waits for the next release.
    customer->SetHold(true);
    customer->RunWhenReleased([&] {
        ran.push_back("outer");
        customer->SetHold(true);
        customer->RunWhenReleased([&] { ran.push_back("inner"); });
    });
    customer->SetHold(false);
    // Had the release kept draining the queue until it was empty, "inner" would already be the
    // last entry here.
    EXPECT_EQ(ran.back(), "outer");
    customer->SetHold(false);
    EXPECT_EQ(ran.back(), "inner");
}

TEST_F(TCustomerTest, LinesNameTheClipAndTheOtherOwners)
{
    {
        auto customer = Make(Guest());
        auto other = customer;
        // The number in the log is the count of shared owners: customer and other make it 2 here.
        // It is 0 in the destructor, and also for a line written without a customer.
        customer->MoveToNode(nullptr, Graph().FindNode("Desk"), nullptr);
        other.reset();
        auto unnamed = Make(Clip::CreateDetached(""));
        unnamed->PlaceAtNode(nullptr, Graph().FindNode("Door"), nullptr);
        CustomerLog(Nimbo::LogInfo, nullptr, "%s %d", "free", 7);
    }
    // Read after the block has closed, because the Destroyed lines are written when the two
    // customers go out of scope.
    const std::string log = LogText();
    for (const char* line :
         {":D: Guest( 1): Created", ":D: Guest( 2): Moving to Desk", ":D: <unnamed>( 1): Placing at Door",
          ":I: <unnamed>( 0): free 7", ":D: Guest( 0): Destroyed", ":D: <unnamed>( 0): Destroyed"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}

TEST_F(TCustomerTest, WalksToNodesAndItsPlace)
{
    auto customer = Make(Guest());
    int calls = 0;
    customer->MoveToNode(nullptr, Graph().FindNode("Desk"), [&] { ++calls; });
    EXPECT_EQ(calls, 1) << "without a character at once";

    customer->SetAction(TCharacter::kIdle, TCharacter::kNone); // a customer shows no pose until told to
    customer->PlaceAtNode(customer, Graph().FindNode("Door"), [&] { ++calls; });
    EXPECT_EQ(calls, 2);
    customer->MoveToNode(customer, Graph().FindNode("Desk"), [&] { ++calls; });
    // The limit of 100 steps lets a walk that does not arrive fail the check below instead of
    // looping forever.
    for (int i = 0; i < 100 && calls == 2; ++i)
        customer->Update(0.1f);
    EXPECT_EQ(calls, 3) << "on arrival";
    // This is the x of Desk itself; the 5 the clip had in the layout plays no part.
    EXPECT_FLOAT_EQ(Guest()->GetPosition().x, 50.0f);

    auto desk = TReception::Create(0, game);
    ASSERT_TRUE(desk);
    customer->MoveToPlace();
    EXPECT_FLOAT_EQ(Guest()->GetPosition().x, 50.0f) << "without a place it stays";
    EXPECT_NE(LogText().find("Guest( 1): No place to move to"), std::string::npos);
    customer->SetPlace(desk->TakeFreeSlot(customer));
    customer->SetHitArea(Guest());
    // No update follows, so the customer stands at the waiting node as soon as this returns, and
    // its hit area has been dropped.
    customer->MoveToPlace();
    EXPECT_FLOAT_EQ(Guest()->GetPosition().x, 60.0f) << "the waiting node";
    EXPECT_FALSE(customer->HasHitAreas());
}

TEST_F(TCustomerTest, TheMeterComesFromHealthAndGoesHomeWhenRemoved)
{
    auto customer = Make(Guest());
    auto meter = customer->GetPatienceMeter();
    ASSERT_TRUE(meter);
    // One icon each from H0 and H1 under "Health".
    EXPECT_EQ(meter->GetMaxIcons(), 2);
    EXPECT_EQ(customer->GetAction(), TCharacter::kNone);
    auto desk = TReception::Create(0, game);
    customer->SetPlace(desk->TakeFreeSlot(customer));
    // The meter is moved to another parent first, so that finding it under the guest afterwards
    // proves the removal brought it home.
    meter->AttachTo(Scene()->FindClip("_root.Room"));
    customer->OnRemoved();
    EXPECT_EQ(meter->GetClip()->GetParent(), Guest());
    EXPECT_FALSE(meter->IsVisible());
    // The graph has a single reception place, so a free one here means that the removal gave it
    // back.
    EXPECT_TRUE(desk->HasFreeSlot());
    EXPECT_FALSE(customer->GetPlace());

    auto bare = Make(Clip::CreateDetached("Bare"));
    EXPECT_FALSE(bare->GetPatienceMeter()) << "no \"Health\", no meter";
    // Removal and leaving must also work for a customer that has neither meter nor place.
    bare->OnRemoved();
    bare->LeavePlaceAndClear(bare, nullptr);
    EXPECT_FALSE(std::make_shared<TCustomer>()->Setup({}, game, nullptr, nullptr));
}

} // namespace
