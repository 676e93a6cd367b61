/*
 * Holds a room's doors and clip layers and carries out queued commands that open or close all
 * doors. Update moves the doors first, then works on the front command until every door has
 * reached the wanted state, and only then runs the callbacks. OpenDoor and CloseDoor bypass that
 * queue and deal with a single door by name. The hit tests turn screen points into points relative
 * to the room's clip.
 */
#include "Common/RoomBase.h"

#include "Common/DoorBase.h"
#include "engine/content/Clip.h"

#include <algorithm>
#include <cmath>

TRoomBase::~TRoomBase() = default;

void TRoomBase::Init(const std::shared_ptr<TRoomBase>& self, const std::shared_ptr<IGame>& game,
                     const std::shared_ptr<Nimbo::Clip>& clip, const std::shared_ptr<TRoomConfig>& config)
{
    m_self = self;
    m_game = game;
    m_clip = clip;
    m_config = config;
    std::shared_ptr<Nimbo::Clip> parent = clip ? clip->GetParent() : nullptr;
    // The layers are siblings of the room's clip, found by its name plus a suffix, so without a
    // parent there is nowhere to look.
    if (!parent)
        return;
    const std::string& name = clip->GetName();
    m_doorsLayer = parent->FindChild(name + "Doors");
    m_overlayLayer = parent->FindChild(name + "Overlay");
    m_veryOverlayLayer = parent->FindChild(name + "VeryOverlay");
}

void TRoomBase::AddDoor(const std::shared_ptr<TDoorBase>& door, int32_t priority)
{
    // Negative priorities count as 0. Higher ones come first and equal ones keep the order of
    // adding: doors added with 0, 5 and -2 end up as 5, 0, 0.
    m_doors.emplace_back(std::max(priority, 0), door);
    std::stable_sort(m_doors.begin(), m_doors.end(),
                     [](const DoorList::value_type& a, const DoorList::value_type& b) { return a.first > b.first; });
}

// If two doors share a name, the one with the higher priority is found, or the one added earlier
// when they are equal.
std::shared_ptr<TDoorBase> TRoomBase::FindDoor(const std::string& name) const
{
    for (const auto& entry : m_doors)
        if (entry.second && entry.second->GetName() == name)
            return entry.second;
    return nullptr;
}

// True means that the door exists, not that it is open yet. For a door already open the callback
// runs before this returns; otherwise it goes along with the queued opening.
bool TRoomBase::OpenDoor(const std::string& name, const Callback& callback)
{
    std::shared_ptr<TDoorBase> door = FindDoor(name);
    if (!door)
        return false;
    if (door->IsOpen()) {
        if (callback)
            callback();
    } else {
        door->QueueOpen(callback);
    }
    return true;
}

bool TRoomBase::CloseDoor(const std::string& name, const Callback& callback)
{
    std::shared_ptr<TDoorBase> door = FindDoor(name);
    if (!door)
        return false;
    if (door->IsClosed()) {
        if (callback)
            callback();
    } else {
        door->QueueClose(callback);
    }
    return true;
}

void TRoomBase::Update(float seconds)
{
    // A copy: a door's callback may add doors to this room while the doors move.
    const DoorList doors = m_doors;
    for (const auto& entry : doors)
        if (entry.second)
            entry.second->Update(seconds);
    if (m_commands.empty())
        return;

    // Kept by value, because the command is popped below while its direction is still needed.
    const bool open = m_commands.front().open;
    // The started hook runs on each update while the command waits at the front, not just on the
    // first.
    if (open)
        OnOpenAllStarted();
    else
        OnCloseAllStarted();

    // Starts as true, so a room without doors finishes its command in the same update.
    bool done = true;
    for (const auto& entry : m_doors) {
        TDoorBase* door = entry.second.get();
        if (!door)
            continue;
        if (open) {
            // Doors already on their way are not queued again. The loop does not stop at the first
            // unfinished door, so all of them are asked in the same update.
            if (!door->IsOpen() && !door->IsOpening())
                door->QueueOpen({});
            done = done && door->IsOpen();
        } else {
            if (!door->IsClosed() && !door->IsClosing())
                door->QueueClose({});
            done = done && door->IsClosed();
        }
    }
    if (!done)
        return;

    if (open)
        OnAllDoorsOpened();
    else
        OnAllDoorsClosed();
    // The batch leaves the queue before its callbacks run: commands they queue wait for the next update.
    std::vector<Callback> batch;
    // Neighbouring commands of one direction finish together: from open, open, close, both opens
    // end here and the close starts with the next update.
    while (!m_commands.empty() && m_commands.front().open == open) {
        if (m_commands.front().callback)
            batch.push_back(std::move(m_commands.front().callback));
        m_commands.pop_front();
    }
    // A callback may let go of the last owner of this room; stay alive until all have run.
    std::shared_ptr<TRoomBase> keep = m_self.lock();
    for (Callback& callback : batch)
        callback();
}

bool TRoomBase::IsAnyDoorOpen() const
{
    return std::any_of(m_doors.begin(), m_doors.end(), [](const auto& e) { return e.second && e.second->IsOpen(); });
}

// Not the opposite of IsAnyDoorOpen: with one door open and another closed both are true, and
// without doors both are false.
bool TRoomBase::IsAnyDoorClosed() const
{
    return std::any_of(m_doors.begin(), m_doors.end(), [](const auto& e) { return e.second && e.second->IsClosed(); });
}

bool TRoomBase::IsAnyDoorOpenPending() const
{
    return std::any_of(m_doors.begin(), m_doors.end(),
                       [](const auto& e) { return e.second && e.second->IsOpenPending(); });
}

bool TRoomBase::IsAnyDoorClosePending() const
{
    return std::any_of(m_doors.begin(), m_doors.end(),
                       [](const auto& e) { return e.second && e.second->IsClosePending(); });
}

void TRoomBase::SetColorKind(const TColorKind& kind)
{
    m_colorKind = kind;
    // Reaches only the doors present now; AddDoor does not pass the colour to a door added later.
    for (const auto& entry : m_doors)
        if (entry.second)
            entry.second->SetRoomColor(kind);
}

bool TRoomBase::HitTest(int x, int y)
{
    if (!m_clip)
        return false;
    const Nimbo::NimboVector2 at = m_clip->GetWorldPosition();
    // The clip's position loses its fraction before the subtraction: x 110 with the clip at 100.7
    // gives 10.
    return HitTestLocal(x - static_cast<int>(std::trunc(at.x)), y - static_cast<int>(std::trunc(at.y)));
}

bool TRoomBase::HitTestLocal(int, int)
{
    // A plain room has no area of its own, so every point misses.
    return false;
}

bool TRoomBase::HitTestAlt(int x, int y)
{
    if (!m_clip)
        return false;
    const Nimbo::NimboVector2 at = m_clip->GetWorldPosition();
    return HitTestAltLocal(x - static_cast<int>(std::trunc(at.x)), y - static_cast<int>(std::trunc(at.y)));
}

std::shared_ptr<Nimbo::Clip> TRoomBase::FindClip(const std::string& name) const
{
    // The first match wins, so a name in the room's own clip hides the same name in the layers.
    for (const std::shared_ptr<Nimbo::Clip>& below : {m_clip, m_doorsLayer, m_overlayLayer, m_veryOverlayLayer}) {
        if (!below)
            continue;
        if (std::shared_ptr<Nimbo::Clip> found = below->FindChild(name))
            return found;
    }
    // As a last resort, looks inside the clip's child "Room".
    if (m_clip)
        if (std::shared_ptr<Nimbo::Clip> room = m_clip->FindChild("Room"))
            return room->FindChild(name);
    return nullptr;
}
