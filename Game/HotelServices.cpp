// The level's calls into the parts of the hotel that bring their own objects: scoring,
// spawning, the action queue, pointer input and the factories of the level's objects. Each call stands where the
// level makes it.

#include "Game/HotelImpl.h"

#include "Common/Elevator.h"
#include "Common/PointEffect.h"
#include "Game/HotelCustomer.h"
#include "Game/HotelGame.h"
#include "Game/HotelElevator.h"
#include "Game/HotelIgor.h"
#include "Game/HotelPlayer.h"
#include "Game/HotelPointEffect.h"
#include "Game/HotelRoom.h"
#include "Game/LuggageStore.h"
#include "app/Application.h"
#include "app/GameRecords.h"
#include "app/HotelConfig.h"
#include "engine/core/Log.h"


// ---- the player's actions ----

// Before the rest is thrown away: the pieces of luggage the player fetched and still carries go back to their
// owners' luggage, in the order they were requested, up to the first piece the player no longer holds. A luggage
// that got a piece back and still waits for some shows in its owner's store slot again.
void THotelImpl::ReturnCarriedLuggage()
{
    if (!mPlayer)
        return;
    const auto guests = mCustomers;
    for (const auto& guest : guests) {
        const auto slot = guest ? guest->GetLuggageSlot() : nullptr;
        const auto luggage = slot ? guest->GetLuggage() : nullptr;
        if (!luggage)
            continue;
        bool returned = false;
        while (luggage->CountPending() > 0) {
            const auto item = luggage->FirstPendingItem();
            if (!item || !mPlayer->HasItem(item))
                break;
            mPlayer->RemoveItem(item);
            luggage->CancelRequest(item);
            returned = true;
        }
        if (returned && luggage->CountUndelivered() > 0)
            slot->PlaceLuggage();
    }
}

// ---- the level's objects ----

std::shared_ptr<THotelPlayer> THotelImpl::CreatePlayer(const std::shared_ptr<Nimbo::Clip>& clip)
{
    return THotelPlayer::Create(mSelf.lock(), clip);
}

// Empty (and logged by Igor) when the level has no record "Igor": he could not walk.
std::shared_ptr<THotelIgor> THotelImpl::CreateIgor(const std::shared_ptr<Nimbo::Clip>& clip)
{
    return THotelIgor::Create(mSelf.lock(), clip);
}

void THotelImpl::PlaceIgor(const std::string& nodeId)
{
    if (!mIgor)
        return;
    if (const auto node = FindNodeById(nodeId))
        mIgor->PlaceAtNode(node);
    else
        NIMBO_LOG(Nimbo::LogWarning, "no way-finding node %s: Igor stays where the scene put him", nodeId.c_str());
}

void THotelImpl::SetIgorIdle()
{
    if (mIgor)
        mIgor->SetAction(TCharacter::kIdle, TCharacter::kNone);
}

void THotelImpl::UpdateIgor(float dt)
{
    if (mIgor)
        mIgor->Update(dt);
}

// Igor, standing idle, does his next job, or goes back to his place when he has none.
void THotelImpl::RunIgorActions()
{
    if (!mIgor) {
        // Jobs can be queued for an Igor the level could not make; they never run.
        if (mIgorActions && !mIgorActions->empty() && !mIgorlessJobsLogged) {
            mIgorlessJobsLogged = true;
            NIMBO_LOG(Nimbo::LogWarning, "jobs are queued for Igor, but the level has no Igor: they never run");
        }
        return;
    }
    if (mIgor->IsWalking() || mIgor->GetAction() != TCharacter::kIdle || !mIgorActions)
        return;
    if (!mIgorActions->empty()) {
        RunFrontAction(mIgorActions);
        return;
    }
    const auto place = FindNodeById("IgorDef");
    if (place && mIgor->GetCurrentNode() != place)
        mIgor->WalkTo(place, {});
}

std::shared_ptr<TLuggageStore> THotelImpl::CreateLuggageStore()
{
    return TLuggageStore::Create(mSelf.lock());
}

std::shared_ptr<TElevator> THotelImpl::CreateElevator(const std::string& variableName)
{
    return THotelElevator::Create(variableName, mSelf.lock());
}

std::shared_ptr<THotelRoom> THotelImpl::CreateRoom(const std::shared_ptr<Nimbo::Clip>& clip,
                                                   const std::shared_ptr<THotelRoomConfig>& config)
{
    return THotelRoom::Create(mSelf.lock(), clip, config);
}

void THotelImpl::UpdateRooms(float dt)
{
    for (const auto& entry : mRooms)
        if (entry.second)
            entry.second->Update(dt);
}
