/*
 * Moves a door's picture in a straight line between two marks, keeping its position here and
 * writing it to the picture clip. The base class's command queue drives it: an update works toward
 * the front command's target and finishes the commands for that target on arrival. Setting a
 * resting state takes the same path, by queueing a command and updating once from the target mark.
 * Without a picture or both marks nothing slides.
 */
#include "Common/SlidingDoor.h"

#include "engine/content/Clip.h"

std::shared_ptr<TSlidingDoor> TSlidingDoor::Create(const std::shared_ptr<Nimbo::Clip>& doorClip,
                                                   const std::weak_ptr<IGame>& game, int32_t state)
{
    auto door = std::make_shared<TSlidingDoor>();
    door->Init(door, state, doorClip, game);
    return door;
}

void TSlidingDoor::Init(const std::weak_ptr<TDoorBase>& self, int32_t state,
                        const std::shared_ptr<Nimbo::Clip>& doorClip, const std::weak_ptr<IGame>& game)
{
    TDoorBase::Init(self, state, doorClip, game);
    if (!doorClip) {
        m_openMark.reset();
        m_closeMark.reset();
        return;
    }
    m_openMark = doorClip->FindChild("Open");
    m_closeMark = doorClip->FindChild("Close");
    if (std::shared_ptr<Nimbo::Clip> picture = GetPictureClip()) {
        m_position = GetMarkPosition(state);
        picture->SetPosition(m_position.x, m_position.y);
    }
}

Nimbo::NimboVector2 TSlidingDoor::GetMarkPosition(int32_t state) const
{
    if (state == kOpen && m_openMark)
        return m_openMark->GetPosition();
    if (state == kClosed && m_closeMark)
        return m_closeMark->GetPosition();
    return {};
}

void TSlidingDoor::SetTargetState(int32_t state)
{
    // A negative result means the state has no resting target; the base class then handles it
    // alone and no command is queued.
    const int32_t target = RestingTarget(state);
    if (target < 0 || !GetPictureClip() || !m_openMark || !m_closeMark) {
        TDoorBase::SetTargetState(state);
        return;
    }
    TDoorBase::SetTargetState(target);
    // Standing on the target mark, the update below arrives at once (unless another command is in front).
    m_position = GetMarkPosition(target);
    if (target == kOpen)
        QueueOpen({});
    else
        QueueClose({});
    Update(0.1f);
}

void TSlidingDoor::Update(float seconds)
{
    std::shared_ptr<Nimbo::Clip> picture = GetPictureClip();
    if (!picture || !m_openMark || !m_closeMark || !HasCommands())
        return;
    const EDoorState target = FrontTarget();
    SetState(target == kOpen ? kOpening : kClosing);
    // Distance is measured from the opposite mark, so a half-open door can turn back from where it
    // stands. With marks 100 apart, a picture 30 from the start, speed 50 and 0.1 seconds, covered
    // is 35.
    const Nimbo::NimboVector2 start = GetMarkPosition(target == kOpen ? kClosed : kOpen);
    const Nimbo::NimboVector2 end = GetMarkPosition(target);
    const float full = (end - start).Length();
    const float covered = (m_position - start).Length() + seconds * GetSpeed();
    // Marks on the same spot give a full length of 0 and count as arrived, so a zero vector is not
    // normalized below.
    const bool arrived = full <= covered;
    if (arrived) {
        SetState(target);
        m_position = end;
    } else {
        // A picture that stood off the line between the marks is put back on it.
        m_position = start + covered * (end - start).Normalize();
    }
    picture->SetPosition(m_position.x, m_position.y);
    // Comes last, so the state and the picture are already at rest when the commands finish.
    if (arrived)
        FinishCommands(target);
}
