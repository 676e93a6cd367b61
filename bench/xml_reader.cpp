// The engine's XML reader against pugixml on the same generated scene-like file, as MB/s and their ratios: against
// pugixml's parse alone, and against pugixml doing the same work, that is its parse plus widening every element
// text to a wide string as our reader's text tokens hand them out.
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
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

fs::path g_folder;
const char* const kSceneName = "scene.xml";
std::size_t g_bytes = 0;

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

void BM_NimboXMLParser(benchmark::State& state)
{
    std::size_t tokens = 0;
    for (auto _ : state) {
        Nimbo::XMLParser parser;
        if (!parser.OpenFile(kSceneName)) {
            state.SkipWithError("open failed");
            return;
        }
        Nimbo::XMLToken token;
        while (parser.NextToken(token)) {
            ++tokens;
            benchmark::DoNotOptimize(token.GetAttributes().size());
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * g_bytes));
    state.counters["tokens"] = static_cast<double>(tokens / state.iterations());
}

void BM_Pugixml(benchmark::State& state)
{
    const std::string path = (g_folder / kSceneName).string();
    for (auto _ : state) {
        pugi::xml_document doc;
        if (!doc.load_file(path.c_str())) {
            state.SkipWithError("load failed");
            return;
        }
        benchmark::DoNotOptimize(doc.first_child());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * g_bytes));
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

void BM_PugixmlWidened(benchmark::State& state)
{
    const std::string path = (g_folder / kSceneName).string();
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
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * g_bytes));
}

// Each benchmark runs as several repetitions; the three take turns so a busy machine weighs on each alike.
void Register()
{
    for (int round = 0; round < 5; ++round) {
        benchmark::RegisterBenchmark("BM_NimboXMLParser", BM_NimboXMLParser)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_Pugixml", BM_Pugixml)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_PugixmlWidened", BM_PugixmlWidened)->Unit(benchmark::kMillisecond);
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
    g_bytes = static_cast<std::size_t>(fs::file_size(g_folder / kSceneName));
    Nimbo::PakFileSystemInit(argv[0]);
    Nimbo::PakMount(g_folder.string(), nullptr, false);

    Register();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const double ours = reporter.Median("BM_NimboXMLParser");
    const double plain = reporter.Median("BM_Pugixml");
    const double widened = reporter.Median("BM_PugixmlWidened");
    std::printf(
        "\nscene file: %.2f MB (medians of the rounds)\nXMLParser:          %.1f MB/s\npugixml parse:      %.1f "
        "MB/s\npugixml + widening: %.1f MB/s\nratio XMLParser/pugixml parse: %.2f\nratio XMLParser/(pugixml + "
        "widening): %.2f\n",
        g_bytes / 1e6, ours, plain, widened, plain > 0 ? ours / plain : 0.0, widened > 0 ? ours / widened : 0.0);

    Nimbo::PakFileSystemShutdown();
    std::error_code ec;
    fs::remove_all(g_folder, ec);
    benchmark::Shutdown();
    return 0;
}
