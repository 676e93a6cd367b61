/*
 * Checks a guest's luggage, which is built from clips found on the guest and then acts as a set of
 * slots, one per piece. Each piece moves from free to requested to delivered, and its icons are
 * hidden while it is not free. The fixture dresses a guest with as many pieces and icons as a test
 * needs, and leaving some out shows which clips a build cannot do without. Hit tests go through
 * the guest's store slot, so they depend on the guest still being alive.
 */
#include "Common/Luggage.h"

#include "Common/Item.h"
#include "engine/content/Clip.h"
#include "engine/content/ImageExRenderable.h"

#include "tests/engine/content/ContentTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Nimbo::Clip;

// A plain owner with public clips that tests can change at will. The slot starts out null, which
// stands for luggage that is in no store.
class Guest : public TLuggageOwner
{
public:
    std::shared_ptr<Clip> GetOwnerClip() const override { return clip; }
    std::shared_ptr<Clip> GetLuggageSlotClip() const override { return slot; }
    std::shared_ptr<Clip> clip = Clip::CreateDetached("Guest");
    std::shared_ptr<Clip> slot;
};

class TLuggageTest : public ContentTest
{
protected:
    // Set in the constructor so that the renderer is already there when ContentTest::SetUp runs.
    TLuggageTest() { renderer_ = std::make_shared<OpaqueRenderer>(); }
    void SetUp() override
    {
        ContentTest::SetUp();
        // The picture gives the icon a size, which both the build and the hit tests rely on.
        Manifest(R"(<Image id="ICON" path="icon.png"/>)");
    }

    // A guest's "Luggage" clip with that many pieces and icons for the first `icons` of them; the first normal
    // icon carries the picture unless `picture` is false. Piece 00 has a request picture of its own.
    static void Dress(Guest& guest, int pieces, int icons, bool picture = true)
    {
        auto luggage = guest.clip->CreateChild(nullptr, "Luggage");
        auto icon = luggage->CreateChild(nullptr, "Icon");
        auto normal = icon->CreateChild(nullptr, "Normal");
        auto highlight = icon->CreateChild(nullptr, "Highlight");
        auto items = luggage->CreateChild(nullptr, "Items");
        auto requests = luggage->CreateChild(nullptr, "Requests");
        for (int i = 0; i < pieces; ++i)
            items->CreateChild(nullptr, "Item0" + std::to_string(i));
        // Made whatever the number of pieces, so a guest dressed with none still has a request
        // clip for piece 00.
        requests->CreateChild(nullptr, "Item00")->CreateChild(nullptr, "Request");
        for (int i = 0; i < icons; ++i) {
            // Only this one icon may carry content, so turning it off leaves the whole icon
            // without a picture.
            auto content = i == 0 && picture ? std::make_shared<Nimbo::TImageExRenderable>("ICON") : nullptr;
            normal->CreateChild(content, "Icon0" + std::to_string(i));
            highlight->CreateChild(nullptr, "Icon0" + std::to_string(i));
        }
    }
    // Dresses the fixture's guest with one icon per piece. The null first argument means there is
    // no game, and so no library to take pictures from.
    std::shared_ptr<TLuggage> Packed(int pieces = 3)
    {
        Dress(*guest, pieces, pieces);
        return TLuggage::Create(nullptr, guest);
    }

    std::shared_ptr<Guest> guest = std::make_shared<Guest>();
};

TEST_F(TLuggageTest, PiecesAreReadFromTheGuestsLuggageClip)
{
    auto luggage = Packed(2);
    ASSERT_TRUE(luggage);
    ASSERT_EQ(luggage->GetSlotCount(), 2);
    EXPECT_NE(luggage->GetIcon(), guest->clip->FindChild("Luggage.Icon")) << "the icon is a copy";
    for (int i = 0; i < 2; ++i) {
        auto item = luggage->GetSlotItem(i);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->GetKind(), 0);
        EXPECT_EQ(item->GetName(), "Luggage");
        EXPECT_EQ(item->GetLuggageSource(), luggage);
        ASSERT_TRUE(item->GetItemClip());
        // As with the icon, each piece carries a copy, so changing it does not touch the guest's
        // own clips.
        EXPECT_NE(item->GetItemClip(), guest->clip->FindChild("Luggage.Items.Item0" + std::to_string(i)));
        // The slot's icon must be the one inside the copied icon, or hiding it would change a clip
        // that is not shown.
        EXPECT_EQ(luggage->GetSlot(i)->normalIcon, luggage->GetIcon()->FindChild("Normal.Icon0" + std::to_string(i)));
    }
    EXPECT_TRUE(luggage->GetSlotItem(0)->GetRequestClip());
    EXPECT_FALSE(luggage->GetSlotItem(1)->GetRequestClip()) << "no picture of its own and no library";
    for (int outside : {-1, 2, 100})
        EXPECT_FALSE(luggage->GetSlotItem(outside)) << outside;
}

TEST_F(TLuggageTest, ABuildFailsWithoutTheClipsItNeeds)
{
    // Every piece needs its icon, but a luggage without pieces is still valid as long as its icon
    // has a picture. In the third row two pieces share one icon, and the whole build fails instead
    // of keeping the first piece.
    const struct
    {
        const char* what;
        int pieces, icons;
        bool picture, dressed, built;
    } cases[] = {
        {"complete", 2, 2, true, true, true},
        {"no pieces at all", 0, 1, true, true, true},
        {"icons only for the first piece", 2, 1, true, true, false},
        {"no picture for a hit area", 1, 1, false, true, false},
        {"no Luggage clip", 0, 0, true, false, false},
    };
    for (const auto& row : cases) {
        auto owner = std::make_shared<Guest>();
        if (row.dressed)
            Dress(*owner, row.pieces, row.icons, row.picture);
        auto luggage = TLuggage::Create(nullptr, owner);
        EXPECT_EQ(luggage != nullptr, row.built) << row.what;
    }
    // Here the pieces exist, but the Icon clip is missing altogether.
    auto noIcon = std::make_shared<Guest>();
    noIcon->clip->CreateChild(nullptr, "Luggage")->CreateChild(nullptr, "Items")->CreateChild(nullptr, "Item00");
    EXPECT_FALSE(TLuggage::Create(nullptr, noIcon));
    EXPECT_FALSE(TLuggage::Create(nullptr, nullptr));
}

TEST_F(TLuggageTest, PiecesGoFromFreeToRequestedToDelivered)
{
    auto luggage = Packed(3);
    ASSERT_TRUE(luggage);
    auto first = luggage->GetSlotItem(0), second = luggage->GetSlotItem(1), third = luggage->GetSlotItem(2);

    luggage->MarkDelivered(first);
    EXPECT_EQ(luggage->CountUndelivered(), 3) << "a piece never asked for cannot be delivered";
    // Requesting hands back the piece and hides both of its icons, so it vanishes from the store
    // in either highlight state.
    EXPECT_EQ(luggage->RequestSlot(1), second);
    EXPECT_FALSE(luggage->GetSlot(1)->normalIcon->IsVisible());
    EXPECT_FALSE(luggage->GetSlot(1)->highlightIcon->IsVisible());
    // A repeated request gives the same piece and does not count twice, as the totals below show.
    EXPECT_EQ(luggage->RequestSlot(1), second) << "asked again";
    EXPECT_EQ(luggage->RequestItem(third), third);
    // Of three pieces, slots 1 and 2 are requested, which leaves 1 free and 2 pending.
    EXPECT_EQ(luggage->CountFree(), 1);
    EXPECT_EQ(luggage->CountPending(), 2);
    EXPECT_EQ(luggage->FirstFreeItem(), first);
    EXPECT_EQ(luggage->FirstPendingItem(), second);

    luggage->MarkDelivered(second);
    // Delivery is final: unlike a pending piece, a delivered one is not handed out again.
    EXPECT_EQ(luggage->RequestSlot(1), nullptr) << "delivered";
    luggage->CancelRequest(second);
    EXPECT_TRUE(luggage->GetSlot(1)->delivered);
    EXPECT_TRUE(luggage->GetSlot(1)->requested) << "a cancel after delivery changes nothing";
    EXPECT_FALSE(luggage->GetSlot(1)->normalIcon->IsVisible());

    // A cancelled piece that was still pending becomes free again and its icon returns.
    luggage->CancelRequest(third);
    EXPECT_FALSE(luggage->GetSlot(2)->requested);
    EXPECT_TRUE(luggage->GetSlot(2)->normalIcon->IsVisible());
    EXPECT_EQ(luggage->CountFree(), 2);
    EXPECT_EQ(luggage->CountPending(), 0);
    // Only the second piece has been delivered, so 3 - 1 = 2 remain, and both of them are free.
    EXPECT_EQ(luggage->CountUndelivered(), 2);
    EXPECT_EQ(luggage->FirstUndeliveredItem(), first);
    EXPECT_EQ(luggage->FirstPendingItem(), nullptr);

    for (int outside : {-1, 3})
        EXPECT_EQ(luggage->RequestSlot(outside), nullptr) << outside;
    // An item that belongs to no slot of this luggage is refused, just like null.
    EXPECT_EQ(luggage->RequestItem(std::make_shared<TItem>()), nullptr);
    EXPECT_EQ(luggage->RequestItem(nullptr), nullptr);
}

// Whole sets are switched, not single icons, so a piece hidden by a request stays hidden in both
// states.
TEST_F(TLuggageTest, HighlightingSwapsTheIconSets)
{
    auto luggage = Packed(1);
    auto normal = luggage->GetIcon()->FindChild("Normal");
    auto highlight = luggage->GetIcon()->FindChild("Highlight");
    EXPECT_FALSE(luggage->IsHighlighted());
    luggage->SetHighlighted(true);
    EXPECT_FALSE(normal->IsVisible());
    EXPECT_TRUE(highlight->IsVisible());
    luggage->SetHighlighted(false);
    EXPECT_TRUE(normal->IsVisible());
    EXPECT_FALSE(highlight->IsVisible());
}

TEST_F(TLuggageTest, HitsCountOnlyOnTheIconPlacedInTheGuestsStoreSlot)
{
    auto luggage = Packed(1);
    ASSERT_TRUE(luggage);
    EXPECT_FALSE(luggage->HitTest(110, 210)) << "the luggage is in no store slot";
    auto store = Clip::CreateDetached("Store");
    guest->slot = store->CreateChild(nullptr, "Slot");
    guest->slot->SetPosition(100, 200);
    // Having a slot is not enough; the icon has to be placed in it before anything can be hit.
    EXPECT_FALSE(luggage->HitTest(110, 210)) << "the slot holds nothing yet";
    guest->slot->AddCopyOf(luggage->GetIcon());

    // The slot lies at 100,200 and the hits reach 163,231, so the area is 64 by 32. The left and
    // top edges belong to it, while x = 164 and y = 232 are already outside.
    const struct
    {
        int x, y;
        bool hit;
    } points[] = {{100, 200, true}, {163, 231, true}, {164, 210, false}, {110, 232, false}, {99, 210, false}};
    for (const auto& row : points)
        EXPECT_EQ(luggage->HitTest(row.x, row.y), row.hit) << row.x << "," << row.y;

    // The guest left the level; its luggage may still be referenced by an item.
    auto item = luggage->GetSlotItem(0);
    guest.reset();
    // The store and its slot still exist, so this miss comes from the owner being gone. The
    // luggage must therefore not keep its guest alive.
    EXPECT_FALSE(luggage->HitTest(110, 210));
    EXPECT_EQ(item->GetLuggageSource(), luggage);
}

} // namespace
