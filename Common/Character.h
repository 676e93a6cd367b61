#pragma once
// A figure that stands and walks in a level: customers, the player, guests, intruders, helpers and visitors. It
// owns one clip of the level scene and shows one of its "Anim..." children at a time by action and direction, walks
// paths of the scene's first way-finding graph at its record's speed (at most one node a frame), hands itself to
// the elevator where a path crosses a shaft, and can be hit-tested, tinted and told to play an animation once.

#include "Common/ColorKind.h"
#include "Common/Elevator.h"
#include "Common/RequestSource.h"
#include "engine/core/NimboVector2.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class IGame;
class TCharacterConfig;
namespace Nimbo {
class Clip;
class cImageHitMap;
struct TGraphNode;
} // namespace Nimbo

// One area a character is hit-tested against: a clip's picture placed relative to the character clip.
struct THitMap
{
    std::shared_ptr<Nimbo::Clip> clip;
    // The clip's world position minus the character clip's when the area was made.
    Nimbo::NimboVector2 offset;
    int width = 0;
    int height = 0;
    // Empty when areas are tested as rectangles.
    std::shared_ptr<Nimbo::cImageHitMap> hitMap;
};

class TCharacter : public TRequestSource
{
public:
    enum EAction
    {
        kNone = 0,
        kIdle = 1,
        kWalk = 2,
        kDeny = 3,
        kClean = 4,
        kHit = 5,
        kReception = 6,
        kPick = 7,
        kJoy = 8,
        kSorrow = 9,
        kWheelchair = 10,
        kRoom = 11,
        kGoOut = 12,
        kSpecial = 13,
        kSpecialEnd = 14,
        kRing = 15,
        kWash = 16,
        kGetOut = 17,
        kBad = 18
    };
    // Bits; screen y grows downwards, so "up" is negative y.
    enum EDirection
    {
        kRight = 1,
        kLeft = 2,
        kUp = 4,
        kDown = 8
    };

    using Node = std::shared_ptr<Nimbo::TGraphNode>;
    using Callback = std::function<void()>;
    // Asked at every node reached while walking: (character, from, to, next or empty); false stops the walk there.
    using NodeCallback =
        std::function<bool(const std::shared_ptr<TCharacter>&, const Node& from, const Node& to, const Node& next)>;

    TCharacter() = default;
    ~TCharacter() override;
    TCharacter(const TCharacter&) = delete;
    TCharacter& operator=(const TCharacter&) = delete;

    // The word of an action ("Walk") and of a direction ("UpLeft"); empty for anything else.
    static std::string AnimationStateName(int action);
    static std::string DirectionName(int direction);

    // Ids of shaft nodes: "ElevatorShaft", the elevator index in characters 13-14 and the floor in 20-21.
    static bool IsElevatorShaftNode(const Node& node);
    // -1 when the id does not carry two digits there.
    static int GetShaftElevator(const Node& node);
    static int GetShaftFloor(const Node& node);
    static bool IsValidShaftNode(const Node& node);

    virtual std::shared_ptr<IGame> GetGame() const;
    virtual std::shared_ptr<Nimbo::Clip> GetClip() const { return m_clip; }
    virtual void SetActionDirection(int action, int direction, int fallbackAction);
    virtual void SetAction(int action, int fallbackAction);
    virtual void SetDirection(int direction);
    virtual int GetAction() const { return m_action; }
    virtual int GetPreviousAction() const { return m_previousAction; }
    virtual int GetDirection() const { return m_direction; }
    virtual int GetPreviousDirection() const { return m_previousDirection; }
    // The animation now shown, as the subclass maps it.
    virtual std::shared_ptr<Nimbo::Clip> GetAnimation();
    // Restarts the shown animation; at its end the next action (unless 0) is set and the callback runs. An earlier
    // callback still pending runs first.
    virtual void PlayOnce(int nextAction, Callback callback);
    virtual void Update(float seconds);
    virtual void PlaceAt(const Nimbo::NimboVector2& position) { PlaceAtXY(position.x, position.y); }
    virtual void PlaceAtXY(float x, float y);
    virtual void PlaceAtNode(const Node& node);
    // While walking, the node being walked to; otherwise the node the character stands on.
    virtual Node GetCurrentNode() const;
    // Ends a walk without running its arrival callback; the clip stays where it is.
    virtual void Stop();
    virtual void Pause();
    virtual void Resume() { m_paused = false; }
    virtual bool IsPaused() const { return m_paused; }
    // A target it cannot reach changes nothing: a walk under way goes on with its own callback.
    virtual void WalkTo(const Node& target, Callback callback);
    virtual bool IsWalking() const { return m_walking; }
    virtual void SetNodeCallback(NodeCallback callback) { m_nodeCallback = std::move(callback); }
    virtual NodeCallback GetNodeCallback() const { return m_nodeCallback; }
    virtual bool IsWaitingForElevator() const { return m_waitingForElevator; }
    virtual bool IsInElevator() const { return m_inElevator; }
    virtual void SetColor(const TColorKind& color);
    virtual TColorKind GetColor() const { return m_color; }
    virtual int GetKind() const { return 0; }
    // Scene units per second: the record's speed times its upgrade factor.
    virtual float GetSpeed() const;
    virtual bool Init(const std::weak_ptr<TCharacter>& self, const std::weak_ptr<IGame>& game,
                      const std::shared_ptr<Nimbo::Clip>& clip, const std::shared_ptr<TCharacterConfig>& config);
    // "Anim" + action word + direction word, then without the vertical part, then without the horizontal part, then
    // "Anim" + action word alone.
    virtual std::shared_ptr<Nimbo::Clip> GetAnimationClip(int action, int direction) const;
    virtual bool PlayAnimation(int action, int direction);
    virtual bool PlayAnimationOr(int action, int direction, int fallbackAction);
    virtual bool PlayAction(int action, int fallbackAction)
    {
        return PlayAnimationOr(action, m_direction, fallbackAction);
    }
    virtual bool HideAnimation() { return PlayAction(kNone, kNone); }
    // ShowClip sets every clip that HideClip of the same clip would set: PlayAnimation leaves the chosen animation
    // out of the hiding and only shows it.
    virtual void ShowClip(const std::shared_ptr<Nimbo::Clip>& clip);
    virtual void HideClip(const std::shared_ptr<Nimbo::Clip>& clip);
    virtual std::shared_ptr<Nimbo::Clip> MapAnimationClip(const std::shared_ptr<Nimbo::Clip>& clip) { return clip; }
    virtual int DirectionFromVector(const Nimbo::NimboVector2& vector) const;
    virtual void OnStateChanged() {}
    // The elevator stands at the floor where the character waits: board it, or call again when the cabin is full.
    virtual void EnterElevator(const std::shared_ptr<TElevator>& elevator, int floor, int exitFloor);
    // The ride has ended at the exit floor: step out onto the first node after the shaft.
    virtual void LeaveElevator(const std::shared_ptr<TElevator>& elevator, int floor, int slot);
    virtual void FinishPlayOnce(int nextAction);

    bool HasHitAreas() const { return !m_hitAreas.empty(); }
    // True when at least one of the clips carries a picture to test against.
    bool SetHitAreas(const std::vector<std::shared_ptr<Nimbo::Clip>>& clips);
    bool SetHitArea(const std::shared_ptr<Nimbo::Clip>& clip);
    void ClearHitAreas();
    void SetRectHitTest(bool on);
    // (x, y) relative to the character clip; each area's position marks the bottom centre of its picture.
    std::shared_ptr<THitMap> FindHitArea(int x, int y) const;
    // A screen point.
    bool HitTest(int x, int y) const;
    float GetHitWidth() const { return m_hitWidth; }
    float GetHitHeight() const { return m_hitHeight; }
    std::shared_ptr<TCharacterConfig> GetConfig() const { return m_config; }
    std::shared_ptr<TCharacter> LockSelf() const { return m_self.lock(); }

    // What the elevator's answers call; each holds the character weakly and does nothing once it is gone.
    static void OnElevatorArrived(const std::weak_ptr<TCharacter>& character,
                                  const std::shared_ptr<TElevator>& elevator, int floor, int exitFloor);
    static void OnElevatorDelivered(const std::weak_ptr<TCharacter>& character,
                                    const std::shared_ptr<TElevator>& elevator, int floor, int slot);

    const std::map<std::string, std::shared_ptr<Nimbo::Clip>>& GetAnimations() const { return m_animations; }
    const std::deque<Node>& GetPath() const { return m_path; }

private:
    void SetActionValue(int action);
    // GetAnimationClip's look-up by the animations' names.
    std::shared_ptr<Nimbo::Clip> FindAnimationClip(int action, int direction) const;
    void SetDirectionValue(int direction);
    // The shortest path over the scene's first graph under the game screen's variant mask; empty when the target
    // cannot be reached, also when the path crosses a shaft whose id is unreadable or ends inside a shaft.
    std::deque<Node> FindPath(const Node& start, const Node& target) const;
    // Steps onto the shaft segment ahead: calls the elevator, or stops at the node before the shaft when the
    // elevator or one of its floors is missing.
    void CallElevator(const Node& from, const Node& shaft);
    // The walk ends here on data it cannot follow: standing on the node, Idle, the arrival callback dropped.
    void AbandonWalkAt(const Node& node);
    void FinishWalk();
    void LeaveElevatorForced();
    TElevator::Callback MakeArrivedCallback(int exitFloor) const;

    std::weak_ptr<TCharacter> m_self;
    std::weak_ptr<IGame> m_game;
    std::shared_ptr<TCharacterConfig> m_config;
    std::shared_ptr<Nimbo::Clip> m_clip;
    std::map<std::string, std::shared_ptr<Nimbo::Clip>> m_animations;
    // GetAnimationClip's answers so far, by action and direction.
    mutable std::vector<std::pair<std::pair<int, int>, std::shared_ptr<Nimbo::Clip>>> m_animationChoices;
    int m_action = kNone;
    int m_previousAction = kNone;
    int m_direction = kRight;
    int m_previousDirection = kRight;
    std::shared_ptr<Nimbo::Clip> m_animation;
    TColorKind m_color;
    Node m_currentNode;
    bool m_walking = false;
    bool m_paused = false;
    std::deque<Node> m_path;
    Callback m_arrivalCallback;
    bool m_waitingForElevator = false;
    bool m_inElevator = false;
    std::weak_ptr<TElevator> m_elevator;
    int m_elevatorSlot = -1;
    // Where a character waiting for the elevator stands: the node before the shaft.
    Node m_waitNode;
    // The elevator it waits for; only its answer lets the character board.
    std::weak_ptr<TElevator> m_calledElevator;
    std::vector<std::shared_ptr<THitMap>> m_hitAreas;
    float m_hitWidth = 0.0f;
    float m_hitHeight = 0.0f;
    bool m_rectHitTest = false;
    Callback m_animationDoneCallback;
    NodeCallback m_nodeCallback;
};
