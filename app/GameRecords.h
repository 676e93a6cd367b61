#pragma once
// The record kinds both games share, read from the level scene's variables: the stage record with its goals and
// arrival schedule, characters, customers with their timed requests, elevators, items and rooms. Every kind but the
// stage record carries upgrade levels. A field that is missing or does not convert keeps its default.

#include "app/Upgrade.h"

#include <memory>
#include <string>
#include <vector>

class TApplication;

class TLevelConfig : public TBaseConfig
{
public:
    // Fails without a "Customers" list or with an odd number of its pieces; a pair whose time or count does not
    // convert is skipped alone.
    bool Load(const std::shared_ptr<Nimbo::Variable>& variable) override;
    // The hard goals and the patience modifier apply in expert mode only; without an application, normal mode.
    virtual float GetGoalPoints(const std::shared_ptr<TApplication>& application) const;
    virtual float GetExpertPoints(const std::shared_ptr<TApplication>& application) const;
    virtual float GetPatienceModifier(const std::shared_ptr<TApplication>& application) const;

    float GetTimeLimit() const { return m_time; }
    float GetNormalGoalPoints() const { return m_goalPoints; }
    float GetNormalExpertPoints() const { return m_expertPoints; }
    float GetHardGoalPoints() const { return m_hardGoalPoints; }
    float GetHardExpertPoints() const { return m_hardExpertPoints; }
    float GetHardPatienceModifier() const { return m_hardPatienceModifier; }
    // One entry per scheduled arrival: time, customer template and count (0 when the text gave none).
    const std::vector<float>& GetCustomerTimes() const { return m_customerTimes; }
    const std::vector<std::string>& GetCustomerTemplates() const { return m_customerTemplates; }
    const std::vector<int>& GetCustomerCounts() const { return m_customerCounts; }
    const std::string& GetBriefingText() const { return m_briefingText; }
    const std::string& GetWinText() const { return m_winText; }
    const std::string& GetLoseText() const { return m_loseText; }
    const std::string& GetCutscene() const { return m_cutscene; }

private:
    float m_time = 180.0f;
    float m_goalPoints = 5000.0f;
    float m_expertPoints = 7000.0f;
    float m_hardGoalPoints = 5000.0f;
    float m_hardExpertPoints = 7000.0f;
    float m_hardPatienceModifier = 0.0f;
    std::vector<float> m_customerTimes;
    std::vector<std::string> m_customerTemplates;
    std::vector<int> m_customerCounts;
    std::string m_briefingText;
    std::string m_winText;
    std::string m_loseText;
    std::string m_cutscene;
};

class TCharacterConfig : public TUpgradeConfig
{
public:
    bool Load(const std::shared_ptr<Nimbo::Variable>& variable) override;
    float GetSpeed() const { return m_speed; }
    // The owned level's first value, 1 without one; it scales "Speed".
    float GetSpeedFactor() const { return GetLevelFactor(); }
    float GetEffectiveSpeed() const { return m_speed * GetSpeedFactor(); }

private:
    float m_speed = 1.0f;
};

// One timed request of a customer: the request kind of the request-type table, when it comes and how fast it runs.
class TRequestConfig : public TBaseConfig
{
public:
    TRequestConfig() = default;
    TRequestConfig(int kind, float time, float factor) : m_kind(kind), m_time(time), m_factor(factor) {}
    TRequestConfig(const TRequestConfig&) = default;
    TRequestConfig& operator=(const TRequestConfig&) = default;

    int GetKind() const { return m_kind; }
    float GetTime() const { return m_time; }
    float GetFactor() const { return m_factor; }

private:
    int m_kind = -1;
    float m_time = 0.0f;
    float m_factor = 1.0f;
};

class TCustomerConfig : public TCharacterConfig
{
public:
    // Fails without "Template", without "Requests", with an odd number of its pieces or when no request name is
    // known to the game. A time or factor that is no number drops the record with a warning.
    bool Load(const std::shared_ptr<Nimbo::Variable>& variable) override;
    // The game's request kind of a name; this base knows none.
    virtual bool FindRequestType(const std::string& name, int& kind) const;

    const std::string& GetTemplate() const { return m_template; }
    float GetPatience() const { return m_patience; }
    float GetPatiencePenalty() const { return m_patiencePenalty; }
    int GetColor() const { return m_color; }
    const std::vector<TRequestConfig>& GetRequests() const { return m_requests; }

private:
    std::string m_template;
    float m_patience = 30.0f;
    float m_patiencePenalty = 30.0f;
    int m_color = 0;
    std::vector<TRequestConfig> m_requests;
};

class TElevatorConfig : public TUpgradeConfig
{
public:
    static constexpr float kDefaultLiftSpeed = 280.0f;
    static constexpr float kDefaultDoorSpeed = 200.0f;

    bool Load(const std::shared_ptr<Nimbo::Variable>& variable) override;
    float GetLiftSpeed() const { return m_liftSpeed; }
    float GetDoorSpeed() const { return m_doorSpeed; }
    // One factor, the owned level's first value, scales both speeds.
    float GetSpeedFactor() const { return GetLevelFactor(); }
    float GetEffectiveLiftSpeed() const { return m_liftSpeed * GetSpeedFactor(); }
    float GetEffectiveDoorSpeed() const { return m_doorSpeed * GetSpeedFactor(); }

private:
    float m_liftSpeed = kDefaultLiftSpeed;
    float m_doorSpeed = kDefaultDoorSpeed;
};

class TItemConfig : public TUpgradeConfig
{
};

class TRoomConfig : public TUpgradeConfig
{
public:
    // The room number comes from the name: Room01 is 1, Room123 is 12 (the number has at most as many digits as
    // the prefix has letters less two), Room is -1; a name that begins with a digit or whose number text is not a
    // plain integer fails.
    bool Load(const std::shared_ptr<Nimbo::Variable>& variable) override;
    int GetRoomNumber() const { return m_roomNumber; }

private:
    int m_roomNumber = -1;
};

// A list entry "Name(inner)": the name before the first "(" and the text up to the entry's last character, which is
// taken for the ")". False when the entry ends at its "(" (nothing left for the inner text); without "(" the name is
// the whole entry and the inner text empty.
bool SplitListEntry(const std::string& entry, std::string& name, std::string& inner, bool& hasInner);

// A record's number field. The scene's reader turns a text with no number at its start ("abc") into 0; a record
// keeps its default then, as it does for a missing field.
void ReadRecordFloat(const Nimbo::Variable& variable, const char* name, float& out, float defaultValue);
void ReadRecordInt(const Nimbo::Variable& variable, const char* name, int& out, int defaultValue);
