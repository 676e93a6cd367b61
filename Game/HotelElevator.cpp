/*
 * Builds a hotel elevator in two steps, the object and then Init with a pointer to itself, and
 * supplies the doors for its floors.
 */
#include "Game/HotelElevator.h"

#include "Common/DoorBase.h"
#include "Game/HotelDoor.h"
#include "engine/content/Clip.h"

std::shared_ptr<THotelElevator> THotelElevator::Create(const std::string& name, const std::shared_ptr<IGame>& game)
{
    auto elevator = std::make_shared<THotelElevator>();
    elevator->Init(elevator, name, game);
    return elevator;
}

std::shared_ptr<TDoorBase> THotelElevator::CreateLeftDoor(const std::shared_ptr<Nimbo::Clip>& floorClip)
{
    const std::shared_ptr<Nimbo::Clip> doorClip = floorClip ? floorClip->FindChild("Door") : nullptr;
    // Covers both an empty floor clip and one without the child, so THotelDoor::Create always gets
    // a clip.
    if (!doorClip)
        return nullptr;
    return THotelDoor::Create(doorClip, GetGame(), TDoorBase::kClosed);
}

std::shared_ptr<TDoorBase> THotelElevator::CreateRightDoor(const std::shared_ptr<Nimbo::Clip>&)
{
    return nullptr;
}
