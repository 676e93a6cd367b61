// Room service: the handler of a room's action, run when the player has reached the room. It serves the active
// request of the room's guest by its kind (an item or a piece of luggage the player carries, the guest's laundry,
// the check-out with its tip, the special requests, Igor's clean-up), scores it and completes the request; a gift
// carried to an empty room decorates it with flowers instead. What the player cannot serve makes the player refuse,
// which drops the rest of the queue. Also the luggage store's handler and the action on a guest outside its room.

#include "Game/HotelImpl.h"

#include "Common/Item.h"
#include "Common/Luggage.h"
#include "Common/Patience.h"
#include "Common/PointEffect.h"
#include "Common/Request.h"
#include "Common/Tutorial.h"
#include "Game/HotelCustomer.h"
#include "Game/HotelPlayer.h"
#include "Game/HotelRequest.h"
#include "Game/HotelRoom.h"
#include "Game/LuggageStore.h"
#include "Renderer/Color.h"
#include "app/GameTables.h"
#include "app/HotelConfig.h"
#include "app/Upgrade.h"
#include "engine/content/Clip.h"
#include "engine/core/MathF.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr unsigned kLaundryFlag = 1;
constexpr unsigned kItemFlag = 2;
constexpr unsigned kSpecialFlag = 4;

constexpr int kPointKindLuggage = 0;
constexpr int kPointKindCheckout = 11;
constexpr int kPointKindWakingUp = 15;
constexpr int kPointKindFlasher = 17;
constexpr int kPointKindTip = 18;
constexpr int kPointKindCat = 23;
// A Dracula tips four times the hearts it has left.
constexpr int kDraculaTipFactor = 4;
// The fourth number of an owned upgrade level is added to every check-out tip.
constexpr size_t kTipValueIndex = 3;

const Nimbo::Color kWhite(255, 255, 255, 255);

// The tutorial step a service completes, whether or not the service itself succeeds.
void AdvanceTutorial(const std::shared_ptr<TTutorial>& tutorial)
{
    if (tutorial && tutorial->IsRunning() && !tutorial->IsStepHidden()) {
        tutorial->HideAll();
        tutorial->Next();
    }
}

} // namespace

std::shared_ptr<TPointEffect> THotelImpl::ShowServicePoints(const std::shared_ptr<THotelCustomer>& guest, int points,
                                                            int pointKind)
{
    const auto effect = CreatePointEffectAtCustomer(guest);
    if (!effect)
        return effect;
    if (mComboCount > 1)
        effect->AddValueAndTextLine(points, mComboCount, pointKind, kWhite);
    else
        effect->AddValueAndKeyLine(points, pointKind, kWhite);
    return effect;
}

void THotelImpl::ServeCheckout(const std::shared_ptr<THotelCustomer>& guest)
{
    UpdateCombo(kRequestCash, -1);
    const int base = g_FivefoldPoints * mComboCount;
    // A guest without a patience meter has no hearts to tip for.
    const auto meter = guest ? guest->GetPatienceMeter() : nullptr;
    int tip = meter ? meter->GetIconCount() * g_PatienceBonus : 0;
    if (guest && guest->IsDracula())
        tip *= kDraculaTipFactor;
    if (mConfig) {
        // Each upgrade's tip truncated to a whole number; a tip beyond what an int holds (a record's "1e10") takes
        // the sum to the end of the range, where it stops rather than wrapping.
        for (const auto& entry : mConfig->GetUpgradeMap()) {
            const auto upgrade = entry.second ? entry.second->GetCurrentUpgrade() : nullptr;
            const auto values = upgrade ? upgrade->GetValueSet() : nullptr;
            if (values && values->GetValues().size() > kTipValueIndex) {
                const double value = std::trunc(static_cast<double>(values->GetValues()[kTipValueIndex]));
                if (std::isfinite(value))
                    tip = Nimbo::AddClamped(tip,
                                            static_cast<std::int64_t>(std::clamp(value, -4294967296.0, 4294967296.0)));
            }
        }
    }
    AddPoints(Nimbo::AddClamped(base, tip));
    if (const auto effect = CreatePointEffectAtCustomer(guest)) {
        if (mComboCount > 1)
            effect->AddValueAndTextLine(base, mComboCount, kPointKindCheckout, kWhite);
        else
            effect->AddValueAndKeyLine(base, kPointKindCheckout, kWhite);
        effect->AddValueAndKeyLine(tip, kPointKindTip, g_GreenColor);
    }
}

void THotelImpl::ServeRoom(const std::shared_ptr<THotelRoom>& room)
{
    AdvanceTutorial(mTutorial);
    if (!room || !mPlayer) {
        CancelAllActions(mActions);
        return;
    }

    if (mPlayer->HasItemOfKind(kRequestGift) && !room->HasFlowers() && !room->GetOccupant()) {
        mPlayer->RemoveOneOfKind(kRequestGift);
        room->SetFlowersVisible(true);
        return;
    }

    const auto guest = std::dynamic_pointer_cast<THotelCustomer>(room->GetOccupant());
    const std::string key = guest ? guest->GetRequestKey() : std::string();
    const auto request = FindActiveRequest(key);
    const auto item = request ? request->GetItem() : nullptr;
    if (!item) {
        CancelAllActions(mActions);
        return;
    }
    const float waited = request->GetPeriod() - request->GetRemainingPeriod();
    const int kind = item->GetKind();
    const unsigned flags = item->GetCategory();
    const std::weak_ptr<TRequest> weakRequest = request;
    const auto completeLater = [weakRequest] {
        if (const auto pending = weakRequest.lock())
            pending->Complete();
    };

    if (flags & kSpecialFlag) {
        switch (kind) {
        case kRequestWakeUp:
            AddPoints(g_DoublePoints);
            if (const auto effect = CreatePointEffectAtCustomer(guest))
                effect->AddValueAndKeyLine(g_DoublePoints, kPointKindWakingUp, kWhite);
            break;
        case kRequestYeti: {
            const auto hotelRequest = std::dynamic_pointer_cast<THotelRequest>(request);
            CombCustomer(std::dynamic_pointer_cast<THotelCustomer>(hotelRequest ? hotelRequest->GetCustomer() : nullptr),
                         request);
            return;
        }
        case kRequestFlasher:
            AddPoints(g_DoublePoints);
            if (const auto effect = CreatePointEffectAtCustomer(guest))
                effect->AddValueAndKeyLine(g_DoublePoints, kPointKindFlasher, kWhite);
            mPlayer->SetAction(TCharacter::kBad, TCharacter::kIdle);
            mPlayer->PlayOnce(TCharacter::kIdle, completeLater);
            return;
        case kRequestRocko:
            mPlayer->SetAction(TCharacter::kBad, TCharacter::kIdle);
            mPlayer->PlayOnce(TCharacter::kIdle, completeLater);
            return;
        case kRequestCash:
            ServeCheckout(guest);
            break;
        default:
            break;
        }
        request->Complete();
        return;
    }

    if (kind == kRequestGranny) {
        if (const auto granny = FindGrannyAtRoom(room)) {
            std::weak_ptr<THotel> weak = mSelf;
            std::weak_ptr<THotelIntruder> weakGranny = granny;
            SendIgorToIntruder(granny, [weak, weakGranny] {
                const auto hotel = weak.lock();
                const auto intruder = weakGranny.lock();
                if (hotel && intruder)
                    static_cast<THotelImpl*>(hotel.get())->SendIntruderAway(intruder);
            });
            return;
        }
    } else if ((flags & kLaundryFlag) && mPlayer->HasFreeSlot()) {
        PlayerPickUp(item);
    } else if ((flags & kItemFlag) && kind == kRequestCat) {
        if (!mPlayer->HasItem(item)) {
            CancelAllActions(mActions);
            return;
        }
        UpdateCombo(kRequestCat, -1);
        const int points = g_DoublePoints * mComboCount;
        AddPoints(points);
        mPlayer->RemoveItem(item);
        AwardFastService(waited, request, ShowServicePoints(guest, points, kPointKindCat));
    } else if ((flags & kItemFlag) && kind == kRequestLuggage) {
        const auto luggage = item->GetLuggageSource();
        const auto owner = luggage ? std::dynamic_pointer_cast<THotelCustomer>(luggage->GetOwner()) : nullptr;
        if (!mPlayer->HasItem(item) || !owner || owner != guest) {
            CancelAllActions(mActions);
            return;
        }
        UpdateCombo(kRequestLuggage, -1);
        const int points = g_BasePoints * mComboCount;
        AddPoints(points);
        mPlayer->RemoveItem(item);
        luggage->MarkDelivered(item);
        if (luggage->CountUndelivered() == 0) {
            if (const auto slot = owner->GetLuggageSlot())
                slot->Release();
            owner->SetLuggageSlot(nullptr);
        }
        AwardFastService(waited, request, ShowServicePoints(guest, points, kPointKindLuggage));
    } else if ((flags & kItemFlag) && mPlayer->HasItemOfKind(kind)) {
        UpdateCombo(kind, -1);
        const int points = g_BasePoints * mComboCount;
        AddPoints(points);
        mPlayer->RemoveOneOfKind(kind);
        AwardFastService(waited, request, ShowServicePoints(guest, points, PointKindForRequest(kind)));
    } else if (kind == kRequestIgorMess || kind == kRequestIgorPool) {
        room->SetRequestHiddenLayer(request, true);
        RingIgor(key, request, room->GetDefinitionNode(), {});
        return;
    } else {
        CancelAllActions(mActions);
        return;
    }
    request->Complete();
}

void THotelImpl::CombCustomer(const std::shared_ptr<THotelCustomer>& guest, const std::shared_ptr<TRequest>& request)
{
    if (!guest)
        return;
    guest->Comb();
    if (!mPlayer)
        return;
    const auto room = guest->GetRoom();
    std::weak_ptr<THotel> weak = mSelf;
    std::weak_ptr<THotelCustomer> weakGuest = guest;
    std::weak_ptr<TRequest> weakRequest = request;
    mPlayer->StartCombing(room ? room->FindCustomerNode() : nullptr, [weak, weakGuest, weakRequest] {
        if (const auto hotel = weak.lock())
            static_cast<THotelImpl*>(hotel.get())->OnCombingDone(weakGuest.lock(), weakRequest.lock());
    });
}

void THotelImpl::FetchLuggage(const std::shared_ptr<TLuggage>& luggage)
{
    AdvanceTutorial(mTutorial);
    const auto owner = luggage ? std::dynamic_pointer_cast<THotelCustomer>(luggage->GetOwner()) : nullptr;
    const auto slot = owner ? owner->GetLuggageSlot() : nullptr;
    if (!mPlayer || !mPlayer->HasFreeSlot() || !slot || luggage->CountFree() == 0) {
        CancelAllActions(mActions);
        return;
    }
    const auto item = luggage->FirstFreeItem();
    if (!item || mPlayer->HasItem(item)) {
        CancelAllActions(mActions);
        return;
    }
    PlayerPickUp(item);
    luggage->RequestItem(item);
    // The luggage leaves the store with its last piece; the slot stays the guest's until that piece is delivered.
    if (luggage->CountFree() == 0)
        slot->TakeLuggage();
}

void THotelImpl::ActOnCustomer(const std::shared_ptr<THotelCustomer>& guest)
{
    if (!guest)
        return;
    const auto request = guest->GetCurrentRequest();
    const auto item = request ? request->GetItem() : nullptr;
    if (item && item->GetKind() == kRequestSleepwalk)
        guest->NotifySleepwalkerCaught();
    else
        CancelAllActions(mActions);
}
