/*
 * Builds a desk's waiting places from the nodes of the level's first graph and tracks who holds
 * each one. Init must succeed before the places are used; it sorts them by number, the order that
 * TakeFreeSlot and ShiftQueue rely on. A place is free as soon as its occupant no longer locks, so
 * a destroyed customer gives it up without a call. OccupySlot stores the occupant together with a
 * callback that frees that same place.
 */
#include "Common/Reception.h"

#include "Common/Customer.h"
#include "Common/GameBase.h"
#include "Common/IGame.h"
#include "engine/content/Graph.h"
#include "engine/content/Scene.h"
#include "engine/core/Log.h"
#include "engine/core/TextUtils.h"

#include <algorithm>
#include <cctype>

std::shared_ptr<TReception> TReception::Create(int number, const std::weak_ptr<IGame>& game)
{
    auto reception = std::make_shared<TReception>();
    if (!reception->Init(reception, number, game))
        return {};
    return reception;
}

bool TReception::Init(const std::weak_ptr<TReception>& self, int number, const std::weak_ptr<IGame>& game)
{
    m_self = self;
    m_number = number;
    m_game = game;
    // Emptied before the checks, so a failed Init leaves no places from an earlier one.
    m_slots.clear();
    const std::string prefix = Nimbo::FormatText("Reception%02d", number);
    const auto level = game.lock();
    const auto screen = level ? level->GetGameScreen() : nullptr;
    const auto scene = screen ? screen->GetScene() : nullptr;
    if (!scene || scene->GetGraphs().empty() || !scene->GetGraphs().front())
        return false;
    const auto& graph = *scene->GetGraphs().front();
    const uint32_t mask = scene->GetVariantMask();
    for (const auto& node : graph.GetNodes()) {
        const std::string& id = node->id;
        // Four free characters and two digits must follow the prefix: for desk 1,
        // "Reception01Slot03" is place 3. The "Wait" companions are four characters longer and
        // fail the length test, so they do not become places themselves.
        if (id.size() != prefix.size() + 6 || id.compare(0, prefix.size(), prefix) != 0 || !(node->groupMask & mask))
            continue;
        const char tens = id[prefix.size() + 4];
        const char ones = id[prefix.size() + 5];
        // The casts matter because std::isdigit is undefined for negative char values.
        if (!std::isdigit(static_cast<unsigned char>(tens)) || !std::isdigit(static_cast<unsigned char>(ones))) {
            NIMBO_LOG(Nimbo::LogWarning, "reception place %s has no place number; skipped", id.c_str());
            continue;
        }
        auto slot = std::make_shared<TReceptionSlot>();
        slot->number = (tens - '0') * 10 + (ones - '0');
        slot->node = node;
        Nimbo::TGraph::NodeList waiting;
        graph.FindNodesById(waiting, id + "Wait", mask);
        slot->waitingNode = waiting.empty() ? node : waiting.front();
        slot->reception = self;
        m_slots.push_back(slot);
    }
    if (m_slots.empty())
        return false;
    // Places of one number keep the graph's order.
    std::stable_sort(m_slots.begin(), m_slots.end(),
                     [](const std::shared_ptr<TReceptionSlot>& a, const std::shared_ptr<TReceptionSlot>& b) {
                         return a->number < b->number;
                     });
    return true;
}

bool TReception::HasFreeSlot() const
{
    return std::any_of(m_slots.begin(), m_slots.end(),
                       [](const std::shared_ptr<TReceptionSlot>& slot) { return slot->occupant.expired(); });
}

std::shared_ptr<TReceptionSlot> TReception::TakeFreeSlot(const std::shared_ptr<TCustomer>& customer)
{
    if (!customer)
        return {};
    for (const auto& slot : m_slots) {
        if (slot->occupant.expired()) {
            OccupySlot(slot, customer);
            return slot;
        }
    }
    return {};
}

void TReception::OccupySlot(const std::shared_ptr<TReceptionSlot>& slot, const std::shared_ptr<TCustomer>& customer)
{
    if (!slot)
        return;
    if (!slot->occupant.expired() && slot->releaseCallback) {
        // Called through a copy, because ReleaseSlot clears the stored callback while it is still
        // running.
        const auto release = slot->releaseCallback;
        release();
    }
    slot->occupant = customer;
    // The slot stores this callback, so capturing a shared pointer would make the slot own itself
    // and never be destroyed.
    const std::weak_ptr<TReceptionSlot> weak = slot;
    slot->releaseCallback = [weak] { ReleaseSlot(weak); };
}

void TReception::ReleaseSlot(const std::weak_ptr<TReceptionSlot>& slot)
{
    if (const auto place = slot.lock()) {
        place->occupant.reset();
        place->releaseCallback = nullptr;
    }
}

void TReception::ShiftQueue()
{
    if (!HasFreeSlot())
        return;
    // Each gap takes the nearest customer behind it, which keeps the order. From (free, A, B), A
    // moves to the first place and leaves the second free, then B moves there: (A, B, free).
    for (size_t free = 0; free < m_slots.size(); ++free) {
        if (!m_slots[free]->occupant.expired())
            continue;
        for (size_t later = free + 1; later < m_slots.size(); ++later) {
            const auto customer = m_slots[later]->occupant.lock();
            if (!customer)
                continue;
            customer->SetPlace(m_slots[free]);
            OccupySlot(m_slots[free], customer);
            // Frees only the place left behind; the callback is tied to that slot, so the
            // customer's new place is untouched.
            if (const auto release = m_slots[later]->releaseCallback)
                release();
            break;
        }
    }
}
