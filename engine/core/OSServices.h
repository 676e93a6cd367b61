#pragma once
// The engine's operating-system services: clock, screen, clipboard, message boxes, the pak language, the locale,
// environment variables and the executable's path.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Nimbo {

class OSServices
{
public:
    virtual ~OSServices() = default;

    virtual void BeginTimerPeriod() = 0;
    virtual void EndTimerPeriod() = 0;
    // Milliseconds of a monotonic clock, wrapping after 2^32.
    virtual std::uint32_t GetTickMs() = 0;
    virtual int GetScreenWidth() = 0;
    virtual int GetScreenHeight() = 0;
    // Empty when the clipboard holds no text or cannot be reached.
    virtual std::wstring GetClipboardText() = 0;
    // UTF-8 text; false when the clipboard cannot be reached.
    virtual bool SetClipboardText(const std::string& text) = 0;
    virtual void SleepMs(std::uint32_t ms) = 0;
    // Shows the text in a box captioned "2D Game Message" and returns when the user closes it.
    virtual void ShowMessage(const std::string& text) = 0;
    virtual void DebugPrint(const std::string& text) = 0;
    // A block the caller frees with delete[], allocated once resource groups are no longer being released;
    // empty when memory runs out.
    virtual unsigned char* AllocateWhenIdle(std::size_t bytes) = 0;
    virtual int GetPlatformFlags() = 0;
    // When true, widgets would load their first-activation resource groups on every activation.
    virtual bool IsFirstTimeGroupsForbidden() = 0;
    // The language code of the first "Game_*.pak" beside the program (by name) that is neither "en" nor "eng";
    // else "en".
    virtual std::string GetPakLanguage() = 0;
    virtual std::vector<std::string> ListPakLanguages() = 0;
    virtual std::string GetStoredText() = 0;
    virtual void SetStoredText(const std::string& text) = 0;
    virtual std::string GetLocaleName() = 0;
    // False (and an empty value) when the variable is not set.
    virtual bool GetEnvironmentVariable(const std::string& name, std::string& value) = 0;
    virtual std::uint32_t GetProcessId() = 0;
    // The executable's full path; empty when it cannot be read.
    virtual std::wstring GetModulePath() = 0;
    virtual int GetPlatformVariant() = 0;
    virtual void RunCallback(std::function<void()> callback) = 0;
};

} // namespace Nimbo
