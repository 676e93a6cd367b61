/*
 * Fixes the exact bytes the logger writes to log.txt, log.html and the console. Both fixtures
 * install a fake clock and a fake console stream, which makes times and console text predictable.
 * The file tests set a temporary data folder, log, and read the files back; the console tests send
 * records straight to a Console. A data folder must be set before a record can reach the files,
 * and the fakes must be withdrawn before the fixture that owns them is destroyed.
 */
#include "engine/core/Log.h"

#include "engine/core/Console.h"
#include "engine/core/PathUtils.h"
#include "engine/core/TextUtils.h"
#include "platform/Clock.h"
#include "platform/ConsoleStream.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace Nimbo;

namespace {

const std::string kTail = "</table></body></html>";

// Binary mode keeps the byte order mark and line ends as written. A file that cannot be opened
// reads as an empty string.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const fs::path& path, const std::string& text)
{
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // the next log call.
    std::ofstream(path, std::ios::binary) << text;
}

// Text that is already as wide as the column comes back unchanged, not cut.
std::string Padded(const std::string& text, size_t width)
{
    return text + std::string(width > text.size() ? width - text.size() : 0, ' ');
}

// Nothing is escaped here, so callers pass function and message with their HTML entities in place.
// Empty levelCells stand for an unknown level.
std::string HtmlRow(const std::string& file, const std::string& line, const std::string& function,
                    const std::string& time, const std::string& levelCells, const std::string& message)
{
    // "61:01.23" splits into "61" and "01.23"; the seconds are then characters 0 and 1 of the
    // rest, and the hundredths 3 and 4.
    auto [minutes, rest] = std::pair{time.substr(0, time.find(':')), time.substr(time.find(':') + 1)};
    return "<tr><td id=\"symbol\">[</td><td id=\"file\">" + file + "</td><td id=\"symbol\">][</td><td id=\"line\">" +
           line + "</td><td id=\"symbol\">][</td><td id=\"function\">" + function +
           "</td><td id=\"symbol\">][</td><td id=\"time\">" + minutes + "<span id=\"symbol\">:</span>" +
           rest.substr(0, 2) + "<span id=\"symbol\">.</span>" + rest.substr(3, 2) + "</td><td id=\"symbol\">]:</td>" +
           levelCells + message + "</td></tr>";
}

class LogFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Process id and test name keep test processes that run at the same time out of each
        // other's folders.
        m_folder = fs::temp_directory_path() / ("nimbo_log_" + std::to_string(::getpid()) + "_" + info->name());
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        // An empty data folder keeps records out of the files until a test calls UseFolder.
        SetDataFolder(L"");
        Platform::SetSystemClock(&m_clock);
        Platform::SetSystemConsoleStream(&m_console);
    }

    void TearDown() override
    {
        // The folder setting is cleared before the folder is deleted, and the fakes are withdrawn
        // while they still exist.
        SetDataFolder(L"");
        Platform::SetSystemClock(nullptr);
        Platform::SetSystemConsoleStream(nullptr);
        fs::remove_all(m_folder);
    }

    void UseFolder(const fs::path& folder) { SetDataFolder(Utf8ToWide(folder.string())); }
    std::string Text() { return ReadFile(m_folder / "log.txt"); }
    std::string Html() { return ReadFile(m_folder / "log.html"); }
    // The message part of the last line of log.txt.
    std::string LastTextMessage()
    {
        std::string text = Text();
        // Without the final newline, rfind finds the one before the last record. With a single
        // record it finds none, and npos + 1 wraps to 0, the start of the text.
        text.pop_back();
        std::string line = text.substr(text.rfind('\n') + 1);
        // Five characters lead to the message: "]:", the level letter and ": ".
        return line.substr(line.find("]:") + 5);
    }

    fs::path m_folder;
    // A start other than zero shows that log times count from the first record, not from the
    // clock's own zero.
    Platform::FakeClock m_clock{5000};
    Platform::FakeConsoleStream m_console;
};

TEST_F(LogFilesTest, WritesBothFilesInTheirExactFormats)
{
    // Last run's files are replaced by the first record of this run.
    WriteFile(m_folder / "log.txt", "old run\n");
    WriteFile(m_folder / "log.html", "<html>old run</html>");
    UseFolder(m_folder);

    // The file column holds only the name after the last separator; this path uses backslashes,
    // the next one forward slashes.
    Log("C:\\work\\Game\\File.cpp", 42, "Load", LogInfo, "hello %d", 5);
    // The closing tags are there after each record, so the page is complete between writes.
    EXPECT_EQ(Html().substr(Html().size() - kTail.size()), kTail);
    // 61234 ms is 1:01.23, with the last 4 ms dropped; the 10 ms added later make 61244 ms, or
    // 1:01.24.
    m_clock.AdvanceMs(61234);
    Log("engine/core/Deep.cpp", 7, "Update<a&b>", LogWarning, "x < y & \"q\"");
    EXPECT_EQ(Html().substr(Html().size() - kTail.size()), kTail);
    m_clock.AdvanceMs(10);
    // 7 is not a known level: the text file shows a space for the letter, and the HTML row has no
    // level cells.
    Log("Plain.cpp", 12345, "F", 7, "odd level");
    // One more hour gives 61:01.24, as minutes do not roll over into hours.
    m_clock.AdvanceMs(3600000);
    Log("a/b/Err.cpp", 1, "Fail", LogError, "bad");
    Log("Dbg.cpp", 2, "Trace", LogDebug, "dbg");

    std::string expectedText = "\xEF\xBB\xBF";
    expectedText += "[" + Padded("File.cpp", 35) + "][  42][" + Padded("Load", 45) + "][  0:00.00]:I: hello 5\n";
    expectedText +=
        "[" + Padded("Deep.cpp", 35) + "][   7][" + Padded("Update<a&b>", 45) + "][  1:01.23]:W: x < y & \"q\"\n";
    expectedText += "[" + Padded("Plain.cpp", 35) + "][12345][" + Padded("F", 45) + "][  1:01.24]: : odd level\n";
    expectedText += "[" + Padded("Err.cpp", 35) + "][   1][" + Padded("Fail", 45) + "][ 61:01.24]:E: bad\n";
    expectedText += "[" + Padded("Dbg.cpp", 35) + "][   2][" + Padded("Trace", 45) + "][ 61:01.24]:D: dbg\n";
    EXPECT_EQ(Text(), expectedText);

    const std::string head =
        "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\"><html><head><meta "
        "http-equiv=\"content-type\" "
        "content=\"text/html; charset=utf-8\"><title>Log</title><style type=\"text/css\">body { background-color: "
        "#161616; color: #FF8080; font-family: Consolas,\"Courier New\",monospace; } #kind-debug { color: #36FF36; "
        "} #kind-warning { color: #FFFF2D; } #kind-error { color: #FF4719; } #kind-info { color: #3399FF; } "
        "#message-debug { color: #80FF80; } #message-warning { color: #FFFF80; } #message-error { color: #FF704D; "
        "} #message-info { color: #8AC5FF; } #time { color: #80FF00; text-align: right; } #symbol { color: "
        "#C0C0C0; } #file { color: #80C0A0; } #function { color: #D0D030; } #line { color: #FFC070; text-align: "
        "right; } table { border-top-style: none; outline: 0 none; padding: 0; } tr { border-top-style: none; "
        "outline: 0 none; padding: 0; } td { border-collapse: separate; border-spacing: 0; border-top-style: none; "
        "font-size: 10pt; line-height: 10pt; outline: 0 none; padding: 0 0 0 0; white-space: pre; "
        "}</style></head><body><table>";
    // Stops the test here if the literal above was altered in length, before the long comparison
    // below.
    ASSERT_EQ(head.size(), 1042u);
    const std::string info = "<td id=\"kind-info\">I</td><td id=\"symbol\">:</td><td id=\"message-info\">";
    const std::string warning = "<td id=\"kind-warning\">W</td><td id=\"symbol\">:</td><td id=\"message-warning\">";
    const std::string error = "<td id=\"kind-error\">E</td><td id=\"symbol\">:</td><td id=\"message-error\">";
    const std::string debug = "<td id=\"kind-debug\">D</td><td id=\"symbol\">:</td><td id=\"message-debug\">";
    std::string expectedHtml = head;
    expectedHtml += HtmlRow("File.cpp", "42", "Load", "0:00.00", info, "hello 5");
    expectedHtml +=
        HtmlRow("Deep.cpp", "7", "Update&lt;a&amp;b&gt;", "1:01.23", warning, "x &lt; y &amp; &quot;q&quot;");
    expectedHtml += HtmlRow("Plain.cpp", "12345", "F", "1:01.24", "", "odd level");
    expectedHtml += HtmlRow("Err.cpp", "1", "Fail", "61:01.24", error, "bad");
    expectedHtml += HtmlRow("Dbg.cpp", "2", "Trace", "61:01.24", debug, "dbg");
    // The closing text appears once, after the last row, so each new row has to take the place of
    // the earlier closing text.
    expectedHtml += kTail;
    EXPECT_EQ(Html(), expectedHtml);
}

TEST_F(LogFilesTest, RecordsBeforeTheDataFolderReachOnlyTheConsole)
{
    WriteFile(m_folder / "log.txt", "old run\n");
    // SetUp left the data folder empty, so this record has no file to go to.
    Log("Early.cpp", 1, "Start", LogInfo, "before the folder");
    EXPECT_EQ(Text(), "old run\n");
    EXPECT_FALSE(fs::exists(m_folder / "log.html"));
    EXPECT_NE(m_console.written.find("before the folder"), std::string::npos);

    // The later first record still replaces last run's file, and its time starts at that record.
    m_clock.AdvanceMs(90000);
    UseFolder(m_folder);
    Log("Later.cpp", 2, "Run", LogInfo, "after");
    EXPECT_EQ(Text(),
              "\xEF\xBB\xBF[" + Padded("Later.cpp", 35) + "][   2][" + Padded("Run", 45) + "][  0:00.00]:I: after\n");
    EXPECT_EQ(Html().find("<!DOCTYPE"), 0u);
}

TEST_F(LogFilesTest, EachDataFolderGetsItsOwnFirstRecord)
{
    fs::path other = m_folder / "other";
    fs::create_directories(other);
    UseFolder(m_folder);
    Log("A.cpp", 1, "F", LogInfo, "one");
    UseFolder(other);
    // The clock moves after the folder is set but before its first record, which still shows
    // 0:00.00: time starts at the record, not at UseFolder.
    m_clock.AdvanceMs(2000);
    Log("A.cpp", 2, "F", LogInfo, "two");
    // Going back continues the first folder's files and its own clock start, hence 0:02.00 for the
    // third record.
    UseFolder(m_folder);
    Log("A.cpp", 3, "F", LogInfo, "three");

    EXPECT_EQ(ReadFile(other / "log.txt").substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_NE(ReadFile(other / "log.txt").find("[  0:00.00]:I: two"), std::string::npos);
    std::string first = Text();
    EXPECT_NE(first.find("[  0:00.00]:I: one\n"), std::string::npos);
    EXPECT_NE(first.find("[  0:02.00]:I: three\n"), std::string::npos);
    // First and last match coincide, so the return did not write a second head.
    EXPECT_EQ(Html().find("<!DOCTYPE"), Html().rfind("<!DOCTYPE"));
}

TEST_F(LogFilesTest, HtmlFileThatLostItsClosingTextKeepsEveryByte)
{
    UseFolder(m_folder);
    Log("A.cpp", 1, "F", LogInfo, "one");
    std::string written = Html();
    // Dropping 5 of the 22 closing characters leaves "</table></body></". A writer that blindly
    // overwrote the last 22 bytes would now destroy part of the row before it.
    std::string damaged = written.substr(0, written.size() - 5);
    WriteFile(m_folder / "log.html", damaged);
    Log("A.cpp", 2, "F", LogInfo, "two");
    std::string html = Html();
    EXPECT_EQ(html.substr(0, damaged.size()), damaged);
    EXPECT_EQ(html.substr(html.size() - kTail.size()), kTail);
    EXPECT_NE(html.find(">two</td>"), std::string::npos);
}

TEST_F(LogFilesTest, MessagesKeepUtf8AndReadOtherBytesAsLatin2)
{
    UseFolder(m_folder);
    struct Case
    {
        const char* message;
        const char* expected;
    } cases[] = {
        {"plain", "plain"},
        {"\xE6", "\xC4\x87"},                                     // Latin-2 c acute
        {"\xB1\xA3", "\xC4\x85\xC5\x81"},                         // a ogonek, L stroke
        {"caf\xC3\xA9 \xE2\x9C\x93", "caf\xC3\xA9 \xE2\x9C\x93"}, // valid UTF-8 passes unchanged
        {"\xC3\xA9 and \xE6", "\xC3\xA9 and \xC4\x87"},           // mixed
        {"cut \xE2\x9C", "cut \xC3\xA2\xC2\x9C"},                 // half a character is not UTF-8
    };
    // The decision is made per sequence, not per message: in the mixed case the valid pair stays
    // and only the stray byte is converted. In the cut case E2 and 9C are each converted alone.
    for (const Case& c : cases) {
        Log("A.cpp", 1, "F", LogInfo, "%s", c.message);
        EXPECT_EQ(LastTextMessage(), c.expected) << c.message;
    }
    // The console receives the converted text as well, not the raw byte.
    EXPECT_NE(m_console.written.find("\xC4\x87"), std::string::npos);
}

TEST_F(LogFilesTest, LongMessagesAreCutWithoutHalfCharacters)
{
    UseFolder(m_folder);
    // The message limit is 2047 bytes, so 953 of these 3000 are dropped.
    Log("A.cpp", 1, "F", LogInfo, "%s", std::string(3000, 'a').c_str());
    EXPECT_EQ(LastTextMessage(), std::string(2047, 'a'));
    // 2046 bytes plus a two-byte character make 2048, one too many. The character goes as a whole,
    // and the "tc" after it goes too.
    Log("A.cpp", 1, "F", LogInfo, "%s%s", std::string(2046, 'b').c_str(), "\xC3\xA9tc");
    EXPECT_EQ(LastTextMessage(), std::string(2046, 'b'));
    // A null format still writes a record, with an empty message.
    Log("A.cpp", 1, "F", LogInfo, nullptr);
    EXPECT_EQ(LastTextMessage(), "");
}

class ConsoleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Platform::SetSystemClock(&m_clock);
        Platform::SetSystemConsoleStream(&m_stream);
    }
    void TearDown() override
    {
        Platform::SetSystemClock(nullptr);
        Platform::SetSystemConsoleStream(nullptr);
    }

    Platform::FakeClock m_clock{777};
    Platform::FakeConsoleStream m_stream;
};

TEST_F(ConsoleTest, WritesOneLinePerRecordWithItsOwnElapsedTime)
{
    std::shared_ptr<Console> console = Console::Start();
    ASSERT_TRUE(console);
    // File, line and function are passed but do not appear in the console line.
    console->SendRecord("A.cpp", 1, "F", LogError, L"boom");
    m_clock.AdvanceMs(61234);
    console->SendRecord("A.cpp", 1, "F", 9, L"odd");
    // Control characters, here 1B and 9B, become "?", so a message cannot send terminal commands.
    // The literal is split because the "1" would otherwise be read as part of the hex escape.
    console->SendRecord("A.cpp", 1, "F", LogInfo,
                        L"esc\x1b[2J \x009b"
                        L"1m and \x0107");
    EXPECT_EQ(m_stream.written, "[  0:00.00]:E: boom\n"
                                "[  1:01.23]: : odd\n"
                                "[  1:01.23]:I: esc?[2J ?1m and \xC4\x87\n");
}

TEST_F(ConsoleTest, ColoursEachPieceOnATerminal)
{
    m_stream.terminal = true;
    std::shared_ptr<Console> console = Console::Start();
    ASSERT_TRUE(console);
    console->SendRecord("A.cpp", 1, "F", LogWarning, L"careful");
    // These match the HTML colours: #C0C0C0 is 192;192;192 and #80FF00 is 128;255;0. The level
    // letter and message likewise use #FFFF2D and #FFFF80. Each piece sets its own colour, and one
    // reset ends the line.
    const std::string symbol = "\x1b[38;2;192;192;192m", digits = "\x1b[38;2;128;255;0m";
    EXPECT_EQ(m_stream.written, symbol + "[" + digits + "  0" + symbol + ":" + digits + "00" + symbol + "." + digits +
                                    "00" + symbol + "]:" + "\x1b[38;2;255;255;45mW" + symbol + ": " +
                                    "\x1b[38;2;255;255;128mcareful\x1b[0m\n");
}

TEST_F(ConsoleTest, RecordsFromManyThreadsArriveWhole)
{
    std::shared_ptr<Console> console = Console::Start();
    ASSERT_TRUE(console);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&console, t] {
            for (int i = 0; i < 50; ++i)
                console->SendRecord("T.cpp", i, "Run", LogDebug,
                                    L"thread " + std::to_wstring(t) + L" record " + std::to_wstring(i));
        });
    }
    for (auto& thread : threads)
        thread.join();
    std::istringstream lines(m_stream.written);
    std::string line;
    int count = 0;
    const std::string start = "[  0:00.00]:D: thread ";
    while (std::getline(lines, line)) {
        // A whole line is the fixed start, one thread digit from 0 to 3, the 8 characters " record
        // ", then at least one digit and nothing else. Two mixed records would break this pattern;
        // the order of lines is left open.
        bool whole = line.compare(0, start.size(), start) == 0 && line.size() > start.size() + 9 &&
                     line[start.size()] >= '0' && line[start.size()] <= '3' &&
                     line.compare(start.size() + 1, 8, " record ") == 0 &&
                     line.find_first_not_of("0123456789", start.size() + 9) == std::string::npos;
        EXPECT_TRUE(whole) << line;
        ++count;
    }
    // Four threads with 50 records each.
    EXPECT_EQ(count, 200);
}

} // namespace
