// A guest's wishes: the queue of pending requests, creating and starting them with their handlers, the patience of
// a request and its penalty for lost hearts, the request speed, the bubble, interruptions, the parallel second
// request and the laundry left behind at check-out.

#include "Game/HotelCustomer.h"

#include "Common/GameBase.h"
#include "Common/IGame.h"
#include "Common/Item.h"
#include "Common/Patience.h"
#include "Common/Tutorial.h"
#include "Game/HotelImpl.h"
#include "Game/HotelRequest.h"
#include "Game/HotelRoom.h"
#include "app/Application.h"
#include "app/HotelConfig.h"
#include "engine/content/Clip.h"
#include "engine/content/Graph.h"
#include "engine/core/Log.h"

#include <cmath>

namespace {

// Works a guest's wishes off one after another. StartNextRequest takes the front record of
// requestQueue, and CreateRequest stores the resulting request in currentRequest and binds the
// handlers that follow it from activation to its end. Completion and cancellation meet in
// FinishRequest, which clears what belonged to that request and, if the guest is in or outside its
// room, asks for the next record. secondRequest runs beside the current one without patience of
// its own and makes the first run faster. Once the queue is empty, the hearts left in the patience
// meter decide between CHECKED_OUT and LOST.
int KindOf(const std::shared_ptr<TRequest>& request)
{
    const auto item = request ? request->GetItem() : nullptr;
    return item ? item->GetKind() : -1;
}

using RequestHandler = void (THotelCustomer::*)(const std::shared_ptr<TRequest>&);

// A request handler that holds the guest weakly: a request may outlive its guest in the level's registry.
TRequest::Callback Bind(const std::weak_ptr<THotelCustomer>& guest, RequestHandler handler)
{
    return [guest, handler](const std::shared_ptr<TRequest>& request) {
        if (const auto self = guest.lock())
            ((*self).*handler)(request);
    };
}

} // namespace

// Builds the request and wires it up, but does not activate it. Returns null when none can be
// made; currentRequest is then not assigned, though a request that was still running has already
// been cancelled.
std::shared_ptr<THotelRequest> THotelCustomer::CreateRequest(int kind, float delay)
{
    // A request still running gives way first. Left registered and active, it would hold back the new one in the
    // level's queue of this guest's requests, and the new request would never report its activation (a wake-up
    // call would never ring, a sleepwalk never start).
    if (currentRequest && !currentRequest->IsFinished())
        CancelCurrentRequest(false, true);
    // A shown tutorial step replaces whatever delay was passed with zero, including the -1 of
    // StartCheckoutLaundry.
    if (IsTutorialStepShown())
        delay = 0.0f;
    const auto game = GetGame();
    const auto self = GetSelf();
    std::shared_ptr<THotelRequest> request;
    std::shared_ptr<TItem> item;
    if (kind == kRequestLuggage && luggage)
        item = luggage->FirstUndeliveredItem();
    else if (kind == kRequestCat)
        item = GetCatItem();
    // Luggage and the cat already exist as items, so the request is built around that item. When
    // nothing is found there, as for the other kinds, a new item of the kind is made.
    if (item)
        request = THotelRequest::Create(game, self, item, delay);
    else
        request = THotelRequest::CreateWithNewItem(game, self, kind, delay);
    if (!request)
        return {};

    // The guest owns the request through currentRequest, so handlers holding the guest strongly
    // would form a cycle and keep both alive.
    const std::weak_ptr<THotelCustomer> weak = self;
    request->SetOnActivated(Bind(weak, &THotelCustomer::OnRequestActivated));
    request->SetOnShown(Bind(weak, &THotelCustomer::OnRequestShown));
    request->SetOnHidden(Bind(weak, &THotelCustomer::OnRequestHidden));
    request->SetOnCompleted(Bind(weak, &THotelCustomer::OnRequestCompleted));
    request->SetOnCancelled(Bind(weak, &THotelCustomer::OnRequestCancelled));
    request->SetOnTriggered(Bind(weak, &THotelCustomer::OnPatienceElapsed));
    request->SetOnTick([weak](const std::shared_ptr<TRequest>& r, float) {
        if (const auto guest = weak.lock())
            guest->OnRequestTick(r);
    });
    request->SetShowOnActivate(true);
    request->SetHideOnFinish(true);
    request->SetPeriod(GetBasePatience(kind));

    // Stored before the speed is chosen, because UpdateRequestSpeed works on currentRequest.
    currentRequest = request;
    UpdateRequestSpeed();
    return request;
}

void THotelCustomer::StartNextRequest()
{
    // FinishRequest calls this method after a cancellation too. While the flag is set, neither the
    // queue nor the guest's state is touched.
    if (keepQueueOnCancel)
        return;
    if (requestQueue.empty()) {
        const auto meter = GetPatienceMeter();
        // One heart is enough to check out, and a guest without a meter counts as content; zero
        // hearts means LOST.
        SetState(!meter || meter->GetIconCount() >= 1 ? CHECKED_OUT : LOST);
        return;
    }
    const auto game = GetGame();
    const auto tutorial = game ? game->GetTutorial() : nullptr;
    // A visible tutorial step holds the queue back unless its action is ShowRequest. The record
    // stays at the front for a later call. An empty queue was handled above, so a step does not
    // hold up the check-out.
    const bool stepShown = tutorial && tutorial->IsRunning() && !tutorial->IsStepHidden();
    if (stepShown && tutorial->GetCurrentAction() != "ShowRequest")
        return;
    // Copied, because pop_front destroys the element that front() refers to.
    const TRequestConfig record = requestQueue.front();
    requestQueue.pop_front();
    StartRequest(record.GetKind(), record.GetTime());
    // Asked again after StartRequest, since starting the request may have moved the tutorial on; a
    // step is only advanced if it is still the one waiting for a request.
    if (tutorial && tutorial->IsRunning() && !tutorial->IsStepHidden() &&
        tutorial->GetCurrentAction() == "ShowRequest")
        tutorial->Advance();
}

// Puts another request in front of the running one. The interrupted wish goes back to the head of
// the queue as a fresh record, so only its kind survives, not the patience already used.
void THotelCustomer::InterruptWithRequest(int kind, float delay)
{
    if (currentRequest) {
        // The kind is read before cancelling, as FinishRequest clears currentRequest. The extra
        // 0.01 s makes the old wish's delay slightly longer than the new one's: with a delay of 2
        // it comes back with 2.01.
        const TRequestConfig record(KindOf(currentRequest), delay + 0.01f, 1.0f);
        CancelCurrentRequest(false, true);
        // Pushed after the cancellation, so that nothing the cancellation sets off can draw this
        // record.
        requestQueue.push_front(record);
    }
    StartRequest(kind, delay);
}

void THotelCustomer::PushFrontRequest(int kind, float delay)
{
    // Only queues the wish; it starts when StartNextRequest next reaches the front.
    requestQueue.emplace_front(kind, delay, 1.0f);
}

// Seconds of patience before any penalty for lost hearts. The percentages of the upgrades and of
// the level are added up, not compounded, and applied once: a base of 40 with 10% and 15% gives 40
// + 25 * 40 / 100 = 50.
float THotelCustomer::GetBasePatience(int kind)
{
    if (kind == kRequestRocko)
        return 0.0f;
    const auto record = std::dynamic_pointer_cast<TCustomerConfig>(GetConfig());
    const float base = record ? record->GetPatience() : 30.0f;
    float percent = 0.0f;
    const auto game = GetGame();
    const auto config = game ? game->GetConfig() : nullptr;
    if (config) {
        std::shared_ptr<Nimbo::TGraphNode> node;
        if (kind != kRequestReception) {
            const auto assigned = GetRoom();
            const auto roomClip = assigned ? assigned->GetClip() : nullptr;
            const auto hotel = GetHotel();
            if (hotel && roomClip)
                node = hotel->FindNodeById(roomClip->GetName() + "Def");
        }
        for (const auto& entry : config->GetUpgradeMap()) {
            const auto upgrade = entry.second ? entry.second->GetCurrentUpgrade() : nullptr;
            const auto set = upgrade ? upgrade->GetValueSet() : nullptr;
            if (!set)
                continue;
            const auto& values = set->GetValues();
            // The reception reads the second value of each upgrade's set, whatever room the
            // upgrade belongs to. Other kinds read the third value. Sets too short for the index
            // add nothing.
            if (kind == kRequestReception) {
                if (values.size() >= 2)
                    percent += values[1];
                continue;
            }
            // An upgrade belongs to the guest's room when its key and the node's name share their
            // first seven characters; shorter strings are compared whole. Without a node this
            // filter does not apply.
            if (node && node->name.substr(0, 7) != entry.first.substr(0, 7))
                continue;
            if (values.size() >= 3)
                percent += values[2];
        }
        const auto screen = game->GetGameScreen();
        const auto level = config->GetCurrentLevelConfig();
        // The level's modifier is a percentage as well and may be negative, which shortens the
        // patience.
        if (level)
            percent += level->GetPatienceModifier(screen ? screen->GetApplication() : nullptr);
    }
    const float bonus = percent * base / 100.0f;
    // Used only for the log; the test avoids dividing by a base of zero.
    const int shown = base != 0.0f ? static_cast<int>(bonus / base * 100.0f) : 0;
    if (bonus > 0.0f)
        Log(Nimbo::LogDebug, this, "+%.2fs patience bonus (%d%%)", bonus, shown);
    else if (bonus < 0.0f)
        Log(Nimbo::LogDebug, this, "-%.2fs patience bonus (%d%%)", -bonus, shown);
    else
        Log(Nimbo::LogDebug, this, "No patience bonus");
    return base + bonus;
}

// Chooses between speed 1 and speed 2. The reasons for 2 do not add up: a granny request with a
// second request beside it still runs at 2. Call it again whenever one of these conditions
// changes.
void THotelCustomer::UpdateRequestSpeed()
{
    if (!currentRequest)
        return;
    const int kind = KindOf(currentRequest);
    const auto meter = GetPatienceMeter();
    float speed = 1.0f;
    if (kind == kRequestGranny || kind == kRequestGrannyAnnoy || (secondRequest && !secondRequest->IsFinished()) ||
        (kind == kRequestWakeUp && meter && meter->IsVisible()))
        speed = 2.0f;
    // The tolerance only keeps the log quiet; the speed is set either way.
    if (std::fabs(currentRequest->GetSpeed() - speed) > 0.01f)
        Log(Nimbo::LogDebug, this, "Settiing multipler to %.2f", speed);
    currentRequest->SetSpeed(speed);
}

// Starts nothing by itself: the caller gets the request, or null. It has no handlers for elapsed
// patience or ticks, so it costs no hearts, and currentRequest is left alone.
std::shared_ptr<THotelRequest> THotelCustomer::StartSecondRequest(int kind)
{
    const auto self = GetSelf();
    const auto request = THotelRequest::CreateWithNewItem(GetGame(), self, kind, 0.0f);
    if (!request)
        return {};
    const std::weak_ptr<THotelCustomer> weak = self;
    request->SetOnActivated(Bind(weak, &THotelCustomer::OnSecondRequestActivated));
    request->SetOnCompleted(Bind(weak, &THotelCustomer::OnSecondRequestEnded));
    request->SetOnCancelled(Bind(weak, &THotelCustomer::OnSecondRequestEnded));
    request->SetShowOnActivate(true);
    request->SetHideOnFinish(true);
    request->SetPeriod(0.0f);
    secondRequest = request;
    if (const auto assigned = GetRoom())
        assigned->AddSecondRequest(request);
    return request;
}

void THotelCustomer::OnSecondRequestActivated(const std::shared_ptr<TRequest>& /*request*/)
{
    UpdateRequestSpeed();
}

void THotelCustomer::OnSecondRequestEnded(const std::shared_ptr<TRequest>& request)
{
    UpdateRequestSpeed();
    if (const auto assigned = GetRoom())
        assigned->RemoveSecondRequest(request);
    secondRequest.reset();
}

void THotelCustomer::StartCheckoutLaundry()
{
    // Washing no one can take anywhere would hold the room, and the shift, for ever.
    if (const auto hotel = GetHotel(); hotel && !hotel->HasLaundry()) {
        // There is no request in this case, so the handler gets null and the room is released at
        // once.
        ReleaseRoomAfterLaundry(nullptr);
        return;
    }
    const auto request = CreateRequest(kRequestLaundry, -1.0f);
    if (!request)
        return;
    // These calls override what CreateRequest has just set. Completion goes to
    // ReleaseRoomAfterLaundry instead of OnRequestCompleted, so it gives no heart back and does
    // not reach FinishRequest and the queue. The shown handler stays, and it is what brings up the
    // bubble for a guest that is CHECKED_OUT or LOST.
    request->SetPeriod(0.0f);
    request->SetOnCompleted(Bind(GetSelf(), &THotelCustomer::ReleaseRoomAfterLaundry));
    request->SetOnCancelled({});
    request->SetOnActivated({});
    ActivateRequest(request);
}

// The callback runs even when there is no room or request to show, so a chain waiting on it goes
// on.
void THotelCustomer::ShowRequestBubble(const Callback& callback)
{
    const auto game = GetGame();
    if (const auto screen = game ? game->GetGameScreen() : nullptr)
        screen->PlaySound("SOUND_MW_EVENT_NEW_REQUEST");
    const auto assigned = GetRoom();
    if (assigned && currentRequest) {
        const int kind = KindOf(currentRequest);
        assigned->ShowRequest(currentRequest, kind != kRequestLaundry && kind != kRequestRocko);
    }
    if (callback)
        callback();
}

// Moves the meter onto the room's health clip. As in ShowRequestBubble, the callback also runs
// when there is nothing to attach, otherwise the walk in GoToAssignedRoom would stop before the
// doors.
void THotelCustomer::AttachPatienceToRoom(const Callback& callback)
{
    const auto assigned = GetRoom();
    const auto health = assigned ? assigned->GetHealthClip() : nullptr;
    const auto meter = GetPatienceMeter();
    if (health && meter) {
        meter->AttachTo(health);
        meter->SetPosition(health->GetWorldPosition());
    }
    if (callback)
        callback();
}

// ---- the current request's handlers ----

void THotelCustomer::OnRequestActivated(const std::shared_ptr<TRequest>& request)
{
    const int kind = KindOf(request);
    // Wake-up and sleepwalk end here. Rocko goes on to the checks below only if
    // StartSpecialRequest returns true.
    if (kind == kRequestWakeUp || kind == kRequestSleepwalk || kind == kRequestRocko) {
        const bool goOn = StartSpecialRequest(request);
        if (kind != kRequestRocko || !goOn)
            return;
    }
    // The flasher check comes first: a guest that takes this branch does not notify its neighbours
    // here, even for an annoying kind.
    if (isInvisible && !hasFlashed && kind != kRequestLaundry && kind != kRequestLaundrySpecial)
        CheckFlasher(request);
    else if (IsAnnoyingRequest(kind))
        NotifyNeighbours(request);
}

void THotelCustomer::OnRequestShown(const std::shared_ptr<TRequest>& request)
{
    const int kind = KindOf(request);
    if (kind == kRequestIgorMess || kind == kRequestIgorPool)
        OnSpecialRequestShown(request);
    // The guest stays inside for a wake-up call: only the bubble is shown and the state is
    // unchanged.
    if (kind == kRequestWakeUp) {
        ShowRequestBubble({});
        return;
    }
    if (kind == kRequestSleepwalk) {
        OnSpecialRequestShown(request);
        return;
    }
    const std::weak_ptr<THotelCustomer> weak = GetSelf();
    // REQUEST is set only after the bubble has been shown, and each step checks again that the
    // guest still exists.
    auto showAndWait = [weak] {
        if (const auto guest = weak.lock())
            guest->ShowRequestBubble([weak] {
                if (const auto g = weak.lock())
                    g->SetState(REQUEST);
            });
    };
    // A guest in its room steps out first, and LeaveRoom then runs the same chain. A guest that is
    // LOST or CHECKED_OUT gets the bubble only, because moving it to REQUEST would undo its final
    // state.
    switch (state) {
    case IN_ROOM:
        LeaveRoom(showAndWait);
        break;
    case OUTSIDE_ROOM:
        showAndWait();
        break;
    case LOST:
    case CHECKED_OUT:
        ShowRequestBubble({});
        break;
    default:
        break;
    }
}

void THotelCustomer::OnRequestCompleted(const std::shared_ptr<TRequest>& request)
{
    const int kind = KindOf(request);
    // Must come before FinishRequest, which takes the next wish only in IN_ROOM or OUTSIDE_ROOM.
    if (state == REQUEST || state == SPECIAL)
        SetState(OUTSIDE_ROOM);
    const auto game = GetGame();
    if (const auto screen = game ? game->GetGameScreen() : nullptr)
        screen->PlaySound("SOUND_MW_ACTION_REQUEST_HANDLED");
    // A served wish gives one heart back, up to five: 3 becomes 4, 5 stays 5. The reception gives
    // none.
    if (kind != kRequestReception)
        if (const auto meter = GetPatienceMeter())
            if (meter->GetIconCount() < 5)
                meter->SetIconCount(meter->GetIconCount() + 1);
    FinishRequest(request, kind);
}

void THotelCustomer::OnRequestCancelled(const std::shared_ptr<TRequest>& request)
{
    // A guest being combed or walking in its sleep stays SPECIAL; no sound, no heart back.
    if (state == REQUEST)
        SetState(OUTSIDE_ROOM);
    FinishRequest(request, KindOf(request));
}

void THotelCustomer::FinishRequest(const std::shared_ptr<TRequest>& request, int kind)
{
    if (kind == kRequestWakeUp)
        if (const auto assigned = GetRoom())
            assigned->SetZzzParticleVisible(false);
    // The field is emptied before the call, so anything ReturnToRoom sets off already finds no
    // visitor here.
    if (visitingFlasher) {
        const auto flasher = visitingFlasher;
        visitingFlasher.reset();
        flasher->ReturnToRoom();
    }
    interruptRaised = false;
    passersBy = 0;
    if (secondRequest) {
        // A copy keeps the request alive: cancelling it leads to OnSecondRequestEnded, which
        // resets secondRequest.
        const auto second = secondRequest;
        second->Cancel();
    }
    if (IsAnnoyingRequest(kind))
        NotifyNeighbours(request);
    // If a newer request has taken its place in the meantime, that one is kept.
    if (currentRequest == request)
        currentRequest.reset();
    // In other states the queue waits. On arrival the room is entered before the reception request
    // completes, so the state is already IN_ROOM and the first wish starts from here.
    if (state == IN_ROOM || state == OUTSIDE_ROOM)
        StartNextRequest();
    // Looks at the state afresh, since StartNextRequest may have changed it, for example to
    // CHECKED_OUT.
    ResumeRoomStay();
}

void THotelCustomer::OnPatienceElapsed(const std::shared_ptr<TRequest>& request)
{
    const int kind = KindOf(request);
    const auto game = GetGame();
    const auto tutorial = game ? game->GetTutorial() : nullptr;
    const bool tutorialRunning = tutorial && tutorial->IsRunning();
    // Time running out costs a heart only while the guest is visibly waiting, during a wake-up
    // call, on the way to the room after frankensteinPassed, or under a shown tutorial step.
    const bool penalised = state == ARRIVAL || state == REQUEST || (state == TO_ROOM && frankensteinPassed) ||
                           kind == kRequestWakeUp || (tutorialRunning && !tutorial->IsStepHidden());
    // Comes before the early returns, so the request is rearmed even when no heart is at stake.
    request->Rearm();
    if (!penalised)
        return;
    const auto meter = GetPatienceMeter();
    if (!meter)
        return;
    // A running tutorial spares the heart, but the period below is still worked out again.
    if (!tutorialRunning)
        meter->SetIconCount(meter->GetIconCount() - 1);
    if (meter->GetIconCount() <= 0) {
        SetState(LOST);
        return;
    }
    const auto record = std::dynamic_pointer_cast<TCustomerConfig>(GetConfig());
    const float penalty = record ? record->GetPatiencePenalty() : 30.0f;
    // Each missing heart takes one penalty off the base patience, not off the previous period.
    // With a base of 60, a penalty of 10 and 3 of 5 hearts left, the period is 60 - 2 * 10 = 40.
    float period =
        GetBasePatience(kind) - static_cast<float>(meter->GetMaxIcons() - meter->GetIconCount()) * penalty;
    if (period <= 0.0f) {
        Log(Nimbo::LogError, this,
            "Base customer patience is too low or patience penalty is to high. Resulting patience is %.2f, setting "
            "to one second.",
            period);
        // A base of 35 with two penalties of 20 would give -5; one second is the least a request
        // gets here.
        period = 1.0f;
    }
    request->SetPeriod(period);
    SelectAnimationForState(GetState());
}

void THotelCustomer::OnRequestTick(const std::shared_ptr<TRequest>& request)
{
    const auto game = GetGame();
    const auto tutorial = game ? game->GetTutorial() : nullptr;
    if (tutorial && tutorial->IsRunning())
        request->SetPeriod(request->GetPeriod());
    // The last heart is shown half once less than half the period remains: with a period of 40,
    // below 20 but not at 20 itself.
    if (const auto meter = GetPatienceMeter())
        meter->SetLastIconHalf(request->GetRemainingPeriod() < request->GetPeriod() * 0.5f);
}
