// The briefing before a shift and the result after it. The level opens the two dialogs through the menu manager and
// fills their layouts once they are first on screen: the stage's name, texts, picture and goals on the briefing;
// the outcome, the statistics and the buttons that lead on on the result, which also banks the shift in the
// player's profile and unlocks what it earned. The dialogs can outlive the level, so every callback handed to them
// holds the level weakly.

#include "Game/HotelImpl.h"

#include "Common/PointEffect.h"
#include "Game/HotelGame.h"
#include "Game/HotelPlayer.h"
#include "Renderer/Color.h"
#include "app/Application.h"
#include "app/GameProfile.h"
#include "app/GameRecords.h"
#include "app/HotelConfig.h"
#include "app/ProfileManager.h"
#include "engine/audio/MusicInterface.h"
#include "engine/content/Clip.h"
#include "engine/content/ClipHelpers.h"
#include "engine/content/ImageExRenderable.h"
#include "engine/content/PfxParticleManager.h"
#include "engine/content/Scene.h"
#include "engine/core/Log.h"
#include "engine/core/MathF.h"
#include "engine/core/System.h"
#include "engine/core/TextUtils.h"
#include "engine/ui/Button.h"
#include "menus/MenuBase.h"
#include "menus/MenuCutscene.h"
#include "menus/MenuIds.h"
#include "menus/MenuManager.h"

#include <algorithm>
#include <string>

namespace {

constexpr int kLastStage = 9;
constexpr int kLastLevel = 4;
// Special points that send the player to the boarding house before the special stage was first visited.
constexpr int kFirstSpecialStagePoints = 3;
constexpr int kPointKindExpertReached = 20;
const Nimbo::Color kExpertTextColor(255, 154, 10, 255);

void Show(const std::shared_ptr<Nimbo::Scene>& scene, const char* path, bool shown)
{
    const auto root = scene ? scene->GetRoot() : nullptr;
    if (const auto clip = root ? root->FindChild(path) : nullptr)
        clip->SetShown(shown);
}

void SetNumber(const std::shared_ptr<Nimbo::Scene>& scene, const char* path, int value)
{
    Nimbo::SetChildText(scene, path, std::to_string(value));
}

} // namespace

// Opens the dialog over the level. The dialog that is on the menu stack's top, once it is on screen; empty while it
// is not (the level then fills it from its first showing) and when another screen came out on top.
static std::shared_ptr<TMenuBase> OpenPanel(const std::shared_ptr<TApplication>& app, int dialog,
                                            const std::weak_ptr<THotel>& level, void (THotelImpl::*fill)(),
                                            bool& waiting)
{
    waiting = false;
    const auto menus = app ? app->GetMenuManager() : nullptr;
    if (!menus)
        return {};
    menus->ShowDialog(dialog);
    const MenuStackEntry* top = menus->GetTopEntry();
    if (!top || top->number != dialog || !top->screen) {
        NIMBO_LOG(Nimbo::LogWarning, "the hotel's panel %d did not open: another screen is on top", dialog);
        return {};
    }
    const auto screen = top->screen;
    if (!screen->IsOnScreen()) {
        waiting = true;
        screen->SetOnFirstShow([level, fill] {
            if (const auto hotel = level.lock())
                (static_cast<THotelImpl*>(hotel.get())->*fill)();
        });
        return {};
    }
    return screen;
}

// The stage as the player counts it: 1 to 50 over the levels' stages, the level's number in endless mode.
static std::wstring StageName(const std::shared_ptr<TApplication>& app, bool endless, int level, int stage)
{
    std::wstring text;
    app->GetLocalizedText("COMMON_LEVEL", text);
    const int number = endless ? level + 1 : level * (kLastStage + 1) + stage + 1;
    return text + Nimbo::Utf8ToWide(Nimbo::FormatText("%d", number));
}

void THotelImpl::ShowBriefingPanel()
{
    const auto app = GetApplication();
    bool waiting = false;
    const auto dialog = OpenPanel(app, ID_BREIFING, mSelf, &THotelImpl::ShowBriefingPanel, waiting);
    if (!dialog)
        return;
    const auto scene = dialog->GetScene();
    const int level = app->GetLevel();
    const int stage = app->GetStage();
    const bool endless = app->IsEndlessMode();
    const auto record = mConfig ? mConfig->GetCurrentLevelConfig() : nullptr;

    Nimbo::SetChildTextW(scene, "Panel.LevelStageText", StageName(app, endless, level, stage));
    if (record)
        Nimbo::SetChildTextKey(scene, "Panel.BriefingText", record->GetBriefingText());
    if (!endless && scene) {
        if (const auto image =
                scene->FindImageEx(Nimbo::FormatText("_root.Panel.BriefingImages.Level%02dStage%02d", level, stage)))
            image->SetShown(true);
    }
    SetNumber(scene, "Panel.GoalPanel.Goal.Value", static_cast<int>(GetGoalPoints()));
    SetNumber(scene, "Panel.GoalPanel.ExpertGoal.Value", static_cast<int>(GetExpertGoalPoints()));
    Show(scene, "Panel.GoalPanel", !endless);
}

void THotelImpl::ShowResultPanel()
{
    const auto app = GetApplication();
    if (!app)
        return;
    bool waiting = false;
    const auto dialog = OpenPanel(app, ID_SUMMARY, mSelf, &THotelImpl::ShowResultPanel, waiting);
    if (waiting)
        return;
    // Without its dialog the shift is still banked: the finished state then leaves for the main menu.
    const auto scene = dialog ? dialog->GetScene() : nullptr;
    const auto screen = GetHotelScreen();

    if (const auto music = Nimbo::System::GetMusicInterface())
        music->StopSet(false);

    const int level = app->GetLevel();
    const int stage = app->GetStage();
    const int points = GetTotalPoints();
    const int goal = static_cast<int>(GetGoalPoints());
    const int expertGoal = static_cast<int>(GetExpertGoalPoints());
    const bool endless = app->IsEndlessMode();
    const bool won = points >= goal && !endless;
    const bool expert = points >= expertGoal && !endless;
    const int score = mPlayer ? mPlayer->GetPoints() : 0;
    const auto record = mConfig ? mConfig->GetCurrentLevelConfig() : nullptr;

    // Banked once: the panel may be filled again (a second showing), the shift's points may not.
    const auto profile = GetProfile();
    const bool bank = !mResultBanked && profile;
    if (!profile && !mResultBanked)
        NIMBO_LOG(Nimbo::LogWarning, "no current profile: the shift's result is shown but not banked");
    if (bank && (won || endless)) {
        mProfilePoints = Nimbo::AddClamped(mProfilePoints, score);
        profile->SetPoints(mProfilePoints);
        profile->SetSpecialPointCount(Nimbo::AddClamped(profile->GetSpecialPointCount(), mStars));
    }

    if (won) {
        if (screen && !mResultBanked)
            screen->PlaySound("SOUND_MW_EVENT_WIN");
        if (bank) {
            profile->SetStageComplete(level, stage, true);
            if (stage < kLastStage)
                profile->SetStage(level, std::max(stage + 1, profile->GetStage(level)));
            else if (level < kLastLevel)
                profile->SetLevel(std::max(level + 1, profile->GetLevel()));
        }
        if (screen && !mResultBanked)
            screen->StartParticleByName("PARTICLE_H_GOAL_REACHED", 512.0f, 0.0f);
        if (expert) {
            if (bank)
                profile->SetStageExpert(level, stage, true);
            if (screen && !mResultBanked) {
                screen->StartParticleByName("PARTICLE_H_FIREWORKS", 240.0f, 200.0f);
                screen->StartParticleByName("PARTICLE_H_FIREWORKS", 876.0f, 200.0f);
                screen->PlaySound("SOUND_MW_FIREWORKS");
                if (const auto effect = ShowPointEffect(512.0f, 250.0f, false))
                    effect->AddKindLine(kPointKindExpertReached, kExpertTextColor);
            }
        }
    } else if (screen && !mResultBanked) {
        screen->PlaySound("SOUND_MW_EVENT_LOSE");
    }
    mResultBanked = true;

    Nimbo::SetChildTextW(scene, "Panel.LevelStageText", StageName(app, endless, level, stage));
    mLevelWon = won;

    Show(scene, "Panel.WinImage", won);
    Show(scene, "Panel.FailImage", !won && !endless);
    Show(scene, "Panel.WinButtons", won);
    Show(scene, "Panel.FailButtons", !won);
    if (record)
        Nimbo::SetChildTextKey(scene, "Panel.MotivationText", won ? record->GetWinText() : record->GetLoseText());
    Show(scene, "Panel.MotivationText", !expert);
    Show(scene, "Panel.MotivationTextExpert", expert);

    SetNumber(scene, "Panel.Stats.CustomersHealed.Value", mCheckedOutCount);
    SetNumber(scene, "Panel.Stats.CustomersMoved.Value", mLostCount);
    SetNumber(scene, "Panel.Stats.StartsCollected.Value", mStars);
    SetNumber(scene, "Panel.Stats.BestCombo.Value", mBestCombo);
    SetNumber(scene, "Panel.Stats.LostPoints.Value", mLostPoints);
    SetNumber(scene, "Panel.Stats.Score.Value", score);
    SetNumber(scene, "Panel.Stats.Goal.Value", goal);
    SetNumber(scene, "Panel.Stats.ExpertGoal.Value", expertGoal);
    Show(scene, "Panel.Stats.Goal", !endless);
    Show(scene, "Panel.Stats.ExpertGoal", !endless);

    if (!dialog)
        return;
    // A click is a release over the button; the dialog may outlive the level, so each holds it weakly. A dialog that
    // has left (the first of two clicks in one frame closed it) takes no more: its buttons stay in the widget tree
    // until the next update, and a second run would move the player on a second time.
    const std::weak_ptr<THotel> weak = mSelf;
    const std::weak_ptr<TMenuBase> weakDialog = dialog;
    const auto bind = [&dialog, &weak, &weakDialog](const char* name, void (THotelImpl::*handler)()) {
        const auto button = dialog->GetButton(name);
        const auto& widget = button ? button->GetWidget() : nullptr;
        if (!widget)
            return;
        std::weak_ptr<Nimbo::TButtonEx> weakWidget = widget;
        widget->m_onLeftRelease = [weak, weakWidget, weakDialog, handler] {
            const auto pressed = weakWidget.lock();
            if (!pressed || !pressed->IsOver() || pressed->IsInputDisabled())
                return;
            const auto open = weakDialog.lock();
            if (!open || open->IsLeaving())
                return;
            if (const auto hotel = weak.lock())
                (static_cast<THotelImpl*>(hotel.get())->*handler)();
        };
    };
    bind("ContinueButton", &THotelImpl::OnResultContinue);
    bind("Continue2Button", &THotelImpl::OnResultContinue);
    bind("RetryButton", &THotelImpl::Restart);
    bind("Retry2Button", &THotelImpl::Restart);
    bind("MapButton", &THotelImpl::OnResultMap);
}

void THotelImpl::OnResultContinue()
{
    const auto app = GetApplication();
    const auto menus = app ? app->GetMenuManager() : nullptr;
    if (!menus)
        return;
    const auto scene = GetScene();
    if (const auto particles = scene ? scene->GetParticleManager() : nullptr)
        particles->KillAll();
    menus->ShowDialog(ID_BACK);
    if (mConfig)
        mConfig->SetUpgradeDirty(true);
    const auto profile = GetProfile();
    if (profile)
        mSavedPoints = profile->GetPoints();

    int level = app->GetLevel();
    int stage = app->GetStage() + 1;
    int target = ID_NONE;

    // Enough special points open the boarding house first.
    if (profile) {
        const int threshold =
            profile->IsSpecialStageVisited() ? profile->GetSpecialStageMinimumPoints() : kFirstSpecialStagePoints;
        if (profile->GetSpecialPointCount() >= threshold)
            app->SetNextScreenId(ID_BOARDING_HOUSE_GAME);
    }

    if (stage > kLastStage) {
        ++level;
        if (level <= kLastLevel) {
            stage = 0;
            target = ID_SELECT_LEVEL;
        } else {
            // The last stage of the last level: the play session is over.
            level = kLastLevel;
            stage = kLastStage;
            if (app->GetNextScreenId() != ID_BOARDING_HOUSE_GAME)
                app->SetNextScreenId(ID_MAIN);
            app->SetPlaySessionActive(false);
        }
    }

    const std::string cutscene = app->GetPostCutsceneFile();
    app->SetLevel(level);
    app->SetStage(stage);

    if (!cutscene.empty()) {
        menus->SwitchTo(ID_CUTSCENE);
        if (const auto player = menus->GetTopScreenAs<TMenuCutscene>())
            player->SetCutscene(cutscene, TMenuCutscene::kOutro);
    } else if (target != ID_NONE && app->GetNextScreenId() == ID_HOTEL_GAME) {
        menus->SwitchTo(ID_SELECT_LEVEL);
    } else {
        menus->SwitchTo(ID_NEXT);
        if (target != ID_NONE)
            app->SetNextScreenId(target);
    }

    if (const auto profiles = app->GetProfileManager())
        profiles->SaveCurrentProfile();
}

void THotelImpl::OnResultMap()
{
    const auto app = GetApplication();
    const auto menus = app ? app->GetMenuManager() : nullptr;
    if (!menus)
        return;
    const auto scene = GetScene();
    if (const auto particles = scene ? scene->GetParticleManager() : nullptr)
        particles->KillAll();
    if (mConfig)
        mConfig->SetUpgradeDirty(true);
    if (const auto profile = GetProfile())
        mSavedPoints = profile->GetPoints();
    app->SetLevelMapFlag(true);
    menus->ShowDialog(ID_BACK);
    menus->SwitchTo(ID_SELECT_LEVEL);
}
