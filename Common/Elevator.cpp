#include "Common/Elevator.h"

void TElevator::RequestCall(int /*floor*/, int /*kind*/, Callback /*callback*/) {}

void TElevator::RequestRide(int /*floor*/, int /*kind*/, Callback /*callback*/) {}

bool TElevator::HasFreeSlots(int /*n*/) const
{
    return false;
}

int TElevator::AddPassenger(const std::shared_ptr<Nimbo::Clip>& /*clip*/, int /*n*/)
{
    return -1;
}

bool TElevator::ReleaseSlot(int /*slot*/, bool /*force*/)
{
    return false;
}

int TElevator::FindFloorIndex(int /*floor*/) const
{
    return -1;
}
