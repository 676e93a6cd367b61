#pragma once
// The place at the reception where arriving guests' luggage waits until the player carries it to the room: the
// numbered slots, each a way-finding node "LuggageSlot" + two digits where the player stands and a clip "Slot" +
// the same digits under the root clip "LuggageStore" where the luggage's icon is drawn. A slot is free exactly
// while it stores no luggage; taking it installs the callback that frees it again.

#include <functional>
#include <memory>
#include <vector>

class IGame;
class TLuggage;
namespace Nimbo {
class Clip;
struct TGraphNode;
} // namespace Nimbo

struct TLuggageSlot
{
    int number = 0;
    std::shared_ptr<TLuggage> storedLuggage;
    std::shared_ptr<Nimbo::TGraphNode> node;
    std::shared_ptr<Nimbo::Clip> slotClip;
    std::function<void()> onRelease;

    // The luggage's icon goes into the empty slot clip at (0, 0), shown; nothing when the clip holds a child
    // already or no luggage is stored.
    void PlaceLuggage();
    // The luggage's icon leaves the slot clip (when it is there).
    void TakeLuggage();
    // Frees the slot through its release callback, once; nothing on a free slot.
    void Release();
    static bool LessByNumber(const std::shared_ptr<TLuggageSlot>& a, const std::shared_ptr<TLuggageSlot>& b);
};

class TLuggageStore
{
public:
    // Empty when the level has no "LuggageStore" clip or no slot node with its clip.
    static std::shared_ptr<TLuggageStore> Create(const std::shared_ptr<IGame>& game);
    TLuggageStore() = default;
    virtual ~TLuggageStore() = default;
    TLuggageStore(const TLuggageStore&) = delete;
    TLuggageStore& operator=(const TLuggageStore&) = delete;

    // Slot nodes of the stage being played (group mask against the scene's variant mask), in slot-number order.
    // A slot node whose id does not end in two digits is logged and left out.
    virtual bool Init(const std::shared_ptr<TLuggageStore>& self, const std::shared_ptr<IGame>& game);

    bool HasFreeSlot() const;
    // The free slot with the lowest number now storing the luggage; empty when none is free or no luggage given.
    std::shared_ptr<TLuggageSlot> TakeFreeSlot(const std::shared_ptr<TLuggage>& luggage);
    const std::vector<std::shared_ptr<TLuggageSlot>>& GetSlots() const { return m_slots; }
    std::shared_ptr<IGame> GetGame() const { return m_game.lock(); }

private:
    // The release callback: the slot that stores the luggage gives its icon back and becomes free. A luggage that
    // no longer exists frees nothing.
    static void FreeSlotOf(const std::weak_ptr<TLuggageStore>& store, const std::weak_ptr<TLuggage>& luggage);

    std::weak_ptr<TLuggageStore> m_self;
    std::weak_ptr<IGame> m_game;
    std::vector<std::shared_ptr<TLuggageSlot>> m_slots;
};
