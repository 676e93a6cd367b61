// Igor's jobs: the player rings for him, he walks to the place of the job, does it there with the pose the
// request asks for and ends the request. His queue runs from the level's frame (RunIgorActions), one job at a
// time, and he goes back to his place when it is empty.

#include "Game/HotelImpl.h"

#include "Common/Item.h"
#include "Common/Request.h"
#include "Game/HotelCustomer.h"
#include "Game/HotelIgor.h"
#include "Game/HotelPlayer.h"

#include <algorithm>

namespace {

// Igor's pose for the request he serves: washing for the pool, cleaning for the mess, getting out otherwise.
int IgorActionFor(const std::shared_ptr<TRequest>& request)
{
    const auto item = request ? request->GetItem() : nullptr;
    const int kind = item ? item->GetKind() : -1;
    if (kind == kRequestIgorPool)
        return TCharacter::kWash;
    if (kind == kRequestIgorMess)
        return TCharacter::kClean;
    return TCharacter::kGetOut;
}

} // namespace

void THotelImpl::RingIgor(const std::string& name, const std::shared_ptr<TRequest>& request,
                          const std::shared_ptr<Nimbo::TGraphNode>& node, const std::function<void()>& job)
{
    if (!mIgorActions)
        mIgorActions = std::make_shared<ActionQueue>();
    const bool queued = std::any_of(mIgorActions->begin(), mIgorActions->end(),
                                    [&name](const auto& action) { return action && action->name == name; });
    if (queued) {
        CancelAllActions(mActions);
        return;
    }

    const std::weak_ptr<THotelImpl> weakLevel = std::static_pointer_cast<THotelImpl>(mSelf.lock());
    const std::weak_ptr<ActionQueue> weakQueue = mIgorActions;
    const auto handler = [weakLevel, request, job] {
        if (job)
            job();
        if (const auto level = weakLevel.lock())
            level->DoIgorJob(request);
    };
    const auto completion = [weakLevel, weakQueue, handler] {
        const auto level = weakLevel.lock();
        const auto queue = weakQueue.lock();
        if (level && queue)
            level->OnActionCompleted(queue, handler);
    };

    auto action = std::make_shared<TAction>();
    action->name = name;
    action->position = Nimbo::NimboVector2{0.0f, 0.0f};
    action->start = [weakLevel, node, completion] {
        const auto level = weakLevel.lock();
        const auto igor = level ? level->GetIgor() : nullptr;
        if (igor)
            igor->WalkTo(node, completion);
    };

    // Igor's queue takes the job once the player has rung; the player's own next action waits for the bell.
    const auto append = [weakQueue, action] {
        const auto queue = weakQueue.lock();
        if (!queue)
            return;
        // His jobs carry no icon: nothing to lay out.
        queue->push_back(action);
    };
    if (mPlayer) {
        mPlayer->SetAction(TCharacter::kRing, TCharacter::kNone);
        mPlayer->PlayOnce(TCharacter::kIdle, append);
    } else {
        append();
    }
    PlaySound("SOUND_MW_ACTION_RING_IGOR");
}

void THotelImpl::DoIgorJob(const std::shared_ptr<TRequest>& request)
{
    if (!mIgor) {
        if (request)
            request->Complete();
        return;
    }
    mIgor->SetAction(IgorActionFor(request), TCharacter::kNone);
    mIgor->PlayOnce(TCharacter::kIdle, [request] {
        if (request)
            request->Complete();
    });
}
