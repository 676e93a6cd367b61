#include "engine/core/Log.h"

#include "engine/core/Console.h"
#include "engine/core/PathUtils.h"
#include "engine/core/TextUtils.h"
#include "platform/Clock.h"
#include "platform/Files.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <utf8.h>

namespace Nimbo {

namespace {

constexpr size_t kMessageBuffer = 2048;
constexpr char kHtmlTail[] = "</table></body></html>";
constexpr long kHtmlTailLength = sizeof kHtmlTail - 1;

constexpr char kHtmlHead[] =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\"><html><head><meta http-equiv=\"content-type\" "
    "content=\"text/html; charset=utf-8\"><title>Log</title><style type=\"text/css\">body { background-color: "
    "#161616; color: #FF8080; font-family: Consolas,\"Courier New\",monospace; } #kind-debug { color: #36FF36; } "
    "#kind-warning { color: #FFFF2D; } #kind-error { color: #FF4719; } #kind-info { color: #3399FF; } "
    "#message-debug { color: #80FF80; } #message-warning { color: #FFFF80; } #message-error { color: #FF704D; } "
    "#message-info { color: #8AC5FF; } #time { color: #80FF00; text-align: right; } #symbol { color: #C0C0C0; } "
    "#file { color: #80C0A0; } #function { color: #D0D030; } #line { color: #FFC070; text-align: right; } table { "
    "border-top-style: none; outline: 0 none; padding: 0; } tr { border-top-style: none; outline: 0 none; padding: "
    "0; } td { border-collapse: separate; border-spacing: 0; border-top-style: none; font-size: 10pt; line-height: "
    "10pt; outline: 0 none; padding: 0 0 0 0; white-space: pre; }</style></head><body><table>";

const char* LevelLetter(int level)
{
    static const char* const letters[] = {"D", "I", "W", "E"};
    return level >= 0 && level <= 3 ? letters[level] : " ";
}

const char* HtmlLevelOpening(int level)
{
    switch (level) {
    case 0:
        return "<td id=\"kind-debug\">D</td><td id=\"symbol\">:</td><td id=\"message-debug\">";
    case 1:
        return "<td id=\"kind-info\">I</td><td id=\"symbol\">:</td><td id=\"message-info\">";
    case 2:
        return "<td id=\"kind-warning\">W</td><td id=\"symbol\">:</td><td id=\"message-warning\">";
    case 3:
        return "<td id=\"kind-error\">E</td><td id=\"symbol\">:</td><td id=\"message-error\">";
    default:
        return "";
    }
}

// The text after the last "/" or "\" of a source path.
const char* SourceFileName(const char* path)
{
    if (!path)
        return "";
    const char* name = path;
    for (const char* p = path; *p; ++p) {
        if (*p == '/' || *p == '\\')
            name = p + 1;
    }
    return name;
}

struct Elapsed
{
    int minutes, seconds, hundredths;
};

Elapsed SplitElapsed(std::uint32_t ms)
{
    return {static_cast<int>(ms / 60000), static_cast<int>((ms / 1000) % 60), static_cast<int>((ms / 10) % 100)};
}

std::uint32_t NowMs()
{
    return static_cast<std::uint32_t>(Platform::SystemClock().MonotonicMs());
}

// One log file in the data folder. The first record written to a file in this process truncates it; the
// first-record state belongs to the file actually opened, so records from before the data folder was known never
// make a later record append to last run's file.
class LogFile
{
public:
    explicit LogFile(const char* name) : m_name(name) {}

    // Opens the file for one record and hands it to the writer with whether this record starts the file and the
    // time since it was started.
    template <class Write> void Record(const char* firstMode, const char* laterMode, Write write)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        std::string path = ResolvePath();
        if (path.empty() || m_dropping)
            return;
        if (m_holding) {
            // Kept aside until the process knows it is the copy that owns the data folder.
            const bool first = !m_held;
            if (first) {
                m_held = std::tmpfile();
                m_heldStart = NowMs();
                if (!m_held)
                    return;
            }
            write(m_held, first, SplitElapsed(NowMs() - m_heldStart));
            return;
        }
        auto started = m_started.find(path);
        bool first = started == m_started.end();
        std::FILE* file = Platform::OpenFile(path, first ? firstMode : laterMode);
        if (!file)
            return;
        std::uint32_t now = NowMs();
        if (first)
            started = m_started.emplace(path, now).first;
        write(file, first, SplitElapsed(now - started->second));
        std::fclose(file);
    }

    void Hold()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_holding = true;
    }

    // Writes what was held as the file's start (truncating it), or drops it.
    void Release(bool keep)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (!m_holding)
            return;
        m_holding = false;
        // A copy that gives way to another writes nothing into the files for the rest of its run.
        m_dropping = !keep;
        if (!m_held)
            return;
        const std::string path = ResolvePath();
        std::FILE* file = keep && !path.empty() ? Platform::OpenFile(path, "wb") : nullptr;
        if (file) {
            std::rewind(m_held);
            char buffer[4096];
            std::size_t got;
            while ((got = std::fread(buffer, 1, sizeof buffer, m_held)) > 0)
                std::fwrite(buffer, 1, got, file);
            std::fclose(file);
            m_started[path] = m_heldStart;
        }
        std::fclose(m_held);
        m_held = nullptr;
    }

private:
    std::string ResolvePath() const
    {
        std::string folder = WideToSystemPath(GetDataFolder());
        if (folder.empty())
            return {};
        for (char& c : folder) {
            if (c == '\\')
                c = '/';
        }
        if (folder.back() != '/')
            folder += '/';
        return folder + m_name;
    }

    const char* m_name;
    std::mutex m_lock;
    std::map<std::string, std::uint32_t> m_started; // file path -> tick of its first record
    bool m_holding = false;
    bool m_dropping = false;
    std::FILE* m_held = nullptr;
    std::uint32_t m_heldStart = 0;
};

// Never destroyed, so that records written by other objects' destructors at exit still find their writer.
LogFile& TextLog()
{
    static LogFile* file = new LogFile("log.txt");
    return *file;
}

LogFile& HtmlLog()
{
    static LogFile* file = new LogFile("log.html");
    return *file;
}

// Places the write position over the closing text of an HTML log. A file that does not end in it (cut short or
// changed by someone else) gets the new row at its end, so nothing already written is overwritten.
void SeekOverHtmlTail(std::FILE* file)
{
    char found[kHtmlTailLength];
    if (std::fseek(file, -kHtmlTailLength, SEEK_END) == 0 && std::fread(found, 1, sizeof found, file) == sizeof found &&
        std::memcmp(found, kHtmlTail, sizeof found) == 0) {
        std::fseek(file, -kHtmlTailLength, SEEK_END);
        return;
    }
    std::fseek(file, 0, SEEK_END);
}

// The length of the text without a multi-byte character that the length limit cut in half.
size_t CompleteUtf8Prefix(const std::string& text)
{
    size_t start = text.size();
    while (start > 0 && text.size() - start < 3 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80)
        --start;
    if (start == 0)
        return text.size();
    unsigned char lead = static_cast<unsigned char>(text[start - 1]);
    size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    return need > 1 && text.size() - (start - 1) < need ? start - 1 : text.size();
}

// Keeps valid UTF-8 as it is and reads every byte that is not part of a valid sequence as ISO 8859-2.
std::string MessageToUtf8(const std::string& message)
{
    std::string result;
    result.reserve(message.size());
    auto it = message.begin();
    while (it != message.end()) {
        auto invalid = utf8::find_invalid(it, message.end());
        result.append(it, invalid);
        if (invalid == message.end())
            break;
        char single[2] = {*invalid, '\0'};
        result += Latin2ToUtf8(single);
        it = invalid + 1;
    }
    return result;
}

} // namespace

void HoldLogFiles()
{
    TextLog().Hold();
    HtmlLog().Hold();
}

void ReleaseLogFiles(bool keep)
{
    TextLog().Release(keep);
    HtmlLog().Release(keep);
}

void WriteLogText(const char* sourceFile, int line, const char* function, int level, const char* message)
{
    TextLog().Record("wb", "ab", [&](std::FILE* file, bool first, Elapsed t) {
        if (first)
            std::fputs("\xEF\xBB\xBF", file);
        std::fprintf(file, "[%-35s][%4d][%-45s][%3d:%02d.%02d]:%s: %s\n", SourceFileName(sourceFile), line,
                     function ? function : "", t.minutes, t.seconds, t.hundredths, LevelLetter(level),
                     message ? message : "");
    });
}

void WriteLogHtml(const char* sourceFile, int line, const char* function, int level, const char* message)
{
    HtmlLog().Record("wb", "r+b", [&](std::FILE* file, bool first, Elapsed t) {
        if (first)
            std::fputs(kHtmlHead, file);
        else
            SeekOverHtmlTail(file);
        std::string row = "<tr><td id=\"symbol\">[</td><td id=\"file\">";
        row += EscapeXml(SourceFileName(sourceFile));
        row += "</td><td id=\"symbol\">][</td><td id=\"line\">" + std::to_string(line);
        row += "</td><td id=\"symbol\">][</td><td id=\"function\">";
        row += EscapeXml(function ? function : "");
        char time[160];
        std::snprintf(time, sizeof time,
                      "</td><td id=\"symbol\">][</td><td id=\"time\">%d<span id=\"symbol\">:</span>%02d<span "
                      "id=\"symbol\">.</span>%02d</td><td id=\"symbol\">]:</td>",
                      t.minutes, t.seconds, t.hundredths);
        row += time;
        row += HtmlLevelOpening(level);
        row += EscapeXml(message ? message : "");
        row += "</td></tr>";
        row += kHtmlTail;
        std::fwrite(row.data(), 1, row.size(), file);
    });
}

namespace {
thread_local int t_quietScopes = 0;
} // namespace

QuietLogScope::QuietLogScope()
{
    ++t_quietScopes;
}

QuietLogScope::~QuietLogScope()
{
    --t_quietScopes;
}

LoudLogScope::LoudLogScope() : m_quietScopes(t_quietScopes)
{
    t_quietScopes = 0;
}

LoudLogScope::~LoudLogScope()
{
    t_quietScopes = m_quietScopes;
}

void Log(const char* sourceFile, int line, const char* function, int level, const char* format, ...)
{
    if (t_quietScopes > 0)
        return;
    char buffer[kMessageBuffer] = "";
    int length = 0;
    if (format) {
        va_list args;
        va_start(args, format);
        length = std::vsnprintf(buffer, sizeof buffer, format, args);
        va_end(args);
    }
    std::string message(buffer, length < 0 ? 0 : std::min<size_t>(length, kMessageBuffer - 1));
    if (length >= static_cast<int>(kMessageBuffer))
        message.resize(CompleteUtf8Prefix(message));
    std::string utf8 = MessageToUtf8(message);
    WriteLogText(sourceFile, line, function, level, utf8.c_str());
    WriteLogHtml(sourceFile, line, function, level, utf8.c_str());
    if (std::shared_ptr<Console> console = Console::Instance())
        console->SendRecord(sourceFile, line, function, level, Utf8ToWide(utf8));
}

void ShowConsole(bool show)
{
    if (std::shared_ptr<Console> console = Console::Instance())
        console->SetVisible(show);
}

} // namespace Nimbo
