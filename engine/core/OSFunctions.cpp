/*
 * Carries the engine's requests for files, links, message boxes, sleeping and environment facts to
 * the platform layer. Folder and file paths going in pass through ToSystemPath, and paths coming
 * back are widened. Mail links are encoded first and then take the same route as web links,
 * through OpenUrl and its prefix check. Events are logged and handed to one observer shared by the
 * whole process.
 */
#include "engine/core/OSFunctions.h"

#include "engine/core/Log.h"
#include "engine/core/ParamList.h"
#include "engine/core/PathUtils.h"
#include "engine/core/TextUtils.h"
#include "platform/Clock.h"
#include "platform/Environment.h"
#include "platform/Files.h"
#include "platform/MessageBoxService.h"
#include "platform/ProcessLauncher.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace Nimbo {

namespace {

// Engine paths may use "\"; the system only knows "/".
std::string ToSystemPath(const std::wstring& path)
{
    std::string result = WideToSystemPath(path);
    // A wide "save\a.dat" becomes "save/a.dat", so a name that really contains a backslash cannot
    // be reached from here.
    std::replace(result.begin(), result.end(), '\\', '/');
    return result;
}

bool StartsWithNoCase(const std::string& text, const char* prefix)
{
    size_t length = std::strlen(prefix);
    if (text.size() < length)
        return false;
    for (size_t i = 0; i < length; ++i) {
        // The cast matters because tolower is undefined for negative values, which bytes above 127
        // become where char is signed.
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    }
    return true;
}

} // namespace

void RaiseTimerResolution()
{
    // Sleeps on this system already wake within a millisecond; there is no resolution to raise.
}

void RestoreTimerResolution() {}

void SleepMs(std::uint32_t ms)
{
    Platform::SystemClock().SleepMs(ms);
}

bool SetCurrentFolder(const std::wstring& path)
{
    return Platform::SetCurrentFolder(ToSystemPath(path));
}

bool GetCurrentFolder(wchar_t* buffer, std::size_t length)
{
    if (!buffer || length == 0)
        return false;
    // Cleared first, so that a later failure leaves an empty string and not old contents.
    buffer[0] = L'\0';
    std::wstring folder = SystemPathToWide(Platform::CurrentFolder());
    // The length counts characters including the terminator: a buffer of 260 takes a folder of 259
    // characters and refuses one of 260, never cutting it short.
    if (folder.empty() || folder.size() >= length)
        return false;
    std::copy(folder.begin(), folder.end(), buffer);
    buffer[folder.size()] = L'\0';
    return true;
}

bool MakeFolder(const std::wstring& path)
{
    return Platform::MakeFolder(ToSystemPath(path));
}

bool RemoveFile(const std::wstring& path)
{
    return Platform::RemoveFile(ToSystemPath(path));
}

int ShowMessageBox(const std::string& text, const std::string& caption, unsigned style, unsigned moreStyle)
{
    return Platform::SystemMessageBoxes().Show(text, caption, style | moreStyle);
}

bool OpenUrl(const std::string& url, bool /*flag*/)
{
    // Links come from data texts: only web and mail links reach the desktop's opener, never files or programs.
    if (!StartsWithNoCase(url, "http://") && !StartsWithNoCase(url, "https://") && !StartsWithNoCase(url, "mailto:")) {
        NIMBO_LOG(LogWarning, "Refused to open \"%s\": only http, https and mailto links are opened", url.c_str());
        return false;
    }
    if (!Platform::SystemLauncher().Run({"xdg-open", url}, false)) {
        NIMBO_LOG(LogError, "Could not start xdg-open for \"%s\"", url.c_str());
        return false;
    }
    return true;
}

namespace {
// The URL encoding copies byte 127; in a mail link every control character is encoded.
std::string EncodeMailText(const std::string& text)
{
    std::string encoded;
    for (const char c : EncodeUrl(text)) {
        if (c == '\x7F')
            encoded += "%7F";
        else
            encoded += c;
    }
    return encoded;
}
} // namespace

void OpenMailTo(const std::string& subject, const std::string& body)
{
    // References are expanded before encoding, so the inserted text is encoded too. A refused or
    // failed link shows only in the log.
    OpenUrl("mailto:?subject=" + EncodeMailText(ExpandTextReferences(subject)) +
            "&body=" + EncodeMailText(ExpandTextReferences(body)));
}

std::wstring GetAppDataFolder()
{
    Platform::Environment& environment = Platform::SystemEnvironment();
    std::string folder;
    // A relative XDG_DATA_HOME is invalid and must be ignored.
    if (!environment.Get("XDG_DATA_HOME", folder) || folder.empty() || folder.front() != '/') {
        std::string home;
        // A relative home would put the player's files wherever the game stands (it changes to its own folder).
        if (!environment.Get("HOME", home) || home.empty() || home.front() != '/')
            return {};
        // Without a usable XDG_DATA_HOME, a HOME of "/home/player" gives
        // "/home/player/.local/share". An empty result means neither variable held an absolute
        // path.
        folder = RemoveTrailingSeparator(home) + "/.local/share";
    }
    return RemoveTrailingSeparatorWide(SystemPathToWide(folder));
}

std::wstring GetExecutableName()
{
    return PathFileNameWide(SystemPathToWide(Platform::ExecutablePath()), true);
}

std::wstring GetExecutableFolder()
{
    return PathDirectoryWide(SystemPathToWide(Platform::ExecutablePath()), false);
}

namespace {
EventObserver& Observer()
{
    // Built on first use, so an observer can be set even while other static objects are still
    // being constructed.
    static EventObserver observer;
    return observer;
}
} // namespace

void ReportEvent(const std::string& category, const std::string& parameters)
{
    ParamList discarded;
    discarded.Parse(parameters);
    NIMBO_LOG(LogDebug, "event %s: %s", category.c_str(), parameters.c_str());
    // Calling an empty std::function throws, hence the test.
    if (Observer())
        Observer()(category, parameters);
}

void SetEventObserver(EventObserver observer)
{
    // Replaces the previous observer; an empty one stops the notifications.
    Observer() = std::move(observer);
}

bool IsValidLanguageCode(const std::string& code)
{
    if (code.empty() || code.size() > 16)
        return false;
    // Plain ASCII ranges keep the answer independent of the locale. "pt-BR" passes, while "../en"
    // fails on its dot, so a valid code cannot hold a path separator.
    return std::all_of(code.begin(), code.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
}

} // namespace Nimbo
