// Start-up and memory of the real game against the platform's floor, a bare SDL2 + OpenGL program
// (bench/bare/bare_window.cpp) that opens the same full-screen window and presents one cleared frame.
// - Start-up: the time from starting each process to its first frame (the game loads its start-up groups before
//   it), the two taking turns in each round; prints the medians and the median of the rounds' ratios
//   (goal: at most 1.2).
// - Memory: the game's peak resident memory half a second after its first background load has ended (with what
//   its switches open by then, e.g. -show_test_screen<N>), above the bare program's when that also opens the
//   audio output and draws one textured quad; against the decoded textures the game then holds (its start-up and
//   game groups: each atlas texture or picture once, 4 bytes a pixel). Goal: at most 1.1 x textures + 16 MB.
// Needs a display: run it under xvfb-run.
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/test/bench/bench_startup [rounds] [game switches...]
#include "Renderer/ImageDecoders.h"
#include "bench/BenchSupport.h"
#include "engine/content/ResourceManager.h"
#include "engine/core/PakFileSystem.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// The groups the game holds once its first load has ended: the start-up groups and the game groups.
const char* const kHeldGroups[] = {"Init",
                                   "TitleScreen",
                                   "TitleScreenLocalized",
                                   "CommonGame",
                                   "CommonGameLocalized",
                                   "CommonGameBackgrounds",
                                   "CharacterAnimationHighQuality",
                                   "CharacterAnimation"};
const char* const kManifests[] = {"properties/ResourceManifest.xml", "properties/ResourceManifest_fonts.xml",
                                  "properties/ResourceManifest_platform_images.xml"};

double Seconds(Clock::time_point from)
{
    return std::chrono::duration<double>(Clock::now() - from).count();
}

struct Start
{
    double firstFrame = -1.0; // seconds until the first frame; negative when none came
    long peakKb = -1;         // peak resident memory once the awaited line came (memory runs)
};

long PeakResidentKb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, 6, "VmHWM:") == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

std::string ReadWhole(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Starts a program with a fresh home folder (no settings, no profiles) and reads the file it reports in (the
// game's log, written through at every record; the bare program's report) until "First frame drawn" and, for a
// memory run, every line of awaited; then reads the process's peak resident memory and ends it. Both programs are
// watched alike. Gives up after a minute.
Start TimeStart(std::vector<std::string> args, const fs::path& home, const fs::path& report,
                const std::vector<std::string>& awaited)
{
    fs::remove_all(home);
    fs::create_directories(home / "run");
    fs::permissions(home / "run", fs::perms::owner_all);
    std::vector<std::string> env = {"HOME=" + home.string(), "XDG_RUNTIME_DIR=" + (home / "run").string(),
                                    "SDL_AUDIODRIVER=dummy", "PATH=/usr/bin:/bin"};
    for (const char* name : {"DISPLAY", "XAUTHORITY"})
        if (const char* value = std::getenv(name))
            env.push_back(std::string(name) + "=" + value);
    std::vector<char*> argv, envp;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

    const Clock::time_point start = Clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    Start times;
    if (spawned != 0)
        return times;
    bool complete = false;
    while (Seconds(start) < 60.0 && waitpid(pid, nullptr, WNOHANG) == 0) {
        const std::string text = ReadWhole(report);
        if (times.firstFrame < 0 && text.find("First frame drawn") != std::string::npos)
            times.firstFrame = Seconds(start);
        complete = times.firstFrame >= 0;
        for (const std::string& line : awaited)
            complete = complete && text.find(line) != std::string::npos;
        if (complete)
            break;
        usleep(1000);
    }
    if (complete && !awaited.empty()) {
        usleep(500000); // the game runs on for a while after the awaited line
        times.peakKb = PeakResidentKb(pid);
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    if (!complete) {
        times.firstFrame = -1.0;
        std::fprintf(stderr, "bench_startup: %s did not get as far as awaited; its report:\n%s\n", args[0].c_str(),
                     ReadWhole(report).c_str());
    }
    return times;
}

// The files the held groups read: each image's own picture, or the atlas texture it lies in, and each font's
// description with its glyph picture. Taken from the game's own manifests and atlas descriptions.
struct StartupFiles
{
    std::vector<std::string> pictures;
    std::vector<std::string> texts;
};

std::string ExistingPicture(const std::string& base)
{
    for (const char* extension : {"", ".png", ".jpg", ".tga", ".gif"})
        if (Nimbo::PakFileExists((base + extension).c_str()))
            return base + extension;
    return {};
}

// An atlas's texture: its name as the description gives it (which may already hold the folder), else in the
// manager's atlas texture folder.
std::string AtlasTexturePath(const Nimbo::ResourceManager& manager, const std::string& name)
{
    if (std::string path = ExistingPicture(name); !path.empty())
        return path;
    const std::string inFolder = manager.GetAtlasImageFolder() + "/" + fs::path(name).filename().string();
    if (std::string path = ExistingPicture(inFolder); !path.empty())
        return path;
    return ExistingPicture(manager.GetAtlasFolder() + "/" + name);
}

StartupFiles ListHeldFiles()
{
    Nimbo::ResourceManager manager;
    manager.SetAtlasFolder("properties/atlases");
    manager.SetAtlasImageFolder("properties/atlases/textures");
    StartupFiles files;
    for (const char* manifest : kManifests) {
        manager.LoadManifest(manifest);
        files.texts.push_back(manifest);
    }
    for (const char* group : kHeldGroups)
        manager.LoadAtlases(group);
    const std::set<std::string> groups(std::begin(kHeldGroups), std::end(kHeldGroups));
    std::set<std::string> pictures;
    for (const auto& [id, record] : manager.GetImageTable()) {
        if (!groups.count(record->group))
            continue;
        const auto& image = static_cast<const Nimbo::ResourceManager::ImageRes&>(*record);
        const std::string base = image.atlasInfo ? AtlasTexturePath(manager, image.atlasInfo->atlas->name) : image.path;
        if (const std::string path = ExistingPicture(base); !path.empty())
            pictures.insert(path);
    }
    for (const auto& [id, record] : manager.GetFontTable()) {
        if (!groups.count(record->group))
            continue;
        files.texts.push_back(record->path);
        const fs::path description(record->path);
        const std::string glyphs =
            ExistingPicture((description.parent_path() / ("_" + description.stem().string())).string());
        if (!glyphs.empty())
            pictures.insert(glyphs);
    }
    files.pictures.assign(pictures.begin(), pictures.end());
    return files;
}

// The decoded size of the held pictures, 4 bytes a pixel.
std::size_t DecodedBytes(const StartupFiles& files, std::size_t& decoded)
{
    std::size_t bytes = 0;
    decoded = 0;
    for (const std::string& picture : files.pictures)
        if (Nimbo::DecodedImage image = Nimbo::LoadImageFile(picture, true)) {
            bytes += std::size_t(image->width) * std::size_t(image->height) * 4;
            ++decoded;
        }
    return bytes;
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::vector<std::string> switches(argv + std::min(argc, 2), argv + argc);
    const fs::path gameFolder = NIMBO_GAME_FOLDER;
    const fs::path game = gameFolder / "murkwell";
    const fs::path bare = NIMBO_BARE_WINDOW;
    if (!fs::exists(game) || !fs::exists(bare)) {
        std::fprintf(stderr, "bench_startup: %s or %s has not been built\n", game.c_str(), bare.c_str());
        return 1;
    }
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "bench_startup: no display; run it under xvfb-run\n");
        return 1;
    }

    Nimbo::PakFileSystemInit(argv[0]);
    Nimbo::PakMount(gameFolder.string(), nullptr, false);
    const StartupFiles files = ListHeldFiles();
    std::size_t decoded = 0;
    const std::size_t textureBytes = DecodedBytes(files, decoded);
    Nimbo::PakFileSystemShutdown();

    char pattern[] = "/tmp/nimbo_startup_XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    const fs::path home = pattern;
    const fs::path log = home / ".local" / "share" / "Tessmark" / "Murkwell" / "log.txt";
    const fs::path bareReport = home / "bare.txt";
    std::vector<std::string> gameArgs = {game.string()};
    gameArgs.insert(gameArgs.end(), switches.begin(), switches.end());
    const std::vector<std::string> bareArgs = {bare.string(), bareReport.string()};
    const std::vector<std::string> bareMemoryArgs = {bare.string(), bareReport.string(), "memory"};

    // One of each first, so both start with warm files.
    TimeStart(gameArgs, home, log, {});
    TimeStart(bareArgs, home, bareReport, {});
    std::vector<double> gameTimes, bareTimes, ratios;
    for (int round = 0; round < rounds; ++round) {
        const Start gameStart = TimeStart(gameArgs, home, log, {});
        const Start bareStart = TimeStart(bareArgs, home, bareReport, {});
        if (gameStart.firstFrame < 0 || bareStart.firstFrame < 0) {
            fs::remove_all(home);
            return 1;
        }
        gameTimes.push_back(gameStart.firstFrame);
        bareTimes.push_back(bareStart.firstFrame);
        ratios.push_back(gameStart.firstFrame / bareStart.firstFrame);
    }

    // Memory: the game once its first load has ended (with the screens its switches open by then).
    const std::vector<std::string> awaited = {"Loading screen closed"};
    std::vector<double> gamePeaks, barePeaks;
    for (int round = 0; round < std::min(rounds, 3); ++round) {
        const Start gameRun = TimeStart(gameArgs, home, log, awaited);
        const Start bareRun = TimeStart(bareMemoryArgs, home, bareReport, {"VmHWM"});
        if (gameRun.peakKb > 0 && bareRun.peakKb > 0) {
            gamePeaks.push_back(double(gameRun.peakKb));
            barePeaks.push_back(double(bareRun.peakKb));
        }
    }
    fs::remove_all(home);

    const double gameMedian = bench::Median(gameTimes), bareMedian = bench::Median(bareTimes);
    std::printf("start-up, medians of %d rounds (the two take turns):\n", rounds);
    std::printf("bare SDL2 + OpenGL program, start to first frame: %8.1f ms\n", bareMedian * 1000.0);
    std::printf("game, start to first frame:                       %8.1f ms\n", gameMedian * 1000.0);
    std::printf("ratio game/bare: %.2f (median of the rounds' ratios; goal: at most 1.2)\n", bench::Median(ratios));
    if (gamePeaks.empty()) {
        std::printf("memory: not measured (no run got as far)\n");
        return 1;
    }
    const double aboveMb = (bench::Median(gamePeaks) - bench::Median(barePeaks)) / 1024.0;
    const double texturesMb = double(textureBytes) / (1024.0 * 1024.0);
    const double limitMb = 1.1 * texturesMb + 16.0;
    std::printf("memory, medians of %zu rounds: game peak %.1f MB, bare program (audio, one textured quad) %.1f MB\n",
                gamePeaks.size(), bench::Median(gamePeaks) / 1024.0, bench::Median(barePeaks) / 1024.0);
    std::printf("decoded textures held: %.1f MB (%zu pictures of %zu)\n", texturesMb, decoded, files.pictures.size());
    std::printf("game above bare: %.1f MB; limit 1.1 x textures + 16 MB = %.1f MB: %s\n", aboveMb, limitMb,
                aboveMb <= limitMb ? "met" : "NOT met");
    return 0;
}
