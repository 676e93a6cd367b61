#pragma once
// A hotel guest: a monster that waits at the reception, is dragged into a room, walks there, raises one timed
// request after another from its room and finally checks out or is lost when its hearts run out. It is made by the
// level's spawning from a "_library" template and a "Client..." record, lives in the level's guest list and is
// updated by the playing frame; the frame drops it once it is flagged removed. Main thread only.

#include "Common/Customer.h"
#include "Common/Luggage.h"
#include "app/GameRecords.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class IGame;
class THotelCatIntruder;
class THotelIntruder;
class THotelCustomerConfig;
class THotelImpl;
class THotelRequest;
class THotelRoom;
class THotelTrap;
class TItem;
class TRequest;
struct TLuggageSlot;
struct TReceptionSlot;
namespace Nimbo {
class Clip;
class TImageExRenderable;
struct TGraphNode;
} // namespace Nimbo

enum ECustomerState : std::int32_t
{
    ARRIVAL = 0,
    TO_ROOM = 1,
    IN_ROOM = 2,
    REQUEST = 3,
    OUTSIDE_ROOM = 4,
    SPECIAL = 5,
    FLASHING = 6,
    LOST = 7,
    CHECKED_OUT = 8
};

// The request kinds of the request-type table as the guest uses them.
enum EHotelRequestKind : std::int32_t
{
    kRequestLuggage = 0,
    kRequestPotion = 1,
    kRequestDrink = 2,
    kRequestFood = 3,
    kRequestBook = 4,
    kRequestCash = 5,
    kRequestGift = 6,
    kRequestPerfume = 7,
    kRequestCharm = 8,
    kRequestLaundry = 9,
    kRequestLaundrySpecial = 10,
    kRequestReception = 11,
    kRequestTrap = 12,
    kRequestIgorMess = 13,
    kRequestIgorPool = 14,
    kRequestCat = 15,
    kRequestGranny = 16,
    kRequestGrannyAnnoy = 17,
    kRequestWakeUp = 18,
    kRequestRocko = 19,
    kRequestRockoAnnoy = 20,
    kRequestDevilAnnoy = 21,
    kRequestYeti = 22,
    kRequestFlasher = 23,
    kRequestSleepwalk = 24
};

// Searches of request queues and annoyer lists.
bool IsGrannyRequestConfig(const TRequestConfig& record);
bool HasRequestKind(const TRequestConfig& record, int kind);
bool WeakEquals(const std::weak_ptr<TRequest>& weak, const std::shared_ptr<TRequest>& shared);

class THotelCustomer : public TCustomer, public TLuggageOwner
{
public:
    using Callback = std::function<void()>;

    // Empty when the initialisation fails (no clip, a cat template missing from "_library").
    static std::shared_ptr<THotelCustomer> Create(const std::shared_ptr<IGame>& game,
                                                  const std::shared_ptr<Nimbo::Clip>& clip,
                                                  const std::shared_ptr<TCustomerConfig>& record);

    THotelCustomer() = default;
    ~THotelCustomer() override;

    virtual bool Init(const std::shared_ptr<THotelCustomer>& self, const std::shared_ptr<IGame>& game,
                      const std::shared_ptr<Nimbo::Clip>& clip, const std::shared_ptr<TCustomerConfig>& record);

    // One log line "<clip name>(<other owners>): <message>" from the source Game\THotelCustomer.
    static void Log(int level, const THotelCustomer* guest, const char* format, ...)
        __attribute__((format(printf, 3, 4)));

    // ---- state and life cycle ----
    // Changes the state and runs its entry work. Setting CHECKED_OUT or LOST a second time does nothing.
    void SetState(ECustomerState state);
    ECustomerState GetState() const { return static_cast<ECustomerState>(state); }
    // Once per playing frame.
    void Update(float dt) override;
    // Takes the guest off the level: its request cancelled, its place left, the frame drops it.
    void OnRemoved() override;
    bool IsRemoved() const { return removed; }
    // Takes the guest's cat off the level.
    void ReleaseCat();
    float GetSpeed() const override;

    // ---- current request and queue ----
    void StartRequest(int kind, float delay);
    void ActivateRequest(const std::shared_ptr<THotelRequest>& request);
    // The name the level keeps this guest's requests under: its clip's name, unless a later arrival of the same
    // schedule record (in endless mode, under the same clip name) was given a name of its own.
    std::string GetRequestKey() const;
    void SetRequestKey(std::string key) { requestKey = std::move(key); }
    void CancelCurrentRequest(bool startNext, bool notify);
    bool RemoveQueuedRequest(int kind);
    void RemoveTrap(const std::shared_ptr<THotelTrap>& trap);
    void OnRequestHidden(const std::shared_ptr<TRequest>& request);
    void OnRequestTick(const std::shared_ptr<TRequest>& request);
    std::shared_ptr<THotelRequest> GetCurrentRequest() const { return currentRequest; }
    const std::deque<TRequestConfig>& GetRequestQueue() const { return requestQueue; }
    std::shared_ptr<THotelRequest> GetSecondRequest() const { return secondRequest; }

    // ---- requests and patience ----
    std::shared_ptr<THotelRequest> CreateRequest(int kind, float delay);
    void StartNextRequest();
    void InterruptWithRequest(int kind, float delay);
    void PushFrontRequest(int kind, float delay);
    float GetBasePatience(int kind);
    void UpdateRequestSpeed();
    std::shared_ptr<THotelRequest> StartSecondRequest(int kind);
    void StartCheckoutLaundry();
    void ShowRequestBubble(const Callback& callback);
    void AttachPatienceToRoom(const Callback& callback);
    // The handlers every current request carries.
    void OnRequestActivated(const std::shared_ptr<TRequest>& request);
    void OnRequestShown(const std::shared_ptr<TRequest>& request);
    void OnRequestCompleted(const std::shared_ptr<TRequest>& request);
    void OnRequestCancelled(const std::shared_ptr<TRequest>& request);
    void OnPatienceElapsed(const std::shared_ptr<TRequest>& request);
    void OnSecondRequestActivated(const std::shared_ptr<TRequest>& request);
    void OnSecondRequestEnded(const std::shared_ptr<TRequest>& request);
    // The check-out laundry is done: the room is freed and the guest leaves, unless its check-out animation still
    // plays (its end removes the guest then).
    void ReleaseRoomAfterLaundry(const std::shared_ptr<TRequest>& request);
    void OnCheckoutAnimationEnded();

    // ---- animation choice ----
    void SelectAnimationForState(ECustomerState state);
    void SetDragged(bool value);
    static std::string GetMoodName(int hearts);
    // The mood (or sleepwalk) child of an animation clip, or the clip itself; hearts -1 takes the meter's count.
    std::shared_ptr<Nimbo::Clip> FindMoodVariant(const std::shared_ptr<Nimbo::Clip>& clip, int hearts);
    virtual std::shared_ptr<Nimbo::Clip> ResolveAnimationClip(const std::shared_ptr<Nimbo::Clip>& clip);
    virtual void ShowAnimationClip(const std::shared_ptr<Nimbo::Clip>& clip);
    virtual void HideAnimationClip(const std::shared_ptr<Nimbo::Clip>& clip);
    void RewindAndPauseAnimation(const std::shared_ptr<Nimbo::Clip>& clip);
    // Plays the clip's animation once, then the continuation; without an animating picture the continuation runs
    // 1.5 s later from the level's timed commands. The picture's end callback does not hold the guest: the guest
    // holds the picture, and a level left before the end would keep both for good.
    void PlayAnimationThen(const std::shared_ptr<Nimbo::Clip>& clip, const Callback& continuation);
    static void OnAnimationEnded(const std::weak_ptr<Nimbo::TImageExRenderable>& image, const Callback& continuation);

    // The character's hooks, mapped onto the guest's animation choice.
    std::shared_ptr<Nimbo::Clip> MapAnimationClip(const std::shared_ptr<Nimbo::Clip>& clip) override
    {
        return ResolveAnimationClip(clip);
    }
    void ShowClip(const std::shared_ptr<Nimbo::Clip>& clip) override { ShowAnimationClip(clip); }
    void HideClip(const std::shared_ptr<Nimbo::Clip>& clip) override { HideAnimationClip(clip); }

    // ---- waiting place, walk, room stay and leaving ----
    virtual void SetReceptionSlot(const std::shared_ptr<TReceptionSlot>& place);
    void SetPlace(const std::shared_ptr<TReceptionSlot>& place) override { SetReceptionSlot(place); }
    void AssignRoom(const std::shared_ptr<THotelRoom>& assigned);
    void MoveToPlace() override;
    void GoToAssignedRoom();
    void OpenDoors(const Callback& continuation);
    void CloseDoors(const Callback& continuation);
    void EnterRoom(const Callback& continuation);
    void LeaveRoom(const Callback& continuation);
    void ResumeRoomStay();
    void ReturnToRoom();
    void CompleteRequestThen(const Callback& continuation);
    void DetachFromRoom();
    void HideOut();
    void LeaveHotel();
    void OnLeaveAnimationEnded();
    void BuildHitMap();

    // ---- special requests and annoyance (their own part of the hotel) ----
    void NotifyNeighbours(const std::shared_ptr<TRequest>& request);
    void NotifyPassBy(const std::shared_ptr<THotelCustomer>& passer);
    void AddTrap(const std::shared_ptr<THotelTrap>& trap);
    // The granny stops at the guest, and leaves it again.
    void OnGrannyVisit(const std::shared_ptr<THotelIntruder>& granny);
    void OnGrannyLeft(const std::shared_ptr<THotelIntruder>& granny);
    bool OnNodeReached(const std::shared_ptr<TCharacter>& character, const Node& from, const Node& to,
                       const Node& next);
    // The special start of WakeUp, Sleepwalk and Rocko at activation; false ends the activation there.
    bool StartSpecialRequest(const std::shared_ptr<TRequest>& request);
    // The flasher check of an invisible guest at activation.
    void CheckFlasher(const std::shared_ptr<TRequest>& request);
    // What a shown IgorMess, IgorPool or Sleepwalk request does first.
    void OnSpecialRequestShown(const std::shared_ptr<TRequest>& request);
    void OnWakeUpDelayDone();
    // Sleepwalking: the floor's sleepwalk nodes (the given one left out), one step to the next, the player's catch.
    std::vector<std::shared_ptr<Nimbo::TGraphNode>> CollectSleepwalkNodes(
        const std::shared_ptr<Nimbo::TGraphNode>& leaveOut) const;
    void SleepwalkStep(const std::shared_ptr<Nimbo::TGraphNode>& node);
    void NotifySleepwalkerCaught();
    // The yeti is combed by the player.
    void Comb();
    // Flashing: the victim on the floor, the spots at its room, the walk there and the victim's side.
    std::shared_ptr<THotelCustomer> FindFlasherVictim() const;
    std::vector<std::shared_ptr<Nimbo::TGraphNode>> FindFlasherSpots(const std::shared_ptr<THotelCustomer>& victim) const;
    void StartFlashing(const std::shared_ptr<THotelCustomer>& victim);
    void OnFlasherArrived(const std::shared_ptr<THotelCustomer>& victim);
    void OnFlashed(const std::shared_ptr<THotelCustomer>& flasher);
    // A neighbour's annoying request started or ended.
    void OnNeighbourAnnoyance(const std::shared_ptr<THotelCustomer>& annoyer, const std::shared_ptr<TRequest>& request);
    // The guest's cat built from its record on the copy of its template; its action None, the guest's colour.
    void MakeCat(const std::shared_ptr<Nimbo::Clip>& copy, const std::shared_ptr<TCharacterConfig>& record);
    // The guest's cat sets out from its room for a Cat request (when it is not out already).
    void PrepareCatForRequest();
    // The item a Cat request asks for: the cat's own; empty without a cat.
    std::shared_ptr<TItem> GetCatItem() const;
    // The cat stands on a node at once (its room's definition node when the room is assigned).
    void PlaceCatAt(const Node& node);

    // ---- queries ----
    bool IsRequesting() const { return state == REQUEST; }
    bool IsAvailable() const;
    static int AnnoyKindFor(int kind);
    bool IsAnnoyingRequest(int kind) const;
    bool IsAnnoyedByKind(int kind) const;
    int GetOccupancy() const;
    std::shared_ptr<THotelRoom> GetRoom() const { return room.lock(); }
    void SetRoom(const std::shared_ptr<THotelRoom>& assigned) { room = assigned; }
    std::shared_ptr<TLuggageSlot> GetLuggageSlot() const { return luggageSlot.lock(); }
    void SetLuggageSlot(const std::shared_ptr<TLuggageSlot>& slot) { luggageSlot = slot; }
    virtual std::shared_ptr<TLuggage> GetLuggage() const { return luggage; }
    std::shared_ptr<THotelImpl> GetHotel() const;
    bool IsDragged() const { return dragged; }
    bool IsDevil() const { return isDevil; }
    bool IsWerewolf() const { return isWerewolf; }
    bool IsInvisible() const { return isInvisible; }
    bool IsDracula() const { return isDracula; }
    bool IsHeadless() const { return isHeadless; }
    bool IsFrankenstein() const { return isFrankenstein; }
    bool IsScientist() const { return isScientist; }
    bool IsZombie() const { return isZombie; }
    bool IsVampire() const { return isVampire; }
    bool IsWizard() const { return isWizard; }
    int GetCheckoutReplays() const { return checkoutReplays; }
    std::shared_ptr<Nimbo::Clip> GetParticleClip() const { return particleClip; }
    std::shared_ptr<THotelCatIntruder> GetCat() const { return cat; }
    std::shared_ptr<THotelCustomerConfig> GetHotelRecord() const;
    std::shared_ptr<THotelCustomer> GetSelf() const;

    // The luggage's owner.
    std::shared_ptr<Nimbo::Clip> GetOwnerClip() const override { return GetClip(); }
    std::shared_ptr<Nimbo::Clip> GetLuggageSlotClip() const override;

    // Fields the special requests and the annoyance of neighbours share with the guest.
    std::vector<std::weak_ptr<TRequest>>& GetAnnoyers() { return annoyers; }
    std::vector<std::shared_ptr<THotelTrap>>& GetTraps() { return traps; }
    bool HasFlashed() const { return hasFlashed; }
    void SetHasFlashed(bool value) { hasFlashed = value; }
    bool IsSleeping() const { return sleeping; }
    int GetPassersBy() const { return passersBy; }
    void SetPassersBy(int count) { passersBy = count; }
    std::shared_ptr<THotelCustomer> GetVisitingFlasher() const { return visitingFlasher; }
    void SetVisitingFlasher(const std::shared_ptr<THotelCustomer>& guest) { visitingFlasher = guest; }
    std::shared_ptr<THotelCustomer> GetFrankensteinPassed() const { return frankensteinPassed; }
    void SetFrankensteinPassed(const std::shared_ptr<THotelCustomer>& guest) { frankensteinPassed = guest; }
    bool IsInterruptRaised() const { return interruptRaised; }
    bool IsSilentCancel() const { return silentCancel; }

protected:
    // The fallback continuation of PlayAnimationThen, as one of the level's timed commands.
    void RunLater(float seconds, const Callback& continuation);
    bool IsTutorialStepShown() const;
    // What a completed and a cancelled request have in common once the guest's state, the sound and the heart are
    // dealt with: the sleep sign, a visiting flasher sent home, the flags, the second request, the neighbours, the
    // next request and the guest's stay in its room.
    void FinishRequest(const std::shared_ptr<TRequest>& request, int kind);
    // The rooms on the floor of the guest's room, as the level lists them; none without a room or a level.
    std::vector<std::shared_ptr<THotelRoom>> RoomsOnMyFloor() const;

    std::int32_t state = ARRIVAL;
    std::weak_ptr<THotelRoom> room;
    std::deque<TRequestConfig> requestQueue;
    std::shared_ptr<TLuggage> luggage;
    std::weak_ptr<TLuggageSlot> luggageSlot;
    std::shared_ptr<Nimbo::Clip> particleClip;
    std::vector<std::shared_ptr<THotelTrap>> traps;
    std::shared_ptr<THotelRequest> currentRequest;
    std::vector<std::weak_ptr<TRequest>> annoyers;
    std::shared_ptr<THotelCatIntruder> cat;
    bool removed = false;
    std::string requestKey;
    bool dragged = false;
    bool keepQueueOnCancel = false;
    bool silentCancel = false;
    bool interruptRaised = false;
    std::shared_ptr<THotelRequest> secondRequest;
    bool isDevil = false;
    bool isWerewolf = false;
    bool isInvisible = false;
    bool isDracula = false;
    bool isHeadless = false;
    bool hasFlashed = false;
    bool isScientist = false;
    bool isZombie = false;
    bool isVampire = false;
    std::int32_t checkoutReplays = 5;
    // The check-out washing was taken while the check-out animation still played.
    bool laundryCollected = false;
    bool isFrankenstein = false;
    bool isWizard = false;
    std::shared_ptr<THotelCustomer> visitingFlasher;
    std::shared_ptr<THotelCustomer> frankensteinPassed;
    std::int32_t passersBy = 0;
    bool sleeping = false;
    // The cat's copy of its template under "Characters", removed with the cat.
    std::shared_ptr<Nimbo::Clip> catClip;
    // Fallback continuations of PlayAnimationThen that have not run yet bear this number; a newer one replaces them.
    std::uint32_t laterSerial = 0;
};
