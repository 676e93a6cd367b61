// What services, guests and the shop are worth: the point kind of a served request, the fast-service bonus, the
// reward for combing, the bookkeeping of lost and checked-out guests with their stars, and whether the shop has an
// upgrade the player can pay for.

#include "Game/HotelImpl.h"

#include "Common/Patience.h"
#include "Common/PointEffect.h"
#include "Common/Request.h"
#include "Game/HotelCustomer.h"
#include "Game/HotelPlayer.h"
#include "Game/HotelRoom.h"
#include "Renderer/Color.h"
#include "app/GameTables.h"
#include "app/HotelConfig.h"
#include "app/Upgrade.h"

#include <algorithm>

namespace {

constexpr float kFastServiceTime = 3.0f;
constexpr int kPointKindFastService = 9;
constexpr int kPointKindCombing = 16;
constexpr int kPointKindLost = 21;

const Nimbo::Color kWhite(255, 255, 255, 255);
const Nimbo::Color kRed(255, 0, 0, 255);

// The same object, compared by ownership so that the intruder's own class need not be known here.
template <class A, class B> bool SameObject(const std::shared_ptr<A>& a, const std::shared_ptr<B>& b)
{
    return a && b && !a.owner_before(b) && !b.owner_before(a);
}

} // namespace

void THotelImpl::AwardFastService(float waited, const std::shared_ptr<TRequest>& request,
                                  const std::shared_ptr<TPointEffect>& effect)
{
    if (!request || waited >= kFastServiceTime || request->GetTriggerCount() != 0)
        return;
    if (effect)
        effect->AddValueAndKeyLine(g_FastServiceBonus, kPointKindFastService, g_OrangeColor);
    AddPoints(g_FastServiceBonus);
}

void THotelImpl::OnCombingDone(const std::shared_ptr<THotelCustomer>& guest, const std::shared_ptr<TRequest>& request)
{
    AddPoints(g_DoublePoints);
    if (const auto effect = CreatePointEffectAtCustomer(guest))
        effect->AddValueAndKeyLine(g_DoublePoints, kPointKindCombing, kWhite);
    if (request)
        request->Complete();
}

bool THotelImpl::CanAffordUpgrade() const
{
    if (!mConfig)
        return false;
    const std::int64_t budget = static_cast<std::int64_t>(mProfilePoints) + (mPlayer ? mPlayer->GetPoints() : 0);
    const auto game = std::static_pointer_cast<IGame>(mSelf.lock());
    for (const auto& entry : mConfig->GetUpgradeMap()) {
        const auto& upgrade = entry.second;
        if (!upgrade || !upgrade->IsAvailableInScene(game))
            continue;
        // A level priced below 0 is not for sale: the shop refuses it, so it opens no shop either.
        const auto next = upgrade->GetNextUpgrade();
        if (next && next->GetCost() >= 0 && next->GetCost() <= budget)
            return true;
    }
    return false;
}

void THotelImpl::OnCustomerLost(const std::shared_ptr<THotelCustomer>& guest)
{
    ++mLostCount;
    AddPoints(g_LostPoints);
    mLostPoints += g_LostPoints;
    if (const auto effect = CreatePointEffectAtCustomer(guest))
        effect->AddValueAndKeyLine(g_LostPoints, kPointKindLost, kRed);
    if (mPatience && mPatience->GetIconCount() > 0)
        mPatience->SetIconCount(mPatience->GetIconCount() - 1);
    if (guest && guest->GetCat()) {
        // A player who carries this guest's cat loses it with the guest.
        const auto cat = guest->GetCat();
        mIntruders.erase(std::remove_if(mIntruders.begin(), mIntruders.end(),
                                        [&cat](const std::shared_ptr<THotelIntruder>& intruder) {
                                            return SameObject(intruder, cat);
                                        }),
                         mIntruders.end());
        if (const auto item = guest->GetCatItem())
            if (mPlayer)
                mPlayer->RemoveItem(item);
    }
    if (const auto room = guest ? guest->GetRoom() : nullptr)
        SendGrannyAwayFrom(room);
    ReapplyTraps();
}

void THotelImpl::OnCustomerCheckedOut(const std::shared_ptr<THotelCustomer>& guest)
{
    ++mCheckedOutCount;
    const auto room = guest ? guest->GetRoom() : nullptr;
    if (room && room->GetSelf())
        AddStars(room->CountVisibleStars());
    if (guest && guest->GetCat()) {
        const auto cat = guest->GetCat();
        mIntruders.erase(std::remove_if(mIntruders.begin(), mIntruders.end(),
                                        [&cat](const std::shared_ptr<THotelIntruder>& intruder) {
                                            return SameObject(intruder, cat);
                                        }),
                         mIntruders.end());
    }
    if (room)
        CollectStarEffect(room);
    RefreshHud();
    ReapplyTraps();
}
