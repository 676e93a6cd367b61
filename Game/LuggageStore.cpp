/*
 * Collects the luggage slots of the scene's first graph, hands them out and frees them again.
 * Create builds the store and Init pairs each matching node with its clip and sorts the slots.
 * TakeFreeSlot then reserves a slot and installs its callback; drawing the icon is a separate
 * PlaceLuggage call on that slot. Release runs the callback, which goes through FreeSlotOf to
 * remove the icon and empty the slot.
 */
#include "Game/LuggageStore.h"

#include "Common/GameScene.h"
#include "Common/Luggage.h"
#include "engine/content/Clip.h"
#include "engine/content/Graph.h"
#include "engine/content/Scene.h"
#include "engine/core/Log.h"

#include <algorithm>
#include <cctype>

namespace {

const std::string kSlotPrefix = "LuggageSlot";

} // namespace

void TLuggageSlot::PlaceLuggage()
{
    const std::shared_ptr<Nimbo::Clip> icon = storedLuggage ? storedLuggage->GetIcon() : nullptr;
    if (!slotClip || slotClip->GetChildCount() > 0 || !icon)
        return;
    if (!slotClip->AddChild(icon))
        return;
    // Position and visibility change only after AddChild succeeds, so a refused icon keeps its
    // state.
    icon->SetPosition(0.0f, 0.0f);
    icon->SetShown(true);
}

void TLuggageSlot::TakeLuggage()
{
    const std::shared_ptr<Nimbo::Clip> icon = storedLuggage ? storedLuggage->GetIcon() : nullptr;
    if (!slotClip || slotClip->GetChildCount() == 0 || !icon)
        return;
    // An icon that has since moved to another parent is left there.
    if (icon->GetParent() == slotClip)
        slotClip->RemoveChild(icon);
}

void TLuggageSlot::Release()
{
    // The callback is moved out before it runs because FreeSlotOf clears onRelease on this same
    // slot, which would otherwise destroy the function while it executes.
    std::function<void()> callback = std::move(onRelease);
    onRelease = nullptr;
    if (callback)
        callback();
}

bool TLuggageSlot::LessByNumber(const std::shared_ptr<TLuggageSlot>& a, const std::shared_ptr<TLuggageSlot>& b)
{
    return a->number < b->number;
}

std::shared_ptr<TLuggageStore> TLuggageStore::Create(const std::shared_ptr<IGame>& game)
{
    auto store = std::make_shared<TLuggageStore>();
    if (!store->Init(store, game))
        return nullptr;
    return store;
}

bool TLuggageStore::Init(const std::shared_ptr<TLuggageStore>& self, const std::shared_ptr<IGame>& game)
{
    m_self = self;
    m_game = game;
    m_slots.clear();
    const std::shared_ptr<Nimbo::Scene> scene = GameSceneOf(game);
    if (!scene || scene->GetGraphs().empty() || !scene->GetGraphs().front())
        return false;
    const std::shared_ptr<Nimbo::TGraph> graph = scene->GetGraphs().front();
    const uint32_t mask = scene->GetVariantMask();
    const std::shared_ptr<Nimbo::Clip> storeClip = scene->FindClip("_root.LuggageStore");
    if (!storeClip)
        return false;
    for (const auto& node : graph->GetNodes()) {
        const std::string& id = node->id;
        // The id must be exactly 13 characters, so the suffix always has the two characters read
        // below.
        if (id.size() != kSlotPrefix.size() + 2 || id.compare(0, kSlotPrefix.size(), kSlotPrefix) != 0 ||
            (node->groupMask & mask) == 0)
            continue;
        const std::string digits = id.substr(kSlotPrefix.size());
        const std::shared_ptr<Nimbo::Clip> slotClip = storeClip->FindChild("Slot" + digits);
        if (!slotClip)
            continue;
        // "LuggageSlot07" pairs with clip "Slot07" and gets number 7. The cast matters because
        // isdigit is undefined for negative char values.
        if (!std::isdigit(static_cast<unsigned char>(digits[0])) ||
            !std::isdigit(static_cast<unsigned char>(digits[1]))) {
            NIMBO_LOG(Nimbo::LogWarning, "luggage slot node %s has no slot number; left out", id.c_str());
            continue;
        }
        auto slot = std::make_shared<TLuggageSlot>();
        slot->number = (digits[0] - '0') * 10 + (digits[1] - '0');
        slot->node = node;
        slot->slotClip = slotClip;
        m_slots.push_back(slot);
    }
    if (m_slots.empty())
        return false;
    std::stable_sort(m_slots.begin(), m_slots.end(), TLuggageSlot::LessByNumber);
    return true;
}

bool TLuggageStore::HasFreeSlot() const
{
    return std::any_of(m_slots.begin(), m_slots.end(), [](const auto& slot) { return !slot->storedLuggage; });
}

std::shared_ptr<TLuggageSlot> TLuggageStore::TakeFreeSlot(const std::shared_ptr<TLuggage>& luggage)
{
    if (m_slots.empty() || !luggage)
        return nullptr;
    for (const auto& slot : m_slots) {
        if (slot->storedLuggage)
            continue;
        slot->storedLuggage = luggage;
        // Both captures are weak: the store owns the slot and the slot owns the callback, so a
        // strong store pointer would form a cycle and neither would be destroyed.
        std::weak_ptr<TLuggageStore> store = m_self;
        std::weak_ptr<TLuggage> weakLuggage = luggage;
        slot->onRelease = [store, weakLuggage] { FreeSlotOf(store, weakLuggage); };
        return slot;
    }
    return nullptr;
}

void TLuggageStore::FreeSlotOf(const std::weak_ptr<TLuggageStore>& weakStore, const std::weak_ptr<TLuggage>& weakLuggage)
{
    const std::shared_ptr<TLuggageStore> store = weakStore.lock();
    const std::shared_ptr<TLuggage> luggage = weakLuggage.lock();
    if (!store || !luggage)
        return;
    for (const auto& slot : store->m_slots) {
        if (slot->storedLuggage != luggage)
            continue;
        // The icon must go first, since TakeLuggage finds it through storedLuggage.
        slot->TakeLuggage();
        slot->storedLuggage.reset();
        slot->onRelease = nullptr;
        return;
    }
}
