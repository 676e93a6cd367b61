/*
 * Moves a cat between the room nodes of a level, letting it stand for a while at each, and lets it
 * be picked up and put down elsewhere. A new cat is inactive until it is activated or dropped;
 * from then on each update counts down its stand and, once that runs out, sends it to a randomly
 * chosen room. Being carried suspends this cycle, and a drop restarts it from the node given. The
 * carried and inactive flags, the wait and the target node are shared by all these steps.
 */
#include "Game/HotelCat.h"

#include "Common/GameRandom.h"
#include "Common/HotelItem.h"
#include "app/HotelConfig.h"
#include "engine/content/Clip.h"
#include "engine/content/ClipHelpers.h"
#include "engine/content/Graph.h"
#include "engine/content/Scene.h"
#include "engine/core/Log.h"

#include <algorithm>

std::shared_ptr<THotelCatIntruder> THotelCatIntruder::Create(const std::shared_ptr<IGame>& game,
                                                             const std::shared_ptr<Nimbo::Clip>& clip,
                                                             const std::shared_ptr<TCharacterConfig>& record)
{
    auto cat = std::make_shared<THotelCatIntruder>();
    cat->mSelf = cat;
    if (!cat->InitCat(cat, game, clip, record))
        return {};
    return cat;
}

bool THotelCatIntruder::InitCat(const std::shared_ptr<THotelCatIntruder>& self, const std::shared_ptr<IGame>& game,
                                const std::shared_ptr<Nimbo::Clip>& clip,
                                const std::shared_ptr<TCharacterConfig>& record)
{
    mSelf = self;
    // The cat brings its own record: without one the base would look for a record named like the guest's copy.
    if (!record) {
        NIMBO_LOG(Nimbo::LogWarning, "cat %s left out: the level has no record Cat",
                  clip ? clip->GetName().c_str() : "(no clip)");
        return false;
    }
    if (!THotelIntruder::Init(self, game, clip, record))
        return false;
    mWait = RandomWait();
    mInactive = true;
    mRemoved = false;
    mCarried = false;
    // The item is made last, from a cat that is already set up. A colour set before this point
    // tints only the cat, which is why SetColor tests for the item.
    mItem = THotelItem::Create(game, self, THotelItem::kCatKind, nullptr, nullptr);
    return true;
}

void THotelCatIntruder::SetColor(const TColorKind& color)
{
    TCharacter::SetColor(color);
    if (!mItem)
        return;
    const Nimbo::Color tint = color.ToColor();
    if (mItem->GetItemClip())
        Nimbo::SetImageGroupColor(mItem->GetItemClip(), tint);
    if (mItem->GetRequestClip())
        Nimbo::SetImageGroupColor(mItem->GetRequestClip(), tint);
}

// The base update runs even for a carried cat; only the roaming below stops. The wait runs down
// only while the cat stands, so the time spent walking doesn't shorten its next stand.
void THotelCatIntruder::Update(float dt, float timeLeft)
{
    THotelIntruder::Update(dt, timeLeft);
    if (mCarried)
        return;
    if (!IsWalking() && !mInactive)
        mWait -= dt;
    if (mInactive || IsWalking() || mWait >= 0.0f || !GetClip())
        return;
    mOrigin = mHome;
    mChosen = ChooseRoomNode(mOrigin);
    // An empty target means the cat hasn't set off since it was created or dropped, so it is first
    // put on its home node to give the walk a starting point.
    const bool firstMove = !mTarget;
    mTarget = mChosen;
    if (firstMove)
        PlaceAtNode(mHome);
    // No other room in the stage: it stays where it is and looks again after its stand.
    if (mTarget)
        WalkTo(mTarget, nullptr);
    mWait = kStandTime;
}

THotelCatIntruder::Node THotelCatIntruder::ChooseRoomNode(const Node& excluded) const
{
    const auto clip = GetClip();
    const auto scene = clip ? clip->GetScene() : nullptr;
    const auto level = GetLevelScene();
    if (!scene || scene->GetGraphs().empty() || !scene->GetGraphs().front() || !level)
        return {};
    const std::uint32_t mask = level->GetVariantMask();
    std::vector<Node> candidates;
    for (const auto& node : scene->GetGraphs().front()->GetNodes()) {
        // Room nodes are known by the shape of their id, four letters, two characters and three
        // letters, as in Room07Def.
        if (!node || node->id.size() != 9 || node->id.compare(0, 4, "Room") != 0 || node->id.compare(6, 3, "Def") != 0)
            continue;
        if (node == excluded || node == mHome || (node->groupMask & mask) == 0)
            continue;
        candidates.push_back(node);
    }
    // This return also guards the draw below, which needs at least one candidate.
    if (candidates.empty())
        return {};
    // The shuffle takes numbers from the shared engine, so removing it would change what later
    // draws from that engine give for the same seed.
    std::shuffle(candidates.begin(), candidates.end(), Murkwell::GameRandomEngine());
    return candidates[static_cast<size_t>(Murkwell::GameRandIndex(static_cast<int>(candidates.size())))];
}

void THotelCatIntruder::OnHoverChanged()
{
    if (mCarried || IsWalking() || mInactive)
        return;
    SetAction(mHovered ? kPick : kIdle, kNone);
}

void THotelCatIntruder::Activate()
{
    mInactive = false;
    // With the wait at zero, the next update with a positive time step takes it below zero and the
    // cat sets off at once.
    mWait = 0.0f;
}

void THotelCatIntruder::Deactivate()
{
    mInactive = true;
    // It stops on the node it stands on or last reached; the character would otherwise forget where it is.
    const Node at = IsWalking() ? (GetPath().empty() ? nullptr : GetPath().front()) : GetCurrentNode();
    Stop();
    if (at)
        PlaceAtNode(at);
}

void THotelCatIntruder::PickUp()
{
    // A walking cat can't be picked up; the call then changes nothing.
    if (IsWalking())
        return;
    SetAction(kNone, kNone);
    mCarried = true;
    mTarget.reset();
}

void THotelCatIntruder::Drop(const Node& node)
{
    if (!mCarried)
        return;
    mTarget.reset();
    mInactive = false;
    mCarried = false;
    mWait = 0.0f;
    // The drop node becomes the new home, and with the target cleared the next move starts from
    // there.
    mHome = node;
    SetAction(kIdle, kNone);
    // The flags must be cleared before this call, which returns early for a carried or inactive
    // cat. It replaces the idle action with the pick one if the pointer is still over the cat.
    OnHoverChanged();
}

void THotelCatIntruder::Remove()
{
    PlaceAtXY(-1000.0f, -1000.0f);
    if (const auto clip = GetClip())
        if (const auto parent = clip->GetParent())
            parent->RemoveChild(clip);
    mRemoved = true;
}
