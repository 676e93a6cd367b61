#pragma once
// The hotel game's configuration: guests ("Client"), the three intruders ("Huckster", "Granny", "Cat") and hotel rooms
// ("HotelRoom", with a colour and a capacity) on top of the shared records.

#include "Common/ColorKind.h"
#include "app/Config.h"
#include "app/GameRecords.h"

class THotelRoomConfig : public TRoomConfig
{
public:
    // Fails without "Color"; a colour name the game does not know is white.
    bool Load(const std::shared_ptr<Nimbo::Variable>& variable) override;
    TColorKind GetColor() const { return m_color; }
    int GetCapacity() const { return m_capacity; }

private:
    TColorKind m_color;
    int m_capacity = 1;
};

class THotelCustomerConfig : public TCustomerConfig
{
public:
    bool Load(const std::shared_ptr<Nimbo::Variable>& variable) override;
    // The request-type table's kind of the name; names not in it are refused.
    bool FindRequestType(const std::string& name, int& kind) const override;
    int GetOccupancy() const { return m_occupancy; }
    const std::string& GetCatTemplate() const { return m_catTemplate; }
    const std::string& GetTag() const { return m_tag; }

private:
    int m_occupancy = 1;
    std::string m_catTemplate;
    std::string m_tag;
};

class THotelIntruderConfig : public TCharacterConfig
{
public:
    bool Load(const std::shared_ptr<Nimbo::Variable>& variable) override;
    const std::string& GetTrap() const { return m_trap; }
    float GetMinTime() const { return m_minTime; }
    float GetMaxTime() const { return m_maxTime; }
    float GetTrapDeployTime() const { return m_trapDeployTime; }

private:
    std::string m_trap;
    float m_minTime = 15.0f;
    float m_maxTime = 20.0f;
    float m_trapDeployTime = 3.0f;
};

class THotelCatIntruderConfig : public THotelIntruderConfig
{
};

class THotelHucksterIntruderConfig : public THotelIntruderConfig
{
};

class THotelGrannyIntruderConfig : public THotelIntruderConfig
{
public:
    bool Load(const std::shared_ptr<Nimbo::Variable>& variable) override;
    int GetFloor() const { return m_floor; }

private:
    int m_floor = 0;
};

class THotelConfig : public TConfig
{
public:
    static std::shared_ptr<THotelConfig> Create(const std::shared_ptr<IGame>& game);

    bool IsCustomerKey(const std::string& key) override;
    std::shared_ptr<TBaseConfig> CreateCustomerConfig(const std::string& key) override;
    bool IsRoomKey(const std::string& key) override;
    std::shared_ptr<TBaseConfig> CreateRoomConfig(const std::string& key) override;

    // Empty for a plain "Room" record.
    std::shared_ptr<THotelRoomConfig> FindRoomConfig(const std::string& name) const;
    // Any record of that name that is a character (the record map, so guests are found by their full key).
    std::shared_ptr<TCharacterConfig> FindCharacterConfig(const std::string& name) const;
    std::shared_ptr<THotelIntruderConfig> FindIntruderConfig(const std::string& name) const;
};
