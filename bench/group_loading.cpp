// A resource group of 200 pictures loaded on the loader thread while the main loop draws frames, against decoding
// the same files in a plain loop on one thread (the engine's decoders over the pak layer, nothing else; the loop
// keeps the pictures, as a load does, and is also timed dropping each at once). Prints the medians of the rounds:
// the load-time ratio loader / plain loop (goal: at most 1.1) and the longest frame during the background load
// against the longest of as many idle frames (goal: at most 2x); the synchronous group load on the main thread and
// the loader beside an idle main thread are shown too. The load ends for the main loop at the first frame that
// finds the loader idle, as it does for the loading screen; the frames that then still upload its textures (a
// quarter of a megabyte a frame) count as load frames too.
// Wall time swings with a busy machine, so both ratios are also given in CPU time, which the goals are judged on:
// the loader thread's CPU time (the process's less the main thread's, with Mesa's software rasteriser drawing on
// the main thread: LP_NUM_THREADS=0) against the plain loop's, and the main thread's CPU time per frame.
// Run under a display: xvfb-run -a -s "-screen 0 1280x1024x24" build/test/bench/bench_group_loading [rounds]
#include "Renderer/Image.h"
#include "Renderer/ImageDecoders.h"
#include "Renderer/ImageQuad.h"
#include "Renderer/Renderer/OpenGl/GlWinRenderer.h"
#include "bench/BenchSupport.h"
#include "engine/content/ResInstance.h"
#include "engine/content/ResourceManager.h"
#include "engine/core/OsData.h"
#include "engine/core/PakFileSystem.h"
#include "engine/core/System.h"
#include "platform/SdlWindowService.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <time.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kPictures = 200;
constexpr int kQuads = 400; // what the loading screen's animation stands for

class BenchSystem : public Nimbo::System
{
public:
    void CreateServices() override {}
    using System::m_renderer;
    using System::m_resourceManager;
};

std::string PictureName(int i)
{
    char name[32];
    std::snprintf(name, sizeof name, "p%03d.png", i);
    return name;
}

// Twenty different pictures (sizes from 128 x 128 to 256 x 256, with alpha) copied to 200 names, and a manifest
// that declares them as one group.
bool MakeFiles(const fs::path& folder)
{
    const char* sizes[] = {"128x128", "256x128", "256x256", "192x192"};
    fs::create_directories(folder / "pics");
    for (int i = 0; i < 20; ++i) {
        const std::string seed = std::to_string(i + 1);
        if (!bench::RunProgram("convert", {"-size", sizes[i % 4], "-seed", seed, "plasma:fractal", "-alpha", "set",
                                           "-channel", "A", "-fx", "(i+j)/(w+h)", "+channel",
                                           "PNG32:" + (folder / "pics" / PictureName(i)).string()}))
            return false;
    }
    for (int i = 20; i < kPictures; ++i)
        fs::copy_file(folder / "pics" / PictureName(i % 20), folder / "pics" / PictureName(i));
    std::ofstream manifest(folder / "bench_manifest.xml", std::ios::binary);
    manifest << "<ResourceManifest>\n<Resources id=\"Bench\">\n<SetDefaults path=\"pics\" idprefix=\"\"/>\n";
    for (int i = 0; i < kPictures; ++i)
        manifest << "<Image id=\"PIC_" << i << "\" path=\"" << PictureName(i) << "\"/>\n";
    manifest << "</Resources>\n</ResourceManifest>\n";
    return bool(manifest);
}

double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double CpuSeconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}
double ThreadCpu()
{
    return CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
}
double ProcessCpu()
{
    return CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
}

struct FrameTime
{
    double wall = 0;
    double cpu = 0; // the main thread's
};

// The main loop's frame: a screenful of moving quads of one picture, presented.
class Frames
{
public:
    explicit Frames(const std::shared_ptr<Nimbo::Renderer>& renderer) : m_renderer(renderer)
    {
        const int side = 32;
        std::vector<uint32_t> pixels(size_t(side) * side, 0x80C0A060u);
        m_picture = renderer->CreateImage();
        m_picture->CreateFromPixels(side, side, pixels.data());
        m_picture->FinishLoad("", "");
        m_quads.assign(kQuads, Nimbo::ImageQuad());
        for (Nimbo::ImageQuad& q : m_quads) {
            q.width = q.height = float(side);
            q.uWidth = q.vHeight = 1.0f;
            q.colour = 0xFFFFFFFFu;
        }
    }
    // The frame's wall time and the main thread's CPU time in seconds.
    FrameTime Frame()
    {
        const double start = Now();
        const double cpu = ThreadCpu();
        ++m_frame;
        for (size_t i = 0; i < m_quads.size(); ++i) {
            m_quads[i].x = float((i * 7919 + size_t(m_frame) * (1 + i % 5)) % (kWidth - 32));
            m_quads[i].y = float((i * 104729 + size_t(m_frame) * (1 + i % 3)) % (kHeight - 32));
        }
        m_renderer->BeginFrame();
        m_renderer->ClearColorBuffer();
        m_renderer->DrawImageQuads(m_picture.get(), m_quads.data(), int(m_quads.size()));
        m_renderer->EndFrame();
        return {Now() - start, ThreadCpu() - cpu};
    }

private:
    std::shared_ptr<Nimbo::Renderer> m_renderer;
    std::shared_ptr<Nimbo::Image> m_picture;
    std::vector<Nimbo::ImageQuad> m_quads;
    long m_frame = 0;
};

std::shared_ptr<Nimbo::ResourceManager> FreshManager(BenchSystem& system)
{
    auto manager = std::make_shared<Nimbo::ResourceManager>();
    system.m_resourceManager = manager;
    if (!manager->LoadManifest("bench_manifest.xml"))
        return nullptr;
    return manager;
}

struct Round
{
    double plain = 0;
    double plainDropped = 0;
    double synchronous = 0;
    double background = 0;
    double backgroundQuiet = 0;
    double synchronousCpu = 0;
    double longestLoadFrame = 0;
    double longestIdleFrame = 0;
    double medianIdleFrame = 0;
    double plainCpu = 0;
    double loaderCpu = 0; // the process's CPU time during the background load, less the main thread's
    double longestLoadFrameCpu = 0;
    double longestIdleFrameCpu = 0;
    int loadFrames = 0;
    int uploadFrames = 0; // frames after the loader's end that still uploaded
    int loaded = 0;
};

Round Measure(BenchSystem& system, Frames& frames, Nimbo::GlRenderer& renderer)
{
    Round round;
    double start = Now();
    int decoded = 0;
    for (int i = 0; i < kPictures; ++i)
        decoded += Nimbo::LoadImageFile("pics/" + PictureName(i), true) ? 1 : 0;
    round.plainDropped = Now() - start;
    // A load keeps what it decoded; so does this loop, so both pay for fresh memory alike.
    {
        std::vector<Nimbo::DecodedImage> kept;
        start = Now();
        const double cpu = ThreadCpu();
        for (int i = 0; i < kPictures; ++i)
            kept.push_back(Nimbo::LoadImageFile("pics/" + PictureName(i), true));
        round.plainCpu = ThreadCpu() - cpu;
        round.plain = Now() - start;
    }
    if (decoded != kPictures)
        std::fprintf(stderr, "only %d of %d pictures decoded in the plain loop\n", decoded, kPictures);

    if (auto manager = FreshManager(system)) {
        start = Now();
        const double cpu = ThreadCpu();
        manager->LoadGroup("Bench");
        round.synchronousCpu = ThreadCpu() - cpu;
        round.synchronous = Now() - start;
    }

    // The loader alone: the main thread only waits, so what remains is the loader's own cost.
    if (auto quiet = FreshManager(system)) {
        auto group = quiet->AcquireGroup("Bench");
        group->QueueLoad();
        start = Now();
        quiet->StartQueuedGroupLoading();
        while (quiet->IsLoaderBusy())
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        round.backgroundQuiet = Now() - start;
        quiet->JoinLoader();
    }

    auto manager = FreshManager(system);
    if (!manager)
        return round;
    auto group = manager->AcquireGroup("Bench");
    group->QueueLoad();
    std::vector<double> loadFrames, loadFramesCpu;
    start = Now();
    const double processCpu = ProcessCpu();
    const double mainCpu = ThreadCpu();
    manager->StartQueuedGroupLoading();
    while (manager->IsLoaderBusy()) {
        const FrameTime frame = frames.Frame();
        loadFrames.push_back(frame.wall);
        loadFramesCpu.push_back(frame.cpu);
    }
    round.background = Now() - start;
    // Textures still waiting for their upload are part of the load: the frames that upload them count as load
    // frames, so none of that work falls into the idle frames below.
    while (renderer.HasPendingUploads()) {
        const FrameTime frame = frames.Frame();
        loadFrames.push_back(frame.wall);
        loadFramesCpu.push_back(frame.cpu);
        ++round.uploadFrames;
    }
    round.loaderCpu = (ProcessCpu() - processCpu) - (ThreadCpu() - mainCpu);
    manager->JoinLoader();
    round.loaded = manager->CountLoadedResources("Bench");
    round.loadFrames = int(loadFrames.size());
    round.longestLoadFrame = loadFrames.empty() ? 0.0 : *std::max_element(loadFrames.begin(), loadFrames.end());
    round.longestLoadFrameCpu =
        loadFramesCpu.empty() ? 0.0 : *std::max_element(loadFramesCpu.begin(), loadFramesCpu.end());

    std::vector<double> idleFrames, idleFramesCpu;
    for (size_t i = 0; i < std::max<size_t>(loadFrames.size(), 30); ++i) {
        const FrameTime frame = frames.Frame();
        idleFrames.push_back(frame.wall);
        idleFramesCpu.push_back(frame.cpu);
    }
    round.longestIdleFrame = *std::max_element(idleFrames.begin(), idleFrames.end());
    round.longestIdleFrameCpu = *std::max_element(idleFramesCpu.begin(), idleFramesCpu.end());
    round.medianIdleFrame = bench::Median(idleFrames);
    group.reset();
    system.m_resourceManager.reset();
    return round;
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    // Mesa's software rasteriser draws on the main thread, so the process's other CPU time is the loader's.
    setenv("LP_NUM_THREADS", "0", 1);
    std::string pattern = (fs::temp_directory_path() / "nimbo-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path folder = pattern;
    int result = 1;
    {
        BenchSystem system;
        Nimbo::Platform::SdlWindowService windows;
        Nimbo::Platform::WindowId window = 0;
        auto renderer = std::make_shared<Nimbo::GlWinRenderer>();
        if (!MakeFiles(folder)) {
            std::fprintf(stderr, "ImageMagick could not make the pictures\n");
        } else if (!windows.VideoAvailable() || !(window = windows.Create(L"loader", 0, 0, kWidth, kHeight,
                                                                          Nimbo::Platform::WindowStyle::Borderless))) {
            std::fprintf(stderr, "no display: run under xvfb-run\n");
        } else {
            windows.Show(window, 5);
            system.m_renderer = renderer;
            Nimbo::OsWinData data(window);
            Nimbo::PakFileSystemInit(argv[0]);
            Nimbo::PakMount(folder.string(), nullptr, false);
            if (renderer->Init(&data, kWidth, kHeight)) {
                renderer->SetViewport(0, 0, kWidth, kHeight);
                renderer->SetVSync(false);
                Frames frames(renderer);
                for (int i = 0; i < 30; ++i)
                    frames.Frame(); // warm up
                std::vector<Round> all;
                for (int r = 0; r < rounds; ++r)
                    all.push_back(Measure(system, frames, *renderer));
                auto median = [&all](double Round::*field) {
                    std::vector<double> values;
                    for (const Round& round : all)
                        values.push_back(round.*field);
                    return bench::Median(values);
                };
                std::vector<double> loadRatios, frameRatios, loadCpuRatios, frameCpuRatios;
                bool complete = true;
                for (const Round& round : all) {
                    loadRatios.push_back(round.background / round.plain);
                    frameRatios.push_back(round.longestLoadFrame / round.longestIdleFrame);
                    loadCpuRatios.push_back(round.loaderCpu / round.plainCpu);
                    frameCpuRatios.push_back(round.longestLoadFrameCpu / round.longestIdleFrameCpu);
                    complete = complete && round.loaded == kPictures;
                }
                std::printf("%d pictures (%d distinct, 128 x 128 to 256 x 256), %d quads a frame, medians of %d "
                            "rounds\n",
                            kPictures, 20, kQuads, rounds);
                std::printf("plain decode loop:          %7.1f ms (%.1f ms when each picture is dropped at once)\n",
                            median(&Round::plain) * 1e3, median(&Round::plainDropped) * 1e3);
                std::printf("group, main thread:         %7.1f ms\n", median(&Round::synchronous) * 1e3);
                std::printf("group, loader thread:       %7.1f ms (%d frames drawn meanwhile and %d more until every "
                            "texture was uploaded, all loaded: %s)\n",
                            median(&Round::background) * 1e3, all[all.size() / 2].loadFrames - all[all.size() / 2].uploadFrames,
                            all[all.size() / 2].uploadFrames, complete ? "yes" : "NO");
                std::printf("loader thread, main idle:   %7.1f ms\n", median(&Round::backgroundQuiet) * 1e3);
                std::printf("load-time ratio loader/plain, wall: %.2f\n", bench::Median(loadRatios));
                std::printf("CPU: plain loop %.1f ms, loader thread %.1f ms (group on the main thread %.1f ms)\n",
                            median(&Round::plainCpu) * 1e3, median(&Round::loaderCpu) * 1e3,
                            median(&Round::synchronousCpu) * 1e3);
                std::printf("load-time ratio loader/plain, CPU: %.2f (goal: at most 1.1)\n",
                            bench::Median(loadCpuRatios));
                std::printf("frames: idle median %.2f ms, idle longest %.2f ms, longest during the load %.2f ms\n",
                            median(&Round::medianIdleFrame) * 1e3, median(&Round::longestIdleFrame) * 1e3,
                            median(&Round::longestLoadFrame) * 1e3);
                std::printf("longest frame ratio load/idle, wall: %.2f\n", bench::Median(frameRatios));
                std::printf("frames, main thread CPU: idle longest %.2f ms, longest during the load %.2f ms\n",
                            median(&Round::longestIdleFrameCpu) * 1e3, median(&Round::longestLoadFrameCpu) * 1e3);
                std::printf("longest frame ratio load/idle, CPU: %.2f (goal: at most 2)\n",
                            bench::Median(frameCpuRatios));
                result = complete ? 0 : 1;
            }
            renderer->Shutdown();
            system.m_renderer.reset();
            Nimbo::PakFileSystemShutdown();
        }
        if (window)
            windows.Destroy(window);
    }
    std::error_code ec;
    fs::remove_all(folder, ec);
    return result;
}
