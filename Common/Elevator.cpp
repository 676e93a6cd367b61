/*
 * Runs an elevator: Build reads floors, doors, cabin and slots from the scene, and Update moves
 * them through a small state machine. Calls and rides wait in one queue whose front request sets
 * the direction and the kind being served. A trip goes from idle through closing, moving and
 * opening back to idle, where callbacks let passengers in and out. Floors are addressed by index
 * inside and by number in requests. Boarding lends a passenger's clip to a slot and leaves a
 * placeholder behind, which marks where the clip returns.
 */
#include "Common/Elevator.h"

#include "Common/GameBase.h"
#include "Common/IGame.h"
#include "Common/SlidingDoor.h"
#include "app/Config.h"
#include "app/GameRecords.h"
#include "engine/content/Clip.h"
#include "engine/content/Scene.h"
#include "engine/core/Log.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace {

// The number in a floor clip's name: from the first character after "Floor" that is not '0' (the last one when
// all are '0'). -1 for a name that is no floor or whose number is not plain digits.
int FloorNumberOf(const std::string& name)
{
    if (name.size() < 6 || name.compare(0, 5, "Floor") != 0)
        return -1;
    size_t from = 5;
    // Stops one character before the end so that a digit is left: "Floor007" gives "7" and
    // "Floor00" gives "0".
    while (from + 1 < name.size() && name[from] == '0')
        ++from;
    const std::string digits = name.substr(from);
    // Nine digits at most keep the value within an int, so stoi cannot overflow. The -2 marks a
    // floor with a bad number, which Build logs; other names give -1 and are passed over silently.
    if (digits.size() > 9 ||
        !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); }))
        return -2;
    return std::stoi(digits);
}

std::shared_ptr<TDoorBase> SlidingDoorOf(const std::shared_ptr<Nimbo::Clip>& floorClip, const char* name,
                                         const std::weak_ptr<IGame>& game)
{
    const auto clip = floorClip ? floorClip->FindChild(name) : nullptr;
    if (!clip)
        return {};
    return TSlidingDoor::Create(clip, game, TDoorBase::kClosed);
}

} // namespace

void TElevator::Init(const std::weak_ptr<TElevator>& self, const std::string& name, const std::weak_ptr<IGame>& game)
{
    // Name and game must be stored before Build, which finds the layout by the name and hands the
    // game to the doors.
    m_self = self;
    m_name = name;
    m_game = game;
    Build();
}

std::shared_ptr<TDoorBase> TElevator::CreateLeftDoor(const std::shared_ptr<Nimbo::Clip>& floorClip)
{
    return SlidingDoorOf(floorClip, "LeftDoor", m_game);
}

std::shared_ptr<TDoorBase> TElevator::CreateRightDoor(const std::shared_ptr<Nimbo::Clip>& floorClip)
{
    return SlidingDoorOf(floorClip, "RightDoor", m_game);
}

std::shared_ptr<TDoorBase> TElevator::MovableDoor(std::shared_ptr<TDoorBase> door,
                                                  const std::shared_ptr<Nimbo::Clip>& floorClip) const
{
    // A door that can never open would hold the cabin at its floor for good: the floor counts as one without it.
    if (door && !door->CanMove()) {
        NIMBO_LOG(Nimbo::LogWarning, "elevator %s: a door of floor %s lacks its picture or its marks; left out",
                  m_name.c_str(), floorClip->GetName().c_str());
        return nullptr;
    }
    return door;
}

void TElevator::Build()
{
    // Everything is emptied first, so each early return below leaves an elevator without floors,
    // which Update ignores and which accepts no requests.
    m_layout.reset();
    m_cabin.reset();
    m_state = kIdle;
    m_width = m_height = 0;
    m_cabinY = 0.0f;
    m_currentFloor = -1;
    m_floors.clear();
    m_slots.clear();
    m_requests.clear();

    const auto game = m_game.lock();
    if (!game || m_name.empty())
        return;
    const auto screen = game->GetGameScreen();
    const auto scene = screen ? screen->GetScene() : nullptr;
    if (!scene)
        return;
    int width = 0;
    int height = 0;
    const auto& variables = scene->GetVariables();
    const auto variable = variables.find(m_name);
    if (variable != variables.end() && variable->second) {
        variable->second->GetInt("Width", width, 0);
        variable->second->GetInt("Height", height, 0);
    }
    const auto layout = scene->FindClip("_root." + m_name);
    if (!layout) {
        NIMBO_LOG(Nimbo::LogWarning, "elevator %s: no layout clip", m_name.c_str());
        return;
    }
    // Floors and slots are collected in locals and stored only once the cabin and at least one
    // slot are found; a half-built elevator is not left behind.
    std::vector<TElevatorFloor> floors;
    for (const auto& child : layout->GetChildren()) {
        const int number = FloorNumberOf(child->GetName());
        if (number == -2)
            NIMBO_LOG(Nimbo::LogWarning, "elevator %s: floor clip %s has no floor number; skipped", m_name.c_str(),
                      child->GetName().c_str());
        if (number < 0)
            continue;
        floors.push_back(
            {child, number, MovableDoor(CreateLeftDoor(child), child), MovableDoor(CreateRightDoor(child), child)});
    }
    if (floors.empty()) {
        NIMBO_LOG(Nimbo::LogWarning, "elevator %s: no floors", m_name.c_str());
        return;
    }
    // Neighbouring indexes must be neighbouring floors, because UpdateMoving steps by one index.
    // Floors with equal numbers keep their layout order, and FindFloorIndex finds the first.
    std::stable_sort(floors.begin(), floors.end(),
                     [](const TElevatorFloor& a, const TElevatorFloor& b) { return a.number < b.number; });
    const auto cabin = layout->FindChild("Elevator");
    if (!cabin) {
        NIMBO_LOG(Nimbo::LogWarning, "elevator %s: no cabin \"Elevator\"", m_name.c_str());
        return;
    }
    std::vector<TElevatorSlot> slots;
    for (const auto& child : cabin->GetChildren()) {
        const std::string& name = child->GetName();
        // A slot's index is its position among the slots found, not the number in its name, so it
        // can be used directly on m_slots.
        if (name.size() >= 4 && name.compare(0, 4, "Slot") == 0)
            slots.push_back({static_cast<int>(slots.size()), child, nullptr, nullptr});
    }
    if (slots.empty()) {
        NIMBO_LOG(Nimbo::LogWarning, "elevator %s: the cabin has no slots", m_name.c_str());
        return;
    }
    m_layout = layout;
    m_width = width;
    m_height = height;
    m_cabin = cabin;
    m_floors = std::move(floors);
    m_slots = std::move(slots);
    // This is an index, not a floor number: the cabin starts at the lowest floor, whose doors were
    // created closed and are now sent open.
    m_currentFloor = 0;
    SetCabinAtFloor(0);
    for (const auto& door : {m_floors[0].leftDoor, m_floors[0].rightDoor}) {
        if (door)
            door->SetTargetState(TDoorBase::kOpen);
    }
}

int TElevator::GetIndex() const
{
    // Only a 15-character name ending in two digits carries an index: "0" and "2" at the end give
    // 0 * 10 + 2 = 2. Other names use record 0.
    if (m_name.size() != 15 || !std::isdigit(static_cast<unsigned char>(m_name[13])) ||
        !std::isdigit(static_cast<unsigned char>(m_name[14])))
        return 0;
    return (m_name[13] - '0') * 10 + (m_name[14] - '0');
}

std::shared_ptr<TElevatorConfig> TElevator::FindRecord()
{
    const auto game = m_game.lock();
    const auto config = game ? game->GetConfig() : nullptr;
    auto record = config ? config->FindElevatorConfig(GetIndex()) : nullptr;
    // The record is asked for on each update, so the flag keeps a missing one from filling the
    // log.
    if (!record && !m_missingRecordLogged) {
        m_missingRecordLogged = true;
        NIMBO_LOG(Nimbo::LogWarning, "elevator %s: no elevator record %d; it stands still", m_name.c_str(), GetIndex());
    }
    return record;
}

float TElevator::UsableSpeed(float speed, float fallback, const char* what)
{
    // A NaN fails the first test and infinity the second, so both end in the fallback.
    if (speed > 0.0f && std::isfinite(speed))
        return speed;
    // A lift that does not move (or moves away from every floor) would never answer a call.
    if (!m_badSpeedLogged) {
        m_badSpeedLogged = true;
        NIMBO_LOG(Nimbo::LogWarning, "elevator %s: %s %g is not above 0; %g is used", m_name.c_str(), what,
                  static_cast<double>(speed), static_cast<double>(fallback));
    }
    return fallback;
}

void TElevator::Update(float seconds)
{
    if (m_floors.empty())
        return;
    const auto record = FindRecord();
    if (!record)
        return;
    const float doorSpeed =
        UsableSpeed(record->GetEffectiveDoorSpeed(), TElevatorConfig::kDefaultDoorSpeed, "door speed");
    // The doors of all floors move before the state is looked at, so opening and closing below see
    // where this update has brought them.
    for (const auto& floor : m_floors) {
        for (const auto& door : {floor.leftDoor, floor.rightDoor}) {
            if (door) {
                door->SetSpeed(doorSpeed);
                door->Update(seconds);
            }
        }
    }
    switch (m_state) {
    case kIdle:
        if (m_requests.empty())
            break;
        PrepareQueue();
        // The front request decides alone. One for this floor is served on the spot with the
        // others of its kind here; one for another floor starts a trip by closing the doors.
        if (m_requests.front()->floor == GetCurrentFloorNumber())
            ServeFloor(GetCurrentFloorNumber(), m_requests.front()->kind, false);
        else
            m_state = kClosing;
        break;
    case kMovingUp:
    case kMovingDown:
        UpdateMoving(seconds,
                     UsableSpeed(record->GetEffectiveLiftSpeed(), TElevatorConfig::kDefaultLiftSpeed, "lift speed"));
        break;
    case kOpening:
        if (DoorsAt(true))
            Arrive();
        break;
    case kClosing:
        if (DoorsAt(false))
            Depart();
        break;
    default:
        m_state = kIdle;
        break;
    }
}

void TElevator::UpdateMoving(float seconds, float liftSpeed)
{
    const bool up = m_state == kMovingUp;
    // Up means a smaller y: at speed 100 a step of 0.05 takes the cabin from 200 to 195.
    SetCabinY(m_cabinY + (up ? -seconds : seconds) * liftSpeed);
    const int last = static_cast<int>(m_floors.size()) - 1;
    // At either end of the shaft the clamp gives the current floor again, which is how the end is
    // recognised below.
    const int next = std::clamp(m_currentFloor + (up ? 1 : -1), 0, last);
    const float target = GetFloorY(next);
    if (next != m_currentFloor && (up ? m_cabinY > target : m_cabinY < target))
        return;
    const bool endOfShaft = next == m_currentFloor;
    // The overshoot is dropped: with the target at 196, a cabin at 195 is set back to 196. One
    // update therefore passes one floor at most.
    SetCabinY(target);
    m_currentFloor = next;
    if (m_requests.empty()) {
        m_state = kIdle;
        return;
    }
    const TRequest& front = *m_requests.front();
    const int number = GetCurrentFloorNumber();
    // Floors on the way are served too, but only for the front request's kind. A ride stops the
    // cabin even when it is full, a call only when a slot is free. Otherwise the state stays and
    // the cabin goes on.
    if (HasRideRequest(number, front.kind) || (HasCallRequest(number, front.kind) && HasFreeSlots(1))) {
        SetCabinAtFloor(m_currentFloor);
        m_state = kOpening;
    } else if (endOfShaft || front.floor == number) {
        // Nothing to open for at the front request's floor (a call while the cabin is full) or at the end of the
        // shaft: going on would never stop. Idle looks at the queue again, rides first.
        SetCabinAtFloor(m_currentFloor);
        m_state = kIdle;
    }
}

bool TElevator::DoorsAt(bool open)
{
    // A missing door counts as arrived, so a floor without doors does not delay the cabin.
    bool arrived = true;
    const auto& floor = m_floors[m_currentFloor];
    for (const auto& door : {floor.leftDoor, floor.rightDoor}) {
        if (!door)
            continue;
        if (door->GetState() == (open ? TDoorBase::kOpen : TDoorBase::kClosed))
            continue;
        arrived = false;
        // A door already moving the right way gets no further command. The loop goes on after the
        // first unfinished door, so both doors start together.
        if (door->GetState() != (open ? TDoorBase::kOpening : TDoorBase::kClosing)) {
            if (open)
                door->QueueOpen({});
            else
                door->QueueClose({});
        }
    }
    return arrived;
}

void TElevator::PrepareQueue()
{
    // While a slot is free the queue keeps its order of arrival.
    if (HasFreeSlots(1))
        return;
    // A full cabin can take nobody in, so rides go ahead and each group keeps its order: call A,
    // ride B, call C, ride D becomes B, D, A, C.
    std::stable_partition(m_requests.begin(), m_requests.end(),
                          [](const std::shared_ptr<TRequest>& request) { return request->ride; });
}

void TElevator::ServeFloor(int floor, int kind, bool ridesFirst)
{
    // The requests leave the queue before any callback runs. A callback may add requests, which
    // would upset the loop, and a new one for this floor waits for a later turn.
    std::vector<std::shared_ptr<TRequest>> served;
    for (auto it = m_requests.begin(); it != m_requests.end();) {
        if ((*it)->floor == floor && (*it)->kind == kind) {
            served.push_back(*it);
            it = m_requests.erase(it);
        } else {
            ++it;
        }
    }
    // On arrival the rides are answered before the calls, so passengers getting out can free slots
    // for those getting in.
    if (ridesFirst) {
        std::stable_partition(served.begin(), served.end(),
                              [](const std::shared_ptr<TRequest>& request) { return request->ride; });
    }
    const auto self = m_self.lock();
    for (const auto& request : served) {
        if (request->callback)
            request->callback(self, floor);
    }
}

void TElevator::Arrive()
{
    // Idle must be set before the callbacks run: AddPassenger, and ReleaseSlot without force,
    // refuse in any other state.
    m_state = kIdle;
    if (!m_requests.empty())
        ServeFloor(GetCurrentFloorNumber(), m_requests.front()->kind, true);
}

void TElevator::Depart()
{
    const int number = GetCurrentFloorNumber();
    if (m_requests.empty() || m_requests.front()->floor == number)
        m_state = kIdle; // idle serves a front request for this floor
    else
        m_state = m_requests.front()->floor < number ? kMovingDown : kMovingUp;
}

void TElevator::RequestCall(int floor, int kind, Callback callback)
{
    // A floor that does not exist is refused without a callback. Kept in the queue, such a request
    // would send the cabin to the end of the shaft again and again.
    if (FindFloorIndex(floor) >= 0)
        m_requests.push_back(std::make_shared<TRequest>(TRequest{false, floor, std::move(callback), kind}));
}

void TElevator::RequestRide(int floor, int kind, Callback callback)
{
    if (FindFloorIndex(floor) >= 0)
        m_requests.push_back(std::make_shared<TRequest>(TRequest{true, floor, std::move(callback), kind}));
}

bool TElevator::HasRequest(bool ride, int floor, int kind) const
{
    return std::any_of(m_requests.begin(), m_requests.end(), [&](const std::shared_ptr<TRequest>& request) {
        return request->ride == ride && request->floor == floor && request->kind == kind;
    });
}

bool TElevator::HasFreeSlots(int n) const
{
    // Asking for no slots is refused. AddPassenger relies on this: a 0 let through with a full
    // cabin would leave it without a first slot.
    if (n < 1)
        return false;
    // Free slots need not be next to each other; only their number counts.
    const auto free =
        std::count_if(m_slots.begin(), m_slots.end(), [](const TElevatorSlot& slot) { return !slot.occupant; });
    return free >= n;
}

int TElevator::AddPassenger(const std::shared_ptr<Nimbo::Clip>& clip, int n)
{
    if (!clip || !HasFreeSlots(n) || m_state != kIdle)
        return -1;
    // A clip aboard already is refused, since ReleaseSlot clears slots by comparing the occupant
    // and could not tell two boardings apart.
    for (const auto& slot : m_slots) {
        if (slot.occupant == clip)
            return -1;
    }
    std::shared_ptr<Nimbo::Clip> placeholder;
    if (const auto parent = clip->GetParent()) {
        // Two passengers from one parent may bear one name (a guest arriving again in endless mode bears its
        // namesake's): each placeholder gets a name of its own.
        const std::string base = clip->GetName() + m_layout->GetName();
        std::string name = base;
        // When the base name is taken, "#2" is tried, then "#3" and so on; the limit on the suffix
        // ends the search.
        for (int suffix = 2; parent->FindChildByNames(&name, 1) && suffix < 1000; ++suffix)
            name = base + "#" + std::to_string(suffix);
        placeholder = parent->CreateChildAfter(clip, nullptr, name);
        if (!placeholder)
            NIMBO_LOG(Nimbo::LogWarning, "elevator %s: no place kept for %s; it leaves the scene when it gets out",
                      m_name.c_str(), clip->GetName().c_str());
    }
    auto first = std::find_if(m_slots.begin(), m_slots.end(), [](const TElevatorSlot& slot) { return !slot.occupant; });
    if (!first->clip->AddChild(clip)) {
        // A refused boarding must leave no trace, so the placeholder goes again.
        if (placeholder && placeholder->GetParent())
            placeholder->GetParent()->RemoveChild(placeholder);
        return -1;
    }
    first->occupant = clip;
    clip->SetPosition(0.0f, 0.0f);
    SetCabinY(m_cabinY);
    // Only the first slot gets the callback, so the passenger can be released only by the index
    // returned here. The callback also keeps the clip and its placeholder alive until then.
    first->leaveCallback = [clip, placeholder] { RestorePassengerClip(clip, placeholder); };
    // With n = 3 two more free slots are marked with the same occupant. They only reserve room:
    // the clip itself hangs in the first.
    int more = n - 1;
    for (auto it = first + 1; it != m_slots.end() && more > 0; ++it) {
        if (!it->occupant) {
            it->occupant = clip;
            --more;
        }
    }
    return first->index;
}

void TElevator::RestorePassengerClip(const std::shared_ptr<Nimbo::Clip>& clip,
                                     const std::shared_ptr<Nimbo::Clip>& placeholder)
{
    const auto home = placeholder ? placeholder->GetParent() : nullptr;
    if (home) {
        if (!home->InsertAfter(placeholder, clip)) {
            // Refused for the name: another clip of the home bears it (see AddPassenger). The clip goes back
            // under a passing name, which it gives up again at once.
            const std::string name = clip->GetName();
            clip->SetName(name + "\n");
            home->InsertAfter(placeholder, clip);
            clip->SetName(name);
        }
        // The placeholder marks the spot, so it may go only after the clip has been put in behind
        // it.
        home->RemoveChild(placeholder);
    } else if (const auto parent = clip->GetParent()) {
        parent->RemoveChild(clip);
    }
}

bool TElevator::ReleaseSlot(int slot, bool force)
{
    // Force lifts only the demand for an idle elevator; the slot index is checked in either case.
    if ((!force && m_state != kIdle) || slot < 0 || slot >= static_cast<int>(m_slots.size()))
        return false;
    TElevatorSlot& first = m_slots[slot];
    // The extra slots of a wide passenger have an occupant but no callback, and are refused here.
    if (!first.occupant || !first.leaveCallback)
        return false;
    // The clip is copied because the loop below empties this slot's occupant while still comparing
    // with it.
    const auto clip = first.occupant;
    const auto leave = std::move(first.leaveCallback);
    first.leaveCallback = nullptr;
    leave();
    // Frees all of the passenger's slots at once, three for a boarding with n = 3.
    for (auto& each : m_slots) {
        if (each.occupant == clip) {
            each.occupant.reset();
            each.leaveCallback = nullptr;
        }
    }
    return true;
}

int TElevator::FindFloorIndex(int floor) const
{
    for (size_t i = 0; i < m_floors.size(); ++i) {
        if (m_floors[i].number == floor)
            return static_cast<int>(i);
    }
    return -1;
}

int TElevator::GetFloorNumber(int index) const
{
    return index >= 0 && index < static_cast<int>(m_floors.size()) ? m_floors[index].number : -1;
}

float TElevator::GetFloorY(int index) const
{
    if (m_floors.empty())
        return 0.0f;
    // An index outside the range gives the nearest end: -1 reads the first floor.
    index = std::clamp(index, 0, static_cast<int>(m_floors.size()) - 1);
    return m_floors[index].clip->GetPosition().y;
}

void TElevator::SetCabinY(float y)
{
    if (m_cabin)
        m_cabin->SetPosition(m_cabin->GetPosition().x, y);
    // UpdateMoving reckons with this value, so the clip and the number must change together.
    m_cabinY = y;
}

void TElevator::SetCabinAtFloor(int index)
{
    if (!m_cabin || index < 0 || index >= static_cast<int>(m_floors.size()))
        return;
    // Takes x from the floor as well, whereas SetCabinY keeps the cabin's own x.
    const auto at = m_floors[index].clip->GetPosition();
    m_cabin->SetPosition(at.x, at.y);
    m_cabinY = at.y;
}
