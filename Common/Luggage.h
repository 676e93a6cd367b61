#pragma once
// A guest's luggage: the pieces read from the guest's "Luggage" clip, each an item with a normal and a highlighted
// icon and two flags (asked for by the guest, delivered by the player), plus the icon block that the luggage store
// shows while the luggage waits there.

#include "Common/ItemSource.h"

#include <memory>
#include <vector>

class IGame;
class TItem;
namespace Nimbo {
class Clip;
class cImageHitMap;
} // namespace Nimbo

// What the luggage needs of the guest that owns it.
class TLuggageOwner
{
public:
    virtual ~TLuggageOwner() = default;
    // The guest's clip, which holds the "Luggage" clip.
    virtual std::shared_ptr<Nimbo::Clip> GetOwnerClip() const = 0;
    // The luggage-store slot clip that keeps the guest's luggage; empty while the luggage is in no slot.
    virtual std::shared_ptr<Nimbo::Clip> GetLuggageSlotClip() const = 0;
};

class TLuggage : public TItemSource
{
public:
    struct TSlot
    {
        bool requested = false;
        bool delivered = false;
        std::shared_ptr<TItem> item;
        std::shared_ptr<Nimbo::Clip> normalIcon;
        std::shared_ptr<Nimbo::Clip> highlightIcon;
    };

    // Empty when the owner's clip lacks "Luggage", its "Icon", or the icons of a listed piece.
    static std::shared_ptr<TLuggage> Create(const std::shared_ptr<IGame>& game,
                                            const std::shared_ptr<TLuggageOwner>& owner);

    TLuggage() = default;
    TLuggage(const TLuggage&) = delete;
    TLuggage& operator=(const TLuggage&) = delete;
    ~TLuggage() override = default;
    virtual bool Build(const std::shared_ptr<TLuggage>& self, const std::shared_ptr<IGame>& game,
                       const std::shared_ptr<TLuggageOwner>& owner);

    int GetSlotCount() const { return static_cast<int>(m_slots.size()); }
    // Empty for an index outside the slots.
    std::shared_ptr<TItem> GetSlotItem(int index) const;
    const std::shared_ptr<TSlot>& GetSlot(int index) const;

    // Neither requested nor delivered; requested and not delivered; not delivered.
    std::shared_ptr<TItem> FirstFreeItem() const;
    std::shared_ptr<TItem> FirstPendingItem() const;
    std::shared_ptr<TItem> FirstUndeliveredItem() const;
    int CountFree() const;
    int CountPending() const;
    int CountUndelivered() const;

    // The piece becomes asked for and its icons are hidden; empty (and nothing changes) for a delivered piece or
    // an index outside the slots.
    std::shared_ptr<TItem> RequestSlot(int index);
    std::shared_ptr<TItem> RequestItem(const std::shared_ptr<TItem>& item);
    // A piece not yet delivered is no longer asked for and shows its icons again.
    void CancelRequest(const std::shared_ptr<TItem>& item);
    // Only a piece that was asked for can be delivered.
    void MarkDelivered(const std::shared_ptr<TItem>& item);
    void SetHighlighted(bool highlighted);
    bool IsHighlighted() const { return m_highlighted; }

    // Scene coordinates against the icon placed in the owner's store slot; false while it is in none, or once the
    // owner is gone.
    bool HitTest(int x, int y) const;
    bool HitTestLocal(int x, int y) const;

    const std::shared_ptr<Nimbo::Clip>& GetIcon() const { return m_icon; }
    std::shared_ptr<TLuggageOwner> GetOwner() const { return m_owner.lock(); }
    std::shared_ptr<IGame> GetGame() const { return m_game.lock(); }

private:
    int FindSlotOf(const std::shared_ptr<TItem>& item) const;
    static void ShowIcons(const TSlot& slot, bool shown);

    std::weak_ptr<TLuggage> m_self;
    std::weak_ptr<IGame> m_game;
    std::weak_ptr<TLuggageOwner> m_owner;
    std::vector<std::shared_ptr<TSlot>> m_slots;
    std::shared_ptr<Nimbo::Clip> m_icon;
    std::shared_ptr<Nimbo::cImageHitMap> m_hitArea;
    bool m_highlighted = false;
};
