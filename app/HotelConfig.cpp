#include "app/HotelConfig.h"

#include "app/GameTables.h"
#include "engine/content/Variable.h"

namespace {

bool BeginsWith(const std::string& key, const char* prefix)
{
    return key.rfind(prefix, 0) == 0;
}

} // namespace

bool THotelRoomConfig::Load(const std::shared_ptr<Nimbo::Variable>& variable)
{
    std::string color;
    if (!variable || !variable->GetString("Color", color, ""))
        return false;
    m_color = TColorKind::Parse(color);
    ReadRecordInt(*variable, "Capacity", m_capacity, 1);
    return TRoomConfig::Load(variable);
}

bool THotelCustomerConfig::Load(const std::shared_ptr<Nimbo::Variable>& variable)
{
    if (!variable)
        return false;
    ReadRecordInt(*variable, "Occupancy", m_occupancy, 1);
    variable->GetString("CatTemplate", m_catTemplate, "");
    variable->GetString("Tag", m_tag, "");
    return TCustomerConfig::Load(variable);
}

bool THotelCustomerConfig::FindRequestType(const std::string& name, int& kind) const
{
    return FindRequestTypeByName(kind, name);
}

bool THotelIntruderConfig::Load(const std::shared_ptr<Nimbo::Variable>& variable)
{
    if (!variable)
        return false;
    variable->GetString("Trap", m_trap, "");
    ReadRecordFloat(*variable, "MinTime", m_minTime, 15.0f);
    ReadRecordFloat(*variable, "MaxTime", m_maxTime, 20.0f);
    ReadRecordFloat(*variable, "TrapDeployTime", m_trapDeployTime, 3.0f);
    return TCharacterConfig::Load(variable);
}

bool THotelGrannyIntruderConfig::Load(const std::shared_ptr<Nimbo::Variable>& variable)
{
    if (!variable)
        return false;
    ReadRecordInt(*variable, "Floor", m_floor, 0);
    return THotelIntruderConfig::Load(variable);
}

std::shared_ptr<THotelConfig> THotelConfig::Create(const std::shared_ptr<IGame>& game)
{
    auto config = std::make_shared<THotelConfig>();
    config->Load(config, game);
    return config;
}

bool THotelConfig::IsCustomerKey(const std::string& key)
{
    return BeginsWith(key, kClientKind) || BeginsWith(key, kHucksterKind) || BeginsWith(key, kGrannyKind) ||
           BeginsWith(key, kCatKind);
}

std::shared_ptr<TBaseConfig> THotelConfig::CreateCustomerConfig(const std::string& key)
{
    if (BeginsWith(key, kClientKind))
        return std::make_shared<THotelCustomerConfig>();
    if (BeginsWith(key, kHucksterKind))
        return std::make_shared<THotelHucksterIntruderConfig>();
    if (BeginsWith(key, kGrannyKind))
        return std::make_shared<THotelGrannyIntruderConfig>();
    if (BeginsWith(key, kCatKind))
        return std::make_shared<THotelCatIntruderConfig>();
    return nullptr;
}

bool THotelConfig::IsRoomKey(const std::string& key)
{
    return BeginsWith(key, "HotelRoom") || TConfig::IsRoomKey(key);
}

std::shared_ptr<TBaseConfig> THotelConfig::CreateRoomConfig(const std::string& key)
{
    if (BeginsWith(key, "HotelRoom"))
        return std::make_shared<THotelRoomConfig>();
    return TConfig::CreateRoomConfig(key);
}

std::shared_ptr<THotelRoomConfig> THotelConfig::FindRoomConfig(const std::string& name) const
{
    return std::dynamic_pointer_cast<THotelRoomConfig>(TConfig::FindRoomConfig(name));
}

std::shared_ptr<TCharacterConfig> THotelConfig::FindCharacterConfig(const std::string& name) const
{
    return std::dynamic_pointer_cast<TCharacterConfig>(FindConfig(name));
}

std::shared_ptr<THotelIntruderConfig> THotelConfig::FindIntruderConfig(const std::string& name) const
{
    return std::dynamic_pointer_cast<THotelIntruderConfig>(TConfig::FindCharacterConfig(name));
}
