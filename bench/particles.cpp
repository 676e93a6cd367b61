// 100 particle systems of 500 live particles each, advanced one 1/30 s step and drawn every frame through the
// OpenGL back end, against drawing the same 50,000 quads (the systems' own, captured once) with the same texture
// and drawing state through the renderer's quad list alone, moved every frame. Each iteration is one presented frame;
// the summary prints the frame times and their ratio (goal: particles cost at most 1.3 times the bare quads). Run under
// a display, e.g. xvfb-run -a -s "-screen 0 1280x1024x24" ./bench_particles

#include "Renderer/Graphics.h"
#include "Renderer/Image.h"
#include "Renderer/ImageQuad.h"
#include "Renderer/Renderer/OpenGl/GlWinRenderer.h"
#include "bench/BenchSupport.h"
#include "engine/content/PfxParticleSystem.h"
#include "engine/core/OsData.h"
#include "engine/core/Random.h"
#include "engine/core/System.h"
#include "platform/SdlWindowService.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kSide = 16;
constexpr int kSystems = 100;
constexpr int kParticles = 500;

class BenchSystem : public Nimbo::System
{
public:
    void CreateServices() override {}
    void SetRenderer(std::shared_ptr<Nimbo::Renderer> renderer) { m_renderer = std::move(renderer); }
};

// A soft 16 x 16 dot, white with alpha falling to the rim; 0xAARRGGBB words.
std::vector<uint32_t> DotPixels()
{
    std::vector<uint32_t> pixels(kSide * kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const float dx = x - 7.5f, dy = y - 7.5f;
            const float d = std::sqrt(dx * dx + dy * dy) / 8.0f;
            const uint32_t alpha = d >= 1.0f ? 0 : uint32_t(255 * (1.0f - d * d));
            pixels[y * kSide + x] = alpha << 24 | 0xFFFFFFu;
        }
    return pixels;
}

// An endless emitter that holds 500 particles once it has run for a second.
Pfx::TPfxParticleSystemInfo Fountain()
{
    Pfx::TPfxParticleSystemInfo d;
    d.nEmission = 600.0f;
    d.fLifetime = -1.0f;
    d.fParticleLifeMin = 1.0f;
    d.fParticleLifeMax = 1.0f;
    d.fSpread = 6.2831855f;
    d.fSpeedMin = 0.5f;
    d.fSpeedMax = 2.0f;
    d.fGravityMin = 1.0f;
    d.fGravityMax = 2.0f;
    d.fRadialAccelMin = -1.0f;
    d.fRadialAccelMax = 1.0f;
    d.fTangentialAccelMin = -1.0f;
    d.fTangentialAccelMax = 1.0f;
    d.fSizeStart = 1.0f;
    d.fSizeEnd = 0.5f;
    d.fSpinEnd = 3.0f;
    d.m_colors[0] = {1.0f, 1.0f, 1.0f, 1.0f};
    d.m_colors[1] = {1.0f, 0.8f, 0.2f, 0.8f};
    d.m_colors[2] = {1.0f, 0.2f, 0.1f, 0.0f};
    d.m_colTimePeriods[0] = 0.4f;
    d.m_colTimePeriods[1] = 0.5f;
    d.m_colorsActive = 3;
    d.fColorVar = 0.2f;
    d.m_emiterShape = 1;
    d.m_shapeSizeA = 20.0f;
    d.m_shapeSizeB = 20.0f;
    return d;
}

struct Scene
{
    BenchSystem system;
    Nimbo::Platform::SdlWindowService windows;
    Nimbo::Platform::WindowId window = 0;
    std::shared_ptr<Nimbo::GlWinRenderer> renderer;
    std::shared_ptr<Nimbo::Image> dot;

    bool Open()
    {
        window = windows.Create(L"particles", 0, 0, kWidth, kHeight, Nimbo::Platform::WindowStyle::Borderless);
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
        dot = renderer->CreateImage();
        const std::vector<uint32_t> pixels = DotPixels();
        if (!dot->CreateFromPixels(kSide, kSide, pixels.data()))
            return false;
        dot->UpdateTextureCorners();
        return true;
    }
    ~Scene()
    {
        dot.reset();
        if (renderer)
            renderer->Shutdown();
        system.SetRenderer(nullptr);
        renderer.reset();
        if (window)
            windows.Destroy(window);
    }
};

void SetFrameCounter(benchmark::State& state)
{
    state.counters["ms"] = benchmark::Counter(double(state.iterations()) / 1000.0,
                                              benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// 100 fountains on a grid, run to their steady state; the same every time.
std::vector<std::shared_ptr<Pfx::pfxParticleSystem>> MakeSystems(const std::shared_ptr<Nimbo::Image>& dot)
{
    Pfx::ParticleRandomSeed(12345);
    Nimbo::RandomSeed(12345);
    std::vector<std::shared_ptr<Pfx::pfxParticleSystem>> systems;
    for (int i = 0; i < kSystems; ++i) {
        auto system = std::make_shared<Pfx::pfxParticleSystem>();
        system->SetInfo(Fountain());
        system->SetTexture(dot);
        system->FireAt(float(40 + (i % 10) * 100), float(40 + (i / 10) * 72), 0.0f);
        system->Update(1.5f);
        systems.push_back(system);
    }
    return systems;
}

// Keeps the quads a system hands to the renderer.
class CapturingGraphics : public Nimbo::Graphics
{
public:
    void SubmitImageQuadsTransformed(const std::shared_ptr<Nimbo::Image>&, const Nimbo::TransformedImageQuad* quads,
                                     int count) override
    {
        lists.emplace_back(quads, quads + count);
    }
    std::vector<std::vector<Nimbo::TransformedImageQuad>> lists;
};

void ParticleSystems(benchmark::State& state)
{
    Scene scene;
    if (!scene.Open()) {
        state.SkipWithError("no OpenGL window");
        return;
    }
    auto systems = MakeSystems(scene.dot);
    int live = 0;
    for (const auto& system : systems)
        live += system->GetLiveCount();
    Nimbo::Graphics graphics;
    graphics.SetClipBounds(0, 0, kWidth, kHeight);
    auto frame = [&] {
        scene.renderer->BeginFrame();
        for (const auto& system : systems) {
            system->Update(Pfx::pfxParticleSystem::kStep);
            system->Render(graphics);
        }
        scene.renderer->EndFrame();
    };
    // The software rasteriser compiles its shaders in the first frames of a context.
    for (int warm = 0; warm < 3; ++warm)
        frame();
    for (auto _ : state)
        frame();
    state.counters["particles"] = live;
    SetFrameCounter(state);
}

// The very quads the systems draw at their steady state, with the same drawing state, only moved each frame.
void BareQuads(benchmark::State& state)
{
    Scene scene;
    if (!scene.Open()) {
        state.SkipWithError("no OpenGL window");
        return;
    }
    CapturingGraphics capture;
    for (const auto& system : MakeSystems(scene.dot))
        system->Render(capture);
    int count = 0;
    for (const auto& list : capture.lists)
        count += int(list.size());
    Nimbo::Graphics graphics;
    graphics.SetClipBounds(0, 0, kWidth, kHeight);
    int frames = 0;
    auto frame = [&] {
        const float step = (frames++ % 2) ? 1.0f : -1.0f;
        scene.renderer->BeginFrame();
        for (auto& list : capture.lists) {
            for (Nimbo::TransformedImageQuad& q : list)
                q.transform.Translate(step, 0.0f);
            graphics.SetColor(Nimbo::Color(255, 255, 255, 255));
            graphics.SetDrawMode(0);
            graphics.SetImageBlending(true);
            graphics.SetLinearFilter(true);
            graphics.SetPixelSnap(false);
            graphics.SetWrapMode(1);
            graphics.DrawTransformedImageQuads(scene.dot, list.data(), int(list.size()));
        }
        scene.renderer->EndFrame();
    };
    for (int warm = 0; warm < 3; ++warm)
        frame();
    for (auto _ : state)
        frame();
    state.counters["particles"] = count;
    SetFrameCounter(state);
}

// Keeps every round's frame time of each case for the closing line.
class FrameReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            auto it = run.counters.find("ms");
            if (it != run.counters.end() && !run.error_occurred)
                ms[run.run_name.function_name].push_back(it->second.value);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, std::vector<double>> ms;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Both cases take turns, so a busy machine weighs on them alike.
    for (int round = 0; round < 3; ++round)
        for (auto [name, function] :
             {std::make_pair("ParticleSystems", &ParticleSystems), std::make_pair("BareQuads", &BareQuads)})
            benchmark::RegisterBenchmark(name, function)
                ->Unit(benchmark::kMillisecond)
                ->MinTime(2.0)
                ->UseRealTime()
                ->Repetitions(1);
    FrameReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double particles = bench::Median(reporter.ms["ParticleSystems"]);
    const double bare = bench::Median(reporter.ms["BareQuads"]);
    std::printf("\nmedian frame: particle systems %.2f ms, bare quads %.2f ms, ratio %.2f (goal at most 1.30)\n",
                particles, bare, bare > 0.0 ? particles / bare : 0.0);
    return 0;
}
