#include "engine/core/PlayerProfile.h"

#include "engine/core/ProfileManager.h"
#include "engine/core/TextUtils.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace Nimbo {

namespace {

// Plain ASCII only: a wide digit outside that range is not part of a number.
bool ToAscii(const std::wstring& text, std::string& ascii)
{
    ascii.clear();
    for (wchar_t c : text) {
        if (c <= 0 || c > 0x7F)
            return false;
        ascii.push_back(static_cast<char>(c));
    }
    return true;
}

std::wstring AsciiToWide(const char* begin, const char* end)
{
    return std::wstring(begin, end);
}

// A leading "+" is accepted as the standard lexical conversion accepts it; nothing else may surround the number.
template <class Number> bool ParseNumber(const std::wstring* stored, Number& value)
{
    std::string text;
    if (!stored || !ToAscii(*stored, text))
        return false;
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (begin != end && *begin == '+' && end - begin > 1 && begin[1] != '-')
        ++begin;
    Number parsed{};
    auto result = std::from_chars(begin, end, parsed);
    if (begin == end || result.ec != std::errc() || result.ptr != end)
        return false;
    value = parsed;
    return true;
}

} // namespace

PlayerProfile::PlayerProfile() : m_name(L"Player") {}

std::string PlayerProfile::MakeKey(const std::string& key)
{
    // Keys are written to the profile file as UTF-8, which cannot hold other bytes: a key named from data in
    // another encoding (a Latin-1 record name) would come back from the file as another key, its value lost. Such
    // bytes become the characters they stand for in Latin-1 before the key is used at all.
    const bool plain = std::all_of(key.begin(), key.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    const std::string stored = plain ? key : Utf8WithStrayBytesAsLatin1(key);
    int package = ProfileManager::GetKeyPackageNumber();
    if (package == 0)
        return stored;
    return std::to_string(package) + "." + stored;
}

const std::wstring* PlayerProfile::Find(const std::string& key) const
{
    auto it = m_vars.find(MakeKey(key));
    return it == m_vars.end() ? nullptr : &it->second;
}

bool PlayerProfile::HasKey(const std::string& key) const
{
    return Find(key) != nullptr;
}

void PlayerProfile::SetString(const std::string& key, const std::string& value)
{
    m_vars[MakeKey(key)] = Utf8ToWide(value);
}

void PlayerProfile::SetWideString(const std::string& key, const std::wstring& value)
{
    m_vars[MakeKey(key)] = value;
}

void PlayerProfile::SetInt(const std::string& key, int value)
{
    char text[16];
    auto end = std::to_chars(text, text + sizeof text, value).ptr;
    m_vars[MakeKey(key)] = AsciiToWide(text, end);
}

void PlayerProfile::SetInt64(const std::string& key, std::int64_t value)
{
    char text[24];
    auto end = std::to_chars(text, text + sizeof text, value).ptr;
    m_vars[MakeKey(key)] = AsciiToWide(text, end);
}

void PlayerProfile::SetBool(const std::string& key, bool value)
{
    m_vars[MakeKey(key)] = value ? L"1" : L"0";
}

void PlayerProfile::SetFloat(const std::string& key, float value)
{
    char text[32];
    // Locale-independent: the decimal point is always ".".
    auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 9).ptr;
    m_vars[MakeKey(key)] = AsciiToWide(text, end);
}

void PlayerProfile::SetUseGameCursors(bool use)
{
    SetBool("UseGameCursors", use);
}

void PlayerProfile::SetSoundVolume(float volume)
{
    SetFloat("SoundVolume", volume);
}

void PlayerProfile::SetMusicVolume(float volume)
{
    SetFloat("MusicVolume", volume);
}

bool PlayerProfile::GetString(const std::string& key, std::string& value, const std::string& defaultValue) const
{
    const std::wstring* stored = Find(key);
    value = stored ? WideToUtf8(*stored) : defaultValue;
    return stored != nullptr;
}

bool PlayerProfile::GetWideString(const std::string& key, std::wstring& value, const std::wstring& defaultValue) const
{
    const std::wstring* stored = Find(key);
    value = stored ? *stored : defaultValue;
    return stored != nullptr;
}

std::string PlayerProfile::GetStringOr(const std::string& key, const std::string& defaultValue) const
{
    std::string value;
    GetString(key, value, defaultValue);
    return value;
}

bool PlayerProfile::GetInt(const std::string& key, int& value, int defaultValue) const
{
    value = defaultValue;
    std::int32_t parsed = 0;
    if (!ParseNumber(Find(key), parsed))
        return false;
    value = parsed;
    return true;
}

bool PlayerProfile::GetInt64(const std::string& key, std::int64_t& value, std::int64_t defaultValue) const
{
    value = defaultValue;
    return ParseNumber(Find(key), value);
}

bool PlayerProfile::GetFloat(const std::string& key, float& value, float defaultValue) const
{
    value = defaultValue;
    return ParseNumber(Find(key), value);
}

bool PlayerProfile::GetBool(const std::string& key, bool& value, bool defaultValue) const
{
    value = defaultValue;
    const std::wstring* stored = Find(key);
    if (!stored || (*stored != L"1" && *stored != L"0"))
        return false;
    value = *stored == L"1";
    return true;
}

} // namespace Nimbo
