#pragma once
// An elevator of a hotel level: the shared elevator with one animated hotel door per floor (the floor clip's child
// "Door", created closed) and no second door.

#include "Common/Elevator.h"

class THotelElevator : public TElevator
{
public:
    // The shaft's scene variable name ("ElevatorShaft" + two digits); never empty.
    static std::shared_ptr<THotelElevator> Create(const std::string& name, const std::shared_ptr<IGame>& game);

    // Empty for a floor without "Door".
    std::shared_ptr<TDoorBase> CreateLeftDoor(const std::shared_ptr<Nimbo::Clip>& floorClip) override;
    // Always empty.
    std::shared_ptr<TDoorBase> CreateRightDoor(const std::shared_ptr<Nimbo::Clip>& floorClip) override;
};
