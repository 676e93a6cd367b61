#pragma once
// The operating-system services of the desktop build, over the platform layer.

#include "engine/core/OSServices.h"

#include <mutex>

namespace Nimbo {

class WinServices : public OSServices
{
public:
    WinServices() = default;

    // The main loop's window: the owner of message boxes and clipboard access.
    void SetOwnerWindow(void* window) { m_ownerWindow = window; }
    void* GetOwnerWindow() const { return m_ownerWindow; }
    // Asked by AllocateWhenIdle: true while the screen stack is releasing resource groups.
    void SetReleasingGroupsQuery(std::function<bool()> query);

    void BeginTimerPeriod() override;
    void EndTimerPeriod() override;
    std::uint32_t GetTickMs() override;
    int GetScreenWidth() override;
    int GetScreenHeight() override;
    std::wstring GetClipboardText() override;
    bool SetClipboardText(const std::string& text) override;
    void SleepMs(std::uint32_t ms) override;
    void ShowMessage(const std::string& text) override;
    void DebugPrint(const std::string& text) override;
    unsigned char* AllocateWhenIdle(std::size_t bytes) override;
    int GetPlatformFlags() override { return 0; }
    bool IsFirstTimeGroupsForbidden() override { return false; }
    std::string GetPakLanguage() override;
    std::vector<std::string> ListPakLanguages() override;
    std::string GetStoredText() override;
    // Refuses (and logs) a text that is not a language code, since the stored text names language files.
    void SetStoredText(const std::string& text) override;
    std::string GetLocaleName() override;
    bool GetEnvironmentVariable(const std::string& name, std::string& value) override;
    std::uint32_t GetProcessId() override;
    std::wstring GetModulePath() override;
    int GetPlatformVariant() override { return 0; }
    void RunCallback(std::function<void()> callback) override;

private:
    void* m_ownerWindow = nullptr;
    std::string m_storedText;
    std::function<bool()> m_releasingGroups;
    // Filled on first use; one services object exists per process.
    std::mutex m_cacheLock;
    std::string m_pakLanguage;
    std::string m_localeName;
};

} // namespace Nimbo
