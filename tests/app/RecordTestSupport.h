#pragma once
// Record variables as a level scene's variables section gives them: a struct of (field, text) pairs.

#include "engine/content/Variable.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

namespace RecordTest {

inline std::shared_ptr<Nimbo::Variable> MakeRecord(std::initializer_list<std::pair<std::string, std::string>> fields)
{
    auto variable = std::make_shared<Nimbo::Variable>();
    variable->fields = std::make_shared<Nimbo::Variable::Fields>();
    for (const auto& field : fields)
        variable->fields->push_back(field);
    return variable;
}

// A record named name + "Cfg" with one more field.
inline std::shared_ptr<Nimbo::Variable> MakeRecord(const std::string& name, const std::string& field,
                                                   const std::string& value)
{
    return MakeRecord({{"name", name + "Cfg"}, {field, value}});
}

} // namespace RecordTest
