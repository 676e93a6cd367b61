#pragma once
// A door of a room or of the elevator: a small state machine with a queue of open and close commands, each with an
// optional callback. The subclasses move the door's picture (the door clip's child "Image"); commands only move a
// door while its holder updates it.

#include "Common/ColorKind.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class IGame;
namespace Nimbo {
class Clip;
}

class TDoorBase
{
public:
    enum EDoorState : int32_t
    {
        kOpen = 0,
        kClosed = 1,
        kOpening = 2,
        kClosing = 3
    };
    using Callback = std::function<void()>;

    TDoorBase() = default;
    virtual ~TDoorBase() = default;
    TDoorBase(const TDoorBase&) = delete;
    TDoorBase& operator=(const TDoorBase&) = delete;

    // Only stores the state here; the moving doors head for it.
    virtual void SetTargetState(int32_t state) { m_state = static_cast<EDoorState>(state); }
    virtual void Update(float seconds) { (void)seconds; }
    virtual void SetRoomColor(const TColorKind& color) { m_roomColor = color; }
    // Sets the state without any animation; takes the door clip's child "Image" as the picture.
    virtual void Init(const std::weak_ptr<TDoorBase>& self, int32_t state, const std::weak_ptr<Nimbo::Clip>& doorClip,
                      const std::weak_ptr<IGame>& game);

    void QueueOpen(const Callback& callback) { m_commands.push_back({kOpen, callback}); }
    void QueueClose(const Callback& callback) { m_commands.push_back({kClosed, callback}); }
    // 0 or less becomes 0.01: a door always moves.
    void SetSpeed(float speed) { m_speed = speed > 0.0f ? speed : 0.01f; }
    float GetSpeed() const { return m_speed; }
    TColorKind GetRoomColor() const { return m_roomColor; }
    EDoorState GetState() const { return m_state; }
    bool IsOpen() const { return m_state == kOpen; }
    bool IsClosed() const { return m_state == kClosed; }
    bool IsOpening() const { return m_state == kOpening; }
    bool IsClosing() const { return m_state == kClosing; }
    bool IsOpenPending() const { return !m_commands.empty() && m_commands.front().target == kOpen; }
    bool IsClosePending() const { return !m_commands.empty() && m_commands.front().target == kClosed; }
    // The name of the clip holding the picture, less a final "Door" (Room03Door gives Room03); rooms find their
    // doors by it. Empty without a picture or its parent.
    std::string GetName() const;

    std::shared_ptr<Nimbo::Clip> GetDoorClip() const { return m_doorClip.lock(); }
    std::shared_ptr<Nimbo::Clip> GetPictureClip() const { return m_pictureClip.lock(); }
    // Whether the door has what it moves by: its picture (and a sliding door its two marks).
    virtual bool CanMove() const { return GetPictureClip() != nullptr; }
    std::shared_ptr<IGame> GetGame() const { return m_game.lock(); }
    size_t GetCommandCount() const { return m_commands.size(); }

protected:
    struct Command
    {
        EDoorState target;
        Callback callback;
    };

    std::weak_ptr<TDoorBase> GetSelf() const { return m_self; }
    void SetState(EDoorState state) { m_state = state; }
    bool HasCommands() const { return !m_commands.empty(); }
    EDoorState FrontTarget() const { return m_commands.front().target; }
    // Takes every queued command with the target out of the queue, wherever it stands, then runs their callbacks
    // in queue order. Commands that the callbacks queue wait for the next update.
    void FinishCommands(EDoorState target);
    // 2 (opening) heads for open and 3 (closing) for closed; -1 for anything else.
    static int32_t RestingTarget(int32_t state);

private:
    std::weak_ptr<TDoorBase> m_self;
    std::weak_ptr<IGame> m_game;
    std::weak_ptr<Nimbo::Clip> m_doorClip;
    std::weak_ptr<Nimbo::Clip> m_pictureClip;
    EDoorState m_state = kClosed;
    std::deque<Command> m_commands;
    float m_speed = 300.0f;
    TColorKind m_roomColor;
};
