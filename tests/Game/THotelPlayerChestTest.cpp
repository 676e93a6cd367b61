/*
 * Checks how THotelPlayer picks its chest, carries items in it, keeps chest pictures in step with
 * its own action, and takes speed and combing from its record and nodes. Each test gets its player
 * from the fixture's Player function, which loads a fresh level, sets the chest upgrade if asked
 * and puts the player on the node Here. The chest upgrade level then decides the number of slots,
 * and with it which pick-ups succeed. Sounds are recorded by the test screen and read in batches,
 * each read emptying the record.
 */
#include "Game/HotelPlayer.h"

#include "Common/Chest.h"
#include "Common/HotelItem.h"
#include "app/GameRecords.h"

#include "tests/Game/HotelObjectTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Nimbo::Clip;
using Strings = std::vector<std::string>;

// A chest variant set with that many slots in each of Idle, Move and Eat; the eat variant plays a picture once.
std::string Chest(const std::string& name, int slots)
{
    // The slot names are Slot00, Slot01 and so on. The fixed zero keeps them two digits wide only
    // up to ten slots; the largest chest here has four.
    std::string slotClips;
    for (int i = 0; i < slots; ++i)
        slotClips += "<clip name=\"Slot0" + std::to_string(i) + "\"/>";
    std::string text = "<clip name=\"" + name + "\">";
    for (const std::string variant : {"Idle", "Move", "Eat"})
        text += "<clip name=\"" + variant + "\"><clip name=\"Slots\">" + slotClips + "</clip>" +
                (variant == "Eat" ? "<Image name=\"Bite\" Path=\"DOOR\"/>" : "") + "</clip>";
    return text + "</clip>";
}

// The list has four pairs, so the chest record has levels 0 to 3, one more than there are chests
// in the scene. Level 3 is what tests the upper limit.
const char* const kVariables = R"x(<struct name="CharacterPlayerCfg" Speed="250"/>
<struct name="ItemChestCfg" Upgrades="-1,(value=1),100,(value=1),200,(value=1),300,(value=1)"/>)x";

// Without chests the Inventory clip itself is absent, not just empty. Here and Right are joined in
// both directions for walking, while Left has no neighbours and serves only as something to turn
// toward.
std::string Root(bool withChests)
{
    return std::string(R"(<clip name="Characters"><clip name="Player">
  <clip name="AnimIdle"/><clip name="AnimWalk"/><clip name="AnimClean"/><clip name="AnimSpecial"/>)") +
           (withChests ? "<clip name=\"Inventory\">" + Chest("Small", 1) + Chest("Medium", 2) + Chest("Large", 4) +
                             "</clip>"
                       : std::string()) +
           R"(</clip></clip>
<graph name="Walk">
  <node name="Here" transx="0" transy="0"><neighbour name="Right" weight="1"/></node>
  <node name="Right" transx="100" transy="0"><neighbour name="Here" weight="1"/></node>
  <node name="Left" transx="-100" transy="0"/>
</graph>)";
}

class THotelPlayerChestTest : public HotelTest::HotelObjectTest
{
protected:
    std::shared_ptr<THotelPlayer> Player(bool withChests = true, const std::string& variables = kVariables,
                                         int chestLevel = -1)
    {
        // The order matters: loading the level makes the configuration, the upgrade level is set
        // on it next, and only then is the player created. A chestLevel of -1 leaves the record
        // alone, which also allows levels that have no chest record.
        LoadLevel(variables, Root(withChests));
        if (chestLevel >= 0)
            config->FindItemConfig("Chest")->SetLevel(chestLevel);
        auto player = THotelPlayer::Create(game, Find("Characters.Player"));
        EXPECT_TRUE(player);
        // EXPECT_TRUE does not stop the function, so a player that was not created has to be
        // skipped here and null goes back to the caller.
        if (player)
            player->PlaceAtNode(Node("Here"));
        return player;
    }
    std::shared_ptr<THotelItem> Item(int kind) { return THotelItem::Create(game, nullptr, kind, nullptr, nullptr); }
    // Returns the sounds since the last call and clears them, so each check sees only what its own
    // step played.
    Strings Sounds()
    {
        Strings sounds = screen->sounds;
        screen->sounds.clear();
        return sounds;
    }
};

TEST_F(THotelPlayerChestTest, TheChestUpgradeLevelChoosesTheChestWithinTheChests)
{
    const struct
    {
        int level;
        const char* chest;
        // Levels outside the range are held at its ends: -1 gives the first chest and 3, with
        // three chests, still gives the third.
        int slots;
    } cases[] = {{-1, "Small", 1}, {0, "Small", 1}, {1, "Medium", 2}, {2, "Large", 4}, {3, "Large", 4}};
    for (const auto& c : cases) {
        auto player = Player(true, kVariables, c.level);
        ASSERT_TRUE(player);
        ASSERT_EQ(player->GetChests().size(), 3u);
        ASSERT_TRUE(player->GetCurrentChest());
        EXPECT_EQ(player->GetCurrentChest()->GetClip()->GetName(), c.chest) << c.level;
        EXPECT_EQ(player->GetCurrentChest()->GetSlotCount(), c.slots);
        // Exactly one chest may be visible; the others have to be hidden, or their pictures would
        // lie over each other.
        for (const auto& chest : player->GetChests())
            EXPECT_EQ(chest->GetClip()->IsVisible(), chest == player->GetCurrentChest()) << c.level;
    }

    // Without the record the first chest is in use; a change of level takes effect at once and the items stay
    // in the chest they were put in.
    auto player = Player(true, R"(<struct name="CharacterPlayerCfg" Speed="250"/>)");
    EXPECT_EQ(player->GetCurrentChest()->GetClip()->GetName(), "Small");
    player = Player(true, kVariables, 0);
    ASSERT_TRUE(player->PickUp(Item(2)));
    config->FindItemConfig("Chest")->SetLevel(1);
    // The chest is looked up from the level at each call and not stored at creation. HasItemOfKind
    // asks only the current chest, so the item left in Small no longer counts as carried.
    EXPECT_EQ(player->GetCurrentChest()->GetClip()->GetName(), "Medium");
    EXPECT_FALSE(player->HasItemOfKind(2));
    EXPECT_TRUE(player->GetChests()[0]->HasItemOfKind(2));
}

TEST_F(THotelPlayerChestTest, PickingUpPlaysItsSoundsAndAFullChestRefusesQuietly)
{
    // Level 1 gives the Medium chest with two slots: the cat takes one and the item of kind 3 the
    // other, which makes the third pick-up the one that fails.
    auto player = Player(true, kVariables, 1);
    auto cat = Item(THotelItem::kCatKind);
    EXPECT_TRUE(player->TryPickUp(cat));
    // The cat has a sound of its own, played before the common one; an ordinary item plays just
    // the common one.
    EXPECT_EQ(Sounds(), (Strings{"SOUND_MW_PICKUP_CAT", "SOUND_MW_PICKUP_DEFAULT"}));
    EXPECT_EQ(player->GetCurrentChest()->GetState(), TChest::kEat);
    EXPECT_TRUE(player->HasItem(cat));
    EXPECT_TRUE(player->TryPickUpKind(3));
    EXPECT_EQ(Sounds(), Strings{"SOUND_MW_PICKUP_DEFAULT"});
    EXPECT_EQ(player->CountOfKind(3), 1);
    EXPECT_FALSE(player->HasFreeSlot());

    // Full: the careful form plays nothing, the plain one plays and fails.
    EXPECT_FALSE(player->TryPickUpKind(2));
    EXPECT_TRUE(Sounds().empty());
    // The sound comes before the chest is asked for room, so this form is heard even though
    // nothing is stored.
    EXPECT_FALSE(player->PickUpKind(2));
    EXPECT_EQ(Sounds(), Strings{"SOUND_MW_PICKUP_DEFAULT"});
    EXPECT_EQ(player->CountOfKind(2), 0);

    player->RemoveItem(cat);
    EXPECT_FALSE(player->HasItem(cat));
    EXPECT_TRUE(player->HasFreeSlot());
    player->RemoveOneOfKind(3);
    EXPECT_FALSE(player->HasItemOfKind(3));
    EXPECT_FALSE(player->HasAnyItem());
}

TEST_F(THotelPlayerChestTest, TrashKeepsLuggageAndLaundry)
{
    // The Large chest is needed: its four slots take exactly the four items below.
    auto player = Player(true, kVariables, 2);
    ASSERT_TRUE(player->PickUpKind(THotelItem::kLuggageKind));
    ASSERT_TRUE(player->PickUpKind(THotelItem::kLaundryKind));
    ASSERT_TRUE(player->PickUpKind(2));
    ASSERT_TRUE(player->PickUpKind(2));
    EXPECT_TRUE(player->HasAnyItem());
    // Drops the sounds of the four pick-ups so that only the trash sound is compared.
    Sounds();
    player->TrashItems();
    EXPECT_EQ(Sounds(), Strings{"SOUND_MW_ACTION_TRASH"});
    EXPECT_EQ(player->CountOfKind(2), 0);
    EXPECT_EQ(player->CountOfKind(THotelItem::kLuggageKind), 1);
    EXPECT_EQ(player->CountOfKind(THotelItem::kLaundryKind), 1);
    EXPECT_TRUE(player->HasAnyItem()) << "luggage is of the item category";
    // One laundry item is still in the chest afterwards, so HasAnyItem is false because of its
    // category and not because the chest is empty.
    player->RemoveAllOfKind(THotelItem::kLuggageKind);
    EXPECT_FALSE(player->HasAnyItem()) << "laundry is not";
}

TEST_F(THotelPlayerChestTest, TheChestFollowsTheActionInTheCharactersDirection)
{
    auto player = Player();
    const auto chest = player->GetCurrentChest();
    EXPECT_EQ(chest->GetState(), TChest::kIdle);
    const struct
    {
        int action, state;
    } cases[] = {{TCharacter::kWalk, TChest::kMove},   {TCharacter::kClean, TChest::kNone},
                 {TCharacter::kIdle, TChest::kIdle},   {TCharacter::kNone, TChest::kNone},
                 {TCharacter::kSpecial, TChest::kIdle}};
    for (const auto& c : cases) {
        player->SetAction(c.action, TCharacter::kNone);
        // All three chests follow, not just the visible one, so a later upgrade shows a chest that
        // is already in the right state.
        for (const auto& each : player->GetChests())
            EXPECT_EQ(each->GetState(), c.state) << c.action;
    }
    player->SetDirection(TCharacter::kLeft);
    for (const auto& each : player->GetChests())
        EXPECT_EQ(each->GetDirection(), TCharacter::kLeft);
}

TEST_F(THotelPlayerChestTest, APlayerWithoutChestsCarriesNothing)
{
    auto player = Player(false);
    EXPECT_TRUE(player->GetChests().empty());
    EXPECT_FALSE(player->GetCurrentChest());
    EXPECT_FALSE(player->HasFreeSlot());
    EXPECT_FALSE(player->TryPickUpKind(2));
    EXPECT_FALSE(player->PickUpKind(2));
    EXPECT_FALSE(player->HasItemOfKind(2));
    EXPECT_FALSE(player->HasAnyItem());
    EXPECT_EQ(player->CountOfKind(2), 0);
    // With no chest to act on, these last calls have nothing to show; they only have to return.
    player->TrashItems();
    player->RemoveAllOfKind(2);
    player->SetAction(TCharacter::kWalk, TCharacter::kNone);
}

TEST_F(THotelPlayerChestTest, SpeedComesFromThePlayerRecordElseTheDefault)
{
    EXPECT_FLOAT_EQ(Player()->GetSpeed(), 250.0f);
    EXPECT_EQ(Player()->GetKind(), 5);
    auto unrecorded = Player(true, "");
    ASSERT_TRUE(unrecorded);
    EXPECT_FLOAT_EQ(unrecorded->GetSpeed(), THotelPlayer::kDefaultSpeed);
    unrecorded->WalkTo(Node("Right"), {});
    // Ten updates of 0.1 make about one second for the 100 units to Right, so the default speed
    // has to be at least about 100 units a second for the walk to end here.
    for (int frame = 0; frame < 10; ++frame)
        unrecorded->Update(0.1f);
    EXPECT_FALSE(unrecorded->IsWalking()) << "it still walks";
    EXPECT_FLOAT_EQ(unrecorded->GetClip()->GetWorldPosition().x, 100.0f);
}

TEST_F(THotelPlayerChestTest, CombingTurnsTowardTheGuestPlaysTwiceAndRunsTheCompletionOnce)
{
    auto player = Player();
    int done = 0;
    player->StartCombing(Node("Left"), [&done] { ++done; });
    // Left lies at x -100 and the player stands at 0, so it turns left.
    EXPECT_EQ(player->GetDirection(), TCharacter::kLeft);
    // No update has run since the call. The scene's animation clips are empty and end at once, so
    // both rounds are over and the completion has run before StartCombing returns.
    EXPECT_EQ(done, 1);
    EXPECT_EQ(player->GetAction(), TCharacter::kIdle);

    // Both arguments may be empty: the action still ends in idle, with no completion to call.
    player->StartCombing(nullptr, {});
    EXPECT_EQ(player->GetDirection(), TCharacter::kLeft) << "no node: the direction stays";
    EXPECT_EQ(player->GetAction(), TCharacter::kIdle);
}

} // namespace
