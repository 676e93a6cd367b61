#pragma once
// Typed persistent settings. Keys are narrow; values are stored as text.

#include <functional>
#include <string>

namespace Nimbo {

class IConfiguration
{
public:
    virtual ~IConfiguration() = default;

    // Writes the settings; true on success.
    virtual bool Save() = 0;
    // Writes the settings as they are now, where it can without holding up the caller (a write can wait for the
    // disk); finished hears whether they were saved, possibly on another thread. A later save lands after it.
    virtual void SaveInBackground(std::function<void(bool saved)> finished) { finished(Save()); }
    // Each getter gives true and the value, or the default and false when the key is absent or does not convert.
    virtual bool GetString(const std::string& key, std::string& value, const std::string& defaultValue) = 0;
    virtual bool GetInt(const std::string& key, int& value, int defaultValue) = 0;
    virtual bool GetBool(const std::string& key, bool& value, bool defaultValue) = 0;
    virtual void SetString(const std::string& key, const std::string& value) = 0;
    virtual void SetInt(const std::string& key, int value) = 0;
    virtual void SetBool(const std::string& key, bool value) = 0;
};

} // namespace Nimbo
