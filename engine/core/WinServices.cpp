/*
 * Answers the engine's operating-system calls by forwarding them to the platform layer, converting
 * between UTF-8 and wide text where the interface asks for it. The pak language and locale name
 * are looked up on first use and then kept; one mutex guards both together with the stored text.
 * Memory for loading goes through a wait that depends on a query installed beforehand.
 */
#include "engine/core/WinServices.h"

#include "engine/core/Log.h"
#include "engine/core/OSFunctions.h"
#include "engine/core/TextUtils.h"
#include "platform/Clipboard.h"
#include "platform/Clock.h"
#include "platform/Environment.h"
#include "platform/Files.h"
#include "platform/MessageBoxService.h"
#include "platform/ScreenSize.h"
#include "platform/WinDefs.h"

#include <new>

namespace Nimbo {

// The query is read without the mutex, so install it before other threads start allocating. An
// empty function turns the waiting off.
void WinServices::SetReleasingGroupsQuery(std::function<bool()> query)
{
    m_releasingGroups = std::move(query);
}

void WinServices::BeginTimerPeriod()
{
    RaiseTimerResolution();
}

void WinServices::EndTimerPeriod()
{
    RestoreTimerResolution();
}

std::uint32_t WinServices::GetTickMs()
{
    // The cut to 32 bits makes the count wrap to 0 after about 49.7 days; compare ticks by
    // unsigned subtraction, which stays right across one wrap.
    return static_cast<std::uint32_t>(Platform::SystemClock().MonotonicMs());
}

int WinServices::GetScreenWidth()
{
    int width = 0, height = 0;
    Platform::PrimaryScreenSize(width, height);
    return width;
}

int WinServices::GetScreenHeight()
{
    int width = 0, height = 0;
    Platform::PrimaryScreenSize(width, height);
    return height;
}

std::wstring WinServices::GetClipboardText()
{
    std::string text;
    // A failed read gives the same empty text as an empty clipboard.
    if (!Platform::SystemClipboard().GetText(text))
        return {};
    return Utf8ToWide(text);
}

bool WinServices::SetClipboardText(const std::string& text)
{
    return Platform::SystemClipboard().SetText(text);
}

void WinServices::SleepMs(std::uint32_t ms)
{
    Platform::SystemClock().SleepMs(ms);
}

void WinServices::ShowMessage(const std::string& text)
{
    Platform::SystemMessageBoxes().Show(text, "2D Game Message", Win::MB_OK);
}

void WinServices::DebugPrint(const std::string& /*text*/)
{
    // The log already reaches the console; there is no separate debugger output.
}

unsigned char* WinServices::AllocateWhenIdle(std::size_t bytes)
{
    // Polls every 50 ms and blocks the calling thread, so the thread that must finish the release
    // may not wait here.
    while (m_releasingGroups && m_releasingGroups())
        SleepMs(50);
    // Returns null instead of throwing when memory runs out; the caller frees the block with
    // delete[].
    return new (std::nothrow) unsigned char[bytes];
}

std::string WinServices::GetPakLanguage()
{
    std::lock_guard<std::mutex> hold(m_cacheLock);
    if (!m_pakLanguage.empty())
        return m_pakLanguage;
    // The names come sorted, so with several language paks every machine picks the same one.
    for (const std::string& name : Platform::FindFiles(".", "Game_*.pak")) {
        size_t dot = name.rfind('.');
        if (dot == std::string::npos)
            continue;
        size_t underscore = name.rfind('_', dot);
        if (underscore == std::string::npos)
            continue;
        // For "Game_de.pak" the dot is at 7 and the underscore at 4, so two characters from 5 give
        // "de".
        std::string code = name.substr(underscore + 1, dot - underscore - 1);
        const std::string lower = ToLowerUtf8(code);
        // English is the fallback below, so its pak is passed over to let another language win.
        if (lower == "en" || lower == "eng")
            continue;
        if (!IsValidLanguageCode(code)) {
            NIMBO_LOG(LogWarning, "Ignoring language pak \"%s\": \"%s\" is not a language code", name.c_str(),
                      code.c_str());
            continue;
        }
        m_pakLanguage = code;
        return m_pakLanguage;
    }
    m_pakLanguage = "en";
    return m_pakLanguage;
}

std::vector<std::string> WinServices::ListPakLanguages()
{
    // Takes no lock itself: GetPakLanguage locks the mutex, which is not recursive.
    return {GetPakLanguage()};
}

std::string WinServices::GetStoredText()
{
    std::lock_guard<std::mutex> hold(m_cacheLock);
    return m_storedText;
}

void WinServices::SetStoredText(const std::string& text)
{
    // Empty text is let through and clears the stored value; a refused text leaves the earlier one
    // in place.
    if (!text.empty() && !IsValidLanguageCode(text)) {
        NIMBO_LOG(LogWarning, "Refused to store \"%s\": not a language code", text.c_str());
        return;
    }
    std::lock_guard<std::mutex> hold(m_cacheLock);
    m_storedText = text;
}

std::string WinServices::GetLocaleName()
{
    std::lock_guard<std::mutex> hold(m_cacheLock);
    // An empty result is not remembered as found, so the next call asks again.
    if (m_localeName.empty())
        m_localeName = Platform::UserLocaleName(Platform::SystemEnvironment());
    return m_localeName;
}

bool WinServices::GetEnvironmentVariable(const std::string& name, std::string& value)
{
    return Platform::SystemEnvironment().Get(name, value);
}

std::uint32_t WinServices::GetProcessId()
{
    return Platform::ProcessId();
}

std::wstring WinServices::GetModulePath()
{
    return SystemPathToWide(Platform::ExecutablePath());
}

void WinServices::RunCallback(std::function<void()> callback)
{
    // No two-button question exists here: the callback is dropped unused.
    callback = nullptr;
}

} // namespace Nimbo
