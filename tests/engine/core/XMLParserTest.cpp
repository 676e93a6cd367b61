/*
 * Writes small XML documents into a mounted folder, runs the parser over them and compares the
 * tokens with a compact text form. Two Show overloads build that form: elements appear as tags,
 * texts in brackets, and characters outside printable ASCII as escapes. The fixture stores a
 * document under a fresh name and its Tokens helpers drain a parser until NextToken returns false,
 * then ask HasFailed to tell a plain end from a syntax error. Tests about lines, skipping and
 * attribute lookups read the first tokens by hand, and some of them hand the rest of the stream to
 * the same helper.
 */
#include "engine/core/XMLParser.h"
#include "tests/engine/core/PakTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace Nimbo;
using namespace NimboTest;

namespace {

// Wide text shown as ASCII with \uXXXX for everything else, so expectations stay readable.
std::string Show(const std::wstring& text)
{
    std::string out;
    for (wchar_t c : text) {
        // The printable range is 0x20 to 0x7E. A backslash lies inside it and passes through
        // unescaped, so a literal backslash in a text is not told apart from the start of an
        // escape.
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            char buf[16];
            std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(c));
            out += buf;
        }
    }
    return out;
}

// The bytes of a literal, zero bytes inside it included.
template <std::size_t N> std::string Bytes(const char (&literal)[N])
{
    // N counts the terminator that ends a literal, so "<a\0" has N = 4 and yields three bytes.
    // Building the string from the pointer alone would stop at the first zero byte.
    return std::string(literal, N - 1);
}

std::string Show(const XMLToken& t)
{
    switch (t.GetKind()) {
    case XMLToken::kStart: {
        std::string out = std::string("<") + t.GetName();
        // Attributes come in the order the token keeps them, which need not be the document's, and
        // their values are appended without Show's escapes.
        for (const auto& a : t.GetAttributes())
            out += std::string(" ") + a.first + "=" + a.second;
        return out + ">";
    }
    case XMLToken::kEnd:
        return std::string("</") + t.GetName() + ">";
    case XMLToken::kText:
        return "[" + Show(t.GetText()) + "]";
    // No expectation contains a question mark, so a token of another kind makes the comparison
    // fail instead of vanishing from the string.
    default:
        return "?";
    }
}

class XMLParserTest : public MountedFolderTest
{
protected:
    // This one-argument form hides the base's function, hence the qualified call. The counter
    // keeps one test's documents from overwriting each other, and the returned name is what
    // OpenFile takes.
    std::string Put(const std::string& bytes)
    {
        return MountedFolderTest::Put("doc" + std::to_string(m_count++) + ".xml", bytes);
    }

    // Every token until the stream ends, and "!" when it ended on a syntax error.
    std::string Tokens(XMLParser& parser)
    {
        std::string out;
        XMLToken token;
        while (parser.NextToken(token))
            out += Show(token);
        // NextToken returns false both at a regular end and on a syntax error, so HasFailed has to
        // be asked after the loop.
        if (parser.HasFailed())
            out += "!";
        return out;
    }

    // Each call uses a new parser, so no state passes from one document to the next. A failed open
    // returns a string that no case expects.
    std::string Tokens(const std::string& bytes, int encoding = UTFReader::kUtf8, bool force = false)
    {
        XMLParser parser;
        if (!parser.OpenFile(Put(bytes).c_str(), encoding, force))
            return "<open failed>";
        return Tokens(parser);
    }

    // The test framework builds a new fixture for each test, so numbering starts at zero again in
    // each.
    int m_count = 0;
};

TEST_F(XMLParserTest, TokenSequences)
{
    // Blanks before a text are dropped and those after it kept: "  Tom &amp; Jerry&#33;  " gives
    // "[Tom & Jerry!  ]", while a text of blanks alone gives no token. Character references may be
    // decimal or hexadecimal, and unusable ones such as &#65536; add nothing. An empty element
    // yields a start and an end token. Data that ends inside a text drops that text without an
    // error, but data that ends inside a tag or a comment fails.
    const struct
    {
        // A plain pointer ends at its first zero byte, so documents that contain one are kept in a
        // table of their own further down.
        const char* xml;
        const char* tokens;
    } cases[] = {
        {"<a x='1' y='2'/>", "<a x=1 y=2></a>"},
        {"<a>  Tom &amp; Jerry&#33;  </a>", "<a>[Tom & Jerry!  ]</a>"},
        {"<a>&nbsp;&cr;&quot;&apos;&lt;&gt;</a>", "<a>[ \\u000A\"'<>]</a>"},
        {"<a>&#x41;&#X42;&#0x43;&#68;&#69z;</a>", "<a>[ABCDE]</a>"},
        {"<a>[&#0;&#x;&#xZZ;&#99999999999;&bogus;&#65536;]</a>", "<a>[[]]</a>"},
        {"<!-- a --> <b/>", "<b></b>"},
        {"<!DOCTYPE x><b/> --> <c/>", "<c></c>"},
        {"<?xml version='1.0'?><r/>", "<r></r>"},
        {"<a x=1>", "!"},
        {"<a x y='1'>", "!"},
        {"<a x = \r\n '1' >t</a >", "<a x=1>[t]</a>"},
        {"<a X='1' x='2' y=\"it's\"/>", "<a X=1 y=it's></a>"},
        {"<a x='&amp; <b>'>", "<a x=&amp; <b>>"},
        {"<a>text", "<a>"},
        {"<a>text &amp", "<a>"},
        {"<a>one &amp two</a>", "<a>[one ]</a>"},
        {"<a>\n \t </a>", "<a></a>"},
        {"<a><b>x</b>  tail</a>", "<a><b>[x]</b></a>"},
        {"<a>1 &lt; 2</a>", "<a>[1 < 2]</a>"},
        {"<a x='1", "!"},
        {"<a", "!"},
        {"<", "!"},
        {"</a", "!"},
        {"<!-- never closed", "!"},
        {"<?pi never closed", ""},
        {"", ""},
        {"plain text only", ""},
        {"<a/><b></b>", "<a></a><b></b>"},
        {"<a/ >", "<a></a>"},
        {"</>", "</>"},
        {"<a\tb='1'>", "<a b=1>"},
        // Names, values and texts longer than the scanner's sixteen-byte blocks, with their ends on either side of
        // a block's edge.
        {"<averyveryverylongelementname attributenumberone='a value longer than sixteen bytes' b='x'>Text that runs "
         "well past sixteen bytes &amp; on</averyveryverylongelementname>",
         "<averyveryverylongelementname attributenumberone=a value longer than sixteen bytes b=x>[Text that runs well "
         "past sixteen bytes & on]</averyveryverylongelementname>"},
        {"<abcdefghijklmno/><abcdefghijklmnop q='0123456789abcde'/>",
         "<abcdefghijklmno></abcdefghijklmno><abcdefghijklmnop q=0123456789abcde></abcdefghijklmnop>"},
        {"<a>0123456789abcdefgh\xC3\xA9z</a>", "<a>[0123456789abcdefgh\\u00E9z]</a>"},
        {"<a>&#x000000000000000000000000000000000041;</a>", "<a>[A]</a>"},
        {"<a b='a value whose quote never comes back", "!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml);
        EXPECT_EQ(Tokens(c.xml), c.tokens);
    }
}

TEST_F(XMLParserTest, TextDecodingByEncoding)
{
    // The encoding applies unless the data opens with a UTF-8 mark, and force makes it win even
    // then. The bytes C3 BC show the difference: as UTF-8 they are the single character U+00FC, as
    // forced single bytes they are U+00C3 and U+00BC.
    const struct
    {
        const char* name;
        // A string with its own length keeps the row with a zero byte whole: "<a>x\0y</a>" is 3 +
        // 3 + 4 = 10 bytes.
        std::string bytes;
        int encoding;
        bool force;
        const char* tokens;
    } cases[] = {
        {"UTF-8", "<a>Gr\xC3\xBC\xC3\x9F\xE2\x82\xAC</a>", UTFReader::kUtf8, false, "<a>[Gr\\u00FC\\u00DF\\u20AC]</a>"},
        {"mark wins over single bytes", "\xEF\xBB\xBF<a>\xC3\xBC</a>", UTFReader::kSingleByte, false,
         "<a>[\\u00FC]</a>"},
        {"forced single bytes", "\xEF\xBB\xBF<a>\xC3\xBC</a>", UTFReader::kSingleByte, true, "<a>[\\u00C3\\u00BC]</a>"},
        {"beyond U+FFFF keeps the low 16 bits", "<a>\xF0\x9F\x98\x80</a>", UTFReader::kUtf8, false, "<a>[\\uF600]</a>"},
        {"invalid sequences", "<a>\x80 \xC0\xAF \xED\xA0\x80 \xEF\xBF\xBE \xF0\x90\x80\x80 x\xC3</a>", UTFReader::kUtf8,
         false, "<a>[\\uFFFD \\uFFFD \\uFFFD \\uFFFD \\uFFFD x\\uFFFD]</a>"},
        {"a broken sequence never swallows the tag", "<a>\xE2\x82</a><b/>", UTFReader::kUtf8, false,
         "<a>[\\uFFFD]</a><b></b>"},
        {"a zero byte", std::string("<a>x\0y</a>", 10), UTFReader::kUtf8, false, "<a>[x\\uFFFDy]</a>"},
        {"cut at the end of the data", "<a>\xE2\x82", UTFReader::kUtf8, false, "<a>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Tokens(c.bytes, c.encoding, c.force), c.tokens);
    }
}

// Texts decode as the reader's own UTF-8 decoder reads them character by character, whatever mix of plain
// ASCII, multi-byte forms and damaged sequences they hold, wherever a run or a damaged sequence falls against the
// blocks of sixteen and sixty-four bytes, and both with data after the text and with the text at the end of the file.
TEST_F(XMLParserTest, TextsDecodeAsTheCharacterDecoderReadsThem)
{
    // Valid forms stand beside overlong ones, surrogates and cut sequences, and joining pieces
    // creates further cases: C3 followed by the piece 80 becomes the valid sequence C3 80, U+00C0.
    const std::string pieces[] = {"x",
                                  "plain words and ",
                                  " ",
                                  std::string("\0", 1),
                                  "\xC3\xBC",
                                  "\xD0\x96\xD0\xB8",
                                  "\xE2\x82\xAC",
                                  "\xE4\xB8\xAD\xE6\x96\x87",
                                  "\xEF\xBF\xBD",
                                  "\xF0\x9F\x98\x80",
                                  "\x80",
                                  "\xC0\xAF",
                                  "\xC1\xBF",
                                  "\xE0\x80\x80",
                                  "\xE0\x9F\xBF",
                                  "\xED\xA0\x80",
                                  "\xED\x9F\xBF",
                                  "\xEF\xBF\xBE",
                                  "\xEF\xBF\xBF",
                                  "\xC3",
                                  "\xE2\x82",
                                  "\xF8\x88\x80\x80\x80",
                                  "\xFF"};
    // Builds the expected text one character at a time. It handles ASCII itself and leaves the
    // rest to DecodeUtf8, which must move pos forward even when it reports a damaged sequence, or
    // this loop would not end.
    const auto reference = [](const std::string& bytes) {
        std::wstring out;
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
        std::size_t pos = 0;
        while (pos < bytes.size()) {
            if (data[pos] < 0x80) {
                out += data[pos] == 0 ? wchar_t(0xFFFD) : wchar_t(data[pos]);
                ++pos;
                continue;
            }
            std::uint32_t value = 0;
            const bool read = UTFReader::DecodeUtf8(data, bytes.size(), pos, value);
            // Only the low 16 bits survive: U+1F600 becomes 0xF600. The cut can also produce zero,
            // as with U+10000, or a surrogate value, as with U+1D800, and both are replaced by
            // U+FFFD below.
            const std::uint32_t unit = value & 0xFFFF;
            out += !read || unit == 0 || (unit >= 0xD800 && unit <= 0xDFFF) ? wchar_t(0xFFFD) : wchar_t(unit);
        }
        return out;
    };
    // The fixed seed gives the same 400 documents on every run, so a round number in a failure
    // message is enough to find the text again.
    unsigned seed = 2024;
    // Unsigned arithmetic wraps by definition. The shift throws away the lowest eight bits, which
    // repeat after short periods in a generator of this kind.
    auto next = [&seed]() { return (seed = seed * 1103515245u + 12345u) >> 8; };
    for (int round = 0; round < 400; ++round) {
        // The leading letter matters: blanks at the start of a text are dropped and a text of
        // blanks alone gives no token, so without it some rounds would not match the reference.
        std::string text = "x";
        // Now and then a text of some thousand bytes, longer than the decoder's first buffer.
        const unsigned count = 1 + next() % (round % 8 == 0 ? 400 : 24);
        for (unsigned i = 0; i < count; ++i)
            text += pieces[next() % (sizeof pieces / sizeof pieces[0])];
        // Odd rounds end the file right after "</a>". Even rounds add eight "<p/>" and "</r>", 36
        // bytes, so that the text has more data behind it.
        const bool atTheEnd = round % 2 == 1;
        std::string doc = "<r><a>" + text + "</a>";
        if (!atTheEnd)
            doc += "<p/><p/><p/><p/><p/><p/><p/><p/></r>";
        XMLParser parser;
        ASSERT_TRUE(parser.OpenFile(Put(doc).c_str()));
        XMLToken token;
        // These two reads consume the start tags of r and a, which leaves the text as the next
        // token.
        ASSERT_TRUE(parser.NextToken(token) && parser.NextToken(token));
        ASSERT_TRUE(parser.NextToken(token));
        ASSERT_EQ(token.GetKind(), XMLToken::kText) << "round " << round;
        EXPECT_EQ(Show(token.Text()), Show(reference(text))) << "round " << round;
    }
}

// The byte loops over markup stop at zero bytes, for the zero bytes after the data end them; a zero byte inside
// the data is just another byte of a name, of the blanks before a tag or of a text.
TEST_F(XMLParserTest, ZeroBytesInsideTheData)
{
    // A name or value shows only up to its zero byte, but the parser reads on: "<a\0b x='1'/>"
    // still finds x. The place decides the outcome, for a zero byte inside the quotes of x='1\0'
    // is accepted, while one after the closing quote is a syntax error.
    const struct
    {
        std::string xml;
        const char* tokens;
        int lastLine;
    } cases[] = {
        {Bytes("<a\0b x='1'/>"), "<a x=1></a>", 1},
        {Bytes("<a x\0y='1'>"), "<a x=1>", 1},
        {Bytes("<a \0x='1'>"), "<a =1>", 1},
        {Bytes("<a x\0='1' y\n='2'/>"), "<a x=1 y=2></a>", 2},
        {Bytes("<a x='1\0'>"), "<a x=1>", 1},
        {Bytes("<a>t</a\0b>"), "<a>[t]</a>", 1},
        {Bytes("<a/>\0<b/>"), "<a></a><b></b>", 1},
        {Bytes("<a/> \0"), "<a></a>", 1},
        {Bytes("<a>x\0&amp;\0y</a>"), "<a>[x\\uFFFD&\\uFFFDy]</a>", 1},
        {Bytes("<a>&am\0p;</a>"), "<a>[]</a>", 1},
        {Bytes("<a>\n\0 t</a>"), "<a>[\\uFFFD t]</a>", 2},
        {Bytes("<?pi\0?><a/>"), "<a></a>", 1},
        {Bytes("<!-\0- -->x<a/>"), "<a></a>", 1},
        {Bytes("<a>\0"), "<a>", 1},
        {Bytes("<a\0"), "!", 1},
        {Bytes("</a\0"), "!", 1},
        {Bytes("<a x='1'\0>"), "!", 1},
        {Bytes("<a x='1' \0/>"), "!", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Show(std::wstring(c.xml.begin(), c.xml.end())));
        XMLParser parser;
        ASSERT_TRUE(parser.OpenFile(Put(c.xml).c_str()));
        EXPECT_EQ(Tokens(parser), c.tokens);
        EXPECT_EQ(parser.GetCurrentLine(), c.lastLine);
    }
}

TEST_F(XMLParserTest, EveryCutOfADocumentEndsCleanly)
{
    // Each prefix ends the data at a different place: inside names, values, entities, comments and sequences.
    const std::string doc = "\xEF\xBB\xBF<?xml version='1.0'?><!-- c --><r a='1' b=\"2\"><t>Gr\xC3\xBC\xC3\x9F"
                            "e &amp; &#x20AC;&#0x41;</t><e/></r >";
    // The second pass repeats the cuts with attributes skipped, which takes another path through
    // the start tags.
    for (int skip = 0; skip < 2; ++skip) {
        // The range includes both ends: cut 0 is an empty file, which must still open, and the
        // last cut is the whole document.
        for (std::size_t cut = 0; cut <= doc.size(); ++cut) {
            XMLParser parser;
            ASSERT_TRUE(parser.OpenFile(Put(doc.substr(0, cut)).c_str()));
            parser.SetSkipAttributes(skip == 1);
            XMLToken token;
            int tokens = 0;
            // The limit turns a parser that keeps returning tokens at the end of its data into a
            // failure instead of an endless loop.
            while (parser.NextToken(token))
                ASSERT_LT(++tokens, 20) << "cut at " << cut;
            // The whole document gives <r>, <t>, the text, </t>, <e>, </e> and </r>. Skipping
            // attributes does not alter the count, since no value here contains ">".
            if (cut == doc.size()) {
                EXPECT_EQ(tokens, 7);
            }
        }
    }
}

TEST_F(XMLParserTest, SkipAttributesIgnoresQuotes)
{
    XMLParser parser;
    ASSERT_TRUE(parser.OpenFile(Put("<a x='1>' y/z><b k='v'/><c/ ></c>").c_str()));
    parser.SetSkipAttributes(true);
    // The first start tag ends at the ">" inside the quotes, so the remainder of that tag turns
    // into text. A slash just before the end still closes an element, and one followed by a blank,
    // as in "<c/ >", does too.
    EXPECT_EQ(Tokens(parser), "<a>[' y/z>]<b></b><c></c></c>");
}

TEST_F(XMLParserTest, SkipElementAndLines)
{
    XMLParser parser;
    ASSERT_TRUE(parser.OpenFile(Put("<r>\n<s a='1'\nb='2'>\n<s>x</s>\n</s>\n<t/>\n</r>").c_str()));
    EXPECT_EQ(parser.GetCurrentLine(), 1);
    XMLToken token;
    ASSERT_TRUE(parser.NextToken(token));
    ASSERT_TRUE(parser.NextToken(token));
    EXPECT_TRUE(token.NameIs("s"));
    EXPECT_EQ(parser.GetCurrentLine(), 3) << "a line feed cut out of the markup still counts";
    EXPECT_TRUE(parser.SkipElement("s")) << "the inner end tag ends the skip";
    EXPECT_EQ(parser.GetCurrentLine(), 4);
    EXPECT_EQ(Tokens(parser), "</s><t></t></r>");
    // The stream is already drained, so there is no end tag left to find. That returns false
    // without counting as a syntax error.
    EXPECT_FALSE(parser.SkipElement("r"));
    EXPECT_FALSE(parser.HasFailed());

    // Line feeds that end a tag name or an attribute name are cut to zero bytes and still count.
    XMLParser cutFeeds;
    ASSERT_TRUE(
        cutFeeds.OpenFile(Put("<averyveryverylongname\nattributename\n='1'>x</averyveryverylongname>").c_str()));
    // Two line feeds precede the ">" of the start tag, so the count is 1 + 2 = 3.
    ASSERT_TRUE(cutFeeds.NextToken(token));
    EXPECT_EQ(cutFeeds.GetCurrentLine(), 3);
}

TEST_F(XMLParserTest, OpenFailuresAndReopen)
{
    XMLParser parser;
    EXPECT_FALSE(parser.OpenFile("missing.xml"));
    EXPECT_TRUE(parser.HasFailed());
    // The name is recorded even though the open failed.
    EXPECT_EQ(parser.GetFileName(), "missing.xml");
    XMLToken token;
    EXPECT_FALSE(parser.NextToken(token));
    EXPECT_FALSE(parser.OpenFile(nullptr));

    const std::string name = Put("<z/>");
    // A successful open on the same parser clears the earlier failure.
    ASSERT_TRUE(parser.OpenFile(name.c_str()));
    EXPECT_FALSE(parser.HasFailed());
    EXPECT_EQ(Tokens(parser), "<z></z>");
}

TEST_F(XMLParserTest, AttributeLookups)
{
    XMLParser parser;
    ASSERT_TRUE(parser.OpenFile(Put("<a Name='n' empty='' b='2'/>").c_str()));
    XMLToken folded;
    ASSERT_TRUE(parser.NextToken(folded));
    // The marker text separates a lookup that leaves the output alone from one that finds an empty
    // value.
    const char* value = "unchanged";
    EXPECT_TRUE(folded.GetAttribute("NAME", value));
    EXPECT_STREQ(value, "n");
    EXPECT_TRUE(folded.GetAttribute("empty", value));
    EXPECT_STREQ(value, "");
    value = "unchanged";
    EXPECT_FALSE(folded.GetAttribute("missing", value));
    EXPECT_STREQ(value, "unchanged");
    std::string copy;
    EXPECT_TRUE(folded.GetAttributeString("B", copy));
    EXPECT_EQ(copy, "2");
    folded.SetAttribute("b", "3");
    folded.SetAttribute("c", "4");
    // Setting b replaced its value and c was added. The order is by name without regard to case,
    // not the document's Name, empty, b.
    EXPECT_EQ(Show(folded), "<a b=3 c=4 empty= Name=n>");

    XMLParser again;
    ASSERT_TRUE(again.OpenFile(Put("<a Name='n' name='m'/>").c_str()));
    // With false the token compares names exactly, so Name and name are two attributes and NAME
    // matches neither.
    XMLToken exact(false);
    ASSERT_TRUE(again.NextToken(exact));
    EXPECT_FALSE(exact.GetAttribute("NAME", value));
    EXPECT_EQ(Show(exact), "<a Name=n name=m>");
}

// Past a few dozen attributes duplicates are found through an index; the first value still wins there, with or
// without regard to case.
TEST_F(XMLParserTest, ManyAttributesKeepTheFirstOfEachName)
{
    std::string doc = "<a";
    for (int i = 0; i < 200; ++i)
        doc += " n" + std::to_string(i) + "='" + std::to_string(i) + "'";
    // Ignoring case, N5 repeats n5 and only n200 is new, giving 201 attributes. With case N5 is
    // new as well, giving 202. The values "late" must lose wherever the name was already present.
    doc += " N5='late' n150='late' n199='late' n200='200'/>";
    const std::string file = Put(doc);
    for (bool ignoreCase : {true, false}) {
        XMLParser parser;
        ASSERT_TRUE(parser.OpenFile(file.c_str()));
        XMLToken token(ignoreCase);
        ASSERT_TRUE(parser.NextToken(token));
        EXPECT_EQ(token.GetAttributes().size(), ignoreCase ? 201u : 202u);
        const char* value = nullptr;
        for (const char* name : {"n5", "n150", "n199", "n200", "n0"}) {
            ASSERT_TRUE(token.GetAttribute(name, value)) << name;
            // Each value is the number in its name, so stepping over the leading n turns "n150"
            // into the expected "150".
            EXPECT_STREQ(value, name + 1) << name;
        }
        ASSERT_EQ(token.GetAttribute("N5", value), true) << ignoreCase;
        EXPECT_STREQ(value, ignoreCase ? "5" : "late");
    }
}

// A token kept from read to read starts each element empty, also after an element whose attributes went past the
// pairs kept inside the token or filled its name index.
TEST_F(XMLParserTest, AKeptTokenCarriesNothingOver)
{
    for (int many : {9, 40}) {
        SCOPED_TRACE(many);
        std::string doc = "<r><m";
        for (int i = 0; i < many; ++i)
            doc += " n" + std::to_string(i) + "='" + std::to_string(i) + "'";
        doc += ">text</m><s n0='x'/><t/></r>";
        XMLParser parser;
        ASSERT_TRUE(parser.OpenFile(Put(doc).c_str()));
        XMLToken token;
        ASSERT_TRUE(parser.NextToken(token) && parser.NextToken(token));
        EXPECT_EQ(token.GetAttributes().size(), static_cast<std::size_t>(many));
        std::string rest;
        // The element s reuses the name n0 with another value. Had an earlier n0 stayed in the
        // token, the first value would win and "0" would show instead of "x".
        while (parser.NextToken(token))
            rest += Show(token);
        EXPECT_EQ(rest, "[text]</m><s n0=x></s><t></t></r>");
    }
}

} // namespace
