/*
 * Plugs the boarding house's two record kinds into the loading that TConfig runs. Create builds
 * the container and starts Load, which asks the key tests about a key, has the matching factory
 * make an unfilled record and then calls that record's own Load. A record whose Load fails is not
 * filed.
 */
#include "app/BoardingHouseConfig.h"

#include "app/GameTables.h"
#include "engine/content/Variable.h"

bool TBoardingHouseItemConfig::Load(const std::shared_ptr<Nimbo::Variable>& variable)
{
    // The base goes first: variable is dereferenced below, and TBaseConfig::Load fails on a null
    // one.
    if (!TUpgradeConfig::Load(variable))
        return false;
    variable->GetString("HintAlign", m_hintAlign, "");
    ReadRecordInt(*variable, "X", m_x, 0);
    ReadRecordInt(*variable, "Y", m_y, 0);
    return true;
}

bool TBoardingHouseVisitorConfig::Load(const std::shared_ptr<Nimbo::Variable>& variable)
{
    if (!TCharacterConfig::Load(variable))
        return false;
    variable->GetString("Template", m_template, "");
    return !m_template.empty();
}

std::shared_ptr<TBoardingHouseConfig> TBoardingHouseConfig::Create(const std::shared_ptr<IGame>& game)
{
    auto config = std::make_shared<TBoardingHouseConfig>();
    // Load runs after construction, so its virtual calls reach the overrides below.
    config->Load(config, game);
    return config;
}

bool TBoardingHouseConfig::IsCustomerKey(const std::string& key)
{
    return key.rfind(kVisitorKind, 0) == 0;
}

std::shared_ptr<TBaseConfig> TBoardingHouseConfig::CreateCustomerConfig(const std::string& key)
{
    if (IsCustomerKey(key))
        return std::make_shared<TBoardingHouseVisitorConfig>();
    return nullptr;
}

bool TBoardingHouseConfig::IsGameSpecificKey(const std::string& key)
{
    return key.rfind(kItemKind, 0) == 0;
}

std::shared_ptr<TBaseConfig> TBoardingHouseConfig::CreateGameSpecificConfig(const std::string& key)
{
    if (IsGameSpecificKey(key))
        return std::make_shared<TBoardingHouseItemConfig>();
    return nullptr;
}
