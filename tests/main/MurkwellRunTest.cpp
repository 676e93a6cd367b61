// Starts the real executable the way a player would: from another folder, with game.ini beside it.

#include "tests/engine/core/PakTestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {
class MurkwellRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const fs::path built = fs::path(NIMBO_BINARY_DIR) / "murkwell";
        ASSERT_TRUE(fs::exists(built)) << built << " has not been built";
        char pattern[] = "/tmp/murkwellrun-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_root = pattern;
        fs::create_directories(m_root / "game");
        fs::create_directories(m_root / "elsewhere");
        fs::create_directories(m_root / "run");
        fs::permissions(m_root / "run", fs::perms::owner_all);
        fs::copy_file(built, m_root / "game" / "murkwell");
        // The game's data as the build lays it out beside the executable.
        for (const char* folder : {"properties", "fonts", "images", "particles", "music"})
            fs::copy(fs::path(NIMBO_BINARY_DIR) / folder, m_root / "game" / folder, fs::copy_options::recursive);
        fs::permissions(m_root / "game" / "murkwell", fs::perms::owner_all);
    }
    void TearDown() override { fs::remove_all(m_root); }

    void WriteIni(const std::string& bytes) { std::ofstream(m_root / "game" / "game.ini", std::ios::binary) << bytes; }

    // Starts the game from another folder on the test's display; standard error goes to a file. With a wrapper,
    // the wrapper is started with the game's path as its last argument.
    pid_t Start(const std::vector<std::string>& arguments = {}, const std::vector<std::string>& wrapper = {},
                int errorsTo = -1)
    {
        std::vector<std::string> env = {"HOME=" + (m_root / "home").string(), "SDL_AUDIODRIVER=dummy",
                                        "XDG_RUNTIME_DIR=" + (m_root / "run").string(), "PATH=/usr/bin:/bin",
                                        // In the sanitizer build the video drivers SDL loads and unloads leave
                                        // leaks without a name to tell them from ours; the engine's own leaks
                                        // are checked by the tests that run inside the test program.
                                        "ASAN_OPTIONS=detect_leaks=0"};
        // The display's cookie with it: without one, a display that asks for it refuses the game.
        for (const char* name : {"DISPLAY", "XAUTHORITY"})
            if (const char* value = getenv(name))
                env.push_back(std::string(name) + "=" + value);
        std::vector<std::string> args = wrapper;
        args.push_back((m_root / "game" / "murkwell").string());
        args.insert(args.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv = Pointers(args), envp = Pointers(env);

        const std::string errors = (m_root / "stderr.txt").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (errorsTo >= 0)
            posix_spawn_file_actions_adddup2(&actions, errorsTo, 2);
        else
            posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        const std::string elsewhere = (m_root / "elsewhere").string();
        posix_spawn_file_actions_addchdir_np(&actions, elsewhere.c_str());
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        return spawned == 0 ? pid : -1;
    }

    // The exit code once the game has ended; standard error is kept in m_errors.
    int Finish(pid_t pid)
    {
        if (pid <= 0)
            return -1000;
        int status = 0;
        waitpid(pid, &status, 0);
        std::ifstream in(m_root / "stderr.txt");
        m_errors.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -2000;
    }

    std::string Settings() const
    {
        std::ifstream in(DataFolder() / "globalcfg.xml");
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // A running game ends cleanly when asked to terminate, as when its window is closed. It is asked only once
    // its settings show that it runs, so the test sees both marks.
    int RunUntilStarted(const std::vector<std::string>& arguments = {}, int signal = SIGTERM, int errorsTo = -1,
                        const std::vector<std::string>& wrapper = {})
    {
        const pid_t pid = Start(arguments, wrapper, errorsTo);
        bool running = false;
        for (int i = 0; i < 400 && !running && pid > 0; ++i) {
            running = Settings().find(kInProgress1) != std::string::npos;
            if (!running && waitpid(pid, nullptr, WNOHANG) == pid)
                return Finish(-1);
            if (!running)
                usleep(25 * 1000);
        }
        if (pid > 0)
            kill(pid, signal);
        const int code = Finish(pid);
        return running ? code : -3000;
    }

    static constexpr const char* kInProgress1 = "<first>1.InProgress</first>\n\t\t\t<second>1</second>";

    std::string LogText() const
    {
        std::ifstream in(DataFolder() / "log.txt");
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    fs::path DataFolder() const { return m_root / "home" / ".local" / "share" / "Tessmark" / "Murkwell"; }

    // The strings as the null-ended list of pointers that posix_spawn takes.
    static std::vector<char*> Pointers(std::vector<std::string>& strings)
    {
        std::vector<char*> pointers;
        for (auto& text : strings)
            pointers.push_back(&text[0]);
        pointers.push_back(nullptr);
        return pointers;
    }

    // Runs a program to its end with the given environment; its exit code, or -1.
    static int Run(std::vector<std::string> args, std::vector<std::string> env)
    {
        std::vector<char*> argv = Pointers(args), envp = Pointers(env);
        pid_t pid = 0;
        if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0)
            return -1;
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // An Xvfb of the test's own, where no other test's window takes the game's focus (an inactive game stands
    // still); the server goes with the object.
    struct OwnDisplay
    {
        pid_t server = 0;
        std::string display;
        OwnDisplay()
        {
            // Xvfb names its display on the pipe once it takes connections.
            int ready[2] = {-1, -1};
            if (pipe(ready) != 0)
                return;
            std::vector<std::string> args = {"/usr/bin/Xvfb", "-displayfd", std::to_string(ready[1]),
                                             "-screen",       "0",          "1024x768x24",
                                             "-nolisten",     "tcp"};
            std::vector<char*> argv = Pointers(args);
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
            if (posix_spawn(&server, argv[0], &actions, nullptr, argv.data(), environ) != 0)
                server = 0;
            posix_spawn_file_actions_destroy(&actions);
            close(ready[1]);
            char c = 0;
            while (server > 0 && read(ready[0], &c, 1) == 1 && c != '\n')
                display += c;
            close(ready[0]);
        }
        ~OwnDisplay() { Stop(); }
        void Stop()
        {
            if (server > 0) {
                kill(server, SIGKILL);
                waitpid(server, nullptr, 0);
            }
            server = 0;
        }
    };

    // Start, on the given display.
    pid_t StartOn(const OwnDisplay& own, const std::vector<std::string>& arguments = {},
                  const std::vector<std::string>& wrapper = {})
    {
        const char* outer = getenv("DISPLAY");
        const std::string kept = outer ? outer : "";
        setenv("DISPLAY", (":" + own.display).c_str(), 1);
        const pid_t game = Start(arguments, wrapper);
        if (outer)
            setenv("DISPLAY", kept.c_str(), 1);
        else
            unsetenv("DISPLAY");
        return game;
    }

    // Waits for the game's main menu and then runs the action, which is to end the game, and waits for its end. A game
    // that never gets there or hangs is ended after a long while, and fails. Returns Finish's exit code.
    int AtTheMenu(pid_t game, const std::function<void()>& action)
    {
        // Whether the game has ended, leaving its status for Finish.
        const auto ended = [game] {
            siginfo_t info{};
            return waitid(P_PID, id_t(game), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == game;
        };
        const auto waitFor = [](const std::function<bool()>& done) {
            for (int i = 0; i < 4800; ++i) {
                if (done())
                    return true;
                usleep(25 * 1000);
            }
            return false;
        };
        const bool menu =
            waitFor([&] { return ended() || LogText().find("id=ID_MAIN;action=enter") != std::string::npos; }) &&
            !ended();
        EXPECT_TRUE(menu) << LogText();
        if (menu)
            action();
        const bool over = waitFor(ended);
        if (!over)
            kill(game, SIGKILL);
        EXPECT_TRUE(over) << "the game hung";
        return Finish(game);
    }

    // Starts the game with a player's profile on an Xvfb of the test's own and, once the main menu is up, hands the
    // server's process and display number to end. The game must then end by itself with exit code 1 (one that hangs
    // is ended after a long while and fails) and keep the player's profile and the settings as a quit keeps them.
    // Returns the game's log; its standard error is in m_errors.
    std::string EndOnOwnDisplay(const std::function<void(pid_t server, const std::string& display)>& end)
    {
        WriteIni("Murkwell");
        fs::create_directories(DataFolder());
        fs::copy_file(fs::path(NIMBO_FIXTURES_DIR) / "config" / "Profile_v5.xml", DataFolder() / "Profile_01.xml");

        OwnDisplay own;
        if (own.display.empty()) {
            ADD_FAILURE() << "Xvfb named no display";
            return {};
        }
        const pid_t server = own.server;
        const std::string display = own.display;
        const auto stopServer = [&own] { own.Stop(); };
        const pid_t game = StartOn(own);
        if (game <= 0) {
            stopServer();
            ADD_FAILURE() << "the game did not start";
            return {};
        }

        EXPECT_EQ(AtTheMenu(game, [&] { end(server, display); }), 1) << m_errors;
        stopServer();

        std::ifstream in(DataFolder() / "Profile_01.xml");
        const std::string profile((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (const char* entry :
             {"<first>1.Name</first>\n\t\t\t<second>Zoë &amp; Kit</second>", "<first>1.PlayingTime</first>"})
            EXPECT_NE(profile.find(entry), std::string::npos) << entry << "\n" << profile;
        EXPECT_NE(Settings().find("<first>1.InProgress</first>\n\t\t\t<second>0</second>"), std::string::npos)
            << Settings();
        return LogText();
    }

    fs::path m_root;
    std::string m_errors;
};

unsigned Mode(const fs::path& path)
{
    struct stat info
    {
    };
    return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

const char kCorrupted[] = "Game data files were corrupted. Please reinstall the game.";
} // namespace

TEST_F(MurkwellRun, GameIniVariants)
{
    const struct
    {
        const char* ini; // null: no file at all
        int exitCode;
    } cases[] = {
        {"Murkwell", 0},
        {"Murkwell\r\n", 0},
        {"Murkwell\nsecond line\n", 0},
        {"  Murkwell\t\r\n", 0},
        {"\xEF\xBB\xBFMurkwell", 0},
        {"\xEF\xBB\xBFMurkwell\r\n", 0},
        {"murkwell", 1},
        {"", 1},
        {"\r\nMurkwell", 1},
        {nullptr, 1},
    };
    for (const auto& c : cases) {
        fs::remove(m_root / "game" / "game.ini");
        if (c.ini)
            WriteIni(c.ini);
        const std::string label = c.ini ? c.ini : "(no game.ini)";
        fs::remove_all(m_root / "home");
        EXPECT_EQ(c.exitCode == 0 ? RunUntilStarted() : Finish(Start()), c.exitCode) << label << "\n" << m_errors;
        EXPECT_EQ(m_errors.find(kCorrupted) != std::string::npos, c.exitCode == 1) << label << "\n" << m_errors;
    }
}

// Where the data folder should be stands something in which no file can be made: the game names the folder and
// why in its first log line (on standard error, as no log file can be written there) and runs on, keeping nothing.
TEST_F(MurkwellRun, ADataFolderThatCannotBeUsedIsNamed)
{
    WriteIni("Murkwell");
    struct Case
    {
        const char* name;
        std::function<void(const fs::path&)> make;
        const char* reason;
    };
    const Case cases[] = {
        {"a file", [](const fs::path& at) { std::ofstream(at) << "not a folder"; }, "not a folder"},
        {"a link to nowhere", [](const fs::path& at) { fs::create_symlink("/nonexistent/murkwell", at); },
         "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(m_root / "home");
        fs::create_directories(DataFolder().parent_path());
        c.make(DataFolder());
        const std::string line = "The data folder " + DataFolder().string() + " cannot be used (" + c.reason +
                                 "): settings and progress will not be kept";
        const pid_t game = Start();
        ASSERT_GT(game, 0);
        const auto running = [game] {
            siginfo_t info{};
            return waitid(P_PID, id_t(game), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
        };
        bool said = false;
        for (int i = 0; i < 2400 && !said && running(); ++i) {
            std::ifstream in(m_root / "stderr.txt");
            said = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()).find(line) !=
                   std::string::npos;
            if (!said)
                usleep(25 * 1000);
        }
        kill(game, SIGTERM);
        Finish(game);
        EXPECT_TRUE(said) << m_errors;
        EXPECT_FALSE(fs::is_directory(DataFolder()));
    }
}

TEST_F(MurkwellRun, CleanRunLeavesPrivateSettingsWithTheDefaults)
{
    WriteIni("Murkwell\r\n");
    ASSERT_EQ(RunUntilStarted({"-null_renderer", "-lang=de"}), 0) << m_errors;
    EXPECT_EQ(Mode(DataFolder()), 0700u);
    EXPECT_EQ(Mode(DataFolder().parent_path()), 0700u);
    const std::string settings = Settings();
    for (const char* entry :
         {"<first>1.MasterVolume</first>\n\t\t\t<second>100</second>",
          "<first>1.MusicVolume</first>\n\t\t\t<second>70</second>",
          "<first>1.SfxVolume</first>\n\t\t\t<second>70</second>", "<first>1.Muted</first>\n\t\t\t<second>0</second>",
          "<first>1.CustomCursors</first>\n\t\t\t<second>1</second>",
          "<first>1.InProgress</first>\n\t\t\t<second>0</second>"})
        EXPECT_NE(settings.find(entry), std::string::npos) << entry << "\n" << settings;
    // The back end the game draws with is in the log, which a player's report comes from.
    EXPECT_NE(LogText().find("renderer: null"), std::string::npos) << LogText();
    // Nothing is written beside the game or in the folder it was started from.
    EXPECT_FALSE(fs::exists(m_root / "game" / "globalcfg.xml"));
    EXPECT_TRUE(fs::is_empty(m_root / "elsewhere"));
}

// The game on a display of its own that is not 4:3: after it has drawn for a while the screen is read back, then
// the window is closed.
// A game started from a terminal: the terminal closed (a hang-up), or its standard error read by a program that
// has ended (a pager quit early), or a file-size limit its log outgrows. Each way it ends through its shutdown, with
// its settings written.
TEST_F(MurkwellRun, AHangupOrAClosedErrorPipeEndsTheGameInOrder)
{
    WriteIni("Murkwell\n");
    EXPECT_EQ(RunUntilStarted({"-null_renderer"}, SIGHUP), 0) << m_errors;
    EXPECT_NE(Settings().find("<first>1.InProgress</first>\n\t\t\t<second>0</second>"), std::string::npos);

    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    EXPECT_EQ(RunUntilStarted({"-null_renderer"}, SIGTERM, ends[1]), 0);
    close(ends[1]);
    EXPECT_NE(Settings().find("<first>1.InProgress</first>\n\t\t\t<second>0</second>"), std::string::npos);

    // Started with a file-size limit that its log outgrows (the settings stay below it): the log stops there.
    EXPECT_EQ(RunUntilStarted({"-null_renderer"}, SIGTERM, -1, {"/usr/bin/prlimit", "--fsize=4096"}), 0) << m_errors;
    EXPECT_NE(Settings().find("<first>1.InProgress</first>\n\t\t\t<second>0</second>"), std::string::npos);
    EXPECT_LE(fs::file_size(DataFolder() / "log.txt"), 4096u);
}

// A second copy started while one runs (a double click on the game's icon, a switch it does not know) asks the
// first to come forward and ends; the log files it found are the running copy's and stay as they are.
TEST_F(MurkwellRun, ASecondCopyLeavesTheRunningCopysLogAlone)
{
    WriteIni("Murkwell\n");
    const pid_t first = Start({"-null_renderer"});
    bool running = false;
    for (int i = 0; i < 400 && !running && first > 0; ++i) {
        running = Settings().find(kInProgress1) != std::string::npos;
        if (!running)
            usleep(25 * 1000);
    }
    ASSERT_TRUE(running);
    const std::string before = LogText();
    ASSERT_FALSE(before.empty());
    const pid_t second = Start({"-null_renderer", "-lang=../x"});
    int status = -1;
    ASSERT_EQ(waitpid(second, &status, 0), second);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const std::string after = LogText();
    EXPECT_EQ(after.compare(0, before.size(), before), 0) << after;
    EXPECT_EQ(after.find("../x"), std::string::npos) << after;
    kill(first, SIGTERM);
    EXPECT_EQ(Finish(first), 0) << m_errors;
}

TEST_F(MurkwellRun, FramesShowTheClearedScreenAndTheOverlay)
{
    if (!fs::exists("/usr/bin/xvfb-run") || !fs::exists("/usr/bin/import"))
        GTEST_SKIP() << "xvfb-run and ImageMagick's import are needed";
    WriteIni("Murkwell");
    // Without their layouts the intro ends at once and the main menu and its first question (a new profile) show
    // nothing, and the screen stays clear for the overlay and the cursor.
    for (const char* layout : {"MenuIntro.xml", "MenuMain.xml", "MenuCreateProfileDialog.xml"})
        fs::remove(m_root / "game" / "properties" / "menu" / layout);
    // The default back end and Direct3D 8, which "-dx8" asks for (without it the null renderer would draw nothing).
    for (const std::vector<std::string>& extra : {std::vector<std::string>{}, std::vector<std::string>{"-dx8"}}) {
        SCOPED_TRACE(extra.empty() ? "default" : extra[0]);
        const fs::path shot = m_root / "shot.rgb";
        // The previous run's log is removed first, so that only this run's lines are waited for.
        const std::string script = "log=\"$HOME/.local/share/Tessmark/Murkwell/log.txt\"\n"
                                   "rm -f \"$log\"\n"
                                   "\"$@\" & pid=$!\n"
                                   "i=0\n"
                                   // The game cursor is set once the first background load, which brings the
                                   // game's and the main menu's groups, has ended.
                                   "while [ $i -lt 600 ] && kill -0 $pid 2>/dev/null; do\n"
                                   "  if [ -f \"$log\" ] && [ \"$(grep -c 'Loading screen closed' \"$log\")\" -ge 1 ]; "
                                   "then break; fi\n"
                                   "  sleep 0.05; i=$((i+1))\n"
                                   "done\n"
                                   "sleep 1.5\n"
                                   "/usr/bin/import -window root -depth 8 'RGB:" +
                                   shot.string() +
                                   "'\n"
                                   "kill -TERM $pid\n"
                                   "wait $pid\n";
        std::vector<std::string> args{"-show_fps"};
        args.insert(args.end(), extra.begin(), extra.end());
        const pid_t pid =
            Start(args, {"/usr/bin/xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", "/bin/sh", "-c", script, "shot"});
        ASSERT_EQ(Finish(pid), 0) << m_errors;
        EXPECT_NE(Settings().find("<first>1.InProgress</first>\n\t\t\t<second>0</second>"), std::string::npos);

        // Raw 8-bit RGB, rows top to bottom, as ImageMagick wrote it.
        std::ifstream in(shot, std::ios::binary);
        const std::string pixels((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_EQ(pixels.size(), 1280u * 1024u * 3u) << "no screenshot\n" << m_errors;
        const auto at = [&](int x, int y) {
            const std::size_t i = (std::size_t(y) * 1280 + std::size_t(x)) * 3;
            return std::uint32_t(std::uint8_t(pixels[i])) << 16 | std::uint32_t(std::uint8_t(pixels[i + 1])) << 8 |
                   std::uint32_t(std::uint8_t(pixels[i + 2]));
        };
        // The overlay's white text stands at the top left; the game cursor, one cel of its strip, stands at the
        // pointer; everything else is the cleared frame and the bars above and below the 4:3 picture.
        int white = 0;
        for (int y = 10; y < 100; ++y)
            for (int x = 20; x < 260; ++x)
                white += at(x, y) == 0xFFFFFFu;
        EXPECT_GT(white, 50);
        int left = 1280, right = -1, top = 1024, bottom = -1;
        for (int y = 0; y < 1024; ++y)
            for (int x = 300; x < 1280; ++x)
                if (at(x, y) != 0u) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        ASSERT_GE(right, left) << "no cursor";
        // A 32-pixel cel scaled by 1.25 to the window.
        EXPECT_LE(right - left, 40) << left << ".." << right;
        EXPECT_LE(bottom - top, 40) << top << ".." << bottom;
        for (int x = 0; x < 1280; x += 5) {
            ASSERT_EQ(at(x, 1023), 0u) << x;
            ASSERT_EQ(at(x, 1000), 0u) << x;
        }
    }
}

// The game cursor is drawn in software after the frame has been scaled into the window; on displays of several
// sizes (full screen, so the frame is scaled and letterboxed to each), the pointer is moved and the screen read
// back: the cursor's arrow starts at the pointer.
TEST_F(MurkwellRun, TheGameCursorSitsUnderThePointerAtEveryWindowSize)
{
    if (!fs::exists("/usr/bin/xvfb-run") || !fs::exists("/usr/bin/import") || !fs::exists("/usr/bin/python3"))
        GTEST_SKIP() << "xvfb-run, ImageMagick's import and python3 are needed";
    WriteIni("Murkwell");
    // The intro, the main menu and its first question (a new profile) show nothing: only the cursor is drawn.
    for (const char* layout : {"MenuIntro.xml", "MenuMain.xml", "MenuCreateProfileDialog.xml"})
        fs::remove(m_root / "game" / "properties" / "menu" / layout);
    // Moves the X pointer through libX11 itself (no tool for it is installed).
    std::ofstream(m_root / "warp.py") << "import ctypes, sys\n"
                                         "x = ctypes.CDLL('libX11.so.6')\n"
                                         "x.XOpenDisplay.restype = ctypes.c_void_p\n"
                                         "x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]\n"
                                         "x.XDefaultRootWindow.restype = ctypes.c_ulong\n"
                                         "x.XWarpPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong]"
                                         " + [ctypes.c_int] * 2 + [ctypes.c_uint] * 2 + [ctypes.c_int] * 2\n"
                                         "x.XFlush.argtypes = [ctypes.c_void_p]\n"
                                         "x.XCloseDisplay.argtypes = [ctypes.c_void_p]\n"
                                         "d = x.XOpenDisplay(None)\n"
                                         "x.XWarpPointer(d, 0, x.XDefaultRootWindow(d), 0, 0, 0, 0, "
                                         "int(sys.argv[1]), int(sys.argv[2]))\n"
                                         "x.XFlush(d)\n"
                                         "x.XCloseDisplay(d)\n";
    // Whether a screenshot shows the arrow's face next to the pointer; a loaded machine can take a while to draw
    // the frame after the pointer moved.
    std::ofstream(m_root / "seen.py") << "import sys\n"
                                         "path, w, h, px, py = sys.argv[1], *map(int, sys.argv[2:])\n"
                                         "data = open(path, 'rb').read()\n"
                                         "if len(data) != w * h * 3: sys.exit(1)\n"
                                         "n = 0\n"
                                         "for y in range(max(py - 8, 0), min(py + 48, h)):\n"
                                         "    for x in range(max(px - 8, 0), min(px + 48, w)):\n"
                                         "        i = (y * w + x) * 3\n"
                                         "        n += data[i:i + 3] == b'\\xfa\\xfa\\xfa'\n"
                                         "sys.exit(0 if n > 60 else 1)\n";
    const struct
    {
        int width, height, pointerX, pointerY;
    } cases[] = {{1280, 1024, 600, 500}, {1920, 1080, 1300, 640}, {800, 600, 560, 360}, {1024, 768, 700, 460}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const fs::path shot = m_root / "cursor.rgb";
        fs::remove(shot);
        // The screen shows only the cursor once the profile question (its layout removed) is up. The intro, the
        // main menu and its loading screen come before it, a busy machine takes a while for them, and the loading
        // screen's white title has edge pixels of the cursor's near-white.
        const std::string script = "log=\"$HOME/.local/share/Tessmark/Murkwell/log.txt\"\n"
                                   "rm -f \"$log\"\n"
                                   "\"$@\" & pid=$!\n"
                                   "i=0\n"
                                   "until grep -q 'ID_CREATE_PROFILE;action=enter' \"$log\" 2>/dev/null; do\n"
                                   "  if [ $i -ge 2400 ] || ! kill -0 $pid 2>/dev/null; then\n"
                                   "    kill -TERM $pid; wait $pid; exit 3\n"
                                   "  fi\n"
                                   "  sleep 0.05; i=$((i+1))\n"
                                   "done\n"
                                   "sleep 0.5\n"
                                   "/usr/bin/python3 '" +
                                   (m_root / "warp.py").string() + "' " + std::to_string(c.pointerX) + " " +
                                   std::to_string(c.pointerY) +
                                   "\n"
                                   "i=0\n"
                                   "while [ $i -lt 40 ]; do\n"
                                   "  sleep 0.25; i=$((i+1))\n"
                                   "  /usr/bin/import -window root -depth 8 'RGB:" +
                                   shot.string() + "'\n" + "  /usr/bin/python3 '" + (m_root / "seen.py").string() +
                                   "' '" + shot.string() + "' " + std::to_string(c.width) + " " +
                                   std::to_string(c.height) + " " + std::to_string(c.pointerX) + " " +
                                   std::to_string(c.pointerY) +
                                   " && break\n"
                                   "done\n"
                                   "kill -TERM $pid\n"
                                   "wait $pid\n";
        const std::string screen = "-screen 0 " + std::to_string(c.width) + "x" + std::to_string(c.height) + "x24";
        ASSERT_EQ(Finish(Start({}, {"/usr/bin/xvfb-run", "-a", "-s", screen, "/bin/sh", "-c", script, "cursor"})), 0)
            << "(3: the profile question never showed)\n"
            << m_errors;

        std::ifstream in(shot, std::ios::binary);
        const std::string pixels((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_EQ(pixels.size(), std::size_t(c.width) * c.height * 3) << "no screenshot\n" << m_errors;
        // The arrow's white face (250, 250, 250): its tip, the cursor's hot spot, is the pointer; the coloured
        // dot over the tip covers the face's first rows.
        int left = c.width, top = c.height, count = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const std::size_t i = (std::size_t(y) * c.width + std::size_t(x)) * 3;
                if (std::uint8_t(pixels[i]) == 250 && std::uint8_t(pixels[i + 1]) == 250 &&
                    std::uint8_t(pixels[i + 2]) == 250) {
                    ++count;
                    left = std::min(left, x);
                    top = std::min(top, y);
                }
            }
        ASSERT_GT(count, 60) << "no cursor on the screen";
        EXPECT_GE(left, c.pointerX - 1) << "the cursor's left edge, pointer at " << c.pointerX;
        EXPECT_LE(left, c.pointerX + 3) << "the cursor's left edge, pointer at " << c.pointerX;
        EXPECT_GE(top, c.pointerY) << "the cursor's top edge, pointer at " << c.pointerY;
        EXPECT_LE(top, c.pointerY + 7) << "the cursor's top edge, pointer at " << c.pointerY;
    }
}

// Start-up loads its own groups at once and queues the game's (their 43 resources: the demo's common sounds and
// music, the levels' decorations, backgrounds and character strips). The intro loads nothing; the main menu after it
// starts one background load of its own groups and the game's together, under one loading screen, and the menu music
// starts when that load ends: the player waits once.
TEST_F(MurkwellRun, TheGameGroupsLoadInTheBackgroundUnderTheLoadingScreen)
{
    if (!fs::exists("/usr/bin/xvfb-run"))
        GTEST_SKIP() << "xvfb-run is needed";
    WriteIni("Murkwell");
    const std::string script = "\"$@\" & pid=$!\n"
                               "log=\"$HOME/.local/share/Tessmark/Murkwell/log.txt\"\n"
                               "i=0\n"
                               "while [ $i -lt 600 ] && kill -0 $pid 2>/dev/null; do\n"
                               "  if [ -f \"$log\" ] && grep -q 'Loading screen closed' \"$log\"; then break; fi\n"
                               "  sleep 0.05; i=$((i+1))\n"
                               "done\n"
                               "kill -TERM $pid\n"
                               "wait $pid\n";
    ASSERT_EQ(Finish(Start({}, {"/usr/bin/xvfb-run", "-a", "/bin/sh", "-c", script, "load"})), 0) << m_errors;
    const std::string log = LogText();
    std::size_t at = 0;
    for (const char* line :
         {"Start-up resource groups loaded: Init, TitleScreen, TitleScreenLocalized",
          "Game resource groups queued for the loader: 43 resources still to load",
          "id=ID_INTRO;action=enter;kind=dialog", "id=ID_INTRO;action=leave;kind=dialog", "id=ID_MAIN;action=enter",
          "Loading screen opened (first load, ", "id=ID_LOADING;action=enter;kind=dialog",
          "id=ID_LOADING;action=leave;kind=dialog", "Loading screen closed ("}) {
        const std::size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << "\n" << log;
        at = found;
    }
    // One loading screen, over the main menu, for the game's groups and the menu's.
    const std::size_t opened = log.find("Loading screen opened");
    EXPECT_GT(opened, log.find("id=ID_MAIN;action=enter")) << log;
    const std::string counted = log.substr(opened + std::string("Loading screen opened (first load, ").size());
    const int resources = std::atoi(counted.c_str());
    EXPECT_GT(resources, 40) << log;
    EXPECT_NE(log.find("Loading screen closed (" + std::to_string(resources) + " of " + std::to_string(resources) +
                       " resources loaded)"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("cursor image"), std::string::npos) << log;
}

TEST_F(MurkwellRun, AMissingManifestIsReportedAndTheGameRunsOn)
{
    WriteIni("Murkwell");
    fs::remove(m_root / "game" / "properties" / "ResourceManifest_platform_images.xml");
    EXPECT_EQ(RunUntilStarted({"-null_renderer"}), 0) << m_errors;
    EXPECT_NE(m_errors.find("Resource file not found: properties/ResourceManifest_platform_images.xml"),
              std::string::npos)
        << m_errors;
    EXPECT_EQ(m_errors.find(kCorrupted), std::string::npos) << m_errors;
    EXPECT_NE(Settings().find("<first>1.InProgress</first>\n\t\t\t<second>0</second>"), std::string::npos);
}

// A player's older profile is taken over and reopened at start and saved at the end; a broken profile file beside
// it is reported and left as it was.
TEST_F(MurkwellRun, PlayerProfilesAreOpenedAtStartAndSavedAtTheEnd)
{
    WriteIni("Murkwell");
    fs::create_directories(DataFolder());
    fs::copy_file(fs::path(NIMBO_FIXTURES_DIR) / "config" / "Profile_v5.xml", DataFolder() / "Profile_01.xml");
    std::ofstream(DataFolder() / "Profile_02.xml") << "not a profile";
    ASSERT_EQ(RunUntilStarted({"-null_renderer"}), 0) << m_errors;

    const auto read = [](const fs::path& path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const std::string profile = read(DataFolder() / "Profile_01.xml");
    for (const char* entry : {"<first>1.ProfileKind</first>\n\t\t\t<second>0</second>",
                              "<first>1.Name</first>\n\t\t\t<second>Zoë &amp; Kit</second>",
                              "<first>1.PlayingTime</first>", "<first>1.CreationTime</first>"})
        EXPECT_NE(profile.find(entry), std::string::npos) << entry << "\n" << profile;
    EXPECT_NE(Settings().find("<first>1.CurrentProfilePath</first>\n\t\t\t<second>Profile_01</second>"),
              std::string::npos);
    EXPECT_EQ(read(DataFolder() / "Profile_02.xml"), "not a profile");
    EXPECT_NE(read(DataFolder() / "log.txt").find("Profiles: 1 listed, 1 unreadable, current: Zoë & Kit"),
              std::string::npos);
}

// The display server goes away under the running game (an Xvfb of the test's own, killed): the game says so in
// its log and ends with exit code 1, not with a crash or a hang, and keeps what it had saved; the player's profile
// is saved once more as a quit saves it, and the settings with it.
TEST_F(MurkwellRun, TheDisplayGoingAwayEndsTheGameInOrder)
{
    if (!fs::exists("/usr/bin/Xvfb"))
        GTEST_SKIP() << "Xvfb is needed";
    const std::string log = EndOnOwnDisplay([](pid_t server, const std::string&) { kill(server, SIGKILL); });
    EXPECT_NE(log.find("The connection to the display was lost; the game ends"), std::string::npos) << log;
}

// Another client destroys the game's window (xdotool, as a desktop tool might): the game's next request on it is
// answered with an error that nothing in the game expects, which ends the process in Xlib with exit code 1, after
// Xlib's own description on standard error. The game says so in its log and keeps the player's files as above,
// without tearing itself down from inside the error's callback (which crashed it).
TEST_F(MurkwellRun, AnErrorOfTheDisplayEndsTheGameInOrder)
{
    if (!fs::exists("/usr/bin/Xvfb") || !fs::exists("/usr/bin/xdotool"))
        GTEST_SKIP() << "Xvfb and xdotool are needed";
    const std::string log = EndOnOwnDisplay([](pid_t, const std::string& display) {
        std::vector<std::string> args = {"/usr/bin/xdotool", "search", "--name", "^Murkwell$", "windowclose"};
        std::vector<std::string> env = {"DISPLAY=:" + display};
        ASSERT_EQ(Run(args, env), 0) << "the game's window was not found";
    });
    EXPECT_NE(log.find("; an error that nothing expects ends the game"), std::string::npos) << log;
    EXPECT_NE(m_errors.find("X Error of failed request"), std::string::npos) << m_errors;
}

// Started where the system refuses every new thread (a process or thread limit already reached), the game still
// draws: the OpenGL driver is told to draw on the game's own thread instead of waiting for ever on rasteriser
// threads that never came, and the game's own helpers do their work in place. On each back end it reaches the main
// menu and ends in order when asked to.
TEST_F(MurkwellRun, WithoutThreadsTheGameReachesTheMenuAndEndsInOrder)
{
    if (!fs::exists("/usr/bin/Xvfb"))
        GTEST_SKIP() << "Xvfb is needed";
    const fs::path refuse = fs::path(NIMBO_BINARY_DIR) / "tests" / "refuse_threads.so";
    ASSERT_TRUE(fs::exists(refuse)) << refuse;
    WriteIni("Murkwell");
    fs::create_directories(DataFolder());
    fs::copy_file(fs::path(NIMBO_FIXTURES_DIR) / "config" / "Profile_v5.xml", DataFolder() / "Profile_01.xml");
    const std::vector<std::string> wrapper = {"/usr/bin/env", "LD_PRELOAD=" + refuse.string(),
                                              "ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0"};
    for (const char* renderer : {"", "-gl", "-dx8"}) {
        SCOPED_TRACE(renderer);
        fs::remove(DataFolder() / "log.txt");
        const OwnDisplay own;
        ASSERT_FALSE(own.display.empty()) << "Xvfb named no display";
        const pid_t game =
            StartOn(own, *renderer ? std::vector<std::string>{renderer} : std::vector<std::string>{}, wrapper);
        ASSERT_GT(game, 0);
        EXPECT_EQ(AtTheMenu(game, [game] { kill(game, SIGTERM); }), 0) << m_errors;
        EXPECT_NE(m_errors.find("no thread can be started"), std::string::npos) << m_errors;
        EXPECT_NE(Settings().find("<first>1.InProgress</first>\n\t\t\t<second>0</second>"), std::string::npos);
    }
}

// A player's install: the data in Game.pak and the texts of one language in Game_de.pak, both made by zip, and no
// loose data beside the program.
TEST_F(MurkwellRun, GamePakAndLanguagePakAreMountedAndTheirTextsRead)
{
    if (!NimboTest::ZipAvailable())
        GTEST_SKIP() << "zip is not installed";
    WriteIni("Murkwell");
    const fs::path common = m_root / "stage" / "common";
    const fs::path german = m_root / "stage" / "de";
    fs::create_directories(common);
    for (const char* folder : {"properties", "fonts"})
        fs::rename(m_root / "game" / folder, common / folder);
    const auto table = [](const std::string& key, const std::string& text) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Dataroot>\n<Row><Id>" + key + "</Id><String>" + text +
               "</String></Row>\n</Dataroot>\n";
    };
    NimboTest::WriteFile(common / "properties" / "localized" / "Text.xml", table("COMMON_TITLE", "Murkwell Hotel"));
    NimboTest::WriteFile(german / "properties" / "localized" / "Text.xml", table("COMMON_TITLE", "Murkwell Herberge"));
    NimboTest::WriteFile(german / "properties" / "localized" / "Url_de.xml", table("URL_HOME", "https://example.de"));
    ASSERT_TRUE(NimboTest::MakeZip(common, m_root / "game" / "Game.pak"));
    ASSERT_TRUE(NimboTest::MakeZip(german, m_root / "game" / "Game_de.pak"));

    const struct
    {
        std::vector<std::string> arguments;
        bool germanPak;
        std::vector<std::string> logged;
    } cases[] = {
        {{},
         true,
         {"Release layout, language \"de\"", "properties/localized/Url_de.xml", "Window title \"Murkwell Herberge\""}},
        // A language without a pak falls back to the one that is there.
        {{"-lang=fr"}, true, {"Release layout, language \"de\"", "Window title \"Murkwell Herberge\""}},
        {{}, false, {"Release layout, language \"en\"", "Window title \"Murkwell Hotel\""}},
    };
    for (const auto& c : cases) {
        const std::string label = ::testing::PrintToString(c.arguments) + (c.germanPak ? " de" : " no de");
        if (!c.germanPak)
            fs::remove(m_root / "game" / "Game_de.pak");
        fs::remove_all(m_root / "home");
        ASSERT_EQ(RunUntilStarted(c.arguments), 0) << label << "\n" << m_errors;
        const std::string log = LogText();
        for (const std::string& line : c.logged)
            EXPECT_NE(log.find(line), std::string::npos) << label << ": " << line << "\n" << log;
    }
}
