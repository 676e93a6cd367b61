// The guest's special requests: the wake-up call that rings in the room, the sleepwalker who wanders over its floor
// until the player catches it, the howl that needs listeners, the invisible guest who flashes a neighbour, the
// yeti's combing and Igor's mess shown in the room.

#include "Game/HotelCustomer.h"

#include "Common/GameBase.h"
#include "Common/GameRandom.h"
#include "Common/IGame.h"
#include "Common/Item.h"
#include "Common/Patience.h"
#include "Game/HotelImpl.h"
#include "Game/HotelRequest.h"
#include "Game/HotelRoom.h"
#include "engine/content/Clip.h"
#include "engine/content/ClipHelpers.h"
#include "engine/content/Graph.h"
#include "engine/content/Scene.h"
#include "engine/core/CommandManager.h"
#include "engine/core/Log.h"

#include <cstdio>

namespace {

// The wake-up delay: the room's bar runs this long before the guest starts to lose patience at double speed.
constexpr float kWakeUpDelay = 5.0f;
// A flasher's own request comes back this long after it is home again.
constexpr float kFlasherReturnDelay = 5.0f;

// The -1 stands for a missing request as well as a missing item, so callers can compare kinds
// without a null test of their own. OnWakeUpDelayDone, SleepwalkStep and NotifySleepwalkerCaught
// rely on this: once the kind matches, they use currentRequest directly.
int KindOf(const std::shared_ptr<TRequest>& request)
{
    const auto item = request ? request->GetItem() : nullptr;
    return item ? item->GetKind() : -1;
}

// The game screen's scene comes first; the clip's own scene serves only when there is no game, no
// screen or no scene on it. The result can still be null, so callers test it.
std::shared_ptr<Nimbo::Scene> LevelScene(const std::shared_ptr<IGame>& game, const std::shared_ptr<Nimbo::Clip>& clip)
{
    if (const auto screen = game ? game->GetGameScreen() : nullptr)
        if (const auto scene = screen->GetScene())
            return scene;
    return clip ? clip->GetScene() : nullptr;
}

void PlayScreenSound(const std::shared_ptr<IGame>& game, const char* id)
{
    if (const auto screen = game ? game->GetGameScreen() : nullptr)
        screen->PlaySound(id);
}

// Null for a missing room, an empty one and an occupant of another class alike, so one pointer
// test covers all three.
std::shared_ptr<THotelCustomer> OccupantOf(const std::shared_ptr<THotelRoom>& room)
{
    return room ? std::dynamic_pointer_cast<THotelCustomer>(room->GetOccupant()) : nullptr;
}

} // namespace

// The guest's own room is not filtered out here, so callers looking for neighbours skip it
// themselves. The list is empty while the guest has no room or no hotel.
std::vector<std::shared_ptr<THotelRoom>> THotelCustomer::RoomsOnMyFloor() const
{
    const auto assigned = GetRoom();
    const auto hotel = GetHotel();
    if (!assigned || !hotel)
        return {};
    return hotel->GetRoomsOnFloor(assigned->GetFloor());
}

// ---- activation, showing and the wake-up delay ----

bool THotelCustomer::StartSpecialRequest(const std::shared_ptr<TRequest>& request)
{
    const int kind = KindOf(request);
    const auto assigned = GetRoom();
    if (kind == kRequestWakeUp) {
        if (!assigned)
            return false;
        // The delay may outlast the guest, so the callback holds it weakly and does nothing once
        // it is gone.
        const std::weak_ptr<THotelCustomer> weak = GetSelf();
        const auto done = [weak] {
            if (const auto guest = weak.lock())
                guest->OnWakeUpDelayDone();
        };
        if (assigned->GetProgressBar()) {
            assigned->StartProgressBar(kWakeUpDelay, done);
        } else if (const auto commands = GetGame() ? GetGame()->GetCommandList() : nullptr) {
            // A room without its bar still wakes the guest when the delay is over.
            Log(Nimbo::LogWarning, this, "No progress bar in the room: the wake-up call runs unseen.");
            commands->Add(done, 0.0f, kWakeUpDelay);
        }
        // False although the delay has begun: the request goes on later, in OnWakeUpDelayDone.
        return false;
    }
    if (kind == kRequestSleepwalk) {
        // Two nodes are the least that keeps the walk going, since each step leaves out the node
        // the guest stands on. With A and B it goes A, B, A; with A alone the second step would
        // find nothing and the guest would stand still.
        if (CollectSleepwalkNodes({}).size() < 2) {
            Log(Nimbo::LogWarning, this, "Cannot sleepwalk - nodes not found on my floor.");
            CancelCurrentRequest(true, false);
        }
        // This branch only checks that a walk is possible; the walk itself begins in
        // OnSpecialRequestShown.
        return false;
    }
    if (kind == kRequestRocko) {
        // Counts available neighbours that are not werewolves. A guest without a room keeps the
        // count at 0 and so takes the same way out as one with nobody to hear it: the request is
        // cancelled without a sound.
        int listeners = 0;
        if (assigned) {
            for (const auto& other : RoomsOnMyFloor()) {
                if (other == assigned)
                    continue;
                const auto guest = OccupantOf(other);
                if (guest && !guest->IsWerewolf() && guest->IsAvailable())
                    ++listeners;
            }
        }
        if (listeners == 0) {
            Log(Nimbo::LogWarning, this, "Cannot howl - no interesting listeners on the same floor.");
            CancelCurrentRequest(true, false);
            return false;
        }
        PlayScreenSound(GetGame(), "SOUND_MW_ACTION_ROCKO");
        return true;
    }
    return true;
}

void THotelCustomer::OnWakeUpDelayDone()
{
    // The request may have ended while the bar ran.
    if (KindOf(currentRequest) != kRequestWakeUp || currentRequest->IsFinished())
        return;
    if (const auto meter = GetPatienceMeter())
        meter->SetVisible(true);
    PlayScreenSound(GetGame(), "SOUND_MW_EVENT_NEW_REQUEST");
    UpdateRequestSpeed();
}

void THotelCustomer::OnSpecialRequestShown(const std::shared_ptr<TRequest>& request)
{
    // Two groups of requests need something when they are shown: Igor's mess or pool puts a copy
    // of the item's clip into the room's back clip, and the sleepwalk sends the guest out of its
    // room. Other kinds pass through unchanged.
    const int kind = KindOf(request);
    const auto assigned = GetRoom();
    if (kind == kRequestIgorMess || kind == kRequestIgorPool) {
        const auto item = request ? request->GetItem() : nullptr;
        const auto back = assigned ? assigned->GetBackItemClip() : nullptr;
        if (item && item->GetItemClip() && back)
            back->AddCopyOf(item->GetItemClip());
        return;
    }
    if (kind != kRequestSleepwalk)
        return;
    LeaveRoom({});
    if (const auto meter = GetPatienceMeter())
        meter->SetVisible(false);
    // The state must be SPECIAL before SleepwalkStep is called below, because that method returns
    // at once in any other state and the walk would never start.
    SetState(SPECIAL);
    SetAction(kSpecial, kNone);
    // A null start is allowed for the first step: it then leaves out no node and picks among all
    // that were found.
    const auto start = assigned ? assigned->GetDefinitionNode() : nullptr;
    TCustomer::PlaceAtNode(GetSelf(), start, {});
    BuildHitMap();
    SleepwalkStep(start);
}

// ---- sleepwalking ----

std::vector<std::shared_ptr<Nimbo::TGraphNode>> THotelCustomer::CollectSleepwalkNodes(
    const std::shared_ptr<Nimbo::TGraphNode>& leaveOut) const
{
    std::vector<std::shared_ptr<Nimbo::TGraphNode>> found;
    const auto assigned = GetRoom();
    if (!assigned)
        return found;
    char prefix[32];
    // The floor number is padded to two digits: floor 3 gives "Floor03Sleepwalk", which matches a
    // node named "Floor03Sleepwalk2" but none of floor 13. The nodes in the level must follow this
    // pattern.
    std::snprintf(prefix, sizeof prefix, "Floor%02dSleepwalk", assigned->GetFloor());
    const std::string wanted(prefix);
    const auto scene = LevelScene(GetGame(), GetClip());
    if (!scene || scene->GetGraphs().empty() || !scene->GetGraphs().front())
        return found;
    // A node counts only if its group mask shares a bit with the scene's variant mask: with a
    // scene mask of 5, a node of mask 4 stays and one of mask 2 is passed over. Only the scene's
    // first graph is searched.
    const std::uint32_t mask = scene->GetVariantMask();
    for (const auto& node : scene->GetGraphs().front()->GetNodes()) {
        if (!node || node == leaveOut || (node->groupMask & mask) == 0)
            continue;
        if (node->name.compare(0, wanted.size(), wanted) == 0)
            found.push_back(node);
    }
    return found;
}

void THotelCustomer::SleepwalkStep(const std::shared_ptr<Nimbo::TGraphNode>& node)
{
    // A caught sleepwalker walks home instead.
    if (state != SPECIAL || KindOf(currentRequest) != kRequestSleepwalk || currentRequest->IsFinished())
        return;
    // Leaving out the node just reached forces a real move each time. The emptiness test must come
    // before the draw, which needs at least one node to index.
    const auto nodes = CollectSleepwalkNodes(node);
    if (nodes.empty())
        return;
    const auto next = nodes[static_cast<size_t>(Murkwell::GameRandIndex(static_cast<int>(nodes.size())))];
    const std::weak_ptr<THotelCustomer> weak = GetSelf();
    // The arrival callback calls this method again with the node reached, so the walk has no end
    // of its own; it stops when the checks at the top fail or no other node is left.
    MoveToNode(GetSelf(), next, [weak, next] {
        if (const auto guest = weak.lock())
            guest->SleepwalkStep(next);
    });
}

void THotelCustomer::NotifySleepwalkerCaught()
{
    // Tested before anything is changed, so a late or repeated catch only leaves a log entry and
    // cannot cancel a request of another kind.
    if (state != SPECIAL || KindOf(currentRequest) != kRequestSleepwalk || currentRequest->IsFinished()) {
        Log(Nimbo::LogError, this, "NotitySleepwalkerCatched - but Im awake!");
        return;
    }
    // Takes away the areas built when the walk began, so the guest cannot be caught again on the
    // way home.
    ClearHitAreas();
    CancelCurrentRequest(false, true);
    Pause();
    SetAction(kSpecial, kNone);
    const std::weak_ptr<THotelCustomer> weak = GetSelf();
    // The clip on show: its mood variant, whose picture plays and so reports its end (a hidden variant never would).
    PlayAnimationThen(GetAnimation(), [weak] {
        // The way home is a chain of three callbacks: the animation ends, the guest walks to its
        // room's node, then it enters and asks for the next request. Each link locks the guest
        // anew, so the chain simply breaks off if the guest goes in between.
        const auto guest = weak.lock();
        const auto assigned = guest ? guest->GetRoom() : nullptr;
        if (!guest)
            return;
        guest->MoveToNode(guest, assigned ? assigned->GetDefinitionNode() : nullptr, [weak] {
            if (const auto home = weak.lock())
                home->EnterRoom([weak] {
                    if (const auto inside = weak.lock())
                        inside->StartNextRequest();
                });
        });
    });
}

// ---- combing ----

void THotelCustomer::Comb()
{
    // The state turns to SPECIAL right below, so a second call during the combing is stopped here.
    if (state != REQUEST) {
        Log(Nimbo::LogError, this, "Not in state REQUEST?|!!");
        return;
    }
    SetState(SPECIAL);
    if (KindOf(currentRequest) != kRequestYeti) {
        Log(Nimbo::LogError, this, "Not requesting Combing|!!");
        return;
    }
    SetAction(kSpecialEnd, kNone);
    const auto clip = GetAnimation();
    Nimbo::ChainChildImages(clip);
    PlayAnimationThen(clip, {});
}

// ---- flashing ----

std::vector<std::shared_ptr<Nimbo::TGraphNode>> THotelCustomer::FindFlasherSpots(
    const std::shared_ptr<THotelCustomer>& victim) const
{
    // Nodes made for flashing win over the room's ordinary one: for a room clip named "Room12",
    // "Room12FlasherDef" is looked up first and "Room12Def" only if that finds nothing. The result
    // is empty without a victim, its room clip or a graph.
    std::vector<std::shared_ptr<Nimbo::TGraphNode>> spots;
    const auto victimRoom = victim ? victim->GetRoom() : nullptr;
    const auto roomClip = victimRoom ? victimRoom->GetClip() : nullptr;
    const auto scene = LevelScene(GetGame(), GetClip());
    if (!roomClip || !scene || scene->GetGraphs().empty() || !scene->GetGraphs().front())
        return spots;
    const auto& graph = scene->GetGraphs().front();
    graph->FindNodesById(spots, roomClip->GetName() + "FlasherDef", scene->GetVariantMask());
    if (spots.empty())
        graph->FindNodesById(spots, roomClip->GetName() + "Def", scene->GetVariantMask());
    return spots;
}

void THotelCustomer::CheckFlasher(const std::shared_ptr<TRequest>& request)
{
    const auto assigned = GetRoom();
    // One flasher at a time on a floor: if another invisible guest is already out, this one keeps
    // its request.
    if (assigned) {
        for (const auto& other : RoomsOnMyFloor()) {
            const auto guest = other == assigned ? nullptr : OccupantOf(other);
            if (guest && guest->IsInvisible() && guest->GetState() == FLASHING)
                return;
        }
    }
    const auto victim = FindFlasherVictim();
    if (!victim)
        return;
    // Without a spot at the victim's room nobody flashes: the request goes on.
    if (FindFlasherSpots(victim).empty()) {
        Log(Nimbo::LogWarning, this, "No place to flash at the victim's room: the request goes on.");
        return;
    }
    // The kind is read and queued again before the running request is cancelled, so the guest
    // still has it to come back to after the visit.
    PushFrontRequest(KindOf(request), kFlasherReturnDelay);
    CancelCurrentRequest(false, false);
    StartFlashing(victim);
}

std::shared_ptr<THotelCustomer> THotelCustomer::FindFlasherVictim() const
{
    const auto assigned = GetRoom();
    if (!assigned)
        return {};
    // The first fitting neighbour in the order of the room list is taken, without a draw. It must
    // be in REQUEST, the state that is tested again on arrival.
    for (const auto& other : RoomsOnMyFloor()) {
        if (other == assigned)
            continue;
        const auto guest = OccupantOf(other);
        if (guest && !guest->IsInvisible() && guest->GetState() == REQUEST && guest->IsAvailable())
            return guest;
    }
    return {};
}

void THotelCustomer::StartFlashing(const std::shared_ptr<THotelCustomer>& victim)
{
    hasFlashed = true;
    LeaveRoom({});
    // Set before the walk starts, so CheckFlasher of other guests on the floor sees this one as
    // busy from the moment it leaves.
    SetState(FLASHING);
    // The spots are collected again rather than handed over by CheckFlasher; if there are none
    // now, the guest, already outside, is sent back to its room.
    const auto spots = FindFlasherSpots(victim);
    if (spots.empty()) {
        ReturnToRoom();
        return;
    }
    const auto spot = spots[static_cast<size_t>(Murkwell::GameRandIndex(static_cast<int>(spots.size())))];
    const std::weak_ptr<THotelCustomer> weak = GetSelf();
    // The victim is held weakly too: it may leave the hotel during the walk, and OnFlasherArrived
    // then gets a null pointer.
    const std::weak_ptr<THotelCustomer> weakVictim = victim;
    MoveToNode(GetSelf(), spot, [weak, weakVictim] {
        if (const auto guest = weak.lock())
            guest->OnFlasherArrived(weakVictim.lock());
    });
}

void THotelCustomer::OnFlasherArrived(const std::shared_ptr<THotelCustomer>& victim)
{
    // The walk takes time, so the victim may be gone or no longer in REQUEST; the flasher then
    // turns back without a show.
    if (!victim || victim->GetState() != REQUEST) {
        ReturnToRoom();
        return;
    }
    victim->OnFlashed(GetSelf());
    SetAction(kSpecial, kNone);
    const auto victimRoom = victim->GetRoom();
    const auto customerNode = victimRoom ? victimRoom->FindCustomerNode() : nullptr;
    if (customerNode && GetClip()) {
        // Points from the flasher to the victim's place: from (100, 200) to a node at (160, 200)
        // the difference is (60, 0), normalised to (1, 0). Without such a node the guest keeps its
        // direction.
        const Nimbo::NimboVector2 toward = (customerNode->GetPosition() - GetClip()->GetWorldPosition()).Normalize();
        SetDirection(DirectionFromVector(toward));
    }
    PlayScreenSound(GetGame(), "SOUND_MW_ACTION_FLASHER");
    // Fetched only after the action and direction are set, so it reflects both.
    const auto clip = GetAnimation();
    Nimbo::ChainChildImages(clip);
    PlayAnimationThen(clip, {});
}

void THotelCustomer::OnFlashed(const std::shared_ptr<THotelCustomer>& flasher)
{
    if (state != REQUEST)
        return;
    // The victim's current request is interrupted by the flasher's, and the visitor is noted only
    // then; a call in another state leaves both untouched.
    InterruptWithRequest(kRequestFlasher, -1.0f);
    visitingFlasher = flasher;
}
