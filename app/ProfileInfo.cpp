/*
 * Copies a profile's listed values into fields that outlast access to the profile. Refresh
 * attaches a profile and calls the getters for their side effect: each asks Readable for the
 * profile, overwrites its field if it gets one, and returns the field. Calling a getter can
 * therefore change the cache.
 */
#include "app/ProfileInfo.h"

#include "app/Profile.h"

// The entry should be current at this point; otherwise everything but the id keeps its initial
// value, such as level -1.
std::shared_ptr<TProfileInfo> TProfileInfo::Create(const std::weak_ptr<TProfileManager>& owner,
                                                   const std::shared_ptr<TProfile>& profile)
{
    auto info = std::make_shared<TProfileInfo>();
    info->m_self = info;
    info->m_owner = owner;
    info->Refresh(profile);
    return info;
}

void TProfileInfo::Refresh(const std::shared_ptr<TProfile>& profile)
{
    // A null profile detaches the summary but leaves the last values, id included, to be shown.
    m_profile = profile;
    if (!profile)
        return;
    // The id lives in the profile object, not in the store, so it can be taken even when the entry
    // is not current.
    m_id = profile->GetId();
    // Each getter reads its value again while the profile's entry is current; otherwise the cache stays, since
    // such a profile would read only defaults.
    GetName();
    GetCreationTime();
    GetLastSaveTime();
    GetPlayingTime();
    GetCurrentLevel();
    GetCurrentStage();
    GetPointCount();
    GetProgress();
}

// The returned pointer keeps the profile alive while a getter reads from it.
std::shared_ptr<TProfile> TProfileInfo::Readable() const
{
    auto profile = m_profile.lock();
    return profile && profile->IsEntryCurrent() ? profile : nullptr;
}

std::wstring TProfileInfo::GetProfileId()
{
    if (auto profile = Readable())
        m_id = profile->GetId();
    return m_id;
}

std::wstring TProfileInfo::GetName()
{
    if (auto profile = Readable())
        m_name = profile->GetName();
    return m_name;
}

std::int64_t TProfileInfo::GetCreationTime()
{
    if (auto profile = Readable())
        m_creationTime = profile->GetInt64("CreationTime", 0);
    return m_creationTime;
}

std::int64_t TProfileInfo::GetLastSaveTime()
{
    if (auto profile = Readable())
        m_lastSaveTime = profile->GetInt64("LastSaveTime", 0);
    return m_lastSaveTime;
}

std::int64_t TProfileInfo::GetPlayingTime()
{
    if (auto profile = Readable())
        m_playingTime = profile->GetInt64("PlayingTime", 0);
    return m_playingTime;
}

int TProfileInfo::GetCurrentLevel()
{
    // Goes through a virtual method, as stage and points do, so a derived profile can supply its
    // own figure.
    if (auto profile = Readable())
        m_currentLevel = profile->GetSummaryLevel();
    return m_currentLevel;
}

int TProfileInfo::GetCurrentStage()
{
    if (auto profile = Readable())
        m_currentStage = profile->GetSummaryStage();
    return m_currentStage;
}

int TProfileInfo::GetPointCount()
{
    if (auto profile = Readable())
        m_pointCount = profile->GetSummaryPoints();
    return m_pointCount;
}

float TProfileInfo::GetProgress()
{
    if (auto profile = Readable())
        m_progress = profile->GetFloat("Progress", 0.0f);
    return m_progress;
}
