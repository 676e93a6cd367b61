// The core of the hotel's scoring: the combo that multiplies service points, the point kind of a served request,
// and the small services the action handlers share.

#include "Game/HotelImpl.h"

#include "Game/HotelPlayer.h"

void RunBoth(const std::function<void()>& first, const std::function<void()>& second)
{
    if (first)
        first();
    if (second)
        second();
}

int THotelImpl::UpdateCombo(int kind, int key)
{
    if (kind != mComboKind || (key != -1 && key != mComboKind)) {
        mComboKind = kind;
        mComboCount = 0;
    }
    ++mComboCount;
    if (mComboCount > mBestCombo)
        mBestCombo = mComboCount;
    return mComboCount;
}

int THotelImpl::PointKindForRequest(int requestKind)
{
    switch (requestKind) {
    case 1:
        return 3;
    case 2:
        return 2;
    case 3:
        return 1;
    case 4:
        return 7;
    case 7:
        return 4;
    case 8:
        return 5;
    case 9:
    case 10:
        return 6;
    default:
        return 0;
    }
}

void THotelImpl::GivePlayerItem(int kind)
{
    if (mPlayer)
        mPlayer->TryPickUpKind(kind);
}

bool THotelImpl::PlayerPickUp(const std::shared_ptr<TItem>& item)
{
    return mPlayer && mPlayer->TryPickUp(item);
}
