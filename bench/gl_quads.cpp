// Textured, alpha-blended quads of 8 x 8 and 64 x 64 pixels in a 1024 x 768 window, 1k to 100k per frame, drawn
// as one quad list per frame through the engine's OpenGL, Direct3D 9 and Direct3D 8 back ends, through SDL2's own
// renderer on its OpenGL driver (one copy per quad, its batching on), and by a raw OpenGL loop that draws the
// same quads from one array of vertices with one call per frame (the limit of the driver). Every way draws the same
// quads in the same frames: they move each frame and cross the window's edges. Where the quads stand in a frame is
// worked out before the frame, untimed, for every way alike (the raw loop's array is filled then, so it draws the
// frame's quads as they are): what is timed is the drawing, from the renderer's begin of frame (the raw loop's
// clear) to the presented frame.
// The machine is shared and its load swings within seconds, so every way stays open side by side (a window and a
// context each) and the ways take short turns, in an order shuffled each cycle: a turn makes the way's context
// current, draws one frame untimed (the switch of contexts is paid there) and then times a few frames. A round gathers
// the same number of timed frames from every way, its turns interleaved, and a way's figure for the round is that of
// its median frame; a way's ratio to the raw loop is the median over the rounds of its figure against the raw loop's of
// the same round. Measures: frames per second (wall time: the software rasteriser draws on threads of its own) and the
// main thread's CPU time per frame (CLOCK_THREAD_CPUTIME_ID), which a busy machine disturbs far less (goals: CPU at
// most 1.05x, frame rate at least 0.95x), and the main thread's page faults per timed frame of each way. The software
// rasteriser's thread count (LP_NUM_THREADS, 2 unless set) is the same for every way and printed with the load.
// Run under a display, e.g. xvfb-run -a -s "-screen 0 1280x1024x24" ./bench_gl_quads [rounds [side count [frames
// [way]]]] (one size and count, timed frames per round, and one way, e.g. under callgrind with
// --toggle-collect='*TimedDraw*', which counts the timed drawing alone; its main-thread counts are repeatable).

#include "Renderer/Image.h"
#include "Renderer/ImageQuad.h"
#include "Renderer/Renderer/DirectX/D3D8Renderer.h"
#include "Renderer/Renderer/DirectX/D3D9Renderer.h"
#include "Renderer/Renderer/OpenGl/GlWinRenderer.h"
#include "Renderer/RendererChoice.h"
#include "bench/BenchSupport.h"
#include "engine/core/OsData.h"
#include "engine/core/System.h"
#include "platform/SdlWindowService.h"

#include <GL/gl.h>
#include <SDL.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;

class BenchSystem : public Nimbo::System
{
public:
    void CreateServices() override {}
    void SetRenderer(std::shared_ptr<Nimbo::Renderer> renderer) { m_renderer = std::move(renderer); }
};

// A ball: opaque in the middle, fading to transparent at the rim; 0xAARRGGBB words.
std::vector<uint32_t> BallPixels(int side)
{
    std::vector<uint32_t> pixels(size_t(side) * side);
    const float centre = (side - 1) / 2.0f, radius = side / 2.0f;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const float dx = x - centre, dy = y - centre;
            const float d = std::sqrt(dx * dx + dy * dy) / radius;
            const uint32_t alpha = d >= 1.0f ? 0 : uint32_t(255 * (1.0f - d * d));
            pixels[size_t(y) * side + x] =
                alpha << 24 | uint32_t(x * 255 / side) << 16 | uint32_t(y * 255 / side) << 8 | 0xC0u;
        }
    return pixels;
}

// Where quad i stands in frame f: each one bounces along its own line, which reaches half a quad beyond each
// edge of the window, so that quads cross the edges as sprites do in a game.
void Position(int i, int f, int side, float& x, float& y)
{
    const int w = kWidth, h = kHeight;
    const float px = float((i * 7919 + f * (1 + i % 5)) % (2 * w));
    const float py = float((i * 104729 + f * (1 + i % 3)) % (2 * h));
    x = (px < w ? px : 2 * w - px) - side / 2.0f;
    y = (py < h ? py : 2 * h - py) - side / 2.0f;
}

double ThreadSeconds()
{
    return bench::Seconds(CLOCK_THREAD_CPUTIME_ID);
}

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

// One way of drawing: opens its window, places its quads for a frame (untimed), draws and presents the frame
// (timed), closes on destruction. Enter makes its context (and for the engine, its renderer) the one in use for
// a turn, Leave ends the turn; the scenes are closed in the reverse order of opening.
class Scene
{
public:
    virtual ~Scene() = default;
    virtual bool Open(int side, int count) = 0;
    virtual void Place(int frame) = 0;
    virtual void Draw() = 0;
    virtual void Enter() { MakeCurrent(); }
    virtual void Leave() {}

protected:
    // The context Open made current, kept for the turns.
    void KeepContext()
    {
        m_glWindow = SDL_GL_GetCurrentWindow();
        m_glContext = SDL_GL_GetCurrentContext();
    }
    void MakeCurrent()
    {
        if (m_glWindow && m_glContext)
            SDL_GL_MakeCurrent(m_glWindow, m_glContext);
    }

private:
    SDL_Window* m_glWindow = nullptr;
    SDL_GLContext m_glContext = nullptr;
};

class EngineScene : public Scene
{
public:
    explicit EngineScene(std::function<std::shared_ptr<Nimbo::Renderer>()> make) : m_make(std::move(make)) {}
    ~EngineScene() override
    {
        MakeCurrent();
        m_ball.reset();
        if (m_renderer)
            m_renderer->Shutdown();
        m_system.SetRenderer(nullptr);
        m_renderer.reset();
        Nimbo::FreeRendererLibrary();
        if (m_window)
            m_windows.Destroy(m_window);
    }
    bool Open(int side, int count) override
    {
        m_side = side;
        m_window = m_windows.Create(L"engine", 0, 0, kWidth, kHeight, Nimbo::Platform::WindowStyle::Borderless);
        if (!m_window)
            return false;
        m_windows.Show(m_window, 5);
        m_renderer = m_make();
        if (!m_renderer)
            return false;
        m_system.SetRenderer(m_renderer);
        Nimbo::OsWinData data(m_window);
        if (!m_renderer->Init(&data, kWidth, kHeight))
            return false;
        KeepContext();
        m_renderer->SetViewport(0, 0, kWidth, kHeight);
        m_renderer->SetVSync(false);
        m_ball = m_renderer->CreateImage();
        const std::vector<uint32_t> pixels = BallPixels(side);
        if (!m_ball->CreateFromPixels(side, side, pixels.data()))
            return false;
        m_ball->FinishLoad("", "");
        m_quads.assign(size_t(count), Nimbo::ImageQuad());
        for (Nimbo::ImageQuad& q : m_quads) {
            q.width = q.height = float(side);
            q.uWidth = q.vHeight = 1.0f;
            q.colour = 0xFFFFFFFFu;
        }
        return true;
    }
    void Place(int frame) override
    {
        for (size_t i = 0; i < m_quads.size(); ++i)
            Position(int(i), frame, m_side, m_quads[i].x, m_quads[i].y);
    }
    // The engine finds its renderer through the newest platform object: one of the turn's own makes this one's
    // renderer the one its images and textures see.
    void Enter() override
    {
        MakeCurrent();
        m_turnSystem = std::make_unique<BenchSystem>();
        m_turnSystem->SetRenderer(m_renderer);
    }
    void Leave() override
    {
        // A platform object shuts its renderer down as it goes; this one only lends it.
        if (m_turnSystem)
            m_turnSystem->SetRenderer(nullptr);
        m_turnSystem.reset();
    }
    void Draw() override
    {
        m_renderer->BeginFrame();
        m_renderer->ClearColorBuffer();
        m_renderer->DrawImageQuads(m_ball.get(), m_quads.data(), int(m_quads.size()));
        m_renderer->EndFrame();
    }

private:
    std::function<std::shared_ptr<Nimbo::Renderer>()> m_make;
    BenchSystem m_system;
    std::unique_ptr<BenchSystem> m_turnSystem;
    Nimbo::Platform::SdlWindowService m_windows;
    Nimbo::Platform::WindowId m_window = 0;
    std::shared_ptr<Nimbo::Renderer> m_renderer;
    std::shared_ptr<Nimbo::Image> m_ball;
    std::vector<Nimbo::ImageQuad> m_quads;
    int m_side = 0;
};

class SdlScene : public Scene
{
public:
    ~SdlScene() override
    {
        if (m_ball)
            SDL_DestroyTexture(m_ball);
        if (m_renderer)
            SDL_DestroyRenderer(m_renderer);
        if (m_window)
            SDL_DestroyWindow(m_window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    bool Open(int side, int count) override
    {
        m_side = side;
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return false;
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
        SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
        SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
        m_window = SDL_CreateWindow("sdl", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_BORDERLESS);
        if (!m_window)
            return false;
        m_renderer = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_ACCELERATED);
        if (!m_renderer)
            return false;
        KeepContext();
        SDL_RendererInfo info;
        if (SDL_GetRendererInfo(m_renderer, &info) != 0 || std::string(info.name) != "opengl")
            return false;
        m_ball = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, side, side);
        const std::vector<uint32_t> pixels = BallPixels(side);
        SDL_UpdateTexture(m_ball, nullptr, pixels.data(), side * 4);
        SDL_SetTextureBlendMode(m_ball, SDL_BLENDMODE_BLEND);
        m_rects.assign(size_t(count), SDL_FRect{0, 0, float(side), float(side)});
        return true;
    }
    void Place(int frame) override
    {
        for (size_t i = 0; i < m_rects.size(); ++i)
            Position(int(i), frame, m_side, m_rects[i].x, m_rects[i].y);
    }
    void Draw() override
    {
        SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, 255);
        SDL_RenderClear(m_renderer);
        for (const SDL_FRect& r : m_rects)
            SDL_RenderCopyF(m_renderer, m_ball, nullptr, &r);
        SDL_RenderPresent(m_renderer);
    }

private:
    SDL_Window* m_window = nullptr;
    SDL_Renderer* m_renderer = nullptr;
    SDL_Texture* m_ball = nullptr;
    std::vector<SDL_FRect> m_rects;
    int m_side = 0;
};

// The limit: the frame's quads in one array of positions and texture coordinates, filled before the frame, one
// colour set once, one indexed draw per frame.
class RawGlScene : public Scene
{
public:
    ~RawGlScene() override
    {
        MakeCurrent();
        if (m_texture)
            glDeleteTextures(1, &m_texture);
        if (m_context)
            SDL_GL_DeleteContext(m_context);
        if (m_window)
            SDL_DestroyWindow(m_window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    bool Open(int side, int count) override
    {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return false;
        m_window = SDL_CreateWindow("raw", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_BORDERLESS);
        if (!m_window)
            return false;
        m_context = SDL_GL_CreateContext(m_window);
        if (!m_context || SDL_GL_MakeCurrent(m_window, m_context) != 0)
            return false;
        KeepContext();
        SDL_GL_SetSwapInterval(0);
        glViewport(0, 0, kWidth, kHeight);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, kWidth, kHeight, 0, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glGenTextures(1, &m_texture);
        glBindTexture(GL_TEXTURE_2D, m_texture);
        const std::vector<uint32_t> pixels = BallPixels(side);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, side, side, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
        glEnable(GL_TEXTURE_2D);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glColor4ub(255, 255, 255, 255);
        m_side = side;
        m_vertices.resize(size_t(count) * 16);
        m_indices.resize(size_t(count) * 6);
        Place(0);
        for (int i = 0; i < count; ++i) {
            const GLuint first = GLuint(i) * 4;
            const GLuint index[6] = {first, first + 1, first + 3, first + 1, first + 2, first + 3};
            std::copy(index, index + 6, m_indices.begin() + size_t(i) * 6);
        }
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glVertexPointer(2, GL_FLOAT, 16, m_vertices.data());
        glTexCoordPointer(2, GL_FLOAT, 16, m_vertices.data() + 2);
        glClearColor(0, 0, 0, 1);
        return true;
    }
    void Place(int frame) override
    {
        const float s = float(m_side);
        for (size_t i = 0; i < m_vertices.size() / 16; ++i) {
            float x, y;
            Position(int(i), frame, m_side, x, y);
            const float v[16] = {x, y, 0, 0, x + s, y, 1, 0, x + s, y + s, 1, 1, x, y + s, 0, 1};
            std::copy(v, v + 16, m_vertices.begin() + ptrdiff_t(i) * 16);
        }
    }
    void Draw() override
    {
        glClear(GL_COLOR_BUFFER_BIT);
        glDrawElements(GL_TRIANGLES, GLsizei(m_indices.size()), GL_UNSIGNED_INT, m_indices.data());
        SDL_GL_SwapWindow(m_window);
    }

private:
    SDL_Window* m_window = nullptr;
    SDL_GLContext m_context = nullptr;
    GLuint m_texture = 0;
    std::vector<float> m_vertices;
    std::vector<GLuint> m_indices;
    int m_side = 0;
};

struct Way
{
    const char* name;
    std::function<std::unique_ptr<Scene>()> make;
};

// A timed frame; a function of its own, so callgrind can count the drawing alone (--toggle-collect='*TimedDraw*').
// Only the drawing is timed: placing the quads is the benchmark's own work, done alike for every way before it.
// The main thread's page faults are counted around the timed part, outside its clocks: a way that had the
// driver fault in fresh memory every frame would show here.
__attribute__((noinline)) void TimedDraw(Scene& scene, std::vector<double>& wall, std::vector<double>& cpu,
                                         long& faults)
{
    const long faults0 = MainThreadFaults();
    const double wall0 = WallSeconds(), cpu0 = ThreadSeconds();
    scene.Draw();
    const double cpuTime = ThreadSeconds() - cpu0;
    const double wallTime = WallSeconds() - wall0;
    faults += MainThreadFaults() - faults0;
    wall.push_back(wallTime);
    cpu.push_back(cpuTime);
}

// A way open for the turns: its scene and the next frame it draws (every way draws the same frames in turn).
struct OpenWay
{
    std::unique_ptr<Scene> scene;
    int frame = 0;
};

// Opens the way's scene and draws sixteen frames to settle (the driver compiles its shaders then, some only after
// several draws: llvmpipe compiles one more for the OpenGL back end within its first dozen frames).
bool Open(const Way& way, int side, int count, OpenWay& out)
{
    constexpr int kSettling = 16;
    out.scene = way.make();
    if (!out.scene->Open(side, count))
        return false;
    for (out.frame = 0; out.frame < kSettling; ++out.frame) {
        out.scene->Place(out.frame);
        out.scene->Draw();
    }
    out.scene->Leave();
    return true;
}

// One turn: the way's context made current, one frame untimed, then the timed frames, each frame's wall and CPU
// time kept so that a frame the machine held up weighs no more than any other.
void Turn(OpenWay& way, int frames, std::vector<double>& wall, std::vector<double>& cpu, long& faults)
{
    way.scene->Enter();
    way.scene->Place(way.frame);
    way.scene->Draw();
    ++way.frame;
    for (int f = 0; f < frames; ++f, ++way.frame) {
        way.scene->Place(way.frame);
        TimedDraw(*way.scene, wall, cpu, faults);
    }
    way.scene->Leave();
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    const int onlySide = argc > 3 ? std::atoi(argv[2]) : 0;
    const int onlyCount = argc > 3 ? std::atoi(argv[3]) : 0;
    const int fixedFrames = argc > 4 ? std::max(1, std::atoi(argv[4])) : 0;
    const std::string onlyWay = argc > 5 ? argv[5] : "";
    // One rasteriser setting for every way; fewer threads than cores keeps them off a busy machine's other work.
    setenv("LP_NUM_THREADS", "2", 0);
    std::printf("LP_NUM_THREADS=%s for every way; load average at start: %s\n", std::getenv("LP_NUM_THREADS"),
                bench::LoadAverage().c_str());
    const Way ways[] = {
        {"OpenGL", [] { return std::make_unique<EngineScene>([] { return Nimbo::CreateGlRenderer(); }); }},
        {"Direct3D 9", [] { return std::make_unique<EngineScene>([] { return Nimbo::CreateD3D9Renderer(); }); }},
        {"Direct3D 8", [] { return std::make_unique<EngineScene>([] { return Nimbo::CreateD3D8Renderer(); }); }},
        {"SDL", [] { return std::make_unique<SdlScene>(); }},
        {"raw GL", [] { return std::make_unique<RawGlScene>(); }}};
    constexpr int kWays = 5, kRaw = 4;
    Nimbo::RegisterGlRendererBackend();
    Nimbo::RegisterD3D9RendererBackend();
    Nimbo::RegisterD3D8RendererBackend();
    const int sides[] = {8, 64};
    const int counts[] = {1000, 5000, 20000, 100000};
    // Per size and count, per way: the figures of each round (0 where the way did not run).
    struct Figures
    {
        std::vector<double> fps[kWays], cpu[kWays];
        long faults[kWays] = {}, timedFrames[kWays] = {};
    };
    std::map<std::pair<int, int>, Figures> figures;
    auto chosen = [&](int side, int count) {
        return (onlySide == 0 || side == onlySide) && (onlyCount == 0 || count == onlyCount);
    };
    for (int side : sides)
        for (int count : counts) {
            if (!chosen(side, count))
                continue;
            // About a quarter of a second of timed frames for each way in a round at the larger counts, and never
            // fewer than sixteen (a median of fewer swings with the machine's load), gathered in turns of a few
            // frames.
            constexpr int kTurnFrames = 4;
            const int frames = fixedFrames ? fixedFrames : std::clamp(500000 / (count * (side > 8 ? 4 : 1)), 16, 48);
            Figures& fig = figures[{side, count}];
            OpenWay open[kWays];
            for (int w = 0; w < kWays; ++w) {
                if (!onlyWay.empty() && onlyWay != ways[w].name)
                    continue;
                if (!Open(ways[w], side, count, open[w])) {
                    std::fprintf(stderr, "%s could not draw\n", ways[w].name);
                    open[w].scene.reset();
                }
            }
            // A first turn of every way, not counted: the driver builds some of its code only on its first frames
            // in a process, and whichever way came first would pay for it.
            for (OpenWay& way : open) {
                std::vector<double> wall, cpu;
                long faults = 0;
                if (way.scene)
                    Turn(way, 1, wall, cpu, faults);
            }
            int order[kWays] = {0, 1, 2, 3, 4};
            std::mt19937 shuffler(20000);
            for (int round = 0; round < rounds; ++round) {
                std::vector<double> wall[kWays], cpu[kWays];
                // The order of the turns is shuffled for every cycle: a way's turn after another's pays for some of
                // what that one left behind (measured: the way after the raw loop came out a few per cent slower),
                // so no way may always follow the same one.
                for (int done = 0; done < frames; done += kTurnFrames) {
                    std::shuffle(order, order + kWays, shuffler);
                    for (int w : order) {
                        if (!open[w].scene)
                            continue;
                        Turn(open[w], std::min(kTurnFrames, frames - done), wall[w], cpu[w], fig.faults[w]);
                        fig.timedFrames[w] += std::min(kTurnFrames, frames - done);
                    }
                }
                for (int w = 0; w < kWays; ++w) {
                    if (!open[w].scene)
                        continue;
                    const double wallMedian = bench::Median(wall[w]);
                    const double fps = wallMedian > 0 ? 1.0 / wallMedian : 0;
                    const double cpuMs = bench::Median(cpu[w]) * 1000.0;
                    fig.fps[w].resize(size_t(rounds));
                    fig.cpu[w].resize(size_t(rounds));
                    fig.fps[w][size_t(round)] = fps;
                    fig.cpu[w][size_t(round)] = cpuMs;
                    std::printf("%-10s %2dx%-2d %6d quads, round %2d: %8.1f fps %9.3f ms CPU per frame\n", ways[w].name,
                                side, side, count, round + 1, fps, cpuMs);
                }
                std::fflush(stdout);
            }
            // The engine's platform objects go in the reverse order of their making.
            for (int w = kWays - 1; w >= 0; --w)
                open[w].scene.reset();
        }

    // The median of a way's figures, and the median over the rounds of its figure against the raw loop's.
    auto median = [](const std::vector<double>& v) {
        std::vector<double> kept;
        for (double x : v)
            if (x > 0)
                kept.push_back(x);
        return bench::Median(kept);
    };
    auto pairedRatio = [](const std::vector<double>& v, const std::vector<double>& raw) {
        std::vector<double> ratios;
        for (size_t r = 0; r < v.size() && r < raw.size(); ++r)
            if (v[r] > 0 && raw[r] > 0)
                ratios.push_back(v[r] / raw[r]);
        return bench::Median(ratios);
    };
    std::printf("\nMedians of %d rounds of interleaved turns, each turn's figure that of its median frame. fps: frames "
                "per second; cpu: main-thread CPU ms per frame. Ratios: the median over the rounds of each round's "
                "figure against the raw loop's.\n",
                rounds);
    std::printf("%-7s %7s | %8s %8s %8s %8s %8s | %7s %7s %7s %7s %7s | %6s %6s %6s | %6s %6s %6s\n", "size", "quads",
                "GL fps", "D3D9 fps", "D3D8 fps", "SDL fps", "raw fps", "GL cpu", "D9 cpu", "D8 cpu", "SDL cpu",
                "raw cpu", "GL/raw", "D9/raw", "D8/raw", "GL/raw", "D9/raw", "D8/raw");
    for (const auto& [key, fig] : figures) {
        double f[kWays], c[kWays], rc[3], rf[3];
        for (int w = 0; w < kWays; ++w) {
            f[w] = median(fig.fps[w]);
            c[w] = median(fig.cpu[w]);
        }
        for (int w = 0; w < 3; ++w) {
            rc[w] = pairedRatio(fig.cpu[w], fig.cpu[kRaw]);
            rf[w] = pairedRatio(fig.fps[w], fig.fps[kRaw]);
        }
        const std::string size = std::to_string(key.first) + "x" + std::to_string(key.first);
        std::printf("%-7s %7d | %8.1f %8.1f %8.1f %8.1f %8.1f | %7.2f %7.2f %7.2f %7.2f %7.2f | %6.2f %6.2f %6.2f | "
                    "%6.2f %6.2f %6.2f\n",
                    size.c_str(), key.second, f[0], f[1], f[2], f[3], f[4], c[0], c[1], c[2], c[3], c[4], rc[0], rc[1],
                    rc[2], rf[0], rf[1], rf[2]);
    }
    std::printf("The first ratios are main-thread CPU time against the raw loop's (goal: at most 1.05), the second "
                "frame rates against the raw loop's (goal: at least 0.95).\n");
    std::printf("Main-thread page faults per timed frame:\n");
    for (const auto& [key, fig] : figures) {
        std::printf("%dx%d %7d quads:", key.first, key.first, key.second);
        for (int w = 0; w < kWays; ++w) {
            const long frames = fig.timedFrames[w];
            std::printf(" %s %.1f%s", ways[w].name, frames > 0 ? double(fig.faults[w]) / double(frames) : 0.0,
                        w + 1 < kWays ? "," : "\n");
        }
    }
    std::printf("LP_NUM_THREADS=%s; load average at the end: %s\n", std::getenv("LP_NUM_THREADS"),
                bench::LoadAverage().c_str());
    return 0;
}
