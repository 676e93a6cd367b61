/*
 * Shows the application's background-load progress on two clips found by name in the scene. Load
 * looks up the stretched bar once and keeps it; Update then reads the progress, scales that bar
 * and sets the frame of the animated one. Either clip may be missing, and the other still works.
 */
#include "menus/MenuLoading.h"

#include "app/Application.h"
#include "engine/content/Clip.h"
#include "engine/content/ClipHelpers.h"
#include "engine/content/Scene.h"
#include "engine/content/TimeAnimation.h"
#include "engine/core/MathF.h"

#include <algorithm>
#include <cmath>

std::shared_ptr<TMenuBase> TMenuLoading::CreateInstance(const std::shared_ptr<TApplication>& app,
                                                        const std::string& layoutPath)
{
    auto screen = std::make_shared<TMenuLoading>();
    if (!screen->Create(screen, app, layoutPath))
        return {};
    return screen;
}

TMenuLoading::~TMenuLoading() = default;

void TMenuLoading::Load()
{
    TMenuBase::Load();
    m_progressBar = m_scene && m_scene->GetRoot() ? m_scene->GetRoot()->FindChild("ProgressBar") : nullptr;
}

float TMenuLoading::ReadLoadProgress() const
{
    auto app = GetApplication();
    return app ? app->GetLoadProgress() : 0.0f;
}

float TMenuLoading::Progress() const
{
    const float progress = ReadLoadProgress();
    // NaN is answered with 0 before the clamp, so neither the bar's scale nor the frame is
    // computed from it.
    return std::isnan(progress) ? 0.0f : Nimbo::ClampFloat(progress, 0.0f, 1.0f);
}

// Progress 0.55 between frames 10 and 20 gives 15.5, so frame 15; from 20 down to 10 it gives
// 14.5, so frame 14.
int TMenuLoading::FrameForProgress(float progress, int begin, int end)
{
    const float p = std::isnan(progress) ? 0.0f : Nimbo::ClampFloat(progress, 0.0f, 1.0f);
    // In double: the distance between two far apart frames does not fit an int, and the clamp comes before the
    // conversion back.
    const double frame = std::trunc(p * (static_cast<double>(end) - begin) + begin);
    // The two frames may come in descending order, and std::clamp needs its lower bound first.
    return static_cast<int>(
        std::clamp(frame, static_cast<double>(std::min(begin, end)), static_cast<double>(std::max(begin, end))));
}

void TMenuLoading::Update(float frameTime)
{
    TMenuBase::Update(frameTime);
    if (m_progressBar)
        m_progressBar->SetScale(Progress(), 1.0f);

    auto root = m_scene ? m_scene->GetRoot() : nullptr;
    auto animation = root ? Nimbo::GetPivotedAnimation(root->FindChild("Bar.PIVOT_Bar.Bar")) : nullptr;
    if (!animation)
        return;
    // A missing "Begin" or "End" counts as frame -1.
    const int begin = animation->GetNamedFrameTime("Begin", 0);
    const int end = animation->GetNamedFrameTime("End", 0);
    animation->SetFrame(FrameForProgress(Progress(), begin, end));
}
