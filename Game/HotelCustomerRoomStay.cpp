// A guest's way to its room and its stay there: the room it is given, the walk from the reception (riding the
// elevator where the graph leads through it) to one of the room's definition nodes, the doors it opens and closes,
// going in (the sleep sign when it has nothing more to ask), stepping out in front of the door while it wants
// something, going back in, walking back after being away, and giving the room up at the end.

#include "Game/HotelCustomer.h"

#include "Common/DoorBase.h"
#include "Common/GameBase.h"
#include "Common/GameRandom.h"
#include "Common/IGame.h"
#include "Common/Item.h"
#include "Common/Patience.h"
#include "Common/Reception.h"
#include "Common/Tutorial.h"
#include "Game/HotelImpl.h"
#include "Game/HotelRequest.h"
#include "Game/HotelRoom.h"
#include "Game/LuggageStore.h"
#include "engine/content/Clip.h"
#include "engine/content/Graph.h"
#include "engine/content/Scene.h"
#include "engine/core/Log.h"

namespace {

using Node = std::shared_ptr<Nimbo::TGraphNode>;

// The nodes of the level's first graph whose id is the room clip's name + "Def", in the stage's variant.
std::vector<Node> FindDefinitionNodes(const std::shared_ptr<IGame>& game, const std::string& id)
{
    // Stays empty when the game, screen, scene or graph is absent; callers treat that as a missing
    // room definition.
    std::vector<Node> nodes;
    const auto screen = game ? game->GetGameScreen() : nullptr;
    const auto scene = screen ? screen->GetScene() : nullptr;
    if (!scene || scene->GetGraphs().empty() || !scene->GetGraphs().front())
        return nodes;
    const std::uint32_t mask = scene->GetVariantMask();
    // The id must match exactly and the masks must share a bit: a groupMask of 2 under a variant
    // mask of 1 gives 0, and the node is left out.
    for (const auto& node : scene->GetGraphs().front()->GetNodes())
        if (node && node->id == id && (node->groupMask & mask) != 0)
            nodes.push_back(node);
    return nodes;
}

// A room without doors counts as open here and as closed in AreDoorsClosed, so OpenDoors and
// CloseDoors both go straight to their continuation.
bool AreDoorsOpen(const THotelRoom& room)
{
    for (const auto& entry : room.GetDoors())
        if (entry.second && !entry.second->IsOpen())
            return false;
    return true;
}

bool AreDoorsClosed(const THotelRoom& room)
{
    for (const auto& entry : room.GetDoors())
        if (entry.second && !entry.second->IsClosed())
            return false;
    return true;
}

int RequestKind(const std::shared_ptr<TRequest>& request)
{
    const auto item = request ? request->GetItem() : nullptr;
    return item ? item->GetKind() : -1;
}

std::string RoomClipName(const std::shared_ptr<THotelRoom>& room)
{
    const auto clip = room ? room->GetClip() : nullptr;
    return clip ? clip->GetName() : std::string();
}

} // namespace

void THotelCustomer::AssignRoom(const std::shared_ptr<THotelRoom>& assigned)
{
    Log(Nimbo::LogDebug, this, "Room \"%s\" assigned", RoomClipName(assigned).c_str());
    // The cat is placed at the room at once, without waiting for the guest's walk. A null room is
    // accepted and leaves the cat where it is.
    if (cat && assigned)
        PlaceCatAt(assigned->GetDefinitionNode());
    room = assigned;
}

void THotelCustomer::MoveToPlace()
{
    TCustomer::MoveToPlace();
    GoToAssignedRoom();
}

// Sends the guest from the reception to its room. The rest happens in callbacks: to the waiting
// node, on to the room, the meter attached, doors opened, room entered, current request completed,
// annoyers on the floor told.
void THotelCustomer::GoToAssignedRoom()
{
    const auto assigned = GetRoom();
    const std::string id = RoomClipName(assigned) + "Def";
    const auto nodes = FindDefinitionNodes(GetGame(), id);
    // Checked before the luggage, the state or the place is touched, so a failure here leaves
    // those as they were.
    if (nodes.empty()) {
        Log(Nimbo::LogError, this, "Missing room definition '%s'.", id.c_str());
        return;
    }

    // The luggage's plates at the room: its icons, and each piece's request plate and picture.
    if (luggage && assigned) {
        if (const auto icons = luggage->GetIcon())
            if (const auto plates = assigned->GetPlatesIconClip())
                for (const auto& child : icons->GetChildren())
                    if (child)
                        for (const auto& grandchild : child->GetChildren())
                            if (grandchild)
                                plates->AddCopyOf(grandchild);
        for (int i = 0; i < luggage->GetSlotCount(); ++i) {
            const auto item = luggage->GetSlotItem(i);
            if (!item)
                continue;
            const auto plate = item->GetRequestClip() ? item->GetRequestClip()->FindChild("Plate") : nullptr;
            if (plate && assigned->GetPlatesRequestClip())
                assigned->GetPlatesRequestClip()->AddCopyOf(plate);
            if (item->GetItemClip() && assigned->GetPlatesItemClip())
                assigned->GetPlatesItemClip()->AddCopyOf(item->GetItemClip());
        }
    }
    if (const auto slot = GetLuggageSlot())
        slot->PlaceLuggage();

    SetState(TO_ROOM);

    if (const auto place = GetPlace()) {
        // Several nodes may carry the same id and one is picked at random. The list is not empty
        // here, so GameRandIndex gets at least 1.
        const Node target = nodes[static_cast<size_t>(Murkwell::GameRandIndex(static_cast<int>(nodes.size())))];
        const std::weak_ptr<THotelCustomer> weak = GetSelf();
        // Each step is nested in the one before because the doors may take time. Every level locks
        // the guest again, and if it is gone by then the chain simply ends.
        const auto enterAndSettle = [weak] {
            const auto self = weak.lock();
            if (!self)
                return;
            self->AttachPatienceToRoom([weak] {
                if (const auto guest = weak.lock())
                    guest->OpenDoors([weak] {
                        if (const auto inside = weak.lock())
                            inside->EnterRoom([weak] {
                                // The request is completed only after EnterRoom has set IN_ROOM;
                                // FinishRequest would otherwise not draw the next wish from the
                                // queue.
                                if (const auto settled = weak.lock())
                                    settled->CompleteRequestThen([weak] {
                                        const auto arrived = weak.lock();
                                        const auto hotel = arrived ? arrived->GetHotel() : nullptr;
                                        if (hotel)
                                            hotel->NotifyAnnoyersOnFloor(arrived);
                                    });
                            });
                    });
            });
        };
        PlaceAtNode(GetSelf(), place->waitingNode, [weak, target, enterAndSettle] {
            if (const auto self = weak.lock())
                self->MoveToNode(self, target, enterAndSettle);
        });
    }
    // Given up last, since the waiting node above is read from the place.
    LeavePlace();
}

// Calls itself again from the room's callback until no door is left that is not open, and only
// then runs the continuation. With no room, or with the doors already open, the continuation runs
// before this returns. If the guest is gone when the doors report back, the continuation is
// dropped.
void THotelCustomer::OpenDoors(const Callback& continuation)
{
    const auto assigned = GetRoom();
    if (assigned && !AreDoorsOpen(*assigned)) {
        Log(Nimbo::LogDebug, this, "Openning doors.");
        const std::weak_ptr<THotelCustomer> weak = GetSelf();
        assigned->OpenAllDoors([weak, continuation] {
            if (const auto self = weak.lock())
                self->OpenDoors(continuation);
        });
        return;
    }
    Log(Nimbo::LogDebug, this, "Room doors are open.");
    if (continuation)
        continuation();
}

// The counterpart of OpenDoors, with the same repeated check. A door in mid-movement may be
// neither open nor closed, which is why the two tests are separate.
void THotelCustomer::CloseDoors(const Callback& continuation)
{
    const auto assigned = GetRoom();
    if (assigned && !AreDoorsClosed(*assigned)) {
        Log(Nimbo::LogDebug, this, "Closing doors.");
        const std::weak_ptr<THotelCustomer> weak = GetSelf();
        assigned->CloseAllDoors([weak, continuation] {
            if (const auto self = weak.lock())
                self->CloseDoors(continuation);
        });
        return;
    }
    Log(Nimbo::LogDebug, this, "Room doors are closed.");
    if (continuation)
        continuation();
}

void THotelCustomer::EnterRoom(const Callback& continuation)
{
    Log(Nimbo::LogDebug, this, "Entering the room");
    const auto assigned = GetRoom();
    // Only takes the request off the room's display; currentRequest stays and can still be
    // completed by the continuation.
    if (assigned && currentRequest)
        assigned->RemoveRequest(currentRequest);
    if (const auto meter = GetPatienceMeter())
        meter->SetVisible(false);
    SetAction(TCharacter::kNone, TCharacter::kNone);
    if (assigned) {
        assigned->SetFlowersVisible(false);
        const auto game = GetGame();
        const auto tutorial = game ? game->GetTutorial() : nullptr;
        const int kind = RequestKind(currentRequest);
        // The sign normally needs an empty queue. While a tutorial runs, one remaining record is
        // allowed too, and a wake-up, yeti or sleepwalk request shows it whatever is queued.
        const bool sleep = (requestQueue.empty() && !sleeping) ||
                           (requestQueue.size() == 1 && tutorial && tutorial->IsRunning()) ||
                           kind == kRequestWakeUp || kind == kRequestYeti || kind == kRequestSleepwalk;
        assigned->SetZzzParticleVisible(sleep);
        sleeping = sleep;
    }
    // Set before the continuation, which may complete a request or start the next and relies on
    // the guest being inside.
    SetState(IN_ROOM);
    // Not waited for: the continuation may run while the doors are still closing.
    CloseDoors({});
    if (continuation)
        continuation();
}

void THotelCustomer::LeaveRoom(const Callback& continuation)
{
    Log(Nimbo::LogDebug, this, "Leaving the room");
    if (const auto meter = GetPatienceMeter())
        meter->SetVisible(true);
    if (const auto assigned = GetRoom()) {
        assigned->SetZzzParticleVisible(false);
        // Moves the guest to the room's customer node before the idle pose makes it visible again.
        if (const auto node = assigned->FindCustomerNode())
            PlaceAtNode(node);
    }
    SetAction(TCharacter::kIdle, TCharacter::kNone);
    // Has to precede the continuation. The one from OnRequestShown ends by setting REQUEST, which
    // a later OUTSIDE_ROOM would overwrite.
    SetState(OUTSIDE_ROOM);
    OpenDoors({});
    if (continuation)
        continuation();
}

// Called at the end of FinishRequest. A guest in front of its door goes back in, and EnterRoom
// hides the meter; in any other state only the meter and the progress bar are hidden.
void THotelCustomer::ResumeRoomStay()
{
    if (GetState() == OUTSIDE_ROOM) {
        EnterRoom({});
        return;
    }
    if (const auto meter = GetPatienceMeter())
        meter->SetVisible(false);
    if (const auto assigned = GetRoom())
        assigned->HideProgressBar();
}

// Used when a guest comes back from a visit, as FinishRequest does with visitingFlasher. It walks
// to one of the room's nodes and enters without waiting for doors; no request is completed, so the
// next wish is started explicitly.
void THotelCustomer::ReturnToRoom()
{
    const std::string id = RoomClipName(GetRoom()) + "Def";
    const auto nodes = FindDefinitionNodes(GetGame(), id);
    if (nodes.empty()) {
        Log(Nimbo::LogError, this, "Missing room definition '%s'.", id.c_str());
        return;
    }
    SetAction(TCharacter::kIdle, TCharacter::kNone);
    const Node target = nodes[static_cast<size_t>(Murkwell::GameRandIndex(static_cast<int>(nodes.size())))];
    const std::weak_ptr<THotelCustomer> weak = GetSelf();
    MoveToNode(GetSelf(), target, [weak] {
        if (const auto self = weak.lock())
            self->EnterRoom([weak] {
                // Runs after EnterRoom has decided on the sleep sign, so that decision still
                // counts the wish about to be taken from the queue.
                if (const auto inside = weak.lock())
                    inside->StartNextRequest();
            });
    });
}

// The continuation runs after Complete has returned, and at once when there is no current request.
void THotelCustomer::CompleteRequestThen(const Callback& continuation)
{
    // A copy: completing the request starts the next one, which replaces the current request.
    if (const auto request = currentRequest)
        request->Complete();
    if (continuation)
        continuation();
}

void THotelCustomer::DetachFromRoom()
{
    // Undoes AttachPatienceToRoom, so the meter does not stay on the clip of a room the guest no
    // longer has.
    if (const auto meter = GetPatienceMeter())
        meter->ReturnToOwner();
    if (const auto assigned = GetRoom()) {
        assigned->HideProgressBar();
        assigned->SetOccupant(nullptr);
        // Asks the room directly: CloseDoors would look the room up again through the guest when
        // the doors report back, and the link is cut just below.
        assigned->CloseAllDoors({});
    }
    room.reset();
}
