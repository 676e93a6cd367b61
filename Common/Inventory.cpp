/*
 * Keeps items in a fixed row of slots and builds its operations from a few shared helpers. The
 * removals go through RemoveWhere and the counts through CountWhere, each given a small test on
 * the held item, while the "has" queries for items ask whether the matching count is above zero.
 * Adding and removing both end in SetSlot, which calls the hook before it changes the slot. Init
 * has to run first, since without slots nothing can be added.
 */
#include "Common/Inventory.h"

#include "Common/Item.h"

// Every category bit an item can carry.
static constexpr unsigned kAllCategories = 7u;

// SetSlot is not used here: the derived part of the object is already destroyed, so a derived
// class's hook could no longer be reached. Items of category 0 are released afterwards, together
// with the slots.
TInventoryBase::~TInventoryBase()
{
    for (const auto& slot : m_slots)
        if (slot->item && (slot->item->GetCategory() & kAllCategories) != 0)
            slot->item.reset();
}

void TInventoryBase::Init(const std::shared_ptr<TInventoryBase>& self, const std::shared_ptr<IGame>& game,
                          int slotCount)
{
    m_self = self;
    m_game = game;
    // A second Init drops the old slots with their items, and the hook does not hear of it.
    m_slots.clear();
    for (int i = 0; i < slotCount; ++i) {
        auto slot = std::make_shared<TSlot>();
        slot->number = i;
        m_slots.push_back(slot);
    }
}

bool TInventoryBase::Matches(const TItem& item, unsigned mask, bool all)
{
    // For category 6 and mask 3 the shared bits are 2: a match when one bit is enough, none when
    // all are required. A mask of 0 matches every item with `all` and no item without it.
    return all ? (item.GetCategory() & mask) == mask : (item.GetCategory() & mask) != 0;
}

void TInventoryBase::SetSlot(TSlot& slot, const std::shared_ptr<TItem>& item)
{
    // The hook runs while the slot still shows the previous item; the item is kept alive through the call.
    const std::shared_ptr<TItem> previous = slot.item;
    // The callers are looping over the slots at this point, so a hook must not call Init. Whatever
    // a hook puts into this same slot is overwritten by the next line.
    OnSlotChanged(slot.number, previous, item);
    slot.item = item;
}

template <class Test> void TInventoryBase::RemoveWhere(Test test, bool once)
{
    for (const auto& slot : m_slots) {
        if (slot->item && test(*slot->item)) {
            SetSlot(*slot, nullptr);
            if (once)
                return;
        }
    }
}

template <class Test> int TInventoryBase::CountWhere(Test test) const
{
    int count = 0;
    for (const auto& slot : m_slots)
        if (slot->item && test(*slot->item))
            ++count;
    return count;
}

bool TInventoryBase::AddItem(const std::shared_ptr<TItem>& item)
{
    if (!item)
        return false;
    for (const auto& slot : m_slots) {
        if (!slot->item) {
            SetSlot(*slot, item);
            return true;
        }
    }
    return false;
}

void TInventoryBase::RemoveItem(const std::shared_ptr<TItem>& item)
{
    // Compares addresses, so two items of equal kind stay distinct. A null argument matches
    // nothing, because a held item never has a null address.
    RemoveWhere([&](const TItem& held) { return &held == item.get(); }, true);
}

void TInventoryBase::RemoveAllOfItem(const std::shared_ptr<TItem>& item)
{
    // AddItem does not look for duplicates, so one item can occupy several slots; this clears all
    // of them, where RemoveItem clears only the lowest.
    RemoveWhere([&](const TItem& held) { return &held == item.get(); }, false);
}

void TInventoryBase::RemoveItemOfKind(int kind)
{
    RemoveWhere([kind](const TItem& held) { return held.GetKind() == kind; }, true);
}

void TInventoryBase::RemoveItemsOfKind(int kind)
{
    RemoveWhere([kind](const TItem& held) { return held.GetKind() == kind; }, false);
}

void TInventoryBase::RemoveItemsByCategory(unsigned mask, bool all)
{
    RemoveWhere([=](const TItem& held) { return Matches(held, mask, all); }, false);
}

void TInventoryBase::RemoveItemsByCategoryExcept(const std::shared_ptr<TItem>& item, unsigned mask, bool all)
{
    // The spared item is recognised by identity. With a null item nothing is spared and this
    // equals RemoveItemsByCategory.
    RemoveWhere([&](const TItem& held) { return &held != item.get() && Matches(held, mask, all); }, false);
}

void TInventoryBase::RemoveItemsByCategoryExceptKind(int kind, unsigned mask, bool all)
{
    RemoveWhere([=](const TItem& held) { return held.GetKind() != kind && Matches(held, mask, all); }, false);
}

bool TInventoryBase::HasItemsByCategory(unsigned mask, bool all) const
{
    return CountItemsByCategory(mask, all) > 0;
}

bool TInventoryBase::HasItem(const std::shared_ptr<TItem>& item) const
{
    return CountItem(item) > 0;
}

bool TInventoryBase::HasItemOfKind(int kind) const
{
    return CountItemsOfKind(kind) > 0;
}

bool TInventoryBase::HasAnyItem() const
{
    // Since category 0 is not counted, this can be false while HasFreeSlot is false too.
    return HasItemsByCategory(kAllCategories, false);
}

bool TInventoryBase::HasFreeSlot() const
{
    for (const auto& slot : m_slots)
        if (!slot->item)
            return true;
    return false;
}

int TInventoryBase::CountItemsByCategory(unsigned mask, bool all) const
{
    return CountWhere([=](const TItem& held) { return Matches(held, mask, all); });
}

int TInventoryBase::CountItem(const std::shared_ptr<TItem>& item) const
{
    return CountWhere([&](const TItem& held) { return &held == item.get(); });
}

int TInventoryBase::CountItemsOfKind(int kind) const
{
    return CountWhere([kind](const TItem& held) { return held.GetKind() == kind; });
}

std::shared_ptr<TItem> TInventoryBase::GetSlotItem(int slot) const
{
    if (slot < 0 || slot >= GetSlotCount())
        return nullptr;
    return m_slots[static_cast<size_t>(slot)]->item;
}
