// N textured, alpha-blended 64 x 64 quads moving every frame in a 1024 x 768 window, drawn through the engine's
// OpenGL back end (one quad list per frame, and one image draw per quad) and through SDL2's own renderer on its
// OpenGL driver. Each iteration is one presented frame; the summary prints frames per second and the ratios.
// Frames per second count wall time: the software rasteriser draws on threads of its own.
// Run under a display, e.g. xvfb-run -a -s "-screen 0 1280x1024x24" ./bench_gl_quads

#include "Renderer/ImageQuad.h"
#include "Renderer/Renderer/OpenGl/GlImage.h"
#include "Renderer/Renderer/OpenGl/GlWinRenderer.h"
#include "engine/core/OsData.h"
#include "engine/core/System.h"
#include "platform/SdlWindowService.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kSide = 64;

class BenchSystem : public Nimbo::System
{
public:
    void CreateServices() override {}
    void SetRenderer(std::shared_ptr<Nimbo::Renderer> renderer) { m_renderer = std::move(renderer); }
};

// A 64 x 64 ball: opaque in the middle, fading to transparent at the rim; 0xAARRGGBB words.
std::vector<uint32_t> BallPixels()
{
    std::vector<uint32_t> pixels(kSide * kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const float dx = x - 31.5f, dy = y - 31.5f;
            const float d = std::sqrt(dx * dx + dy * dy) / 32.0f;
            const uint32_t alpha = d >= 1.0f ? 0 : uint32_t(255 * (1.0f - d * d));
            pixels[y * kSide + x] = alpha << 24 | uint32_t(x * 4) << 16 | uint32_t(y * 4) << 8 | 0xC0u;
        }
    return pixels;
}

// Where quad i stands in frame f: each one bounces along its own line.
void Position(int i, int f, float& x, float& y)
{
    const float px = float((i * 7919 + f * (1 + i % 5)) % (2 * (kWidth - kSide)));
    const float py = float((i * 104729 + f * (1 + i % 3)) % (2 * (kHeight - kSide)));
    x = px < kWidth - kSide ? px : 2 * (kWidth - kSide) - px;
    y = py < kHeight - kSide ? py : 2 * (kHeight - kSide) - py;
}

struct EngineScene
{
    BenchSystem system;
    Nimbo::Platform::SdlWindowService windows;
    Nimbo::Platform::WindowId window = 0;
    std::shared_ptr<Nimbo::GlWinRenderer> renderer;
    std::shared_ptr<Nimbo::Image> ball;

    bool Open()
    {
        window = windows.Create(L"engine", 0, 0, kWidth, kHeight, Nimbo::Platform::WindowStyle::Borderless);
        if (!window)
            return false;
        windows.Show(window, 5);
        renderer = std::make_shared<Nimbo::GlWinRenderer>();
        system.SetRenderer(renderer);
        Nimbo::OsWinData data(window);
        if (!renderer->Init(&data, kWidth, kHeight))
            return false;
        renderer->SetViewport(0, 0, kWidth, kHeight);
        renderer->SetVSync(false);
        ball = renderer->CreateImage();
        const std::vector<uint32_t> pixels = BallPixels();
        if (!ball->CreateFromPixels(kSide, kSide, pixels.data()))
            return false;
        ball->UpdateTextureCorners();
        return true;
    }
    ~EngineScene()
    {
        ball.reset();
        if (renderer)
            renderer->Shutdown();
        system.SetRenderer(nullptr);
        renderer.reset();
        if (window)
            windows.Destroy(window);
    }
};

struct SdlScene
{
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* ball = nullptr;

    bool Open()
    {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return false;
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
        SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
        window = SDL_CreateWindow("sdl", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_BORDERLESS);
        if (!window)
            return false;
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
        if (!renderer)
            return false;
        SDL_RendererInfo info;
        if (SDL_GetRendererInfo(renderer, &info) != 0 || std::string(info.name) != "opengl")
            return false;
        ball = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, kSide, kSide);
        const std::vector<uint32_t> pixels = BallPixels();
        SDL_UpdateTexture(ball, nullptr, pixels.data(), kSide * 4);
        SDL_SetTextureBlendMode(ball, SDL_BLENDMODE_BLEND);
        return true;
    }
    ~SdlScene()
    {
        if (ball)
            SDL_DestroyTexture(ball);
        if (renderer)
            SDL_DestroyRenderer(renderer);
        if (window)
            SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

void SetFrameCounter(benchmark::State& state)
{
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void EngineQuadList(benchmark::State& state)
{
    EngineScene scene;
    if (!scene.Open()) {
        state.SkipWithError("no OpenGL window");
        return;
    }
    const int n = int(state.range(0));
    std::vector<Nimbo::ImageQuad> quads(n);
    for (Nimbo::ImageQuad& q : quads) {
        q.width = q.height = kSide;
        q.uWidth = q.vHeight = 1.0f;
        q.colour = 0xFFFFFFFFu;
    }
    int frame = 0;
    for (auto _ : state) {
        for (int i = 0; i < n; ++i)
            Position(i, frame, quads[i].x, quads[i].y);
        scene.renderer->BeginFrame();
        scene.renderer->DrawImageQuads(scene.ball.get(), quads.data(), n);
        scene.renderer->EndFrame();
        ++frame;
    }
    SetFrameCounter(state);
}

void EngineImageDraws(benchmark::State& state)
{
    EngineScene scene;
    if (!scene.Open()) {
        state.SkipWithError("no OpenGL window");
        return;
    }
    const int n = int(state.range(0));
    int frame = 0;
    for (auto _ : state) {
        scene.renderer->BeginFrame();
        for (int i = 0; i < n; ++i) {
            float x, y;
            Position(i, frame, x, y);
            scene.renderer->DrawImageAt(scene.ball.get(), x, y, 0xFFFFFFFFu);
        }
        scene.renderer->EndFrame();
        ++frame;
    }
    SetFrameCounter(state);
}

void SdlRenderer(benchmark::State& state)
{
    SdlScene scene;
    if (!scene.Open()) {
        state.SkipWithError("no SDL OpenGL renderer");
        return;
    }
    const int n = int(state.range(0));
    int frame = 0;
    for (auto _ : state) {
        SDL_SetRenderDrawColor(scene.renderer, 0, 0, 0, 255);
        SDL_RenderClear(scene.renderer);
        for (int i = 0; i < n; ++i) {
            SDL_FRect r{0, 0, float(kSide), float(kSide)};
            Position(i, frame, r.x, r.y);
            SDL_RenderCopyF(scene.renderer, scene.ball, nullptr, &r);
        }
        SDL_RenderPresent(scene.renderer);
        ++frame;
    }
    SetFrameCounter(state);
}

// Keeps the median frames per second of each case for the closing table.
class FpsReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            auto it = run.counters.find("fps");
            if (it != run.counters.end() && run.aggregate_name == "median")
                fps[run.run_name.function_name + "/" + run.run_name.args] = it->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> fps;
};

const int kCounts[] = {1000, 5000, 20000};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // The three ways take turns at each size, so a busy machine weighs on all of them alike.
    for (int n : kCounts) {
        for (auto [name, function] :
             {std::make_pair("EngineQuadList", &EngineQuadList), std::make_pair("EngineImageDraws", &EngineImageDraws),
              std::make_pair("SdlRenderer", &SdlRenderer)})
            benchmark::RegisterBenchmark(name, function)
                ->Arg(n)
                ->Unit(benchmark::kMillisecond)
                ->MinTime(2.0)
                ->UseRealTime()
                ->Repetitions(3)
                ->ReportAggregatesOnly(true);
    }
    FpsReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%8s %14s %14s %14s %10s %10s\n", "N", "quad list fps", "per-image fps", "SDL fps", "list/SDL",
                "image/SDL");
    for (int n : kCounts) {
        const std::string suffix = "/" + std::to_string(n);
        const double list = reporter.fps["EngineQuadList" + suffix];
        const double single = reporter.fps["EngineImageDraws" + suffix];
        const double sdl = reporter.fps["SdlRenderer" + suffix];
        std::printf("%8d %14.1f %14.1f %14.1f %10.2f %10.2f\n", n, list, single, sdl, sdl > 0 ? list / sdl : 0.0,
                    sdl > 0 ? single / sdl : 0.0);
    }
    benchmark::Shutdown();
    return 0;
}
