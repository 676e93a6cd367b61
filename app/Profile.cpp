/*
 * Reads and writes one player's stored values and adds up the time played. Typed reads and writes
 * go through Entry, which compares the name of the store's current entry with this profile's id,
 * so no values are copied into the object. Init has to come first because it sets that id.
 * StartSession and EndSession work as a pair through the start time, and Reset runs both around
 * clearing the entry.
 */
#include "app/Profile.h"

#include "app/GameProfile.h"
#include "engine/core/CurrentProfile.h"
#include "engine/core/Log.h"
#include "engine/core/PlayerProfile.h"
#include "engine/core/TextUtils.h"

#include <chrono>
#include <limits>

namespace {

// One clock shared by all profiles, empty until SetClock fills it.
TProfile::Clock& ClockOverride()
{
    static TProfile::Clock clock;
    return clock;
}

// ProfileInfo.cpp and ProfileManager.cpp spell some of these keys out themselves. Renaming one
// here alone would split readers from writers and orphan values already saved.
const char kName[] = "Name";
const char kCreationTime[] = "CreationTime";
const char kLastSaveTime[] = "LastSaveTime";
const char kPlayingTime[] = "PlayingTime";
const char kProfileKind[] = "ProfileKind";

} // namespace

TProfile::~TProfile() = default;

std::int64_t TProfile::Now()
{
    if (const Clock& clock = ClockOverride())
        return clock();
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// A change in the middle of a session makes EndSession subtract readings of two different clocks.
void TProfile::SetClock(Clock clock)
{
    ClockOverride() = std::move(clock);
}

void TProfile::Init(const std::weak_ptr<TProfile>& self, const std::weak_ptr<TApplication>& application,
                    const std::wstring& id)
{
    // Held weakly, so the profile does not keep itself alive.
    m_self = self;
    m_application = application;
    m_id = id;
    m_sessionStart = 0;
}

// Makes the same test as Entry but logs nothing, so it suits callers that expect a mismatch.
bool TProfile::IsEntryCurrent() const
{
    auto entry = Nimbo::GetCurrentProfile();
    return entry && entry->GetName() == m_id;
}

// The key serves only the log text, which is why Reset can pass a phrase instead. Having no
// current entry at all is passed over silently.
std::shared_ptr<Nimbo::PlayerProfile> TProfile::Entry(const char* key) const
{
    auto entry = Nimbo::GetCurrentProfile();
    if (!entry)
        return {};
    if (entry->GetName() != m_id) {
        // Reading or writing here would mix one player's progress into another's.
        NIMBO_LOG(Nimbo::LogWarning, "Profile %s is not the open profile (%s); \"%s\" is left alone",
                  Nimbo::WideToUtf8(m_id).c_str(), Nimbo::WideToUtf8(entry->GetName()).c_str(), key);
        return {};
    }
    return entry;
}

std::wstring TProfile::GetName() const
{
    std::wstring name;
    GetString(kName, name);
    return name;
}

void TProfile::SetName(const std::wstring& name)
{
    SetString(kName, name);
}

void TProfile::SetString(const std::string& key, const std::wstring& value)
{
    if (auto entry = Entry(key.c_str()))
        entry->SetWideString(key, value);
}

bool TProfile::GetString(const std::string& key, std::wstring& value) const
{
    // Cleared first, so a caller's old text cannot pass for a stored value when the entry is out
    // of reach.
    value.clear();
    auto entry = Entry(key.c_str());
    return entry && entry->GetWideString(key, value, std::wstring());
}

bool TProfile::HasKey(const std::string& key) const
{
    auto entry = Entry(key.c_str());
    return entry && entry->HasKey(key);
}

void TProfile::SetInt(const std::string& key, int value)
{
    if (auto entry = Entry(key.c_str()))
        entry->SetInt(key, value);
}

int TProfile::GetInt(const std::string& key, int defaultValue) const
{
    // Starts as the default, which is what the caller gets when Entry returns nothing. The other
    // numeric and bool getters work the same way.
    int value = defaultValue;
    if (auto entry = Entry(key.c_str()))
        entry->GetInt(key, value, defaultValue);
    return value;
}

void TProfile::SetInt64(const std::string& key, std::int64_t value)
{
    if (auto entry = Entry(key.c_str()))
        entry->SetInt64(key, value);
}

std::int64_t TProfile::GetInt64(const std::string& key, std::int64_t defaultValue) const
{
    std::int64_t value = defaultValue;
    if (auto entry = Entry(key.c_str()))
        entry->GetInt64(key, value, defaultValue);
    return value;
}

void TProfile::SetBool(const std::string& key, bool value)
{
    if (auto entry = Entry(key.c_str()))
        entry->SetBool(key, value);
}

bool TProfile::GetBool(const std::string& key, bool defaultValue) const
{
    bool value = defaultValue;
    if (auto entry = Entry(key.c_str()))
        entry->GetBool(key, value, defaultValue);
    return value;
}

void TProfile::SetFloat(const std::string& key, float value)
{
    if (auto entry = Entry(key.c_str()))
        entry->SetFloat(key, value);
}

float TProfile::GetFloat(const std::string& key, float defaultValue) const
{
    float value = defaultValue;
    if (auto entry = Entry(key.c_str()))
        entry->GetFloat(key, value, defaultValue);
    return value;
}

int TProfile::GetSummaryLevel() const
{
    return GetInt("CurrentLevel", -1);
}

int TProfile::GetSummaryStage() const
{
    return GetInt("CurrentStage", -1);
}

int TProfile::GetSummaryPoints() const
{
    return GetInt("PointCount", 0);
}

// Empty when Init's self pointer has expired or the object is not a TGameProfile.
std::shared_ptr<TGameProfile> TProfile::AsGameProfile() const
{
    return std::dynamic_pointer_cast<TGameProfile>(m_self.lock());
}

// A second call without EndSession moves the start forward, and the time before it is not counted.
void TProfile::StartSession()
{
    m_sessionStart = Now();
}

void TProfile::EndSession()
{
    const std::int64_t start = m_sessionStart;
    // Cleared before any return, so a repeated call finds 0 and adds nothing.
    m_sessionStart = 0;
    if (start == 0)
        return;
    const std::int64_t now = Now();
    // A clock set back during the session gives no time rather than a negative one.
    if (now < start) {
        NIMBO_LOG(Nimbo::LogWarning, "The clock went back during the session of %s; no playing time added",
                  Nimbo::WideToUtf8(m_id).c_str());
        return;
    }
    // A stored time near the largest number (a damaged or edited profile) stays there rather than wrapping.
    const std::int64_t stored = GetInt64(kPlayingTime, 0);
    const std::int64_t played = now - start;
    const std::int64_t most = std::numeric_limits<std::int64_t>::max();
    // Comparing with most - played avoids an overflowing sum. A session from 1000 to 1060 on a
    // stored 100 gives 160; a stored value 10 below the maximum becomes the maximum.
    SetInt64(kPlayingTime, stored > most - played ? most : stored + played);
}

// The profile manager takes a missing "CreationTime" as the sign that this has not run yet.
// Running it on a used profile would zero its playing time.
void TProfile::InitNew()
{
    const std::int64_t now = Now();
    SetInt64(kCreationTime, now);
    SetInt64(kLastSaveTime, now);
    SetInt64(kPlayingTime, 0);
}

void TProfile::Reset()
{
    // Checked up front because the getters below would otherwise return defaults.
    auto entry = Entry("all values");
    if (!entry) {
        NIMBO_LOG(Nimbo::LogWarning, "Profile %s is not open; it was not reset", Nimbo::WideToUtf8(m_id).c_str());
        return;
    }
    // These have to be read before the values are cleared. A missing time falls back to now, and a
    // missing kind to -1, which the profile manager treats like no kind.
    const std::wstring name = GetName();
    const std::int64_t now = Now();
    const std::int64_t creationTime = GetInt64(kCreationTime, now);
    const std::int64_t lastSaveTime = GetInt64(kLastSaveTime, now);
    const std::int64_t playingTime = GetInt64(kPlayingTime, 0);
    const int kind = GetInt(kProfileKind, -1);

    EndSession();
    // Called before the clearing, so an override still finds the old values.
    OnDelete();
    // The entry and its file stay; only its values go. Deleting and re-creating the entry could lose the player
    // whole if the re-creation failed, and the file on disk keeps the old values until the next save.
    entry->GetVars().clear();
    InitNew();
    StartSession();

    // Written back after InitNew, which stamps its own times: a profile created at 500 and reset
    // at 900 holds 900 until this puts 500 back.
    SetName(name);
    SetInt64(kCreationTime, creationTime);
    SetInt64(kLastSaveTime, lastSaveTime);
    SetInt64(kPlayingTime, playingTime);
    SetInt(kProfileKind, kind);
}
