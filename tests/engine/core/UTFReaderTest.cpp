#include "engine/core/UTFReader.h"
#include "tests/engine/core/PakTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Nimbo;
using namespace NimboTest;

namespace {

class UTFReaderTest : public MountedFolderTest
{
protected:
    void SetUp() override
    {
        MountedFolderTest::SetUp();
        ASSERT_TRUE(PakMount((fs::path(NIMBO_FIXTURES_DIR) / "xml").string(), nullptr, true));
    }
    void TearDown() override
    {
        for (PakFile* f : m_open)
            PakFileClose(f);
        MountedFolderTest::TearDown();
    }

    PakFile* Open(const std::string& name)
    {
        PakFile* f = PakFileOpen(name.c_str(), "rb");
        if (f)
            m_open.push_back(f);
        return f;
    }

    PakFile* Make(const std::string& bytes) { return Open(Put("r" + std::to_string(m_open.size()) + ".txt", bytes)); }

    // Every character, "#" for an invalid sequence.
    static std::wstring Chars(UTFReader& reader)
    {
        std::wstring out;
        wchar_t c = 0;
        bool left = false;
        for (int guard = 0; guard < 1000; ++guard) {
            if (reader.ReadChar(c, left))
                out += c;
            else if (left)
                out += L'#';
            else
                break;
        }
        return out;
    }

    std::vector<PakFile*> m_open;
};

TEST_F(UTFReaderTest, EncodingFromMarkOrDefault)
{
    const struct
    {
        const char* name;
        std::string file; // a fixture file when it starts with "@"
        int defaultEncoding;
        int encoding;
        std::wstring chars;
    } cases[] = {
        {"UTF-16 little-endian made by iconv", "@utf16.xml", UTFReader::kUtf8, UTFReader::kUtf16Le,
         L"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<t a=\"1\">Gr\u00fc\u00dfe &amp; \u20ac</t>\n"},
        {"UTF-16 big-endian", "@utf16be.txt", UTFReader::kUtf8, UTFReader::kUtf16Be, L"Gr\u00fc\u00dfe \u20ac"},
        {"UTF-8 mark", "\xEF\xBB\xBFZ\xC3\xA9", UTFReader::kSingleByte, UTFReader::kUtf8, L"Z\u00e9"},
        {"no mark keeps the default", "Z\xC3\xA9", UTFReader::kSingleByte, UTFReader::kSingleByte, L"Z\u00c3\u00a9"},
        // A five-byte form whose low 16 bits are zero must not give U+0000.
        {"invalid UTF-8 resumes at the breaking byte", "a\xC3(\x80\xF8\x88\x80\x80\x80z", UTFReader::kUtf8,
         UTFReader::kUtf8, L"a#(##z"},
        {"unknown encoding fails every character", "ab", 9, 9, L"##"},
        {"a lone last byte of UTF-16",
         std::string("\xFF\xFE"
                     "A\0B",
                     5),
         UTFReader::kUtf8, UTFReader::kUtf16Le, L"A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // From the file, loaded after attaching, and loaded at once with the mark read from memory.
        for (const char* way : {"from the file", "in memory", "loaded at once"}) {
            SCOPED_TRACE(way);
            PakFile* f = c.file[0] == '@' ? Open(c.file.substr(1)) : Make(c.file);
            ASSERT_NE(f, nullptr);
            UTFReader reader;
            if (way[0] == 'l') {
                ASSERT_TRUE(reader.LoadOpened(f, c.defaultEncoding));
            } else {
                reader.Attach(f, c.defaultEncoding);
            }
            EXPECT_EQ(reader.GetEncoding(), c.encoding);
            if (way[0] == 'i') {
                ASSERT_TRUE(reader.LoadWhole());
            }
            EXPECT_EQ(Chars(reader), c.chars);
        }
    }
}

TEST_F(UTFReaderTest, SkipsAndSeeksStayInsideTheImage)
{
    UTFReader reader(Make("\xEF\xBB\xBFhead -- body --> tail;x"), UTFReader::kUtf8);
    ASSERT_TRUE(reader.LoadWhole());
    std::uint8_t b = 0;
    ASSERT_TRUE(reader.ReadByte(b));
    EXPECT_EQ(b, 'h') << "the first raw read passes over the mark";
    EXPECT_TRUE(reader.SkipPastBytes("-->"));
    EXPECT_TRUE(reader.SkipBytesIn(" ", b));
    EXPECT_EQ(b, 't');
    std::wstring word;
    wchar_t stop = 0;
    EXPECT_TRUE(reader.ReadCharsUntilAny(word, stop, L";,"));
    EXPECT_EQ(word, L"ail");
    EXPECT_EQ(stop, L';');
    EXPECT_FALSE(reader.SkipToByte('#'));
    EXPECT_EQ(reader.Position(), reader.Size());

    const struct
    {
        std::int64_t offset;
        int origin;
        std::size_t position;
    } seeks[] = {{5, 0, 5},
                 {-2, 1, 3},
                 {-100, 1, 0},
                 {INT64_MAX, 1, reader.Size()},
                 {2, 2, reader.Size() - 2},
                 {-5, 2, reader.Size()},
                 {INT64_MIN, 0, 0},
                 {3, 7, 0}};
    for (const auto& s : seeks) {
        reader.Seek(s.offset, s.origin);
        EXPECT_EQ(reader.Position(), s.position) << s.offset << " from " << s.origin;
    }
    char buf[8] = {};
    reader.Seek(3, 2);
    EXPECT_EQ(reader.ReadBytes(buf, 2, 4), 3u);
    EXPECT_EQ(reader.ReadBytes(buf, SIZE_MAX, 2), 0u);
    EXPECT_EQ(reader.PutByte(-1, 'x'), -1);
    EXPECT_EQ(reader.PutByte(static_cast<std::int64_t>(reader.Size()), 'x'), static_cast<std::int64_t>(reader.Size()));
    EXPECT_EQ(reader.Image()[reader.Size()], 0) << "the zero after the image stays";
}

// A file longer than the length taken on trust is read whole, its image grown as the data comes.
TEST_F(UTFReaderTest, AFileLongerThanTheTrustedLengthIsReadWhole)
{
    std::string bytes(kPakTrustedLength + kPakTrustedLength / 2 + 3, 'a');
    bytes.back() = 'z';
    UTFReader reader(Make(bytes), UTFReader::kUtf8);
    ASSERT_TRUE(reader.LoadWhole());
    ASSERT_EQ(reader.Size(), bytes.size());
    EXPECT_EQ(reader.Image()[bytes.size() - 1], 'z');
    for (std::size_t i = 0; i < UTFReader::kImagePadding; ++i)
        EXPECT_EQ(reader.Image()[bytes.size() + i], 0) << i;
}

// A file longer than any the game reads is refused, without holding it all: a broken pak entry may even give
// bytes without end. A file of the longest length is read.
TEST_F(UTFReaderTest, AFileLongerThanTheLongestTakenIsRefused)
{
    const std::string name = Put("long.xml", "<a/>");
    fs::resize_file(m_tmp.Path() / name, kPakLongestFile + 1); // the rest reads as zeros
    UTFReader longer(Open(name), UTFReader::kUtf8);
    EXPECT_FALSE(longer.LoadWhole());
    fs::resize_file(m_tmp.Path() / name, kPakLongestFile);
    UTFReader longest(Open(name), UTFReader::kUtf8);
    ASSERT_TRUE(longest.LoadWhole());
    EXPECT_EQ(longest.Size(), kPakLongestFile);
}

// A pak may state any length for a file; the image holds the data that is really there, and a stated length no
// memory could hold does not stop the file from being read.
TEST_F(UTFReaderTest, AFileOfABrokenPakIsReadAsTheDataItHolds)
{
    if (!ZipAvailable())
        GTEST_SKIP() << "zip is not installed";
    // Long enough to be deflated: the data of a stored entry runs on into the rest of the archive.
    std::string text = "<a b='c'>";
    for (int i = 0; i < 40; ++i)
        text += "<hello/>";
    text += "</a>";
    Put("pak/data/doc.xml", text);
    const fs::path pak = m_tmp.Path() / "broken.pak";
    ASSERT_TRUE(MakeZipStatingLength(m_tmp.Path() / "pak", "data/doc.xml", pak, std::uint64_t(1) << 50));
    ASSERT_TRUE(PakMount(pak.string(), "broken", false));

    PakFile* file = Open("broken/data/doc.xml");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(PakFileLength(file), std::int64_t(1) << 50);
    UTFReader reader(file, UTFReader::kUtf8);
    ASSERT_TRUE(reader.LoadWhole());
    ASSERT_EQ(reader.Size(), text.size());
    EXPECT_EQ(std::memcmp(reader.Image(), text.data(), text.size()), 0);
    EXPECT_EQ(reader.Image()[text.size()], 0);
}

} // namespace
