// Visitors of the boarding house and the depth search that puts their clips behind the pieces of the house.

#include "boarding/BoardingHouseVisitor.h"

#include "Common/GameBase.h"
#include "Common/GameRandom.h"
#include "app/BoardingHouseConfig.h"
#include "boarding/BoardingHouse.h"
#include "engine/content/Clip.h"
#include "engine/content/ClipHelpers.h"
#include "engine/content/Graph.h"
#include "engine/content/Scene.h"

#include <cmath>

namespace {

using Murkwell::GameRand;

// A probability draw: the value over 32766 compared with p.
bool Chance(float p)
{
    // With p at 0.25 a draw of 8191 still passes and 8192 does not, as 8191 / 32766 lies just
    // under a quarter.
    return static_cast<float>(GameRand()) / 32766.0f < p;
}

// A random entry; the list must not be empty.
template <class List> const typename List::value_type& Pick(const List& list)
{
    // The result refers into the list itself, so callers copy it out while the list still lives.
    return list[static_cast<std::size_t>(Murkwell::GameRandIndex(static_cast<int>(list.size())))];
}

} // namespace

// Init needs the shared pointer as the character's weak self-reference, which a constructor could
// not supply yet, so creation takes two steps. When Init fails the visitor is dropped and the
// result is empty.
std::shared_ptr<TBoardingHouseVisitor>
TBoardingHouseVisitor::Create(const std::shared_ptr<IGame>& game, const std::shared_ptr<Nimbo::Clip>& clip,
                              const std::shared_ptr<TBoardingHouseVisitorConfig>& record)
{
    auto visitor = std::make_shared<TBoardingHouseVisitor>();
    if (!visitor->Init(visitor, game, clip, record))
        return {};
    return visitor;
}

// The base must succeed before anything else is set. The destination stays empty, so a new visitor
// counts as offscreen and its first Decide looks for a spawn node.
bool TBoardingHouseVisitor::Init(const std::weak_ptr<TCharacter>& self, const std::weak_ptr<IGame>& game,
                                 const std::shared_ptr<Nimbo::Clip>& clip,
                                 const std::shared_ptr<TCharacterConfig>& config)
{
    if (!TCharacter::Init(self, game, clip, config))
        return false;
    SetAction(kIdle, kIdle);
    Nimbo::PlayRandomVariants(clip);
    // The + 1 keeps multiples of five from giving colour 0; a draw of 7 gives 3.
    SetColor(TColorKind(GameRand() % 5 + 1));
    SetHitArea(GetAnimation() ? GetAnimation() : clip);
    SetRectHitTest(true);
    // A random first wait, 10 seconds for a draw of 16383, spreads out the first decisions of
    // visitors created together.
    waitTime = static_cast<float>(GameRand()) / 32766.0f * 20.0f;
    return true;
}

std::shared_ptr<TBoardingHouseImpl> TBoardingHouseVisitor::GetHouse() const
{
    return std::dynamic_pointer_cast<TBoardingHouseImpl>(GetGame());
}

// Decide clears the destination of a leaving visitor while it still walks, so the visitor counts
// as inside until that walk ends.
bool TBoardingHouseVisitor::IsOffscreen() const
{
    return !destination && !IsWalking();
}

void TBoardingHouseVisitor::Update(float seconds)
{
    TCharacter::Update(seconds);
    // The wait runs only while standing: a time set together with a walk starts to count on
    // arrival. Once below zero it is left alone.
    if (!IsWalking() && waitTime >= 0.0f)
        waitTime -= seconds;
    if (waitTime > 0.0f || IsWalking())
        return;
    // If Decide returns without setting a new wait, it is tried again on the next update.
    Decide();
}

void TBoardingHouseVisitor::Decide()
{
    const auto clip = GetClip();
    const auto scene = clip ? clip->GetScene() : nullptr;
    if (!scene || scene->GetGraphs().empty() || !scene->GetGraphs().front())
        return;
    const auto& graph = *scene->GetGraphs().front();
    // The scene's own mask is the fallback; the scene of the house's game screen decides when
    // there is one.
    std::uint32_t mask = scene->GetVariantMask();
    if (const auto house = GetHouse())
        if (const auto screen = house->GetGameScreen())
            if (const auto houseScene = screen->GetScene())
                mask = houseScene->GetVariantMask();

    Node spawn;
    // Without a destination the visitor is outside and needs an entry node. A full house puts the
    // attempt off by kStandTime.
    if (!destination) {
        const auto house = GetHouse();
        if (!house || !house->CanSpawnVisitor()) {
            waitTime = kStandTime;
            return;
        }
        Nimbo::TGraph::NodeList outside;
        graph.FindNodesById(outside, "Offscreen", mask);
        if (outside.empty())
            return;
        spawn = Pick(outside);
    }
    // One decision in four is to leave. The draw is made for a newcomer too, who then walks from
    // one "Offscreen" node towards another.
    const bool leave = Chance(0.25f);
    Nimbo::TGraph::NodeList candidates;
    if (leave) {
        graph.FindNodesById(candidates, "Offscreen", mask);
    } else {
        // Places inside are nodes without an id that share a bit with the mask: group mask 6
        // matches mask 2 but not mask 1. The current destination is left out so that the visitor
        // moves on.
        for (const auto& node : graph.GetNodes())
            if (node && node->id.empty() && (node->groupMask & mask) != 0 && node != destination)
                candidates.push_back(node);
    }
    // Nothing has been changed yet at this point, so a visitor without candidates stays where it
    // is.
    if (candidates.empty())
        return;
    destination = Pick(candidates);
    // A newcomer must stand on its entry node before WalkTo, or the walk would start from its old
    // position.
    if (spawn)
        PlaceAtNode(spawn);
    WalkTo(destination, nullptr);
    // The destination is cleared only after WalkTo has used it. The wait of 5 to 15 seconds, 10
    // for a draw of 16383, then passes outside before the next entry.
    if (leave) {
        waitTime = static_cast<float>(GameRand()) / 32766.0f * 10.0f + 5.0f;
        destination.reset();
    } else {
        waitTime = kStandTime;
    }
}

std::shared_ptr<Nimbo::Clip> TBoardingHouseVisitor::MapAnimationClip(const std::shared_ptr<Nimbo::Clip>& clip)
{
    if (!clip)
        return clip;
    const auto normal = clip->FindChild("Normal");
    return normal ? normal : clip;
}

void TBoardingHouseVisitor::ShowClip(const std::shared_ptr<Nimbo::Clip>& clip)
{
    const auto target = MapAnimationClip(clip);
    // Equal pointers mean there is no "Normal" child, or no clip at all, so the loop below never
    // meets a null clip.
    if (target == clip) {
        TCharacter::ShowClip(clip);
        return;
    }
    // The target itself is left out of the hiding: hidden and shown again it would count as changed on every frame.
    for (const auto& child : clip->GetChildren())
        if (child && child != target)
            child->SetShown(false);
    TCharacter::ShowClip(target);
}

// Unlike in ShowClip the target is hidden along with its siblings before the base handles it.
void TBoardingHouseVisitor::HideClip(const std::shared_ptr<Nimbo::Clip>& clip)
{
    const auto target = MapAnimationClip(clip);
    if (target == clip) {
        TCharacter::HideClip(clip);
        return;
    }
    for (const auto& child : clip->GetChildren())
        if (child)
            child->SetShown(false);
    TCharacter::HideClip(target);
}

// Splits the circle into 45 degree sectors around eight directions, then gives straight up and
// down a side as well. (3, -4) becomes (0.6, -0.8), about 53 degrees, and so kUp | kRight.
int TBoardingHouseVisitor::DirectionFromVector(const Nimbo::NimboVector2& vector) const
{
    float x = vector.x;
    float y = vector.y;
    const float length = std::sqrt(x * x + y * y);
    if (length > 0.0f) {
        x /= length;
        y /= length;
    }
    // After the scaling only a vector without length falls below 0.5; it faces right.
    if (x * x + y * y < 0.5f)
        return kRight;
    // y is negated because it grows downwards on the screen, while positive angles here mean up.
    const float a = std::atan2(-y, x) * 180.0f / 3.1415f;
    int direction;
    // The sector for left straddles 180 degrees, hence a branch at either end of the chain.
    if (a <= -157.5f)
        direction = kLeft;
    else if (a <= -112.5f)
        direction = kDown | kLeft;
    else if (a <= -67.5f)
        direction = kDown;
    else if (a <= -22.5f)
        direction = kDown | kRight;
    else if (a <= 22.5f)
        direction = kRight;
    else if (a <= 67.5f)
        direction = kUp | kRight;
    else if (a <= 112.5f)
        direction = kUp;
    else if (a <= 157.5f)
        direction = kUp | kLeft;
    else
        direction = kLeft;
    // (0, 5) gives -90 degrees, plain kDown; x is not above 0, so the result is kDown | kLeft.
    if (direction == kUp || direction == kDown)
        direction |= x <= 0.0f ? kLeft : kRight;
    return direction;
}

// The house's side of the visitors ------------------------------------------------------------------------------

bool TBoardingHouseImpl::CanSpawnVisitor() const
{
    int inside = 0;
    for (const auto& visitor : visitors)
        if (visitor && !visitor->IsOffscreen())
            ++inside;
    return inside < kMaxVisitorsInside;
}

// True for a point strictly on the right-hand side of the segment from A to B whose projection
// falls between its ends. With A (0, 0) and B (10, 0), the point (4, 3) has side 30 and t 0.4 and
// is in; (12, 3) has t 1.2 and is out. The distance from the segment is not limited.
bool TBoardingHouseImpl::IsInGroupRegion(const Nimbo::NimboVector2& p, const Group& group)
{
    if (!group.pointA || !group.pointB)
        return false;
    const Nimbo::NimboVector2 a = group.pointA->GetWorldPosition();
    const Nimbo::NimboVector2 b = group.pointB->GetWorldPosition();
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    // The quarter turn of the segment: its right-hand side on a screen whose y grows downwards.
    const float nx = -dy;
    const float ny = dx;
    const float side = (p.x * nx + p.y * ny) - (a.x * nx + a.y * ny);
    if (!(side > 0.0f))
        return false;
    const float length2 = dx * dx + dy * dy;
    if (length2 == 0.0f)
        return false;
    const float t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2;
    return t >= 0.0f && t <= 1.0f;
}

// Searches depth first: a group is tested before its children, and the first match ends the
// search.
bool TBoardingHouseImpl::PlaceInGroups(const std::shared_ptr<Nimbo::Clip>& clip, const GroupList& groupList)
{
    if (!clip)
        return false;
    const Nimbo::NimboVector2 p = clip->GetWorldPosition();
    for (const auto& group : groupList) {
        if (!group || !group->clip)
            continue;
        if (IsInGroupRegion(p, *group)) {
            const auto target = group->clip->GetParent();
            // A clip cannot become its own child. Such a group is skipped together with its
            // children.
            if (!target || target == clip)
                continue;
            // The clip leaves its old parent first, so that it is never listed under two parents.
            if (const auto parent = clip->GetParent())
                parent->RemoveChild(clip);
            target->InsertBefore(group->clip, clip);
            return true;
        }
        if (PlaceInGroups(clip, group->children))
            return true;
    }
    return false;
}
