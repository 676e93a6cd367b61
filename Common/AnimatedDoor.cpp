/*
 * Turns a door's target state into a cel animation of its picture. SetTargetState queues an open
 * or close command and runs Update at once; Update takes the target at the front of the queue,
 * marks the door as moving and starts the picture. The picture's end callback then sets the
 * resting state. A door without a picture clip leaves the request to TDoorBase.
 */
#include "Common/AnimatedDoor.h"

#include "Renderer/Image.h"
#include "Renderer/ImageResInfo.h"
#include "engine/content/Clip.h"
#include "engine/content/ImageExRenderable.h"

namespace {

// Empty for a missing clip and for content of another kind alike, so callers test a single
// pointer.
std::shared_ptr<Nimbo::TImageExRenderable> PictureOf(const std::shared_ptr<Nimbo::Clip>& clip)
{
    return clip ? std::dynamic_pointer_cast<Nimbo::TImageExRenderable>(clip->GetContent()) : nullptr;
}

} // namespace

std::shared_ptr<TAnimatedDoor> TAnimatedDoor::Create(const std::shared_ptr<Nimbo::Clip>& doorClip,
                                                     const std::weak_ptr<IGame>& game, int32_t state)
{
    auto door = std::make_shared<TAnimatedDoor>();
    door->Init(door, state, doorClip, game);
    return door;
}

void TAnimatedDoor::Init(const std::weak_ptr<TDoorBase>& self, int32_t state,
                         const std::shared_ptr<Nimbo::Clip>& doorClip, const std::weak_ptr<IGame>& game)
{
    TDoorBase::Init(self, state, doorClip, game);
    StopDoorAnimation(GetPictureClip());
}

void TAnimatedDoor::SetTargetState(int32_t state)
{
    const int32_t target = RestingTarget(state);
    // A state without a resting target goes to the base unchanged, without an animation.
    if (target < 0 || !GetPictureClip()) {
        TDoorBase::SetTargetState(state);
        return;
    }
    TDoorBase::SetTargetState(target);
    if (target == kOpen)
        QueueOpen({});
    else
        QueueClose({});
    // Starts the movement within this call instead of on the next frame; the step value has no
    // effect.
    Update(0.1f);
}

void TAnimatedDoor::Update(float)
{
    std::shared_ptr<Nimbo::Clip> picture = GetPictureClip();
    // A door already moving leaves new commands queued until a later Update finds it at rest.
    if (!picture || !HasCommands() || IsOpening() || IsClosing())
        return;
    const EDoorState target = FrontTarget();
    // Bound weakly: the picture's end callback may outlive the door.
    std::weak_ptr<TDoorBase> weakSelf = GetSelf();
    std::weak_ptr<Nimbo::Clip> weakPicture = picture;
    auto arrive = [weakSelf, weakPicture, target] {
        std::shared_ptr<TDoorBase> self = weakSelf.lock();
        if (!self)
            return;
        static_cast<TAnimatedDoor*>(self.get())->SetState(target);
        StopDoorAnimation(weakPicture.lock());
    };
    if (target == kOpen) {
        // Set before playing: a picture that cannot animate runs arrive inside PlayDoorClip, and
        // setting kOpening afterwards would overwrite kOpen and leave the door moving for ever.
        SetState(kOpening);
        PlayDoorClip(picture, false, arrive);
        OnOpening();
    } else {
        SetState(kClosing);
        PlayDoorClip(picture, true, arrive);
        OnClosing();
    }
    FinishCommands(target);
}

void TAnimatedDoor::PlayDoorClip(const std::shared_ptr<Nimbo::Clip>& clip, bool backwards, const Callback& callback)
{
    std::shared_ptr<Nimbo::TImageExRenderable> picture = PictureOf(clip);
    std::shared_ptr<Nimbo::Image> image = picture ? picture->LockImage() : nullptr;
    const Nimbo::CelAnimation* record = image ? image->GetAnimationInfo() : nullptr;
    // Without a timed cel animation the picture would never report its end and the door would never arrive.
    const bool ends = record && record->totalTime > 0;
    if (!picture || picture->GetCelCount() <= 1 || !ends) {
        if (callback)
            callback();
        return;
    }
    picture->SetReversed(backwards);
    // In place before the animation starts, so its end cannot be missed.
    picture->SetEndCallback(callback);
    picture->Rewind();
    picture->PlayAnimation();
}

void TAnimatedDoor::StopDoorAnimation(const std::shared_ptr<Nimbo::Clip>& clip)
{
    std::shared_ptr<Nimbo::TImageExRenderable> picture = PictureOf(clip);
    if (picture && picture->IsAnimating())
        picture->StopAnimation();
}
