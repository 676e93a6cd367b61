/*
 * Turns the level scene's "Cfg" variables into records and answers lookups from the maps that hold
 * them. Load strips the ending from a variable's name and passes the rest to LoadRecord, which
 * picks the record kind by the key, has LoadChecked fill the record and files it in m_records and,
 * depending on its kind, in a map of that kind and in m_upgrades. After the scene has been read,
 * LoadUpgradeLevels sets the owned levels on the filed upgrades, and the destructor may write them
 * back.
 */
#include "app/Config.h"

#include "Common/GameBase.h"
#include "Common/IGame.h"
#include "app/Application.h"
#include "app/BaseConfig.h"
#include "app/GameRecords.h"
#include "app/LexicalNumber.h"
#include "app/Upgrade.h"
#include "engine/content/Scene.h"
#include "engine/content/Variable.h"
#include "engine/core/Log.h"
#include "engine/core/TextUtils.h"

#include <exception>

namespace {

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// Numbers inside keys must be the whole text: "01" and "-1" read, " 1", "1a" and "" do not.
bool KeyNumber(const std::string& key, std::size_t at, int& number)
{
    // At most two characters are taken. A key that ends before at gives the empty text, since
    // substr would throw for a position past the end.
    return LexicalInt(at < key.size() ? key.substr(at, 2) : std::string(), number);
}

// Inserting never replaces: the first record filed under a key stays.
template <class Map, class Key, class Record>
void Insert(Map& map, const Key& key, const std::shared_ptr<Record>& record)
{
    map.emplace(key, record);
}

} // namespace

TConfig::TConfig() = default;

TConfig::~TConfig()
{
    // Saving uses the profile manager, profile id and level key remembered by LoadUpgradeLevels,
    // so the game need not be alive any more.
    SaveUpgradeLevelsIfEnabled();
}

void TConfig::Load(const std::shared_ptr<TConfig>& self, const std::shared_ptr<IGame>& game)
{
    m_self = self;
    m_game = game;
    const auto screen = game ? game->GetGameScreen() : nullptr;
    const auto scene = screen ? screen->GetScene() : nullptr;
    if (!scene)
        NIMBO_LOG(Nimbo::LogWarning, "no level scene to read the configuration from; it stays empty");
    else
        for (const auto& [name, variable] : scene->GetVariables()) {
            // The length test comes first because size() - 3 wraps around for a shorter name and
            // compare would then throw.
            if (name.size() < 3 || name.compare(name.size() - 3, 3, "Cfg") != 0)
                continue;
            LoadRecord(name.substr(0, name.size() - 3), variable);
        }
    const auto application = GetApplication();
    m_endless = application && application->IsEndlessMode();
    m_saveUpgrades = true;
    // This comes last because it needs both the filled upgrade map and m_endless.
    LoadUpgradeLevels();
}

void TConfig::LoadRecord(const std::string& key, const std::shared_ptr<Nimbo::Variable>& variable)
{
    // Game-specific keys are tested first, so a game can take over a prefix handled below. A
    // claimed key stops here even when its record cannot be made or loaded.
    if (IsGameSpecificKey(key)) {
        const auto record = CreateGameSpecificConfig(key);
        if (record && LoadChecked(*record, key, variable)) {
            Insert(m_records, key, record);
            AddUpgrade(key, record, true);
        }
        return;
    }
    if (StartsWith(key, "Elevator")) {
        int index = 0;
        if (!KeyNumber(key, 8, index))
            return;
        const auto record = std::make_shared<TElevatorConfig>();
        if (!LoadChecked(*record, key, variable))
            return;
        // "Elevator2" and "Elevator02" share index 2, so the first one loaded keeps the index,
        // while m_records holds both under their full keys.
        Insert(m_elevators, index, record);
        AddUpgrade(key, record, false);
        Insert(m_records, key, std::shared_ptr<TBaseConfig>(record));
        return;
    }
    if (StartsWith(key, "Character")) {
        // The prefix is dropped, so "CharacterCook" is found as "Cook". An "ItemCook" would get
        // the same short key: m_records then keeps the first one filed, while m_characters and
        // m_items hold one each.
        const std::string shortKey = key.substr(9);
        const auto record = std::make_shared<TCharacterConfig>();
        if (!LoadChecked(*record, key, variable))
            return;
        Insert(m_characters, shortKey, record);
        AddUpgrade(shortKey, record, false);
        Insert(m_records, shortKey, std::shared_ptr<TBaseConfig>(record));
        return;
    }
    if (StartsWith(key, "Item")) {
        const std::string shortKey = key.substr(4);
        const auto record = std::make_shared<TItemConfig>();
        if (!LoadChecked(*record, key, variable))
            return;
        Insert(m_items, shortKey, record);
        AddUpgrade(shortKey, record, false);
        Insert(m_records, shortKey, std::shared_ptr<TBaseConfig>(record));
        return;
    }
    if (StartsWith(key, "Level")) {
        int stage = 0;
        if (!KeyNumber(key, 5, stage))
            return;
        // The number is padded to match GetCurrentLevelConfig: "Level7" and "Level07" both become
        // "Level_07".
        const std::string stageKey = Nimbo::FormatText("Level_%02d", stage);
        const auto record = std::make_shared<TLevelConfig>();
        if (!LoadChecked(*record, key, variable))
            return;
        Insert(m_levels, stageKey, record);
        Insert(m_records, stageKey, std::shared_ptr<TBaseConfig>(record));
        return;
    }
    // Unlike the branches above, this one goes on to the customer test, so a key that both tests
    // accept is tried as both kinds, and m_records keeps the first record filed.
    if (IsRoomKey(key)) {
        const auto record = CreateRoomConfig(key);
        if (record && LoadChecked(*record, key, variable)) {
            if (const auto room = std::dynamic_pointer_cast<TRoomConfig>(record))
                Insert(m_rooms, key, room);
            AddUpgrade(key, record, false);
            Insert(m_records, key, record);
        }
    }
    if (IsCustomerKey(key)) {
        const auto record = CreateCustomerConfig(key);
        if (record && LoadChecked(*record, key, variable)) {
            if (const auto character = std::dynamic_pointer_cast<TCharacterConfig>(record))
                Insert(m_characters, key, character);
            AddUpgrade(key, record, false);
            Insert(m_records, key, record);
        }
    }
}

bool TConfig::LoadChecked(TBaseConfig& record, const std::string& key, const std::shared_ptr<Nimbo::Variable>& variable)
{
    try {
        return record.Load(variable);
    } catch (const std::exception& error) {
        // A level with one unreadable record still builds; only that record is missing.
        NIMBO_LOG(Nimbo::LogWarning, "configuration record %sCfg dropped: a number does not convert (%s)", key.c_str(),
                  error.what());
        return false;
    }
}

void TConfig::AddUpgrade(const std::string& key, const std::shared_ptr<TBaseConfig>& record, bool always)
{
    const auto upgrade = std::dynamic_pointer_cast<TUpgradeConfig>(record);
    // A record that is not a TUpgradeConfig casts to null and is skipped. Game-specific records
    // pass always as true, so they are filed even with a level count of 0.
    if (upgrade && (always || upgrade->GetLevelCount() > 0))
        Insert(m_upgrades, key, upgrade);
}

bool TConfig::IsCustomerKey(const std::string&)
{
    return false;
}

std::shared_ptr<TBaseConfig> TConfig::CreateCustomerConfig(const std::string&)
{
    return {};
}

bool TConfig::IsRoomKey(const std::string& key)
{
    return StartsWith(key, "Room");
}

std::shared_ptr<TBaseConfig> TConfig::CreateRoomConfig(const std::string& key)
{
    // The prefix is checked again because a derived IsRoomKey may accept other keys; for those the
    // base returns nothing and LoadRecord files nothing.
    if (!StartsWith(key, "Room"))
        return {};
    return std::make_shared<TRoomConfig>();
}

bool TConfig::IsGameSpecificKey(const std::string&)
{
    return false;
}

std::shared_ptr<TBaseConfig> TConfig::CreateGameSpecificConfig(const std::string&)
{
    return {};
}

namespace {

template <class Map> typename Map::mapped_type Find(const Map& map, const typename Map::key_type& key)
{
    const auto it = map.find(key);
    return it == map.end() ? typename Map::mapped_type() : it->second;
}

} // namespace

std::shared_ptr<TBaseConfig> TConfig::FindConfig(const std::string& name) const
{
    return Find(m_records, name);
}

std::shared_ptr<TCharacterConfig> TConfig::FindCharacterConfig(const std::string& name) const
{
    return Find(m_characters, name);
}

std::shared_ptr<TCustomerConfig> TConfig::FindCustomerConfig(const std::string& name) const
{
    return std::dynamic_pointer_cast<TCustomerConfig>(Find(m_characters, name));
}

std::shared_ptr<TItemConfig> TConfig::FindItemConfig(const std::string& name) const
{
    return Find(m_items, name);
}

std::shared_ptr<TRoomConfig> TConfig::FindRoomConfig(const std::string& name) const
{
    return Find(m_rooms, name);
}

std::shared_ptr<TElevatorConfig> TConfig::FindElevatorConfig(int index) const
{
    return Find(m_elevators, index);
}

std::shared_ptr<TLevelConfig> TConfig::GetCurrentLevelConfig() const
{
    const auto application = GetApplication();
    if (!application)
        return {};
    // Asked every frame: the key of a stage from 0 to 99 is put together without the formatter.
    const int stage = application->GetStage();
    if (stage >= 0 && stage < 100) {
        // Stage 7 gives '0' + 0 and '0' + 7, hence "Level_07", the same text LoadRecord files the
        // record under.
        const char key[] = {'L', 'e', 'v', 'e', 'l', '_', char('0' + stage / 10), char('0' + stage % 10), '\0'};
        return Find(m_levels, key);
    }
    // Negative stages come here too: -1 becomes "Level_-1", the key a variable "Level-1Cfg" is
    // filed under.
    return Find(m_levels, Nimbo::FormatText("Level_%02d", stage));
}

std::shared_ptr<TApplication> TConfig::GetApplication() const
{
    const auto game = m_game.lock();
    const auto screen = game ? game->GetGameScreen() : nullptr;
    return screen ? screen->GetApplication() : nullptr;
}
