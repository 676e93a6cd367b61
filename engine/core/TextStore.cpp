#include "engine/core/TextStore.h"

#include "engine/core/Log.h"
#include "engine/core/PropertiesParser.h"
#include "engine/core/TextUtils.h"

namespace Nimbo {
namespace {

// Each text expands once, so only a chain of distinct texts nests; a chain deeper than this keeps its
// remaining references as they stand instead of exhausting the stack.
constexpr int kMaxExpansionDepth = 64;

} // namespace

void TextStore::AddLocalizedText(const std::string& key, const std::wstring& text)
{
    Entry& entry = m_texts[key];
    entry.expanded = false;
    entry.text = text;
}

bool TextStore::LookupLocalizedText(const std::string& key, std::wstring& out)
{
    if (key.empty())
        return false;
    auto found = m_texts.find(key);
    if (found == m_texts.end()) {
        if (m_platformLookup && m_platformLookup(key, out))
            return true;
        out = Utf8ToWide(key);
        return false;
    }
    // Map nodes stay put while nested lookups run, so the entry may be held across the expansion.
    Entry& entry = found->second;
    if (!entry.expanded) {
        if (m_expansionDepth >= kMaxExpansionDepth) {
            // Left unmarked, so a lookup of its own later still expands it.
            NIMBO_LOG(LogWarning, "Text references nest deeper than %d at '%s'", kMaxExpansionDepth, key.c_str());
        } else {
            entry.expanded = true; // set first: a text that refers to itself sees itself unexpanded
            if (!(m_platformLookup && m_platformLookup(key, entry.text))) {
                ++m_expansionDepth;
                std::wstring expanded = ExpandWideTextReferences(
                    entry.text, [this](const std::string& k, std::wstring& t) { return LookupLocalizedText(k, t); });
                --m_expansionDepth;
                entry.text = std::move(expanded);
            }
        }
    }
    out = entry.text;
    return true;
}

std::wstring TextStore::GetText(const std::string& key)
{
    std::wstring text;
    LookupLocalizedText(key, text);
    return text;
}

std::wstring TextStore::GetTextOr(const std::string& key, const std::string& fallback)
{
    std::wstring text;
    if (!LookupLocalizedText(key, text))
        return Utf8ToWide(fallback);
    return text;
}

bool TextStore::LoadProperties(const std::string& path, bool required)
{
    PropertiesParser parser(*this);
    if (parser.ParseFile(path))
        return true;
    if (required) {
        NIMBO_LOG(LogError, "String table '%s' failed: %s", path.c_str(), parser.GetErrorText().c_str());
        return false;
    }
    NIMBO_LOG(LogDebug, "Optional string table '%s' not read: %s", path.c_str(), parser.GetErrorText().c_str());
    return true;
}

} // namespace Nimbo
