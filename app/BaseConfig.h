#pragma once
// The base of every configuration record: a struct variable of the level scene whose "name" field ends in "Cfg".

#include <memory>
#include <string>

namespace Nimbo {
class Variable;
}

class TBaseConfig
{
public:
    TBaseConfig() = default;
    virtual ~TBaseConfig() = default;

    // Reads the name; false (the record is not one) unless the "name" field ends in "Cfg". Every record kind
    // calls its base first and fails when that fails.
    virtual bool Load(const std::shared_ptr<Nimbo::Variable>& variable);

    // The "name" field without its "Cfg".
    const std::string& GetName() const { return m_name; }

protected:
    std::string m_name;
};
