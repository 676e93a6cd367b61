/*
 * Turns the numbered pieces of a guest's luggage clip into slots and follows each from free
 * through requested to delivered. Build must succeed first: it copies the icon block, pairs each
 * piece with its two icons inside that copy and prepares the hit area. Callers then pick an item
 * with the First methods, request it, and either cancel or mark it delivered, with the item's
 * identity leading back to its slot. The flags decide which queries see a piece, and the icons are
 * hidden while it is out on request.
 */
#include "Common/Luggage.h"

#include "Common/HotelItem.h"
#include "Common/Item.h"
#include "engine/content/Clip.h"
#include "engine/content/ClipHelpers.h"
#include "engine/core/TextUtils.h"
#include "engine/ui/ImageHitMap.h"

std::shared_ptr<TLuggage> TLuggage::Create(const std::shared_ptr<IGame>& game,
                                           const std::shared_ptr<TLuggageOwner>& owner)
{
    auto luggage = std::make_shared<TLuggage>();
    if (!luggage->Build(luggage, game, owner))
        return nullptr;
    return luggage;
}

bool TLuggage::Build(const std::shared_ptr<TLuggage>& self, const std::shared_ptr<IGame>& game,
                     const std::shared_ptr<TLuggageOwner>& owner)
{
    m_self = self;
    m_game = game;
    m_owner = owner;
    m_highlighted = false;
    m_slots.clear();

    std::shared_ptr<Nimbo::Clip> ownerClip = owner ? owner->GetOwnerClip() : nullptr;
    std::shared_ptr<Nimbo::Clip> luggageClip = ownerClip ? ownerClip->FindChild("Luggage") : nullptr;
    if (!luggageClip)
        return false;
    std::shared_ptr<Nimbo::Clip> icon = luggageClip->FindChild("Icon");
    if (!icon)
        return false;
    // The slots take their icons from this copy, so hiding a piece's icon never touches the
    // guest's own clip.
    m_icon = icon->Clone();

    // Pieces are read as Item00, Item01 and so on until the first missing number. With Item00,
    // Item01 and Item03 present, two slots result and Item03 is not read.
    for (int index = 0;; ++index) {
        const std::string number = Nimbo::FormatText("%02d", index);
        std::shared_ptr<Nimbo::Clip> itemClip = luggageClip->FindChild("Items.Item" + number);
        if (!itemClip) {
            // Running out of pieces is the normal end. Success then depends on the hit map alone,
            // so a luggage without any piece can still be built.
            m_hitArea = Nimbo::CreateClipHitMap(m_icon);
            return m_hitArea != nullptr;
        }
        std::shared_ptr<Nimbo::Clip> requestClip = luggageClip->FindChild("Requests.Item" + number + ".Request");
        auto slot = std::make_shared<TSlot>();
        slot->normalIcon = m_icon->FindChild("Normal.Icon" + number);
        slot->highlightIcon = m_icon->FindChild("Highlight.Icon" + number);
        if (!slot->normalIcon || !slot->highlightIcon)
            return false;
        // A piece without a request picture of its own shows the library's luggage picture (the item copies it).
        slot->item = THotelItem::Create(game, self, 0, itemClip->Clone(), requestClip ? requestClip->Clone() : nullptr);
        // The luggage owns the slot and the slot owns the item, while the item refers back only
        // weakly; a strong link there would keep both alive forever.
        m_slots.push_back(slot);
    }
}

const std::shared_ptr<TLuggage::TSlot>& TLuggage::GetSlot(int index) const
{
    // The method returns a reference, so the empty result needs an object that outlives the call.
    static const std::shared_ptr<TSlot> none;
    return index >= 0 && index < GetSlotCount() ? m_slots[static_cast<size_t>(index)] : none;
}

std::shared_ptr<TItem> TLuggage::GetSlotItem(int index) const
{
    const std::shared_ptr<TSlot>& slot = GetSlot(index);
    return slot ? slot->item : nullptr;
}

namespace {

// Of three pieces, one untouched, one requested and one delivered, one is free, one is pending and
// two are undelivered. Delivery needs a request first and cancelling skips delivered pieces, so
// these methods leave both flags set on a delivered piece.
bool IsFree(const TLuggage::TSlot& slot)
{
    return !slot.requested && !slot.delivered;
}
bool IsPending(const TLuggage::TSlot& slot)
{
    return slot.requested && !slot.delivered;
}
bool IsUndelivered(const TLuggage::TSlot& slot)
{
    return !slot.delivered;
}

template <class Slots, class Test> std::shared_ptr<TItem> FirstItem(const Slots& slots, Test test)
{
    for (const auto& slot : slots)
        if (test(*slot))
            return slot->item;
    return nullptr;
}

template <class Slots, class Test> int Count(const Slots& slots, Test test)
{
    int count = 0;
    for (const auto& slot : slots)
        count += test(*slot) ? 1 : 0;
    return count;
}

} // namespace

std::shared_ptr<TItem> TLuggage::FirstFreeItem() const
{
    return FirstItem(m_slots, IsFree);
}
std::shared_ptr<TItem> TLuggage::FirstPendingItem() const
{
    return FirstItem(m_slots, IsPending);
}
std::shared_ptr<TItem> TLuggage::FirstUndeliveredItem() const
{
    return FirstItem(m_slots, IsUndelivered);
}
int TLuggage::CountFree() const
{
    return Count(m_slots, IsFree);
}
int TLuggage::CountPending() const
{
    return Count(m_slots, IsPending);
}
int TLuggage::CountUndelivered() const
{
    return Count(m_slots, IsUndelivered);
}

int TLuggage::FindSlotOf(const std::shared_ptr<TItem>& item) const
{
    // Without this check a null argument would match a slot that holds no item.
    if (!item)
        return -1;
    for (size_t i = 0; i < m_slots.size(); ++i)
        if (m_slots[i]->item == item)
            return static_cast<int>(i);
    return -1;
}

void TLuggage::ShowIcons(const TSlot& slot, bool shown)
{
    if (slot.normalIcon)
        slot.normalIcon->SetShown(shown);
    if (slot.highlightIcon)
        slot.highlightIcon->SetShown(shown);
}

std::shared_ptr<TItem> TLuggage::RequestSlot(int index)
{
    const std::shared_ptr<TSlot>& slot = GetSlot(index);
    // A piece that is already requested passes this check, so asking again returns the same item
    // and changes nothing.
    if (!slot || slot->delivered)
        return nullptr;
    slot->requested = true;
    ShowIcons(*slot, false);
    return slot->item;
}

std::shared_ptr<TItem> TLuggage::RequestItem(const std::shared_ptr<TItem>& item)
{
    const int index = FindSlotOf(item);
    return index >= 0 ? RequestSlot(index) : nullptr;
}

void TLuggage::CancelRequest(const std::shared_ptr<TItem>& item)
{
    // An unknown item gives index -1, which GetSlot turns into an empty slot, so the check below
    // covers that case too.
    const std::shared_ptr<TSlot>& slot = GetSlot(FindSlotOf(item));
    if (!slot || slot->delivered)
        return;
    slot->requested = false;
    ShowIcons(*slot, true);
}

void TLuggage::MarkDelivered(const std::shared_ptr<TItem>& item)
{
    const std::shared_ptr<TSlot>& slot = GetSlot(FindSlotOf(item));
    // The icons need no change here, as the request has already hidden them.
    if (slot && slot->requested)
        slot->delivered = true;
}

void TLuggage::SetHighlighted(bool highlighted)
{
    // Right after Build the state counts as not highlighted, so a first call with false leaves the
    // clips as they were copied.
    if (highlighted == m_highlighted)
        return;
    m_highlighted = highlighted;
    if (!m_icon)
        return;
    std::shared_ptr<Nimbo::Clip> normal = m_icon->FindChild("Normal");
    std::shared_ptr<Nimbo::Clip> highlight = m_icon->FindChild("Highlight");
    // Without a highlight group the normal one stays shown, so the luggage does not disappear when
    // highlighted. Only the two groups are switched here; a requested piece keeps its own icons
    // hidden in both.
    if (normal)
        normal->SetShown(!highlighted || !highlight);
    if (highlight)
        highlight->SetShown(highlighted);
}

bool TLuggage::HitTest(int x, int y) const
{
    // The guest may have left the level while its luggage is still referenced.
    std::shared_ptr<TLuggageOwner> owner = m_owner.lock();
    std::shared_ptr<Nimbo::Clip> slotClip = owner ? owner->GetLuggageSlotClip() : nullptr;
    if (!slotClip || slotClip->GetChildCount() == 0)
        return false;
    // The fraction of the slot's position is cut before subtracting: with an origin at 100.7 a
    // point at 130 becomes 30 in local coordinates.
    const Nimbo::NimboVector2 origin = slotClip->GetWorldPosition();
    return HitTestLocal(x - static_cast<int>(origin.x), y - static_cast<int>(origin.y));
}

bool TLuggage::HitTestLocal(int x, int y) const
{
    if (!m_hitArea)
        return false;
    // The test covers the whole rectangle and not the picture's outline. The far edges are
    // excluded, so a width of 64 accepts x from 0 to 63.
    return x >= 0 && static_cast<float>(x) < m_hitArea->GetWidth() && y >= 0 &&
           static_cast<float>(y) < m_hitArea->GetHeight();
}
