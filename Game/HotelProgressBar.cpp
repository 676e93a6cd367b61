/*
 * Drives a bar whose progress is stored only as the horizontal scale of its bar clip: SetProgress
 * writes that scale and GetProgress reads it back. Init must find both the bar and the icon, or
 * Create returns null. The completion callback is only kept here; running it is left to the owner.
 */
#include "Game/HotelProgressBar.h"

#include "engine/content/Clip.h"
#include "engine/content/ClipHelpers.h"

#include <algorithm>

std::shared_ptr<THotelProgressBar> THotelProgressBar::Create(const std::shared_ptr<IGame>& game,
                                                             const std::shared_ptr<Nimbo::Clip>& clip)
{
    auto bar = std::make_shared<THotelProgressBar>();
    if (!bar->Init(bar, game, clip))
        return nullptr;
    return bar;
}

bool THotelProgressBar::Init(const std::shared_ptr<THotelProgressBar>& self, const std::shared_ptr<IGame>& game,
                             const std::shared_ptr<Nimbo::Clip>& clip)
{
    m_self = self;
    m_game = game;
    m_clip = clip;
    m_barClip = clip ? clip->FindChild("Progress.Bar") : nullptr;
    if (!m_barClip)
        return false;
    m_iconClip = clip->FindChild("Icon");
    if (!m_iconClip)
        return false;
    // A new bar starts empty, with its icon's animation at the beginning.
    RestartIcon();
    SetProgress(0.0f);
    return true;
}

void THotelProgressBar::SetVisible(bool visible)
{
    if (m_clip)
        m_clip->SetShown(visible);
}

bool THotelProgressBar::IsVisible() const
{
    return m_clip && m_clip->IsVisible();
}

// Out-of-range input is pulled to the nearer end, so 1.2 is stored and read back as 1. The
// vertical scale stays 1.
void THotelProgressBar::SetProgress(float progress)
{
    // Set on every frame of a room stay, mostly with the value it has: only a change is handed down the bar.
    const float scale = std::clamp(progress, 0.0f, 1.0f);
    if (m_barClip && !m_barClip->IsScaledTo(scale, 1.0f))
        m_barClip->SetScale(scale, 1.0f);
}

float THotelProgressBar::GetProgress() const
{
    return m_barClip ? m_barClip->GetScale().x : 0.0f;
}

void THotelProgressBar::RestartIcon()
{
    if (m_iconClip && Nimbo::IsClipImageAnimating(m_iconClip))
        Nimbo::RestartClipImage(m_iconClip);
}

void THotelProgressBar::PauseIcon()
{
    if (m_iconClip && Nimbo::IsClipImageAnimating(m_iconClip))
        Nimbo::PauseClipImage(m_iconClip);
}
