/*
 * Takes a record's name from its variable's "name" field.
 */
#include "app/BaseConfig.h"

#include "engine/content/Variable.h"

bool TBaseConfig::Load(const std::shared_ptr<Nimbo::Variable>& variable)
{
    if (!variable)
        return false;
    std::string name;
    variable->GetString("name", name, std::string());
    const auto at = name.rfind("Cfg");
    // The last "Cfg" has to close the name: "Room1Cfg" gives "Room1", while "CfgRoom1" fails.
    if (at == std::string::npos || at + 3 != name.size())
        return false;
    m_name = name.substr(0, at);
    return true;
}
