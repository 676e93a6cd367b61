/*
 * Sends a granny across one floor at random intervals, from one offscreen node to another, with at
 * most one stop at a room whose guest has a request. Update counts down and starts a visit chosen
 * by ChooseVisit; OnNodeReached decides on the stop, Leave resumes the walk and EndVisit clears
 * up. A set mCurrent means a visit is under way, and mPaused holds the countdown.
 */
#include "Game/HotelGranny.h"

#include "Common/GameBase.h"
#include "Common/DoorBase.h"
#include "Common/GameRandom.h"
#include "Game/HotelCustomer.h"
#include "Game/HotelImpl.h"
#include "Game/HotelRoom.h"
#include "app/HotelConfig.h"
#include "engine/content/Clip.h"
#include "engine/content/Graph.h"
#include "engine/core/Log.h"
#include "engine/core/TextUtils.h"

#include <algorithm>

namespace {

// Every door of the room stands open (a room without doors counts as open): the guest sees her go.
bool AllDoorsOpen(const THotelRoom& room)
{
    for (const auto& entry : room.GetDoors())
        if (entry.second && !entry.second->IsOpen())
            return false;
    return true;
}

} // namespace

std::shared_ptr<THotelGrannyIntruder> THotelGrannyIntruder::Create(const std::shared_ptr<IGame>& game,
                                                                   const std::shared_ptr<Nimbo::Clip>& clip)
{
    auto granny = std::make_shared<THotelGrannyIntruder>();
    granny->mSelf = granny;
    if (!granny->InitFromClip(granny, game, clip))
        return {};
    return granny;
}

bool THotelGrannyIntruder::InitFromClip(const std::shared_ptr<THotelGrannyIntruder>& self,
                                        const std::shared_ptr<IGame>& game, const std::shared_ptr<Nimbo::Clip>& clip)
{
    mSelf = self;
    if (!THotelIntruder::Init(self, game, clip, nullptr))
        return false;
    // Tested here because ChooseVisit takes her floor from this type of record.
    if (!std::dynamic_pointer_cast<THotelGrannyIntruderConfig>(GetConfig())) {
        NIMBO_LOG(Nimbo::LogWarning, "intruder %s left out: its record is not a granny's", clip->GetName().c_str());
        return false;
    }
    mWait = RandomWait();
    mPaused = false;
    mSkipEnd = false;
    return true;
}

void THotelGrannyIntruder::Update(float dt, float timeLeft)
{
    TCharacter::Update(dt);
    // The countdown runs only while she stands unpaused. A wait of 0.02 with a dt of 0.05 becomes
    // -0.03 and starts a visit in this same frame.
    if (!IsWalking() && !mPaused)
        mWait -= dt;
    if (mPaused || IsWalking() || mWait >= 0.0f || !GetClip())
        return;
    // Drawn anew before any of the exits below, so a skipped visit is tried again after a full
    // wait and not on the next frame.
    mWait = RandomWait();
    if (mCurrent)
        return;
    // The time left must be greater than the limit; exactly the limit is already too late.
    const EVisit visit = timeLeft > kLastVisitTime ? ChooseVisit() : EVisit::kNever;
    if (visit == EVisit::kSkipped)
        return;
    if (visit == EVisit::kChosen) {
        if (const auto game = GetGame())
            if (const auto screen = game->GetGameScreen())
                screen->PlaySound("SOUND_MW_EVENT_GRANNY");
        // Marks the visit as under way before the walk begins.
        mCurrent = mStart;
        PlaceAtNode(mStart);
        std::weak_ptr<THotelGrannyIntruder> weak = mSelf;
        WalkTo(mEnd, [weak] {
            if (const auto granny = weak.lock())
                granny->EndVisit();
        });
        return;
    }
    // Too late in the shift, or no way along her floor: she does not come again.
    mPaused = true;
}

THotelGrannyIntruder::EVisit THotelGrannyIntruder::ChooseVisit()
{
    const auto record = std::dynamic_pointer_cast<THotelGrannyIntruderConfig>(GetConfig());
    // Floor 3 gives "Floor03", seven characters; node names must begin with it. The path check
    // below compares the same seven.
    const std::string floor = Nimbo::FormatText("Floor%02d", record ? record->GetFloor() : 0);
    std::vector<Node> candidates;
    for (const auto& node : FindNodesById("Offscreen"))
        if (node && node->name.compare(0, floor.size(), floor) == 0)
            candidates.push_back(node);
    if (candidates.size() < 2) {
        NIMBO_LOG(Nimbo::LogWarning, "%s makes no visits: %s has fewer than two Offscreen nodes",
                  GetClip()->GetName().c_str(), floor.c_str());
        return EVisit::kNever;
    }
    // The first two of the shuffled list become start and end, so the direction varies as well as
    // the pair.
    std::shuffle(candidates.begin(), candidates.end(), Murkwell::GameRandomEngine());
    const Node start = candidates[0];
    const Node end = candidates[1];
    const auto path = FindPath(start, end);
    // Only this pair is blocked, so she may try another after the next wait. A path that leaves
    // the floor, below, ends her visits for good.
    if (path.empty()) {
        NIMBO_LOG(Nimbo::LogWarning, "%s skips a visit: no way from %s to %s", GetClip()->GetName().c_str(),
                  start->name.c_str(), end->name.c_str());
        return EVisit::kSkipped;
    }
    for (const auto& node : path) {
        if (!node || node->name.compare(0, 7, floor, 0, 7) != 0) {
            NIMBO_LOG(Nimbo::LogWarning, "%s makes no visits: the way from %s to %s leaves %s",
                      GetClip()->GetName().c_str(), start->name.c_str(), end->name.c_str(), floor.c_str());
            return EVisit::kNever;
        }
    }
    std::weak_ptr<THotelGrannyIntruder> weak = mSelf;
    // OnNodeReached answers false when she halts at a room and true when the walk goes on; a
    // granny already gone also gives true.
    SetNodeCallback([weak](const std::shared_ptr<TCharacter>&, const Node&, const Node& to, const Node&) {
        const auto granny = weak.lock();
        return granny ? granny->OnNodeReached(to) : true;
    });
    mStart = start;
    mEnd = end;
    // Allows one stop in each new visit.
    mStopCount = 0;
    return EVisit::kChosen;
}

bool THotelGrannyIntruder::OnNodeReached(const Node& node)
{
    if (mStopCount < 1) {
        const auto hotel = GetHotel();
        const auto room = hotel ? hotel->FindRoomByNodeId(node) : nullptr;
        const auto guest = room ? std::dynamic_pointer_cast<THotelCustomer>(room->GetOccupant()) : nullptr;
        if (guest && guest->IsRequesting()) {
            const auto customerNode = room->FindCustomerNode();
            if (customerNode && GetClip()) {
                const Nimbo::NimboVector2 toward =
                    (customerNode->GetPosition() - GetClip()->GetWorldPosition()).Normalize();
                SetDirection(DirectionFromVector(toward));
            }
            SetAction(kHit, kNone);
            mPaused = true;
            // Remembered so that Leave can find the room again.
            mCurrent = node;
            // Makes the next EndVisit call clear only this flag, keeping mCurrent and mEnd, which
            // Leave needs to walk on.
            mSkipEnd = true;
            guest->OnGrannyVisit(GetSelf());
            ++mStopCount;
            return false;
        }
    }
    // Reached only when she did not halt at this node, since a stop returns above.
    if (node == mEnd)
        EndVisit();
    return true;
}

void THotelGrannyIntruder::EndVisit()
{
    if (mSkipEnd) {
        mSkipEnd = false;
        return;
    }
    // An empty mCurrent lets Update start another visit, and clearing mPaused lets the countdown
    // run again.
    mStart.reset();
    mCurrent.reset();
    mEnd.reset();
    mPaused = false;
    Stop();
}

void THotelGrannyIntruder::Leave()
{
    // Acts only on a granny halted in the middle of a visit; a call between visits or during a
    // walk changes nothing.
    if (!mCurrent || IsWalking())
        return;
    const auto hotel = GetHotel();
    // The guest is told only if every door is open, but she walks on in any case.
    if (const auto room = hotel ? hotel->FindRoomByNodeId(mCurrent) : nullptr)
        if (AllDoorsOpen(*room))
            if (const auto guest = std::dynamic_pointer_cast<THotelCustomer>(room->GetOccupant()))
                guest->OnGrannyLeft(GetSelf());
    // Replaces the kHit action set at the stop. mPaused stays set during this last stretch until
    // EndVisit clears it.
    SetAction(kIdle, kNone);
    std::weak_ptr<THotelGrannyIntruder> weak = mSelf;
    WalkTo(mEnd, [weak] {
        if (const auto granny = weak.lock())
            granny->EndVisit();
    });
}
