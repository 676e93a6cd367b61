// An idle frame: the real game showing a still screen (the screen that -show_test_screen<N> opens, by default the
// quit question; -1 leaves the game's own start, which ends on the main menu's first question), through each back
// end, against a bare SDL2 + OpenGL loop that clears and presents a window of the same size. Each way runs in a
// process of its own; the measure is the process's CPU time per frame (CLOCK_PROCESS_CPUTIME_ID: the software
// rasteriser's threads count too), over a run of frames after the screen has settled. The ways take turns within
// each round and the summary gives the medians and the ratio game / bare loop (goal: at most 2). A run whose back
// render target changed during the timed frames says "moving": its screen was not still.
// Run under a display:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/test/bench/bench_idle_frame [rounds [screen [frames [settle s]]]]
// The game's half runs the game in this program: a hard link of it beside the game's data, so that the game
// finds its game.ini and its files as it does beside its own executable.
#include "Renderer/Image.h"
#include "Renderer/Renderer/DirectX/D3D8Renderer.h"
#include "Renderer/Renderer/DirectX/D3D9Renderer.h"
#include "Renderer/Renderer/OpenGl/GlWinRenderer.h"
#include "Renderer/RendererChoice.h"
#include "app/Application.h"
#include "app/HotelPackage.h"
#include "bench/BenchSupport.h"
#include "engine/core/GameEntry.h"
#include "engine/core/NimboAppBase.h"
#include "engine/core/System.h"
#include "engine/core/WinSystem.h"
#include "platform/Direct3D8.h"

#include <GL/gl.h>
#include <SDL.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

double ProcessSeconds()
{
    return bench::Seconds(CLOCK_PROCESS_CPUTIME_ID);
}

double ThreadSeconds()
{
    return bench::Seconds(CLOCK_THREAD_CPUTIME_ID);
}

double WallSeconds()
{
    return bench::Seconds(CLOCK_MONOTONIC);
}

// What one run reports through its pipe.
struct Result
{
    double cpuMs = 0, mainMs = 0, fps = 0;
    int width = 0, height = 0, fullScreen = 0, still = 0;
};

void Report(int fd, const Result& r)
{
    char line[160];
    const int n = std::snprintf(line, sizeof line, "%.6f %.6f %.3f %d %d %d %d\n", r.cpuMs, r.mainMs, r.fps, r.width,
                                r.height, r.fullScreen, r.still);
    if (write(fd, line, size_t(n)) != n)
        _exit(3);
}

// The timing of the game's frames, kept by the renderer below: the first presented frame starts the settling
// time, the frame that ends it starts the timed run.
struct FrameClock
{
    int fd = -1, frames = 0, timed = 0;
    double settle = 0, firstFrame = -1, startWall = 0, startCpu = 0, startMain = 0;
    uint32_t startSum = 0;
};

FrameClock& Clock()
{
    static FrameClock clock;
    return clock;
}

// A checksum of the back render target's pixels (0 without one), read between frames.
uint32_t BackTargetSum()
{
    auto app = Nimbo::System::GetApplication();
    std::shared_ptr<Nimbo::Image> target = app ? app->GetBackBuffer() : nullptr;
    if (!target || target->width <= 0 || target->height <= 0)
        return 0;
    std::vector<uint32_t> pixels(size_t(target->width) * size_t(target->height));
    if (!target->GetPixels(0, 0, target->width, target->height, pixels.data()))
        return 0;
    uint32_t sum = 2166136261u;
    for (uint32_t p : pixels)
        sum = (sum ^ p) * 16777619u;
    return sum;
}

void Presented()
{
    FrameClock& c = Clock();
    const double now = WallSeconds();
    if (c.firstFrame < 0)
        c.firstFrame = now;
    if (c.frames == 0) {
        if (now - c.firstFrame < c.settle)
            return;
        c.startSum = BackTargetSum();
        c.startWall = WallSeconds();
        c.startCpu = ProcessSeconds();
        c.startMain = ThreadSeconds();
    }
    if (++c.frames <= c.timed)
        return;
    const double cpu = ProcessSeconds() - c.startCpu, wall = WallSeconds() - c.startWall;
    Result r;
    r.cpuMs = cpu * 1000.0 / c.timed;
    r.mainMs = (ThreadSeconds() - c.startMain) * 1000.0 / c.timed;
    r.fps = c.timed / wall;
    if (SDL_Window* window = SDL_GL_GetCurrentWindow()) {
        SDL_GL_GetDrawableSize(window, &r.width, &r.height);
        r.fullScreen = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    r.still = BackTargetSum() == c.startSum;
    Report(c.fd, r);
    _exit(0);
}

// A back end that tells the clock about every frame it presents to the window.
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
            Presented();
        return ended;
    }
    // A still frame shown again is presented as well.
    bool PresentKeptFrame() override
    {
        const bool shown = Base::PresentKeptFrame();
        if (shown)
            Presented();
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

int RunGameHere(int fd, double settle, int frames, std::vector<std::string> switches)
{
    Clock().fd = fd;
    Clock().settle = settle;
    Clock().timed = frames;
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

// The floor: a window of the game's size that is cleared and presented, with its events taken each frame as the
// game's main loop takes them.
int RunBareLoop(int fd, double settle, int frames, int width, int height, bool fullScreen)
{
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        return 2;
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    const Uint32 flags = SDL_WINDOW_OPENGL | (fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : SDL_WINDOW_BORDERLESS);
    SDL_Window* window = SDL_CreateWindow("bare", 0, 0, width, height, flags);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context)
        return 2;
    SDL_GL_SetSwapInterval(0);
    glClearColor(0, 0, 0, 1);
    auto frame = [&] {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
        }
        glClear(GL_COLOR_BUFFER_BIT);
        SDL_GL_SwapWindow(window);
    };
    const double first = WallSeconds();
    while (WallSeconds() - first < settle)
        frame();
    const double wall = WallSeconds(), cpu = ProcessSeconds(), main = ThreadSeconds();
    for (int f = 0; f < frames; ++f)
        frame();
    Result r;
    r.cpuMs = (ProcessSeconds() - cpu) * 1000.0 / frames;
    r.mainMs = (ThreadSeconds() - main) * 1000.0 / frames;
    r.fps = frames / (WallSeconds() - wall);
    SDL_GL_GetDrawableSize(window, &r.width, &r.height);
    r.fullScreen = fullScreen;
    r.still = 1;
    Report(fd, r);
    _exit(0);
}

// Runs this program's hard link in one of its modes with a fresh home folder; false when it reports nothing
// within two minutes.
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
    char buffer[256];
    const double start = WallSeconds();
    fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);
    while (text.find('\n') == std::string::npos && WallSeconds() - start < 120.0) {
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
    return std::sscanf(text.c_str(), "%lf %lf %lf %d %d %d %d", &out.cpuMs, &out.mainMs, &out.fps, &out.width,
                       &out.height, &out.fullScreen, &out.still) == 7;
}

} // namespace

int main(int argc, char** argv)
{
    // The child modes: <fd> game <settle> <frames> <switches...> and <fd> bare <settle> <frames> <w> <h> <full>.
    if (argc > 4 && std::strcmp(argv[2], "game") == 0)
        return RunGameHere(std::atoi(argv[1]), std::atof(argv[3]), std::atoi(argv[4]),
                           std::vector<std::string>(argv + 5, argv + argc));
    if (argc > 7 && std::strcmp(argv[2], "bare") == 0)
        return RunBareLoop(std::atoi(argv[1]), std::atof(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]),
                           std::atoi(argv[6]), std::atoi(argv[7]) != 0);

    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    // The quit question by default: a dialog that stands still on its own.
    const int screen = argc > 2 ? std::atoi(argv[2]) : 3;
    const int frames = argc > 3 ? std::max(1, std::atoi(argv[3])) : 200;
    const double settle = argc > 4 ? std::max(0.0, std::atof(argv[4])) : 6.0;
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "bench_idle_frame: no display; run it under xvfb-run\n");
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

    struct Way
    {
        const char* name;
        const char* renderer; // none for the bare loop
    };
    const Way ways[] = {{"bare loop", nullptr}, {"OpenGL", "-gl"}, {"Direct3D 9", "-dx9"}, {"Direct3D 8", "-dx8"}};
    const std::string settleText = std::to_string(settle), framesText = std::to_string(frames);
    auto gameMode = [&](const char* renderer) {
        std::vector<std::string> mode = {"game", settleText, framesText, renderer};
        if (screen >= 0)
            mode.push_back("-show_test_screen" + std::to_string(screen));
        return mode;
    };
    // A first run of the game learns its window (the bare loop takes the same) and warms the file cache.
    Result size;
    if (!RunChild(host, gameMode("-gl"), size)) {
        std::fprintf(stderr, "bench_idle_frame: the game reported no frames\n");
        fs::remove(host, error);
        return 1;
    }
    std::printf("window %d x %d%s, %d timed frames after %.1f s\n", size.width, size.height,
                size.fullScreen ? " (full screen)" : "", frames, settle);
    std::map<std::string, std::vector<double>> cpu, main, fps;
    for (int round = 0; round < rounds; ++round)
        for (const Way& way : ways) {
            const std::vector<std::string> mode = way.renderer
                                                      ? gameMode(way.renderer)
                                                      : std::vector<std::string>{"bare",
                                                                                 settleText,
                                                                                 framesText,
                                                                                 std::to_string(size.width),
                                                                                 std::to_string(size.height),
                                                                                 std::to_string(size.fullScreen)};
            Result r;
            if (!RunChild(host, mode, r)) {
                std::fprintf(stderr, "%s reported nothing\n", way.name);
                continue;
            }
            cpu[way.name].push_back(r.cpuMs);
            main[way.name].push_back(r.mainMs);
            fps[way.name].push_back(r.fps);
            std::printf("%-10s round %d: %8.3f ms process CPU per frame (%.3f ms main thread) %8.1f fps%s\n", way.name,
                        round + 1, r.cpuMs, r.mainMs, r.fps, r.still ? "" : "  moving");
            std::fflush(stdout);
        }
    fs::remove(host, error);

    const double bare = bench::Median(cpu["bare loop"]);
    std::printf("\nMedians of %d rounds: process CPU ms per frame (main thread's part), frames per second, process "
                "CPU against the bare loop\n",
                rounds);
    for (const Way& way : ways) {
        const double c = bench::Median(cpu[way.name]);
        std::printf("%-10s %8.3f ms (%7.3f ms) %8.1f fps", way.name, c, bench::Median(main[way.name]),
                    bench::Median(fps[way.name]));
        if (way.renderer)
            std::printf("   %6.2fx (goal: at most 2)", bare > 0 ? c / bare : 0.0);
        std::printf("\n");
    }
    return 0;
}
