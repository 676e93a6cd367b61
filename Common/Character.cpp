/*
 * Moves a figure along graph paths and keeps the visible animation clip in step with its action
 * and direction. WalkTo stores a path and Update advances it frame by frame, with the front of the
 * path as the node just left and the second entry as the node ahead. At a shaft, Update hands over
 * to CallElevator, and the elevator's callbacks drive boarding and leaving while Update stands
 * idle. Init must come first, and the character needs a node from PlaceAtNode before it can walk.
 * Hit areas are kept relative to the clip, so they follow it.
 */
#include "Common/Character.h"

#include "Common/GameBase.h"
#include "Common/IGame.h"
#include "app/GameRecords.h"
#include "engine/content/Clip.h"
#include "engine/content/ClipHelpers.h"
#include "engine/content/Graph.h"
#include "engine/content/Scene.h"
#include "engine/core/Log.h"
#include "engine/ui/ImageHitMap.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

const char kShaftPrefix[] = "ElevatorShaft";
constexpr size_t kShaftPrefixLength = 13;
// The elevator digits follow the 13 letters of the prefix directly, at 13 and 14. The floor digits
// stand at 20 and 21; the five characters between are not checked.
constexpr size_t kShaftElevatorAt = 13;
constexpr size_t kShaftFloorAt = 20;
// Steeper than about 10.9 degrees from the horizontal counts as diagonal.
constexpr float kDiagonalSlope = 0.1919f;

// Two decimal digits at that place of the text, or -1.
int TwoDigitsAt(const std::string& text, size_t at)
{
    if (text.size() < at + 2)
        return -1;
    const char high = text[at];
    const char low = text[at + 1];
    if (high < '0' || high > '9' || low < '0' || low > '9')
        return -1;
    // The characters '0' and '7' give 7, '1' and '2' give 12.
    return (high - '0') * 10 + (low - '0');
}

std::string NodeName(const TCharacter::Node& node)
{
    return node ? node->name : std::string("(none)");
}

} // namespace

TCharacter::~TCharacter() = default;

std::string TCharacter::AnimationStateName(int action)
{
    // Indexed by EAction, so the order must match the enum: kWalk is 2 and finds "Walk". A new
    // action needs its word at the same position.
    static const char* const kNames[] = {"None",       "Idle", "Walk",   "Deny",       "Clean", "Hit",   "Reception",
                                         "Pick",       "Joy",  "Sorrow", "Wheelchair", "Room",  "GoOut", "Special",
                                         "SpecialEnd", "Ring", "Wash",   "GetOut",     "Bad"};
    if (action < 0 || action >= int(sizeof(kNames) / sizeof(kNames[0])))
        return {};
    return kNames[action];
}

std::string TCharacter::DirectionName(int direction)
{
    // Zero and contradictory bits such as kRight | kLeft have no word and give an empty string.
    switch (direction) {
    case kRight:
        return "Right";
    case kLeft:
        return "Left";
    case kUp:
        return "Up";
    case kDown:
        return "Down";
    case kUp | kRight:
        return "UpRight";
    case kUp | kLeft:
        return "UpLeft";
    case kDown | kRight:
        return "DownRight";
    case kDown | kLeft:
        return "DownLeft";
    default:
        return {};
    }
}

bool TCharacter::IsElevatorShaftNode(const Node& node)
{
    // An id shorter than the prefix compares as different, so it needs no length check.
    return node && node->id.compare(0, kShaftPrefixLength, kShaftPrefix) == 0;
}

int TCharacter::GetShaftElevator(const Node& node)
{
    return IsElevatorShaftNode(node) ? TwoDigitsAt(node->id, kShaftElevatorAt) : -1;
}

int TCharacter::GetShaftFloor(const Node& node)
{
    return IsElevatorShaftNode(node) ? TwoDigitsAt(node->id, kShaftFloorAt) : -1;
}

bool TCharacter::IsValidShaftNode(const Node& node)
{
    return GetShaftElevator(node) >= 0 && GetShaftFloor(node) >= 0;
}

std::shared_ptr<IGame> TCharacter::GetGame() const
{
    return m_game.lock();
}

bool TCharacter::Init(const std::weak_ptr<TCharacter>& self, const std::weak_ptr<IGame>& game,
                      const std::shared_ptr<Nimbo::Clip>& clip, const std::shared_ptr<TCharacterConfig>& config)
{
    m_self = self;
    m_game = game;
    m_clip = clip;
    m_config = config;
    // With kNone, Update does nothing until an action is set.
    m_action = m_previousAction = kNone;
    m_direction = m_previousDirection = kRight;
    m_walking = false;
    m_paused = false;
    m_arrivalCallback = nullptr;
    m_waitingForElevator = false;
    m_inElevator = false;
    m_hitWidth = m_hitHeight = 0.0f;
    m_rectHitTest = false;
    m_animations.clear();
    m_animationChoices.clear();
    if (!clip) {
        NIMBO_LOG(Nimbo::LogWarning, "character without a clip");
        return false;
    }
    for (const auto& child : clip->GetChildren()) {
        // An empty child gets an empty name and is skipped. Direct children alone are looked at,
        // and of two with the same name the later one stays.
        const std::string& name = child ? child->GetName() : std::string();
        if (!name.empty() && name.compare(0, 4, "Anim") == 0)
            m_animations[name] = child;
    }
    Nimbo::PlayRandomVariants(clip);
    return true;
}

// ---- animations ----

std::shared_ptr<Nimbo::Clip> TCharacter::GetAnimationClip(int action, int direction) const
{
    if (action == kNone)
        return {};
    // Asked on every frame of a walk: each choice is looked up by its names once (the animations are found at Init).
    const std::pair<int, int> key(action, direction);
    for (const auto& choice : m_animationChoices)
        if (choice.first == key)
            return choice.second;
    // An empty answer is kept as well, so a missing animation is not searched for again either.
    auto clip = FindAnimationClip(action, direction);
    constexpr std::size_t kKeptChoices = 64;
    // Once 64 pairs are kept, further ones are still found, by name on every request, but the list
    // grows no more.
    if (m_animationChoices.size() < kKeptChoices)
        m_animationChoices.emplace_back(key, clip);
    return clip;
}

std::shared_ptr<Nimbo::Clip> TCharacter::FindAnimationClip(int action, int direction) const
{
    const std::string word = AnimationStateName(action);
    if (word.empty())
        return {};
    const std::string base = "Anim" + word;
    auto find = [this](const std::string& name) -> std::shared_ptr<Nimbo::Clip> {
        const auto it = m_animations.find(name);
        return it == m_animations.end() ? nullptr : it->second;
    };
    if (auto clip = find(base + DirectionName(direction)))
        return clip;
    // For Walk with UpLeft (6), 6 & ~12 leaves 2 and tries "AnimWalkLeft"; below, 6 & ~3 leaves 4
    // and tries "AnimWalkUp". The tests against zero skip a direction with nothing left, which has
    // no word.
    if ((direction & ~(kUp | kDown)) != 0)
        if (auto clip = find(base + DirectionName(direction & ~(kUp | kDown))))
            return clip;
    if ((direction & ~(kRight | kLeft)) != 0)
        if (auto clip = find(base + DirectionName(direction & ~(kRight | kLeft))))
            return clip;
    return find(base);
}

bool TCharacter::PlayAnimation(int action, int direction)
{
    // The chosen animation is left out of the hiding: ShowClip sets all that HideClip would have set on it, and a
    // clip hidden and shown again on every frame marks its tree and the widgets that follow it as changed.
    const auto chosen = action == kNone ? nullptr : GetAnimationClip(action, direction);
    for (const auto& entry : m_animations)
        if (entry.second != chosen)
            HideClip(entry.second);
    // Showing nothing is what kNone asks for, so it counts as success and PlayAnimationOr does not
    // turn to its fallback.
    if (action == kNone) {
        m_animation.reset();
        return true;
    }
    m_animation = chosen;
    // By now the other animations are hidden, so a failed request leaves the figure with nothing
    // shown unless the caller has a fallback.
    if (!m_animation)
        return false;
    ShowClip(m_animation);
    return true;
}

bool TCharacter::PlayAnimationOr(int action, int direction, int fallbackAction)
{
    if (PlayAnimation(action, direction))
        return true;
    // Goes one level deep at most, because the nested call has no fallback of its own.
    return fallbackAction != kNone && PlayAnimationOr(fallbackAction, direction, kNone);
}

void TCharacter::ShowClip(const std::shared_ptr<Nimbo::Clip>& clip)
{
    if (clip)
        clip->SetShown(true);
}

void TCharacter::HideClip(const std::shared_ptr<Nimbo::Clip>& clip)
{
    if (clip)
        clip->SetShown(false);
}

std::shared_ptr<Nimbo::Clip> TCharacter::GetAnimation()
{
    return MapAnimationClip(m_animation);
}

void TCharacter::SetActionValue(int action)
{
    // Setting the same action again must not touch the previous one, or it would become equal to
    // the current.
    if (action != m_action) {
        m_previousAction = m_action;
        m_action = action;
    }
}

void TCharacter::SetDirectionValue(int direction)
{
    if (direction != m_direction) {
        m_previousDirection = m_direction;
        m_direction = direction;
    }
}

void TCharacter::SetActionDirection(int action, int direction, int fallbackAction)
{
    // Compared before the setters overwrite the old values. The animation is shown in either case,
    // but OnStateChanged runs for a real change alone, once the new state and animation are in
    // place.
    const bool changed = action != m_action || direction != m_direction;
    SetActionValue(action);
    SetDirectionValue(direction);
    PlayAnimationOr(action, direction, fallbackAction);
    if (changed)
        OnStateChanged();
}

void TCharacter::SetAction(int action, int fallbackAction)
{
    const bool changed = action != m_action;
    SetActionValue(action);
    PlayAction(action, fallbackAction);
    if (changed)
        OnStateChanged();
}

void TCharacter::SetDirection(int direction)
{
    const bool changed = direction != m_direction;
    SetDirectionValue(direction);
    // No fallback here: if the current action has no clip for this direction, nor a more general
    // one, the figure disappears.
    PlayAnimationOr(m_action, direction, kNone);
    if (changed)
        OnStateChanged();
}

void TCharacter::PlayOnce(int nextAction, Callback callback)
{
    if (m_animationDoneCallback) {
        // Moved out and cleared before it runs, so a callback that calls PlayOnce itself does not
        // find itself still pending and run twice.
        Callback pending = std::move(m_animationDoneCallback);
        m_animationDoneCallback = nullptr;
        pending();
    }
    m_animationDoneCallback = std::move(callback);
    // The picture may outlive the character (a copy of the clip, a level torn down first): hold it weakly.
    std::weak_ptr<TCharacter> weak = m_self;
    Nimbo::RestartClipImageWithCallback(GetAnimation(), [weak, nextAction] {
        if (const auto character = weak.lock())
            character->FinishPlayOnce(nextAction);
    });
}

void TCharacter::FinishPlayOnce(int nextAction)
{
    // The action changes before the callback runs, so the callback sees the new action and may
    // choose another.
    if (nextAction != kNone)
        SetAction(nextAction, kNone);
    if (m_animationDoneCallback) {
        Callback done = std::move(m_animationDoneCallback);
        m_animationDoneCallback = nullptr;
        done();
    }
}

int TCharacter::DirectionFromVector(const Nimbo::NimboVector2& v) const
{
    // Unit vectors pass this test. A zero vector, as from two nodes on one spot, has no direction
    // and faces right.
    if (v.x * v.x + v.y * v.y < 0.5f)
        return kRight;
    int direction = v.x < 0.0f ? kLeft : kRight;
    // (0.98, 0.2) has a slope of about 0.204 and gives DownRight (9); (0.99, 0.1) has about 0.101
    // and stays Right. A straight upward (0, -1) counts as right with an infinite slope and gives
    // UpRight (5), so a purely vertical direction never results.
    if (v.y != 0.0f && std::fabs(v.y / v.x) > kDiagonalSlope)
        direction += v.y < 0.0f ? kUp : kDown;
    return direction;
}

void TCharacter::SetColor(const TColorKind& color)
{
    m_color = color;
    Nimbo::SetImageGroupColor(m_clip, color.ToColor());
}

float TCharacter::GetSpeed() const
{
    // Without a record the speed is 0, which Update raises to 1.
    return m_config ? m_config->GetEffectiveSpeed() : 0.0f;
}

// ---- walking ----

TCharacter::Node TCharacter::GetCurrentNode() const
{
    if (m_walking && m_path.size() >= 2)
        return m_path[1];
    return m_currentNode;
}

std::deque<TCharacter::Node> TCharacter::FindPath(const Node& start, const Node& target) const
{
    if (!start || !target || !m_clip)
        return {};
    const auto scene = m_clip->GetScene();
    if (!scene || scene->GetGraphs().empty() || !scene->GetGraphs().front())
        return {};
    // The stage being played decides which routes are open; without the level the character's own scene says.
    uint32_t mask = scene->GetVariantMask();
    if (const auto game = GetGame())
        if (const auto screen = game->GetGameScreen())
            if (const auto screenScene = screen->GetScene())
                mask = screenScene->GetVariantMask();
    Nimbo::TGraph::NodeList found;
    scene->GetGraphs().front()->FindPath(found, start, target, mask);
    if (found.empty())
        return {};
    for (const auto& node : found) {
        // Checked for the whole path before the walk begins, because CallElevator reads the
        // elevator and floors from these ids and would get -1 halfway.
        if (IsElevatorShaftNode(node) && !IsValidShaftNode(node)) {
            NIMBO_LOG(Nimbo::LogWarning, "path to %s crosses shaft node %s whose id \"%s\" names no elevator and floor",
                      NodeName(target).c_str(), node->name.c_str(), node->id.c_str());
            return {};
        }
    }
    // A character has to step out of the cabin somewhere: a path ending in a shaft leads nowhere.
    if (IsElevatorShaftNode(found.back())) {
        NIMBO_LOG(Nimbo::LogWarning, "path to %s ends inside an elevator shaft", NodeName(target).c_str());
        return {};
    }
    return std::deque<Node>(found.begin(), found.end());
}

void TCharacter::WalkTo(const Node& target, Callback callback)
{
    const Node start = GetCurrentNode();
    // A character standing on its target needs no path, and the callback runs inside this call.
    if (target && target == start) {
        if (m_walking) {
            m_currentNode = start;
            m_arrivalCallback = nullptr;
        }
        if (callback)
            callback();
        return;
    }
    std::deque<Node> path = FindPath(start, target);
    // Nothing changes for a target out of reach, so a walk under way still ends with its own callback.
    if (path.empty())
        return;
    if (m_walking)
        m_currentNode = start;
    m_path = std::move(path);
    // A walk replaced on its way loses its earlier arrival callback without running it.
    m_arrivalCallback = std::move(callback);
    m_walking = true;
    m_paused = false;
}

void TCharacter::FinishWalk()
{
    // The walk is over and the callback moved out before it runs, so it may call WalkTo at once
    // without its new path or callback being wiped. PlaceAtNode, PlaceAtXY and a refusing node
    // callback end a walk through here too.
    m_path.clear();
    m_walking = false;
    if (m_arrivalCallback) {
        Callback arrived = std::move(m_arrivalCallback);
        m_arrivalCallback = nullptr;
        arrived();
    }
}

void TCharacter::AbandonWalkAt(const Node& node)
{
    // Unlike FinishWalk, this reports no arrival. With an empty node the clip keeps its place, and
    // the character cannot walk again until it is put on a node.
    m_path.clear();
    m_walking = false;
    m_arrivalCallback = nullptr;
    m_waitingForElevator = false;
    m_currentNode = node;
    if (node && m_clip)
        m_clip->SetWorldPosition(node->x, node->y);
    SetAction(kIdle, kNone);
}

void TCharacter::Update(float seconds)
{
    // A character without a node, as after PlaceAtXY or Stop, is left where its clip stands.
    if (m_action == kNone || !m_currentNode || !m_clip)
        return;
    if (!m_walking) {
        // Standing at its node, the character is not placed again: that would only hand the same matrices down.
        if (!m_clip->StandsAt(m_currentNode->x, m_currentNode->y))
            m_clip->SetWorldPosition(m_currentNode->x, m_currentNode->y);
        return;
    }
    // Until the elevator answers, the clip must not be moved: the character stands before the
    // shaft or rides in the cabin.
    if (m_waitingForElevator || m_inElevator)
        return;
    float remaining = m_paused ? 0.0f : seconds;
    // The floor of 1 keeps the division by speed below defined when the record is missing or its
    // speed is 0.
    const float speed = std::max(GetSpeed(), 1.0f);
    while (remaining > 0.0f) {
        // Reaching a node removes the one before it, so the last node is left alone and arrival is
        // noticed on the next frame. Idle and the current node are set before FinishWalk, so the
        // arrival callback finds the character standing there and can send it on.
        if (m_path.size() < 2) {
            SetAction(kIdle, kNone);
            if (!m_path.empty())
                m_currentNode = m_path.front();
            FinishWalk();
            return;
        }
        const Node from = m_path[0];
        const Node to = m_path[1];
        const bool fromShaft = IsElevatorShaftNode(from);
        const bool toShaft = IsElevatorShaftNode(to);
        const Nimbo::NimboVector2 fromPos = from->GetPosition();
        const Nimbo::NimboVector2 segment = to->GetPosition() - fromPos;
        const float length = segment.Length();
        // Two nodes on one spot give no direction; the character just arrives.
        const Nimbo::NimboVector2 dir = length > 0.0f ? segment / length : Nimbo::NimboVector2();
        // Progress is not stored but measured from the clip's distance to the last node. At 30
        // units along a segment of 100, with speed 60 and half a second, 30 + 30 puts it at 60.
        // Moving the clip from outside therefore changes the progress.
        float travelled = (m_clip->GetWorldPosition() - fromPos).Length() + speed * remaining;
        const bool reached = length <= travelled;
        if (reached) {
            // Never more than one node a frame: what is left of the frame's movement is dropped.
            remaining = (length - travelled) / speed;
            travelled = length;
        } else {
            remaining = 0.0f;
        }
        if (reached && m_nodeCallback) {
            const Node next = m_path.size() >= 3 ? m_path[2] : nullptr;
            // A copy is called, so the callback may replace m_nodeCallback while it runs.
            const NodeCallback ask = m_nodeCallback;
            if (!ask(LockSelf(), from, to, next)) {
                // Travelled was cut to the length above, so this is the position of the node
                // reached.
                const Nimbo::NimboVector2 at = fromPos + travelled * dir;
                m_clip->SetWorldPosition(at.x, at.y);
                // An action such as Deny that the callback has set stays; Walk alone gives way to
                // Idle.
                if (m_action == kWalk || m_action == kNone)
                    SetAction(kIdle, kNone);
                m_currentNode = to;
                // The arrival callback runs for a refused walk as well, though the target may lie
                // further on. It has to check the node if that matters.
                FinishWalk();
                return;
            }
            // The callback may have stopped or redirected the character.
            if (!m_walking || m_path.size() < 2 || m_path[0] != from || m_path[1] != to)
                return;
        }
        if (!fromShaft && !toShaft) {
            // Paused frames do not enter the loop, but the node callback may have paused the
            // character just now, and Walk must not replace the Idle set by Pause.
            if (!m_paused)
                SetActionDirection(kWalk, DirectionFromVector(dir), kNone);
            const Nimbo::NimboVector2 at = fromPos + travelled * dir;
            m_clip->SetWorldPosition(at.x, at.y);
            // The node reached becomes the start of the next segment. OnStateChanged may have
            // ended the walk above, hence the test for an empty path.
            if (reached && !m_path.empty())
                m_path.pop_front();
        } else if (fromShaft) {
            // Only a character placed inside a shaft starts from one; it waits there.
        } else if (m_waitingForElevator) {
            const Nimbo::NimboVector2 at = fromPos + travelled * dir;
            m_clip->SetWorldPosition(at.x, at.y);
        } else {
            // The character does not walk into the shaft: the call goes out as soon as the shaft
            // is the node ahead, while the clip still stands at the node before it.
            CallElevator(from, to);
            return;
        }
    }
}

void TCharacter::CallElevator(const Node& from, const Node& shaft)
{
    const int index = GetShaftElevator(shaft);
    const int entryFloor = GetShaftFloor(shaft);
    const auto game = GetGame();
    const std::shared_ptr<TElevator> elevator = game ? game->GetElevator(index) : nullptr;
    if (!elevator) {
        NIMBO_LOG(Nimbo::LogWarning, "no elevator %d for shaft node %s; the walk stops at %s", index,
                  shaft->name.c_str(), NodeName(from).c_str());
        AbandonWalkAt(from);
        return;
    }
    // Finds the end of the run of shaft nodes. For A, S1, S2, S3, B it stops at index 3, so the
    // ride goes from S1's floor to S3's and the floors between are passed.
    size_t last = 1;
    while (last + 1 < m_path.size() && IsElevatorShaftNode(m_path[last + 1]))
        ++last;
    const int exitFloor = GetShaftFloor(m_path[last]);
    // A call or ride to a floor the elevator does not have is dropped, and the character would wait, or keep its
    // cabin slot, for ever.
    if (elevator->FindFloorIndex(entryFloor) < 0 || elevator->FindFloorIndex(exitFloor) < 0) {
        NIMBO_LOG(Nimbo::LogWarning, "elevator %d has no floor %d or %d; the walk stops at %s", index, entryFloor,
                  exitFloor, NodeName(from).c_str());
        AbandonWalkAt(from);
        return;
    }
    // The shaft nodes go and A, B remain. EnterElevator later removes A, which leaves B in front
    // as the place to step out.
    while (m_path.size() >= 2 && IsElevatorShaftNode(m_path[1]))
        m_path.pop_front();
    // All waiting state is set before the call, because EnterElevator would ignore an answer that
    // came from within RequestCall without it.
    m_waitNode = from;
    m_calledElevator = elevator;
    m_waitingForElevator = true;
    SetAction(kIdle, kNone);
    elevator->RequestCall(entryFloor, GetKind(), MakeArrivedCallback(exitFloor));
}

TElevator::Callback TCharacter::MakeArrivedCallback(int exitFloor) const
{
    // Held weakly, so a call waiting in the elevator does not keep a removed character alive.
    std::weak_ptr<TCharacter> weak = m_self;
    return [weak, exitFloor](const std::shared_ptr<TElevator>& elevator, int floor) {
        OnElevatorArrived(weak, elevator, floor, exitFloor);
    };
}

void TCharacter::OnElevatorArrived(const std::weak_ptr<TCharacter>& character,
                                   const std::shared_ptr<TElevator>& elevator, int floor, int exitFloor)
{
    if (const auto alive = character.lock())
        alive->EnterElevator(elevator, floor, exitFloor);
}

void TCharacter::OnElevatorDelivered(const std::weak_ptr<TCharacter>& character,
                                     const std::shared_ptr<TElevator>& elevator, int floor, int slot)
{
    // Released before looking at the character, so the place in the cabin becomes free even when
    // its passenger no longer exists.
    if (elevator)
        elevator->ReleaseSlot(slot, false);
    if (const auto alive = character.lock())
        alive->LeaveElevator(elevator, floor, slot);
}

void TCharacter::EnterElevator(const std::shared_ptr<TElevator>& elevator, int floor, int exitFloor)
{
    // An answer to a call the character no longer waits on (it was stopped, or walks elsewhere now) is ignored;
    // boarding then would carry it off its new way.
    if (!m_walking || !elevator || !m_waitingForElevator || m_calledElevator.lock() != elevator)
        return;
    if (elevator->FindFloorIndex(exitFloor) < 0) {
        NIMBO_LOG(Nimbo::LogWarning, "elevator has no exit floor %d; the walk stops at %s", exitFloor,
                  NodeName(m_waitNode).c_str());
        AbandonWalkAt(m_waitNode);
        return;
    }
    // A full cabin, or one that refuses the passenger, is called again; the character waits on.
    int slot = -1;
    if (elevator->HasFreeSlots(1))
        slot = elevator->AddPassenger(m_clip, 1);
    if (slot < 0) {
        // The waiting flag and the called elevator stay as they are, so the next answer is
        // accepted in the same way.
        elevator->RequestCall(floor, GetKind(), MakeArrivedCallback(exitFloor));
        return;
    }
    m_elevator = elevator;
    m_waitingForElevator = false;
    // Removes the waiting node; the front is now the first node after the shaft.
    if (!m_path.empty())
        m_path.pop_front();
    m_elevatorSlot = slot;
    m_inElevator = true;
    SetAction(kIdle, kNone);
    std::weak_ptr<TCharacter> weak = m_self;
    // The slot is captured by value, so the delivery releases the slot taken for this ride
    // whatever m_elevatorSlot holds by then.
    elevator->RequestRide(exitFloor, GetKind(), [weak, slot](const std::shared_ptr<TElevator>& cabin, int at) {
        OnElevatorDelivered(weak, cabin, at, slot);
    });
}

void TCharacter::LeaveElevator(const std::shared_ptr<TElevator>& /*elevator*/, int /*floor*/, int /*slot*/)
{
    // A delivery for a character that was stopped or placed elsewhere during the ride must not
    // move it.
    if (!m_walking || !m_inElevator)
        return;
    m_elevator.reset();
    m_inElevator = false;
    m_elevatorSlot = -1;
    if (m_path.empty()) {
        AbandonWalkAt(m_currentNode);
        return;
    }
    const Nimbo::NimboVector2 at = m_path[0]->GetPosition();
    if (m_clip)
        m_clip->SetWorldPosition(at.x, at.y);
    // Turns the figure towards its next node while it is still Idle; the next Update starts the
    // walk. With a single node left, that Update finishes the walk instead.
    if (m_path.size() >= 2)
        SetDirection(DirectionFromVector((m_path[1]->GetPosition() - at).Normalize()));
}

void TCharacter::LeaveElevatorForced()
{
    // Outside a ride m_elevator is empty and no slot is released, so placing and stopping can call
    // this without asking first.
    if (const auto elevator = m_elevator.lock())
        elevator->ReleaseSlot(m_elevatorSlot, true);
    m_inElevator = false;
    m_elevator.reset();
}

// ---- placing and stopping ----

void TCharacter::PlaceAtNode(const Node& node)
{
    // Set before FinishWalk, so an arrival callback that asks for the current node already gets
    // the new one.
    m_currentNode = node;
    FinishWalk();
    LeaveElevatorForced();
    m_waitingForElevator = false;
    if (node && m_clip)
        m_clip->SetWorldPosition(node->x, node->y);
}

void TCharacter::PlaceAtXY(float x, float y)
{
    FinishWalk();
    // Cleared after FinishWalk, so the arrival callback still sees the old node. Without a node
    // Update does not pull the clip back, and WalkTo finds no path until PlaceAtNode gives one.
    m_currentNode.reset();
    LeaveElevatorForced();
    m_waitingForElevator = false;
    if (m_clip)
        m_clip->SetWorldPosition(x, y);
}

void TCharacter::Stop()
{
    m_path.clear();
    m_walking = false;
    m_arrivalCallback = nullptr;
    m_currentNode.reset();
    LeaveElevatorForced();
    m_waitingForElevator = false;
}

void TCharacter::Pause()
{
    // Path and arrival callback are kept, so clearing the flag is enough to go on. Elevator
    // answers do not look at it: a paused character still boards and rides.
    m_paused = true;
    SetAction(kIdle, kNone);
}

// ---- hit areas ----

void TCharacter::ClearHitAreas()
{
    m_hitAreas.clear();
    m_hitWidth = m_hitHeight = 0.0f;
}

bool TCharacter::SetHitAreas(const std::vector<std::shared_ptr<Nimbo::Clip>>& clips)
{
    ClearHitAreas();
    const Nimbo::NimboVector2 origin = m_clip ? m_clip->GetWorldPosition() : Nimbo::NimboVector2();
    float minX = 0.0f, minY = 0.0f, maxX = 0.0f, maxY = 0.0f;
    for (const auto& clip : clips) {
        auto map = Nimbo::CreateClipHitMap(clip);
        // A clip that yields no hit map adds no area and does not count towards the result.
        if (!map)
            continue;
        auto area = std::make_shared<THitMap>();
        area->clip = clip;
        area->offset = clip->GetWorldPosition() - origin;
        area->width = int(map->GetWidth());
        area->height = int(map->GetHeight());
        if (!m_rectHitTest)
            area->hitMap = map;
        const float right = area->offset.x + float(area->width);
        const float bottom = area->offset.y + float(area->height);
        // The first area sets the bounds itself; starting from zero would stretch the box to the
        // clip's origin. Areas 40 wide at x 10 and 30 wide at x 60 span 10 to 90, a width of 80,
        // not 90.
        if (m_hitAreas.empty()) {
            minX = area->offset.x, minY = area->offset.y, maxX = right, maxY = bottom;
        } else {
            minX = std::min(minX, area->offset.x), minY = std::min(minY, area->offset.y);
            maxX = std::max(maxX, right), maxY = std::max(maxY, bottom);
        }
        m_hitAreas.push_back(std::move(area));
    }
    if (m_hitAreas.empty())
        return false;
    m_hitWidth = maxX - minX;
    m_hitHeight = maxY - minY;
    return true;
}

bool TCharacter::SetHitArea(const std::shared_ptr<Nimbo::Clip>& clip)
{
    return SetHitAreas({clip});
}

void TCharacter::SetRectHitTest(bool on)
{
    if (on == m_rectHitTest)
        return;
    m_rectHitTest = on;
    if (on) {
        for (const auto& area : m_hitAreas)
            area->hitMap.reset();
        return;
    }
    // The hit maps were dropped or never kept, so the areas are made again from their clips, with
    // offsets measured afresh. The clips are collected first because SetHitAreas empties
    // m_hitAreas before it reads its list.
    std::vector<std::shared_ptr<Nimbo::Clip>> clips;
    for (const auto& area : m_hitAreas)
        clips.push_back(area->clip);
    SetHitAreas(clips);
}

std::shared_ptr<THitMap> TCharacter::FindHitArea(int x, int y) const
{
    for (const auto& area : m_hitAreas) {
        // Moves the point from the bottom centre to the picture's top left corner. For an area at
        // offset (10, 0), 40 wide and 100 high, the point (10, -50) becomes (20, 50), the middle.
        // Where areas overlap, the first in the list wins.
        const float lx = float(x) - area->offset.x + float(area->width / 2);
        const float ly = float(y) - area->offset.y + float(area->height);
        bool hit = false;
        if (m_rectHitTest || !area->hitMap)
            hit = lx >= 0.0f && lx < float(area->width) && ly >= 0.0f && ly < float(area->height);
        else
            hit = area->hitMap->HitTest(float(int(lx)), float(int(ly)));
        if (hit)
            return area;
    }
    return {};
}

bool TCharacter::HitTest(int x, int y) const
{
    if (!m_clip)
        return false;
    const Nimbo::NimboVector2 at = m_clip->GetWorldPosition();
    // The offsets are relative to the clip, so its present position is taken off first, and the
    // areas need no update when the character walks.
    return FindHitArea(x - int(at.x), y - int(at.y)) != nullptr;
}
