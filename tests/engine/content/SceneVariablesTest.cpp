/*
 * Checks how scene variables are read from XML, merged between scene files and converted to other
 * types. The fixture writes small files into a mounted folder and loads them through its own
 * loader, which hands each "variables" section to ReadVariables. That call also receives the
 * loader, so a merge element comes back into the same fixture and raises the same load counter.
 * Tests of the typed getters and of TClipVar build their objects directly and need no files.
 */
#include "engine/content/SceneVariables.h"
#include "engine/content/ClipVar.h"
#include "engine/content/Scene.h"
#include "engine/content/Variable.h"
#include "engine/core/XMLParser.h"
#include "tests/engine/core/PakTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Nimbo;
using namespace NimboTest;

namespace {

class SceneVariablesTest : public MountedFolderTest
{
protected:
    // A stand-in for the scene loader: reads each "variables" section of a "scene" file and nothing else.
    std::shared_ptr<Scene> LoadScene(const std::string& path)
    {
        // Counted before the file is opened, so even a failed open raises the number. The merge
        // tests rely on this to tell a file that was skipped from one that was tried.
        ++loads;
        auto scene = Scene::Create();
        XMLParser parser;
        if (!parser.OpenFile(path.c_str()))
            return nullptr;
        XMLToken token;
        try {
            // ReadVariables advances this same parser, so the loop resumes wherever it stopped,
            // and a file may hold several sections that all fill one scene.
            while (parser.NextToken(token))
                if (token.GetKind() == XMLToken::kStart && token.NameIs("variables"))
                    ReadVariables(parser, *scene, Loader());
        } catch (const Scene::xSceneException& error) {
            // A merged file runs through its own LoadScene, so its error is caught there and the
            // outer merge sees a null scene rather than an exception.
            lastError = error.what();
            return nullptr;
        }
        return scene;
    }
    MergedSceneLoader Loader()
    {
        // The lambda captures the fixture by pointer, so it must not be kept longer than the
        // running test.
        return [this](const std::string& path) { return LoadScene(path); };
    }
    std::shared_ptr<Scene> LoadText(const std::string& name, const std::string& variables)
    {
        return LoadScene(Put(name, "<scene><variables>" + variables + "</variables></scene>"));
    }
    static std::string ValueOf(const Scene& scene, const std::string& name)
    {
        auto it = scene.GetVariables().find(name);
        return it == scene.GetVariables().end() ? "<none>" : it->second->value;
    }

    int loads = 0;
    std::string lastError;
};

TEST_F(SceneVariablesTest, FirstDefinitionWinsInTheMapAndTheListKeepsEvery)
{
    // Six elements give five list entries: the one without a name attribute is dropped, while an
    // explicitly empty name is kept under the key "".
    auto scene = LoadText("a.xml", R"(<var name="speed" value="1"/><var name="speed" value="2"/>
        <var name="plain"/><var value="nameless"/><var name="" value="empty name"/><var name="raw" value="L#KEY"/>)");
    ASSERT_TRUE(scene);
    EXPECT_EQ("1", ValueOf(*scene, "speed"));
    EXPECT_EQ("", ValueOf(*scene, "plain"));
    EXPECT_EQ("empty name", ValueOf(*scene, ""));
    EXPECT_EQ("L#KEY", ValueOf(*scene, "raw")); // a var keeps its value as written
    ASSERT_EQ(5u, scene->GetAllVariables().size());
    EXPECT_EQ("2", scene->GetAllVariables()[1]->value);
    EXPECT_FALSE(scene->GetAllVariables()[0]->fields);
}

TEST_F(SceneVariablesTest, StructFieldsComeInCaseBlindOrderWithTheirPrefixStripped)
{
    // "Zeta" and "zeta" collide when case is ignored, and the first stays with its spelling and
    // value "1". The "L#" prefix goes from "L#TITLE" but a bare "L#" stays whole. The struct's own
    // name is a field too.
    auto scene = LoadText("s.xml", R"(<struct name="Cfg" Zeta="1" alpha="L#TITLE" short="L#" zeta="2"/>)");
    ASSERT_TRUE(scene);
    const Variable& cfg = *scene->GetVariables().at("Cfg");
    ASSERT_TRUE(cfg.fields);
    std::vector<Variable::Field> expected{{"alpha", "TITLE"}, {"name", "Cfg"}, {"short", "L#"}, {"Zeta", "1"}};
    EXPECT_EQ(expected, *cfg.fields);
    std::string text;
    // Lookup is case-sensitive although the ordering is not: "Alpha" misses "alpha", and the
    // output then receives the default.
    EXPECT_FALSE(cfg.GetString("Alpha", text, "dflt"));
    EXPECT_EQ("dflt", text);
    EXPECT_TRUE(cfg.GetString("alpha", text, "dflt"));
    EXPECT_EQ("TITLE", text);
}

TEST(VariableTest, TypedGettersFallBackToTheDefault)
{
    Variable v;
    v.fields = std::make_shared<Variable::Fields>(Variable::Fields{{"letters", "abc"},
                                                                   {"badhex", "0x1G"},
                                                                   {"hex", "0x1F"},
                                                                   {"num", " -12px"},
                                                                   {"yes", "Yes"},
                                                                   {"upper", "TRUE"},
                                                                   {"empty", ""},
                                                                   {"t", "t"},
                                                                   {"f", "0.75"},
                                                                   {"huge", "1e99"}});
    struct IntCase
    {
        const char* field;
        int value;
        bool found;
    };
    // The return value tells whether the field exists, not whether it parsed. "0x1G" is found yet
    // yields the default 7, "abc" yields 0 instead of the default, and " -12px" yields -12 with
    // the leading space and the trailing letters ignored.
    for (const IntCase& c : std::vector<IntCase>{{"letters", 0, true},
                                                 {"badhex", 7, true},
                                                 {"hex", 31, true},
                                                 {"num", -12, true},
                                                 {"empty", 0, true},
                                                 {"missing", 7, false}}) {
        // Starts at a value no case expects, so a getter that leaves the output untouched fails.
        int out = -1;
        EXPECT_EQ(c.found, v.GetInt(c.field, out, 7)) << c.field;
        EXPECT_EQ(c.value, out) << c.field;
    }
    struct BoolCase
    {
        const char* field;
        bool value;
        bool found;
    };
    // An empty field reads as true even though the default passed is false; only the missing field
    // falls back to it.
    for (const BoolCase& c : std::vector<BoolCase>{{"yes", false, true},
                                                   {"upper", true, true},
                                                   {"empty", true, true},
                                                   {"t", true, true},
                                                   {"missing", false, false}}) {
        // Starts as the opposite of the expected result, so the getter has to write it.
        bool out = !c.value;
        EXPECT_EQ(c.found, v.GetBool(c.field, out, false)) << c.field;
        EXPECT_EQ(c.value, out) << c.field;
    }
    float real = 0;
    EXPECT_TRUE(v.GetFloat("f", real, 3.0f));
    EXPECT_FLOAT_EQ(0.75f, real);
    // 1e99 lies beyond the range of float, so the default 3 comes back although the field is
    // found.
    EXPECT_TRUE(v.GetFloat("huge", real, 3.0f));
    EXPECT_FLOAT_EQ(3.0f, real);
    EXPECT_TRUE(v.GetFloat("letters", real, 3.0f));
    EXPECT_FLOAT_EQ(0.0f, real);

    Variable plain; // a "var" has no fields at all
    std::string text;
    EXPECT_FALSE(plain.GetString("x", text, "d"));
    EXPECT_EQ("d", text);

    // The fields sit behind a shared pointer, so Clone has to copy the container itself; copying
    // just the pointer would let this edit show up in v.
    auto copy = v.Clone();
    copy->fields->front().second = "changed";
    EXPECT_EQ("abc", v.fields->front().second);
}

TEST(ClipVarTest, EachSourceGivesAllThreeForms)
{
    struct Case
    {
        TClipVar var;
        const char* text;
        int integer;
        float real;
    };
    // Floats print with six decimals and truncate toward zero, so -2.75 becomes -2. Text is not
    // parsed: "12" gives 0 for both numbers. 3e10 exceeds int and is clamped to 2147483647, while
    // its text shows the nearest float, 30000001024.
    const std::vector<Case> cases{{TClipVar(true), "true", 1, 1.0f},
                                  {TClipVar(false), "false", 0, 0.0f},
                                  {TClipVar(-42), "-42", -42, -42.0f},
                                  {TClipVar(2.75f), "2.750000", 2, 2.75f},
                                  {TClipVar(-2.75f), "-2.750000", -2, -2.75f},
                                  {TClipVar(std::string("12")), "12", 0, 0.0f},
                                  {TClipVar(3e10f), "30000001024.000000", 2147483647, 3e10f}};
    for (const Case& c : cases) {
        // Checking the clone instead of the original covers construction and copying together, and
        // the cast proves that the dynamic type survives.
        auto copy = std::dynamic_pointer_cast<TClipVar>(c.var.Clone());
        ASSERT_TRUE(copy);
        EXPECT_EQ(c.text, copy->text);
        EXPECT_EQ(c.integer, copy->integer) << c.text;
        EXPECT_FLOAT_EQ(c.real, copy->real) << c.text;
    }
}

TEST_F(SceneVariablesTest, MalformedSectionsFailWithTheirMessage)
{
    struct Case
    {
        const char* body;
        const char* message;
    };
    // The trailing space in the last two messages is part of the expected text. Loose text has no
    // element name, hence the empty quotes.
    for (const Case& c : std::vector<Case>{{"<var name='a'>x</var>", "Brak zamkniecia elementu"},
                                           {"<var name='a'><var/></var>", "Brak zamkniecia elementu"},
                                           {"<clip name='a'/>", "Nieoczekiwany obiekt 'clip' "},
                                           {"loose text", "Nieoczekiwana sekcja '' "}}) {
        // Cleared so that a message left by the previous case cannot satisfy this one.
        lastError.clear();
        EXPECT_FALSE(LoadText("bad.xml", c.body)) << c.body;
        EXPECT_EQ(c.message, lastError) << c.body;
    }
}

TEST_F(SceneVariablesTest, MergeAddsOnlyNamesNotYetKnownAndSharesTheVariables)
{
    Put("other.xml", R"(<scene><variables><var name="b" value="other b"/><var name="a" value="other a"/>
        <var name="c" value="other c"/></variables></scene>)");
    // Neither a merge of a missing file nor one without a scene attribute fails the load; reading
    // goes on to the late c, which joins the list but does not replace the merged "other c" in the
    // map.
    auto scene = LoadText("main.xml", R"(<var name="a" value="mine"/><merge scene="other.xml"/>
        <merge scene="missing.xml"/><merge/><var name="c" value="late"/>)");
    ASSERT_TRUE(scene);
    EXPECT_EQ("mine", ValueOf(*scene, "a"));
    EXPECT_EQ("other b", ValueOf(*scene, "b"));
    EXPECT_EQ("other c", ValueOf(*scene, "c"));
    // Reading order: a, then the other scene's map in name order, then the late c.
    std::vector<std::string> values;
    for (const auto& variable : scene->GetAllVariables())
        values.push_back(variable->value);
    EXPECT_EQ((std::vector<std::string>{"mine", "other a", "other b", "other c", "late"}), values);
    EXPECT_EQ(2, loads); // the missing file is not loaded at all
}

TEST_F(SceneVariablesTest, MergesThatLeadBackToAFileBeingMergedStop)
{
    Put("ping.xml", R"(<scene><variables><var name="ping" value="1"/><merge scene="pong.xml"/></variables></scene>)");
    // The path differs from "ping.xml" in case and has a ".\" prefix, so the cycle is noticed only
    // if paths are normalized before they are compared.
    Put("pong.xml", R"(<scene><variables><var name="pong" value="2"/><merge scene=".\PING.xml"/></variables></scene>)");
    Put("self.xml", R"(<scene><variables><var name="self" value="3"/><merge scene="self.xml"/></variables></scene>)");
    auto ping = LoadScene("ping.xml");
    ASSERT_TRUE(ping);
    EXPECT_EQ("2", ValueOf(*ping, "pong"));
    // An upper bound, not an exact count: it leaves room for the starting file, which was loaded
    // directly, to be read again through a merge before the cycle stops.
    EXPECT_LE(loads, 4);
    loads = 0;
    auto self = LoadScene("self.xml");
    ASSERT_TRUE(self);
    EXPECT_EQ("3", ValueOf(*self, "self"));
    EXPECT_LE(loads, 2);

    // A long chain of distinct files stops at the depth cap instead of exhausting the stack.
    for (int k = 0; k < 40; ++k)
        Put("chain" + std::to_string(k) + ".xml", "<scene><variables><var name='v" + std::to_string(k) +
                                                      "'/><merge scene='chain" + std::to_string(k + 1) +
                                                      ".xml'/></variables></scene>");
    loads = 0;
    auto chain = LoadScene("chain0.xml");
    ASSERT_TRUE(chain);
    // The first file is loaded directly and the cap counts merges, hence the extra one. Only 40
    // files are written, so this holds only while kMaxDepth is at most 39.
    EXPECT_EQ(1 + SceneMergeGuard::kMaxDepth, loads);
    // Each file defines one distinct name, so the map size shows that variables from the deepest
    // loaded file travel all the way back to the first scene.
    EXPECT_EQ(1u + SceneMergeGuard::kMaxDepth, chain->GetVariables().size());
}

} // namespace
