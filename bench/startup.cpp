// Start-up and memory of the real game on each renderer against the platform's floor, a bare SDL2 + OpenGL program
// (bench/bare/bare_window.cpp) that opens the same full-screen window and presents one cleared frame.
// - Start-up: the time from starting each process to its first frame (the game loads its start-up groups before
//   it), for the bare program, the game with no renderer switch and the game with -gl, taking turns in each round
//   in an order shuffled each round; prints the medians and the medians of the rounds' ratios: each game way
//   against the bare program (goal: at most 1.2) and -gl against no switch (goal: at most 1).
// - Memory: the game's peak resident memory on each renderer (no switch, -gl, -dx8) once the main menu has been up
//   for 15 s (its own groups loaded and its first question asked), above the bare program's when that also opens
//   the audio output and draws one textured quad; against the decoded textures the game then holds (its game
//   groups and the main menu's, and the pictures the menu's layout names: each atlas texture or picture once,
//   4 bytes a pixel). Goal: at most 1.1 x textures + 16 MB.
// - Level mode ("--level" for every demo level and the boarding house, "--level=N" for one hotel level, after the
//   rounds): the same memory measure inside a level instead, on each renderer, the way the game's own switches
//   open one ("-show_test_screen65537 -level=N", "-show_test_screen65536"): the peak 3 s after the game logged the
//   level as built, against the decoded textures it then holds: the game groups, the main menu's groups (a level
//   opens over the main menu, which stays beneath it on the screen stack with its groups, the map's among them, as
//   when the player comes through the map), the level's own groups, and every picture that the scenes then shown
//   name (the level scene, the briefing dialog over a hotel level, the main menu's layout): a scene loads its
//   pictures on demand, whatever their group, and they stay loaded. The start-up timing is left out here.
// The load is printed at the start and the end. Needs a display: run it under xvfb-run.
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/test/bench/bench_startup [rounds] [--level[=N]] [game switches...]
#include "Renderer/ImageDecoders.h"
#include "app/Application.h"
#include "bench/BenchSupport.h"
#include "boarding/BoardingHouseGame.h"
#include "engine/content/ResourceManager.h"
#include "engine/core/PakFileSystem.h"
#include "menus/MenuMain.h"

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
#include <map>
#include <random>
#include <regex>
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

const char* const kManifests[] = {"properties/ResourceManifest.xml", "properties/ResourceManifest_fonts.xml",
                                  "properties/ResourceManifest_platform_images.xml"};

// The renderers the memory is measured on: their switches (none for the default choice) and names.
struct Renderer
{
    const char* name;
    const char* renderSwitch;
};
const Renderer kRenderers[] = {{"no switch", nullptr}, {"-gl", "-gl"}, {"-dx8", "-dx8"}};

double Seconds(Clock::time_point from)
{
    return std::chrono::duration<double>(Clock::now() - from).count();
}

struct Start
{
    double firstFrame = -1.0; // seconds until the first frame; negative when none came
    long peakKb = -1;         // peak resident memory once the awaited line came and the settling time passed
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
// memory run, every line of awaited; then, after the settling time, reads the process's peak resident memory and
// ends it. Both programs are watched alike. Gives up after two minutes.
Start TimeStart(std::vector<std::string> args, const fs::path& home, const fs::path& report,
                const std::vector<std::string>& awaited, double settle = 0.0)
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
    while (Seconds(start) < 120.0 && waitpid(pid, nullptr, WNOHANG) == 0) {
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
        const Clock::time_point awaitedAt = Clock::now();
        while (Seconds(awaitedAt) < settle && waitpid(pid, nullptr, WNOHANG) == 0)
            usleep(20000);
        times.peakKb = PeakResidentKb(pid);
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    if (!complete || (!awaited.empty() && times.peakKb <= 0)) {
        times.firstFrame = -1.0;
        times.peakKb = -1;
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

std::string ReadGameFile(const std::string& name)
{
    std::string text;
    if (Nimbo::PakFile* file = Nimbo::PakFileOpen(name.c_str(), "rb")) {
        text.resize(std::size_t(std::max<std::int64_t>(0, Nimbo::PakFileLength(file))));
        text.resize(Nimbo::PakFileRead(text.data(), 1, text.size(), file));
        Nimbo::PakFileClose(file);
    }
    return text;
}

// The pictures a scene file names (the "Path" of its images, an image id or a path), with those of the files it
// includes: its images load on demand with the scene, whatever group they belong to, and stay loaded.
void CollectScenePictures(const std::string& file, std::set<std::string>& named, std::set<std::string>& read)
{
    if (!read.insert(file).second)
        return;
    const std::string text = ReadGameFile(file);
    static const std::regex image(R"re(<Image(?:Ex)?\s[^>]*?\bPath\s*=\s*"([^"]+)")re", std::regex::icase);
    static const std::regex include(R"re(<include\s[^>]*?\bname\s*=\s*"([^"]+)")re");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), image); it != std::sregex_iterator(); ++it)
        named.insert((*it)[1].str());
    for (auto it = std::sregex_iterator(text.begin(), text.end(), include); it != std::sregex_iterator(); ++it) {
        std::string name = (*it)[1].str();
        std::replace(name.begin(), name.end(), '\\', '/');
        CollectScenePictures(name, named, read);
    }
}

StartupFiles ListHeldFiles(const std::vector<std::string>& heldGroups, const std::vector<std::string>& scenes)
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
    std::set<std::string> named, read;
    for (const std::string& scene : scenes)
        CollectScenePictures(scene, named, read);
    std::set<std::string> pictures;
    for (const std::string& name : named)
        if (!manager.GetImageTable().count(name))
            if (const std::string path = ExistingPicture(name); !path.empty())
                pictures.insert(path);
    for (const auto& [id, record] : manager.GetImageTable()) {
        if (!groups.count(record->group) && !named.count(id))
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
struct HeldTextures
{
    std::size_t bytes = 0, decoded = 0, pictures = 0;
};

HeldTextures DecodedTextures(const std::vector<std::string>& groups, const std::vector<std::string>& scenes)
{
    const StartupFiles files = ListHeldFiles(groups, scenes);
    HeldTextures held;
    held.pictures = files.pictures.size();
    for (const std::string& picture : files.pictures)
        if (Nimbo::DecodedImage image = Nimbo::LoadImageFile(picture, true)) {
            held.bytes += std::size_t(image->width) * std::size_t(image->height) * 4;
            ++held.decoded;
        }
    return held;
}

// The game's peak memory and the bare program's, each the median of its runs, against the held textures.
void PrintMemory(const std::string& title, const std::vector<double>& gamePeaks, const std::vector<double>& barePeaks,
                 const HeldTextures& held)
{
    if (gamePeaks.empty() || barePeaks.empty()) {
        std::printf("%s: not measured (no run got as far)\n", title.c_str());
        return;
    }
    const double aboveMb = (bench::Median(gamePeaks) - bench::Median(barePeaks)) / 1024.0;
    const double texturesMb = double(held.bytes) / (1024.0 * 1024.0);
    const double limitMb = 1.1 * texturesMb + 16.0;
    std::printf("%s, medians of %zu rounds: game peak %.1f MB, bare program %.1f MB; textures %.1f MB (%zu pictures "
                "of %zu); game above bare: %.1f MB; limit 1.1 x textures + 16 MB = %.1f MB: %s\n",
                title.c_str(), gamePeaks.size(), bench::Median(gamePeaks) / 1024.0, bench::Median(barePeaks) / 1024.0,
                texturesMb, held.decoded, held.pictures, aboveMb, limitMb, aboveMb <= limitMb ? "met" : "NOT met");
}

// The game's groups as the game names them: its game groups (which hold its start-up groups) and, at the main
// menu, the menu's own.
std::vector<std::string> GameGroups()
{
    TApplication app;
    std::vector<std::string> groups, atlases;
    app.GetGameResourceGroups(groups, atlases);
    return groups;
}

std::vector<std::string> MainMenuGroups()
{
    TMenuMain menu;
    std::vector<std::string> groups, atlases;
    menu.GetResourceGroups(groups, atlases);
    return groups;
}

std::vector<std::string> BoardingHouseGroups()
{
    TBoardingHouseGame house;
    std::vector<std::string> groups, atlases;
    house.GetResourceGroups(groups, atlases);
    return groups;
}

// A level the level mode opens: its name in the figures, the game's switches that open it, the log line that says
// it is built and its own resource groups.
struct Level
{
    std::string name;
    std::vector<std::string> switches;
    std::string built;
    std::vector<std::string> groups;
    std::vector<std::string> scenes; // the scenes it shows when built, the main menu's beneath it among them
};

const char* const kMainMenuLayout = "properties/menu/MenuMain.xml";

std::vector<std::string> WithSwitch(std::vector<std::string> args, const char* renderSwitch)
{
    if (renderSwitch)
        args.insert(args.begin() + 1, renderSwitch);
    return args;
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const int memoryRounds = std::min(rounds, 3);
    std::vector<std::string> switches(argv + std::min(argc, 2), argv + argc);
    // "--level" (every demo level) or "--level=N": the memory inside hotel levels.
    std::vector<int> hotelLevels;
    bool levelMode = false, allLevels = false;
    if (!switches.empty() && switches.front().compare(0, 7, "--level") == 0) {
        const std::string& mode = switches.front();
        levelMode = true;
        const int level = mode.size() > 8 && mode[7] == '=' ? std::atoi(mode.c_str() + 8) : -1;
        if ((mode.size() > 7 && mode[7] != '=') ||
            (mode.size() > 7 && (level < 0 || level > TApplication::kLastLevel))) {
            std::fprintf(stderr, "bench_startup: %s: the level mode is --level or --level=N with N 0..%d\n",
                         mode.c_str(), TApplication::kLastLevel);
            return 1;
        }
        if (level >= 0)
            hotelLevels.push_back(level);
        allLevels = level < 0;
        switches.erase(switches.begin());
    }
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
    std::printf("load average at start: %s\n", bench::LoadAverage().c_str());
    std::fflush(stdout);

    Nimbo::PakFileSystemInit(argv[0]);
    Nimbo::PakMount(gameFolder.string(), nullptr, false);
    const std::vector<std::string> gameGroups = GameGroups();
    if (allLevels)
        for (int level = 0; level <= TApplication::kLastLevel; ++level)
            if (Nimbo::PakFileExists(("properties/level/" + TApplication::FormatLevelName(level) + ".xml").c_str()))
                hotelLevels.push_back(level);
    std::vector<Level> levels;
    for (int level : hotelLevels) {
        const std::string name = TApplication::FormatLevelName(level);
        // A hotel level opens with its briefing dialog over it.
        levels.push_back({name,
                          {"-show_test_screen65537", "-level=" + std::to_string(level)},
                          "hotel level " + name + " stage ",
                          {name},
                          {"properties/level/" + name + ".xml", "properties/menu/MenuBriefing.xml", kMainMenuLayout}});
    }
    if (allLevels &&
        Nimbo::PakFileExists(("properties/level/" + std::string(TBoardingHouseGame::kLevelName) + ".xml").c_str()))
        levels.push_back(
            {"boarding house",
             {"-show_test_screen65536"},
             "boarding house built:",
             BoardingHouseGroups(),
             {"properties/level/" + std::string(TBoardingHouseGame::kLevelName) + ".xml", kMainMenuLayout}});
    // What the game holds at each measured moment: the game groups and the main menu's, and a level's own; with
    // the pictures that the scenes shown then name.
    std::vector<std::string> menuGroups = gameGroups;
    for (const std::string& group : MainMenuGroups())
        menuGroups.push_back(group);
    std::map<std::string, HeldTextures> held; // by level name; empty for the main menu
    if (levelMode) {
        for (const Level& level : levels) {
            std::vector<std::string> groups = menuGroups;
            groups.insert(groups.end(), level.groups.begin(), level.groups.end());
            held[level.name] = DecodedTextures(groups, level.scenes);
        }
    } else {
        held[""] = DecodedTextures(menuGroups, {kMainMenuLayout});
    }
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

    if (levelMode) {
        // The hotel screen opens once the first load has ended; its level is built once the level's group is in.
        std::map<std::string, std::vector<double>> peaks;
        std::vector<double> barePeaks;
        TimeStart(gameArgs, home, log, {}); // warm files
        for (int round = 0; round < memoryRounds; ++round) {
            const Start bareRun = TimeStart(bareMemoryArgs, home, bareReport, {"VmHWM"});
            if (bareRun.peakKb > 0)
                barePeaks.push_back(double(bareRun.peakKb));
            for (const Level& level : levels)
                for (const Renderer& renderer : kRenderers) {
                    std::vector<std::string> args = {game.string()};
                    args.insert(args.end(), level.switches.begin(), level.switches.end());
                    args.insert(args.end(), switches.begin(), switches.end());
                    const Start run = TimeStart(WithSwitch(args, renderer.renderSwitch), home, log, {level.built}, 3.0);
                    if (run.peakKb > 0)
                        peaks[level.name + ", " + renderer.name].push_back(double(run.peakKb));
                }
        }
        fs::remove_all(home);
        for (const Level& level : levels)
            for (const Renderer& renderer : kRenderers)
                PrintMemory("level " + level.name + " built, " + renderer.name + ", memory",
                            peaks[level.name + ", " + renderer.name], barePeaks, held[level.name]);
        std::printf("load average at the end: %s\n", bench::LoadAverage().c_str());
        return 0;
    }

    // Start-up: the bare program and the game with and without -gl, in an order shuffled each round; one of each
    // first, so that all start with warm files.
    struct Way
    {
        const char* name;
        std::vector<std::string> args;
    };
    const Way ways[] = {{"bare SDL2 + OpenGL program", bareArgs},
                        {"game, no switch", gameArgs},
                        {"game, -gl", WithSwitch(gameArgs, "-gl")}};
    constexpr int kWays = 3;
    for (const Way& way : ways)
        TimeStart(way.args, home, way.args == bareArgs ? bareReport : log, {});
    std::vector<double> times[kWays], toBare[kWays], glToDefault;
    int order[kWays] = {0, 1, 2};
    std::mt19937 shuffler(81);
    for (int round = 0; round < rounds; ++round) {
        std::shuffle(order, order + kWays, shuffler);
        double first[kWays] = {};
        bool all = true;
        for (int w : order) {
            first[w] = TimeStart(ways[w].args, home, w == 0 ? bareReport : log, {}).firstFrame;
            all = all && first[w] > 0;
        }
        if (!all)
            continue;
        for (int w = 0; w < kWays; ++w) {
            times[w].push_back(first[w]);
            toBare[w].push_back(first[w] / first[0]);
        }
        glToDefault.push_back(first[2] / first[1]);
    }
    if (glToDefault.empty()) {
        fs::remove_all(home);
        std::printf("start-up: not measured (no round got as far)\n");
        return 1;
    }
    std::printf("start-up, medians of %zu rounds (the ways take turns, start to first frame):\n", glToDefault.size());
    for (int w = 0; w < kWays; ++w) {
        std::printf("%-28s %8.1f ms", ways[w].name, bench::Median(times[w]) * 1000.0);
        if (w > 0)
            std::printf("   %.2fx the bare program (goal: at most 1.2)", bench::Median(toBare[w]));
        std::printf("\n");
    }
    std::printf("ratio -gl / no switch: %.2f (median of the rounds' ratios; goal: at most 1)\n",
                bench::Median(glToDefault));
    std::printf("load average now: %s\n", bench::LoadAverage().c_str());
    std::fflush(stdout);

    // Memory at the main menu, on each renderer, the bare program's run taking its turn in each round.
    const std::vector<std::string> awaited = {"id=ID_MAIN;action=enter"};
    std::map<std::string, std::vector<double>> peaks;
    std::vector<double> barePeaks;
    for (int round = 0; round < memoryRounds; ++round) {
        const Start bareRun = TimeStart(bareMemoryArgs, home, bareReport, {"VmHWM"});
        if (bareRun.peakKb > 0)
            barePeaks.push_back(double(bareRun.peakKb));
        for (const Renderer& renderer : kRenderers) {
            const Start run = TimeStart(WithSwitch(gameArgs, renderer.renderSwitch), home, log, awaited, 15.0);
            if (run.peakKb > 0)
                peaks[renderer.name].push_back(double(run.peakKb));
        }
    }
    fs::remove_all(home);
    for (const Renderer& renderer : kRenderers)
        PrintMemory(std::string("main menu settled, ") + renderer.name + ", memory", peaks[renderer.name], barePeaks,
                    held[""]);
    std::printf("load average at the end: %s\n", bench::LoadAverage().c_str());
    return 0;
}
