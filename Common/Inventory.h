#pragma once
// Numbered slots that hold at most one item each. The game adds, removes, finds and counts items by identity, by
// kind (the request type served) and by category bits; every change of a slot is reported to a hook first.

#include <memory>
#include <vector>

class IGame;
class TItem;

class IInventory
{
public:
    virtual ~IInventory() = default;

    // Into the lowest free slot; false (nothing changes) for an empty item or a full inventory.
    virtual bool AddItem(const std::shared_ptr<TItem>& item) = 0;
    virtual void RemoveItem(const std::shared_ptr<TItem>& item) = 0;
    virtual void RemoveItemOfKind(int kind) = 0;
    // With `all` an item matches when its category has every bit of the mask, else when it shares one.
    virtual void RemoveItemsByCategory(unsigned mask, bool all) = 0;
    virtual void RemoveAllOfItem(const std::shared_ptr<TItem>& item) = 0;
    virtual void RemoveItemsOfKind(int kind) = 0;
    virtual void RemoveItemsByCategoryExcept(const std::shared_ptr<TItem>& item, unsigned mask, bool all) = 0;
    virtual void RemoveItemsByCategoryExceptKind(int kind, unsigned mask, bool all) = 0;
    virtual bool HasItemsByCategory(unsigned mask, bool all) const = 0;
    virtual bool HasItem(const std::shared_ptr<TItem>& item) const = 0;
    virtual bool HasItemOfKind(int kind) const = 0;
    // An item of category 0 does not count.
    virtual bool HasAnyItem() const = 0;
    virtual int GetSlotCount() const = 0;
    virtual bool HasFreeSlot() const = 0;
    virtual int CountItemsByCategory(unsigned mask, bool all) const = 0;
    virtual int CountItem(const std::shared_ptr<TItem>& item) const = 0;
    virtual int CountItemsOfKind(int kind) const = 0;
};

class TInventoryBase : public IInventory
{
public:
    struct TSlot
    {
        int number = 0;
        std::shared_ptr<TItem> item;
    };

    TInventoryBase() = default;
    TInventoryBase(const TInventoryBase&) = delete;
    TInventoryBase& operator=(const TInventoryBase&) = delete;
    // Lets go of the items of categories 1, 2 and 4 first (no hook runs then).
    ~TInventoryBase() override;

    bool AddItem(const std::shared_ptr<TItem>& item) override;
    void RemoveItem(const std::shared_ptr<TItem>& item) override;
    void RemoveItemOfKind(int kind) override;
    void RemoveItemsByCategory(unsigned mask, bool all) override;
    void RemoveAllOfItem(const std::shared_ptr<TItem>& item) override;
    void RemoveItemsOfKind(int kind) override;
    void RemoveItemsByCategoryExcept(const std::shared_ptr<TItem>& item, unsigned mask, bool all) override;
    void RemoveItemsByCategoryExceptKind(int kind, unsigned mask, bool all) override;
    bool HasItemsByCategory(unsigned mask, bool all) const override;
    bool HasItem(const std::shared_ptr<TItem>& item) const override;
    bool HasItemOfKind(int kind) const override;
    bool HasAnyItem() const override;
    int GetSlotCount() const override { return static_cast<int>(m_slots.size()); }
    bool HasFreeSlot() const override;
    int CountItemsByCategory(unsigned mask, bool all) const override;
    int CountItem(const std::shared_ptr<TItem>& item) const override;
    int CountItemsOfKind(int kind) const override;

    virtual std::shared_ptr<IGame> GetGame() const { return m_game.lock(); }
    // Runs while the slot still holds the previous item.
    virtual void OnSlotChanged(int /*slot*/, const std::shared_ptr<TItem>& /*previous*/,
                               const std::shared_ptr<TItem>& /*next*/)
    {
    }
    // That many empty slots numbered from 0 (none for a count of 0 or less).
    virtual void Init(const std::shared_ptr<TInventoryBase>& self, const std::shared_ptr<IGame>& game, int slotCount);

    // The item of a slot; empty for a free slot or a number outside the slots.
    std::shared_ptr<TItem> GetSlotItem(int slot) const;

protected:
    std::weak_ptr<TInventoryBase> m_self;

private:
    static bool Matches(const TItem& item, unsigned mask, bool all);
    void SetSlot(TSlot& slot, const std::shared_ptr<TItem>& item);
    // Empties the slots whose item passes the test (only the first one when `once`).
    template <class Test> void RemoveWhere(Test test, bool once);
    template <class Test> int CountWhere(Test test) const;

    std::weak_ptr<IGame> m_game;
    std::vector<std::shared_ptr<TSlot>> m_slots;
};
