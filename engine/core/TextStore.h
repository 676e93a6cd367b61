#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>

namespace Nimbo {

// The localised texts of the application: narrow keys to wide texts. A text's "$(key)" references are expanded
// the first time it is looked up; a key the store does not hold reads as the key itself.
class TextStore
{
public:
    // The main loop's own text lookup, asked before the store expands a text and for keys it does not hold.
    using PlatformLookup = std::function<bool(const std::string& key, std::wstring& text)>;

    void SetPlatformLookup(PlatformLookup lookup) { m_platformLookup = std::move(lookup); }

    // Stores the text under the key, replacing an existing one (which becomes expandable again).
    void AddLocalizedText(const std::string& key, const std::wstring& text);
    // True and the expanded text when the key is known; false and the key widened when it is not. An empty key
    // gives false and leaves out unchanged.
    bool LookupLocalizedText(const std::string& key, std::wstring& out);
    bool GetLocalizedText(const std::string& key, std::wstring& out) { return LookupLocalizedText(key, out); }
    std::wstring GetText(const std::string& key);
    std::wstring GetTextOr(const std::string& key, const std::string& fallback);
    // Reads one string table into the store; false only when the file failed and it was required.
    bool LoadProperties(const std::string& path, bool required);

    std::size_t Size() const { return m_texts.size(); }
    void Clear() { m_texts.clear(); }

private:
    struct Entry
    {
        bool expanded = false;
        std::wstring text;
    };

    std::map<std::string, Entry> m_texts;
    PlatformLookup m_platformLookup;
    int m_expansionDepth = 0;
};

} // namespace Nimbo
