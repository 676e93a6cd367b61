// The HUD: the clips under the level scene's "HUD" that show the points, the stars, the goal and expert-goal bars
// with their goblets, the next target, the watch of the shift, the endless background with its total, and the shop
// button of endless mode. Nothing is kept between calls: every refresh looks the clips up and sets them from the
// level's numbers, so a level scene may leave any of them out.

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

#include <cmath>
#include <memory>
#include <string>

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

} // namespace

void THotelImpl::RefreshHud()
{
    const auto screen = GetHotelScreen();
    const auto scene = screen ? screen->GetScene() : nullptr;
    const auto root = scene ? scene->GetRoot() : nullptr;
    if (!root)
        return;
    const bool endless = IsEndless();
    const int playerPoints = mPlayer ? mPlayer->GetPoints() : 0;
    // Every path below lies under the root's "HUD": it is found once, the rest of each path below it.
    const auto hud = root->FindChild("HUD");
    const auto find = [&hud](const char* path) {
        constexpr std::size_t kHudDot = 4; // "HUD."
        return hud ? hud->FindChild(path + kHudDot) : nullptr;
    };

    // The level total; in endless mode the profile's running score of the endless game plus this shift's points.
    Nimbo::SetClipText(find("HUD.PointCount"),
                       Decimal(endless ? Nimbo::AddClamped(mProfilePoints, playerPoints) : GetTotalPoints()));
    Nimbo::SetClipText(find("HUD.NormalBackground.StarsCount"), Decimal(mStars));

    const int points = GetTotalPoints();
    const int goal = static_cast<int>(GetGoalPoints());
    const int expert = static_cast<int>(GetExpertGoalPoints());
    const bool goalReached = points >= goal;

    if (const auto bar = find("HUD.GoalBar")) {
        if (!goalReached && !endless) {
            bar->SetScale(Progress(static_cast<float>(points), static_cast<float>(goal)), 1.0f);
            bar->SetShown(true);
        } else {
            bar->SetShown(false);
        }
    }
    if (const auto bar = find("HUD.ExpertGoalBar")) {
        if (goalReached && !endless) {
            bar->SetScale(Progress(static_cast<float>(points) - static_cast<float>(goal),
                                   static_cast<float>(expert) - static_cast<float>(goal)),
                          1.0f);
            bar->SetShown(true);
        } else {
            bar->SetShown(false);
        }
    }
    Show(find("HUD.NormalBackground.GoalGoblet"), !goalReached);
    Show(find("HUD.NormalBackground.ExpertGoalGoblet"), goalReached);
    Show(find("HUD.NormalBackground"), !endless);
    Show(find("HUD.EndlessBackground"), endless);
    Nimbo::SetClipText(find("HUD.NormalBackground.Goal"), Decimal(goalReached ? expert : goal));
    Nimbo::SetClipText(find("HUD.EndlessBackground.Goal"), Decimal(points));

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
    const auto watch = Nimbo::ClipContentAsImage(find("HUD.NormalBackground.Watch"));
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
