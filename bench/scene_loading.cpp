// Building a scene against reading its tokens: a generated scene of several MB (thousands of clips in floors of 50,
// with images,
// texts, values, modifiers and key-frame animations) loaded through Scene::Load, against the XML reader's token
// pass alone over the same file with the same encoding. Prints the medians and their ratio (goal: at most 3).
#include "bench/BenchSupport.h"
#include "engine/content/Scene.h"
#include "engine/core/PakFileSystem.h"
#include "engine/core/XMLParser.h"

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char* const kSceneName = "bench_scene.xml";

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
        out << "  <Image name=\"pic\" Path=\"images/hotel/room_" << clip % 40
            << ".png\" align=\"left\" valign=\"top\" Filtering=\"true\" iStartFrame=\"" << next() % 4 << "\"/>\n";
        out << "  <text name=\"label\" sText=\"L#ROOM_" << clip % 100
            << "\" sFont=\"FONT_DEFAULT\" WordWrap=\"200\" width=\"200\" height=\"40\" align=\"center\"/>\n";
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

double Seconds(const std::chrono::steady_clock::time_point& start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double TokenPass(std::size_t& tokens)
{
    const auto start = std::chrono::steady_clock::now();
    Nimbo::XMLParser parser;
    parser.OpenFile(kSceneName, Nimbo::UTFReader::kSingleByte, true);
    Nimbo::XMLToken token;
    tokens = 0;
    while (parser.NextToken(token))
        ++tokens;
    return Seconds(start);
}

double SceneLoad(bool& loaded)
{
    const auto start = std::chrono::steady_clock::now();
    auto scene = Nimbo::Scene::Create();
    loaded = scene->Load(kSceneName);
    const double seconds = Seconds(start);
    return seconds; // the scene is released outside the measured time, as the token pass's reader is not
}

} // namespace

int main(int argc, char** argv)
{
    // Keep freed memory in the process, so each pass does not pay first-touch page faults of fresh memory.
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    const int clips = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5000;
    std::string pattern = (fs::temp_directory_path() / "nimbo-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path folder = pattern;
    WriteScene(folder / kSceneName, clips);
    const double megabytes = static_cast<double>(fs::file_size(folder / kSceneName)) / 1e6;
    Nimbo::PakFileSystemInit(argv[0]);
    Nimbo::PakMount(folder.string(), nullptr, false);

    std::vector<double> tokenTimes;
    std::vector<double> sceneTimes;
    std::size_t tokens = 0;
    bool loaded = true;
    // The two take turns, so a busy machine weighs on both alike.
    for (int round = 0; round < rounds; ++round) {
        tokenTimes.push_back(TokenPass(tokens));
        bool ok = false;
        sceneTimes.push_back(SceneLoad(ok));
        loaded = loaded && ok;
    }
    const double tokenTime = bench::Median(tokenTimes);
    const double sceneTime = bench::Median(sceneTimes);
    std::printf("scene file: %.2f MB, %d clips, %zu tokens, loaded: %s\n", megabytes, clips, tokens,
                loaded ? "yes" : "NO");
    std::printf("token pass: %.1f ms (%.1f MB/s)\nscene load: %.1f ms (%.1f MB/s)\nratio scene/tokens: %.2f "
                "(goal: at most 3)\nmedians of %d rounds\n",
                tokenTime * 1e3, megabytes / tokenTime, sceneTime * 1e3, megabytes / sceneTime, sceneTime / tokenTime,
                rounds);
    Nimbo::PakFileSystemShutdown();
    std::error_code ec;
    fs::remove_all(folder, ec);
    return loaded ? 0 : 1;
}
