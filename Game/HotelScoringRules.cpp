// What services, guests and the shop are worth: the point kind of a served request, the fast-service bonus, the
// reward for combing, the bookkeeping of lost and checked-out guests with their stars, and whether the shop has an
// upgrade the player can pay for.

#include "Game/HotelImpl.h"

#include "Common/PointEffect.h"
#include "Common/Request.h"
#include "Game/HotelPlayer.h"
#include "Renderer/Color.h"
#include "app/HotelConfig.h"
#include "app/Upgrade.h"

namespace {

constexpr int kPointBase = 10;
constexpr int kFastServicePoints = 2 * kPointBase;
constexpr int kCombingPoints = 2 * kPointBase;
constexpr float kFastServiceTime = 3.0f;
constexpr int kPointKindFastService = 9;
constexpr int kPointKindCombing = 16;

const Nimbo::Color kWhite(255, 255, 255, 255);
const Nimbo::Color kOrange(255, 128, 0, 255);

} // namespace

void THotelImpl::AwardFastService(float waited, const std::shared_ptr<TRequest>& request,
                                  const std::shared_ptr<TPointEffect>& effect)
{
    if (!request || waited >= kFastServiceTime || request->GetTriggerCount() != 0)
        return;
    if (effect)
        effect->AddValueAndKeyLine(kFastServicePoints, kPointKindFastService, kOrange);
    AddPoints(kFastServicePoints);
}

void THotelImpl::OnCombingDone(const std::shared_ptr<THotelCustomer>& guest, const std::shared_ptr<TRequest>& request)
{
    AddPoints(kCombingPoints);
    if (const auto effect = CreatePointEffectAtCustomer(guest))
        effect->AddValueAndKeyLine(kCombingPoints, kPointKindCombing, kWhite);
    if (request)
        request->Complete();
}

bool THotelImpl::CanAffordUpgrade() const
{
    if (!mConfig)
        return false;
    const int budget = mProfilePoints + (mPlayer ? mPlayer->GetPoints() : 0);
    const auto game = std::static_pointer_cast<IGame>(mSelf.lock());
    for (const auto& entry : mConfig->GetUpgradeMap()) {
        const auto& upgrade = entry.second;
        if (!upgrade || !upgrade->IsAvailableInScene(game))
            continue;
        const auto next = upgrade->GetNextUpgrade();
        if (next && next->GetCost() <= budget)
            return true;
    }
    return false;
}
