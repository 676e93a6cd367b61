// A still screen: the real game standing on a screen that does not change, through each back end, against a bare
// SDL2 + OpenGL loop that shows its kept frame again the way the game's back ends do (the platform's OpenGL
// context: one frame presented and kept, then shown again each pass, with the window's events taken each pass as
// the game's main loop takes them). Each way runs in a process of its own, the ways taking turns within each round
// (the bare loop first, then the back ends in an order shuffled each round).
// Screens (comma-separated, by name or by number):
// - "menu": the game's own start up to the main menu, a player's profile made at its first question the way the
//   question's dialog makes one, so that nothing stands over the menu (its animations come and go);
// - "quit": the quit question (screen 3), a dialog that stands still on its own;
// - a number N: the screen that -show_test_screen<N> opens (65537 is a hotel level: a screen that moves).
// Once the screen is up and has had its settling time, every frame is timed from the end of the previous one to
// the end of its own present: the process's CPU time (CLOCK_PROCESS_CPUTIME_ID: the software rasteriser's threads
// count too), the main thread's CPU time and its page faults. A frame that shows the kept frame again is a still
// frame; one drawn afresh is a drawn frame. The measure is the mean cost of a still frame against the bare loop's
// (goal: at most 2); drawn frames are counted apart, with their main-thread faults: a screen that keeps moving
// (the main menu, a hotel level) has only those, its page faults per frame in the running game.
// Run under a display:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/test/bench/bench_idle_frame [rounds [screens [frames [settle s]]]]
// The game's half runs the game in this program: a hard link of it beside the game's data, so that the game
// finds its game.ini and its files as it does beside its own executable.
#include "Renderer/Renderer/DirectX/D3D8Renderer.h"
#include "Renderer/Renderer/DirectX/D3D9Renderer.h"
#include "Renderer/Renderer/OpenGl/GlWinRenderer.h"
#include "Renderer/RendererChoice.h"
#include "app/Application.h"
#include "app/GameProfile.h"
#include "app/HotelPackage.h"
#include "app/Profile.h"
#include "app/ProfileManager.h"
#include "bench/BenchSupport.h"
#include "engine/core/GameEntry.h"
#include "engine/core/System.h"
#include "engine/core/WinSystem.h"
#include "menus/MenuIds.h"
#include "menus/MenuManager.h"
#include "platform/Direct3D8.h"
#include "platform/GlContext.h"

#include <GL/gl.h>
#include <SDL.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

double WallSeconds()
{
    return bench::Seconds(CLOCK_MONOTONIC);
}

long MainThreadFaults()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

// What one run reports through its pipe: the sums over its still frames and over its drawn frames.
struct Result
{
    int stillFrames = 0, drawnFrames = 0;
    double stillCpu = 0, stillMain = 0, drawnCpu = 0, drawnMain = 0, wall = 0;
    long stillFaults = 0, drawnFaults = 0;
    int width = 0, height = 0, fullScreen = 0;

    double StillCpuMs() const { return stillFrames ? stillCpu * 1000.0 / stillFrames : 0.0; }
    double StillMainMs() const { return stillFrames ? stillMain * 1000.0 / stillFrames : 0.0; }
    double DrawnCpuMs() const { return drawnFrames ? drawnCpu * 1000.0 / drawnFrames : 0.0; }
    double StillFaults() const { return stillFrames ? double(stillFaults) / stillFrames : 0.0; }
    double DrawnFaults() const { return drawnFrames ? double(drawnFaults) / drawnFrames : 0.0; }
};

void Report(int fd, const Result& r)
{
    char line[320];
    const int n = std::snprintf(line, sizeof line, "%d %d %.9f %.9f %.9f %.9f %.6f %ld %ld %d %d %d\n", r.stillFrames,
                                r.drawnFrames, r.stillCpu, r.stillMain, r.drawnCpu, r.drawnMain, r.wall, r.stillFaults,
                                r.drawnFaults, r.width, r.height, r.fullScreen);
    if (write(fd, line, size_t(n)) != n)
        _exit(3);
}

bool Parse(const std::string& text, Result& r)
{
    return std::sscanf(text.c_str(), "%d %d %lf %lf %lf %lf %lf %ld %ld %d %d %d", &r.stillFrames, &r.drawnFrames,
                       &r.stillCpu, &r.stillMain, &r.drawnCpu, &r.drawnMain, &r.wall, &r.stillFaults, &r.drawnFaults,
                       &r.width, &r.height, &r.fullScreen) == 12;
}

// The frames of one run, timed alike in the game and in the bare loop: each frame from the end of the previous
// present to the end of its own.
class FrameTimer
{
public:
    FrameTimer(int fd, int stillWanted) : m_fd(fd), m_stillWanted(stillWanted) {}

    // Starts the timed run at the next present.
    void Start()
    {
        if (!m_started) {
            m_started = true;
            Mark();
            m_startWall = WallSeconds();
        }
    }
    bool Started() const { return m_started; }

    // A frame ended with a present; still when it showed the kept frame again. Reports and ends the process once
    // enough still frames were timed, as many drawn frames with not one still frame in ten seconds (a screen that
    // keeps moving; the main menu moves for several seconds before its still stretch), or after half a minute.
    void Presented(bool still)
    {
        if (!m_started)
            return;
        const double cpu = bench::Seconds(CLOCK_PROCESS_CPUTIME_ID), main = bench::Seconds(CLOCK_THREAD_CPUTIME_ID);
        const long faults = MainThreadFaults();
        if (still) {
            ++m_result.stillFrames;
            m_result.stillCpu += cpu - m_cpu;
            m_result.stillMain += main - m_main;
            m_result.stillFaults += faults - m_faults;
        } else {
            ++m_result.drawnFrames;
            m_result.drawnCpu += cpu - m_cpu;
            m_result.drawnMain += main - m_main;
            m_result.drawnFaults += faults - m_faults;
        }
        Mark();
        const double wall = WallSeconds() - m_startWall;
        const bool keepsMoving = m_result.stillFrames == 0 && m_result.drawnFrames >= m_stillWanted && wall > 10.0;
        if (m_result.stillFrames >= m_stillWanted || keepsMoving || wall > 30.0) {
            m_result.wall = wall;
            if (SDL_Window* window = SDL_GL_GetCurrentWindow()) {
                SDL_GL_GetDrawableSize(window, &m_result.width, &m_result.height);
                m_result.fullScreen =
                    (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
            }
            Report(m_fd, m_result);
            _exit(0);
        }
    }

private:
    void Mark()
    {
        m_cpu = bench::Seconds(CLOCK_PROCESS_CPUTIME_ID);
        m_main = bench::Seconds(CLOCK_THREAD_CPUTIME_ID);
        m_faults = MainThreadFaults();
    }

    int m_fd;
    int m_stillWanted;
    bool m_started = false;
    double m_startWall = 0, m_cpu = 0, m_main = 0;
    long m_faults = 0;
    Result m_result;
};

// The game's side: which screen is awaited and when its settling time ends.
struct GameRun
{
    FrameTimer* timer = nullptr;
    int screen = 0;            // the awaited top screen (ID_MAIN for the menu)
    bool underDialogs = false; // a numbered screen: up once it is on the stack, under the dialogs it opens with
    bool makeProfile = false;  // the menu: a profile is made at the first question
    bool profilePosted = false;
    double settle = 0;
    double upSince = -1; // when the awaited screen was first seen on top
};

GameRun& Run()
{
    static GameRun run;
    return run;
}

std::shared_ptr<TApplication> Application()
{
    return std::dynamic_pointer_cast<TApplication>(Nimbo::System::GetApplication());
}

// After every present: the run waits for its screen, lets it settle, then times the frames.
void Presented(bool still)
{
    GameRun& run = Run();
    if (run.timer->Started()) {
        run.timer->Presented(still);
        return;
    }
    const std::shared_ptr<TApplication> app = Application();
    const std::shared_ptr<TMenuManager> menus = app ? app->GetMenuManager() : nullptr;
    if (!menus)
        return;
    const int top = menus->GetTopScreenId();
    if (run.makeProfile && !run.profilePosted && top == ID_CREATE_PROFILE) {
        // What the question's dialog does with a name and the difficulty dialog with Normal; run after the frame.
        run.profilePosted = true;
        app->PostCall([](bool) {
            const std::shared_ptr<TApplication> app = Application();
            const auto profiles = app ? app->GetProfileManager() : nullptr;
            const auto menus = app ? app->GetMenuManager() : nullptr;
            const auto profile = profiles ? profiles->CreateProfile(L"Bench") : nullptr;
            if (!profile || !menus)
                return;
            profiles->SelectProfile(profile->GetId());
            if (const auto game = profile->AsGameProfile())
                game->SetDifficultySelected(true);
            menus->SwitchTo(ID_BACK);
        });
        return;
    }
    const auto& stack = menus->GetStack();
    const bool up =
        top == run.screen || (run.underDialogs && std::any_of(stack.begin(), stack.end(), [&](const auto& e) {
                                  return e.number == run.screen && !e.dialog;
                              }));
    if (!up) {
        run.upSince = -1;
        return;
    }
    const double now = WallSeconds();
    if (run.upSince < 0)
        run.upSince = now;
    else if (now - run.upSince >= run.settle)
        run.timer->Start();
}

// A back end that tells the run about every frame it presents to the window.
template <class Base> class CountingRenderer : public Base
{
public:
    bool SetRenderTarget(Nimbo::Image* target) override
    {
        m_toWindow = !target;
        return Base::SetRenderTarget(target);
    }
    bool EndFrame() override
    {
        const bool window = m_toWindow;
        const bool ended = Base::EndFrame();
        if (window)
            Presented(false);
        return ended;
    }
    bool PresentKeptFrame() override
    {
        const bool shown = Base::PresentKeptFrame();
        if (shown)
            Presented(true);
        return shown;
    }

private:
    bool m_toWindow = true;
};

// A Direct3D back end made by the renderer choice from its own layer, counting its frames.
template <class Base, class Load, class Free> Nimbo::RendererBackend CountingBackend(Load load, Free free)
{
    return {[load] { return static_cast<Nimbo::RendererLibrary>(load()); },
            [free](Nimbo::RendererLibrary library) { return free(static_cast<Nimbo::Platform::D3DLibrary*>(library)); },
            [] { return std::shared_ptr<Nimbo::Renderer>(std::make_shared<CountingRenderer<Base>>()); }};
}

int RunGameHere(int fd, double settle, int frames, const std::string& screen, std::vector<std::string> switches)
{
    static FrameTimer timer(fd, frames);
    GameRun& run = Run();
    run.timer = &timer;
    run.settle = settle;
    if (screen == "menu") {
        run.screen = ID_MAIN;
        run.makeProfile = true;
    } else {
        run.screen = screen == "quit" ? int(ID_EXIT_DIALOG) : std::atoi(screen.c_str());
        run.underDialogs = screen != "quit";
        switches.push_back("-show_test_screen" + std::to_string(run.screen));
    }
    HotelPackageDescriptor();
    Nimbo::System::SetApplicationFactory(&CreateGameApplication);
    Nimbo::WinSystem::SetRendererMaker([](Nimbo::RendererSwitch kind) -> std::shared_ptr<Nimbo::Renderer> {
        using namespace Nimbo;
        using namespace Nimbo::Platform;
        switch (kind) {
        case RendererSwitch::Gl:
            return std::make_shared<CountingRenderer<GlWinRenderer>>();
        case RendererSwitch::Dx9:
            RegisterRendererBackend(RendererApi::Direct3D9,
                                    CountingBackend<D3D9Renderer>(&LoadDirect3D9Library, &FreeDirect3D9Library));
            return CreateD3D9Renderer();
        case RendererSwitch::Dx8:
            RegisterRendererBackend(RendererApi::Direct3D8,
                                    CountingBackend<D3D8Renderer>(&LoadDirect3D8Library, &FreeDirect3D8Library));
            return CreateD3D8Renderer();
        default:
            return {};
        }
    });
    switches.insert(switches.begin(), fs::read_symlink("/proc/self/exe").string());
    std::vector<char*> argv;
    for (std::string& s : switches)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    return RunGameEntry(int(switches.size()), argv.data(), [](int count, char** arguments, int32_t package) {
        Nimbo::System* system = Nimbo::System::Instance();
        return system ? system->Run(count, arguments, package) : 1;
    });
}

// The floor: a window of the game's size on the platform's OpenGL context, one cleared frame presented and kept,
// then shown again each pass after the window's events are taken, as the game's main loop and back ends do.
int RunBareLoop(int fd, double settle, int frames, int width, int height, bool fullScreen)
{
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        return 2;
    const Uint32 flags = SDL_WINDOW_OPENGL | (fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : SDL_WINDOW_BORDERLESS);
    SDL_Window* window = SDL_CreateWindow("bare", 0, 0, width, height, flags);
    Nimbo::Platform::SdlGlContext context;
    if (!window || !context.Create(SDL_GetWindowID(window)) || !context.MakeCurrent())
        return 2;
    context.SetSwapInterval(0);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    if (!context.SwapBuffersKeeping()) {
        std::fprintf(stderr, "bench_idle_frame: the context cannot keep a frame\n");
        return 2;
    }
    FrameTimer timer(fd, frames);
    const double first = WallSeconds();
    for (;;) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
        }
        bool still = context.PresentAgain();
        if (!still) {
            glClear(GL_COLOR_BUFFER_BIT);
            context.SwapBuffersKeeping();
        }
        if (!timer.Started() && WallSeconds() - first >= settle)
            timer.Start();
        else
            timer.Presented(still);
    }
}

// Runs this program's hard link in one of its modes with a fresh home folder; false when it reports nothing
// within three minutes.
bool RunChild(const fs::path& host, const std::vector<std::string>& mode, Result& out)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return false;
    char pattern[] = "/tmp/nimbo_idle_XXXXXX";
    if (!mkdtemp(pattern))
        return false;
    const fs::path home = pattern;
    fs::create_directories(home / "run");
    fs::permissions(home / "run", fs::perms::owner_all);
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipeFds[0]);
        const int devNull = open("/dev/null", O_WRONLY);
        dup2(devNull, 1);
        dup2(devNull, 2);
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_DATA_HOME", (home / ".local" / "share").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (home / "run").c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        std::vector<std::string> args = {host.string(), std::to_string(pipeFds[1])};
        args.insert(args.end(), mode.begin(), mode.end());
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(pipeFds[1]);
    std::string text;
    char buffer[512];
    const double start = WallSeconds();
    fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);
    while (text.find('\n') == std::string::npos && WallSeconds() - start < 180.0) {
        const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
        if (n > 0)
            text.append(buffer, size_t(n));
        else if (n == 0)
            break;
        else
            usleep(20000);
    }
    close(pipeFds[0]);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    fs::remove_all(home);
    return Parse(text, out) && out.stillFrames + out.drawnFrames > 0;
}

std::vector<std::string> SplitList(const std::string& text)
{
    std::vector<std::string> items;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ','))
        if (!item.empty())
            items.push_back(item);
    return items;
}

} // namespace

int main(int argc, char** argv)
{
    // The child modes: <fd> game <settle> <frames> <screen> <switches...> and
    // <fd> bare <settle> <frames> <w> <h> <full>.
    if (argc > 5 && std::strcmp(argv[2], "game") == 0)
        return RunGameHere(std::atoi(argv[1]), std::atof(argv[3]), std::atoi(argv[4]), argv[5],
                           std::vector<std::string>(argv + 6, argv + argc));
    if (argc > 7 && std::strcmp(argv[2], "bare") == 0)
        return RunBareLoop(std::atoi(argv[1]), std::atof(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]),
                           std::atoi(argv[6]), std::atoi(argv[7]) != 0);

    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::vector<std::string> screens = SplitList(argc > 2 ? argv[2] : "menu,quit");
    const int frames = argc > 3 ? std::max(1, std::atoi(argv[3])) : 300;
    const double settle = argc > 4 ? std::max(0.0, std::atof(argv[4])) : 3.0;
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "bench_idle_frame: no display; run it under xvfb-run\n");
        return 1;
    }
    if (screens.empty()) {
        std::fprintf(stderr, "bench_idle_frame: no screen named\n");
        return 1;
    }
    const fs::path gameFolder = NIMBO_GAME_FOLDER;
    const fs::path host = gameFolder / ".bench_idle_frame_host";
    std::error_code error;
    fs::remove(host, error);
    fs::create_hard_link(fs::read_symlink("/proc/self/exe"), host, error);
    if (error)
        fs::copy_file(fs::read_symlink("/proc/self/exe"), host, error);
    if (error || !fs::exists(gameFolder / "game.ini")) {
        std::fprintf(stderr, "bench_idle_frame: the game's folder %s is not ready\n", gameFolder.c_str());
        return 1;
    }
    std::printf("load average at start: %s\n", bench::LoadAverage().c_str());

    struct Way
    {
        const char* name;
        const char* renderer; // none for the bare loop
    };
    const Way ways[] = {{"bare loop", nullptr}, {"OpenGL", "-gl"}, {"Direct3D 9", "-dx9"}, {"Direct3D 8", "-dx8"}};
    const std::string settleText = std::to_string(settle), framesText = std::to_string(frames);
    // A first run of the game learns its window (the bare loop takes the same) and warms the file cache.
    Result size;
    if (!RunChild(host, {"game", settleText, "20", "quit", "-gl"}, size)) {
        std::fprintf(stderr, "bench_idle_frame: the game reported no frames\n");
        fs::remove(host, error);
        return 1;
    }
    std::printf("window %d x %d%s; %d still frames timed per run after %.1f s on the screen\n", size.width, size.height,
                size.fullScreen ? " (full screen)" : "", frames, settle);
    const std::vector<std::string> bareMode = {"bare",
                                               settleText,
                                               framesText,
                                               std::to_string(size.width),
                                               std::to_string(size.height),
                                               std::to_string(size.fullScreen)};

    // Per screen and way, the figures of each round; the bare loop's runs are shared by the screens of a round.
    std::map<std::string, std::map<std::string, std::vector<double>>> cost, ratio, drawn, stillFaults, drawnFaults;
    std::map<std::string, std::vector<double>> bareCost, bareFaults;
    // The back ends take turns in an order shuffled each round, so that none always runs furthest from the bare
    // loop's run of its round.
    std::vector<const Way*> order;
    for (const Way& way : ways)
        if (way.renderer)
            order.push_back(&way);
    std::mt19937 shuffler(81);
    for (int round = 0; round < rounds; ++round) {
        std::shuffle(order.begin(), order.end(), shuffler);
        Result bare;
        const bool bareRan = RunChild(host, bareMode, bare) && bare.stillFrames > 0;
        if (bareRan) {
            bareCost["all"].push_back(bare.StillCpuMs());
            bareFaults["all"].push_back(bare.StillFaults());
            std::printf("round %d %-24s %8.4f ms a still frame (main thread %.4f ms), %.1f faults\n", round + 1,
                        "bare loop", bare.StillCpuMs(), bare.StillMainMs(), bare.StillFaults());
        } else {
            std::printf("round %d bare loop: no still frames\n", round + 1);
        }
        for (const std::string& screen : screens)
            for (const Way* turn : order) {
                const Way& way = *turn;
                Result r;
                const std::string label = screen + ", " + way.name;
                if (!RunChild(host, {"game", settleText, framesText, screen, way.renderer}, r)) {
                    std::printf("round %d %-24s reported nothing\n", round + 1, label.c_str());
                    continue;
                }
                std::printf("round %d %-24s %8.4f ms a still frame (main thread %.4f ms), %.1f faults; %d still, %d "
                            "drawn (%.3f ms, %.1f faults each)\n",
                            round + 1, label.c_str(), r.StillCpuMs(), r.StillMainMs(), r.StillFaults(), r.stillFrames,
                            r.drawnFrames, r.DrawnCpuMs(), r.DrawnFaults());
                std::fflush(stdout);
                if (r.stillFrames > 0) {
                    cost[screen][way.name].push_back(r.StillCpuMs());
                    stillFaults[screen][way.name].push_back(r.StillFaults());
                    if (bareRan)
                        ratio[screen][way.name].push_back(r.StillCpuMs() / bare.StillCpuMs());
                }
                if (r.drawnFrames > 0) {
                    drawn[screen][way.name].push_back(r.DrawnCpuMs());
                    drawnFaults[screen][way.name].push_back(r.DrawnFaults());
                }
            }
    }
    fs::remove(host, error);

    std::printf("\nMedians of %d rounds: process CPU per still frame, its ratio to the bare loop's of the same round, "
                "main-thread page faults per still frame; drawn frames apart\n",
                rounds);
    std::printf("%-24s %8.4f ms, %.1f faults\n", "bare loop", bench::Median(bareCost["all"]),
                bench::Median(bareFaults["all"]));
    for (const std::string& screen : screens)
        for (const Way& way : ways) {
            if (!way.renderer)
                continue;
            const std::string label = screen + ", " + way.name;
            // A way with no still frame in any round has no figure: an empty median would read as 0x, "met". Its
            // drawn frames still tell what a moving screen costs the main thread in page faults.
            if (ratio[screen][way.name].empty()) {
                std::printf("%-24s no still frame", label.c_str());
                if (!drawn[screen][way.name].empty())
                    std::printf("; drawn frames %.3f ms, %.1f main-thread faults each",
                                bench::Median(drawn[screen][way.name]), bench::Median(drawnFaults[screen][way.name]));
                std::printf("\n");
                continue;
            }
            std::printf("%-24s %8.4f ms %6.2fx (goal: at most 2), %.1f faults", label.c_str(),
                        bench::Median(cost[screen][way.name]), bench::Median(ratio[screen][way.name]),
                        bench::Median(stillFaults[screen][way.name]));
            if (!drawn[screen][way.name].empty())
                std::printf("; drawn frames %.3f ms, %.1f faults", bench::Median(drawn[screen][way.name]),
                            bench::Median(drawnFaults[screen][way.name]));
            std::printf("\n");
        }
    std::printf("load average at the end: %s\n", bench::LoadAverage().c_str());
    return 0;
}
