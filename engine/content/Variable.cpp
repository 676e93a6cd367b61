/*
 * Looks up the fields of a named datum by exact name and turns their text into the type asked for.
 * Each typed getter goes through FindField, sets its output on every path, and returns whether the
 * field was there, not whether its text parsed.
 */
#include "engine/content/Variable.h"

#include "engine/core/TextUtils.h"

#include <cstring>

namespace Nimbo {

// The scan runs in stored order, so of two fields with the same name the first wins. A null name
// finds nothing.
const std::string* Variable::FindField(const char* name) const
{
    if (!fields || !name)
        return nullptr;
    for (const Field& field : *fields)
        if (field.first == name)
            return &field.second;
    return nullptr;
}

bool Variable::GetString(const char* name, std::string& out, const std::string& defaultValue) const
{
    const std::string* found = FindField(name);
    out = found ? *found : defaultValue;
    return found != nullptr;
}

bool Variable::GetInt(const char* name, int& out, int defaultValue) const
{
    out = defaultValue;
    const std::string* found = FindField(name);
    if (!found)
        return false;
    // Parsed into a local, so a failed parse leaves the default in out.
    std::int32_t parsed = 0;
    if (ParseInt(found->c_str(), found->size(), parsed))
        out = parsed;
    return true;
}

bool Variable::GetFloat(const char* name, float& out, float defaultValue) const
{
    out = defaultValue;
    const std::string* found = FindField(name);
    if (!found)
        return false;
    float parsed = 0.0f;
    if (ParseFloat(found->c_str(), parsed))
        out = parsed;
    return true;
}

bool Variable::GetBool(const char* name, bool& out, bool defaultValue) const
{
    out = defaultValue;
    const std::string* found = FindField(name);
    if (!found)
        return false;
    bool parsed = false;
    if (ParseBool(found->c_str(), found->size(), parsed))
        out = parsed;
    return true;
}

std::shared_ptr<Variable> Variable::Clone() const
{
    auto copy = std::make_shared<Variable>();
    copy->value = value;
    // A null list stays null, so the copy of a plain value does not turn into an empty struct.
    if (fields)
        copy->fields = std::make_shared<Fields>(*fields);
    return copy;
}

} // namespace Nimbo
