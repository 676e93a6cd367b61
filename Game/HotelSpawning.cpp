// Guests arrive: the level's schedule walked against the level clock each playing frame, one guest made from its
// template and record at a free waiting place with a free luggage slot, the tutorial's "SpawnCustomer" step, and
// in endless mode every arrival put back for a later one. The guest list's frame update drops guests that left.

#include "Game/HotelImpl.h"

#include "Common/Reception.h"
#include "Common/Tutorial.h"
#include "Game/HotelCustomer.h"
#include "Game/LuggageStore.h"
#include "app/GameRecords.h"
#include "app/HotelConfig.h"
#include "engine/content/Clip.h"
#include "engine/content/ClipHelpers.h"
#include "engine/content/Scene.h"
#include "engine/core/CommandManager.h"
#include "engine/core/Log.h"
#include "engine/core/MathF.h"
#include "engine/core/TextUtils.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr float kDefaultLevelTime = 180.0f;
constexpr float kSpawnRetryDelay = 0.05f;

} // namespace

float THotelImpl::GetLevelTime() const
{
    const auto level = mConfig ? mConfig->GetCurrentLevelConfig() : nullptr;
    return level ? level->GetTimeLimit() : kDefaultLevelTime;
}

std::shared_ptr<TReception> THotelImpl::GetScheduledReception(const TCustomerInfo& info) const
{
    if (info.mReception < 0 || info.mReception >= static_cast<int>(mReceptions.size()))
        return {};
    return mReceptions[static_cast<size_t>(info.mReception)];
}

void THotelImpl::UpdateSpawning()
{
    const bool tutorialActive = mTutorial && mTutorial->IsRunning() && !mTutorial->IsStepHidden();
    const bool tutorialSpawn = tutorialActive && mTutorial->GetCurrentAction() == "SpawnCustomer";
    if (tutorialActive && !tutorialSpawn)
        return;
    if (!tutorialSpawn && !IsEndless() && mLevelClock >= GetLevelTime())
        return;

    auto it = mSchedule.begin();
    while (it != mSchedule.end()) {
        const auto info = *it;
        if (!info) {
            ++it;
            continue;
        }
        const auto reception = GetScheduledReception(*info);
        const bool due = tutorialSpawn ? !info->mRetryPending : (mLevelClock >= info->mTime && !info->mSpawned);
        const bool qualifies =
            due && reception && reception->HasFreeSlot() && mLuggageStore && mLuggageStore->HasFreeSlot();
        if (!qualifies) {
            ++it;
            continue;
        }
        info->mSpawned = true;
        // The spawn may take this record out of the schedule (and append it again): go on after whatever now
        // follows the record before it.
        const bool atFront = it == mSchedule.begin();
        const auto before = atFront ? mSchedule.end() : std::prev(it);
        const size_t guestsBefore = mCustomers.size();
        SpawnCustomer(info);
        if (tutorialSpawn)
            break;
        if (mCustomers.size() > guestsBefore)
            it = atFront ? mSchedule.begin() : std::next(before);
        else
            ++it;
    }

    if (tutorialSpawn)
        mTutorial->Advance();
}

void THotelImpl::SpawnCustomer(const std::shared_ptr<TCustomerInfo>& info)
{
    if (!info)
        return;
    const auto scene = GetScene();
    const auto library = scene ? scene->FindClip("_library") : nullptr;
    const auto source = library ? library->FindChild(info->mTemplate) : nullptr;
    if (!source)
        return;
    const auto reception = GetScheduledReception(*info);
    if (!reception) {
        NIMBO_LOG(Nimbo::LogWarning, "guest %d (%s) waits at reception %d, which the level does not have",
                  info->mIndex, info->mName.c_str(), info->mReception);
        return;
    }
    if (!reception->HasFreeSlot() || !mLuggageStore || !mLuggageStore->HasFreeSlot()) {
        info->mSpawned = false;
        return;
    }
    reception->ShiftQueue();

    const auto root = scene->GetRoot();
    const auto characters = root ? root->FindChild("Characters") : nullptr;
    const auto clip = characters ? characters->AddCopyOf(source) : nullptr;
    if (!clip) {
        NIMBO_LOG(Nimbo::LogWarning, "guest %d (%s): no copy of its template %s", info->mIndex, info->mName.c_str(),
                  info->mTemplate.c_str());
        return;
    }
    clip->SetName(Nimbo::FormatText("Customer%02d", info->mIndex));
    const auto record = mConfig ? mConfig->FindCustomerConfig(info->mName) : nullptr;
    auto guest = THotelCustomer::Create(mSelf.lock(), clip, record);
    if (!guest) {
        NIMBO_LOG(Nimbo::LogWarning, "guest %d (%s) could not be created from its template %s", info->mIndex,
                  info->mName.c_str(), info->mTemplate.c_str());
        if (const auto parent = clip->GetParent())
            parent->RemoveChild(clip);
        return;
    }

    const auto place = reception->TakeFreeSlot(guest);
    if (!place) {
        if (const auto parent = clip->GetParent())
            parent->RemoveChild(clip);
        guest->ReleaseCat();
        guest.reset();
        info->mRetryPending = true;
        std::weak_ptr<THotel> weak = mSelf;
        mCommands->AddNamed(
            info->mName,
            [weak, info] {
                const auto hotel = std::static_pointer_cast<THotelImpl>(weak.lock());
                if (!hotel)
                    return;
                info->mRetryPending = false;
                const auto& schedule = hotel->mSchedule;
                // A record that arrived meanwhile, or left the schedule, does not come twice.
                if (!info->mSpawned || std::find(schedule.begin(), schedule.end(), info) == schedule.end())
                    return;
                hotel->SpawnCustomer(info);
            },
            0.0f, kSpawnRetryDelay);
        return;
    }

    // Each arrival bears the record's clip name; a later one, which may meet the earlier guest still in the hotel,
    // keeps its requests apart under a name of its own.
    if (++info->mArrivals > 1)
        guest->SetRequestKey(clip->GetName() + "#" + std::to_string(info->mArrivals));
    guest->SetReceptionSlot(place);
    if (mLuggageStore)
        guest->SetLuggageSlot(mLuggageStore->TakeFreeSlot(guest->GetLuggage()));
    mCustomers.push_back(guest);
    PlaySound("SOUND_MW_EVENT_CUSTOMER_ARRIVE");
    mSchedule.remove(info);

    if (IsEndless()) {
        const float levelTime = GetLevelTime();
        float extra = 0.0f;
        // A level without a positive time has no spacing to shrink.
        if (levelTime > 0.0f && mLevelClock > levelTime) {
            const float over = mLevelClock - levelTime;
            extra = 0.4f * levelTime * (1.0f - 1.0f / Nimbo::ExpF(over / (20.0f * levelTime)));
        }
        mSchedule.push_back(info);
        info->mTime += levelTime - extra;
        info->mSpawned = false;
    }

    guest->SetState(ARRIVAL);
    if (guest->GetCat())
        AddGuestCat(guest);
}

void THotelImpl::UpdateCustomers(float dt)
{
    const auto guests = mCustomers;
    for (const auto& guest : guests)
        if (guest)
            guest->Update(dt);
    for (auto it = mCustomers.begin(); it != mCustomers.end();) {
        const auto& guest = *it;
        if (guest && !(guest->IsRemoved() && (guest->GetState() == CHECKED_OUT || guest->GetState() == LOST))) {
            ++it;
            continue;
        }
        if (const auto clip = guest ? guest->GetClip() : nullptr) {
            // An end-of-animation callback still waiting would keep the guest alive through its own clip.
            Nimbo::ClearClipImageCallbacks(clip);
            if (const auto parent = clip->GetParent())
                parent->RemoveChild(clip);
        }
        it = mCustomers.erase(it);
    }
}
