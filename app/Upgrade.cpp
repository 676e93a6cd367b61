/*
 * Turns a record's level text into a list of levels, keeps the number of the owned one and shows
 * its clips in the game's scene. Load picks the text, ParseLevels cuts it and builds the level
 * objects, and a level's index is its place in that list. Resetting, restoring or setting a level
 * only changes numbers; the scene follows when ApplyUpgrades is called. The availability check
 * walks the dependencies through the config's upgrade map and compares each level with the scene.
 * Scene access tolerates a null game, screen, scene or root.
 */
#include "app/Upgrade.h"

#include "Common/GameBase.h"
#include "Common/IGame.h"
#include "app/Config.h"
#include "app/LexicalNumber.h"
#include "engine/content/Clip.h"
#include "engine/content/Scene.h"
#include "engine/content/Variable.h"
#include "engine/core/Log.h"
#include "engine/core/TextUtils.h"

#include <cmath>

namespace {

const char* const kBlanks = " \t\r\n";

std::shared_ptr<Nimbo::Scene> LevelScene(const std::shared_ptr<IGame>& game)
{
    auto screen = game ? game->GetGameScreen() : nullptr;
    return screen ? screen->GetScene() : nullptr;
}

std::shared_ptr<Nimbo::Clip> FindSceneClip(const std::shared_ptr<Nimbo::Scene>& scene, const std::string& path)
{
    auto root = scene ? scene->GetRoot() : nullptr;
    return root ? root->FindChild(path) : nullptr;
}

// The level text cut after each ")": "10,(value=1.2),25,(value=1.5)" gives "10,(value=1.2)" and "25,(value=1.5)".
// A "," after the ")" belongs to the cut; text after the last ")" is ignored.
std::vector<std::string> CutLevelParts(std::string text)
{
    std::vector<std::string> parts;
    text = Nimbo::TrimText(text, kBlanks);
    // Each pass erases at least the ")" it found, so the loop ends. The part is copied out before
    // the erase.
    for (std::size_t close = text.find(')'); close != std::string::npos; close = text.find(')')) {
        parts.push_back(Nimbo::TrimText(text.substr(0, close + 1), kBlanks));
        // The search runs on to the next "," wherever it stands, so text between the ")" and that
        // "," is dropped as well.
        const std::size_t comma = text.find(',', close);
        text.erase(0, (comma != std::string::npos ? comma : close) + 1);
    }
    return parts;
}

} // namespace

std::shared_ptr<TValueSet> TValueSet::CreateFromList(const std::vector<float>& values)
{
    auto set = std::make_shared<TValueSet>();
    set->Load(set, values);
    return set;
}

void TValueSet::Load(const std::weak_ptr<TSet>& self, const std::vector<float>& values)
{
    // The owner link is weak, so a set that refers to itself can still be freed. That is why the
    // shared pointer is made first and then passed in.
    SetOwner(self);
    m_values = values;
}

std::shared_ptr<TClipSet> TClipSet::CreateFromList(const std::vector<std::string>& names)
{
    auto set = std::make_shared<TClipSet>();
    set->Load(set, names);
    return set;
}

void TClipSet::Load(const std::weak_ptr<TSet>& self, const std::vector<std::string>& names)
{
    SetOwner(self);
    m_names = names;
}

void TClipSet::Apply(const std::shared_ptr<IGame>& game)
{
    Show(game, true);
}

void TClipSet::Unapply(const std::shared_ptr<IGame>& game)
{
    Show(game, false);
}

void TClipSet::Show(const std::shared_ptr<IGame>& game, bool shown) const
{
    const auto scene = LevelScene(game);
    // A name that finds no clip is passed over, and the remaining names are still handled.
    for (const std::string& name : m_names)
        if (auto clip = FindSceneClip(scene, name))
            clip->SetShown(shown);
}

std::shared_ptr<TUpgrade> TUpgrade::Create(int cost, std::uint32_t groupMask, const std::string& title,
                                           const std::string& hint, const std::string& icon,
                                           const std::shared_ptr<TValueSet>& values,
                                           const std::shared_ptr<TClipSet>& clips)
{
    auto upgrade = std::make_shared<TUpgrade>();
    upgrade->Set(upgrade, cost, groupMask, title, hint, icon, values, clips);
    return upgrade;
}

void TUpgrade::Set(const std::weak_ptr<TUpgrade>& self, int cost, std::uint32_t groupMask, const std::string& title,
                   const std::string& hint, const std::string& icon, const std::shared_ptr<TValueSet>& values,
                   const std::shared_ptr<TClipSet>& clips)
{
    m_self = self;
    m_cost = cost;
    m_groupMask = groupMask;
    m_title = title;
    m_hint = hint;
    m_icon = icon;
    m_values = values;
    m_clips = clips;
}

void TUpgrade::Apply(const std::shared_ptr<IGame>& game)
{
    if (m_values)
        m_values->Apply(game);
    if (m_clips)
        m_clips->Apply(game);
}

void TUpgrade::Unapply(const std::shared_ptr<IGame>& game)
{
    if (m_values)
        m_values->Unapply(game);
    if (m_clips)
        m_clips->Unapply(game);
}

bool TUpgradeConfig::Load(const std::shared_ptr<Nimbo::Variable>& variable)
{
    if (!TBaseConfig::Load(variable))
        return false;
    m_variable = variable;
    m_global = false;
    // The level numbers are left alone here; only the list is emptied, because ParseLevels appends
    // to it.
    m_levels.clear();
    std::string text;
    // "Upgrades" is read only when "GlobalUpgrades" is empty, so a record with both is global and
    // its "Upgrades" text is ignored.
    variable->GetString("GlobalUpgrades", text, "");
    if (!text.empty())
        m_global = true;
    else
        variable->GetString("Upgrades", text, "");
    // A record without level text is valid: it loads with no levels.
    if (text.empty())
        return true;
    variable->GetString("Dependency", m_dependency, "");
    variable->GetString("Icon", m_icon, "");
    variable->GetString("Title", m_title, "");
    variable->GetString("Hint", m_hint, "");
    return ParseLevels(text, m_levels, m_name);
}

bool TUpgradeConfig::ParseLevels(const std::string& text, TUpgradeList& levels, const std::string& recordName)
{
    for (const std::string& part : CutLevelParts(text)) {
        int cost = 0;
        // A skipped part takes no index: if the second of three parts has a bad cost, the third
        // becomes level 1.
        if (!LexicalInt(part.substr(0, part.find(',')), cost))
            continue;
        // The part ends at its first ")"; without "(" the body is everything before it.
        const std::size_t open = part.find('(');
        const std::size_t bodyStart = open == std::string::npos ? 0 : open + 1;
        // The part's last character is its ")", so the length can't go below zero. For
        // "10,(value=1.2)" the size is 14 and bodyStart 4, which leaves 9 characters: "value=1.2".
        const std::string body = part.substr(bodyStart, part.size() - 1 - bodyStart);

        std::vector<float> values;
        std::vector<std::string> clips;
        // All bits set: a level without "group" meets every variant mask except 0.
        std::uint32_t mask = 0xFFFFFFFFu;
        std::string title, hint, icon;
        std::vector<std::string> pieces;
        Nimbo::SplitText(body, pieces, ",", true);
        for (const std::string& piece : pieces) {
            const std::size_t equals = piece.find('=');
            // This also drops the cost when "(" is absent: "10,value=1.2)" splits into "10" and
            // "value=1.2".
            if (equals == std::string::npos)
                continue;
            const std::string name = Nimbo::TrimText(piece.substr(0, equals), kBlanks);
            const std::string value = Nimbo::TrimText(piece.substr(equals + 1), kBlanks);
            if (name == "value") {
                float number = 0.0f;
                // The finite check also refuses infinities and NaN, which would otherwise spread
                // through whatever is calculated with the value.
                if (!LexicalFloat(value, number) || !std::isfinite(number)) {
                    NIMBO_LOG(Nimbo::LogWarning, "Upgrade record %s: value \"%s\" is no number; record dropped",
                              recordName.c_str(), value.c_str());
                    // Levels built from earlier parts are already in the list, so the caller has
                    // to go by the result.
                    return false;
                }
                // "value" and "clip" may repeat and keep their order; for "title", "hint" and
                // "icon" the last one wins.
                values.push_back(number);
            } else if (name == "clip") {
                clips.push_back(value);
            } else if (name == "group") {
                Nimbo::ParseBitMask(value, mask, 0xFFFFFFFFu);
            } else if (name == "title") {
                title = value;
            } else if (name == "hint") {
                hint = value;
            } else if (name == "icon") {
                icon = value;
            }
        }
        levels.push_back(TUpgrade::Create(cost, mask, title, hint, icon, TValueSet::CreateFromList(values),
                                          TClipSet::CreateFromList(clips)));
    }
    return true;
}

int TUpgradeConfig::ClampLevel(int level) const
{
    // Out of range means no level, not the nearest one: with three levels, 2 stays 2 but 3 gives
    // -1.
    return level >= 0 && level < GetLevelCount() ? level : -1;
}

int TUpgradeConfig::SetLevel(int level)
{
    // m_checkedLevel stays as it was, which lets GetStoredLevel notice the change. With three
    // levels and 7 read from the profile, the current and checked numbers are 3 and 7 is stored
    // back; after SetLevel(1) they differ and 1 is stored.
    m_currentLevel = ClampLevel(level);
    return m_currentLevel;
}

void TUpgradeConfig::ResetLevel()
{
    m_currentLevel = m_checkedLevel = m_profileLevel = !m_levels.empty() && m_levels.front()->GetCost() < 0 ? 0 : -1;
}

bool TUpgradeConfig::RestoreCheckedLevel(int level)
{
    const bool inside = level >= -1 && level < GetLevelCount();
    m_profileLevel = level;
    // The level count stands for a bad number because GetLevel and GetNextLevelIndex both turn it
    // into -1. Using -1 here would offer level 0 for sale.
    m_currentLevel = m_checkedLevel = inside ? level : GetLevelCount();
    return inside;
}

std::shared_ptr<TUpgrade> TUpgradeConfig::GetCurrentUpgrade() const
{
    const int index = GetLevelIndex();
    return index < 0 ? nullptr : m_levels[index];
}

std::shared_ptr<TUpgrade> TUpgradeConfig::GetNextUpgrade() const
{
    const int index = GetNextLevelIndex();
    return index < 0 ? nullptr : m_levels[index];
}

int TUpgradeConfig::GetNextUpgradeCost() const
{
    auto next = GetNextUpgrade();
    return next ? next->GetCost() : -1;
}

float TUpgradeConfig::GetLevelFactor() const
{
    auto current = GetCurrentUpgrade();
    auto values = current ? current->GetValueSet() : nullptr;
    // Only the first value counts. A parsed level without "value" has an empty set rather than a
    // null one, so both are tested.
    return values && !values->GetValues().empty() ? values->GetValues().front() : 1.0f;
}

void TUpgradeConfig::ApplyUpgrades(const std::shared_ptr<IGame>& game)
{
    if (!game)
        return;
    // Everything is hidden before anything is shown, since levels may name the same clip; hiding
    // afterwards could take away one the owned level needs.
    for (const auto& level : m_levels)
        level->Unapply(game);
    if (auto current = GetCurrentUpgrade())
        current->Apply(game);
}

bool TUpgradeConfig::IsAvailableInScene(const std::shared_ptr<IGame>& game) const
{
    std::set<const TUpgradeConfig*> chain;
    return IsAvailableInScene(game, chain);
}

bool TUpgradeConfig::IsAvailableInScene(const std::shared_ptr<IGame>& game,
                                        std::set<const TUpgradeConfig*>& chain) const
{
    auto config = game ? game->GetConfig() : nullptr;
    if (!config)
        return false;
    // Each record has at most one dependency, so the chain is a single path and meeting a record
    // twice means a loop. With A needing B and B needing A, the second visit to A returns false,
    // which passes back through B to the first call.
    if (!chain.insert(this).second) {
        NIMBO_LOG(Nimbo::LogWarning, "Upgrade %s depends on itself through its dependencies; it is unavailable",
                  m_name.c_str());
        return false;
    }
    if (!m_dependency.empty()) {
        const auto& upgrades = config->GetUpgradeMap();
        const auto found = upgrades.find(m_dependency);
        // Availability is checked before the level, so a loop is found even when nothing in it is
        // owned.
        if (found == upgrades.end() || !found->second || !found->second->IsAvailableInScene(game, chain) ||
            found->second->GetLevel() < 0)
            return false;
    }
    const auto scene = LevelScene(game);
    // Without a scene the mask test lets any nonzero group through, but a level that names a clip
    // still fails below.
    const std::uint32_t mask = scene ? scene->GetVariantMask() : 0xFFFFFFFFu;
    // One unsuitable level rules out the whole record, even if it isn't the owned or next one. A
    // record without levels passes.
    for (const auto& level : m_levels) {
        if ((mask & level->GetGroupMask()) == 0)
            return false;
        if (auto clips = level->GetClipSet())
            for (const std::string& name : clips->GetClipNames())
                if (!FindSceneClip(scene, name))
                    return false;
    }
    return true;
}
