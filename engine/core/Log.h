#pragma once
// The engine log: every record goes to "log.txt" and "log.html" in the per-user data folder and to the debug
// console. Safe to call from any thread.

namespace Nimbo {

// Record levels; any other value is written with a blank letter.
constexpr int LogDebug = 0;
constexpr int LogInfo = 1;
constexpr int LogWarning = 2;
constexpr int LogError = 3;

// Formats the message printf-style (at most 2047 bytes) and writes one record. Valid UTF-8 in the message is kept
// as it is; bytes that are not valid UTF-8 are read as ISO 8859-2.
void Log(const char* sourceFile, int line, const char* function, int level, const char* format, ...)
    __attribute__((format(printf, 5, 6)));

// The two file writers, each given the record's UTF-8 message. Before the data folder is known they write nothing.
// While held, the records of log.txt and log.html are kept aside instead of starting the files, which another copy
// of the game may be writing: a copy that finds one running ends without touching them. Released, they are written
// as the files' start and later records follow them (keep), or they are dropped with every later record.
void HoldLogFiles();
void ReleaseLogFiles(bool keep);
void WriteLogText(const char* sourceFile, int line, const char* function, int level, const char* message);
void WriteLogHtml(const char* sourceFile, int line, const char* function, int level, const char* message);

// Creates the debug console on first use and records whether it should be shown.
void ShowConsole(bool show);

// While one lives on a thread, that thread's records are dropped: for work done ahead on a helper thread whose
// failures the thread that needs the result meets again and reports itself.
class QuietLogScope
{
public:
    QuietLogScope();
    ~QuietLogScope();
    QuietLogScope(const QuietLogScope&) = delete;
    QuietLogScope& operator=(const QuietLogScope&) = delete;
};

// While one lives on a thread, that thread's records are written even inside a QuietLogScope: for a record that is
// no failure of the quiet work (the first file of a format that a helper thread reads ahead).
class LoudLogScope
{
public:
    LoudLogScope();
    ~LoudLogScope();
    LoudLogScope(const LoudLogScope&) = delete;
    LoudLogScope& operator=(const LoudLogScope&) = delete;

private:
    int m_quietScopes;
};

} // namespace Nimbo

// Logs with the caller's file, line and function: NIMBO_LOG(Nimbo::LogWarning, "missing %s", name).
#define NIMBO_LOG(level, ...) ::Nimbo::Log(__FILE__, __LINE__, __func__, (level), __VA_ARGS__)
