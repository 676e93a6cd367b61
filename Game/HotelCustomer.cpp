// The hotel guest: creation from its template and record, its kinds, its states with their entry work, its frame
// update, its current request as the guest holds it, removal and its log lines.

#include "Game/HotelCustomer.h"

#include "Common/GameBase.h"
#include "Common/GameRandom.h"
#include "Common/IGame.h"
#include "Common/Item.h"
#include "Common/Patience.h"
#include "Common/Tutorial.h"
#include "Game/HotelImpl.h"
#include "Game/HotelRequest.h"
#include "Game/HotelRoom.h"
#include "Game/LuggageStore.h"
#include "app/HotelConfig.h"
#include "engine/content/Clip.h"
#include "engine/content/ClipHelpers.h"
#include "engine/content/Scene.h"
#include "engine/core/Log.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace {

// A missing request or a request without an item gives -1, which equals none of the request kinds
// (0 to 24), so callers compare the result without a null check first.
int KindOf(const std::shared_ptr<TRequest>& request)
{
    const auto item = request ? request->GetItem() : nullptr;
    return item ? item->GetKind() : -1;
}

} // namespace

bool IsGrannyRequestConfig(const TRequestConfig& record)
{
    return record.GetKind() == kRequestGranny;
}

bool HasRequestKind(const TRequestConfig& record, int kind)
{
    return record.GetKind() == kind;
}

// An expired entry locks to null and therefore equals a null request; pass a live request when
// searching for one.
bool WeakEquals(const std::weak_ptr<TRequest>& weak, const std::shared_ptr<TRequest>& shared)
{
    return weak.lock() == shared;
}

// ---- creation ----

std::shared_ptr<THotelCustomer> THotelCustomer::Create(const std::shared_ptr<IGame>& game,
                                                       const std::shared_ptr<Nimbo::Clip>& clip,
                                                       const std::shared_ptr<TCustomerConfig>& record)
{
    // The guest is handed to its own Init as the shared owner, because the callbacks set up there
    // need a weak reference to it. When Init fails, this last owner goes and the destructor
    // releases whatever cat was made so far.
    auto guest = std::make_shared<THotelCustomer>();
    if (!guest->Init(guest, game, clip, record))
        return {};
    return guest;
}

bool THotelCustomer::Init(const std::shared_ptr<THotelCustomer>& self, const std::shared_ptr<IGame>& game,
                          const std::shared_ptr<Nimbo::Clip>& clip, const std::shared_ptr<TCustomerConfig>& record)
{
    if (!record || !Setup(self, game, clip, record))
        return false;
    Log(Nimbo::LogDebug, this, "Created");
    // The state is assigned directly: SetState(ARRIVAL) would also start the entry work, which
    // needs a place at the reception.
    state = ARRIVAL;
    removed = false;

    luggage = TLuggage::Create(game, self);

    const auto hotelRecord = std::dynamic_pointer_cast<THotelCustomerConfig>(record);
    const std::string catTemplate = hotelRecord ? hotelRecord->GetCatTemplate() : std::string();

    // Luggage first, then the record's requests that pass their draw.
    requestQueue.clear();
    // Three undelivered pieces put three luggage entries at the head of the queue, the first with
    // 0.1 and the others with 0 as their second value. A guest without luggage gets none.
    const int pieces = luggage ? luggage->CountUndelivered() : 0;
    for (int i = 0; i < pieces; ++i)
        requestQueue.emplace_back(kRequestLuggage, i == 0 ? 0.1f : 0.0f, 1.0f);
    for (const auto& entry : record->GetRequests()) {
        // Only a draw above the factor drops the entry: at factor 0.5 a draw of 16383 gives
        // exactly 0.5 and keeps it. The number is drawn before the cat check, so a skipped Cat
        // entry uses up a draw like the others.
        const float r = static_cast<float>(Murkwell::GameRand()) / 32766.0f;
        if (r > entry.GetFactor())
            continue;
        // A guest without a cat cannot send one out: such a record would name nothing to fetch.
        if (entry.GetKind() == kRequestCat && catTemplate.empty())
            continue;
        requestQueue.push_back(entry);
    }

    // All the flags compare the same tag, so at most one is true. With a record that is not a
    // hotel record they are all false.
    const std::string tag = hotelRecord ? hotelRecord->GetTag() : std::string();
    isDevil = tag == "Devil";
    isWerewolf = tag == "Werewolf";
    isInvisible = tag == "Invisible";
    isDracula = tag == "Dracula";
    isHeadless = tag == "Headless";
    isFrankenstein = tag == "Frankenstein";
    isScientist = tag == "Scientist";
    isZombie = tag == "Zombie";
    isVampire = tag == "Vampire";
    isWizard = tag == "Wizard";
    // Counts repeats after the first run of the check-out animation. Only scientists and zombies
    // use it: a zombie plays the animation 4 times in all, a scientist 6 times.
    checkoutReplays = isZombie ? 3 : 5;

    visitingFlasher.reset();
    frankensteinPassed.reset();
    hasFlashed = false;
    passersBy = 0;
    sleeping = false;
    dragged = false;
    keepQueueOnCancel = false;
    interruptRaised = false;
    silentCancel = false;
    secondRequest.reset();

    // A missing "Particle" child is only logged and leaves the pointer null, whereas a missing cat
    // template further down fails the whole creation.
    particleClip = clip->FindChild("Particle");
    if (!particleClip)
        Log(Nimbo::LogError, this, "Failed to locate \"Particle\" clip.");

    SetAction(kIdle, kNone);
    Nimbo::PlayRandomVariants(clip);
    SetColor(TColorKind(record->GetColor()));

    if (!catTemplate.empty()) {
        const auto screen = game ? game->GetGameScreen() : nullptr;
        const auto scene = screen ? screen->GetScene() : nullptr;
        const auto source = scene ? scene->FindClip("_library." + catTemplate) : nullptr;
        const auto characters = scene && scene->GetRoot() ? scene->GetRoot()->FindChild("Characters") : nullptr;
        if (!source || !characters)
            return false;
        catClip = characters->AddCopyOf(source);
        if (catClip) {
            catClip->SetName(clip->GetName() + "Cat");
            // The game needs no null check here, since the template was found through its screen.
            const auto config = game->GetConfig();
            MakeCat(catClip, config ? config->FindCharacterConfig("Cat") : nullptr);
        }
    }

    // The callback is kept by the guest itself, so a shared pointer in it would keep the guest
    // alive for good. Once the guest is gone the callback answers true.
    std::weak_ptr<THotelCustomer> weak = self;
    SetNodeCallback([weak](const std::shared_ptr<TCharacter>& character, const Node& from, const Node& to,
                           const Node& next) {
        const auto guest = weak.lock();
        return guest ? guest->OnNodeReached(character, from, to, next) : true;
    });
    return true;
}

THotelCustomer::~THotelCustomer()
{
    ReleaseCat();
    Log(Nimbo::LogDebug, this, "Destroyed");
}

void THotelCustomer::Log(int level, const THotelCustomer* guest, const char* format, ...)
{
    // Each line has its own buffer: a line formatted while another is being written cannot overwrite it.
    char message[2048];
    va_list args;
    va_start(args, format);
    // A message longer than 2047 characters is cut off; the buffer still ends in a zero.
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    const auto clip = guest ? guest->GetClip() : nullptr;
    const std::string name = clip ? clip->GetName() : std::string("<unnamed>");
    long owners = 0;
    if (guest) {
        // The lock taken here is an owner too, hence the minus one: a guest held in two other
        // places prints 2. Without a lock the count stays 0.
        if (const auto self = guest->LockSelf())
            owners = self.use_count() - 1;
    }
    Nimbo::Log("Game\\THotelCustomer", 48, "__log", level, "%s(%2ld): %s", name.c_str(), owners, message);
}

std::shared_ptr<THotelCustomer> THotelCustomer::GetSelf() const
{
    return std::static_pointer_cast<THotelCustomer>(LockSelf());
}

std::shared_ptr<THotelImpl> THotelCustomer::GetHotel() const
{
    return std::dynamic_pointer_cast<THotelImpl>(GetGame());
}

std::shared_ptr<THotelCustomerConfig> THotelCustomer::GetHotelRecord() const
{
    return std::dynamic_pointer_cast<THotelCustomerConfig>(GetConfig());
}

std::shared_ptr<Nimbo::Clip> THotelCustomer::GetLuggageSlotClip() const
{
    const auto slot = luggageSlot.lock();
    return slot ? slot->slotClip : nullptr;
}

// ---- state ----

void THotelCustomer::SetState(ECustomerState newState)
{
    // The new state is stored before the entry work, so whatever that work calls already sees it.
    // The old one is kept to recognise a repeated CHECKED_OUT or LOST.
    const std::int32_t old = state;
    state = newState;
    // The pick-up mark belongs to the reception: a guest that leaves it (checked in, lost) is no candidate any
    // more, even when the pointer last marked it there (a drop marks the guest under the pointer first).
    if (newState != ARRIVAL)
        dragged = false;
    const auto heldRoom = room.lock();
    const auto hotel = GetHotel();
    const auto screen = GetGame() ? GetGame()->GetGameScreen() : nullptr;
    switch (newState) {
    case ARRIVAL:
        // Without a place the state still becomes ARRIVAL, but this call chooses no animation,
        // builds no hit areas and starts no reception request.
        if (!GetPlace())
            return;
        // The animation is chosen before the hit areas are built, because BuildHitMap takes them
        // from the current animation clip.
        SelectAnimationForState(ARRIVAL);
        BuildHitMap();
        StartRequest(kRequestReception, -1.0f);
        return;
    case CHECKED_OUT: {
        if (old == CHECKED_OUT)
            return;
        SelectAnimationForState(CHECKED_OUT);
        const auto self = GetSelf();
        if (hotel)
            hotel->OnCustomerCheckedOut(self);
        if (screen)
            screen->PlaySound("SOUND_MW_EVENT_CUSTOMER_SERVED");
        const auto clip = GetAnimation();
        Nimbo::ChainChildImages(clip);
        StartCheckoutLaundry();
        std::weak_ptr<THotelCustomer> weak = self;
        PlayAnimationThen(clip, [weak] {
            if (const auto guest = weak.lock())
                guest->OnCheckoutAnimationEnded();
        });
        ReleaseCat();
        return;
    }
    case LOST:
        if (old == LOST)
            return;
        SelectAnimationForState(LOST);
        if (frankensteinPassed) {
            // The local copy keeps the other guest alive through the call, while the member is
            // already clear when NotifyPassBy runs.
            const auto blocker = frankensteinPassed;
            frankensteinPassed.reset();
            blocker->NotifyPassBy(GetSelf());
            DetachFromRoom();
        }
        if (hotel)
            hotel->OnCustomerLost(GetSelf());
        LeaveHotel();
        ReleaseCat();
        return;
    default:
        SelectAnimationForState(newState);
        return;
    }
}

// The end of the animation and the collected laundry may come in either order, and the later one
// removes the guest. If the laundry came first, laundryCollected is set and the room is given up
// here; if the room is still held, the guest is only hidden and ReleaseRoomAfterLaundry removes it
// later.
void THotelCustomer::OnCheckoutAnimationEnded()
{
    if ((isScientist || isZombie) && checkoutReplays > 0) {
        --checkoutReplays;
        std::weak_ptr<THotelCustomer> weak = GetSelf();
        PlayAnimationThen(GetAnimation(), [weak] {
            if (const auto guest = weak.lock())
                guest->OnCheckoutAnimationEnded();
        });
        return;
    }
    HideOut();
    // Washing taken while the guest cheered left the room held for this moment.
    if (laundryCollected)
        DetachFromRoom();
    if (!GetRoom())
        OnRemoved();
}

void THotelCustomer::ReleaseRoomAfterLaundry(const std::shared_ptr<TRequest>& /*request*/)
{
    // The check-out animation is still playing: its end frees the room and removes the guest.
    if (GetAction() == kJoy && state == CHECKED_OUT) {
        laundryCollected = true;
        return;
    }
    DetachFromRoom();
    OnRemoved();
}

bool THotelCustomer::IsTutorialStepShown() const
{
    const auto game = GetGame();
    const auto tutorial = game ? game->GetTutorial() : nullptr;
    return tutorial && tutorial->IsRunning() && !tutorial->IsStepHidden();
}

void THotelCustomer::Update(float dt)
{
    // While a tutorial step is shown, a new request starts only if the step's action is
    // "ShowRequest"; otherwise the tutorial must be finished. Without a tutorial object no request
    // is started here.
    if (state == IN_ROOM && (!currentRequest || currentRequest->IsFinished())) {
        const auto game = GetGame();
        const auto tutorial = game ? game->GetTutorial() : nullptr;
        if (tutorial && tutorial->IsRunning() && !tutorial->IsStepHidden()) {
            if (tutorial->GetCurrentAction() == "ShowRequest")
                StartNextRequest();
        } else if (tutorial && tutorial->IsFinished()) {
            StartNextRequest();
        }
    }
    TCustomer::Update(dt);
    if (secondRequest)
        secondRequest->Update(dt);
    // The guest stays held up as long as the other one is in REQUEST. Clearing the pointer first
    // makes Resume run once and not in each later frame.
    if (frankensteinPassed && frankensteinPassed->GetState() != REQUEST) {
        frankensteinPassed.reset();
        Resume();
    }
    if (IsAvailable()) {
        // Traps stay in the list while their request runs, so without the flag every frame would
        // raise a new interruption. The flag is shared with the Rocko annoyance below: when both
        // are due in one frame, the trap wins.
        if (!interruptRaised && !traps.empty()) {
            InterruptWithRequest(kRequestTrap, 0.5f);
            interruptRaised = true;
        }
        if (!annoyers.empty()) {
            if (!interruptRaised && !isWerewolf && IsAnnoyedByKind(kRequestRockoAnnoy)) {
                InterruptWithRequest(kRequestRockoAnnoy, 0.5f);
                interruptRaised = true;
            }
            // A second request runs beside the current one, so it needs the REQUEST state, and
            // there is one at a time. With a devil and a granny both annoying the guest, the
            // devil's comes first.
            if (!secondRequest && state == REQUEST) {
                if (IsAnnoyedByKind(kRequestDevilAnnoy))
                    StartSecondRequest(kRequestDevilAnnoy);
                else if (IsAnnoyedByKind(kRequestGrannyAnnoy))
                    StartSecondRequest(kRequestGrannyAnnoy);
            }
        }
    }
    if (isHeadless && KindOf(currentRequest) == kRequestReception)
        SelectAnimationForState(GetState());
}

void THotelCustomer::OnRemoved()
{
    // Cancelled while it is still the current request, and without starting the next one, since
    // the guest is leaving.
    if (currentRequest && !currentRequest->IsFinished())
        CancelCurrentRequest(false, true);
    currentRequest.reset();
    SetNodeCallback(nullptr);
    removed = true;
    TCustomer::OnRemoved();
}

// ---- current request ----

void THotelCustomer::StartRequest(int kind, float delay)
{
    ActivateRequest(CreateRequest(kind, delay));
}

void THotelCustomer::ActivateRequest(const std::shared_ptr<THotelRequest>& request)
{
    // The replaced request must not start the next queued one, which would compete with the
    // request given here. Passing the current request again does not cancel it, and passing null
    // just clears it.
    if (currentRequest && currentRequest != request && !currentRequest->IsFinished())
        CancelCurrentRequest(false, true);
    currentRequest = request;
    if (!request)
        return;
    if (KindOf(request) == kRequestCat && cat)
        PrepareCatForRequest();
    const auto game = GetGame();
    if (game && GetClip())
        game->RegisterRequest(GetRequestKey(), request);
}

std::string THotelCustomer::GetRequestKey() const
{
    if (!requestKey.empty())
        return requestKey;
    const auto clip = GetClip();
    return clip ? clip->GetName() : std::string();
}

// Cancel takes no arguments, so both choices travel to the cancel handling as inverted flags:
// (false, true) sets keepQueueOnCancel and leaves silentCancel off. They hold only during this
// call.
void THotelCustomer::CancelCurrentRequest(bool startNext, bool notify)
{
    silentCancel = !notify;
    keepQueueOnCancel = !startNext;
    if (currentRequest) {
        // The local copy keeps the request alive should its handlers replace currentRequest while
        // Cancel is still running.
        const auto request = currentRequest;
        request->Cancel();
    }
    silentCancel = false;
    keepQueueOnCancel = false;
}

// Removes only the first match: with three luggage entries queued, one call leaves two. The
// current request is not touched.
bool THotelCustomer::RemoveQueuedRequest(int kind)
{
    const auto it = std::find_if(requestQueue.begin(), requestQueue.end(),
                                 [kind](const TRequestConfig& record) { return HasRequestKind(record, kind); });
    if (it == requestQueue.end())
        return false;
    requestQueue.erase(it);
    return true;
}

void THotelCustomer::RemoveTrap(const std::shared_ptr<THotelTrap>& trap)
{
    traps.erase(std::remove(traps.begin(), traps.end(), trap), traps.end());
    // The current trap request is completed only with the last trap: of two traps, removing the
    // first leaves it running and removing the second completes it.
    if (KindOf(currentRequest) == kRequestTrap && traps.empty()) {
        const auto request = currentRequest;
        request->Complete();
    } else {
        RemoveQueuedRequest(kRequestTrap);
    }
}

// Does nothing once the guest has no room. For the two Igor kinds the room's back item clip is
// emptied as well.
void THotelCustomer::OnRequestHidden(const std::shared_ptr<TRequest>& request)
{
    const auto assigned = GetRoom();
    if (!assigned)
        return;
    assigned->RemoveRequest(request);
    const int kind = KindOf(request);
    if (kind != kRequestIgorMess && kind != kRequestIgorPool)
        return;
    const auto item = request ? request->GetItem() : nullptr;
    const auto back = assigned->GetBackItemClip();
    if (!item || !item->GetItemClip() || !back)
        return;
    // Taking child 0 each time needs no index, as the remaining children move up.
    while (back->GetChildCount() > 0)
        back->RemoveChild(back->GetChild(0));
}

// ---- queries ----

bool THotelCustomer::IsAvailable() const
{
    // In REQUEST the answer depends on the kind: four kinds keep the guest from being interrupted.
    // A request without an item has kind -1 and counts as available.
    switch (state) {
    case IN_ROOM:
    case OUTSIDE_ROOM:
        return true;
    case REQUEST: {
        if (!currentRequest)
            return false;
        const int kind = KindOf(currentRequest);
        return kind != kRequestGranny && kind != kRequestFlasher && kind != kRequestIgorMess &&
               kind != kRequestIgorPool;
    }
    default:
        return false;
    }
}

// Every kind other than granny and Rocko, -1 included, falls through to the devil's annoyance, so
// the result means something only for requests that IsAnnoyingRequest accepts. A devil's own
// granny request still gives the granny kind.
int THotelCustomer::AnnoyKindFor(int kind)
{
    if (kind == kRequestGranny)
        return kRequestGrannyAnnoy;
    if (kind == kRequestRocko)
        return kRequestRockoAnnoy;
    return kRequestDevilAnnoy;
}

bool THotelCustomer::IsAnnoyingRequest(int kind) const
{
    return isDevil || kind == kRequestGranny || kind == kRequestRocko;
}

bool THotelCustomer::IsAnnoyedByKind(int kind) const
{
    // Entries whose request no longer exists are skipped but stay in the list.
    for (const auto& entry : annoyers) {
        const auto request = entry.lock();
        if (request && AnnoyKindFor(KindOf(request)) == kind)
            return true;
    }
    return false;
}

float THotelCustomer::GetSpeed() const
{
    // Both conditions are needed: a sleepwalk request outside the SPECIAL state leaves the normal
    // speed.
    if (state == SPECIAL && KindOf(currentRequest) == kRequestSleepwalk)
        return 40.0f;
    return TCustomer::GetSpeed();
}

int THotelCustomer::GetOccupancy() const
{
    const auto record = GetHotelRecord();
    return record ? record->GetOccupancy() : 1;
}

// ---- hit areas ----

void THotelCustomer::BuildHitMap()
{
    // Areas are built once and kept on later calls. A guest of occupancy 2 whose clip has two
    // children gets one area per child; with a single child the whole clip is the area.
    if (!HasHitAreas()) {
        const auto clip = GetAnimation();
        std::vector<std::shared_ptr<Nimbo::Clip>> areas;
        if (GetOccupancy() > 1 && clip && clip->GetChildCount() > 1)
            areas.assign(clip->GetChildren().begin(), clip->GetChildren().end());
        else if (clip)
            areas.push_back(clip);
        if (!SetHitAreas(areas))
            Log(Nimbo::LogError, this, "Failed to create hit map.");
    }
    SetRectHitTest(true);
}
