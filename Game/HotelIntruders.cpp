// The level's side of the intruders and traps: making the scene's grannies and hucksters, their frame, the traps'
// frame and their removal, and the floor a huckster's trap blocks until Igor takes it away.

#include "Game/HotelImpl.h"

#include "Common/HotelItem.h"
#include "Game/HotelCat.h"
#include "Game/HotelCustomer.h"
#include "Game/HotelGranny.h"
#include "Game/HotelHuckster.h"
#include "Game/HotelIgor.h"
#include "Game/HotelIntruder.h"
#include "Game/HotelRoom.h"
#include "Game/HotelTrap.h"
#include "engine/content/Clip.h"
#include "engine/content/Graph.h"
#include "engine/core/Log.h"

#include <algorithm>
#include <string>

namespace {

// "Floor" and two characters: the first seven characters of the trap's node name; empty without a node.
std::string TrapFloor(const std::shared_ptr<THotelTrap>& trap)
{
    const auto& node = trap ? trap->GetNode() : nullptr;
    // A node named "Floor02Left", for example, gives "Floor02"; a shorter name comes back whole.
    return node ? node->name.substr(0, 7) : std::string();
}

bool RoomOnFloor(const std::shared_ptr<THotelRoom>& room, const std::string& floor)
{
    const auto& node = room ? room->GetDefinitionNode() : nullptr;
    // The floor is compared with the first seven characters of the room's node name. An empty
    // floor matches no room, so a trap without a node blocks nothing.
    return node && !floor.empty() && node->name.compare(0, 7, floor) == 0;
}

} // namespace

std::shared_ptr<THotelIntruder> THotelImpl::CreateIntruder(const std::shared_ptr<Nimbo::Clip>& clip)
{
    if (!clip)
        return {};
    const std::string& name = clip->GetName();
    // Only the start of the name counts, so "Huckster" and "Huckster2" both make a huckster. Any
    // other name gives an empty pointer; cats are not made here but join the list through
    // AddGuestCat.
    if (name.compare(0, 8, "Huckster") == 0)
        return THotelHucksterIntruder::Create(mSelf.lock(), clip);
    if (name.compare(0, 6, "Granny") == 0)
        return THotelGrannyIntruder::Create(mSelf.lock(), clip);
    return {};
}

void THotelImpl::UpdateIntruders(float dt)
{
    // A copy: an intruder's frame may end a guest, who takes its cat off the list.
    const auto intruders = mIntruders;
    // The copy shares ownership, so an intruder taken off the list during this pass stays alive
    // and still gets its update this frame.
    for (const auto& intruder : intruders)
        if (intruder)
            intruder->Update(dt, mTimeLeft);
}

void THotelImpl::UpdateTraps(float dt)
{
    const auto traps = mTraps;
    for (const auto& trap : traps)
        if (trap)
            trap->UpdateHover(dt);
}

void THotelImpl::RemoveFlaggedTraps()
{
    // The index stays put after an erase, because the next trap has moved into the freed place;
    // stepping on would skip it. A finished trap that still animates is kept for a later call.
    for (size_t i = 0; i < mTraps.size();) {
        const auto& trap = mTraps[i];
        if (!trap || (trap->IsFinished() && !trap->IsAnimating()))
            mTraps.erase(mTraps.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
}

// Repeating the block reaches guests and rooms that have come to match since the trap was placed,
// such as a guest who got a room on its floor later.
void THotelImpl::ReapplyTraps()
{
    const auto traps = mTraps;
    for (const auto& trap : traps)
        BlockFloorForTrap(trap);
}

void THotel::AddHucksterTrap(const std::shared_ptr<THotelTrap>& trap)
{
    // The cast is unchecked, so this relies on the hotel being a THotelImpl.
    static_cast<THotelImpl*>(this)->PlaceHucksterTrap(trap);
}

void THotelImpl::PlaceHucksterTrap(const std::shared_ptr<THotelTrap>& trap)
{
    if (!trap)
        return;
    mTraps.push_back(trap);
    trap->Deploy({});
    // The trap holds this callback, so a strong pointer to the trap in it would be a cycle that
    // keeps the trap alive. With weak ones the callback does nothing once the hotel or the trap is
    // gone.
    std::weak_ptr<THotel> weak = mSelf;
    std::weak_ptr<THotelTrap> weakTrap = trap;
    trap->AddRemovedCallback([weak, weakTrap] {
        const auto hotel = weak.lock();
        const auto removed = weakTrap.lock();
        if (hotel && removed)
            static_cast<THotelImpl*>(hotel.get())->OnHucksterTrapRemoved(removed);
    });
    BlockFloorForTrap(trap);
}

void THotelImpl::BlockFloorForTrap(const std::shared_ptr<THotelTrap>& trap)
{
    // A disarmed trap may still be in mTraps; without this test ReapplyTraps would block its floor
    // again after the release.
    if (!trap || trap->IsDisarmed())
        return;
    const std::string floor = TrapFloor(trap);
    BlockGuestsForTrap(trap, floor);
    for (const auto& entry : mRooms) {
        const auto& room = entry.second;
        // Only a free room gets the deny mark; on an occupied one the trap is handed to the guest
        // by BlockGuestsForTrap. The last test spares a room that already shows the mark from
        // being set again each time.
        if (RoomOnFloor(room, floor) && !room->GetOccupant() && !room->IsTrapDenyVisible())
            room->SetTrapDenyVisible(true);
    }
}

void THotelImpl::OnHucksterTrapRemoved(const std::shared_ptr<THotelTrap>& trap)
{
    const std::string floor = TrapFloor(trap);
    ReleaseGuestsFromTrap(trap, floor);
    // This clears the mark without looking for other traps. If a second armed trap stands on the
    // same floor, the next ReapplyTraps puts the mark back on its free rooms.
    for (const auto& entry : mRooms) {
        const auto& room = entry.second;
        if (RoomOnFloor(room, floor) && !room->GetOccupant())
            room->SetTrapDenyVisible(false);
    }
    // Igor is sent to his place only when no action of his is queued, so a waiting job is not cut
    // across by this walk.
    if (mIgor && mIgorActions && mIgorActions->empty())
        if (const auto place = FindNodeById("IgorDef"))
            mIgor->WalkTo(place, {});
}

void THotelImpl::BlockGuestsForTrap(const std::shared_ptr<THotelTrap>& trap, const std::string& floor)
{
    // Walks a copy, so a change to mCustomers during the calls cannot upset the loop.
    const auto guests = mCustomers;
    for (const auto& guest : guests) {
        if (!guest || !RoomOnFloor(guest->GetRoom(), floor))
            continue;
        // The floor is blocked again every frame: a guest keeps each trap once.
        const auto& traps = guest->GetTraps();
        if (std::find(traps.begin(), traps.end(), trap) == traps.end())
            guest->AddTrap(trap);
    }
}

void THotelImpl::ReleaseGuestsFromTrap(const std::shared_ptr<THotelTrap>& trap, const std::string& floor)
{
    const auto guests = mCustomers;
    // The floor is matched by the room the guest has now, and RemoveTrap is called without
    // checking that the guest holds this trap.
    for (const auto& guest : guests)
        if (guest && RoomOnFloor(guest->GetRoom(), floor))
            guest->RemoveTrap(trap);
}

// ---- a guest's cat ----

void THotelImpl::AddGuestCat(const std::shared_ptr<THotelCustomer>& guest)
{
    // Call this once for each cat: the list is not searched for duplicates, and a cat listed twice
    // would be updated twice a frame.
    if (const auto cat = guest ? guest->GetCat() : nullptr)
        mIntruders.push_back(cat);
}

void THotelCustomer::MakeCat(const std::shared_ptr<Nimbo::Clip>& copy, const std::shared_ptr<TCharacterConfig>& record)
{
    cat = THotelCatIntruder::Create(GetGame(), copy, record);
    if (!cat) {
        // No cat to show: its copy goes too, so nothing of it stands about the level.
        if (copy)
            if (const auto parent = copy->GetParent())
                parent->RemoveChild(copy);
        catClip.reset();
        return;
    }
    // The cat starts without an action; PrepareCatForRequest later gives it the idle one and
    // activates it.
    cat->SetAction(kNone, kNone);
    cat->SetColor(GetColor());
}

void THotelCustomer::PrepareCatForRequest()
{
    const auto assigned = GetRoom();
    // A cat that is already out is left alone, so a repeated call does not reset its action or
    // home.
    if (!cat || cat->IsOut() || !assigned)
        return;
    cat->SetAction(kIdle, kNone);
    // The home is the node of the guest's room, which DropCarriedCats falls back on when it is
    // given no node.
    cat->SetHome(assigned->GetDefinitionNode());
    cat->Activate();
}

std::shared_ptr<TItem> THotelCustomer::GetCatItem() const
{
    return cat ? cat->GetItem() : nullptr;
}

void THotelCustomer::PlaceCatAt(const Node& node)
{
    if (cat && node)
        cat->PlaceAtNode(node);
}
