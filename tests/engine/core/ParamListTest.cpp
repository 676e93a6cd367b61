/*
 * Checks how ParamList::Parse turns texts of name=value assignments, separated by semicolons, into
 * ordered pairs, and which tokens TokenizeParameters finds in such texts. The Parse tests run
 * tables of texts through a new list for each case, covering accepted texts, escapes inside
 * quotes, and refused texts with their messages. The tokenizer is also tested directly, because it
 * accepts some texts that Parse refuses.
 */
#include "engine/core/ParamList.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace Nimbo;

using Pairs = std::vector<std::pair<std::string, std::string>>;

TEST(ParamList, ParsesAssignments)
{
    struct Case
    {
        std::string text;
        Pairs pairs;
    } cases[] = {
        {"id=MAIN;action=enter", {{"id", "MAIN"}, {"action", "enter"}}},
        {"a = 1 ;b=2", {{"a", "1 "}, {"b", "2"}}}, // bare values keep their trailing blanks
        {"a=;b=2", {{"a", ""}, {"b", "2"}}},
        {"a=1;", {{"a", "1"}}},
        {"b=\"x y\"", {{"b", "x y"}}},
        {"a=\"1\" b=\"2\"", {{"a", "1"}}}, // no ";" after the first: the rest is ignored
        {"", {}},
        {" \t\r\n", {}},
        {"a=1;a=2", {{"a", "1"}, {"a", "2"}}},
        {"_x9=v w;y=a.b=c", {{"_x9", "v w"}, {"y", "a.b=c"}}},
        {"a=x\"y", {{"a", "x\"y"}}},
        {"k=\"\"", {{"k", ""}}},
        {"k=\"a;b=c\"", {{"k", "a;b=c"}}},
        {"k=\xC3\xA9t\xC3\xA9", {{"k", "\xC3\xA9t\xC3\xA9"}}},
    };
    // The list and the error start with leftovers. Parse has to replace the old entry rather than
    // append to it, and has to leave the error text alone when it succeeds. Pairs keeps order and
    // duplicates, so "a=1;a=2" must give two entries.
    for (const auto& c : cases) {
        ParamList list;
        list.emplace_back("stale", "x");
        std::string error = "untouched";
        EXPECT_TRUE(list.Parse(c.text, &error)) << c.text;
        EXPECT_EQ(Pairs(list.begin(), list.end()), c.pairs) << c.text;
        EXPECT_EQ(error, "untouched") << c.text;
    }
}

TEST(ParamList, UnescapesQuotedValues)
{
    // An unknown escape such as \q keeps its backslash. In the last case the quote after two
    // backslashes does not end the value, because the character just before it is a backslash; the
    // quote after the blank ends it.
    struct Case
    {
        std::string text, value;
    } cases[] = {
        {R"(v="a\nb")", "a\nb"},    {R"(v="a\qb")", "a\\qb"}, {R"(v="\"q\"")", "\"q\""}, {R"(v="a\\b")", "a\\b"},
        {R"(v="\'\r\t")", "'\r\t"}, {R"(v="a\\n")", "a\n"}, // the raw predecessor decides: escaped twice
        {R"(v="a\\" ")", "a\" "},
    };
    for (const auto& c : cases) {
        ParamList list;
        ASSERT_TRUE(list.Parse(c.text)) << c.text;
        // This has to stop the test, since list[0] below needs an entry.
        ASSERT_EQ(list.size(), 1u) << c.text;
        EXPECT_EQ(list[0].second, c.value) << c.text;
    }
}

TEST(ParamList, RejectsBrokenTexts)
{
    struct Case
    {
        std::string text, error;
    } cases[] = {
        {"a=\"x", "Failed to parse parameters \"a=\"x\". Nimbo::String \"x\" is not closed."},
        {"a=\"x\\\"", "Failed to parse parameters \"a=\"x\\\"\". Nimbo::String \"x\"\" is not closed."},
        {"a b=1", "Syntax error: unexpected symbol."},
        {"a", "Syntax error: unexpected symbol."},
        {"a=1;b", "Syntax error: unexpected symbol."},
        {"a.b=1", ""}, // one bare value, no name
        {"=1", ""},
        {"\"a\"=1", ""},
        {"1=2", ""},
        {";", ""},
    };
    // An unclosed quote or an unexpected symbol gives a message, while tokens that do not form an
    // assignment fail with an empty one. Starting from "stale" shows that Parse clears the old
    // message in that case. The list also ends up empty, so "a=1;b" does not leave its valid first
    // pair behind.
    for (const auto& c : cases) {
        ParamList list;
        list.emplace_back("stale", "x");
        std::string error = "stale";
        EXPECT_FALSE(list.Parse(c.text, &error)) << c.text;
        EXPECT_TRUE(list.empty()) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        // The error argument may be left out.
        EXPECT_FALSE(list.Parse(c.text)) << c.text;
    }
}

TEST(TokenizeParameters, TakesANameBackIntoABareValue)
{
    // The text starts like a name, but the dot cannot belong to one, so everything up to the end,
    // with " = x", becomes a single bare value.
    std::string error;
    std::vector<ParamToken> tokens;
    ASSERT_TRUE(TokenizeParameters("abc.def = x", error, tokens));
    ASSERT_EQ(tokens.size(), 1u);
    EXPECT_EQ(tokens[0].kind, ParamToken::BareValue);
    EXPECT_EQ(tokens[0].text, "abc.def = x");

    // The same vector is used again, so the old token must be gone. The lone name at the end is
    // accepted here, although Parse refuses "a=1;b".
    ASSERT_TRUE(TokenizeParameters("n=\"q\";m", error, tokens));
    std::vector<ParamToken::Kind> kinds;
    for (const auto& t : tokens)
        kinds.push_back(t.kind);
    EXPECT_EQ(kinds, (std::vector<ParamToken::Kind>{ParamToken::Name, ParamToken::Equals, ParamToken::QuotedString,
                                                    ParamToken::Semicolon, ParamToken::Name}));
    EXPECT_TRUE(error.empty());
}
