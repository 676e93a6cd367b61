// The level's calls into the parts of the hotel that bring their own objects: the panels, the HUD, scoring,
// spawning, the action queue, pointer input and the factories of the level's objects. Each call stands where the
// level makes it; the ones whose objects are not part of the game yet do nothing and say what they wait for.

#include "Game/HotelImpl.h"

#include "Common/Elevator.h"
#include "Common/PointEffect.h"
#include "Game/HotelGame.h"
#include "Game/HotelPlayer.h"
#include "app/Application.h"
#include "app/GameRecords.h"
#include "app/HotelConfig.h"

// ---- panels and HUD ----

// Waits for the briefing panel.
void THotelImpl::ShowBriefingPanel() {}

// Waits for the result panel.
void THotelImpl::ShowResultPanel() {}

// Waits for the HUD.
void THotelImpl::RefreshHud() {}

// ---- scoring ----

// Waits for scoring: until the shop's prices are compared with the points, no upgrade is affordable.
bool THotelImpl::CanAffordUpgrade() const
{
    return false;
}

// Waits for the traps.
void THotelImpl::ReapplyTraps() {}

// Waits for the hotel's point texts.
std::shared_ptr<TPointEffect> THotelImpl::ShowPointEffect(float /*x*/, float /*y*/, bool /*zoom*/)
{
    return {};
}

// ---- guests ----

// Waits for the guests.
void THotelImpl::UpdateSpawning() {}

// Waits for the guests.
void THotelImpl::UpdateCustomers(float /*dt*/) {}

// ---- the player's actions ----

// Waits for the item actions.
void THotelImpl::TrashItems(bool /*silent*/) {}

// Waits for the laundry action.
void THotelImpl::DoLaundry(bool /*silent*/) {}

// Waits for the action queue.
void THotelImpl::ClearActions(bool /*silent*/) {}

// Waits for the action queue.
void THotelImpl::OnActionCompleted(const std::shared_ptr<ActionQueue>& /*queue*/,
                                   const std::function<void()>& /*handler*/)
{
}

// ---- pointer input ----

void THotelImpl::OnPointerPress(int x, int y, int button)
{
    if (button == 0)
        ClickAt(x, y, 0);
}

// Waits for pointer input over the level.
bool THotelImpl::ClickAt(int /*x*/, int /*y*/, int /*button*/)
{
    return false;
}

// Waits for dragging guests.
void THotelImpl::DragAt(int /*x*/, int /*y*/) {}

// Waits for dragging guests.
void THotelImpl::DropAt(int /*x*/, int /*y*/, int /*button*/) {}

// Waits for pointer input over the level.
void THotelImpl::OnCursorClick(const std::string& /*name*/) {}

// Waits for pointer input over the level.
void THotelImpl::OnCursorRelease() {}

// ---- the level's objects ----

std::shared_ptr<THotelPlayer> THotelImpl::CreatePlayer(const std::shared_ptr<Nimbo::Clip>& clip)
{
    return THotelPlayer::Create(mSelf.lock(), clip);
}

// Waits for Igor.
std::shared_ptr<THotelIgor> THotelImpl::CreateIgor(const std::shared_ptr<Nimbo::Clip>& /*clip*/)
{
    return {};
}

// Waits for Igor.
void THotelImpl::PlaceIgor(const std::string& /*nodeId*/) {}

// Waits for Igor.
void THotelImpl::SetIgorIdle() {}

// Waits for Igor.
void THotelImpl::UpdateIgor(float /*dt*/) {}

// Waits for Igor.
void THotelImpl::RunIgorActions() {}

// Waits for the luggage store.
std::shared_ptr<TLuggageStore> THotelImpl::CreateLuggageStore()
{
    return {};
}

// The shared elevator with its sliding floor doors, until the hotel's own elevator takes its place.
std::shared_ptr<TElevator> THotelImpl::CreateElevator(const std::string& variableName)
{
    auto elevator = std::make_shared<TElevator>();
    elevator->Init(elevator, variableName, mSelf.lock());
    return elevator;
}

// Waits for the granny and the huckster.
std::shared_ptr<THotelIntruder> THotelImpl::CreateIntruder(const std::shared_ptr<Nimbo::Clip>& /*clip*/)
{
    return {};
}

// Waits for the intruders.
void THotelImpl::UpdateIntruders(float /*dt*/) {}

// Waits for the hotel rooms.
std::shared_ptr<THotelRoom> THotelImpl::CreateRoom(const std::shared_ptr<Nimbo::Clip>& /*clip*/,
                                                   const std::shared_ptr<THotelRoomConfig>& /*config*/)
{
    return {};
}

// Waits for the hotel rooms.
void THotelImpl::UpdateRooms(float /*dt*/) {}

// Waits for the traps.
void THotelImpl::UpdateTraps(float /*dt*/) {}

// Waits for the traps.
void THotelImpl::RemoveFlaggedTraps() {}
