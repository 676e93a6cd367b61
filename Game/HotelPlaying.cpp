// The frame of the playing state: pause under dialogs, the start text, the right button, the characters, spawning,
// the clock, the goals, the requests and everything else that runs during a shift, the end of the shift, the next
// queued actions and the characters' depth order.

#include "Game/HotelImpl.h"

#include "Common/Elevator.h"
#include "Common/GameplayLog.h"
#include "Common/Patience.h"
#include "Common/PointEffect.h"
#include "Common/Reception.h"
#include "Common/Request.h"
#include "Common/Tutorial.h"
#include "Game/HotelGame.h"
#include "Game/HotelPlayer.h"
#include "Renderer/Color.h"
#include "app/Application.h"
#include "app/GameRecords.h"
#include "app/HotelConfig.h"
#include "engine/content/Clip.h"
#include "engine/content/Scene.h"
#include "engine/core/CommandManager.h"
#include "engine/ui/WidgetManager.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

const Nimbo::Color kEventTextColor(255, 154, 10, 255);
constexpr int kPointKindGo = 22;
constexpr int kPointKindGoalReached = 19;
constexpr int kPointKindExpertReached = 20;
constexpr float kEndOfShiftSignTime = 0.5f;
constexpr float kOvertimeLimit = -3.0f;
constexpr float kFinishDelay = 2.5f;
constexpr int kLaundry = 9;
constexpr int kLaundrySpecial = 10;
constexpr float kPlayerDepthBias = 20.0f;

} // namespace

void THotelImpl::UpdatePlaying(float dt)
{
    if (IsScreenInputDisabled()) {
        SetState(kHotelPaused);
        return;
    }

    if (!mGoShown && (!mTutorial || mTutorial->IsFinished())) {
        if (const auto effect = ShowPointEffect(512.0f, 384.0f, true))
            effect->AddKindLine(kPointKindGo, kEventTextColor);
        mGoShown = true;
    }

    const auto screen = GetHotelScreen();
    const Nimbo::WidgetManager* widgets = screen ? screen->GetManager() : nullptr;
    const bool rightDown = widgets && widgets->IsRightButtonDown();
    if (rightDown != mRightButtonDown) {
        mRightButtonDown = rightDown;
        if (mActions && !mActions->empty())
            ClearActions(false);
    }

    if (mPlayer)
        mPlayer->Update(dt);
    UpdateIgor(dt);
    UpdateSpawning();
    RefreshHud();

    if (!mTutorial || !mTutorial->IsRunning()) {
        mTimeLeft -= dt;
        mLevelClock += dt;
    }

    const bool endless = IsEndless();
    if (!endless) {
        if (mEndOfShiftClip)
            mEndOfShiftClip->SetShown(mTimeLeft < kEndOfShiftSignTime);
        const float total = static_cast<float>(GetTotalPoints());
        if (GetGoalPoints() <= total && !mGoalReached) {
            mGoalReached = true;
            PlaySound("SOUND_MW_EVENT_GOAL_REACHED");
            if (screen)
                screen->StartParticleByName("PARTICLE_H_GOAL_REACHED", 512.0f, 0.0f);
            if (const auto effect = ShowPointEffect(512.0f, 250.0f, false))
                effect->AddKindLine(kPointKindGoalReached, kEventTextColor);
            GameplayLogf(" \tGoal Reached!");
        } else if (GetExpertGoalPoints() <= total && !mExpertReached) {
            mExpertReached = true;
            PlaySound("SOUND_MW_EVENT_GOAL_REACHED");
            if (screen)
                screen->StartParticleByName("PARTICLE_H_GOAL_REACHED", 512.0f, 0.0f);
            if (const auto effect = ShowPointEffect(512.0f, 250.0f, false))
                effect->AddKindLine(kPointKindExpertReached, kEventTextColor);
            GameplayLogf(" \tExpert Reached!");
        }
    }

    // Under one name the requests run one at a time: the first active one holds back those behind it. They run from
    // a copy taken first (an update may add or end requests), which holds them to the end of the frame.
    RequestsCopy requests;
    requests.Take(mRequests, mRequestsCopy);
    for (std::size_t group = 0, begin = 0; group < requests.ends.size(); begin = requests.ends[group++]) {
        for (std::size_t i = begin; i < requests.ends[group]; ++i) {
            const auto& request = requests.requests[i];
            if (!request)
                continue;
            request->Update(dt);
            if (request->GetState() == TRequest::kActive)
                break;
        }
    }
    // A name whose requests have all ended goes: in endless mode each later arrival brings a name of its own.
    for (auto entry = mRequests.begin(); entry != mRequests.end();) {
        auto& list = entry->second;
        list.erase(
            std::remove_if(list.begin(), list.end(),
                           [](const std::shared_ptr<TRequest>& request) { return !request || request->IsFinished(); }),
            list.end());
        entry = list.empty() ? mRequests.erase(entry) : std::next(entry);
    }

    for (const auto& reception : mReceptions)
        if (reception)
            reception->ShiftQueue();
    for (const auto& elevator : mElevators)
        if (elevator)
            elevator->Update(dt);
    UpdateRooms(dt);
    UpdateIntruders(dt);
    UpdateTraps(dt);

    for (const auto& effect : mEffects)
        if (effect)
            effect->Update(dt);
    mEffects.remove_if([](const std::shared_ptr<TPointEffect>& effect) { return !effect || !effect->IsActive(); });

    UpdateCustomers(dt);

    const bool carriesLaundry =
        mPlayer && (mPlayer->HasItemOfKind(kLaundry) || mPlayer->HasItemOfKind(kLaundrySpecial));
    bool ended = false;
    if (endless) {
        ended = mPatience && mPatience->GetIconCount() <= 0;
    } else {
        const bool everyoneServed = mSchedule.empty() && mCustomers.empty() && !carriesLaundry;
        const bool overtimeOver = mTimeLeft < kOvertimeLimit && mCustomers.empty() && !carriesLaundry;
        ended = everyoneServed || overtimeOver;
    }
    if (ended && !mFinishScheduled) {
        mFinishScheduled = true;
        std::weak_ptr<THotel> weak = mSelf;
        mCommands->Add(
            [weak] {
                if (const auto hotel = weak.lock())
                    static_cast<THotelImpl*>(hotel.get())->SetState(kHotelFinished);
            },
            0.0f, kFinishDelay);
    }

    if (mPlayer && !mPlayer->IsWalking() && mActions && !mActions->empty() &&
        mPlayer->GetAction() == TCharacter::kIdle && !mPlayerStopRequested)
        RunFrontAction(mActions);
    RunIgorActions();

    RemoveFlaggedTraps();
    SortCharacters();
    ReapplyTraps();
    requests.Release(mRequestsCopy);
}

void THotelImpl::RequestsCopy::Take(const std::map<std::string, std::vector<std::shared_ptr<TRequest>>>& from,
                                    RequestsCopy& spare)
{
    // The spare's storage is taken over (a frame copies into the buffers the frame before left).
    requests.swap(spare.requests);
    ends.swap(spare.ends);
    requests.clear();
    ends.clear();
    for (const auto& entry : from) {
        requests.insert(requests.end(), entry.second.begin(), entry.second.end());
        ends.push_back(requests.size());
    }
}

void THotelImpl::RequestsCopy::Release(RequestsCopy& spare)
{
    // In the order a copied map lets its requests go: the last name first, each name's requests from its first.
    for (std::size_t group = ends.size(); group-- > 0;)
        for (std::size_t i = group == 0 ? 0 : ends[group - 1]; i < ends[group]; ++i)
            requests[i].reset();
    requests.clear();
    ends.clear();
    spare.requests.swap(requests);
    spare.ends.swap(ends);
}

void THotelImpl::RunFrontAction(const std::shared_ptr<ActionQueue>& queue)
{
    const auto action = queue->front();
    if (!action || action->canceled) {
        OnActionCompleted(queue, {});
        return;
    }
    action->started = true;
    if (action->start) {
        // A copy: the start may replace the queue's contents.
        const auto start = action->start;
        start();
    }
}

bool THotelImpl::ClipLookupStamp::Holds(const Nimbo::Clip* under) const
{
    return root == under && changes == Nimbo::Clip::ShownChanges();
}

void THotelImpl::ClipLookupStamp::Take(const Nimbo::Clip* under)
{
    root = under;
    changes = Nimbo::Clip::ShownChanges();
}

void THotelImpl::SortCharacters()
{
    const auto scene = GetScene();
    const auto root = scene ? scene->GetRoot() : nullptr;
    if (!root)
        return;
    if (!mCharactersFound.Holds(root.get())) {
        mCharacters = root->FindChild("Characters");
        mCharactersFound.Take(root.get());
    }
    const auto characters = mCharacters;
    if (!characters)
        return;
    const auto playerClip = mPlayer ? mPlayer->GetClip() : nullptr;
    // Already in order of depth (every place filled, no depth that is not a number): the stable sort below would
    // keep the order as it is.
    bool ordered = true;
    float previous = -std::numeric_limits<float>::infinity();
    for (const auto& child : characters->GetChildren()) {
        const float y = child ? child->GetPosition().y + (child == playerClip ? kPlayerDepthBias : 0.0f) : 0.0f;
        if (!child || std::isnan(y) || y < previous) {
            ordered = false;
            break;
        }
        previous = y;
    }
    if (ordered)
        return;
    std::vector<std::pair<float, std::shared_ptr<Nimbo::Clip>>> order;
    order.reserve(static_cast<size_t>(characters->GetChildCount()));
    for (int i = 0; i < characters->GetChildCount(); ++i) {
        const auto child = characters->GetChild(i);
        if (!child)
            continue;
        const float y = child->GetPosition().y + (child == playerClip ? kPlayerDepthBias : 0.0f);
        order.emplace_back(y, child);
    }
    // Stable: characters on one line keep their order, so nothing flickers between frames.
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    bool sorted = true;
    for (size_t i = 0; i < order.size() && sorted; ++i)
        sorted = characters->GetChild(static_cast<int>(i)) == order[i].second;
    if (sorted)
        return;
    characters->RemoveAllChildren();
    for (const auto& entry : order)
        characters->AddChild(entry.second);
}
