#pragma once
// One running hotel level: it builds itself from the level scene and the configuration records, runs its states
// (briefing, playing, paused, finished, upgrade shop), owns every room, guest, character, elevator and request of
// the level, and banks the level's points in the player's profile when it goes. Main thread only.

#include "Game/Hotel.h"
#include "engine/core/MathF.h"
#include "engine/core/NimboVector2.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class TApplication;
class TElevator;
class TCharacter;
class TGameProfile;
class THotelConfig;
class THotelCustomer;
class THotelGame;
class THotelIgor;
class THotelIntruder;
class THotelPlayer;
class THotelRoom;
class THotelRoomConfig;
class THotelTrap;
class TLuggage;
class TLuggageStore;
class TPatience;
class TPointEffect;
class TReception;
class TItem;
class TRequest;
namespace Nimbo {
class Clip;
class Scene;
class TButton;
class Variable;
struct TGraphNode;
} // namespace Nimbo

// Runs first, then second, each when it is set.
void RunBoth(const std::function<void()>& first, const std::function<void()>& second);

enum EHotelState : std::int32_t
{
    kHotelIdle = 0,
    kHotelBriefing = 1,
    kHotelPlaying = 2,
    kHotelPaused = 3,
    kHotelFinished = 4,
    kHotelShop = 5
};

class THotelImpl : public THotel
{
public:
    // One guest of the level's schedule.
    struct TCustomerInfo
    {
        std::int32_t mIndex = 0;
        float mTime = 0.0f;
        std::string mName;
        std::string mTemplate;
        std::int32_t mReception = 0;
        bool mSpawned = false;
        // How often the record's guest has arrived (again and again in endless mode).
        std::int32_t mArrivals = 0;
        // A retry of its arrival waits in the level's commands.
        bool mRetryPending = false;
    };

    // One queued action of the player's queue or of Igor's jobs.
    struct TAction
    {
        std::string name;
        std::shared_ptr<Nimbo::Clip> icon;
        std::weak_ptr<Nimbo::TButton> target;
        Nimbo::NimboVector2 position;
        std::function<void()> start;
        bool canceled = false;
        bool started = false;
    };
    using ActionQueue = std::deque<std::shared_ptr<TAction>>;

    // Frames a briefing, result or shop state waits for its dialog to come up.
    static constexpr int kDialogWaitFrames = 5;

    // Builds the level on the screen's scene; empty when it cannot be built.
    static std::shared_ptr<THotel> Create(const std::shared_ptr<THotelGame>& gameScreen);

    THotelImpl();
    ~THotelImpl() override;
    THotelImpl(const THotelImpl&) = delete;
    THotelImpl& operator=(const THotelImpl&) = delete;

    // The game interface.
    std::shared_ptr<TGameBase> GetGameScreen() override;
    std::shared_ptr<TConfig> GetConfig() override;
    std::shared_ptr<TCharacter> GetPlayer() override;
    std::shared_ptr<TTutorial> GetTutorial() override { return mTutorial; }
    std::shared_ptr<Nimbo::TCommandManager> GetCommandList() override { return mCommands; }
    // Empty for an index that names no elevator.
    std::shared_ptr<TElevator> GetElevator(int index) override;
    void RegisterRequest(const std::string& name, const std::shared_ptr<TRequest>& request) override;
    void ReleaseObject(const std::shared_ptr<void>& /*object*/) override {}
    void OnSuspend() override;
    void Retry() override { Restart(); }
    void AddPoints(int points) override;
    void AddStars(int stars) override { mStars = Nimbo::AddClamped(mStars, stars); }

    void SetGameScreen(const std::weak_ptr<THotelGame>& screen) { mGameScreen = screen; }
    std::shared_ptr<THotelGame> GetHotelScreen() const { return mGameScreen.lock(); }

    // State machine.
    void SetState(EHotelState state);
    EHotelState GetState() const { return static_cast<EHotelState>(mState); }
    void Update(float dt);
    void OnButton(const std::shared_ptr<Nimbo::TButton>& button);
    void Restart();
    void OnKeyDown(int /*key*/) {}
    void OnKeyUp(int /*key*/) {}

    // Build.
    void Reset();
    void BuildLevel();

    // Playing frame.
    void UpdatePlaying(float dt);

    // Lookups, the request registry and the annoyer list.
    std::shared_ptr<Nimbo::TGraphNode> FindNodeById(const std::string& id);
    std::shared_ptr<Nimbo::TGraphNode> FindNodeByName(const std::string& name);
    std::shared_ptr<TRequest> FindActiveRequest(const std::string& name) const;
    void AddAnnoyer(const std::shared_ptr<THotelCustomer>& guest, const std::shared_ptr<TRequest>& request);
    void RemoveAnnoyer(const std::shared_ptr<THotelCustomer>& guest, const std::shared_ptr<TRequest>& request);

    // Scoring.
    int GetTotalPoints() const;
    void ShopAddPoints(int points);
    float GetGoalPoints() const { return mGoalPoints; }
    float GetExpertGoalPoints() const { return mExpertGoalPoints; }

    // Pointer input, as the screen hands it on.
    void OnPointerPress(int x, int y, int button);
    bool ClickAt(int x, int y, int button);
    void DragAt(int x, int y);
    void DropAt(int x, int y, int button);
    void OnCursorClick(const std::string& name, const std::shared_ptr<Nimbo::TButton>& button, int extra);
    void OnCursorRelease();

    // The player's action queue, pointer input over the level, the item and trash actions, the point texts and
    // moving effects, and the combo.
    // Where one queue icon is laid out: its position in the queue (from 1), among its name's actions (from 0).
    struct TActionDesc
    {
        std::int32_t index = 0;
        std::int32_t groupPosition = 0;
        std::shared_ptr<TAction> action;
    };
    // One straight flight of a clip, stepped by a ticking command.
    struct TClipMove
    {
        Nimbo::NimboVector2 mDelta;
        std::shared_ptr<Nimbo::Clip> mClip;
        Nimbo::NimboVector2 mTarget;
        float mDuration = 0.0f;
        void Update(float dt);
    };
    static constexpr int kMaxActions = 20;
    static constexpr int kMaxTutorialActions = 1;
    static constexpr int kShownIconsPerName = 4;
    // Where the stars of a checked-out room fly: the star counter of the HUD.
    static const Nimbo::NimboVector2 kStarCounterPosition;

    // The pointer in virtual-screen pixels: the zoom manager's, else the last one the widget manager saw.
    void GetPointerPosition(int& x, int& y) const;
    void QueueAction(const std::string& name, const std::shared_ptr<Nimbo::TButton>& target,
                     const Nimbo::NimboVector2* position);
    bool ToggleQueuedActionAt(const std::shared_ptr<ActionQueue>& queue);
    void LayoutQueueIcons(const std::shared_ptr<ActionQueue>& queue);
    void ClearActions(bool silent);
    void CancelAllActions(const std::shared_ptr<ActionQueue>& queue);
    void OnActionCompleted(const std::shared_ptr<ActionQueue>& queue, const std::function<void()>& handler);
    bool FinishFrontAction(const std::shared_ptr<TAction>& action);
    bool IsPlayerStopRequested() const { return mPlayerStopRequested; }
    void ClearPlayerStopRequest() { mPlayerStopRequested = false; }
    void QueueCharacterAction(const std::string& kind, const std::string& suffix,
                              const std::shared_ptr<TCharacter>& character,
                              const std::shared_ptr<Nimbo::TGraphNode>& node);
    void QueueTrapAction(const std::string& kind, const std::string& suffix, const std::shared_ptr<THotelTrap>& trap,
                         const std::shared_ptr<Nimbo::TGraphNode>& node);
    void QueueLuggageAction(const std::string& kind, const std::string& suffix,
                            const std::shared_ptr<TLuggage>& luggage, const std::shared_ptr<Nimbo::TGraphNode>& node);

    void TakeItem(int kind);
    void TrashItems(bool silent);
    void DoLaundry(bool silent);
    void FetchLuggage(const std::shared_ptr<TLuggage>& luggage);
    void ActOnCustomer(const std::shared_ptr<THotelCustomer>& guest);
    bool PlayerPickUp(const std::shared_ptr<TItem>& item);
    void GivePlayerItem(int kind);

    std::shared_ptr<TPointEffect> ShowPointEffect(float x, float y, bool zoom);
    std::shared_ptr<TPointEffect> CreatePointEffectAt(float x, float y);
    std::shared_ptr<TPointEffect> CreatePointEffectAt(const Nimbo::NimboVector2& position);
    std::shared_ptr<TPointEffect> CreatePointEffectAtRoom(const std::shared_ptr<THotelRoom>& room);
    std::shared_ptr<TPointEffect> CreatePointEffectAtCustomer(const std::shared_ptr<THotelCustomer>& guest);
    void MoveEffect(const std::string& name, const Nimbo::NimboVector2& from, const Nimbo::NimboVector2& to,
                    float delay, float duration);
    void StartClipMove(const std::shared_ptr<Nimbo::Clip>& clip, const Nimbo::NimboVector2& from,
                       const Nimbo::NimboVector2& to, float duration);
    void CollectStarEffect(const std::shared_ptr<THotelRoom>& room);
    // Moving effects made since the program started; each one's copy is named after the count at its making.
    static std::int32_t GetMovingEffectCount();

    int UpdateCombo(int kind, int key);
    static int PointKindForRequest(int requestKind);
    int GetComboKind() const { return mComboKind; }
    int GetComboCount() const { return mComboCount; }
    int GetBestCombo() const { return mBestCombo; }

    // Guests: spawning, the guest list and what the level does when a guest leaves.
    void SpawnCustomer(const std::shared_ptr<TCustomerInfo>& info);
    float GetLevelTime() const;
    // Empty for a record whose reception index names no reception of the level.
    std::shared_ptr<TReception> GetScheduledReception(const TCustomerInfo& info) const;
    const std::vector<std::shared_ptr<THotelCustomer>>& GetCustomers() const { return mCustomers; }
    void OnCustomerCheckedOut(const std::shared_ptr<THotelCustomer>& guest);
    void OnCustomerLost(const std::shared_ptr<THotelCustomer>& guest);
    void AddGuestCat(const std::shared_ptr<THotelCustomer>& guest);

    // Igor's jobs: the player rings, Igor walks to the node, does the job there and ends the request.
    void RingIgor(const std::string& name, const std::shared_ptr<TRequest>& request,
                  const std::shared_ptr<Nimbo::TGraphNode>& node, const std::function<void()>& job);
    void DoIgorJob(const std::shared_ptr<TRequest>& request);

    // The HUD, the briefing and result panels, laundry and the endless mode.
    void RefreshHud();
    void ShowBriefingPanel();
    void ShowResultPanel();
    void OnResultContinue();
    void OnResultMap();
    bool IsResultBanked() const { return mResultBanked; }

    // Read access for the level's objects, its screen and tests.
    std::shared_ptr<THotelPlayer> GetHotelPlayer() const { return mPlayer; }
    std::shared_ptr<THotelIgor> GetIgor() const { return mIgor; }
    std::shared_ptr<TLuggageStore> GetLuggageStore() const { return mLuggageStore; }
    // Whether the level has a laundry to take washing to; without one no room waits for its washing.
    bool HasLaundry() const { return mHasLaundry; }
    // The rooms by number.
    const std::map<int, std::shared_ptr<THotelRoom>>& GetRooms() const { return mRooms; }
    std::shared_ptr<THotelConfig> GetHotelConfig() const { return mConfig; }
    float GetTimeLeft() const { return mTimeLeft; }
    float GetLevelClock() const { return mLevelClock; }
    const std::map<std::string, std::shared_ptr<Nimbo::TButton>>& GetLevelButtons() const { return mLevelButtons; }
    const std::list<std::shared_ptr<TCustomerInfo>>& GetSchedule() const { return mSchedule; }
    const std::vector<std::shared_ptr<TElevator>>& GetElevators() const { return mElevators; }
    const std::vector<std::shared_ptr<TReception>>& GetReceptions() const { return mReceptions; }
    const std::map<std::string, std::vector<std::shared_ptr<TRequest>>>& GetRequests() const { return mRequests; }
    const std::list<std::pair<std::shared_ptr<THotelCustomer>, std::shared_ptr<TRequest>>>& GetAnnoyers() const
    {
        return mAnnoyers;
    }
    std::shared_ptr<ActionQueue> GetActions() const { return mActions; }
    std::shared_ptr<ActionQueue> GetIgorActions() const { return mIgorActions; }
    std::list<std::shared_ptr<TPointEffect>>& GetEffects() { return mEffects; }
    std::shared_ptr<Nimbo::Clip> GetEndOfShiftClip() const { return mEndOfShiftClip; }
    std::shared_ptr<TPatience> GetPatience() const { return mPatience; }
    int GetShopPoints() const { return mShopPoints; }
    int GetProfilePoints() const { return mProfilePoints; }
    int GetSavedPoints() const { return mSavedPoints; }
    void SetSavedPoints(int points) { mSavedPoints = points; }
    int GetStars() const { return mStars; }
    bool IsLevelWon() const { return mLevelWon; }
    void SetLevelWon(bool won) { mLevelWon = won; }
    bool IsGoalReached() const { return mGoalReached; }
    bool IsExpertReached() const { return mExpertReached; }
    bool IsGoShown() const { return mGoShown; }
    bool IsFinishScheduled() const { return mFinishScheduled; }
    int GetDialogCountdown() const { return mDialogCountdown; }
    int GetLevel() const { return mLevel; }
    int GetStage() const { return mStage; }

    // Check-in, room service, scoring of guests and the level's queries.
    // The fast-service bonus: a request served within 3 s of becoming active that never ran out of patience.
    void AwardFastService(float waited, const std::shared_ptr<TRequest>& request,
                          const std::shared_ptr<TPointEffect>& effect);
    void OnCombingDone(const std::shared_ptr<THotelCustomer>& guest, const std::shared_ptr<TRequest>& request);
    void SetProfilePoints(int points) { mProfilePoints = points; }
    // Some upgrade available in this level whose next level the profile's and the shift's points can pay.
    bool CanAffordUpgrade() const;
    int GetCheckedOutCount() const { return mCheckedOutCount; }
    int GetLostCount() const { return mLostCount; }
    int GetLostPoints() const { return mLostPoints; }
    void CombCustomer(const std::shared_ptr<THotelCustomer>& guest, const std::shared_ptr<TRequest>& request);
    // Rooms of a floor in room-number order.
    std::vector<std::shared_ptr<THotelRoom>> GetRoomsOnFloor(int floor) const;
    // The room a "Room%02dDef" node belongs to; empty for any other node or a number without a room.
    std::shared_ptr<THotelRoom> FindRoomByNodeId(const std::shared_ptr<Nimbo::TGraphNode>& node) const;
    std::shared_ptr<THotelCustomer> FindWaitingFrankensteinAt(const std::shared_ptr<Nimbo::TGraphNode>& node) const;
    std::shared_ptr<THotelIntruder> FindGrannyAtRoom(const std::shared_ptr<THotelRoom>& room) const;
    // Tells a guest that reached its room of the annoying requests already running on its floor.
    void NotifyAnnoyersOnFloor(const std::shared_ptr<THotelCustomer>& guest);
    // The guest being dragged from the reception; empty when no drag is going on.
    std::shared_ptr<THotelCustomer> GetDraggedCustomer() const { return mDraggedCustomer; }

    // Intruders, traps and the floors they block.
    // Keeps, deploys and applies a huckster's trap (THotel::AddHucksterTrap).
    void PlaceHucksterTrap(const std::shared_ptr<THotelTrap>& trap);
    // Guests of the trap's floor get the trap and its empty rooms refuse guests ("TrapDeny"); nothing once the trap
    // is disarmed.
    void BlockFloorForTrap(const std::shared_ptr<THotelTrap>& trap);
    void OnHucksterTrapRemoved(const std::shared_ptr<THotelTrap>& trap);
    // The guests whose rooms lie on the floor ("Floor" + NN) gain or lose the trap.
    void BlockGuestsForTrap(const std::shared_ptr<THotelTrap>& trap, const std::string& floor);
    void ReleaseGuestsFromTrap(const std::shared_ptr<THotelTrap>& trap, const std::string& floor);
    const std::vector<std::shared_ptr<THotelIntruder>>& GetIntruders() const { return mIntruders; }
    const std::vector<std::shared_ptr<THotelTrap>>& GetTraps() const { return mTraps; }

protected:
    // Dragging guests: the rooms' signs while a drag lasts, their reset, and the guest put back where it was
    // picked up.
    void ShowRoomSigns(bool dragStep);
    void ResetRoomSigns();
    void PutBackDraggedCustomer();
    // A press that finds a drag still going on (its release was lost with the window's focus) puts the guest back.
    void RecoverLostDrag();
    // Room service: a floating text over the guest with the service's line, the combo factor when it runs.
    std::shared_ptr<TPointEffect> ShowServicePoints(const std::shared_ptr<THotelCustomer>& guest, int points,
                                                    int pointKind);
    void ServeCheckout(const std::shared_ptr<THotelCustomer>& guest);
    // A lost guest's room: the granny pestering it there leaves.
    void SendGrannyAwayFrom(const std::shared_ptr<THotelRoom>& room);

protected:
    // State work.
    void OpenPanelAfterWait(void (THotelImpl::*show)());
    void EnterBriefing();
    void EnterPlaying(EHotelState from);
    void EnterFinished();
    void EnterShop();
    void LeaveFinished();
    void LeaveShop();
    void UpdateBriefing(float dt);
    void UpdatePaused();
    void UpdateFinished(float dt);
    void UpdateShop(float dt);
    // One step of the dialog wait of the briefing, finished and shop states: true once the wait is over and no
    // dialog covers the screen.
    bool StepDialogCountdown();
    void SaveProgress();

    // Work that the level's other parts do; each stands where the level calls it.
    void UpdateSpawning();
    void ReapplyTraps();
    void RunFrontAction(const std::shared_ptr<ActionQueue>& queue);

    // The level build's factories.
    std::shared_ptr<THotelPlayer> CreatePlayer(const std::shared_ptr<Nimbo::Clip>& clip);
    std::shared_ptr<THotelIgor> CreateIgor(const std::shared_ptr<Nimbo::Clip>& clip);
    std::shared_ptr<TLuggageStore> CreateLuggageStore();
    std::shared_ptr<TElevator> CreateElevator(const std::string& variableName);
    std::shared_ptr<THotelIntruder> CreateIntruder(const std::shared_ptr<Nimbo::Clip>& clip);
    std::shared_ptr<THotelRoom> CreateRoom(const std::shared_ptr<Nimbo::Clip>& clip,
                                           const std::shared_ptr<THotelRoomConfig>& config);
    void PlaceIgor(const std::string& nodeId);
    void SetIgorIdle();
    void BuildRooms(const std::shared_ptr<Nimbo::Scene>& scene);
    void BuildLevelButtons(const std::shared_ptr<Nimbo::Scene>& scene);

    // The action handlers and press stages whose objects other parts of the level bring.
    void ServeRoom(const std::shared_ptr<THotelRoom>& room);
    void CatchCat(const std::shared_ptr<THotelIntruder>& cat);
    // A cat stops and waits where it is, and its target node, for an action queued on it.
    bool IsCatIntruder(const std::shared_ptr<THotelIntruder>& intruder) const;
    std::shared_ptr<Nimbo::TGraphNode> HoldCatForAction(const std::shared_ptr<THotelIntruder>& cat);
    void SendIgorToIntruder(const std::shared_ptr<THotelIntruder>& intruder, const std::function<void()>& job);
    void SendIntruderAway(const std::shared_ptr<THotelIntruder>& intruder);
    void CallIgorToTrap(const std::shared_ptr<THotelTrap>& trap, const std::function<void()>& job,
                        const std::shared_ptr<Nimbo::TGraphNode>& node);
    void RemoveTrapByIgor(const std::shared_ptr<THotelTrap>& trap);
    // The node the guest stands on or walks to; empty without one.
    std::shared_ptr<Nimbo::TGraphNode> CustomerNode(const std::shared_ptr<THotelCustomer>& guest) const;
    // Intruders held for an action at the node go on once the action is done.
    void ReleaseIntrudersAt(const std::shared_ptr<Nimbo::TGraphNode>& node);
    // Carried cats go down at the node; carried luggage items go back to their luggage.
    void DropCarriedCats(const std::shared_ptr<Nimbo::TGraphNode>& node);
    void ReturnCarriedLuggage();
    // The press stages after the queue icons; each is true when it took the press.
    bool PressRequestBubble(int x, int y);
    bool PressLuggage(int x, int y);
    bool PressTrap(int x, int y);
    bool PressIntruder(int x, int y);
    bool PressBusyCustomer(int x, int y);
    bool PickUpCustomer(int x, int y);
    // The release's records after the request bubble, in order; each is true when its record was set.
    bool ReleasePressedLuggage(int x, int y);
    bool ReleasePressedTrap(int x, int y);
    bool ReleasePressedIntruder(int x, int y);
    bool ReleasePressedCustomer(int x, int y);
    void DropCustomer(int x, int y);
    void DragCustomer(int x, int y);
    // The reception guest under the pointer shows it can be picked up; with luggage, the luggage under it lights up.
    void UpdateHover(int x, int y, bool luggage);

    // The parts of the playing frame whose objects other parts of the level bring.
    void UpdateIgor(float dt);
    void RunIgorActions();
    void UpdateRooms(float dt);
    void UpdateIntruders(float dt);
    void UpdateTraps(float dt);
    void UpdateCustomers(float dt);
    void RemoveFlaggedTraps();
    void SortCharacters();
    // Looks the HUD's clips up again unless those found last still hold.
    void FindHudClips(const std::shared_ptr<Nimbo::Clip>& root);

    std::shared_ptr<Nimbo::Scene> GetScene() const;
    std::shared_ptr<TApplication> GetApplication() const;
    std::shared_ptr<TGameProfile> GetProfile() const { return mProfile.lock(); }
    bool IsScreenInputDisabled() const;
    bool IsEndless() const;
    void PlaySound(const std::string& id);

    std::int32_t mState = kHotelIdle;
    std::weak_ptr<THotelGame> mGameScreen;
    float mTimeLeft = 0.0f;
    float mLevelClock = 0.0f;
    std::map<std::string, std::shared_ptr<Nimbo::TButton>> mLevelButtons;
    std::shared_ptr<ActionQueue> mActions;
    std::shared_ptr<ActionQueue> mIgorActions;
    std::map<int, std::shared_ptr<THotelRoom>> mRooms;
    std::vector<std::shared_ptr<TElevator>> mElevators;
    std::list<std::shared_ptr<TCustomerInfo>> mSchedule;
    std::vector<std::shared_ptr<THotelCustomer>> mCustomers;
    std::vector<std::shared_ptr<THotelIntruder>> mIntruders;
    std::vector<std::shared_ptr<THotelTrap>> mTraps;
    std::vector<std::shared_ptr<TReception>> mReceptions;
    std::shared_ptr<TLuggageStore> mLuggageStore;
    std::shared_ptr<THotelPlayer> mPlayer;
    std::shared_ptr<THotelIgor> mIgor;
    std::shared_ptr<THotelConfig> mConfig;
    std::shared_ptr<TTutorial> mTutorial;
    std::shared_ptr<Nimbo::Clip> mEndOfShiftClip;
    // Clips looked up under a root hold while the root is the same and no clip has been attached, detached, given a
    // parent or destroyed since (Clip::ShownChanges counts these, with every clip shown or hidden); the level's
    // clips keep their names.
    struct ClipLookupStamp
    {
        const Nimbo::Clip* root = nullptr;
        std::uint64_t changes = 0;
        bool Holds(const Nimbo::Clip* under) const;
        void Take(const Nimbo::Clip* under);
    };
    // The HUD's clips as last looked up under the scene's root, each text with its shadows.
    struct HudClips
    {
        ClipLookupStamp found;
        std::vector<std::shared_ptr<Nimbo::Clip>> pointCount, starsCount, normalGoal, endlessGoal;
        std::shared_ptr<Nimbo::Clip> goalBar, expertGoalBar, goalGoblet, expertGoalGoblet, normalBackground,
            endlessBackground, watch;
    };
    HudClips mHud;
    // The scene's "Characters", whose children SortCharacters orders.
    std::shared_ptr<Nimbo::Clip> mCharacters;
    ClipLookupStamp mCharactersFound;
    // The requests of a frame, copied name by name; the spare keeps the storage between frames.
    struct RequestsCopy
    {
        std::vector<std::shared_ptr<TRequest>> requests;
        // Where each name's requests end.
        std::vector<std::size_t> ends;
        void Take(const std::map<std::string, std::vector<std::shared_ptr<TRequest>>>& from, RequestsCopy& spare);
        // Lets the requests go and hands the storage back to the spare.
        void Release(RequestsCopy& spare);
    };
    RequestsCopy mRequestsCopy;
    std::shared_ptr<Nimbo::TCommandManager> mCommands;
    std::shared_ptr<TLuggage> mPressedLuggage;
    std::shared_ptr<THotelTrap> mPressedTrap;
    std::shared_ptr<THotelCustomer> mPressedCustomer;
    std::shared_ptr<THotelIntruder> mPressedIntruder;
    std::shared_ptr<TRequest> mPressedRequest;
    std::shared_ptr<THotelCustomer> mDraggedCustomer;
    Nimbo::NimboVector2 mDragStartPos;
    Nimbo::NimboVector2 mDragGrabOffset;
    std::shared_ptr<Nimbo::Clip> mDraggedClipParent;
    std::shared_ptr<Nimbo::Clip> mDraggedCustomerClip;
    std::map<std::string, std::vector<std::shared_ptr<TRequest>>> mRequests;
    std::list<std::pair<std::shared_ptr<THotelCustomer>, std::shared_ptr<TRequest>>> mAnnoyers;
    std::shared_ptr<TPatience> mPatience;
    std::vector<std::shared_ptr<Nimbo::TButton>> mHiddenButtons;
    std::list<std::shared_ptr<TPointEffect>> mEffects;
    std::shared_ptr<Nimbo::Clip> mKeyClip;
    std::weak_ptr<TGameProfile> mProfile;
    // Queue icons made by this level, for their unique clip names.
    std::int32_t mQueueIconCount = 0;
    std::int32_t mComboKind = -1;
    std::int32_t mComboCount = 0;
    bool mHasLaundry = true;
    bool mGoalReached = false;
    bool mExpertReached = false;
    bool mGoShown = false;
    bool mFinishScheduled = false;
    bool mPlayerStopRequested = false;
    // Jobs queued for Igor in a level without him are reported once.
    bool mIgorlessJobsLogged = false;
    bool mRightButtonDown = false;
    bool mLevelWon = false;
    std::int32_t mCheckedOutCount = 0;
    std::int32_t mLostCount = 0;
    std::int32_t mStars = 0;
    std::int32_t mLostPoints = 0;
    std::int32_t mBestCombo = 0;
    std::int32_t mShopPoints = 0;
    std::int32_t mProfilePoints = 0;
    std::int32_t mSavedPoints = 0;
    std::int32_t mLevel = 0;
    std::int32_t mStage = 0;
    // The stage's goals, read at the build: the mode they depend on does not change during a shift.
    float mGoalPoints = 0.0f;
    float mExpertGoalPoints = 0.0f;
    // The frames the briefing, finished and shop states still wait for their dialog; each level keeps its own.
    std::int32_t mDialogCountdown = 0;
    // The HUD, the briefing and result panels, laundry and the endless mode: the result is banked once per level,
    // however often its panel is filled.
    bool mResultBanked = false;
};
