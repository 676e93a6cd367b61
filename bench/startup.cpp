// Start-up and memory of the real game against the platform's floor, a bare SDL2 + OpenGL program
// (bench/bare/bare_window.cpp) that opens the same full-screen window and presents one cleared frame.
// - Start-up: the time from starting each process to its first frame (the game loads its start-up groups before
//   it), the two taking turns in each round; prints the medians and the median of the rounds' ratios
//   (goal: at most 1.2).
// - Memory: the game's peak resident memory half a second after its first background load has ended (with what
//   its switches open by then, e.g. -show_test_screen<N>), above the bare program's when that also opens the
//   audio output and draws one textured quad; against the decoded textures the game then holds (its start-up and
//   game groups: each atlas texture or picture once, 4 bytes a pixel). Goal: at most 1.1 x textures + 16 MB.
// - Level mode ("--level" or "--level=N" after the rounds): the same memory measure once a hotel level is up
//   instead, the way the game's own switches open one ("-show_test_screen65537 -level=N"): the peak half a second
//   after the game logged the level as built, against the decoded textures of the start-up and game groups and the
//   level's own group. The start-up timing is left out in this mode.
// Needs a display: run it under xvfb-run.
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/test/bench/bench_startup [rounds] [--level[=N]] [game switches...]
#include "Renderer/ImageDecoders.h"
#include "app/Application.h"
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

StartupFiles ListHeldFiles(const std::vector<std::string>& heldGroups)
{
    Nimbo::ResourceManager manager;
    manager.SetAtlasFolder("properties/atlases");
    manager.SetAtlasImageFolder("properties/atlases/textures");
    StartupFiles files;
    for (const char* manifest : kManifests) {
        manager.LoadManifest(manifest);
        files.texts.push_back(manifest);
    }
    for (const std::string& group : heldGroups)
        manager.LoadAtlases(group);
    const std::set<std::string> groups(heldGroups.begin(), heldGroups.end());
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

// The game's peak memory and the bare program's, each the median of its runs, against the held textures.
void PrintMemory(const char* title, const std::vector<double>& gamePeaks, const std::vector<double>& barePeaks,
                 std::size_t textureBytes, std::size_t decoded, std::size_t pictures)
{
    const double aboveMb = (bench::Median(gamePeaks) - bench::Median(barePeaks)) / 1024.0;
    const double texturesMb = double(textureBytes) / (1024.0 * 1024.0);
    const double limitMb = 1.1 * texturesMb + 16.0;
    std::printf("%s, medians of %zu rounds: game peak %.1f MB, bare program (audio, one textured quad) %.1f MB\n",
                title, gamePeaks.size(), bench::Median(gamePeaks) / 1024.0, bench::Median(barePeaks) / 1024.0);
    std::printf("decoded textures held: %.1f MB (%zu pictures of %zu)\n", texturesMb, decoded, pictures);
    std::printf("game above bare: %.1f MB; limit 1.1 x textures + 16 MB = %.1f MB: %s\n", aboveMb, limitMb,
                aboveMb <= limitMb ? "met" : "NOT met");
}

// The memory runs: the game until every awaited line is in its log, the bare program with its audio output and
// textured quad, taking turns. False when no run got as far.
bool MeasurePeaks(int rounds, const std::vector<std::string>& gameArgs, const std::vector<std::string>& bareArgs,
                  const fs::path& home, const fs::path& log, const fs::path& bareReport,
                  const std::vector<std::string>& awaited, std::vector<double>& gamePeaks,
                  std::vector<double>& barePeaks)
{
    for (int round = 0; round < std::min(rounds, 3); ++round) {
        const Start gameRun = TimeStart(gameArgs, home, log, awaited);
        const Start bareRun = TimeStart(bareArgs, home, bareReport, {"VmHWM"});
        if (gameRun.peakKb > 0 && bareRun.peakKb > 0) {
            gamePeaks.push_back(double(gameRun.peakKb));
            barePeaks.push_back(double(bareRun.peakKb));
        }
    }
    return !gamePeaks.empty();
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::vector<std::string> switches(argv + std::min(argc, 2), argv + argc);
    // "--level" or "--level=N": the memory once hotel level N (0 by default) has been built.
    int level = -1;
    if (!switches.empty() && switches.front().compare(0, 7, "--level") == 0) {
        const std::string& mode = switches.front();
        level = mode.size() > 8 && mode[7] == '=' ? std::atoi(mode.c_str() + 8) : 0;
        if ((mode.size() > 7 && mode[7] != '=') || level < 0 || level > TApplication::kLastLevel) {
            std::fprintf(stderr, "bench_startup: %s: the level mode is --level or --level=N with N 0..%d\n",
                         mode.c_str(), TApplication::kLastLevel);
            return 1;
        }
        switches.erase(switches.begin());
    }
    const std::string levelName = level >= 0 ? TApplication::FormatLevelName(level) : std::string();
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

    // What the game holds at the measured moment: its start-up and game groups, and in the level mode the level's
    // own group (the hotel screen's, named as the level).
    std::vector<std::string> heldGroups(std::begin(kHeldGroups), std::end(kHeldGroups));
    if (level >= 0)
        heldGroups.push_back(levelName);
    Nimbo::PakFileSystemInit(argv[0]);
    Nimbo::PakMount(gameFolder.string(), nullptr, false);
    const StartupFiles files = ListHeldFiles(heldGroups);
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

    if (level >= 0) {
        // The hotel screen opens once the first load has ended; its level is built once the level's group is in.
        std::vector<std::string> levelArgs = {game.string(), "-show_test_screen65537",
                                              "-level=" + std::to_string(level)};
        levelArgs.insert(levelArgs.end(), switches.begin(), switches.end());
        TimeStart(levelArgs, home, log, {}); // warm files
        std::vector<double> gamePeaks, barePeaks;
        const bool measured = MeasurePeaks(rounds, levelArgs, bareMemoryArgs, home, log, bareReport,
                                           {"hotel level " + levelName + " stage "}, gamePeaks, barePeaks);
        fs::remove_all(home);
        if (!measured) {
            std::printf("level %s memory: not measured (no run got as far)\n", levelName.c_str());
            return 1;
        }
        const std::string title = "level " + levelName + " built, memory";
        PrintMemory(title.c_str(), gamePeaks, barePeaks, textureBytes, decoded, files.pictures.size());
        return 0;
    }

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
    MeasurePeaks(rounds, gameArgs, bareMemoryArgs, home, log, bareReport, awaited, gamePeaks, barePeaks);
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
    PrintMemory("memory", gamePeaks, barePeaks, textureBytes, decoded, files.pictures.size());
    return 0;
}
