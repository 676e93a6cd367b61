#pragma once
// A player's profile as the game sees it: an id naming an entry of the engine's profile store, session timing and
// typed values. Values live in the store's current entry, so a profile reads and writes only while its own entry is
// the current one; the profile manager keeps the two in step.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TApplication;
class TGameProfile;
namespace Nimbo {
class PlayerProfile;
}

class TProfile
{
public:
    // Seconds since 1 January 1970.
    using Clock = std::function<std::int64_t()>;

    virtual ~TProfile();
    // Starts the profile again: progress and prompts go, the name, the times and the kind stay.
    virtual void Reset();
    virtual void Init(const std::weak_ptr<TProfile>& self, const std::weak_ptr<TApplication>& application,
                      const std::wstring& id);
    virtual void StartSession();
    // Adds the session's length to "PlayingTime"; a session counts once.
    virtual void EndSession();
    // Marks a new profile as initialised ("CreationTime").
    virtual void InitNew();
    // Runs before the profile's store entry is deleted or reset.
    virtual void OnDelete() {}
    virtual void OnOpened() {}
    virtual void Save() {}
    // What the profile list shows of the player's progress: the stored summary values by default ("CurrentLevel"
    // and "CurrentStage" -1, "PointCount" 0); a game reads them from its own progress.
    virtual int GetSummaryLevel() const;
    virtual int GetSummaryStage() const;
    virtual int GetSummaryPoints() const;

    const std::wstring& GetId() const { return m_id; }
    std::wstring GetName() const;
    void SetName(const std::wstring& name);

    // Writes are dropped and reads give the default unless this profile's entry is the store's current one.
    void SetString(const std::string& key, const std::wstring& value);
    bool GetString(const std::string& key, std::wstring& value) const;
    bool HasKey(const std::string& key) const;
    void SetInt(const std::string& key, int value);
    int GetInt(const std::string& key, int defaultValue) const;
    void SetInt64(const std::string& key, std::int64_t value);
    std::int64_t GetInt64(const std::string& key, std::int64_t defaultValue) const;
    void SetBool(const std::string& key, bool value);
    bool GetBool(const std::string& key, bool defaultValue) const;
    void SetFloat(const std::string& key, float value);
    float GetFloat(const std::string& key, float defaultValue) const;

    std::shared_ptr<TGameProfile> AsGameProfile() const;
    // True while the store's current entry is this profile's own.
    bool IsEntryCurrent() const;
    // 0 while no session runs.
    std::int64_t GetSessionStart() const { return m_sessionStart; }

    static std::int64_t Now();
    // An empty clock restores the system clock.
    static void SetClock(Clock clock);

protected:
    // The store's current entry when it is this profile's; otherwise empty, logged when another entry is current.
    std::shared_ptr<Nimbo::PlayerProfile> Entry(const char* key) const;

    std::weak_ptr<TProfile> m_self;
    std::weak_ptr<TApplication> m_application;
    std::wstring m_id;
    std::int64_t m_sessionStart = 0;
};
