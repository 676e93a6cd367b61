/*
 * Checks an inventory with a fixed number of slots: where items land, which ones a removal takes,
 * how kinds and category masks select them, and what is released at the end. A recording subclass
 * notes each slot change from inside the hook, which shows that the hook runs before the slot
 * itself is altered. Items are compared by pointer, so two items of equal kind and category still
 * count as different.
 */
#include "Common/Inventory.h"

#include "Common/Item.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Items differ only in kind and category here; name, points and the missing clips are the same for
// all. The item is passed to its own BuildClips, so it must already be owned by a shared pointer.
std::shared_ptr<TItem> MakeItem(int kind, unsigned category)
{
    auto item = std::make_shared<TItem>();
    item->BuildClips(item, nullptr, nullptr, "Thing", kind, category, 100, nullptr, nullptr);
    return item;
}

// Writes down every slot change with what the slot held while the hook ran.
class RecordingInventory : public TInventoryBase
{
public:
    void OnSlotChanged(int slot, const std::shared_ptr<TItem>& previous, const std::shared_ptr<TItem>& next) override
    {
        // Reads the slot back during the call, which is the only moment that reveals whether the
        // change has already been made.
        changes.push_back({slot, previous, next, GetSlotItem(slot)});
    }
    struct Change
    {
        int slot;
        std::shared_ptr<TItem> previous, next, heldDuringHook;
    };
    std::vector<Change> changes;
};

// Init takes the inventory's own shared pointer, so the object has to be created first and
// initialised afterwards.
std::shared_ptr<RecordingInventory> MakeInventory(int slots)
{
    auto inventory = std::make_shared<RecordingInventory>();
    inventory->Init(inventory, nullptr, slots);
    return inventory;
}

TEST(TInventoryBaseTest, ItemsGoIntoTheLowestFreeSlotAndAFullInventoryRefuses)
{
    auto inventory = MakeInventory(3);
    auto a = MakeItem(3, 2), b = MakeItem(2, 2), c = MakeItem(1, 2), d = MakeItem(4, 2);
    EXPECT_FALSE(inventory->AddItem(nullptr)) << "an empty item, though slots are free";
    ASSERT_TRUE(inventory->AddItem(a));
    ASSERT_TRUE(inventory->AddItem(b));
    ASSERT_TRUE(inventory->AddItem(c));
    inventory->RemoveItem(b);
    // The others do not move up: slot 1 stays empty between a and c, and d then fills that gap.
    EXPECT_EQ(inventory->GetSlotItem(1), nullptr);
    EXPECT_TRUE(inventory->HasFreeSlot());
    ASSERT_TRUE(inventory->AddItem(d));
    EXPECT_EQ(inventory->GetSlotItem(1), d);
    EXPECT_FALSE(inventory->HasFreeSlot());
    EXPECT_FALSE(inventory->AddItem(b));
    // A refused item leaves no trace behind; b was removed earlier and did not come back.
    EXPECT_EQ(inventory->CountItem(b), 0);

    // Covers below the range, one past the last of three slots, and far outside.
    for (int outside : {-1, 3, 1 << 30})
        EXPECT_EQ(inventory->GetSlotItem(outside), nullptr) << outside;
    // A negative count behaves like zero slots, so such an inventory refuses everything.
    for (int count : {0, -2}) {
        auto none = MakeInventory(count);
        EXPECT_EQ(none->GetSlotCount(), 0);
        EXPECT_FALSE(none->AddItem(a));
        EXPECT_FALSE(none->HasFreeSlot());
    }
}

TEST(TInventoryBaseTest, RemovingOneOrAllCopiesReportsEverySlotWhileItStillHoldsTheItem)
{
    auto inventory = MakeInventory(4);
    auto first = MakeItem(3, 2), twice = MakeItem(2, 2);
    inventory->AddItem(first);
    inventory->AddItem(twice);
    inventory->AddItem(twice);
    EXPECT_EQ(inventory->CountItem(twice), 2);
    ASSERT_EQ(inventory->changes.size(), 3u);
    EXPECT_EQ(inventory->changes[2].slot, 2);
    EXPECT_EQ(inventory->changes[2].heldDuringHook, nullptr) << "the hook runs before the slot takes the item";

    inventory->changes.clear();
    // Takes only the copy in the lowest slot, 1, and leaves the one in slot 2.
    inventory->RemoveItem(twice);
    EXPECT_EQ(inventory->GetSlotItem(1), nullptr);
    EXPECT_EQ(inventory->GetSlotItem(2), twice);
    // Fills slot 1 again, so the copies are back in slots 1 and 2 before all of them are removed.
    inventory->AddItem(twice);
    inventory->changes.clear();
    inventory->RemoveAllOfItem(twice);
    ASSERT_EQ(inventory->changes.size(), 2u);
    for (const auto& change : inventory->changes) {
        EXPECT_EQ(change.previous, twice);
        EXPECT_EQ(change.next, nullptr);
        EXPECT_EQ(change.heldDuringHook, twice);
    }
    EXPECT_EQ(inventory->changes[0].slot, 1);
    EXPECT_EQ(inventory->changes[1].slot, 2);
    EXPECT_TRUE(inventory->HasItem(first));
    EXPECT_FALSE(inventory->HasItem(twice));
}

TEST(TInventoryBaseTest, KindsAndCategoryMasks)
{
    auto inventory = MakeInventory(6);
    auto laundry = MakeItem(9, 1), food = MakeItem(3, 2), food2 = MakeItem(3, 2), cash = MakeItem(5, 4),
         both = MakeItem(30, 3), plain = MakeItem(11, 0);
    for (const auto& item : {laundry, food, food2, cash, both, plain})
        ASSERT_TRUE(inventory->AddItem(item));

    // With all set, an item needs every bit of the mask; otherwise one shared bit is enough. Mask
    // 3 thus finds only "both" in the first case, but laundry, both foods and "both" in the
    // second. Mask 0 with all set asks for nothing and matches all six.
    const struct
    {
        unsigned mask;
        bool all;
        int count;
    } masks[] = {{3, true, 1}, {3, false, 4}, {1, true, 2}, {4, false, 1}, {8, false, 0}, {0, true, 6}};
    for (const auto& row : masks) {
        EXPECT_EQ(inventory->CountItemsByCategory(row.mask, row.all), row.count) << row.mask << " " << row.all;
        EXPECT_EQ(inventory->HasItemsByCategory(row.mask, row.all), row.count > 0) << row.mask << " " << row.all;
    }
    EXPECT_EQ(inventory->CountItemsOfKind(3), 2);
    EXPECT_TRUE(inventory->HasItemOfKind(11));
    EXPECT_FALSE(inventory->HasItemOfKind(12));

    inventory->RemoveItemOfKind(3);
    EXPECT_EQ(inventory->GetSlotItem(1), nullptr);
    EXPECT_EQ(inventory->GetSlotItem(2), food2);
    // Keeps kind 3 and removes the rest that share a bit with mask 2: "both" has category 3 and
    // goes, food2 is of the spared kind.
    inventory->RemoveItemsByCategoryExceptKind(3, 2, false);
    EXPECT_TRUE(inventory->HasItem(food2));
    EXPECT_FALSE(inventory->HasItem(both));
    // Mask 7 covers categories 1, 2 and 4, so only the spared cash and the item without a category
    // remain.
    inventory->RemoveItemsByCategoryExcept(cash, 7, false);
    EXPECT_TRUE(inventory->HasItem(cash));
    EXPECT_FALSE(inventory->HasItem(laundry));
    EXPECT_FALSE(inventory->HasItem(food2));
    EXPECT_TRUE(inventory->HasItem(plain)) << "category 0 matches no mask";
    inventory->RemoveItemsOfKind(5);
    // HasAnyItem passes over category 0, although the plain item still sits in its slot and is
    // counted by kind.
    EXPECT_FALSE(inventory->HasAnyItem()) << "only an item of category 0 is left";
    EXPECT_EQ(inventory->CountItemsOfKind(11), 1);
}

TEST(TInventoryBaseTest, ItemsWithCategoriesAreLetGoWhenTheInventoryGoes)
{
    auto carried = MakeItem(3, 2), plain = MakeItem(11, 0);
    std::weak_ptr<TItem> weakCarried = carried;
    {
        auto inventory = MakeInventory(2);
        inventory->AddItem(carried);
        inventory->AddItem(plain);
        // From here on the test holds only a weak pointer, so the item lives just as long as the
        // inventory keeps it.
        carried.reset();
        // The recorded changes hold shared pointers to the items as well and would blur who keeps
        // them alive.
        inventory->changes.clear();
    }
    EXPECT_TRUE(weakCarried.expired());
    EXPECT_EQ(plain.use_count(), 1);
}

} // namespace
