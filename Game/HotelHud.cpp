// The HUD: the clips under the level scene's "HUD" that show the points, the stars, the goal and expert-goal bars
// with their goblets, the next target, the watch of the shift, the endless background with its total, and the shop
// button of endless mode. Every refresh sets the clips from the level's numbers, and a level scene may leave any of
// them out. The clips are looked up again whenever the clip trees may have changed since the last look-up.

#include "Game/HotelImpl.h"

#include "Game/HotelGame.h"
#include "Game/HotelPlayer.h"
#include "engine/content/Clip.h"
#include "engine/content/ClipHelpers.h"
#include "engine/content/ImageExRenderable.h"
#include "engine/content/Scene.h"
#include "engine/core/MathF.h"
#include "engine/core/TextUtils.h"
#include "engine/ui/Button.h"

#include <charconv>
#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The part of the way from nothing to the target, within 0 and 1. A target that is not above zero counts as
// reached, so a stage written with a goal of 0 (or an expert goal equal to its goal) shows a full bar rather than
// dividing by nothing.
float Progress(float done, float target)
{
    if (!(target > 0.0f))
        return 1.0f;
    return Nimbo::ClampFloat(done / target, 0.0f, 1.0f);
}

std::string Decimal(int value)
{
    return std::to_string(value);
}

void Show(const std::shared_ptr<Nimbo::Clip>& clip, bool shown)
{
    if (clip)
        clip->SetShown(shown);
}

// A bar's scale is set on every refresh, mostly with the value it has: only a change is handed down the bar.
void SetBarScale(Nimbo::Clip& bar, float scale)
{
    if (!bar.IsScaledTo(scale, 1.0f))
        bar.SetScale(scale, 1.0f);
}

// Sets the number on the text and its shadows as SetClipText does; the text is only built when one of them shows
// another.
void SetNumber(const std::vector<std::shared_ptr<Nimbo::Clip>>& clips, int value)
{
    if (clips.empty())
        return;
    // The digits (and sign) std::to_string gives, each an ASCII character.
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    wchar_t wide[16];
    std::size_t length = 0;
    for (const char* c = digits; c != end; ++c)
        wide[length++] = static_cast<wchar_t>(*c);
    if (!Nimbo::ClipsShowText(clips, std::wstring_view(wide, length)))
        Nimbo::SetClipText(clips.front(), Decimal(value));
}

} // namespace

void THotelImpl::FindHudClips(const std::shared_ptr<Nimbo::Clip>& root)
{
    if (mHud.found.Holds(root.get()))
        return;
    mHud = HudClips();
    mHud.found.Take(root.get());
    const auto hud = root->FindChild("HUD");
    if (!hud)
        return;
    mHud.pointCount = Nimbo::ClipAndTextShadows(hud->FindChild("PointCount"));
    mHud.starsCount = Nimbo::ClipAndTextShadows(hud->FindChild("NormalBackground.StarsCount"));
    mHud.normalGoal = Nimbo::ClipAndTextShadows(hud->FindChild("NormalBackground.Goal"));
    mHud.endlessGoal = Nimbo::ClipAndTextShadows(hud->FindChild("EndlessBackground.Goal"));
    mHud.goalBar = hud->FindChild("GoalBar");
    mHud.expertGoalBar = hud->FindChild("ExpertGoalBar");
    mHud.goalGoblet = hud->FindChild("NormalBackground.GoalGoblet");
    mHud.expertGoalGoblet = hud->FindChild("NormalBackground.ExpertGoalGoblet");
    mHud.normalBackground = hud->FindChild("NormalBackground");
    mHud.endlessBackground = hud->FindChild("EndlessBackground");
    mHud.watch = hud->FindChild("NormalBackground.Watch");
}

void THotelImpl::RefreshHud()
{
    const auto screen = GetHotelScreen();
    const auto scene = screen ? screen->GetScene() : nullptr;
    const auto root = scene ? scene->GetRoot() : nullptr;
    if (!root)
        return;
    const bool endless = IsEndless();
    const int playerPoints = mPlayer ? mPlayer->GetPoints() : 0;
    FindHudClips(root);

    // The level total; in endless mode the profile's running score of the endless game plus this shift's points.
    SetNumber(mHud.pointCount, endless ? Nimbo::AddClamped(mProfilePoints, playerPoints) : GetTotalPoints());
    SetNumber(mHud.starsCount, mStars);

    const int points = GetTotalPoints();
    const int goal = static_cast<int>(GetGoalPoints());
    const int expert = static_cast<int>(GetExpertGoalPoints());
    const bool goalReached = points >= goal;

    if (const auto& bar = mHud.goalBar) {
        if (!goalReached && !endless) {
            SetBarScale(*bar, Progress(static_cast<float>(points), static_cast<float>(goal)));
            bar->SetShown(true);
        } else {
            bar->SetShown(false);
        }
    }
    if (const auto& bar = mHud.expertGoalBar) {
        if (goalReached && !endless) {
            SetBarScale(*bar, Progress(static_cast<float>(points) - static_cast<float>(goal),
                                       static_cast<float>(expert) - static_cast<float>(goal)));
            bar->SetShown(true);
        } else {
            bar->SetShown(false);
        }
    }
    Show(mHud.goalGoblet, !goalReached);
    Show(mHud.expertGoalGoblet, goalReached);
    Show(mHud.normalBackground, !endless);
    Show(mHud.endlessBackground, endless);
    SetNumber(mHud.normalGoal, goalReached ? expert : goal);
    SetNumber(mHud.endlessGoal, points);

    if (const auto shop = screen->GetButton("ShopButton")) {
        if (endless) {
            if (!shop->IsShown())
                shop->SetShown(true);
            const bool affordable = CanAffordUpgrade();
            if (shop->IsEnabled() != affordable)
                shop->SetEnabled(affordable);
        } else {
            shop->SetShown(false);
        }
    }

    if (endless)
        return;
    // The watch shows the part of the shift that has passed; it never runs by itself.
    const auto watch = Nimbo::ClipContentAsImage(mHud.watch);
    const int frames = watch ? watch->GetCelCount() : 0;
    if (frames <= 0)
        return;
    const float levelTime = GetLevelTime();
    const float passed = levelTime > 0.0f ? 1.0f - mTimeLeft / levelTime : 1.0f;
    // Kept within the animation: a clock past the shift's end, or one that upgrades set above the stage's time.
    const float last = static_cast<float>(frames - 1);
    const float cel = last * passed;
    const int frame = std::isfinite(cel) ? static_cast<int>(Nimbo::ClampFloat(cel, 0.0f, last)) : frames - 1;
    if (watch->GetStartCel() != frame || !watch->IsPaused())
        watch->SetStartFrame(frame);
    watch->Pause();
}
