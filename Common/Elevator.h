#pragma once
// The lift that carries characters between the floors of a level. It is built from a layout clip of the level
// scene holding one clip per floor ("Floor" + number, each with up to two sliding doors) and the cabin "Elevator"
// with its passenger places "Slot...". Calls from a floor and rides to a floor wait in one queue, oldest first;
// the cabin moves at its record's lift speed, the doors at its door speed, and each request is answered through
// its callback. The hand-over operations with characters are virtual so that tests can stand in for a cabin.

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class IGame;
class TDoorBase;
class TElevatorConfig;
namespace Nimbo {
class Clip;
}

struct TElevatorFloor
{
    std::shared_ptr<Nimbo::Clip> clip;
    int number = 0;
    std::shared_ptr<TDoorBase> leftDoor;
    std::shared_ptr<TDoorBase> rightDoor;
};

struct TElevatorSlot
{
    int index = 0;
    std::shared_ptr<Nimbo::Clip> clip;
    // The passenger's clip; empty when the slot is free.
    std::shared_ptr<Nimbo::Clip> occupant;
    // Set on the first slot of a passenger: puts its clip back where it came from.
    std::function<void()> leaveCallback;
};

class TElevator
{
public:
    enum EState
    {
        kIdle = 0,
        kMovingUp = 1,
        kMovingDown = 2,
        kOpening = 3,
        kClosing = 4
    };

    // Answers a call or a ride: the elevator and the floor number it stands at.
    using Callback = std::function<void(const std::shared_ptr<TElevator>& elevator, int floor)>;

    struct TRequest
    {
        // True for a passenger's ride to a floor, false for a waiting character's call from a floor.
        bool ride = false;
        int floor = 0;
        Callback callback;
        int kind = 0;
    };

    TElevator() = default;
    virtual ~TElevator() = default;
    TElevator(const TElevator&) = delete;
    TElevator& operator=(const TElevator&) = delete;

    virtual void Init(const std::weak_ptr<TElevator>& self, const std::string& name, const std::weak_ptr<IGame>& game);
    // The door as made, or none when it can never move (logged).
    std::shared_ptr<TDoorBase> MovableDoor(std::shared_ptr<TDoorBase> door,
                                           const std::shared_ptr<Nimbo::Clip>& floorClip) const;
    // The speed when it is above 0; else, once said in the log, the fallback.
    float UsableSpeed(float speed, float fallback, const char* what);
    // The floor clip's sliding doors "LeftDoor" and "RightDoor", closed; empty where the clip has none.
    virtual std::shared_ptr<TDoorBase> CreateLeftDoor(const std::shared_ptr<Nimbo::Clip>& floorClip);
    virtual std::shared_ptr<TDoorBase> CreateRightDoor(const std::shared_ptr<Nimbo::Clip>& floorClip);

    void Update(float seconds);

    // A floor the elevator does not have drops the request and its callback never runs.
    virtual void RequestCall(int floor, int kind, Callback callback);
    virtual void RequestRide(int floor, int kind, Callback callback);
    // At least n (n >= 1) cabin slots are free.
    virtual bool HasFreeSlots(int n) const;
    // The first of n slots now carrying the clip, or -1 when the cabin refuses it (not idle, full, already aboard).
    virtual int AddPassenger(const std::shared_ptr<Nimbo::Clip>& clip, int n);
    // Lets the passenger of the slot out; without force only while the cabin is idle.
    virtual bool ReleaseSlot(int slot, bool force);
    // The index of the floor with that number, -1 when there is none.
    virtual int FindFloorIndex(int floor) const;

    bool HasCallRequest(int floor, int kind) const { return HasRequest(false, floor, kind); }
    bool HasRideRequest(int floor, int kind) const { return HasRequest(true, floor, kind); }
    int GetFloorNumber(int index) const;
    int GetCurrentFloorNumber() const { return GetFloorNumber(m_currentFloor); }
    int GetCurrentFloor() const { return m_currentFloor; }
    // The floor clip's y, the index clamped to the floors.
    float GetFloorY(int index) const;
    void SetCabinY(float y);
    void SetCabinAtFloor(int index);
    float GetCabinY() const { return m_cabinY; }

    int GetState() const { return m_state; }
    const std::string& GetName() const { return m_name; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    // The record index: name characters 13 and 14 of a 15-character name, else 0.
    int GetIndex() const;
    std::shared_ptr<Nimbo::Clip> GetLayout() const { return m_layout; }
    std::shared_ptr<Nimbo::Clip> GetCabin() const { return m_cabin; }
    const std::vector<TElevatorFloor>& GetFloors() const { return m_floors; }
    const std::vector<TElevatorSlot>& GetSlots() const { return m_slots; }
    const std::deque<std::shared_ptr<TRequest>>& GetRequests() const { return m_requests; }
    std::shared_ptr<IGame> GetGame() const { return m_game.lock(); }

protected:
    void Build();
    void PrepareQueue();
    void Arrive();
    void Depart();
    static void RestorePassengerClip(const std::shared_ptr<Nimbo::Clip>& clip,
                                     const std::shared_ptr<Nimbo::Clip>& placeholder);

private:
    bool HasRequest(bool ride, int floor, int kind) const;
    std::shared_ptr<TElevatorConfig> FindRecord();
    // Takes the requests for the floor of that kind out of the queue and answers them, rides first when asked.
    void ServeFloor(int floor, int kind, bool ridesFirst);
    void UpdateMoving(float seconds, float liftSpeed);
    // Every existing door of the current floor heads for open (or closed); true when all have arrived.
    bool DoorsAt(bool open);

    std::weak_ptr<TElevator> m_self;
    std::weak_ptr<IGame> m_game;
    int m_state = kIdle;
    std::string m_name;
    std::shared_ptr<Nimbo::Clip> m_layout;
    int m_width = 0;
    int m_height = 0;
    std::shared_ptr<Nimbo::Clip> m_cabin;
    std::vector<TElevatorFloor> m_floors;
    std::vector<TElevatorSlot> m_slots;
    float m_cabinY = 0.0f;
    int m_currentFloor = -1;
    std::deque<std::shared_ptr<TRequest>> m_requests;
    bool m_missingRecordLogged = false;
    bool m_badSpeedLogged = false;
};
