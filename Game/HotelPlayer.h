#pragma once
// The hotel's employee: the character the player steers to the targets of queued actions. It walks, animates,
// rides the elevator and counts the shift's points through its bases; here it takes its speed from the "Player"
// record and stops at the next node once the level asks it to. It carries the items in a chest drawn on the
// character: one of the children of its clip's "Inventory", chosen by the level of the "Chest" upgrade, which shows
// the character's state (hidden, idle, moving, eating) in the character's direction. It throws items away and
// combs guests.

#include "Common/PlayerCharacter.h"

#include <memory>
#include <vector>

class TChest;
class TItem;
class THotelImpl;

class THotelPlayer : public TPlayerCharacter
{
public:
    enum
    {
        kPlayerKind = 5
    };
    // Scene units per second of a level without the "Player" record.
    static constexpr float kDefaultSpeed = 200.0f;

    // Empty when the character cannot be set up on the clip.
    static std::shared_ptr<THotelPlayer> Create(const std::shared_ptr<IGame>& game,
                                                const std::shared_ptr<Nimbo::Clip>& clip);

    virtual bool InitFromClip(const std::weak_ptr<THotelPlayer>& self, const std::shared_ptr<IGame>& game,
                              const std::shared_ptr<Nimbo::Clip>& clip);

    void Update(float seconds) override;
    int GetKind() const override { return kPlayerKind; }
    // The "Player" record's speed times its bought upgrade; the default speed without the record.
    float GetSpeed() const override;
    // The chests follow the action: none for None and Clean and during an elevator ride, Move while walking, Idle
    // otherwise.
    void OnStateChanged() override;

    // Ends the walk at the node just reached while the level asks the player to stop.
    virtual bool OnNodeReached(const std::shared_ptr<TCharacter>& character, const Node& from, const Node& to,
                               const Node& next);

    // The chest operations work on the current chest; a character without chests carries nothing and has no room.
    // False (nothing played) when the chest is full; else the pick-up sounds, the item and the eat animation.
    virtual bool TryPickUp(const std::shared_ptr<TItem>& item);
    virtual bool TryPickUpKind(int kind);
    // The pick-up sounds (the cat's first for a cat), then the item into the first free slot.
    virtual bool PickUp(const std::shared_ptr<TItem>& item);
    virtual bool PickUpKind(int kind);
    virtual void RemoveItem(const std::shared_ptr<TItem>& item);
    virtual void RemoveOneOfKind(int kind);
    virtual void RemoveAllOfKind(int kind);
    // The trash sound, then every carried item of the item category except luggage goes.
    virtual void TrashItems();
    virtual bool HasItem(const std::shared_ptr<TItem>& item) const;
    virtual bool HasItemOfKind(int kind) const;
    // An item of the item category is carried.
    virtual bool HasAnyItem() const;
    virtual int CountOfKind(int kind) const;
    virtual bool HasFreeSlot() const;

    // Turns toward the node (when given), plays the Special animation twice, goes back to Idle and runs the
    // completion.
    void StartCombing(const Node& node, const Callback& completion);

    // The chest in use: the "Chest" upgrade level, kept within the chests; the first without the record. Empty
    // without chests.
    std::shared_ptr<TChest> GetCurrentChest() const;
    const std::vector<std::shared_ptr<TChest>>& GetChests() const { return m_chests; }
    std::shared_ptr<THotelPlayer> GetSelf() const { return m_hotelSelf.lock(); }

protected:
    // The level this character walks in, when it is a hotel level.
    std::shared_ptr<THotelImpl> GetHotel() const;

private:
    // One chest per child of the clip's "Inventory"; the current one shown, the others hidden; state Idle.
    void BuildChests();
    void SetChestState(int state);
    void PlaySound(const char* soundId) const;
    static void CombStep(const std::weak_ptr<THotelPlayer>& self, const Callback& completion);

    std::weak_ptr<THotelPlayer> m_hotelSelf;
    std::vector<std::shared_ptr<TChest>> m_chests;
    int m_combCount = 0;
};
