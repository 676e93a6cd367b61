// Start-up of the real game against the file work it cannot avoid: the time from starting the murkwell process
// to its first frame (the start-up groups are loaded before it), against reading and decoding the same files in a
// plain loop. Prints the medians and their ratio (goal: at most 2). Needs a display: run it under xvfb-run.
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

const char* const kStartupGroups[] = {"Init", "TitleScreen", "TitleScreenLocalized"};
const char* const kManifests[] = {"properties/ResourceManifest.xml", "properties/ResourceManifest_fonts.xml",
                                  "properties/ResourceManifest_platform_images.xml"};

double Seconds(Clock::time_point from)
{
    return std::chrono::duration<double>(Clock::now() - from).count();
}

struct GameStart
{
    double groupsLoaded = -1.0; // seconds until the log reports the start-up groups loaded
    double firstFrame = -1.0;   // seconds until the log reports the first frame; negative when none came
};

// The game's own start: a fresh home folder each time (no settings, no profiles), its log read until it reports
// the first frame (the log is written through at every record). Gives up after a minute.
GameStart TimeGameStart(const fs::path& game, const std::vector<std::string>& switches, const fs::path& home)
{
    fs::remove_all(home);
    fs::create_directories(home / "run");
    fs::permissions(home / "run", fs::perms::owner_all);
    const fs::path log = home / ".local" / "share" / "Tessmark" / "Murkwell" / "log.txt";
    std::vector<std::string> env = {"HOME=" + home.string(), "XDG_RUNTIME_DIR=" + (home / "run").string(),
                                    "SDL_AUDIODRIVER=dummy", "PATH=/usr/bin:/bin"};
    for (const char* name : {"DISPLAY", "XAUTHORITY"})
        if (const char* value = std::getenv(name))
            env.push_back(std::string(name) + "=" + value);
    std::vector<std::string> args = {game.string()};
    args.insert(args.end(), switches.begin(), switches.end());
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
    GameStart times;
    if (spawned != 0)
        return times;
    while (Seconds(start) < 60.0 && waitpid(pid, nullptr, WNOHANG) == 0) {
        std::ifstream in(log, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (times.groupsLoaded < 0 && text.find("Start-up resource groups loaded") != std::string::npos)
            times.groupsLoaded = Seconds(start);
        if (text.find("First frame drawn") != std::string::npos) {
            times.firstFrame = Seconds(start);
            break;
        }
        usleep(1000);
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    if (times.firstFrame < 0) {
        std::ifstream in(log, std::ios::binary);
        std::fprintf(stderr, "bench_startup: no first frame; the game's log:\n%s\n",
                     std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()).c_str());
    }
    return times;
}

// The files the start-up groups read: each image's own picture, or the atlas texture it lies in, and each font's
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

StartupFiles ListStartupFiles()
{
    Nimbo::ResourceManager manager;
    manager.SetAtlasFolder("properties/atlases");
    manager.SetAtlasImageFolder("properties/atlases/textures");
    StartupFiles files;
    for (const char* manifest : kManifests) {
        manager.LoadManifest(manifest);
        files.texts.push_back(manifest);
    }
    for (const char* group : kStartupGroups)
        manager.LoadAtlases(group);
    const std::set<std::string> groups(std::begin(kStartupGroups), std::end(kStartupGroups));
    std::set<std::string> pictures;
    for (const auto& [id, record] : manager.GetImageTable()) {
        if (!groups.count(record->group))
            continue;
        const auto& image = static_cast<const Nimbo::ResourceManager::ImageRes&>(*record);
        const std::string base = image.atlasInfo ? "properties/atlases/" + image.atlasInfo->atlas->name : image.path;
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

double TimeReadAndDecode(const StartupFiles& files, std::size_t& pixels)
{
    const Clock::time_point start = Clock::now();
    pixels = 0;
    for (const std::string& text : files.texts) {
        Nimbo::PakFile* file = Nimbo::PakFileOpen(text.c_str(), "rb");
        char buffer[65536];
        while (file && Nimbo::PakFileRead(buffer, 1, sizeof buffer, file) > 0) {
        }
        if (file)
            Nimbo::PakFileClose(file);
    }
    for (const std::string& picture : files.pictures)
        if (Nimbo::DecodedImage image = Nimbo::LoadImageFile(picture, true))
            pixels += std::size_t(image->width) * std::size_t(image->height);
    return Seconds(start);
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::vector<std::string> switches(argv + std::min(argc, 2), argv + argc);
    const fs::path gameFolder = NIMBO_GAME_FOLDER;
    const fs::path game = gameFolder / "murkwell";
    if (!fs::exists(game)) {
        std::fprintf(stderr, "bench_startup: %s has not been built\n", game.c_str());
        return 1;
    }
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "bench_startup: no display; run it under xvfb-run\n");
        return 1;
    }

    Nimbo::PakFileSystemInit(argv[0]);
    Nimbo::PakMount(gameFolder.string(), nullptr, false);
    const StartupFiles files = ListStartupFiles();
    std::size_t pixels = 0;
    std::vector<double> plain, loaded, started;
    TimeReadAndDecode(files, pixels); // warms the file cache as the game's runs are warmed by each other
    for (int round = 0; round < rounds; ++round)
        plain.push_back(TimeReadAndDecode(files, pixels));

    char pattern[] = "/tmp/nimbo_startup_XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    const fs::path home = pattern;
    TimeGameStart(game, switches, home);
    for (int round = 0; round < rounds; ++round) {
        const GameStart times = TimeGameStart(game, switches, home);
        if (times.firstFrame < 0) {
            fs::remove_all(home);
            return 1;
        }
        loaded.push_back(times.groupsLoaded);
        started.push_back(times.firstFrame);
    }
    fs::remove_all(home);
    Nimbo::PakFileSystemShutdown();

    const double plainMedian = bench::Median(plain), startMedian = bench::Median(started);
    std::printf("start-up files: %zu pictures (%zu pixels), %zu texts\n", files.pictures.size(), pixels,
                files.texts.size());
    std::printf("read and decode alone:          %8.1f ms (median of %d)\n", plainMedian * 1000.0, rounds);
    std::printf("process start to groups loaded: %8.1f ms (median of %d)\n", bench::Median(loaded) * 1000.0, rounds);
    std::printf("process start to first frame:   %8.1f ms (median of %d)\n", startMedian * 1000.0, rounds);
    std::printf("ratio:                          %8.2f (goal: at most 2)\n",
                plainMedian > 0 ? startMedian / plainMedian : 0.0);
    return 0;
}
