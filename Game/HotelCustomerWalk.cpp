// A guest's place in the hotel: its waiting place at the reception, disappearing from view, and a lost guest
// leaving the hotel.

#include "Game/HotelCustomer.h"

#include "Game/HotelCat.h"

#include "Common/GameBase.h"
#include "Common/IGame.h"
#include "Common/Patience.h"
#include "Common/Reception.h"
#include "Game/HotelCat.h"
#include "Game/HotelImpl.h"
#include "Game/HotelPlayer.h"
#include "Game/HotelRequest.h"
#include "Game/HotelRoom.h"
#include "Game/LuggageStore.h"
#include "engine/content/Clip.h"
#include "engine/content/ClipHelpers.h"
#include "engine/core/Log.h"

// An empty place goes to the base alone: nothing is logged and the guest stays where it stands.
// With a slot, the base gets it before the guest is moved; a slot without a node leaves the
// position unchanged.
void THotelCustomer::SetReceptionSlot(const std::shared_ptr<TReceptionSlot>& place)
{
    if (!place) {
        TCustomer::SetPlace(place);
        return;
    }
    Log(Nimbo::LogDebug, this, "In reception at slot %d", place->number);
    TCustomer::SetPlace(place);
    if (place->node)
        TCharacter::PlaceAtNode(place->node);
}

void THotelCustomer::HideOut()
{
    if (const auto meter = GetPatienceMeter()) {
        meter->ReturnToOwner();
        meter->SetVisible(false);
    }
    SetAction(kNone, kNone);
}

// The luggage, its slot and the request are given up at once, and laundry and cat do not wait for
// the animation either; only hiding the guest does.
void THotelCustomer::LeaveHotel()
{
    const auto heldRoom = room.lock();
    const auto hotel = GetHotel();
    const auto player = hotel ? hotel->GetHotelPlayer() : nullptr;
    if (player && luggage)
        for (int i = 0; i < luggage->GetSlotCount(); ++i)
            if (const auto item = luggage->GetSlotItem(i))
                player->RemoveItem(item);
    if (const auto slot = luggageSlot.lock())
        slot->Release();
    // Emptied so that a second call cannot release the same slot again.
    luggageSlot.reset();
    const auto game = GetGame();
    if (const auto screen = game ? game->GetGameScreen() : nullptr)
        screen->PlaySound("SOUND_MW_EVENT_CUSTOMER_LEAVE");
    const auto clip = GetAnimation();
    if (clip)
        Nimbo::ChainChildImages(clip);
    if (currentRequest)
        CancelCurrentRequest(false, true);
    // Held weakly so that the pending callback does not keep the guest alive; if it is gone by
    // then, nothing happens.
    std::weak_ptr<THotelCustomer> weak = GetSelf();
    PlayAnimationThen(clip, [weak] {
        if (const auto guest = weak.lock())
            guest->OnLeaveAnimationEnded();
    });
    if (GetRoom())
        StartCheckoutLaundry();
    ReleaseCat();
}

void THotelCustomer::OnLeaveAnimationEnded()
{
    HideOut();
    // A guest that still has a room is only hidden here, not removed.
    if (!GetRoom())
        OnRemoved();
}

void THotelCustomer::ReleaseCat()
{
    // Either of the two may be set without the other, so each is handled separately below; a
    // repeated call finds both empty and returns.
    if (!cat && !catClip)
        return;
    if (cat)
        cat->Remove();
    if (catClip)
        if (const auto parent = catClip->GetParent())
            parent->RemoveChild(catClip);
    catClip.reset();
    cat.reset();
}
