// The pointer over guests: a press on a room's request bubble queues that room's action at once, a press on a
// guest's luggage at the store or on a busy guest (sleepwalking, being combed) is remembered and queues its action
// when the left button comes up over the same thing, and the pointer's moves mark the reception guest that a press
// would pick up and light up the luggage under it. Also where a point text over a guest shows.

#include "Game/HotelImpl.h"

#include "Common/Luggage.h"
#include "Common/PointEffect.h"
#include "Common/Tutorial.h"
#include "Game/HotelCustomer.h"
#include "Game/HotelGame.h"
#include "Game/HotelPlayer.h"
#include "Game/HotelRequest.h"
#include "Game/HotelRoom.h"
#include "Game/LuggageStore.h"
#include "engine/content/Clip.h"
#include "engine/core/TextUtils.h"
#include "engine/ui/Button.h"

namespace {

// Ten characters, the count UpdateHover passes to compare; a prefix of another length has to
// change that number too.
const char* const kDragLessonPrefix = "CustomerTo";

// Where guests or luggage overlap, the larger world y wins. An empty clip counts as 0, so the
// comparison still works.
float ClipDepth(const std::shared_ptr<Nimbo::Clip>& clip)
{
    return clip ? clip->GetWorldPosition().y : 0.0f;
}

} // namespace

std::shared_ptr<TPointEffect> THotelImpl::CreatePointEffectAtCustomer(const std::shared_ptr<THotelCustomer>& guest)
{
    if (!guest)
        return {};
    if (const auto room = guest->GetRoom())
        return CreatePointEffectAtRoom(room);
    // A guest without its "Particle" clip shows its points where it stands.
    const auto clip = guest->GetParticleClip() ? guest->GetParticleClip() : guest->GetClip();
    return clip ? CreatePointEffectAt(clip->GetWorldPosition()) : nullptr;
}

// Takes at most one request: once mPressedRequest is set, by this press or an earlier one, further
// bubbles are passed over. The result tells whether a request is remembered, so it is true in both
// cases.
bool THotelImpl::PressRequestBubble(int x, int y)
{
    const auto screen = GetHotelScreen();
    for (const auto& guest : mCustomers) {
        if (!guest)
            continue;
        const auto request = guest->GetCurrentRequest();
        const auto room = guest->GetRoom();
        const auto bubble = room ? room->GetRequestClip() : nullptr;
        if (!bubble || !request || !request->IsVisible() || request->IsFinished())
            continue;
        if (!THotelRequest::ClipContainsPoint(bubble, x, y) || mPressedRequest)
            continue;
        mPressedRequest = request;
        // Room 3 gives "Room03Def". Without such a button nothing is queued, yet the request stays
        // remembered.
        const std::string name = Nimbo::FormatText("Room%02dDef", room->GetNumber());
        if (const auto button = screen ? screen->FindButtonByName(name) : nullptr)
            QueueAction(name, button, nullptr);
    }
    return mPressedRequest != nullptr;
}

bool THotelImpl::PressLuggage(int x, int y)
{
    for (const auto& guest : mCustomers) {
        const auto luggage = guest ? guest->GetLuggage() : nullptr;
        if (!luggage || !luggage->HitTest(x, y) || !luggage->GetIcon() || !luggage->GetIcon()->IsVisible())
            continue;
        mPressedLuggage = luggage;
        return true;
    }
    return false;
}

bool THotelImpl::PressBusyCustomer(int x, int y)
{
    for (const auto& guest : mCustomers) {
        if (guest && guest->GetState() == SPECIAL && guest->HitTest(x, y)) {
            mPressedCustomer = guest;
            return true;
        }
    }
    return false;
}

// True whenever a luggage press was remembered, even if the button came up elsewhere or nothing
// was queued. The press is forgotten either way, so it is judged only once.
bool THotelImpl::ReleasePressedLuggage(int x, int y)
{
    if (!mPressedLuggage)
        return false;
    const auto luggage = mPressedLuggage;
    if (luggage->HitTest(x, y)) {
        const auto owner = std::dynamic_pointer_cast<THotelCustomer>(luggage->GetOwner());
        const auto slot = owner ? owner->GetLuggageSlot() : nullptr;
        if (slot) {
            // Luggage the player already carries whole needs no trip. With three slots and two of
            // the items held, the third turns this false and the action is queued; luggage without
            // slots stays true and queues nothing.
            bool carriesAll = true;
            for (int i = 0; i < luggage->GetSlotCount() && carriesAll; ++i)
                carriesAll = mPlayer && mPlayer->HasItem(luggage->GetSlotItem(i));
            if (!carriesAll)
                QueueLuggageAction("Luggage", "", luggage, slot->node);
        }
    }
    mPressedLuggage.reset();
    return true;
}

bool THotelImpl::ReleasePressedCustomer(int x, int y)
{
    if (!mPressedCustomer)
        return false;
    const auto guest = mPressedCustomer;
    // A guest without a current node gives the action no place to go: the press is dropped.
    if (guest->HitTest(x, y))
        if (const auto node = guest->GetCurrentNode())
            QueueCharacterAction("Customer", "", guest, node);
    mPressedCustomer.reset();
    return true;
}

void THotelImpl::UpdateHover(int x, int y, bool luggage)
{
    std::shared_ptr<THotelCustomer> best;
    for (const auto& guest : mCustomers) {
        if (!guest || !guest->HitTest(x, y) || guest->IsWalking() || guest->GetState() != ARRIVAL || guest->GetRoom())
            continue;
        if (!best || ClipDepth(guest->GetClip()) > ClipDepth(best->GetClip()))
            best = guest;
    }
    // While a tutorial step shows, a guest is marked only if the step's action begins with
    // "CustomerTo". A shorter action such as "Customer" compares unequal and clears the mark.
    if (mTutorial && mTutorial->IsRunning() && !mTutorial->IsStepHidden() &&
        mTutorial->GetCurrentAction().compare(0, 10, kDragLessonPrefix) != 0)
        best.reset();

    // With the key clip visible and a guest marked as dragged, the marks stay as they are;
    // otherwise moving the pointer off that guest would take its mark away.
    bool keyDrag = false;
    if (mKeyClip && mKeyClip->IsVisible())
        for (const auto& guest : mCustomers)
            keyDrag = keyDrag || (guest && guest->IsDragged());
    if (!keyDrag)
        for (const auto& guest : mCustomers)
            if (guest)
                guest->SetDragged(guest == best);

    if (!luggage)
        return;
    std::shared_ptr<TLuggage> bestLuggage;
    for (const auto& guest : mCustomers) {
        const auto candidate = guest ? guest->GetLuggage() : nullptr;
        if (!candidate || !candidate->GetIcon() || !candidate->HitTest(x, y))
            continue;
        if (!bestLuggage || ClipDepth(candidate->GetIcon()) > ClipDepth(bestLuggage->GetIcon()))
            bestLuggage = candidate;
    }
    // Goes through all luggage so that the previous highlight goes out; with nothing under the
    // pointer bestLuggage is empty and each one is turned off.
    for (const auto& guest : mCustomers)
        if (const auto owned = guest ? guest->GetLuggage() : nullptr)
            owned->SetHighlighted(owned == bestLuggage);
}
