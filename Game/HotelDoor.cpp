/*
 * Drives the parts of a door clip that go along with the door's own animation. Create builds the
 * object first and then hands it to Init as its own weak reference; Init looks up the child clips.
 * A child may be empty, so each later use tests it.
 */
#include "Game/HotelDoor.h"

#include "engine/content/Clip.h"
#include "engine/content/ClipContent.h"

std::shared_ptr<THotelDoor> THotelDoor::Create(const std::shared_ptr<Nimbo::Clip>& doorClip,
                                               const std::weak_ptr<IGame>& game, int32_t state)
{
    auto door = std::make_shared<THotelDoor>();
    door->Init(door, state, doorClip, game);
    return door;
}

void THotelDoor::Init(const std::weak_ptr<TDoorBase>& self, int32_t state,
                      const std::shared_ptr<Nimbo::Clip>& doorClip, const std::weak_ptr<IGame>& game)
{
    TAnimatedDoor::Init(self, state, doorClip, game);
    m_frameClip = doorClip ? doorClip->FindChild("Frame") : nullptr;
    m_plateClip = doorClip ? doorClip->FindChild("Plate") : nullptr;
    m_dndClip = doorClip ? doorClip->FindChild("DND") : nullptr;
    if (m_plateClip)
        StopDoorAnimation(m_plateClip);
    if (m_dndClip) {
        StopDoorAnimation(m_dndClip);
        m_dndClip->SetShown(false);
    }
    // Done last, once m_frameClip is known; before that the colour would go to the door picture
    // instead.
    TintFrame(GetRoomColor().ToColor());
}

void THotelDoor::SetRoomColor(const TColorKind& color)
{
    TAnimatedDoor::SetRoomColor(color);
    TintFrame(color.ToColor());
}

void THotelDoor::TintFrame(const Nimbo::Color& color)
{
    const std::shared_ptr<Nimbo::Clip> clip = m_frameClip ? m_frameClip : GetPictureClip();
    if (!clip)
        return;
    if (const std::shared_ptr<Nimbo::TClipContent> content = clip->GetContent())
        content->SetInheritedColor(color);
}

void THotelDoor::SetDndVisible(bool visible)
{
    if (m_dndClip)
        m_dndClip->SetShown(visible);
}

// The flag is false here and true in OnClosing. The sign's clip is played whether or not
// SetDndVisible currently shows it.
void THotelDoor::OnOpening()
{
    if (m_plateClip)
        PlayDoorClip(m_plateClip, false, {});
    if (m_dndClip)
        PlayDoorClip(m_dndClip, false, {});
}

void THotelDoor::OnClosing()
{
    if (m_plateClip)
        PlayDoorClip(m_plateClip, true, {});
    if (m_dndClip)
        PlayDoorClip(m_dndClip, true, {});
}
