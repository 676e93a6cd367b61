// Dumps every token the engine's XML reader gives for each file, in every mode a caller can ask for: each default
// encoding with and without forcing it, attributes stored or skipped, start tags read on or skipped as whole
// elements, tokens whose names are compared without or with regard to case, one token kept from read to read or a
// fresh one each time. With each token go its kind, name, attributes (in the order read, then in name order, each
// also looked up by name), text, and every so often the line; after the stream, whether it failed and the last
// line, and then again every name and value of every token, which must still read as they did while the parser
// lives. Built from two versions of the reader, the dumps must be equal byte for byte:
// tools/compare_xml_tokens.py runs both over generated documents, the fuzz corpus, the demo data and the real
// files of the reader's benchmark.
//
// xml_token_dump [--full] FOLDER FILE...   (FILE is a name inside FOLDER, which is mounted in the file layer)
// Prints one line per file and mode: the file, the mode, the number of tokens and a hash of the dump; with
// --full the dump itself.
#include "engine/core/PakFileSystem.h"
#include "engine/core/XMLParser.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

class Sink
{
public:
    explicit Sink(bool full) : m_full(full) {}
    void Bytes(const void* data, std::size_t size)
    {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i)
            m_hash = (m_hash ^ p[i]) * 1099511628211ull;
        if (m_full)
            std::fwrite(data, 1, size, stdout);
    }
    void Text(const char* text) { Bytes(text, std::strlen(text)); }
    void Number(long long value)
    {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%lld", value);
        Text(buffer);
    }
    std::uint64_t Hash() const { return m_hash; }
    void Reset() { m_hash = 14695981039346656037ull; }

private:
    bool m_full;
    std::uint64_t m_hash = 14695981039346656037ull;
};

struct Mode
{
    int encoding;
    bool force;
    bool skipAttributes;
    bool skipElements;
    bool ignoreCase;
    bool freshTokens;
};

std::string Describe(const Mode& mode)
{
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "enc=%d force=%d skipattr=%d skipelem=%d nocase=%d fresh=%d", mode.encoding,
                  mode.force, mode.skipAttributes, mode.skipElements, mode.ignoreCase, mode.freshTokens);
    return buffer;
}

void Dump(const std::string& file, const Mode& mode, bool everyLine, Sink& sink, long long& tokens)
{
    Nimbo::XMLParser parser;
    parser.SetSkipAttributes(mode.skipAttributes);
    const bool opened = parser.OpenFile(file.c_str(), mode.encoding, mode.force);
    sink.Text(opened ? "open\n" : "open failed\n");
    sink.Text("line ");
    sink.Number(parser.GetCurrentLine());
    sink.Text("\n");
    std::vector<const char*> kept;
    Nimbo::XMLToken reused(mode.ignoreCase);
    tokens = 0;
    for (;;) {
        Nimbo::XMLToken fresh(mode.ignoreCase);
        Nimbo::XMLToken& token = mode.freshTokens ? fresh : reused;
        if (!parser.NextToken(token))
            break;
        ++tokens;
        sink.Number(token.GetKind());
        sink.Text(" <");
        sink.Text(token.GetName());
        sink.Text(">");
        kept.push_back(token.GetName());
        for (const auto& attribute : token.GetAttributes().Unordered()) {
            sink.Text(" ");
            sink.Text(attribute.first);
            sink.Text("=");
            sink.Text(attribute.second);
            kept.push_back(attribute.first);
            kept.push_back(attribute.second);
        }
        sink.Text(" |");
        sink.Number(static_cast<long long>(token.GetAttributes().size()));
        for (const auto& attribute : token.GetAttributes()) {
            sink.Text(" ");
            sink.Text(attribute.first);
            const char* value = nullptr;
            sink.Text(token.GetAttribute(attribute.first, value) && value == attribute.second ? "+" : "-");
        }
        const std::wstring& text = token.Text();
        sink.Text(" [");
        for (wchar_t c : text) {
            const std::uint32_t unit = static_cast<std::uint32_t>(c);
            sink.Bytes(&unit, sizeof unit);
        }
        sink.Text("]");
        if (everyLine || tokens % 997 == 0) {
            sink.Text(" line ");
            sink.Number(parser.GetCurrentLine());
        }
        sink.Text("\n");
        if (mode.skipElements && token.GetKind() == Nimbo::XMLToken::kStart) {
            const std::string name = token.GetName();
            sink.Text(parser.SkipElement(name.c_str()) ? "skipped\n" : "skip ended\n");
        }
    }
    sink.Text(parser.HasFailed() ? "failed" : "ended");
    sink.Text(" line ");
    sink.Number(parser.GetCurrentLine());
    sink.Text("\nkept:");
    for (const char* text : kept) {
        sink.Text(" ");
        sink.Text(text);
    }
    sink.Text("\n");
}

} // namespace

int main(int argc, char** argv)
{
    int first = 1;
    bool full = false;
    if (argc > 1 && std::strcmp(argv[1], "--full") == 0) {
        full = true;
        ++first;
    }
    if (argc - first < 2) {
        std::fprintf(stderr, "usage: %s [--full] FOLDER FILE...\n", argv[0]);
        return 2;
    }
    Nimbo::PakFileSystemInit(argv[0]);
    if (!Nimbo::PakMount(argv[first], nullptr, false)) {
        std::fprintf(stderr, "cannot mount %s\n", argv[first]);
        return 1;
    }
    std::vector<Mode> modes;
    for (int encoding = 0; encoding <= 6; ++encoding)
        for (int flags = 0; flags < 8; ++flags)
            modes.push_back({encoding, (flags & 1) != 0, (flags & 2) != 0, (flags & 4) != 0, true, false});
    modes.push_back({Nimbo::UTFReader::kUtf8, false, false, false, false, false});
    modes.push_back({Nimbo::UTFReader::kUtf8, false, false, false, true, true});
    modes.push_back({Nimbo::UTFReader::kUtf8, true, true, false, true, true});

    Sink sink(full);
    for (int i = first + 1; i < argc; ++i) {
        const std::string file = argv[i];
        Nimbo::PakFile* probe = Nimbo::PakFileOpen(file.c_str(), "rb");
        const long long size = probe ? static_cast<long long>(Nimbo::PakFileLength(probe)) : -1;
        if (probe)
            Nimbo::PakFileClose(probe);
        for (const Mode& mode : modes) {
            sink.Reset();
            if (full)
                std::printf("=== %s %s\n", file.c_str(), Describe(mode).c_str());
            long long tokens = 0;
            Dump(file, mode, size >= 0 && size < (1 << 16), sink, tokens);
            if (!full)
                std::printf("%s %s tokens=%lld hash=%016" PRIx64 "\n", file.c_str(), Describe(mode).c_str(), tokens,
                            sink.Hash());
        }
    }
    Nimbo::PakFileSystemShutdown();
    return 0;
}
