#pragma once
// A door whose picture plays its cel animation forwards to open and backwards to close. A command's callback runs
// when the movement starts; the door reaches its state when the animation ends.

#include "Common/DoorBase.h"

class TAnimatedDoor : public TDoorBase
{
public:
    // A door with Init called on it; never empty.
    static std::shared_ptr<TAnimatedDoor> Create(const std::shared_ptr<Nimbo::Clip>& doorClip,
                                                 const std::weak_ptr<IGame>& game, int32_t state);

    void SetTargetState(int32_t state) override;
    // The step is not used: the picture's own animation times the movement.
    void Update(float seconds) override;
    using TDoorBase::Init;
    // TDoorBase::Init, then the picture's animation stops where it stands.
    virtual void Init(const std::weak_ptr<TDoorBase>& self, int32_t state, const std::shared_ptr<Nimbo::Clip>& doorClip,
                      const std::weak_ptr<IGame>& game);

    // Plays a picture clip's cel animation forwards or backwards with the callback at its end. A clip that is no
    // picture, has a single cel, or whose animation can never end (no timed cel animation) runs the callback at
    // once.
    static void PlayDoorClip(const std::shared_ptr<Nimbo::Clip>& clip, bool backwards, const Callback& callback);
    static void StopDoorAnimation(const std::shared_ptr<Nimbo::Clip>& clip);

protected:
    // Run right after the opening or closing animation has started.
    virtual void OnOpening() {}
    virtual void OnClosing() {}
};
