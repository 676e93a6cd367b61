// Guests on one floor disturb each other: a devil's requests, a granny's visit and a howl annoy the floor's other
// guests, traps put on a floor interrupt the guests there, and a Frankenstein waiting in the corridor holds up the
// guests that want to walk past it.

#include "Game/HotelCustomer.h"

#include "Common/Item.h"
#include "Common/Request.h"
#include "Game/HotelImpl.h"
#include "Game/HotelRequest.h"
#include "Game/HotelRoom.h"
#include "engine/core/Log.h"

#include <algorithm>

namespace {

// Gives -1 both for a missing request and for one without an item, so callers can compare kinds
// without testing the pointer first.
int KindOf(const std::shared_ptr<TRequest>& request)
{
    const auto item = request ? request->GetItem() : nullptr;
    return item ? item->GetKind() : -1;
}

} // namespace

void THotelCustomer::NotifyNeighbours(const std::shared_ptr<TRequest>& /*request*/)
{
    const auto assigned = GetRoom();
    if (silentCancel || !assigned || !currentRequest)
        return;
    const auto hotel = GetHotel();
    const auto self = GetSelf();
    // The handlers below may replace the current request: announce the one that is current now.
    const std::shared_ptr<TRequest> announced = currentRequest;
    const auto rooms = RoomsOnMyFloor();
    if (hotel) {
        // The same method reports the start and the end of an annoyance: a finished request leads
        // to RemoveAnnoyer, an unfinished one to AddAnnoyer. The neighbours then read the same
        // finished state in OnNeighbourAnnoyance.
        if (announced->IsFinished())
            hotel->RemoveAnnoyer(self, announced);
        else
            hotel->AddAnnoyer(self, announced);
    }
    for (const auto& other : rooms) {
        const auto neighbour = std::dynamic_pointer_cast<THotelCustomer>(other ? other->GetOccupant() : nullptr);
        if (neighbour && neighbour != self)
            neighbour->OnNeighbourAnnoyance(self, announced);
    }
}

void THotelCustomer::OnNeighbourAnnoyance(const std::shared_ptr<THotelCustomer>& /*annoyer*/,
                                          const std::shared_ptr<TRequest>& request)
{
    if (!request)
        return;
    const int annoyance = AnnoyKindFor(KindOf(request));
    // The lookup keeps duplicates out: announcing an unfinished request twice adds it once, and
    // the end of a request that was not listed cancels nothing.
    const auto entry = std::find_if(annoyers.begin(), annoyers.end(),
                                    [&request](const std::weak_ptr<TRequest>& weak) { return WeakEquals(weak, request); });
    if (request->IsFinished()) {
        if (entry != annoyers.end()) {
            annoyers.erase(entry);
            // One ended annoyance takes back one answering request, looked for in the second
            // request, then the current one, then the queue.
            if (secondRequest && KindOf(secondRequest) == annoyance)
                secondRequest->Cancel();
            else if (KindOf(currentRequest) == annoyance)
                CancelCurrentRequest(true, true);
            else
                RemoveQueuedRequest(annoyance);
        }
    } else if (entry == annoyers.end()) {
        annoyers.push_back(request);
    }
    UpdateRequestSpeed();
}

void THotelCustomer::OnGrannyVisit(const std::shared_ptr<THotelIntruder>& /*granny*/)
{
    InterruptWithRequest(kRequestGranny, 0.5f);
    UpdateRequestSpeed();
}

void THotelCustomer::OnGrannyLeft(const std::shared_ptr<THotelIntruder>& /*granny*/)
{
    // Queued granny requests go first, so none is left waiting when the current one is completed
    // below.
    while (RemoveQueuedRequest(kRequestGranny)) {
    }
    UpdateRequestSpeed();
    // KindOf gives -1 for null, so this test also guards the call on currentRequest.
    if (KindOf(currentRequest) == kRequestGranny)
        currentRequest->Complete();
}

void THotelCustomer::AddTrap(const std::shared_ptr<THotelTrap>& trap)
{
    if (std::find(traps.begin(), traps.end(), trap) == traps.end())
        traps.push_back(trap);
}

bool THotelCustomer::OnNodeReached(const std::shared_ptr<TCharacter>& /*character*/, const Node& /*from*/,
                                   const Node& /*to*/, const Node& next)
{
    if (!next)
        return true;
    const auto hotel = GetHotel();
    const auto blocker = hotel ? hotel->FindWaitingFrankensteinAt(next) : nullptr;
    // The Frankenstein found at the next node can be this guest itself, which must not pause for
    // its own sake.
    if (!blocker || blocker.get() == this)
        return true;
    frankensteinPassed = blocker;
    blocker->NotifyPassBy(GetSelf());
    Pause();
    SelectAnimationForState(GetState());
    return true;
}

void THotelCustomer::NotifyPassBy(const std::shared_ptr<THotelCustomer>& passer)
{
    if (!isFrankenstein) {
        Log(Nimbo::LogError, this,
            "WFT? I'm not a frankenstein. I'm not interested in NotitySomeClientWantToPassByMeWhenIAmFrankenstein");
        return;
    }
    // Two guests walking up make the count 2, and a later call for one of them in the LOST state
    // brings it back to 1. A null passer counts as a walker.
    if (passer && passer->GetState() == LOST)
        --passersBy;
    else
        ++passersBy;
    SelectAnimationForState(GetState());
}
