#pragma once
// One stored profile: a display name and named values kept as wide text. Used for the global settings
// ("globalcfg") and for every player profile file.

#include <cstdint>
#include <map>
#include <string>

namespace Nimbo {

class PlayerProfile
{
public:
    using VarMap = std::map<std::string, std::wstring>;

    PlayerProfile();

    // Base name of the file without ".xml"; empty for a profile that was never loaded or created.
    const std::string& GetFileName() const { return m_fileName; }
    void SetFileName(const std::string& fileName) { m_fileName = fileName; }
    const std::wstring& GetName() const { return m_name; }
    void SetName(const std::wstring& name) { m_name = name; }
    // Stored keys, already prefixed.
    const VarMap& GetVars() const { return m_vars; }
    VarMap& GetVars() { return m_vars; }

    // The package number of the configuration service, ".", then the key; the key alone for package 0.
    static std::string MakeKey(const std::string& key);
    bool HasKey(const std::string& key) const;

    void SetString(const std::string& key, const std::string& value);
    void SetWideString(const std::string& key, const std::wstring& value);
    void SetInt(const std::string& key, int value);
    void SetInt64(const std::string& key, std::int64_t value);
    void SetBool(const std::string& key, bool value);
    // Nine significant digits, so the float reads back exactly: 0.7f is stored as "0.699999988".
    void SetFloat(const std::string& key, float value);
    void SetUseGameCursors(bool use);
    void SetSoundVolume(float volume);
    void SetMusicVolume(float volume);

    // Each getter gives the default and false when the key is absent or its text does not convert; the stored
    // text stays as it is.
    bool GetString(const std::string& key, std::string& value, const std::string& defaultValue) const;
    bool GetWideString(const std::string& key, std::wstring& value, const std::wstring& defaultValue) const;
    std::string GetStringOr(const std::string& key, const std::string& defaultValue) const;
    // The whole text must be a decimal number, in the C locale whatever the user's locale.
    bool GetInt(const std::string& key, int& value, int defaultValue) const;
    bool GetInt64(const std::string& key, std::int64_t& value, std::int64_t defaultValue) const;
    bool GetFloat(const std::string& key, float& value, float defaultValue) const;
    // Only "1" and "0" are booleans.
    bool GetBool(const std::string& key, bool& value, bool defaultValue) const;

private:
    const std::wstring* Find(const std::string& key) const;

    std::string m_fileName;
    std::wstring m_name;
    VarMap m_vars;
};

} // namespace Nimbo
