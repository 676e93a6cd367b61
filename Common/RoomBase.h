#pragma once
// A room of a level: its clip in the level scene with the sibling layers "<name>Doors", "<name>Overlay" and
// "<name>VeryOverlay", the doors that lead into it (ordered by priority, highest first), the character linked to
// it and its colour kind, which its doors show. Open-all and close-all commands queue up; their callbacks run
// once every door has arrived.

#include "Common/ColorKind.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class IGame;
class TCharacter;
class TDoorBase;
class TRoomConfig;
namespace Nimbo {
class Clip;
}

class TRoomBase
{
public:
    using Callback = std::function<void()>;
    using DoorList = std::vector<std::pair<int32_t, std::shared_ptr<TDoorBase>>>;

    TRoomBase() = default;
    virtual ~TRoomBase();
    TRoomBase(const TRoomBase&) = delete;
    TRoomBase& operator=(const TRoomBase&) = delete;

    virtual std::shared_ptr<IGame> GetGame() const { return m_game.lock(); }
    virtual std::shared_ptr<Nimbo::Clip> GetClip() const { return m_clip; }
    virtual std::shared_ptr<Nimbo::Clip> GetDoorsLayer() const { return m_doorsLayer; }
    virtual std::shared_ptr<Nimbo::Clip> GetOverlayLayer() const { return m_overlayLayer; }
    virtual std::shared_ptr<Nimbo::Clip> GetVeryOverlayLayer() const { return m_veryOverlayLayer; }
    virtual void SetLinkedObject(const std::shared_ptr<TCharacter>& object) { m_linkedObject = object; }
    virtual std::shared_ptr<TCharacter> GetLinkedObject() const { return m_linkedObject; }
    // Called by the level once per frame: the doors move, then the front command of the queue is worked on.
    virtual void Update(float seconds);
    // False when no door has the name; the callback then never runs. An open door runs it at once.
    virtual bool OpenDoor(const std::string& name, const Callback& callback);
    virtual void OpenAllDoors(const Callback& callback) { m_commands.push_back({true, callback}); }
    virtual bool CloseDoor(const std::string& name, const Callback& callback);
    virtual void CloseAllDoors(const Callback& callback) { m_commands.push_back({false, callback}); }
    virtual bool IsAnyDoorOpen() const;
    virtual bool IsAnyDoorClosed() const;
    virtual bool IsAnyDoorOpenPending() const;
    virtual bool IsAnyDoorClosePending() const;
    // Stored and handed to every door.
    virtual void SetColorKind(const TColorKind& kind);
    virtual TColorKind GetColorKind() const { return m_colorKind; }
    // Scene coordinates, made relative to the room clip's world position (truncated toward zero). False without a
    // room clip.
    virtual bool HitTest(int x, int y);
    virtual bool HitTestLocal(int x, int y);
    virtual bool HitTestAlt(int x, int y);
    virtual bool HitTestAltLocal(int x, int y) { return HitTestLocal(x, y); }
    virtual void Init(const std::shared_ptr<TRoomBase>& self, const std::shared_ptr<IGame>& game,
                      const std::shared_ptr<Nimbo::Clip>& clip, const std::shared_ptr<TRoomConfig>& config);

    // A negative priority counts as 0; among equal priorities the door added first stays first.
    void AddDoor(const std::shared_ptr<TDoorBase>& door, int32_t priority);
    std::shared_ptr<TDoorBase> FindDoor(const std::string& name) const;
    // Below the room clip, then the doors, overlay and top overlay layers, then the room clip's child "Room".
    std::shared_ptr<Nimbo::Clip> FindClip(const std::string& name) const;
    std::shared_ptr<TRoomConfig> GetConfig() const { return m_config; }
    const DoorList& GetDoors() const { return m_doors; }

protected:
    // Run on every update while an open-all or close-all command is at the front of the queue.
    virtual void OnOpenAllStarted() {}
    virtual void OnCloseAllStarted() {}
    virtual void OnAllDoorsOpened() {}
    virtual void OnAllDoorsClosed() {}

    std::weak_ptr<TRoomBase> GetSelf() const { return m_self; }

private:
    struct Command
    {
        bool open;
        Callback callback;
    };

    std::weak_ptr<TRoomBase> m_self;
    std::weak_ptr<IGame> m_game;
    std::shared_ptr<Nimbo::Clip> m_clip;
    std::shared_ptr<Nimbo::Clip> m_doorsLayer;
    std::shared_ptr<Nimbo::Clip> m_overlayLayer;
    std::shared_ptr<Nimbo::Clip> m_veryOverlayLayer;
    std::shared_ptr<TRoomConfig> m_config;
    TColorKind m_colorKind;
    std::shared_ptr<TCharacter> m_linkedObject;
    std::deque<Command> m_commands;
    DoorList m_doors;
};
