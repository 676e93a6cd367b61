// The player's side of the intruders and traps: pressing and releasing them, catching a guest's cat, and sending
// Igor to send a granny or huckster away or to take a trap down.

#include "Game/HotelImpl.h"

#include "Common/HotelItem.h"
#include "Common/Tutorial.h"
#include "Game/HotelCat.h"
#include "Game/HotelHuckster.h"
#include "Game/HotelIgor.h"
#include "Game/HotelIntruder.h"
#include "Game/HotelPlayer.h"
#include "Game/HotelTrap.h"
#include "engine/content/Clip.h"
#include "engine/content/Graph.h"
#include "engine/ui/ImageHitMap.h"

// ---- pressing and releasing ----

bool THotelImpl::PressTrap(int x, int y)
{
    for (const auto& trap : mTraps) {
        if (trap && trap->HitTest(x, y) && trap->IsAnimating()) {
            mPressedTrap = trap;
            return true;
        }
    }
    return false;
}

bool THotelImpl::PressIntruder(int x, int y)
{
    const auto intruders = mIntruders;
    for (const auto& intruder : intruders) {
        if (!intruder || intruder->IsWalking() || !intruder->HitTest(x, y))
            continue;
        // What is not shown takes no press: the huckster hides while its trap stands (marking it would mark the
        // trap, which the player then refuses for good), and a carried cat has vanished from view.
        const auto clip = intruder->GetClip();
        if (!clip || !clip->IsVisible())
            continue;
        const auto cat = std::dynamic_pointer_cast<THotelCatIntruder>(intruder);
        if (cat ? !cat->IsActive() || cat->IsCarried() : !intruder->GetTarget())
            continue;
        // A huckster is marked, but the press goes on to what lies behind it.
        if (const auto huckster = std::dynamic_pointer_cast<THotelHucksterIntruder>(intruder)) {
            huckster->SetTargeted(true);
            continue;
        }
        mPressedIntruder = intruder;
        intruder->Hold();
        return true;
    }
    return false;
}

bool THotelImpl::ReleasePressedTrap(int x, int y)
{
    if (!mPressedTrap)
        return false;
    const auto trap = mPressedTrap;
    if (trap->HitTest(x, y) && trap->IsAnimating() && !trap->IsRemovalPending())
        QueueTrapAction("Trap", "", trap, trap->GetNode());
    mPressedTrap.reset();
    return true;
}

bool THotelImpl::ReleasePressedIntruder(int x, int y)
{
    if (!mPressedIntruder)
        return false;
    const auto intruder = mPressedIntruder;
    const auto target = intruder->GetTarget();
    const std::size_t queued = mActions ? mActions->size() : 0;
    if (intruder->HitTest(x, y) && target)
        QueueCharacterAction("Intruder", "", intruder, target);
    // The press held a cat still; without an action to end that, it goes on by itself (else it would stand
    // inactive for good, where no press reaches it any more).
    if (const auto cat = std::dynamic_pointer_cast<THotelCatIntruder>(intruder))
        if ((mActions ? mActions->size() : 0) == queued)
            cat->Activate();
    mPressedIntruder.reset();
    return true;
}

void THotelImpl::QueueTrapAction(const std::string& kind, const std::string& suffix,
                                 const std::shared_ptr<THotelTrap>& trap,
                                 const std::shared_ptr<Nimbo::TGraphNode>& node)
{
    if (!trap || !node)
        return;
    const auto& map = trap->GetHitMap();
    const float width = map ? map->GetWidth() : 0.0f;
    const float height = map ? map->GetHeight() : 0.0f;
    const Nimbo::NimboVector2 position(node->x + width / 2.0f, node->y - height);
    QueueAction(kind + "At" + node->name + suffix, nullptr, &position);
}

// ---- a guest's cat ----

bool THotelImpl::IsCatIntruder(const std::shared_ptr<THotelIntruder>& intruder) const
{
    return std::dynamic_pointer_cast<THotelCatIntruder>(intruder) != nullptr;
}

std::shared_ptr<Nimbo::TGraphNode> THotelImpl::HoldCatForAction(const std::shared_ptr<THotelIntruder>& intruder)
{
    const auto cat = std::dynamic_pointer_cast<THotelCatIntruder>(intruder);
    if (!cat)
        return {};
    const auto node = cat->GetTarget();
    cat->Deactivate();
    return node;
}

void THotelImpl::CatchCat(const std::shared_ptr<THotelIntruder>& intruder)
{
    if (mTutorial && mTutorial->IsRunning() && !mTutorial->IsStepHidden()) {
        mTutorial->HideAll();
        mTutorial->Next({});
    }
    const auto cat = std::dynamic_pointer_cast<THotelCatIntruder>(intruder);
    const auto item = cat ? cat->GetItem() : nullptr;
    if (!cat || !item || !mPlayer || !mPlayer->HasFreeSlot() || mPlayer->HasItem(item)) {
        CancelAllActions(mActions);
        return;
    }
    // A cat whose guest has gone is not there to catch; the player does not refuse either.
    if (cat->IsRemoved())
        return;
    cat->PickUp();
    PlayerPickUp(item);
}

void THotelImpl::ReleaseIntrudersAt(const std::shared_ptr<Nimbo::TGraphNode>& node)
{
    if (!node)
        return;
    const auto intruders = mIntruders;
    for (const auto& intruder : intruders) {
        if (!intruder || intruder->GetTarget() != node)
            continue;
        if (const auto cat = std::dynamic_pointer_cast<THotelCatIntruder>(intruder))
            cat->Activate();
        else if (const auto huckster = std::dynamic_pointer_cast<THotelHucksterIntruder>(intruder))
            huckster->SetTargeted(false);
    }
}

void THotelImpl::DropCarriedCats(const std::shared_ptr<Nimbo::TGraphNode>& node)
{
    const auto intruders = mIntruders;
    for (const auto& intruder : intruders) {
        const auto cat = std::dynamic_pointer_cast<THotelCatIntruder>(intruder);
        // A cat handed back to its guest stays carried, out of sight, but no longer in the player's hands.
        if (!cat || !cat->IsCarried() || cat->IsRemoved() || !mPlayer || !mPlayer->HasItem(cat->GetItem()))
            continue;
        // Without a node to stand on it goes back to where it came from.
        const auto at = node ? node : cat->GetHome();
        if (at)
            cat->Drop(at);
    }
}

// ---- Igor's jobs on intruders and traps ----

void THotelImpl::SendIntruderAway(const std::shared_ptr<THotelIntruder>& intruder)
{
    if (intruder)
        intruder->Leave();
    if (mIgor && mIgorActions && mIgorActions->empty())
        if (const auto place = FindNodeById("IgorDef"))
            mIgor->WalkTo(place, {});
}

void THotelImpl::CallIgorToTrap(const std::shared_ptr<THotelTrap>& trap, const std::function<void()>& job,
                                const std::shared_ptr<Nimbo::TGraphNode>& node)
{
    if (!trap)
        return;
    if (trap->IsTargeted()) {
        CancelAllActions(mActions);
        return;
    }
    trap->SetTargeted(true);
    RingIgor("TrapAt" + (trap->GetNode() ? trap->GetNode()->name : std::string()), nullptr, node, job);
}

void THotelImpl::RemoveTrapByIgor(const std::shared_ptr<THotelTrap>& trap)
{
    if (trap && mIgor)
        trap->Remove({}, {});
}
