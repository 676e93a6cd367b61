/*
 * Builds small levels from XML and checks how the store pairs numbered walk nodes with the slot
 * clips under its own clip. A slot is then followed through its use: TakeFreeSlot reserves it for
 * a luggage, PlaceLuggage and TakeLuggage put the icon in and out while the reservation stays, and
 * Release ends both. The guests made here own the luggage and supply the clips its icon comes
 * from. A level must be loaded before the store is created from the game.
 */
#include "Game/LuggageStore.h"

#include "Common/Luggage.h"
#include "engine/content/ImageExRenderable.h"

#include "tests/Game/HotelObjectTestSupport.h"

#include <gtest/gtest.h>

namespace {

using Nimbo::Clip;

// Slot nodes out of number order, ids of the wrong length, a node without its clip, a slot of stage 1 only and a
// slot whose id ends in no number.
const char* const kRoot = R"(<clip name="LuggageStore" transx="50" transy="500">
  <clip name="Slot01"/><clip name="Slot02" transx="40"/><clip name="Slot03" transx="80"/><clip name="Slot05"/>
  <clip name="SlotAB"/><clip name="Slot1"/>
</clip>
<graph name="Walk">
  <node name="S3" id="LuggageSlot03" transx="80" transy="500"/>
  <node name="S1" id="LuggageSlot01" transx="0" transy="500"/>
  <node name="S2" id="LuggageSlot02" transx="40" transy="500"/>
  <node name="Short" id="LuggageSlot1"/>
  <node name="Long" id="LuggageSlot010"/>
  <node name="S4" id="LuggageSlot04"/>
  <node name="S5" id="LuggageSlot05" group="10"/>
  <node name="Bad" id="LuggageSlotAB"/>
</graph>)";

// The least an owner needs here: a clip tree with the luggage's icon and items. Only the normal
// icon has a picture. The clip member is declared below but has its initialiser, so it exists
// before the constructor body fills it.
class Guest : public TLuggageOwner
{
public:
    Guest()
    {
        auto luggage = clip->CreateChild(nullptr, "Luggage");
        auto icon = luggage->CreateChild(nullptr, "Icon");
        icon->CreateChild(nullptr, "Normal")
            ->CreateChild(std::make_shared<Nimbo::TImageExRenderable>("ONE"), "Icon00");
        icon->CreateChild(nullptr, "Highlight")->CreateChild(nullptr, "Icon00");
        luggage->CreateChild(nullptr, "Items")->CreateChild(nullptr, "Item00");
    }
    std::shared_ptr<Clip> GetOwnerClip() const override { return clip; }
    std::shared_ptr<Clip> GetLuggageSlotClip() const override { return slot; }
    std::shared_ptr<Clip> clip = Clip::CreateDetached("Guest");
    // Null until a test sets it to the clip of the slot the guest was given.
    std::shared_ptr<Clip> slot;
};

class TLuggageStoreTest : public HotelTest::HotelObjectTest
{
protected:
    std::shared_ptr<TLuggage> Luggage()
    {
        // The fixture keeps each guest, so the owners outlive the call and guests[0] is the owner
        // of the first luggage made. The check is an EXPECT because an ASSERT cannot be used in a
        // function that returns a value.
        auto guest = std::make_shared<Guest>();
        guests.push_back(guest);
        auto luggage = TLuggage::Create(game, guest);
        EXPECT_TRUE(luggage);
        return luggage;
    }
    std::vector<std::shared_ptr<Guest>> guests;
};

TEST_F(TLuggageStoreTest, SlotsAreTheNumberedNodesWithClipsOfTheStageInNumberOrder)
{
    LoadLevel("", kRoot, "", 1u);
    auto store = TLuggageStore::Create(game);
    ASSERT_TRUE(store);
    // Slots 1 to 3 remain: 4 has no clip, 5 is of the other stage, "1" and "010" are not two
    // digits long and "AB" is no number, although Slot1 and SlotAB do have clips.
    ASSERT_EQ(store->GetSlots().size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const auto& slot = store->GetSlots()[i];
        EXPECT_EQ(slot->number, i + 1);
        // The graph lists S3 first, so matching by index shows that the slots were sorted.
        EXPECT_EQ(slot->node, Node("S" + std::to_string(i + 1)));
        EXPECT_EQ(slot->slotClip, Find("LuggageStore.Slot0" + std::to_string(i + 1)));
        EXPECT_FALSE(slot->storedLuggage);
    }
    EXPECT_TRUE(store->HasFreeSlot());

    // On the stage of slot 5 it joins the others.
    LoadLevel("", kRoot, "", 1u << 1);
    store = TLuggageStore::Create(game);
    ASSERT_TRUE(store);
    // Number 5 stands at index 3: the gap at 4 is not filled, so a slot's number must not be used
    // as an index.
    ASSERT_EQ(store->GetSlots().size(), 4u);
    EXPECT_EQ(store->GetSlots().back()->number, 5);
}

TEST_F(TLuggageStoreTest, ALevelWithoutStoreClipOrSlotsHasNoStore)
{
    // A node without the store's clip, then a clip and a node whose numbers do not match, then no
    // game at all: none of them gives a store, not even an empty one.
    LoadLevel("", R"(<graph name="Walk"><node name="S1" id="LuggageSlot01"/></graph>)");
    EXPECT_FALSE(TLuggageStore::Create(game));
    LoadLevel("", R"(<clip name="LuggageStore"><clip name="Slot01"/></clip>
<graph name="Walk"><node name="S2" id="LuggageSlot02"/></graph>)");
    EXPECT_FALSE(TLuggageStore::Create(game));
    EXPECT_FALSE(TLuggageStore::Create(nullptr));
}

TEST_F(TLuggageStoreTest, GuestsTakeTheLowestFreeSlotAndReleasingFreesItAgain)
{
    LoadLevel("", kRoot, "", 1u);
    auto store = TLuggageStore::Create(game);
    ASSERT_TRUE(store);
    auto first = Luggage();
    auto second = Luggage();
    auto third = Luggage();
    auto slot1 = store->TakeFreeSlot(first);
    auto slot2 = store->TakeFreeSlot(second);
    ASSERT_TRUE(slot1 && slot2);
    EXPECT_EQ(slot1->number, 1);
    EXPECT_EQ(slot2->number, 2);
    EXPECT_TRUE(slot1->onRelease);
    // Slot 3 is still free, so this is refused for the missing luggage and not for lack of room.
    EXPECT_FALSE(store->TakeFreeSlot(nullptr));

    // Placed once only; the icon sits at the slot's origin.
    slot1->PlaceLuggage();
    EXPECT_EQ(slot1->slotClip->GetChildCount(), 1);
    EXPECT_EQ(first->GetIcon()->GetParent(), slot1->slotClip);
    EXPECT_TRUE(first->GetIcon()->IsVisible());
    // The luggage asks its owner for the slot clip, so this has to be set before the hit test. The
    // store lies at (50, 500) and Slot01 adds no offset, hence the point (60, 510).
    guests[0]->slot = slot1->slotClip;
    EXPECT_TRUE(first->HitTest(50 + 10, 500 + 10)) << "the luggage is hit where its slot shows it";
    slot1->PlaceLuggage();
    EXPECT_EQ(slot1->slotClip->GetChildCount(), 1);

    // Taken out and put back (the luggage action and the trash).
    slot1->TakeLuggage();
    // Only the icon leaves; the slot still knows its luggage, which is why PlaceLuggage can put it
    // back. A second TakeLuggage changes nothing.
    EXPECT_EQ(slot1->slotClip->GetChildCount(), 0);
    slot1->TakeLuggage();
    slot1->PlaceLuggage();
    EXPECT_EQ(slot1->slotClip->GetChildCount(), 1);

    // Releasing slot 1 removes the icon and hands slot 1 to the next guest.
    slot1->Release();
    EXPECT_FALSE(slot1->storedLuggage);
    EXPECT_FALSE(slot1->onRelease);
    EXPECT_EQ(slot1->slotClip->GetChildCount(), 0);
    // Releasing an empty slot does nothing. The next guest then gets slot 1 although slot 3 is
    // free too: the lowest number wins.
    slot1->Release();
    EXPECT_EQ(store->TakeFreeSlot(third), slot1);

    auto fourth = Luggage();
    auto slot3 = store->TakeFreeSlot(fourth);
    ASSERT_TRUE(slot3);
    EXPECT_EQ(slot3->number, 3);
    EXPECT_FALSE(store->HasFreeSlot());
    EXPECT_FALSE(store->TakeFreeSlot(Luggage())) << "every slot is taken";
    slot2->Release();
    EXPECT_TRUE(store->HasFreeSlot());
}

} // namespace
