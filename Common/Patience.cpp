/*
 * Shows a customer's patience as a row of icons, each in its own group clip with an optional half
 * icon and particle. Create requires a clip and runs Build, which collects the groups; after that
 * SetIconCount sets how many icons show and SetLastIconHalf can turn the last of them into a half.
 * The meter can also be moved under another clip and back, keeping its place on screen, with
 * m_owner remembering its original parent while it is away.
 */
#include "Common/Patience.h"

#include "Common/GameBase.h"
#include "Common/IGame.h"
#include "engine/content/Clip.h"
#include "engine/core/Log.h"

std::shared_ptr<TPatience> TPatience::Create(const std::weak_ptr<IGame>& game, const std::shared_ptr<Nimbo::Clip>& clip)
{
    if (!clip) {
        NIMBO_LOG(Nimbo::LogWarning, "patience meter without a meter clip; none is built");
        return {};
    }
    auto meter = std::make_shared<TPatience>(game, clip);
    meter->Build(meter);
    return meter;
}

TPatience::TPatience(const std::weak_ptr<IGame>& game, const std::shared_ptr<Nimbo::Clip>& clip)
    : m_game(game), m_clip(clip)
{
}

void TPatience::Build(const std::weak_ptr<TPatience>& self)
{
    m_self = self;
    // The three lists share one index, so a missing group or icon is stored as an empty pointer
    // instead of being skipped; later code checks for these.
    for (const auto& group : m_clip->GetChildren()) {
        m_groups.push_back(group);
        m_icons.push_back(group ? group->FindChild("Icon") : nullptr);
        auto half = group ? group->FindChild("HalfIcon") : nullptr;
        if (half)
            half->SetShown(false);
        m_halfIcons.push_back(half);
    }
    m_count = GetMaxIcons();
    m_homePosition = m_clip->GetPosition();
}

std::shared_ptr<Nimbo::Clip> TPatience::GetIcon(int index) const
{
    return index >= 0 && index < GetMaxIcons() ? m_icons[index] : nullptr;
}

std::shared_ptr<Nimbo::Clip> TPatience::GetHalfIcon(int index) const
{
    return index >= 0 && index < GetMaxIcons() ? m_halfIcons[index] : nullptr;
}

void TPatience::SetIconCount(int count)
{
    // A count out of range is ignored as a whole, not clamped, and the display stays as it was.
    if (count < 0 || count > GetMaxIcons())
        return;
    for (int i = 0; i < GetMaxIcons(); ++i) {
        if (m_halfIcons[i] && m_halfIcons[i]->IsVisible())
            m_halfIcons[i]->SetShown(false);
        if (m_icons[i])
            m_icons[i]->SetShown(i < count);
    }
    const auto game = m_game.lock();
    const auto screen = game ? game->GetGameScreen() : nullptr;
    // m_count still holds the old count here, so going from 5 to 3 stops the particles of groups 3
    // and 4, and a rising count stops none. Updating m_count earlier would leave this loop with
    // nothing to do.
    for (int i = count; i < m_count && screen; ++i) {
        if (m_groups[i])
            screen->StopParticleByName(m_groups[i]->GetFullPath() + ".Particle");
    }
    m_count = count;
}

void TPatience::SetLastIconHalf(bool half)
{
    const int last = m_count - 1;
    // A half icon that is already visible ends the call whatever the argument; SetIconCount is
    // what hides it and shows the whole icon again.
    if (last < 0 || !m_halfIcons[last] || m_halfIcons[last]->IsVisible())
        return;
    m_halfIcons[last]->SetShown(half);
    if (m_icons[last])
        m_icons[last]->SetShown(!half);
}

void TPatience::SetVisible(bool visible)
{
    m_clip->SetShown(visible);
}

bool TPatience::IsVisible() const
{
    return m_clip->IsVisible();
}

void TPatience::SetPosition(const Nimbo::NimboVector2& position)
{
    m_clip->SetWorldPosition(position.x, position.y);
}

void TPatience::AttachTo(const std::shared_ptr<Nimbo::Clip>& clip)
{
    // Changing the parent changes what the clip's local position means, so the world position is
    // read first and put back at the end.
    const Nimbo::NimboVector2 at = m_clip->GetWorldPosition();
    // Going home first keeps m_owner the original parent. Moving from clip A straight to clip B
    // would otherwise record A as the owner.
    if (m_owner)
        ReturnToOwner();
    m_owner = m_clip->GetParent();
    if (m_owner)
        m_owner->RemoveChild(m_clip);
    // With an empty clip the meter is left without a parent, but m_owner still allows
    // ReturnToOwner to put it back.
    if (clip)
        clip->AddChild(m_clip);
    m_clip->SetWorldPosition(at.x, at.y);
}

void TPatience::ReturnToOwner()
{
    // At home already: taking the meter off the customer's clip would lose it.
    if (!m_owner)
        return;
    const Nimbo::NimboVector2 at = m_clip->GetWorldPosition();
    if (const auto parent = m_clip->GetParent())
        parent->RemoveChild(m_clip);
    m_owner->AddChild(m_clip);
    m_clip->SetWorldPosition(at.x, at.y);
    // An empty m_owner marks the meter as being at home, which makes a second return do nothing.
    m_owner.reset();
}
