#pragma once
// Named data of a scene file: a "var" is one text value, a "struct" a list of (field, value) pairs that code reads
// by field name. Variables are shared between scenes (a merged file's variables are not copied).

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Nimbo {

class Variable
{
public:
    using Field = std::pair<std::string, std::string>;
    using Fields = std::vector<Field>;

    Variable() = default;
    virtual ~Variable() = default;

    // A field that exists but does not parse gives the default and still true; a missing field gives the
    // default and false. Field names are compared exactly.
    bool GetString(const char* name, std::string& out, const std::string& defaultValue) const;
    bool GetInt(const char* name, int& out, int defaultValue) const;
    bool GetFloat(const char* name, float& out, float defaultValue) const;
    bool GetBool(const char* name, bool& out, bool defaultValue) const;

    // A deep copy: the copy's fields are a vector of its own.
    std::shared_ptr<Variable> Clone() const;

    std::string value;
    // Empty for a "var".
    std::shared_ptr<Fields> fields;

private:
    const std::string* FindField(const char* name) const;
};

using VariableMap = std::map<std::string, std::shared_ptr<Variable>>;
using VariableList = std::vector<std::shared_ptr<Variable>>;

} // namespace Nimbo
