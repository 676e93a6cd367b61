/*
 * Gives doors their shared base: binding to the clips, a name for finding them, and the completion
 * of queued commands. Clips and game are held weakly, so each use locks them first.
 */
#include "Common/DoorBase.h"

#include "engine/content/Clip.h"

void TDoorBase::Init(const std::weak_ptr<TDoorBase>& self, int32_t state, const std::weak_ptr<Nimbo::Clip>& doorClip,
                     const std::weak_ptr<IGame>& game)
{
    m_self = self;
    m_game = game;
    m_doorClip = doorClip;
    m_speed = 300.0f;
    m_state = static_cast<EDoorState>(state);
    // Cleared first, so that a repeated Init with an expired clip does not keep the earlier
    // picture.
    m_pictureClip.reset();
    if (std::shared_ptr<Nimbo::Clip> clip = doorClip.lock())
        m_pictureClip = clip->FindChild("Image");
}

std::string TDoorBase::GetName() const
{
    std::shared_ptr<Nimbo::Clip> picture = m_pictureClip.lock();
    std::shared_ptr<Nimbo::Clip> holder = picture ? picture->GetParent() : nullptr;
    if (!holder)
        return {};
    const std::string& name = holder->GetName();
    // In "Room03Door" the word starts at 6, and 6 + 4 equals the length 10, so the name is cut to
    // "Room03".
    const size_t at = name.find("Door");
    if (at != std::string::npos && at + 4 == name.size())
        return name.substr(0, at);
    return name;
}

void TDoorBase::FinishCommands(EDoorState target)
{
    std::vector<Callback> batch;
    // Callbacks are gathered first and run after the loop: one that queues a command would
    // invalidate the iterator. Commands without a callback are simply removed.
    for (auto it = m_commands.begin(); it != m_commands.end();) {
        if (it->target == target) {
            if (it->callback)
                batch.push_back(std::move(it->callback));
            it = m_commands.erase(it);
        } else {
            ++it;
        }
    }
    // A callback may let go of the last owner of this door (a room releasing it); stay alive until all have run.
    std::shared_ptr<TDoorBase> keep = m_self.lock();
    for (Callback& callback : batch)
        callback();
}

int32_t TDoorBase::RestingTarget(int32_t state)
{
    // The resting states map to themselves, so a door at rest and one on its way there give the
    // same answer.
    if (state == kOpen || state == kOpening)
        return kOpen;
    if (state == kClosed || state == kClosing)
        return kClosed;
    return -1;
}
