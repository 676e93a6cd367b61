// The player's action queue driven headless: clicks on level buttons and queue icons, the player working through
// the queue, refusals, clearing, the combo and the moving effects.

#include "Common/PointEffect.h"
#include "Common/Tutorial.h"
#include "Game/HotelGame.h"
#include "Game/HotelImpl.h"
#include "Game/HotelPlayer.h"
#include "engine/content/Clip.h"
#include "engine/content/Graph.h"
#include "engine/content/ImageExRenderable.h"
#include "engine/content/RenderableString2.h"
#include "engine/content/Scene.h"
#include "app/Application.h"
#include "app/GameProfile.h"
#include "app/Profile.h"
#include "app/ProfileManager.h"
#include "engine/ui/Button.h"

#include "tests/Common/HeadlessLevelSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

using Murkwell::THeadlessOptions;

// A corridor along y = 500: the start, the trash, food, potion and drinks counters, room 1, the book counter at the
// right edge of the screen and the gift counter near its top; the charm counter stands on a node nothing leads to.
const char* const kVariables = R"x(
    <struct name="Level00Cfg" Time="300" GoalPoints="100000" ExpertPoints="200000" Customers="200,ClientBat"/>
    <struct name="ClientBatCfg" Template="Bat" Requests="5,Food"/>
    <struct name="CharacterPlayerCfg" Speed="400"/>
    <struct name="HotelRoom01Cfg" Color="red"/>
    <struct name="Room01Def" clip="Room01" width="100" height="80"/>
    <struct name="TrashDef" clip="Trash" width="30" height="30"/>
    <struct name="FoodDef" clip="Food" width="30" height="30"/>
    <struct name="PotionDef" clip="Potion" width="30" height="30"/>
    <struct name="DrinkDef" clip="Drink" width="30" height="30"/>
    <struct name="BookDef" clip="Book" width="40" height="40"/>
    <struct name="GiftDef" clip="Gift" width="40" height="40"/>
    <struct name="CharmDef" clip="Charm" width="30" height="30"/>)x";

// The tests reach into these templates by name: "Background" gives an icon its size, "Checked" and
// "Canceled" show its state, and "Number" holds its place in the queue. The point effect templates
// pair with the layers in kRoot that have the same name with an "s" added.
const char* const kLibrary = R"x(
    <clip name="RequestQueueTemplate">
      <Image name="Background" Path="IMAGE_QUEUE_ICON" transx="14" transy="14"/>
      <Image name="Checked" Path="IMAGE_QUEUE_CHECKED" transx="14" transy="14"/>
      <Image name="Canceled" Path="IMAGE_QUEUE_CANCELED" transx="14" transy="14"/>
      <text name="Number" sFont="FONT_SMALL"/>
    </clip>
    <clip name="PointEffect"><clip name="Line00"><text name="Text" sFont="FONT_SMALL"/></clip></clip>
    <clip name="LargePointEffect"><clip name="Line00"><text name="Text" sFont="FONT_SMALL"/></clip></clip>
    <clip name="LargeZoomPointEffect"><clip name="Line00"><text name="Text" sFont="FONT_SMALL"/></clip></clip>
    <clip name="CollectStarEffect"><FilledRect name="Star" width="10" height="10"/></clip>)x";

// A node's id ties it to the level object of that name, and its transx is where the player stands,
// so the tests compare X() with node positions and not with clip positions: the book's clip is at
// 1015 but its node at 500. Room02Def, RoomXYDef and SofaDef have nodes but no record in
// kVariables. The chest has two slots in each pose, which is the limit the full chest test relies
// on.
const char* const kRoot = R"x(
    <clip name="Characters">
      <clip name="Player">
        <clip name="AnimIdle"><FilledRect name="Body" width="10" height="20"/></clip>
        <clip name="AnimWalk"><FilledRect name="Body" width="10" height="20"/></clip>
        <clip name="Inventory">
          <clip name="Chest">
            <clip name="Idle"><clip name="Slots"><clip name="Slot00"/><clip name="Slot01"/></clip></clip>
            <clip name="Move"><clip name="Slots"><clip name="Slot00"/><clip name="Slot01"/></clip></clip>
            <clip name="Eat"><clip name="Slots"><clip name="Slot00"/><clip name="Slot01"/></clip></clip>
          </clip>
        </clip>
      </clip>
    </clip>
    <clip name="Room01" transx="400" transy="400"/>
    <clip name="Trash" transx="150" transy="450"/>
    <clip name="Food" transx="200" transy="450"/>
    <clip name="Potion" transx="250" transy="450"/>
    <clip name="Drink" transx="300" transy="450"/>
    <clip name="Book" transx="1015" transy="450"/>
    <clip name="Gift" transx="600" transy="20"/>
    <clip name="Charm" transx="900" transy="450"/>
    <clip name="HUD"><clip name="Health"/></clip>
    <clip name="EndOfShift"/>
    <clip name="RequestQueue"/>
    <clip name="PointEffects"/>
    <clip name="LargePointEffects"/>
    <clip name="LargeZoomPointEffects"/>
    <clip name="MovableEffects"/>
    <graph name="Ways">
      <node name="Lobby" id="StartDef" transx="100" transy="500"><neighbour name="Bin" weight="1"/></node>
      <node name="Bin" id="TrashDef" transx="150" transy="500"><neighbour name="Lobby" weight="1"/><neighbour name="Kitchen" weight="1"/></node>
      <node name="Kitchen" id="FoodDef" transx="200" transy="500"><neighbour name="Bin" weight="1"/><neighbour name="Lab" weight="1"/></node>
      <node name="Lab" id="PotionDef" transx="250" transy="500"><neighbour name="Kitchen" weight="1"/><neighbour name="Bar" weight="1"/></node>
      <node name="Bar" id="DrinkDef" transx="300" transy="500"><neighbour name="Lab" weight="1"/><neighbour name="Door" weight="1"/></node>
      <node name="Door" id="Room01Def" transx="400" transy="500"><neighbour name="Bar" weight="1"/><neighbour name="Shelf" weight="1"/></node>
      <node name="Shelf" id="BookDef" transx="500" transy="500"><neighbour name="Door" weight="1"/><neighbour name="Shop" weight="1"/></node>
      <node name="Shop" id="GiftDef" transx="600" transy="500"><neighbour name="Shelf" weight="1"/><neighbour name="Empty" weight="1"/></node>
      <node name="Empty" id="Room02Def" transx="650" transy="500"><neighbour name="Shop" weight="1"/><neighbour name="Odd" weight="1"/></node>
      <node name="Odd" id="RoomXYDef" transx="700" transy="500"><neighbour name="Empty" weight="1"/><neighbour name="Sofa" weight="1"/></node>
      <node name="Sofa" id="SofaDef" transx="750" transy="500"><neighbour name="Odd" weight="1"/></node>
      <node name="Island" id="CharmDef" transx="900" transy="500"/>
    </graph>)x";

// A tutorial whose one lesson is to fetch food.
const char* const kTutorialVariables = R"x(
    <struct name="TutorialNextButton" clip="NextHost"/>
    <struct name="TutorialSkipButton" clip="SkipHost"/>)x";
// The steps run in this order. The child of a step's "Action" clip names the one level button that
// step asks for, and GetCurrentAction() returns that name: "FoodDef" first, then "DrinkDef".
const char* const kTutorialRoot = R"x(
    <clip name="NextHost"/>
    <clip name="SkipHost"/>
    <clip name="Tutorial">
      <clip name="Serve"><clip name="Action"><clip name="FoodDef"/></clip></clip>
      <clip name="Drinks"><clip name="Action"><clip name="DrinkDef"/></clip></clip>
    </clip>)x";

// Builds a hotel level from the texts above and drives it frame by frame through run. A test first
// calls Start() and must see it succeed, because the helpers below use Hotel() without a null
// check. They look the level up anew on each call and the fixture keeps no pointer to it, so the
// fixture itself never prolongs the life of a level that was left.
class HotelActionsTest : public NimboTest::HeadlessLevelTest
{
protected:
    // With resources the icons have the size of the demo data's queue icon picture (28 x 28).
    bool Start(bool resources, bool tutorial = false)
    {
        // Without resources the icon pictures have no size, so an icon is a single point on the
        // screen. Tests that measure or stack icons need Start(true).
        THeadlessOptions options;
        if (resources) {
            options.loadResources = true;
            options.folders.push_back(NIMBO_BINARY_DIR);
        }
        // The tutorial's clips and buttons are added on request only: a running tutorial restricts
        // what may be queued, which would upset the other tests.
        const std::string variables = std::string(kVariables) + (tutorial ? kTutorialVariables : "");
        const std::string root = std::string(kRoot) + (tutorial ? kTutorialRoot : "");
        if (!StartOn(SceneText(variables, root, kLibrary), options))
            return false;
        // The player was asked about tutorials and wants them.
        const auto profile = run->GetApplication()->GetProfileManager()->GetCurrentProfile();
        if (profile && profile->AsGameProfile())
            profile->AsGameProfile()->SetTutorialAll(false, true);
        // The profile's answer is stored before this call, so the level already finds it while it
        // is being built.
        StepUntilBuilt();
        // Hotel() is tested first because the lambda dereferences it. A level that is not playing
        // within 2 seconds counts as a failed start.
        return Hotel() && run->RunUntil([&] { return Hotel()->GetState() == kHotelPlaying; }, 2.0f);
    }
    // Null when the current game is not a hotel level; Start() turns that into a failure.
    std::shared_ptr<THotelImpl> Hotel() const { return std::dynamic_pointer_cast<THotelImpl>(run->GetGame()); }
    std::shared_ptr<THotelPlayer> Player() const { return Hotel()->GetHotelPlayer(); }
    std::shared_ptr<Nimbo::Scene> Scene() const
    {
        return std::dynamic_pointer_cast<THotelGame>(run->GetScreen())->GetScene();
    }
    // The reference points into the level's own queue, so it must not be kept after the level is
    // left.
    THotelImpl::ActionQueue& Queue() const { return *Hotel()->GetActions(); }
    // The name must belong to a level button. Names without one are tested by calling QueueAction
    // directly with a null button.
    std::shared_ptr<Nimbo::TButton> Button(const std::string& name) const
    {
        return Hotel()->GetLevelButtons().at(name);
    }
    // Queues straight through the level, without the pointer, so neither the button's place nor an
    // icon lying over it matters. ClickButton takes the full path instead.
    void Queue(const std::string& name) { Hotel()->QueueAction(name, Button(name), nullptr); }
    // A click on the level button, through the widget manager.
    void ClickButton(const std::string& name)
    {
        // Cuts the closing "Def" off to get the clip's name: "FoodDef" becomes "_root.Food", which
        // is clicked at (200, 450). This works only because the clips in kRoot are named that way.
        const auto at = Scene()->FindClip("_root." + name.substr(0, name.size() - 3))->GetWorldPosition();
        run->Click(static_cast<int>(at.x), static_cast<int>(at.y));
    }
    // The icon's number as plain text, or an empty string when the clip holds no text. Narrowing
    // each character is enough for digits.
    static std::string Number(const std::shared_ptr<THotelImpl::TAction>& action)
    {
        const auto text = Nimbo::ClipContentAsText(action->icon->FindChild("Number"));
        std::string narrow;
        for (wchar_t c : text ? text->GetWideText() : std::wstring())
            narrow += static_cast<char>(c);
        return narrow;
    }
    float X() const { return Player()->GetClip()->GetWorldPosition().x; }
    // Both halves are needed. Between two actions the player may stand still with work left, and
    // after the queue is cleared the player still walks on to the next node.
    bool Idle() const { return !Player()->IsWalking() && Queue().empty(); }
};

TEST_F(HotelActionsTest, IconsOfOneTargetStackNumberTheLastAndStayOnTheScreen)
{
    ASSERT_TRUE(Start(true));
    for (int i = 0; i < 5; ++i)
        Queue("Room01Def");
    // Repeated requests for the same target are not merged: each is an action of its own.
    ASSERT_EQ(Queue().size(), 5u);
    // The icon's size is its "Background" picture's (without a drawing renderer, the size the picture has here).
    const auto background = std::dynamic_pointer_cast<Nimbo::TImageExRenderable>(
        Queue()[0]->icon->FindChild("Background")->GetContent());
    ASSERT_TRUE(background);
    const float bw = static_cast<float>(background->GetWidth());
    const float bh = static_cast<float>(background->GetHeight());
    ASSERT_GT(bw, 0.0f);

    // The room's button is 100 x 80 around (400, 400): its icons begin at its top right edge and climb one icon
    // height each; the fourth carries the number of the fifth, which is hidden.
    const Nimbo::NimboVector2 first = Queue()[0]->icon->GetWorldPosition();
    // The button's right edge is at 400 + 50 = 450 and its top at 400 - 40 = 360. The icon may
    // overlap that corner by up to half its size: with a 28 pixel picture, x lies in 436 to 450
    // and y in 346 to 360.
    EXPECT_GE(first.x, 450.0f - bw / 2.0f);
    EXPECT_LE(first.x, 450.0f);
    EXPECT_GE(first.y, 360.0f - bh / 2.0f);
    EXPECT_LE(first.y, 360.0f);
    // Only four icons are visible, hence four entries. The last reads "5" and not "4", so the
    // player sees how far the group reaches.
    const char* numbers[] = {"1", "2", "3", "5"};
    for (int i = 0; i < 5; ++i) {
        const auto& icon = Queue()[i]->icon;
        ASSERT_TRUE(icon);
        EXPECT_EQ(icon->IsVisible(), i < 4) << i;
        EXPECT_EQ(icon->GetWorldPosition().x, first.x) << i;
        // The hidden fifth icon is placed too, four icon heights above the first (112 pixels for a
        // 28 pixel picture). The click on it further down depends on this.
        EXPECT_EQ(icon->GetWorldPosition().y, first.y - bh * i) << i;
        if (i < 4) {
            EXPECT_EQ(Number(Queue()[i]), numbers[i]) << i;
        }
    }

    // At the right edge an icon is kept 5 pixels inside; near the top a group stacks downwards.
    Queue("BookDef");
    // The book's button is 40 wide around 1015, so its right edge of 1035 is off the 1024 wide
    // screen. With a 28 pixel icon the x becomes 1024 - 28 - 5 = 991.
    EXPECT_EQ(Queue().back()->icon->GetWorldPosition().x, 1024.0f - bw - 5.0f);
    Queue("GiftDef");
    Queue("GiftDef");
    // The gift's button spans y from 0 to 40, which leaves no room above it, so the second icon
    // goes one height below the first.
    EXPECT_EQ(Queue()[7]->icon->GetWorldPosition().y, Queue()[6]->icon->GetWorldPosition().y + bh);
    // Numbers count through the whole queue and not per target: five room actions and one book
    // action come first, so the gifts are 7 and 8.
    EXPECT_EQ(Number(Queue()[6]), "7");
    EXPECT_EQ(Number(Queue()[7]), "8");

    // A press on the hidden fifth icon's place (its far corner, edges count) toggles that action: its cross shows.
    const auto fifth = Queue()[4];
    const auto at = fifth->icon->GetWorldPosition();
    run->Click(static_cast<int>(at.x + bw), static_cast<int>(at.y));
    EXPECT_TRUE(fifth->canceled);
    EXPECT_FALSE(fifth->icon->FindChild("Checked")->IsVisible());
    EXPECT_TRUE(fifth->icon->FindChild("Canceled")->IsVisible());
    // Cancelling only marks the action. It keeps its place, so the numbers of the others do not
    // shift.
    EXPECT_EQ(Queue().size(), 8u);
    // Pressed over the room's button, the first icon is toggled instead of a sixth action queued.
    run->Click(static_cast<int>(first.x), static_cast<int>(first.y + bh));
    // The pressed point is the icon's lower left corner, which also lies inside the room's button.
    // The unchanged size shows that the icon took the press and the button did not get it as well.
    EXPECT_TRUE(Queue()[0]->canceled);
    EXPECT_EQ(Queue().size(), 8u);
}

TEST_F(HotelActionsTest, NamesWithoutARoomAHandlerOrANodeQueueNothingAndTheQueueHoldsTwenty)
{
    ASSERT_TRUE(Start(false));
    // The first three names have a node but no record; the others have no node at all. "foodDef"
    // differs from the real "FoodDef" only in its first letter, so names are matched by case.
    for (const char* name : {"Room02Def", "RoomXYDef", "SofaDef", "Room1Def", "ShoeDef", "foodDef", "LaundryDef"})
        Hotel()->QueueAction(name, nullptr, nullptr);
    EXPECT_TRUE(Queue().empty());

    for (int i = 0; i < 25; ++i)
        Queue("Room01Def");
    // Of the 25 requests the last five are ignored, and the twenty already queued stay.
    EXPECT_EQ(Queue().size(), 20u);

    // Without the icon layer an action is queued without an icon.
    Hotel()->ClearActions(true);
    run->Run(1.0f);
    ASSERT_TRUE(Scene()->GetRoot()->RemoveChildByName("RequestQueue"));
    Queue("FoodDef");
    ASSERT_EQ(Queue().size(), 1u);
    EXPECT_FALSE(Queue().front()->icon);
    ASSERT_TRUE(run->RunUntil([&] { return Idle(); }, 5.0f));
    // The icon is display only: the action without one is still walked to and carried out.
    EXPECT_TRUE(Player()->HasItemOfKind(3));
}

TEST_F(HotelActionsTest, ThePlayerWalksToEachCounterSkipsCancelledActionsAndTrashesItsItems)
{
    ASSERT_TRUE(Start(false));
    ClickButton("FoodDef");
    ClickButton("DrinkDef");
    ClickButton("PotionDef");
    ASSERT_EQ(Queue().size(), 3u);
    // The drink's icon (a point without the picture) is clicked on the screen: the drink is cancelled.
    const auto drink = Queue()[1];
    // The position is read from the icon itself, as an icon without a size can be hit only at
    // exactly that point.
    const auto at = drink->icon->GetWorldPosition();
    run->Click(static_cast<int>(at.x), static_cast<int>(at.y));
    ASSERT_TRUE(drink->canceled);
    EXPECT_EQ(Queue().size(), 3u);

    // The farthest x is sampled on every check, because the final position alone would not show a
    // detour to the cancelled drink.
    float farthest = 0.0f;
    ASSERT_TRUE(run->RunUntil(
        [&] {
            farthest = std::max(farthest, X());
            return Idle();
        },
        10.0f));
    // Kind 3 is the food, kind 1 the potion and kind 2 the drink.
    EXPECT_TRUE(Player()->HasItemOfKind(3));
    EXPECT_TRUE(Player()->HasItemOfKind(1));
    EXPECT_FALSE(Player()->HasItemOfKind(2));
    // The potion's node is at 250 and the drink's at 300, so the cancelled action was passed over
    // without walking there. The exact comparison holds because a walk ends precisely on its node.
    EXPECT_EQ(farthest, 250.0f);
    // Finished and cancelled actions alike take their icons out of the layer.
    EXPECT_EQ(Scene()->FindClip("_root.RequestQueue")->GetChildCount(), 0);

    ClickButton("TrashDef");
    ASSERT_TRUE(run->RunUntil([&] { return Idle(); }, 10.0f));
    EXPECT_EQ(X(), 150.0f);
    // One visit to the trash empties the whole chest, the food and the potion together.
    EXPECT_FALSE(Player()->HasAnyItem());
}

TEST_F(HotelActionsTest, AFullChestRefusesAndDropsTheRestOfTheQueue)
{
    ASSERT_TRUE(Start(false));
    for (const char* name : {"FoodDef", "FoodDef", "FoodDef", "DrinkDef", "TrashDef"})
        Queue(name);
    // Room in the chest is not checked when an action is queued, so all five are accepted. The
    // refusal comes only when the player reaches the counter for the third food.
    ASSERT_EQ(Queue().size(), 5u);
    ASSERT_TRUE(run->RunUntil([&] { return Idle(); }, 10.0f));
    // The refusal: Deny once (without its picture it ends at once), then Idle.
    EXPECT_EQ(Player()->GetPreviousAction(), TCharacter::kDeny);
    EXPECT_EQ(Player()->GetAction(), TCharacter::kIdle);
    EXPECT_EQ(Player()->CountOfKind(3), 2);
    // Still at the food's node: had the drink or the trash action survived the refusal, the player
    // would have ended at 300 or 150.
    EXPECT_EQ(X(), 200.0f);

    // Trashing with empty hands refuses too; the action after it is dropped.
    Queue("TrashDef");
    // The first of the two empties the chest of its two foods, so it is the second that finds
    // nothing to throw away and drops the drink behind it.
    Queue("TrashDef");
    Queue("DrinkDef");
    ASSERT_TRUE(run->RunUntil([&] { return Idle(); }, 10.0f));
    EXPECT_FALSE(Player()->HasAnyItem());
    EXPECT_FALSE(Player()->HasItemOfKind(2));
}

TEST_F(HotelActionsTest, TheRightButtonClearsTheQueueAndStopsThePlayerAtTheNextNode)
{
    ASSERT_TRUE(Start(false));
    Queue("BookDef");
    Queue("FoodDef");
    // Past 260 the player is between the nodes at 250 and 300, so a stop at the next node can be
    // told from a stop on the spot.
    ASSERT_TRUE(run->RunUntil([&] { return X() > 260.0f; }, 5.0f));
    // Button 1 is the right one, and (10, 10) is clear of every level button and icon.
    run->Press(10, 10, 1);
    run->Step();
    run->Release(10, 10, 1);
    EXPECT_TRUE(Queue().empty());
    EXPECT_EQ(Scene()->FindClip("_root.RequestQueue")->GetChildCount(), 0);
    ASSERT_TRUE(run->RunUntil([&] { return !Player()->IsWalking(); }, 5.0f));
    // The walk was bound for the book's node at 500. The queue empties at once, but the player
    // finishes the stretch to 300, since a later walk has to begin from a node.
    EXPECT_EQ(X(), 300.0f);
    run->Step();
    // The request must be gone once the player has stopped, or it would also halt the next action.
    EXPECT_FALSE(Hotel()->IsPlayerStopRequested());

    // Queued afterwards, an action runs.
    Queue("FoodDef");
    ASSERT_TRUE(run->RunUntil([&] { return Idle(); }, 5.0f));
    EXPECT_EQ(X(), 200.0f);
    EXPECT_TRUE(Player()->HasItemOfKind(3));
}

TEST_F(HotelActionsTest, AnActionWhoseNodeCannotBeReachedIsDropped)
{
    ASSERT_TRUE(Start(false));
    Queue("CharmDef");
    Queue("FoodDef");
    // The charm has a record and a node, so it is accepted. That no way leads there is found out
    // only when its turn comes.
    ASSERT_EQ(Queue().size(), 2u);
    ASSERT_TRUE(run->RunUntil([&] { return Idle(); }, 5.0f));
    EXPECT_FALSE(Player()->HasItemOfKind(8));
    // Unlike a refusal at a counter, an unreachable target costs only its own action: the food
    // behind it is still fetched.
    EXPECT_TRUE(Player()->HasItemOfKind(3));
}

TEST_F(HotelActionsTest, ARunningTutorialTakesOneActionAndAVisibleStepOnlyItsOwn)
{
    ASSERT_TRUE(Start(false, true));
    const auto tutorial = Hotel()->GetTutorial();
    // The step must be visible here, as a hidden one would not turn the drink away.
    ASSERT_TRUE(tutorial && tutorial->IsRunning() && !tutorial->IsStepHidden());
    ASSERT_EQ(tutorial->GetCurrentAction(), "FoodDef");

    Queue("DrinkDef");
    EXPECT_TRUE(Queue().empty());
    Queue("FoodDef");
    Queue("FoodDef");
    // The second food names the right target but is turned away because one action is already
    // pending.
    EXPECT_EQ(Queue().size(), 1u);
    // Taking the food ends the lesson: the next step asks for drinks.
    ASSERT_TRUE(run->RunUntil([&] { return Idle(); }, 5.0f));
    EXPECT_TRUE(Player()->HasItemOfKind(3));
    EXPECT_EQ(tutorial->GetCurrentAction(), "DrinkDef");

    // A hidden step takes any action, still one at a time.
    tutorial->HideAll();
    ASSERT_TRUE(tutorial->IsRunning() && tutorial->IsStepHidden());
    Queue("PotionDef");
    Queue("FoodDef");
    ASSERT_EQ(Queue().size(), 1u);
    // The potion is accepted although the step still asks for the drink, so hiding a step lifts
    // the limit on targets but not the limit of one action.
    EXPECT_EQ(Queue().front()->name, "PotionDef");
}

TEST_F(HotelActionsTest, CombosCountRunsOfOneKind)
{
    ASSERT_TRUE(Start(false));
    const struct
    {
        int kind;
        // Three of kind 3 in a row count 1, 2, 3. Kind 2 breaks the run, and the next 3 starts
        // again at 1 instead of resuming. Kind 0 counts like any other kind.
        int count;
    } steps[] = {{3, 1}, {3, 2}, {3, 3}, {2, 1}, {3, 1}, {0, 1}, {0, 2}};
    for (const auto& step : steps)
        EXPECT_EQ(Hotel()->UpdateCombo(step.kind, -1), step.count) << step.kind;
    // The best run outlasts the shorter ones after it, while the combo kind follows the latest
    // call.
    EXPECT_EQ(Hotel()->GetBestCombo(), 3);
    EXPECT_EQ(Hotel()->GetComboKind(), 0);

    // Each pair is a request kind and the point kind expected for it. Kinds 9 and 10 share one
    // result, and 0, 6 and 24 give 0.
    const int kinds[][2] = {{1, 3}, {2, 2}, {3, 1}, {4, 7}, {7, 4}, {8, 5}, {9, 6}, {10, 6}, {0, 0}, {6, 0}, {24, 0}};
    for (const auto& pair : kinds)
        EXPECT_EQ(THotelImpl::PointKindForRequest(pair[0]), pair[1]) << pair[0];
}

TEST_F(HotelActionsTest, MovingEffectsFlyToTheirTargetAndLeaveTheirLayer)
{
    ASSERT_TRUE(Start(false));
    const auto layer = Scene()->FindClip("_root.MovableEffects");
    // The counter is static and outlives a level, so earlier tests may have raised it. The names
    // are built from this starting value and not from 0.
    const int first = THotelImpl::GetMovingEffectCount();
    Hotel()->MoveEffect("CollectStarEffect", {100.0f, 100.0f}, {730.0f, 718.0f}, 0.5f, 1.0f);
    Hotel()->MoveEffect("CollectStarEffect", {100.0f, 100.0f}, {300.0f, 200.0f}, 0.0f, 0.0f);
    Hotel()->MoveEffect("NoSuchEffect", {0.0f, 0.0f}, {1.0f, 1.0f}, 0.0f, 1.0f);
    // Only two of the three calls count: an effect without a template takes no number.
    EXPECT_EQ(THotelImpl::GetMovingEffectCount(), first + 2);
    const auto slow = layer->FindChild("MovableEffect" + std::to_string(first));
    const auto instant = layer->FindChild("MovableEffect" + std::to_string(first + 1));
    ASSERT_TRUE(slow && instant);
    // The last two arguments of MoveEffect are the delay and the flight time. This effect waits
    // 0.5 seconds, and is hidden until then.
    EXPECT_FALSE(slow->IsVisible());

    run->Step();
    // A flight without time is at its target at once, and gone with its frame.
    EXPECT_EQ(layer->FindChild(instant->GetName()), nullptr);
    // The local pointer keeps the clip alive after it has left the layer, so its final position
    // can still be read.
    EXPECT_EQ(instant->GetWorldPosition().x, 300.0f);
    run->Run(0.5f);
    // One step and 0.5 seconds have passed, so the delay is just over and the flight has begun.
    EXPECT_TRUE(slow->IsVisible());
    run->Run(1.0f);
    EXPECT_NEAR(slow->GetWorldPosition().x, 730.0f, 0.01f);
    EXPECT_NEAR(slow->GetWorldPosition().y, 718.0f, 0.01f);
    // After the delay and the 1 second flight the effect is at its target and hidden, but its clip
    // leaves the layer only later, within the next 0.6 seconds.
    EXPECT_FALSE(slow->IsVisible());
    run->Run(0.6f);
    EXPECT_EQ(layer->GetChildCount(), 0);

    // The large texts: zooming and rising, each from its own template into its own layer.
    EXPECT_TRUE(Hotel()->ShowPointEffect(512.0f, 300.0f, true));
    EXPECT_EQ(Scene()->FindClip("_root.LargeZoomPointEffects")->GetChildCount(), 1);
    const auto effect = Hotel()->CreatePointEffectAt(Nimbo::NimboVector2(50.0f, 60.0f));
    ASSERT_TRUE(effect);
    EXPECT_EQ(Scene()->FindClip("_root.PointEffects")->GetChildCount(), 1);
}

TEST_F(HotelActionsTest, ALevelLeftWithQueuedActionsLeavesNothingBehind)
{
    ASSERT_TRUE(Start(true));
    Queue("BookDef");
    Queue("FoodDef");
    Queue("Room01Def");
    ASSERT_TRUE(run->RunUntil([&] { return Player()->IsWalking(); }, 1.0f));
    // The action being walked to stays at the front of the queue until it is done, so all three
    // are still there.
    ASSERT_EQ(Queue().size(), 3u);
    ASSERT_TRUE(Queue().back()->icon);
    // Weak pointers watch without owning: a shared one held here would itself keep the object
    // alive and make the checks below fail.
    const std::weak_ptr<THotelImpl> level = Hotel();
    const std::weak_ptr<THotelImpl::ActionQueue> queue = Hotel()->GetActions();
    const std::weak_ptr<THotelImpl::TAction> walking = Queue().front();
    const std::weak_ptr<THotelImpl::TAction> waiting = Queue().back();
    const std::weak_ptr<Nimbo::Clip> icon = Queue().back()->icon;
    const std::weak_ptr<THotelPlayer> player = Player();

    // Left mid-walk: the level, its queue, the actions with their icons and the walking player all go.
    ASSERT_TRUE(LeaveToMainMenu());
    // Any two of these objects holding each other through shared pointers would survive the level.
    // Checking each one separately shows which part is still held.
    EXPECT_TRUE(level.expired());
    EXPECT_TRUE(queue.expired());
    EXPECT_TRUE(walking.expired());
    EXPECT_TRUE(waiting.expired());
    EXPECT_TRUE(icon.expired());
    EXPECT_TRUE(player.expired());
}

} // namespace
