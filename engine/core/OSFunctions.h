#pragma once
// Free functions over the operating system: timer resolution, folders and files, message boxes, links and the
// program's own location. Wide paths may use "/" or "\".

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace Nimbo {

void RaiseTimerResolution();
void RestoreTimerResolution();
void SleepMs(std::uint32_t ms);

bool SetCurrentFolder(const std::wstring& path);
// Fills the buffer with the current folder; false when it cannot be read or does not fit with its terminator.
bool GetCurrentFolder(wchar_t* buffer, std::size_t length);
bool MakeFolder(const std::wstring& path);
bool RemoveFile(const std::wstring& path);

// Returns the button pressed. Without a display the text goes to standard error and the box counts as answered
// with its first button.
int ShowMessageBox(const std::string& text, const std::string& caption, unsigned style, unsigned moreStyle);

// Opens an "http:", "https:" or "mailto:" link in the user's programs; anything else is logged and refused.
// The flag has no effect.
bool OpenUrl(const std::string& url, bool flag = false);
// Opens a mail to nobody with the subject and body, after expanding "$(key)" references and encoding both.
void OpenMailTo(const std::string& subject, const std::string& body);

// $XDG_DATA_HOME, else $HOME/.local/share, without a trailing separator; empty when neither is known.
std::wstring GetAppDataFolder();
// The executable's file name without its extension, and its folder without a trailing separator.
std::wstring GetExecutableName();
std::wstring GetExecutableFolder();

// Events are parsed as name=value pairs and not kept; each is written to the log as a debug line so that a run
// can be followed, and handed to the observer when one is set (tests, tools).
void ReportEvent(const std::string& category, const std::string& parameters);
using EventObserver = std::function<void(const std::string& category, const std::string& parameters)>;
// Replaces the observer; an empty function removes it. Main thread only.
void SetEventObserver(EventObserver observer);

// Language codes become parts of file names: 1 to 16 characters from A-Z, a-z, 0-9, "_" and "-".
bool IsValidLanguageCode(const std::string& code);

} // namespace Nimbo
