#pragma once
// The door of a hotel room and of each floor of a hotel elevator shaft: the animated door whose frame ("Frame",
// else the door picture) shows the room's colour, whose name plate ("Plate") and do-not-disturb sign ("DND") play
// their animations together with the door, and whose sign shows only while the room has a guest.

#include "Common/AnimatedDoor.h"

#include "Renderer/Color.h"

class THotelDoor : public TAnimatedDoor
{
public:
    // Never empty. Rooms and elevator floors pass state 1 (closed).
    static std::shared_ptr<THotelDoor> Create(const std::shared_ptr<Nimbo::Clip>& doorClip,
                                              const std::weak_ptr<IGame>& game, int32_t state);

    // The base's colour, then the frame tinted with it.
    void SetRoomColor(const TColorKind& color) override;
    using TAnimatedDoor::Init;
    void Init(const std::weak_ptr<TDoorBase>& self, int32_t state, const std::shared_ptr<Nimbo::Clip>& doorClip,
              const std::weak_ptr<IGame>& game) override;

    // The frame's (without a frame, the door picture's) content takes the colour as its inherited colour.
    void TintFrame(const Nimbo::Color& color);
    void SetDndVisible(bool visible);

    const std::shared_ptr<Nimbo::Clip>& GetFrameClip() const { return m_frameClip; }
    const std::shared_ptr<Nimbo::Clip>& GetPlateClip() const { return m_plateClip; }
    const std::shared_ptr<Nimbo::Clip>& GetDndClip() const { return m_dndClip; }

protected:
    void OnOpening() override;
    void OnClosing() override;

private:
    std::shared_ptr<Nimbo::Clip> m_frameClip;
    std::shared_ptr<Nimbo::Clip> m_plateClip;
    std::shared_ptr<Nimbo::Clip> m_dndClip;
};
