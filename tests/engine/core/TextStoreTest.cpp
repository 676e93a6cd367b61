/*
 * Checks the store of localized texts and the XML parser that fills it. Texts come in from string
 * tables in a pak, from small documents written by the test, or directly through AddLocalizedText.
 * They go out through lookups that expand $(KEY) references and keep the result. The order of
 * calls matters in the expansion tests, because a kept result is not affected by later changes to
 * the texts it refers to.
 */
#include "engine/core/TextStore.h"
#include "engine/core/PropertiesParser.h"
#include "tests/engine/core/PakTestSupport.h"

#include <gtest/gtest.h>

using namespace Nimbo;
using namespace NimboTest;

namespace {

class TextStoreTest : public MountedFolderTest
{
protected:
    // The string-table fixtures packed into a pak by the real zip tool.
    void MountStringPak()
    {
        if (!ZipAvailable())
            GTEST_SKIP() << "zip is not installed";
        const fs::path pak = m_tmp.Path() / "Game.pak";
        ASSERT_TRUE(MakeZip(fs::path(NIMBO_FIXTURES_DIR) / "strings", pak));
        ASSERT_TRUE(PakMount(pak.string(), nullptr, false));
    }

    TextStore m_store;
};

TEST_F(TextStoreTest, BothLayoutsLoadAndTheLaterFileWins)
{
    MountStringPak();
    // The two paths differ in their slashes and in the case of the folder name, and both must
    // load.
    ASSERT_TRUE(m_store.LoadProperties("Properties\\Sheet.xml", true));
    EXPECT_EQ(m_store.GetText("TITLE"), L"Murkwell & Co");
    ASSERT_TRUE(m_store.LoadProperties("properties/database.xml", true));

    // TITLE was "Murkwell & Co" after the first file and is replaced by the second. A reference to
    // an unknown key or to the text itself stays as written, and an empty text still counts as
    // found.
    const struct
    {
        const char* key;
        const wchar_t* text;
    } cases[] = {
        {"TITLE", L"Murkwell Hotel"},
        {"GREETING", L"Hello world"},
        {"MISSING_REF", L"Hi $(NOBODY)"},
        {"SELF", L"$(SELF)"},
        {"ONLY_KEY", L""},
        {"UNICODE", L"Gr\u00fc\u00dfe \u20ac"},
        {"EMPTY", L""},
        {"TWICE", L"second"},
    };
    for (const auto& c : cases) {
        std::wstring text;
        EXPECT_TRUE(m_store.LookupLocalizedText(c.key, text)) << c.key;
        EXPECT_EQ(text, c.text) << c.key;
    }
    // Seven keys from the sheet (none for the row without a key); the database adds EMPTY, TWICE and the empty key.
    EXPECT_EQ(m_store.Size(), 10u);
    std::wstring untouched = L"before";
    // The empty key has an entry in the store and is part of its size, yet looking it up fails and
    // leaves the output alone.
    EXPECT_FALSE(m_store.LookupLocalizedText("", untouched));
    EXPECT_EQ(untouched, L"before");
}

TEST_F(TextStoreTest, LookupsExpandOnceAndFallBackToTheKey)
{
    m_store.AddLocalizedText("NAME", L"world");
    m_store.AddLocalizedText("GREETING", L"Hello $(NAME)");
    m_store.AddLocalizedText("A", L"$(B)!");
    m_store.AddLocalizedText("B", L"<$(A)>");

    // This first lookup expands and keeps the text, so the change of NAME below comes too late for
    // it.
    EXPECT_EQ(m_store.GetText("GREETING"), L"Hello world");
    m_store.AddLocalizedText("NAME", L"you");
    EXPECT_EQ(m_store.GetText("GREETING"), L"Hello world") << "expanded texts are kept";
    m_store.AddLocalizedText("GREETING", L"Hi $(NAME)");
    EXPECT_EQ(m_store.GetText("GREETING"), L"Hi you") << "a replaced text expands again";
    // B, expanded inside A's expansion, sees A unexpanded: the cycle ends after one round.
    EXPECT_EQ(m_store.GetText("A"), L"<$(B)!>!");
    // B was expanded and kept while A was being looked up. Expanding it afresh now would take in
    // A's finished text and give a longer result.
    EXPECT_EQ(m_store.GetText("B"), L"<$(B)!>");

    std::wstring out;
    // A missing key reports failure but still writes the key itself to the output, unlike the
    // empty key, which writes nothing.
    EXPECT_FALSE(m_store.LookupLocalizedText("TITLE_X", out));
    EXPECT_EQ(out, L"TITLE_X");
    EXPECT_EQ(m_store.GetText("TITLE_X"), L"TITLE_X");
    // The fallback is used just for a missing key; NAME below has a text, so its fallback is
    // ignored.
    EXPECT_EQ(m_store.GetTextOr("TITLE_X", "Fallback"), L"Fallback");
    EXPECT_EQ(m_store.GetTextOr("NAME", "Fallback"), L"you");
    EXPECT_EQ(m_store.GetText(""), L"");

    // Asked for a key the store does not hold; returning false declines it.
    m_store.SetPlatformLookup([](const std::string& key, std::wstring& text) {
        if (key != "PLATFORM")
            return false;
        text = L"from the platform";
        return true;
    });
    EXPECT_EQ(m_store.GetText("PLATFORM"), L"from the platform");
}

TEST_F(TextStoreTest, AVeryLongReferenceChainEnds)
{
    // K0 refers to K1, K1 to K2 and so on up to K20000. Expansion that nested once for each link
    // without a bound could exhaust the stack.
    constexpr int kChain = 20000;
    for (int i = 0; i < kChain; ++i)
        m_store.AddLocalizedText("K" + std::to_string(i), L"$(K" + std::to_wstring(i + 1) + L")");
    m_store.AddLocalizedText("K" + std::to_string(kChain), L"end");
    EXPECT_EQ(m_store.GetText("K0").substr(0, 3), L"$(K") << "expansion stops part way";
    // K19998 needs two steps to reach "end", so short chains still resolve fully after the long
    // one was given up.
    EXPECT_EQ(m_store.GetText("K" + std::to_string(kChain - 2)), L"end");
    EXPECT_EQ(m_store.GetText("K" + std::to_string(kChain - 1)), L"end");
}

TEST_F(TextStoreTest, ErrorsGiveExactTextsAndKeepEarlierRows)
{
    // A message names the offending tag or text and the line it is on: in the first case Foo
    // stands on the third line. Where the document simply breaks off, nothing follows the two
    // colons and the line is the one where the input ended, so a final line feed moves it from 1
    // to 2.
    const struct
    {
        const char* xml;
        const char* error;
    } cases[] = {
        {"<Dataroot>\n<Row><Id>A</Id><String>a</String></Row>\n<Foo/>\n</Dataroot>",
         "PropertiesParser::Invalid Section 'Foo' on Line 3 in File 't.xml'"},
        {"<Workbook><Worksheet><Table>\n<Row>  loose words </Row>",
         "PropertiesParser::Element Not Expected 'loose words' on Line 2 in File 't.xml'"},
        {"<Workbook><Worksheet><Table><Row><Cell>x</Cell></Row></Table></Worksheet></Workbook>",
         "PropertiesParser::Element Not Expected 'x' on Line 1 in File 't.xml'"},
        {"<Dataroot><Row>stray<Id>A</Id></Row></Dataroot>",
         "PropertiesParser::Unexpected Element: 'stray' on Line 1 in File 't.xml'"},
        {"<Dataroot><Row><Id>A<b/></Id></Row></Dataroot>",
         "PropertiesParser::Unexpected Section: 'b' on Line 1 in File 't.xml'"},
        {"<Dataroot><Row><Id>A</Id><Note/></Row></Dataroot>",
         "PropertiesParser::Invalid Section 'Note' on Line 1 in File 't.xml'"},
        {"<Dataroot>text</Dataroot>", "PropertiesParser::Element Not Expected 'text' on Line 1 in File 't.xml'"},
        {"<Strings/>", "PropertiesParser::Invalid Section 'Strings' on Line 1 in File 't.xml'"},
        {"<Dataroot><Row><Id>A</Id", "PropertiesParser:: on Line 1 in File 't.xml'"},
        {"<Dataroot><Row><Id>A</Id></Row>\n", "PropertiesParser:: on Line 2 in File 't.xml'"},
        {"<Workbook><Worksheet><Table><Row><Cell><Data>A</Data></Cell></Row>",
         "PropertiesParser:: on Line 1 in File 't.xml'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml);
        // A new parser for each case, since a parser holds on to its first error.
        TextStore store;
        PropertiesParser parser(store);
        EXPECT_FALSE(parser.ParseFile(Put("t.xml", c.xml)));
        EXPECT_EQ(parser.GetErrorText(), c.error);
    }

    PropertiesParser parser(m_store);
    EXPECT_FALSE(parser.ParseFile(Put("t.xml", cases[0].xml)));
    EXPECT_EQ(m_store.GetText("A"), L"a") << "rows before the error stay";
    EXPECT_FALSE(parser.ParseFile(Put("t.xml", "<Other/>"))) << "only the first error counts";
    EXPECT_EQ(parser.GetErrorText(), cases[0].error);

    // The example of an unknown element on line 12 of a file in a folder.
    PropertiesParser named(m_store);
    EXPECT_FALSE(named.ParseFile(Put("properties/strings.xml", std::string(11, '\n') + "<Foo/>")));
    EXPECT_EQ(named.GetErrorText(),
              "PropertiesParser::Invalid Section 'Foo' on Line 12 in File 'properties/strings.xml'");

    PropertiesParser missing(m_store);
    EXPECT_FALSE(missing.ParseFile("missing.xml"));
    EXPECT_EQ(missing.GetErrorText(), "PropertiesParser:: on Line 1 in File 'missing.xml'");
    // The second argument decides whether the file is required: with true a missing one is a
    // failure, with false it is accepted.
    EXPECT_FALSE(m_store.LoadProperties("missing.xml", true));
    EXPECT_TRUE(m_store.LoadProperties("missing.xml", false));
}

} // namespace
