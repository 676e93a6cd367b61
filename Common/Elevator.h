#pragma once
// The lift that carries characters between floors. For now only its side of the hand-over with characters: calls
// from a floor, rides to a floor, cabin slots. The cabin, floors, doors and queue come with the elevator itself;
// until then an elevator has no floors, so every call and ride is refused and a character walking to its shaft
// stops before it. The hand-over operations are virtual so that tests can stand in for a real cabin.

#include <functional>
#include <memory>

namespace Nimbo {
class Clip;
}

class TElevator
{
public:
    // Answers a call or a ride: the elevator and the floor number it stands at.
    using Callback = std::function<void(const std::shared_ptr<TElevator>& elevator, int floor)>;

    TElevator() = default;
    virtual ~TElevator() = default;
    TElevator(const TElevator&) = delete;
    TElevator& operator=(const TElevator&) = delete;

    // A waiting character's call from a floor, and a passenger's ride to a floor; a floor the elevator does not
    // have drops the request and its callback never runs.
    virtual void RequestCall(int floor, int kind, Callback callback);
    virtual void RequestRide(int floor, int kind, Callback callback);
    // At least n (n >= 1) cabin slots are free.
    virtual bool HasFreeSlots(int n) const;
    // The first of n slots now carrying the clip, or -1 when the cabin refuses it.
    virtual int AddPassenger(const std::shared_ptr<Nimbo::Clip>& clip, int n);
    virtual bool ReleaseSlot(int slot, bool force);
    // The index of the floor with that number, -1 when there is none.
    virtual int FindFloorIndex(int floor) const;
};
