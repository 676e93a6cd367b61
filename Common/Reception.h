#pragma once
// A reception desk's queue of waiting places: way-finding nodes "Reception" + desk number (two digits) + four free
// characters + the place number (two digits), each with an optional companion node of the same id + "Wait" where
// the customer stands. Arriving customers take the first free place; when a place in front frees up, those behind
// move forward.

#include <functional>
#include <memory>
#include <vector>

class IGame;
class TCustomer;
class TReception;
namespace Nimbo {
struct TGraphNode;
}

struct TReceptionSlot
{
    int number = 0;
    // The place is free when this does not lock.
    std::weak_ptr<TCustomer> occupant;
    std::shared_ptr<Nimbo::TGraphNode> node;
    // The "Wait" companion of the node, or the node itself.
    std::shared_ptr<Nimbo::TGraphNode> waitingNode;
    // Frees this place; set while it is occupied.
    std::function<void()> releaseCallback;
    std::weak_ptr<TReception> reception;
};

class TReception
{
public:
    // Empty when the desk has no places in the level.
    static std::shared_ptr<TReception> Create(int number, const std::weak_ptr<IGame>& game);

    TReception() = default;
    virtual ~TReception() = default;
    TReception(const TReception&) = delete;
    TReception& operator=(const TReception&) = delete;

    virtual bool Init(const std::weak_ptr<TReception>& self, int number, const std::weak_ptr<IGame>& game);

    bool HasFreeSlot() const;
    // The first free place in number order, now the customer's; empty when all are taken. The customer's own
    // reference to the place is the caller's to set.
    std::shared_ptr<TReceptionSlot> TakeFreeSlot(const std::shared_ptr<TCustomer>& customer);
    // A taken place is freed from its previous occupant first.
    void OccupySlot(const std::shared_ptr<TReceptionSlot>& slot, const std::shared_ptr<TCustomer>& customer);
    // Moves every waiting customer forward into the lowest places, keeping their order.
    void ShiftQueue();

    int GetNumber() const { return m_number; }
    const std::vector<std::shared_ptr<TReceptionSlot>>& GetSlots() const { return m_slots; }

private:
    static void ReleaseSlot(const std::weak_ptr<TReceptionSlot>& slot);

    std::weak_ptr<TReception> m_self;
    std::weak_ptr<IGame> m_game;
    std::vector<std::shared_ptr<TReceptionSlot>> m_slots;
    int m_number = 0;
};
