// Building a scene against reading its tokens: a generated scene of several MB (thousands of clips in floors of 50,
// with images, texts, values, modifiers and key-frame animations) loaded through Scene::Load, against the XML
// reader's token pass alone over the same file with the same encoding. The scene is built as the game builds its
// levels: a resource manager holds the pictures (declared by id in a manifest and loaded as a group beforehand)
// and the game's fonts, so every image and text element makes its content; the benchmark counts what was built.
// The game loads its scenes in a process that runs other threads (sound, the resource loader), where the shared
// pointers' counts and the allocator take their thread-safe paths; so the benchmark keeps a thread waiting beside
// the loads. Each way starts with caches that hold none of its data, as a level load does. Prints the medians of
// wall and CPU time and their ratios (goal: at most 3); with NIMBO_BENCH_ROUNDS set, also each round's CPU times.
#include "Renderer/NullRenderer.h"
#include "bench/BenchSupport.h"
#include "engine/content/Clip.h"
#include "engine/content/ImageExRenderable.h"
#include "engine/content/RenderableString2.h"
#include "engine/content/ResourceManager.h"
#include "engine/content/Scene.h"
#include "engine/core/PakFileSystem.h"
#include "engine/core/System.h"
#include "engine/core/XMLParser.h"

#include <malloc.h>
#include <sys/mman.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char* const kSceneName = "bench_scene.xml";
constexpr int kPictures = 40;
const char* const kFonts[] = {"FONT_DEFAULT", "FONT_MEDIUM", "FONT_SMALL"};

class BenchSystem : public Nimbo::System
{
public:
    void CreateServices() override {}
    using System::m_renderer;
    using System::m_resourceManager;
};

// Forty pictures in four sizes, declared by id in one group, as the game's manifests declare its art.
bool MakePictures(const fs::path& folder)
{
    const char* sizes[] = {"128x96", "64x64", "200x150", "96x160"};
    fs::create_directories(folder / "pics");
    for (int i = 0; i < 4; ++i)
        if (!bench::RunProgram("convert", {"-size", sizes[i], "xc:#8080C0", "-bordercolor", "black", "-border", "2",
                                           "PNG32:" + (folder / "pics" / ("room_" + std::to_string(i) + ".png")).string()}))
            return false;
    for (int i = 4; i < kPictures; ++i)
        fs::copy_file(folder / "pics" / ("room_" + std::to_string(i % 4) + ".png"),
                      folder / "pics" / ("room_" + std::to_string(i) + ".png"));
    std::ofstream manifest(folder / "bench_manifest.xml", std::ios::binary);
    manifest << "<ResourceManifest>\n<Resources id=\"BenchScene\">\n<SetDefaults path=\"pics\" idprefix=\"\"/>\n";
    for (int i = 0; i < kPictures; ++i)
        manifest << "<Image id=\"IMAGE_ROOM_" << i << "\" path=\"room_" << i << ".png\"/>\n";
    manifest << "</Resources>\n</ResourceManifest>\n";
    return bool(manifest);
}

// What a load built: clips with a picture and clips with a text.
void CountContents(const Nimbo::Clip& clip, std::size_t& images, std::size_t& texts)
{
    const auto content = clip.GetContent();
    if (std::dynamic_pointer_cast<Nimbo::TImageExRenderable>(content))
        ++images;
    else if (std::dynamic_pointer_cast<Nimbo::TRenderableString2>(content))
        ++texts;
    for (const auto& child : clip.GetChildren())
        CountContents(*child, images, texts);
}

void WriteScene(const fs::path& path, int clips)
{
    std::ofstream out(path, std::ios::binary);
    unsigned seed = 12345;
    auto next = [&seed]() { return (seed = seed * 1103515245u + 12345u) >> 8; };
    out << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<scene>\n<library>\n";
    for (int t = 0; t < 20; ++t)
        out << " <clip name=\"Template" << t << "\"><clip name=\"Inner\" transx=\"4\"/></clip>\n";
    out << "</library>\n<root>\n";
    // Floors of 50 rooms each, as levels group their clips.
    for (int clip = 0; clip < clips; ++clip) {
        if (clip % 50 == 0)
            out << (clip ? "</clip>\n" : "") << "<clip name=\"floor_" << clip / 50 << "\" transy=\"" << clip / 50
                << "\">\n";
        out << " <clip name=\"room_" << clip << "\" transx=\"" << next() % 1024 << "." << next() % 100 << "\" transy=\""
            << next() % 768 << "\" rotate=\"" << next() % 360 << "\" ScaleX=\"1.25\" ScaleY=\"0.75\" color=\"0xFF"
            << std::hex << next() % 0xFFFFFF << std::dec << "\" group=\"0110\" platform=\"pc, mac\">\n";
        out << "  <Image name=\"pic\" Path=\"IMAGE_ROOM_" << clip % kPictures
            << "\" align=\"left\" valign=\"top\" Filtering=\"true\" iStartFrame=\"" << next() % 4 << "\"/>\n";
        out << "  <text name=\"label\" sText=\"L#ROOM_" << clip % 100
            << "\" sFont=\"" << kFonts[clip % 3] << "\" WordWrap=\"200\" width=\"200\" height=\"40\" align=\"center\"/>\n";
        out << "  <int name=\"count\" value=\"" << next() % 1000 << "\"/>\n";
        if (clip % 4 == 0)
            out << "  <waver name=\"wave\" fWaveSpeedX=\"2\" fWaveScaleX=\"5\"><clip name=\"inner\"/></waver>\n";
        if (clip % 3 == 0)
            out << "  <import id=\"Template" << clip % 20 << "\" name=\"copy\" transx=\"10\"/>\n";
        out << "  <Animation name=\"anim\" jumpto=\"idle\">\n   <clip name=\"PIVOT_door\"><clip "
               "name=\"door\"/></clip>\n"
            << "   <Timelines Id=\"t\"><Timeline Id=\"door\">\n";
        for (int key = 0; key < 6; ++key)
            out << "    <KeyFrame><Time value=\"" << key * 10 << "\"/><Position x=\"" << next() % 100 << "\" y=\""
                << next() % 100 << "\"/><Opacity value=\"0." << next() % 10 << "\"/></KeyFrame>\n";
        out << "   </Timeline><NamedFrames><NamedFrame Name=\"idle\" Time=\"50\" Command=\"stop\"/></NamedFrames>"
               "</Timelines>\n  </Animation>\n </clip>\n";
    }
    out << "</clip>\n</root>\n</scene>\n";
}

struct Times
{
    double wall = 0;
    double cpu = 0;
};

double CpuNow()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Wall and CPU time of one call.
template <class Work> Times Measure(Work&& work)
{
    const double cpu = CpuNow();
    const auto start = std::chrono::steady_clock::now();
    work();
    Times times;
    times.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    times.cpu = CpuNow() - cpu;
    return times;
}

// What the round before released (a whole scene, or the token pass's reader) the allocator tidies at its next
// large request, which is the reading of the file: done here instead, outside the measured time and before each
// way alike, so that neither way pays for what the other released.
void SettleAllocator()
{
    void* volatile block = std::malloc(std::size_t(1) << 20);
    std::free(block);
}

// Each way starts with caches that hold none of its own data, as a game's level load finds them: otherwise the scene
// load would find the file's buffer warm from the token pass just before it (the allocator hands it the block the
// pass has just released), while the token pass follows the release of a whole scene. A buffer three times the
// last-level cache is read through outside the measured time; it is mapped apart from the heap, written once, and
// only read afterwards, so that it leaves clean lines behind, which neither way has to write back.
void ColdCaches()
{
    constexpr std::size_t kBytes = std::size_t(96) << 20;
    static std::uint64_t* const words = []() {
        void* memory = mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED)
            return static_cast<std::uint64_t*>(nullptr);
        auto* filled = static_cast<std::uint64_t*>(memory);
        for (std::size_t k = 0; k < kBytes / sizeof *filled; ++k)
            filled[k] = k;
        return filled;
    }();
    if (!words)
        return;
    std::uint64_t sum = 0;
    for (std::size_t k = 0; k < kBytes / sizeof *words; k += 64 / sizeof *words)
        sum += words[k];
    static volatile std::uint64_t sink;
    sink = sum;
    (void)sink;
}

Times TokenPass(std::size_t& tokens)
{
    ColdCaches();
    SettleAllocator();
    return Measure([&tokens]() {
        Nimbo::XMLParser parser;
        parser.OpenFile(kSceneName, Nimbo::UTFReader::kSingleByte, true);
        Nimbo::XMLToken token;
        tokens = 0;
        while (parser.NextToken(token))
            ++tokens;
    });
}

// The scene is released outside the measured time, as the token pass's reader is not.
Times SceneLoad(std::shared_ptr<Nimbo::Scene>& scene, bool& loaded)
{
    ColdCaches();
    SettleAllocator();
    return Measure([&scene, &loaded]() {
        scene = Nimbo::Scene::Create();
        loaded = scene->Load(kSceneName);
    });
}

// A thread that waits until the benchmark ends, as the game's sound and loader threads wait beside its main loop.
class IdleThread
{
public:
    IdleThread() : m_thread([done = m_done.get_future()]() { done.wait(); }) {}
    ~IdleThread()
    {
        m_done.set_value();
        m_thread.join();
    }

private:
    std::promise<void> m_done;
    std::thread m_thread;
};

} // namespace

int main(int argc, char** argv)
{
    // Keep freed memory in the process, so each pass does not pay first-touch page faults of fresh memory.
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    const IdleThread idle;
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    const int clips = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5000;
    std::string pattern = (fs::temp_directory_path() / "nimbo-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path folder = pattern;
    int result = 1;
    WriteScene(folder / kSceneName, clips);
    const double megabytes = static_cast<double>(fs::file_size(folder / kSceneName)) / 1e6;
    BenchSystem system;
    system.m_renderer = std::make_shared<Nimbo::NullRenderer>();
    auto resources = std::make_shared<Nimbo::ResourceManager>();
    system.m_resourceManager = resources;
    Nimbo::PakFileSystemInit(argv[0]);
    // The game's demo data holds the fonts; the bench folder the pictures and the scene.
    Nimbo::PakMount(NIMBO_GAME_FOLDER, nullptr, false);
    Nimbo::PakMount(folder.string(), nullptr, false);
    if (!MakePictures(folder)) {
        std::fprintf(stderr, "ImageMagick could not make the pictures\n");
    } else if (!resources->LoadManifest("bench_manifest.xml") ||
               !resources->LoadManifest("properties/ResourceManifest_fonts.xml")) {
        std::fprintf(stderr, "manifests not read: %s\n", resources->GetLastError().c_str());
    } else {
        // Loaded before the scene, as the game loads a level's groups before its scene.
        resources->LoadGroup("BenchScene");
        resources->LoadGroup("Init");
        int fonts = 0;
        for (const char* font : kFonts)
            fonts += resources->FindFont(font) ? 1 : 0;
        std::vector<double> tokenWall, tokenCpu, sceneWall, sceneCpu, wallRatios, cpuRatios;
        std::size_t tokens = 0;
        std::size_t images = 0;
        std::size_t texts = 0;
        bool loaded = true;
        // The two take turns, so a busy machine weighs on both alike.
        for (int round = 0; round < rounds; ++round) {
            const Times pass = TokenPass(tokens);
            std::shared_ptr<Nimbo::Scene> scene;
            bool ok = false;
            const Times load = SceneLoad(scene, ok);
            loaded = loaded && ok;
            images = texts = 0;
            if (scene && scene->GetRoot())
                CountContents(*scene->GetRoot(), images, texts);
            tokenWall.push_back(pass.wall);
            tokenCpu.push_back(pass.cpu);
            sceneWall.push_back(load.wall);
            sceneCpu.push_back(load.cpu);
            wallRatios.push_back(load.wall / pass.wall);
            cpuRatios.push_back(load.cpu / pass.cpu);
            if (std::getenv("NIMBO_BENCH_ROUNDS"))
                std::fprintf(stderr, "round %d: tokens %.1f ms, scene %.1f ms CPU\n", round, pass.cpu * 1e3, load.cpu * 1e3);
        }
        const bool complete = loaded && images == std::size_t(clips) && texts == std::size_t(clips);
        std::printf("scene file: %.2f MB, %d clips, %zu tokens, loaded: %s\n", megabytes, clips, tokens,
                    loaded ? "yes" : "NO");
        std::printf("built: %zu of %d pictures, %zu of %d texts (%d of 3 fonts, %d pictures in the manager)\n", images,
                    clips, texts, clips, fonts, resources->CountLoadedResources("BenchScene"));
        const double tokenTime = bench::Median(tokenWall);
        const double sceneTime = bench::Median(sceneWall);
        std::printf("token pass: %.1f ms (%.1f MB/s), CPU %.1f ms\n", tokenTime * 1e3, megabytes / tokenTime,
                    bench::Median(tokenCpu) * 1e3);
        std::printf("scene load: %.1f ms (%.1f MB/s), CPU %.1f ms\n", sceneTime * 1e3, megabytes / sceneTime,
                    bench::Median(sceneCpu) * 1e3);
        std::printf("ratio scene/tokens: %.2f wall, %.2f CPU (medians of the rounds' ratios; goal: at most 3)\n",
                    bench::Median(wallRatios), bench::Median(cpuRatios));
        std::printf("medians of %d rounds\n", rounds);
        // The machine's load, as the figures swing with it.
        char load[64] = "?";
        if (FILE* file = std::fopen("/proc/loadavg", "r")) {
            if (!std::fgets(load, sizeof load, file))
                std::snprintf(load, sizeof load, "?\n");
            std::fclose(file);
        }
        std::printf("load average: %s", load);
        result = complete ? 0 : 1;
        if (!complete)
            std::fprintf(stderr, "the scene did not build every picture and text: not what a game builds\n");
    }
    system.m_resourceManager.reset();
    system.m_renderer.reset();
    Nimbo::PakFileSystemShutdown();
    std::error_code ec;
    fs::remove_all(folder, ec);
    return result;
}
