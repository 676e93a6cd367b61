// What guests, intruders and room service ask of the level: the rooms of a floor, the room a node belongs to, the
// Frankenstein guest waiting at a node, the granny pestering a room, sending Igor after an intruder, and telling a
// guest that reached its room of the annoyances already going on on its floor.

#include "Game/HotelImpl.h"

#include "Game/HotelCustomer.h"
#include "Game/HotelGranny.h"
#include "Game/HotelRoom.h"
#include "engine/content/Clip.h"
#include "engine/content/Graph.h"

#include <cctype>

std::vector<std::shared_ptr<THotelRoom>> THotelImpl::GetRoomsOnFloor(int floor) const
{
    std::vector<std::shared_ptr<THotelRoom>> rooms;
    for (const auto& entry : mRooms)
        if (entry.second && entry.second->GetFloor() == floor)
            rooms.push_back(entry.second);
    return rooms;
}

std::shared_ptr<THotelRoom> THotelImpl::FindRoomByNodeId(const std::shared_ptr<Nimbo::TGraphNode>& node) const
{
    if (!node || node->id.size() != 9)
        return {};
    const char tens = node->id[4];
    const char ones = node->id[5];
    if (!std::isdigit(static_cast<unsigned char>(tens)) || !std::isdigit(static_cast<unsigned char>(ones)))
        return {};
    const auto found = mRooms.find((tens - '0') * 10 + (ones - '0'));
    return found == mRooms.end() ? nullptr : found->second;
}

std::shared_ptr<THotelCustomer> THotelImpl::FindWaitingFrankensteinAt(const std::shared_ptr<Nimbo::TGraphNode>& node) const
{
    for (const auto& guest : mCustomers)
        if (guest && guest->IsFrankenstein() && guest->GetState() == REQUEST && guest->GetCurrentNode() == node)
            return guest;
    return {};
}

std::shared_ptr<THotelIntruder> THotelImpl::FindGrannyAtRoom(const std::shared_ptr<THotelRoom>& room) const
{
    if (!room)
        return {};
    for (const auto& intruder : mIntruders) {
        const auto granny = std::dynamic_pointer_cast<THotelGrannyIntruder>(intruder);
        if (granny && granny->GetAction() == TCharacter::kHit && FindRoomByNodeId(granny->GetTarget()) == room)
            return granny;
    }
    return {};
}

void THotelImpl::SendIgorToIntruder(const std::shared_ptr<THotelIntruder>& intruder, const std::function<void()>& job)
{
    if (!intruder)
        return;
    const auto room = FindRoomByNodeId(intruder->GetTarget());
    const auto guest = room ? std::dynamic_pointer_cast<THotelCustomer>(room->GetOccupant()) : nullptr;
    const std::string name = guest ? guest->GetRequestKey() : std::string();
    const auto request = guest ? FindActiveRequest(name) : nullptr;
    if (!room || !guest || !request) {
        CancelAllActions(mActions);
        return;
    }
    RingIgor(name, request, room->GetDefinitionNode(), job);
}

void THotelImpl::SendGrannyAwayFrom(const std::shared_ptr<THotelRoom>& room)
{
    const auto node = room ? room->GetDefinitionNode() : nullptr;
    for (const auto& intruder : mIntruders) {
        const auto granny = std::dynamic_pointer_cast<THotelGrannyIntruder>(intruder);
        if (granny && node && granny->GetTarget() == node && granny->GetAction() == TCharacter::kHit) {
            granny->Leave();
            return;
        }
    }
}

void THotelImpl::NotifyAnnoyersOnFloor(const std::shared_ptr<THotelCustomer>& guest)
{
    const auto room = guest ? guest->GetRoom() : nullptr;
    if (!room)
        return;
    const int floor = room->GetFloor();
    // A copy: a guest told of an annoyance may start or end annoying requests of its own.
    const auto annoyers = mAnnoyers;
    for (const auto& pair : annoyers) {
        const auto& other = pair.first;
        if (!other || other == guest)
            continue;
        const auto otherRoom = other->GetRoom();
        if (otherRoom && otherRoom->GetFloor() == floor)
            guest->OnNeighbourAnnoyance(other, pair.second);
    }
}
