// The engine's XML reader against pugixml on the same files, as MB/s (per CPU second) and their ratios: against
// pugixml's parse alone, and against pugixml doing the same work, that is its parse plus widening every element
// text to a wide string as our reader's text tokens hand them out. The files: a generated scene-like file, and
// real files that Debian packages install (scripts/install-deps installs them): the shared MIME database
// (shared-mime-info, texts in many scripts) and the XKB rules (xkb-data). Their document type declaration is left
// out of the copies both readers get: ours reads every "<!" up to the next "-->", so it would pass over part of
// a file that pugixml reads. Goals: at least 1.0 against the plain parse and 1.5 against parse plus widening, on
// every file.
#include "engine/core/PakFileSystem.h"
#include "engine/core/XMLParser.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

fs::path g_folder;
const char* const kSceneName = "scene.xml";

struct BenchFile
{
    std::string label;
    std::string name; // in the bench folder
    std::size_t bytes = 0;
};
std::vector<BenchFile> g_files;

// The real files, read from where their packages install them.
const struct
{
    const char* label;
    const char* path;
} kRealFiles[] = {{"freedesktop.org.xml", "/usr/share/mime/packages/freedesktop.org.xml"},
                  {"evdev.xml", "/usr/share/X11/xkb/rules/evdev.xml"}};

// A copy without its document type declaration (with its internal subset, when it has one).
bool CopyWithoutDoctype(const fs::path& from, const fs::path& to)
{
    std::ifstream in(from, std::ios::binary);
    if (!in)
        return false;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t start = bytes.find("<!DOCTYPE");
    if (start != std::string::npos) {
        const std::size_t close = bytes.find('>', start);
        const std::size_t subset = bytes.find('[', start);
        const std::size_t end = subset != std::string::npos && subset < close ? bytes.find("]>", start) + 2 : close + 1;
        if (close != std::string::npos && end > start)
            bytes.erase(start, end - start);
    }
    std::ofstream out(to, std::ios::binary);
    out << bytes;
    return bool(out);
}

// A few MB shaped like the game's scenes: nested clips with many attributes, key frames and some text.
void WriteScene(const fs::path& path)
{
    std::ofstream out(path, std::ios::binary);
    out << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!-- generated scene -->\n<scene name=\"bench\" width=\"1024\" "
           "height=\"768\">\n";
    unsigned seed = 12345;
    auto next = [&seed]() { return (seed = seed * 1103515245u + 12345u) >> 8; };
    for (int clip = 0; clip < 6000; ++clip) {
        out << " <clip name=\"clip_" << clip << "\" x=\"" << next() % 1024 << "." << next() % 100 << "\" y=\""
            << next() % 768 << "\" scaleX=\"1.0\" scaleY=\"1.0\" angle=\"" << next() % 360
            << "\" visible=\"true\" image=\"images/hotel/room_" << clip % 40 << ".png\">\n";
        for (int key = 0; key < 8; ++key)
            out << "  <key time=\"" << key * 0.125 << "\" x=\"" << next() % 1024 << "\" y=\"" << next() % 768
                << "\" alpha=\"" << next() % 256 << "\" ease=\"inout\"/>\n";
        out << "  <variables><var name=\"label\" type=\"string\">Room " << clip
            << " &amp; hall &#x41;&#66; monsters' wing</var>\n"
            << "  <var name=\"count\" type=\"int\">" << next() % 1000 << "</var></variables>\n";
        out << "  <text>Gr\xC3\xBC\xC3\x9F"
               "e aus dem Hotel, Zimmer "
            << clip << "</text>\n </clip>\n";
    }
    out << "</scene>\n";
}

void BM_NimboXMLParser(benchmark::State& state, const BenchFile& file)
{
    std::size_t tokens = 0;
    for (auto _ : state) {
        Nimbo::XMLParser parser;
        if (!parser.OpenFile(file.name.c_str())) {
            state.SkipWithError("open failed");
            return;
        }
        Nimbo::XMLToken token;
        while (parser.NextToken(token)) {
            ++tokens;
            benchmark::DoNotOptimize(token.GetAttributes().size());
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.bytes));
    state.counters["tokens"] = static_cast<double>(tokens / state.iterations());
}

void BM_Pugixml(benchmark::State& state, const BenchFile& file)
{
    const std::string path = (g_folder / file.name).string();
    for (auto _ : state) {
        pugi::xml_document doc;
        if (!doc.load_file(path.c_str())) {
            state.SkipWithError("load failed");
            return;
        }
        benchmark::DoNotOptimize(doc.first_child());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.bytes));
}

// Our reader widens every text it hands out; pugixml keeps its texts as UTF-8 in the tree. Walking the tree and
// widening each text gives the same result as ours.
void WidenTexts(const pugi::xml_node& node, std::size_t& characters)
{
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_pcdata) {
            const std::wstring text = pugi::as_wide(child.value());
            characters += text.size();
        } else if (child.type() == pugi::node_element) {
            WidenTexts(child, characters);
        }
    }
}

void BM_PugixmlWidened(benchmark::State& state, const BenchFile& file)
{
    const std::string path = (g_folder / file.name).string();
    std::size_t characters = 0;
    for (auto _ : state) {
        pugi::xml_document doc;
        if (!doc.load_file(path.c_str())) {
            state.SkipWithError("load failed");
            return;
        }
        WidenTexts(doc, characters);
    }
    benchmark::DoNotOptimize(characters);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.bytes));
}

// Each benchmark runs as several rounds; within a round the three ways take turns on each file, so a busy
// machine weighs on each alike.
void Register()
{
    for (int round = 0; round < 5; ++round) {
        for (const BenchFile& file : g_files) {
            benchmark::RegisterBenchmark(("BM_NimboXMLParser/" + file.label).c_str(),
                                         [&file](benchmark::State& state) { BM_NimboXMLParser(state, file); })
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("BM_Pugixml/" + file.label).c_str(),
                                         [&file](benchmark::State& state) { BM_Pugixml(state, file); })
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("BM_PugixmlWidened/" + file.label).c_str(),
                                         [&file](benchmark::State& state) { BM_PugixmlWidened(state, file); })
                ->Unit(benchmark::kMillisecond);
        }
    }
}

// One damaged element with n distinct attributes: the duplicate check must keep the cost linear in n.
void BM_ManyAttributes(benchmark::State& state)
{
    const std::string name = "attributes_" + std::to_string(state.range(0)) + ".xml";
    {
        std::ofstream out(g_folder / name, std::ios::binary);
        out << "<a";
        for (std::int64_t i = 0; i < state.range(0); ++i)
            out << " a" << i << "='" << i << "'";
        out << "/>";
    }
    for (auto _ : state) {
        Nimbo::XMLParser parser;
        Nimbo::XMLToken token;
        if (!parser.OpenFile(name.c_str()) || !parser.NextToken(token)) {
            state.SkipWithError("read failed");
            return;
        }
        benchmark::DoNotOptimize(token.GetAttributes().size());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ManyAttributes)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();

// Prints as usual and keeps each benchmark's throughputs, so the closing ratio uses their medians.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    RatioReporter() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            auto it = run.counters.find("bytes_per_second");
            if (it == run.counters.end())
                continue;
            if (run.run_type == Run::RT_Iteration)
                m_rates[run.run_name.function_name].push_back(it->second.value / 1e6);
            else if (run.aggregate_name == "median")
                m_medians[run.run_name.function_name] = it->second.value / 1e6;
        }
    }
    double Median(const std::string& name)
    {
        if (m_medians.count(name))
            return m_medians[name];
        std::vector<double>& rates = m_rates[name];
        if (rates.empty())
            return 0.0;
        std::sort(rates.begin(), rates.end());
        return rates[rates.size() / 2];
    }

private:
    std::map<std::string, std::vector<double>> m_rates;
    std::map<std::string, double> m_medians;
};

} // namespace

int main(int argc, char** argv)
{
    // Keep freed memory in the process: otherwise each pass pays the first-touch page faults of fresh memory,
    // which on a virtual machine cost more than the parsing and hide what is being compared.
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    benchmark::Initialize(&argc, argv);
    std::string pattern = (fs::temp_directory_path() / "nimbo-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    g_folder = pattern;
    WriteScene(g_folder / kSceneName);
    g_files.push_back({"scene", kSceneName, 0});
    int result = 0;
    for (const auto& real : kRealFiles) {
        if (CopyWithoutDoctype(real.path, g_folder / real.label)) {
            g_files.push_back({real.label, real.label, 0});
        } else {
            std::fprintf(stderr, "%s is missing: run scripts/install-deps\n", real.path);
            result = 1;
        }
    }
    for (BenchFile& file : g_files)
        file.bytes = static_cast<std::size_t>(fs::file_size(g_folder / file.name));
    Nimbo::PakFileSystemInit(argv[0]);
    Nimbo::PakMount(g_folder.string(), nullptr, false);

    Register();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\nMB/s per CPU second, medians of the rounds\n");
    std::printf("%-20s %8s %10s %8s %10s %8s %12s\n", "file", "MB", "XMLParser", "pugixml", "pugixml+w", "ratio",
                "ratio to +w");
    bool met = true;
    for (const BenchFile& file : g_files) {
        const double ours = reporter.Median("BM_NimboXMLParser/" + file.label);
        const double plain = reporter.Median("BM_Pugixml/" + file.label);
        const double widened = reporter.Median("BM_PugixmlWidened/" + file.label);
        const double ratio = plain > 0 ? ours / plain : 0.0;
        const double ratioWidened = widened > 0 ? ours / widened : 0.0;
        met = met && ratio >= 1.0 && ratioWidened >= 1.5;
        std::printf("%-20s %8.2f %10.1f %8.1f %10.1f %8.2f %12.2f\n", file.label.c_str(), file.bytes / 1e6, ours,
                    plain, widened, ratio, ratioWidened);
    }
    std::printf("goals: XMLParser/pugixml parse at least 1.0, XMLParser/(pugixml + widening) at least 1.5, on every "
                "file: %s\n",
                met ? "met" : "NOT met");

    Nimbo::PakFileSystemShutdown();
    std::error_code ec;
    fs::remove_all(g_folder, ec);
    benchmark::Shutdown();
    return result;
}
