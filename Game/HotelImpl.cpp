/*
 * Drives one hotel level through its states: briefing, an optional upgrade shop, play, pause and
 * result. SetState runs the old state's leave step, stores the new state and runs its enter step,
 * while Update polls the current state each frame and moves on once its dialog has closed. Points
 * earned in the shift sit on the player until ShopAddPoints moves them to the profile. Scene,
 * application and profile are reached through weak links, so most steps first check that these
 * still exist. Destroying the level saves its progress and clears it.
 */
#include "Game/HotelImpl.h"

#include "Common/Elevator.h"
#include "Common/Patience.h"
#include "Common/PointEffect.h"
#include "Common/Reception.h"
#include "Common/Request.h"
#include "Common/Tutorial.h"
#include "Game/HotelGame.h"
#include "Game/HotelPlayer.h"
#include "app/Application.h"
#include "app/GameProfile.h"
#include "app/HotelConfig.h"
#include "app/Upgrade.h"
#include "engine/audio/MusicInterface.h"
#include "engine/content/Clip.h"
#include "engine/content/PfxParticleManager.h"
#include "engine/content/Scene.h"
#include "engine/core/CommandManager.h"
#include "engine/core/Log.h"
#include "engine/core/System.h"
#include "engine/ui/Button.h"
#include "engine/ui/ButtonController.h"
#include "menus/MenuIds.h"
#include "menus/MenuManager.h"

#include <exception>

namespace {

void SelectMusicSet(const std::string& name)
{
    // Without a music interface the request is simply dropped.
    if (const auto music = Nimbo::System::GetMusicInterface())
        music->SelectMusicSet(name);
}

} // namespace

void THotel::Update(float dt)
{
    // The cast is unchecked, so the object must really be a THotelImpl, which is what Create
    // makes.
    static_cast<THotelImpl*>(this)->Update(dt);
}

std::shared_ptr<Nimbo::TGraphNode> THotel::FindNodeById(const std::string& id)
{
    return static_cast<THotelImpl*>(this)->FindNodeById(id);
}

std::shared_ptr<THotel> THotelImpl::Create(const std::shared_ptr<THotelGame>& gameScreen)
{
    // Declared outside the try block so that the handler can still reach a half-built level before
    // its destructor runs SaveProgress.
    std::shared_ptr<THotelImpl> hotel;
    try {
        hotel = std::make_shared<THotelImpl>();
        hotel->SetGameScreen(gameScreen);
        // The self link has to be in place before the build, because commands and upgrades reach
        // the level through mSelf.
        hotel->SetSelf(hotel);
        hotel->BuildLevel();
        return hotel;
    } catch (const std::exception& error) {
        NIMBO_LOG(Nimbo::LogError, "hotel level %s not created: %s",
                  gameScreen ? gameScreen->GetLevelName().c_str() : "", error.what());
    }
    // A level that never read the profile's points must not write them back as it goes.
    if (hotel)
        hotel->mProfile.reset();
    return {};
}

THotelImpl::THotelImpl()
{
    Reset();
}

THotelImpl::~THotelImpl()
{
    SaveProgress();
}

void THotelImpl::Reset()
{
    // Written directly, not through SetState, so no leave step runs here. SaveProgress therefore
    // calls SetState first, while the configuration and buttons still exist. The schedule, the
    // requests and the score counters are not cleared.
    mState = kHotelIdle;
    mTimeLeft = 0.0f;
    mLevelClock = 0.0f;
    mLevelButtons.clear();
    mRooms.clear();
    mElevators.clear();
    mCustomers.clear();
    mIntruders.clear();
    mTraps.clear();
    mReceptions.clear();
    mConfig.reset();
    mCommands.reset();
    mActions.reset();
    mIgorActions.reset();
    mTutorial.reset();
    mPlayer.reset();
    mIgor.reset();
    mLuggageStore.reset();
    mKeyClip.reset();
}

void THotelImpl::SaveProgress()
{
    if (const auto profile = GetProfile()) {
        // An empty profile link skips the whole block, so nothing is written or reported. With a
        // profile, the points are always stored, but progress is reported only in endless mode or
        // after a won level with changed upgrades.
        profile->SetPointCount(mSavedPoints, mLevel);
        const auto app = GetApplication();
        if (app && ((mLevelWon && mConfig && mConfig->IsUpgradeDirty()) || app->IsEndlessMode()))
            app->ReportProgress(0);
    }
    // Must come before mConfig is dropped: leaving the shop applies the upgrades held there, and
    // leaving the result restores the music.
    SetState(kHotelIdle);
    // The screen is told to remove each button while the map still names them; clearing the map
    // first would leave them on the screen.
    if (const auto screen = GetHotelScreen())
        for (const auto& entry : mLevelButtons)
            screen->RemoveButton(entry.second);
    mLevelButtons.clear();
    mActions.reset();
    mIgorActions.reset();
    mConfig.reset();
    Reset();
}

// ---- the game interface ----

std::shared_ptr<TGameBase> THotelImpl::GetGameScreen()
{
    return mGameScreen.lock();
}

std::shared_ptr<TConfig> THotelImpl::GetConfig()
{
    return mConfig;
}

std::shared_ptr<TCharacter> THotelImpl::GetPlayer()
{
    return mPlayer;
}

std::shared_ptr<TElevator> THotelImpl::GetElevator(int index)
{
    // The sign is tested before the cast to size_t, which would turn -1 into a huge index.
    if (index < 0 || index >= static_cast<int>(mElevators.size()))
        return {};
    return mElevators[static_cast<size_t>(index)];
}

void THotelImpl::OnSuspend()
{
    // The window lost the focus: a release in the middle of a drag may never come, so the guest goes back now.
    RecoverLostDrag();
    const auto app = GetApplication();
    const auto menus = app ? app->GetMenuManager() : nullptr;
    if (!menus)
        return;
    // The in-game menu opens only over the game itself or, in the shop, over the upgrade dialog.
    // If that menu is already on top, neither case matches and no second one is opened.
    const int top = menus->GetTopScreenId();
    if ((mState == kHotelPlaying && top == ID_HOTEL_GAME) ||
        (mState == kHotelShop && (top == ID_UPGRADE_DIALOG || top == ID_HOTEL_GAME)))
        menus->ShowDialog(ID_IN_GAME);
}

void THotelImpl::AddPoints(int points)
{
    if (!mPlayer)
        return;
    // In the shop the points pass through the player and straight on. With 0 on the player, adding
    // 50 makes 50 here, then ShopAddPoints adds 50 to shop and profile and takes the player back
    // to 0.
    mPlayer->SetPoints(Nimbo::AddClamped(mPlayer->GetPoints(), points));
    if (mState == kHotelShop)
        ShopAddPoints(points);
    else
        RefreshHud();
}

void THotelImpl::ShopAddPoints(int points)
{
    // Moves points from the shift to the profile. With 120 on the player and 0 in the shop, moving
    // 120 leaves 0 and 120, so GetTotalPoints still gives 120.
    mShopPoints = Nimbo::AddClamped(mShopPoints, points);
    mProfilePoints = Nimbo::AddClamped(mProfilePoints, points);
    if (const auto profile = GetProfile())
        profile->SetPoints(mProfilePoints);
    // Widened before the negation, since the lowest int has no positive counterpart in 32 bits.
    if (mPlayer)
        mPlayer->SetPoints(Nimbo::AddClamped(mPlayer->GetPoints(), -static_cast<std::int64_t>(points)));
    RefreshHud();
}

int THotelImpl::GetTotalPoints() const
{
    return Nimbo::AddClamped(mPlayer ? mPlayer->GetPoints() : 0, mShopPoints);
}

// ---- the state machine ----

void THotelImpl::SetState(EHotelState state)
{
    // Kept because the leave step runs before mState changes, and EnterPlaying needs to know where
    // it came from. Setting the current state again also runs its leave and enter steps.
    const EHotelState old = static_cast<EHotelState>(mState);
    if (old == kHotelFinished)
        LeaveFinished();
    else if (old == kHotelShop)
        LeaveShop();
    mState = state;
    switch (state) {
    case kHotelBriefing:
        EnterBriefing();
        break;
    case kHotelPlaying:
        EnterPlaying(old);
        break;
    case kHotelFinished:
        EnterFinished();
        break;
    case kHotelShop:
        EnterShop();
        break;
    default:
        break;
    }
}

void THotelImpl::Update(float dt)
{
    // Commands run before the states, so a panel queued in an earlier frame opens before this
    // frame's dialog check. The order of the tests matters too: briefing can pass to playing or
    // shop within one call, while shop or pause passes to playing only on the next.
    if (mCommands)
        mCommands->Update(dt);
    // Read afresh before each test: a state entered by an earlier update of this call runs at once.
    if (mState == kHotelBriefing)
        UpdateBriefing(dt);
    if (mState == kHotelPlaying)
        UpdatePlaying(dt);
    if (mState == kHotelPaused)
        UpdatePaused();
    if (mState == kHotelFinished)
        UpdateFinished(dt);
    if (mState == kHotelShop)
        UpdateShop(dt);
}

bool THotelImpl::StepDialogCountdown()
{
    // Counts down past zero: starting at 5, six calls return false and leave -1, and the seventh
    // is the first to look at the screen. Without the wait, a dialog not yet up would look like
    // one already closed.
    if (mDialogCountdown >= 0) {
        --mDialogCountdown;
        return false;
    }
    return !IsScreenInputDisabled();
}

// Starts the dialog wait and opens a panel on the next pass of the level's commands; the command does nothing once
// the level is gone.
void THotelImpl::OpenPanelAfterWait(void (THotelImpl::*show)())
{
    mDialogCountdown = kDialogWaitFrames;
    if (!mCommands)
        return;
    // The command holds a weak link because the level owns the command list; a shared one would
    // let the level keep itself alive.
    std::weak_ptr<THotel> weak = mSelf;
    mCommands->Add(
        [weak, show] {
            if (const auto self = weak.lock())
                (static_cast<THotelImpl*>(self.get())->*show)();
        },
        0.0f, 0.0f);
}

void THotelImpl::EnterBriefing()
{
    OpenPanelAfterWait(&THotelImpl::ShowBriefingPanel);
    SelectMusicSet("InGameMenu");
}

void THotelImpl::UpdateBriefing(float dt)
{
    if (mPlayer)
        mPlayer->Update(dt);
    if (StepDialogCountdown()) {
        // The shop comes before play only when some upgrade can be paid for.
        SetState(CanAffordUpgrade() ? kHotelShop : kHotelPlaying);
        return;
    }
    RefreshHud();
}

void THotelImpl::EnterPlaying(EHotelState from)
{
    // Coming back from a pause must not advance the tutorial; coming from the briefing or the shop
    // does.
    if (mTutorial && from != kHotelPaused)
        mTutorial->Next();
    if (const auto app = GetApplication())
        SelectMusicSet(TApplication::FormatLevelName(app->GetLevel()));
}

void THotelImpl::UpdatePaused()
{
    // Input enabled again is taken as the sign that the covering dialog has closed.
    if (!IsScreenInputDisabled())
        SetState(kHotelPlaying);
}

void THotelImpl::EnterFinished()
{
    OpenPanelAfterWait(&THotelImpl::ShowResultPanel);
}

void THotelImpl::UpdateFinished(float dt)
{
    if (mPlayer)
        mPlayer->Update(dt);
    if (StepDialogCountdown()) {
        const auto app = GetApplication();
        // Nothing of the level is touched after the switch to the main menu.
        if (const auto menus = app ? app->GetMenuManager() : nullptr)
            menus->SwitchTo(ID_MAIN);
        return;
    }
    RefreshHud();
}

void THotelImpl::LeaveFinished()
{
    if (const auto app = GetApplication())
        SelectMusicSet(TApplication::FormatLevelName(app->GetLevel()));
}

void THotelImpl::EnterShop()
{
    mDialogCountdown = kDialogWaitFrames;
    mHiddenButtons.clear();
    const auto screen = GetHotelScreen();
    if (screen) {
        for (const char* name : {"RetryButton", "PauseButton"}) {
            const auto button = screen->FindButtonByName(name);
            // Only buttons that are shown now are hidden and remembered, so LeaveShop does not
            // reveal one that was already hidden.
            if (button && button->IsShown()) {
                button->SetShown(false);
                mHiddenButtons.push_back(button);
            }
        }
    }
    const auto scene = GetScene();
    const auto root = scene ? scene->GetRoot() : nullptr;
    if (const auto hud = root ? root->FindChild("HUD") : nullptr)
        hud->SetShown(false);
    // Queued actions, carried items and laundry are cleared silently before the characters return
    // to their start nodes, so play resumes from a clean start.
    ClearActions(true);
    TrashItems(true);
    DoLaundry(true);
    if (mPlayer) {
        mPlayer->PlaceAtNode(FindNodeById("StartDef"));
        mPlayer->SetActionDirection(TCharacter::kIdle, TCharacter::kRight, TCharacter::kNone);
    }
    if (mIgor) {
        PlaceIgor("IgorDef");
        SetIgorIdle();
    }
    // Banks the shift's points before the dialog opens, so the profile already holds them when the
    // shop appears.
    ShopAddPoints(mPlayer ? mPlayer->GetPoints() : 0);
    const auto app = GetApplication();
    if (const auto menus = app ? app->GetMenuManager() : nullptr)
        menus->ShowDialog(ID_UPGRADE_DIALOG);
    SelectMusicSet("InGameMenu");
}

void THotelImpl::UpdateShop(float dt)
{
    if (mPlayer)
        mPlayer->Update(dt);
    if (StepDialogCountdown()) {
        SetState(kHotelPlaying);
        return;
    }
    RefreshHud();
}

void THotelImpl::LeaveShop()
{
    if (mConfig) {
        const auto self = std::static_pointer_cast<IGame>(mSelf.lock());
        // Upgrades take effect on leaving the shop, not at purchase; empty map entries are
        // skipped.
        for (const auto& entry : mConfig->GetUpgradeMap())
            if (entry.second)
                entry.second->ApplyUpgrades(self);
    }
    for (const auto& button : mHiddenButtons)
        if (button)
            button->SetShown(true);
    mHiddenButtons.clear();
    const auto scene = GetScene();
    const auto root = scene ? scene->GetRoot() : nullptr;
    if (const auto hud = root ? root->FindChild("HUD") : nullptr)
        hud->SetShown(true);
    // The level's copy is read again because ShopAddPoints writes it back to the profile; a stale
    // copy would undo changes made while the shop was open.
    if (const auto profile = GetProfile())
        mProfilePoints = profile->GetPoints();
}

void THotelImpl::OnButton(const std::shared_ptr<Nimbo::TButton>& button)
{
    if (button && button->GetName() == "RetryButton")
        Restart();
}

void THotelImpl::Restart()
{
    const auto scene = GetScene();
    // Stops running particles and marks the cutscene as shown; state and points are not touched
    // here.
    if (const auto particles = scene ? scene->GetParticleManager() : nullptr)
        particles->KillAll();
    if (const auto app = GetApplication())
        app->SetCutsceneShown(true);
}

// ---- links ----

std::shared_ptr<Nimbo::Scene> THotelImpl::GetScene() const
{
    const auto screen = mGameScreen.lock();
    return screen ? screen->GetScene() : nullptr;
}

std::shared_ptr<TApplication> THotelImpl::GetApplication() const
{
    const auto screen = mGameScreen.lock();
    return screen ? screen->GetApplication() : nullptr;
}

bool THotelImpl::IsScreenInputDisabled() const
{
    const auto screen = mGameScreen.lock();
    // A screen that is gone counts as not disabled, so waits on a dialog end instead of hanging.
    return screen && screen->IsInputDisabled();
}

bool THotelImpl::IsEndless() const
{
    const auto app = GetApplication();
    return app && app->IsEndlessMode();
}

void THotelImpl::PlaySound(const std::string& id)
{
    if (const auto app = GetApplication())
        app->PlaySound(id);
}
