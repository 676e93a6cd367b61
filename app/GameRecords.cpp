#include "app/GameRecords.h"

#include "app/Application.h"
#include "app/LexicalNumber.h"
#include "engine/content/Variable.h"
#include "engine/core/Log.h"
#include "engine/core/TextUtils.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace {

// A list of pairs separated by ","; false when it is empty or has an odd number of pieces.
bool SplitPairs(const std::string& text, std::vector<std::string>& pieces)
{
    pieces.clear();
    Nimbo::SplitText(text, pieces, ",", true);
    return !pieces.empty() && pieces.size() % 2 == 0;
}

bool IsExpert(const std::shared_ptr<TApplication>& application)
{
    return application && application->IsExpertMode();
}

bool StartsWithNumber(const std::string& text, bool integer)
{
    if (!integer) {
        char* end = nullptr;
        std::strtof(text.c_str(), &end);
        return end != text.c_str();
    }
    std::size_t k = text.find_first_not_of(" \t\n\v\f\r");
    if (k != std::string::npos && (text[k] == '+' || text[k] == '-'))
        ++k;
    return k < text.size() && std::isdigit(static_cast<unsigned char>(text[k]));
}

} // namespace

void ReadRecordFloat(const Nimbo::Variable& variable, const char* name, float& out, float defaultValue)
{
    std::string text;
    if (variable.GetString(name, text, "") && StartsWithNumber(text, false))
        variable.GetFloat(name, out, defaultValue);
    else
        out = defaultValue;
    // "nan" reads as a number, but one that every comparison answers with false: a patience that never runs out,
    // a request that never comes round again.
    if (std::isnan(out)) {
        NIMBO_LOG(Nimbo::LogWarning, "Record value %s=\"%s\" is not a number; %g is used", name, text.c_str(),
                  double(defaultValue));
        out = defaultValue;
    }
}

void ReadRecordInt(const Nimbo::Variable& variable, const char* name, int& out, int defaultValue)
{
    std::string text;
    if (variable.GetString(name, text, "") && StartsWithNumber(text, true))
        variable.GetInt(name, out, defaultValue);
    else
        out = defaultValue;
}

bool SplitListEntry(const std::string& entry, std::string& name, std::string& inner, bool& hasInner)
{
    const std::size_t open = entry.find('(');
    hasInner = open != std::string::npos;
    if (!hasInner) {
        name = entry;
        inner.clear();
        return true;
    }
    // "X(" leaves nothing between the "(" and the character taken for the ")".
    if (open + 1 >= entry.size())
        return false;
    name = entry.substr(0, open);
    inner = entry.substr(open + 1, entry.size() - open - 2);
    return true;
}

bool TLevelConfig::Load(const std::shared_ptr<Nimbo::Variable>& variable)
{
    if (!TBaseConfig::Load(variable))
        return false;
    ReadRecordFloat(*variable, "Time", m_time, 180.0f);
    // Goals are compared with whole points: one that is no number or lies beyond them (nan, inf, 3e9) would make
    // every shift won, or none, and keeps the default instead.
    const auto readGoal = [this, &variable](const char* name, float& out, float defaultValue) {
        ReadRecordFloat(*variable, name, out, defaultValue);
        if (!std::isfinite(out) || std::fabs(out) >= 2147483648.0f) {
            NIMBO_LOG(Nimbo::LogWarning, "Stage record %s: %s is out of range; %.0f is used", m_name.c_str(), name,
                      defaultValue);
            out = defaultValue;
        }
    };
    readGoal("GoalPoints", m_goalPoints, 5000.0f);
    readGoal("ExpertPoints", m_expertPoints, 7000.0f);
    readGoal("HardGoalPoints", m_hardGoalPoints, m_goalPoints);
    readGoal("HardExpertPoints", m_hardExpertPoints, m_expertPoints);
    ReadRecordFloat(*variable, "HardPatienceModifier", m_hardPatienceModifier, 0.0f);
    variable->GetString("BriefingText", m_briefingText, "");
    variable->GetString("WinText", m_winText, "");
    variable->GetString("LoseText", m_loseText, "");
    variable->GetString("Cutscene", m_cutscene, "");

    std::string text;
    variable->GetString("Customers", text, "");
    std::vector<std::string> pieces;
    if (text.empty() || !SplitPairs(text, pieces))
        return false;
    m_customerTimes.clear();
    m_customerTemplates.clear();
    m_customerCounts.clear();
    for (std::size_t k = 0; k < pieces.size(); k += 2) {
        float time = 0.0f;
        int count = 0;
        std::string name, countText;
        bool hasCount = false;
        if (!LexicalFloat(pieces[k], time) || !SplitListEntry(pieces[k + 1], name, countText, hasCount) ||
            (hasCount && !LexicalInt(countText, count))) {
            NIMBO_LOG(Nimbo::LogWarning, "Stage record %s: arrival \"%s,%s\" skipped", m_name.c_str(),
                      pieces[k].c_str(), pieces[k + 1].c_str());
            continue;
        }
        m_customerTimes.push_back(time);
        m_customerTemplates.push_back(name);
        m_customerCounts.push_back(count);
    }
    return true;
}

float TLevelConfig::GetGoalPoints(const std::shared_ptr<TApplication>& application) const
{
    return IsExpert(application) ? m_hardGoalPoints : m_goalPoints;
}

float TLevelConfig::GetExpertPoints(const std::shared_ptr<TApplication>& application) const
{
    return IsExpert(application) ? m_hardExpertPoints : m_expertPoints;
}

float TLevelConfig::GetPatienceModifier(const std::shared_ptr<TApplication>& application) const
{
    return IsExpert(application) ? m_hardPatienceModifier : 0.0f;
}

bool TCharacterConfig::Load(const std::shared_ptr<Nimbo::Variable>& variable)
{
    if (!TUpgradeConfig::Load(variable))
        return false;
    ReadRecordFloat(*variable, "Speed", m_speed, 1.0f);
    return true;
}

bool TCustomerConfig::FindRequestType(const std::string&, int&) const
{
    return false;
}

bool TCustomerConfig::Load(const std::shared_ptr<Nimbo::Variable>& variable)
{
    if (!TCharacterConfig::Load(variable))
        return false;
    variable->GetString("Template", m_template, "");
    ReadRecordFloat(*variable, "Patience", m_patience, 30.0f);
    ReadRecordFloat(*variable, "PatiencePenalty", m_patiencePenalty, 30.0f);
    ReadRecordInt(*variable, "Color", m_color, 0);

    std::string text;
    variable->GetString("Requests", text, "");
    std::vector<std::string> pieces;
    if (text.empty() || !SplitPairs(text, pieces))
        return false;
    m_requests.clear();
    for (std::size_t k = 0; k < pieces.size(); k += 2) {
        std::string name, factorText;
        bool hasFactor = false;
        if (!SplitListEntry(pieces[k + 1], name, factorText, hasFactor)) {
            NIMBO_LOG(Nimbo::LogWarning, "Customer record %s: request \"%s\" has no factor; skipped", m_name.c_str(),
                      pieces[k + 1].c_str());
            continue;
        }
        float time = 0.0f;
        float factor = 1.0f;
        if (!LexicalFloat(pieces[k], time) || (hasFactor && !LexicalFloat(factorText, factor))) {
            NIMBO_LOG(Nimbo::LogWarning, "Customer record %s: request \"%s,%s\" holds no number; record dropped",
                      m_name.c_str(), pieces[k].c_str(), pieces[k + 1].c_str());
            return false;
        }
        int kind = -1;
        if (FindRequestType(name, kind))
            m_requests.emplace_back(kind, time, factor);
    }
    return !m_template.empty() && !m_requests.empty();
}

bool TElevatorConfig::Load(const std::shared_ptr<Nimbo::Variable>& variable)
{
    if (!TUpgradeConfig::Load(variable))
        return false;
    ReadRecordFloat(*variable, "LiftSpeed", m_liftSpeed, kDefaultLiftSpeed);
    ReadRecordFloat(*variable, "DoorSpeed", m_doorSpeed, kDefaultDoorSpeed);
    return true;
}

bool TRoomConfig::Load(const std::shared_ptr<Nimbo::Variable>& variable)
{
    if (!TUpgradeConfig::Load(variable))
        return false;
    const std::size_t first = m_name.find_first_of("0123456789");
    if (first == std::string::npos) {
        m_roomNumber = -1;
        return true;
    }
    if (first == 0)
        return false;
    // As many digits as the prefix has letters less two; a one-letter prefix takes the whole rest.
    const std::size_t length = first == 1 ? std::string::npos : first - 2;
    return LexicalInt(m_name.substr(first, length), m_roomNumber);
}
