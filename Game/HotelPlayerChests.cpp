// The hotel player's chests, pick-ups, trash and combing.
#include "Game/HotelPlayer.h"

#include "Common/Chest.h"
#include "Common/GameBase.h"
#include "Common/HotelItem.h"
#include "Common/IGame.h"
#include "app/Config.h"
#include "app/GameRecords.h"
#include "engine/content/Clip.h"
#include "engine/content/Graph.h"

#include <algorithm>

void THotelPlayer::BuildChests()
{
    m_chests.clear();
    const auto clip = GetClip();
    const auto inventory = clip ? clip->FindChild("Inventory") : nullptr;
    if (inventory)
        for (const auto& child : inventory->GetChildren())
            m_chests.push_back(TChest::Create(GetGame(), child));
    // Only after the list is filled, as GetCurrentChest picks from it. Without an "Inventory" the
    // list is empty, the current chest is null and both loops do nothing.
    const auto current = GetCurrentChest();
    for (const auto& chest : m_chests)
        chest->SetVisible(chest == current);
    SetChestState(TChest::kIdle);
}

std::shared_ptr<TChest> THotelPlayer::GetCurrentChest() const
{
    if (m_chests.empty())
        return nullptr;
    const auto game = GetGame();
    const auto config = game ? game->GetConfig() : nullptr;
    const auto record = config ? config->FindItemConfig("Chest") : nullptr;
    const int level = record ? record->GetLevel() : 0;
    // The list is not empty here, so the upper bound is at least 0. With three chests, level 1
    // gives the second, level 7 is held to index 2 and level -1 to index 0.
    return m_chests[std::clamp(level, 0, static_cast<int>(m_chests.size()) - 1)];
}

void THotelPlayer::SetChestState(int state)
{
    // Hidden chests are updated too, so whichever one is current has the present state. The
    // direction is read at this moment; a later turn reaches the chests with the next call.
    for (const auto& chest : m_chests) {
        chest->SetState(state);
        chest->SetDirection(GetDirection());
    }
}

void THotelPlayer::OnStateChanged()
{
    switch (GetAction()) {
    case kNone:
    case kClean:
        SetChestState(TChest::kNone);
        break;
    case kWalk:
        SetChestState(TChest::kMove);
        break;
    default:
        // The ride is checked in this branch alone: the Walk action shows Move even in an
        // elevator.
        SetChestState(IsInElevator() ? TChest::kNone : TChest::kIdle);
        break;
    }
}

void THotelPlayer::PlaySound(const char* soundId) const
{
    const auto game = GetGame();
    if (const auto screen = game ? game->GetGameScreen() : nullptr)
        screen->PlaySound(std::string(soundId));
}

bool THotelPlayer::PickUp(const std::shared_ptr<TItem>& item)
{
    // The sounds come before the chest is looked at, so they are heard even when the item finds no
    // room; TryPickUp checks for a free slot first.
    if (item && item->GetKind() == THotelItem::kCatKind)
        PlaySound("SOUND_MW_PICKUP_CAT");
    PlaySound("SOUND_MW_PICKUP_DEFAULT");
    const auto chest = GetCurrentChest();
    return chest && chest->AddItem(item);
}

bool THotelPlayer::PickUpKind(int kind)
{
    return PickUp(THotelItem::Create(GetGame(), nullptr, kind, nullptr, nullptr));
}

bool THotelPlayer::TryPickUp(const std::shared_ptr<TItem>& item)
{
    const auto chest = GetCurrentChest();
    if (!chest || !chest->HasFreeSlot())
        return false;
    PickUp(item);
    chest->Eat();
    return true;
}

bool THotelPlayer::TryPickUpKind(int kind)
{
    // The item is made before the room is checked; with a full chest it is simply let go again.
    return TryPickUp(THotelItem::Create(GetGame(), nullptr, kind, nullptr, nullptr));
}

void THotelPlayer::RemoveItem(const std::shared_ptr<TItem>& item)
{
    if (const auto chest = GetCurrentChest())
        chest->RemoveItem(item);
}

void THotelPlayer::RemoveOneOfKind(int kind)
{
    if (const auto chest = GetCurrentChest())
        chest->RemoveItemOfKind(kind);
}

void THotelPlayer::RemoveAllOfKind(int kind)
{
    if (const auto chest = GetCurrentChest())
        chest->RemoveItemsOfKind(kind);
}

void THotelPlayer::TrashItems()
{
    // Played whether or not there is anything to throw away.
    PlaySound("SOUND_MW_ACTION_TRASH");
    if (const auto chest = GetCurrentChest())
        chest->RemoveItemsByCategoryExceptKind(THotelItem::kLuggageKind, THotelItem::kItemCategory, false);
}

bool THotelPlayer::HasItem(const std::shared_ptr<TItem>& item) const
{
    const auto chest = GetCurrentChest();
    return chest && chest->HasItem(item);
}

bool THotelPlayer::HasItemOfKind(int kind) const
{
    const auto chest = GetCurrentChest();
    return chest && chest->HasItemOfKind(kind);
}

bool THotelPlayer::HasAnyItem() const
{
    const auto chest = GetCurrentChest();
    // Luggage is not left out here as it is in TrashItems, so this can still be true after a
    // trashing.
    return chest && chest->HasItemsByCategory(THotelItem::kItemCategory, false);
}

int THotelPlayer::CountOfKind(int kind) const
{
    const auto chest = GetCurrentChest();
    return chest ? chest->CountItemsOfKind(kind) : 0;
}

bool THotelPlayer::HasFreeSlot() const
{
    const auto chest = GetCurrentChest();
    return chest && chest->HasFreeSlot();
}

void THotelPlayer::StartCombing(const Node& node, const Callback& completion)
{
    // Counts the steps left after the first Special. From 1, CombStep lowers it to 0 and plays
    // Idle, and its next call runs the completion; from 2 there would be one more Special before
    // the Idle.
    m_combCount = 1;
    SetAction(kSpecial, kNone);
    if (node && GetClip()) {
        const Nimbo::NimboVector2 toward = node->GetPosition() - GetClip()->GetWorldPosition();
        SetDirection(DirectionFromVector(toward.Normalize()));
    }
    // The callbacks hold the player weakly: if it goes before the combing ends, CombStep returns
    // at once and the completion does not run.
    std::weak_ptr<THotelPlayer> self = m_hotelSelf;
    PlayOnce(kSpecial, [self, completion] { CombStep(self, completion); });
}

void THotelPlayer::CombStep(const std::weak_ptr<THotelPlayer>& weakSelf, const Callback& completion)
{
    const auto self = weakSelf.lock();
    if (!self)
        return;
    if (self->m_combCount > 0) {
        --self->m_combCount;
        const int next = self->m_combCount > 0 ? kSpecial : kIdle;
        self->PlayOnce(next, [weakSelf, completion] { CombStep(weakSelf, completion); });
        return;
    }
    // Reached with the count at 0 and no further step started, so the completion may begin another
    // combing.
    if (completion)
        completion();
}
