#pragma once
// The boarding-house game's configuration: visitors ("Visitor") and the items the player buys for the house
// ("Item", whose upgrade levels are their prices) on top of the shared records.

#include "app/Config.h"
#include "app/GameRecords.h"

class TBoardingHouseItemConfig : public TUpgradeConfig
{
public:
    bool Load(const std::shared_ptr<Nimbo::Variable>& variable) override;
    const std::string& GetHintAlign() const { return m_hintAlign; }
    int GetX() const { return m_x; }
    int GetY() const { return m_y; }

private:
    std::string m_hintAlign;
    int m_x = 0;
    int m_y = 0;
};

class TBoardingHouseVisitorConfig : public TCharacterConfig
{
public:
    // Fails without "Template".
    bool Load(const std::shared_ptr<Nimbo::Variable>& variable) override;
    const std::string& GetTemplate() const { return m_template; }

private:
    std::string m_template;
};

class TBoardingHouseConfig : public TConfig
{
public:
    static std::shared_ptr<TBoardingHouseConfig> Create(const std::shared_ptr<IGame>& game);

    bool IsCustomerKey(const std::string& key) override;
    std::shared_ptr<TBaseConfig> CreateCustomerConfig(const std::string& key) override;
    // Every "Item" variable is a house item here, filed under its full key and never in the item map.
    bool IsGameSpecificKey(const std::string& key) override;
    std::shared_ptr<TBaseConfig> CreateGameSpecificConfig(const std::string& key) override;
};
