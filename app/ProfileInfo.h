#pragma once
// A cached summary of one listed profile for the profile screens. Its values are read again only while its
// profile is the open one, since a profile's values are reachable only then; otherwise the cache answers.

#include <cstdint>
#include <memory>
#include <string>

class TProfile;
class TProfileManager;

class TProfileInfo
{
public:
    virtual ~TProfileInfo() = default;

    static std::shared_ptr<TProfileInfo> Create(const std::weak_ptr<TProfileManager>& owner,
                                                const std::shared_ptr<TProfile>& profile);
    void Refresh(const std::shared_ptr<TProfile>& profile);

    std::wstring GetProfileId();
    std::wstring GetName();
    std::int64_t GetCreationTime();
    std::int64_t GetLastSaveTime();
    std::int64_t GetPlayingTime();
    int GetCurrentLevel();
    int GetCurrentStage();
    int GetPointCount();
    float GetProgress();

private:
    // The profile when it is alive and its entry is the store's current one.
    std::shared_ptr<TProfile> Readable() const;

    std::weak_ptr<TProfileInfo> m_self;
    std::weak_ptr<TProfileManager> m_owner;
    std::weak_ptr<TProfile> m_profile;
    std::wstring m_id;
    std::wstring m_name;
    std::int64_t m_creationTime = 0;
    std::int64_t m_lastSaveTime = 0;
    std::int64_t m_playingTime = 0;
    int m_currentLevel = -1;
    int m_currentStage = -1;
    int m_pointCount = 0;
    float m_progress = 0.0f;
};
