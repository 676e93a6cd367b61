/*
 * Checks how scene XML turns into clip trees, graphs and variables, from single attribute values
 * up to a whole demo scene. The attribute tests hand tokens built in memory straight to the
 * readers. The loading tests write small files into a mounted folder, load them as scenes and
 * compare the resulting trees by child names, paths and positions. The load itself is checked
 * inside the shared loading helper, so a test body mainly inspects what the scene holds
 * afterwards. The demo test works on the data folder instead, so it mounts the pak file system
 * itself and shuts it down at its end.
 */
#include "engine/content/Scene.h"
#include "engine/content/Clip.h"
#include "engine/content/ClipVar.h"
#include "engine/content/Graph.h"
#include "engine/content/Rotator.h"
#include "engine/content/Scaler.h"
#include "engine/content/SceneAttributes.h"
#include "engine/content/TimeAnimation.h"
#include "engine/content/Waver.h"
#include "engine/core/XMLToken.h"

#include "ClipTestSupport.h"
#include "tests/engine/core/PakTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace Nimbo;

namespace {

// Pi, because clips report rotation in radians while the files give degrees: rotate="90" is
// expected as kHalfTurn / 2. Rotations are compared with a tolerance of 1e-5, since the conversion
// is not exact in float.
constexpr float kHalfTurn = 3.14159265358979f;

// Builds a token without running the parser, adding the attributes in the order given. The token
// is default-constructed, and the tests below rely on that kind finding names without regard to
// case. Callers pass string literals, so the pointers stay valid after the vector is gone,
// whatever the token does with them.
XMLToken Element(std::vector<std::pair<const char*, const char*>> attributes)
{
    XMLToken token;
    for (const auto& attribute : attributes)
        token.SetAttribute(attribute.first, attribute.second);
    return token;
}

// The names of a clip's children, in order.
std::vector<std::string> Names(const std::shared_ptr<Clip>& clip)
{
    std::vector<std::string> names;
    // A null clip gives an empty list, so a path that finds nothing shows up as a failed
    // comparison with the expected names instead of a crash. A clip without children gives the
    // same empty list.
    if (clip) {
        for (const auto& child : clip->GetChildren())
            names.push_back(child->GetName());
    }
    return names;
}

// Wraps two fragments into a full scene file, with the library ahead of the root so that imports
// in the root meet templates already read. The fragments go in unescaped: callers must write valid
// XML, or break it on purpose, as the failure tests do.
std::string SceneText(const std::string& library, const std::string& root)
{
    return "<?xml version=\"1.0\"?>\n<scene>\n<library>" + library + "</library>\n<root>" + root +
           "</root>\n</scene>\n";
}

// Fixture for tests that need files on disk: the base class supplies the mounted folder and Put,
// and LoadText turns a text into a loaded scene. Each call gives a new Scene, so scenes from
// several calls can be compared within one test.
class SceneTest : public NimboTest::MountedFolderTest
{
protected:
    std::shared_ptr<Scene> LoadText(const std::string& text, bool expected = true)
    {
        // The same file name is used on every call, so a later text replaces the earlier one. The
        // name matters to the merge test: its loop.xml merges "test.xml" to lead back to the scene
        // being loaded.
        Put("test.xml", text);
        auto scene = Scene::Create();
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and cannot be
        // used in a function that returns one. The scene therefore comes back even after an
        // unexpected outcome, and callers that depend on the load check further themselves.
        EXPECT_EQ(scene->Load("test.xml"), expected) << text << "\n" << scene->GetLoadMessage();
        return scene;
    }
};

} // namespace

TEST(SceneAttributesTest, ValuesParseAsTheFileFormatSays)
{
    // The table fixes what counts as a truth value. A beginning of "true" or "false" is enough
    // ("T", "TR", "fa"), as are 0 and 1, while an unknown word such as "yes" leaves the fallback,
    // which is why it stands here with both fallbacks.
    struct BoolCase
    {
        const char* text;
        bool fallback;
        bool expected;
    } bools[] = {{"yes", false, false}, {"yes", true, true}, {"T", false, true}, {"TR", false, true},
                 {"fa", true, false},   {"0", true, false},  {"1", false, true}, {"", true, true}};
    for (const auto& c : bools) {
        // Starts as the opposite of what is expected, so a reader that leaves the value untouched
        // fails the case instead of passing by chance.
        bool value = !c.expected;
        ReadBoolAttribute(Element({{"v", c.text}}), "v", value, c.fallback);
        EXPECT_EQ(value, c.expected) << c.text;
    }
    // Decimal text counts up to the first character that is no digit: "12abc" gives 12 and "abc"
    // gives 0, not the fallback 55. Hexadecimal text is stricter, as "0x1G" falls back as a whole.
    // 0xFF00FF00 keeps its 32 bits and so comes out negative, while a decimal number too large for
    // the type falls back.
    struct IntCase
    {
        const char* text;
        int32_t expected;
    } ints[] = {{"12abc", 12},       {"abc", 0}, {" -7", -7}, {"0x1G", 55}, {"0xFF00FF00", int32_t(0xFF00FF00u)},
                {"99999999999", 55}, {"", 55}};
    for (const auto& c : ints) {
        int32_t value = 0;
        ReadIntAttribute(Element({{"v", c.text}}), "v", value, 55);
        EXPECT_EQ(value, c.expected) << c.text;
    }
    float real = 0.0f;
    // The name is asked for in another case than the tag has it. As with integers, trailing
    // letters are dropped ("12px" is 12), and text without a leading number reads as 0 and not as
    // the fallback 3.
    ReadFloatAttribute(Element({{"transx", "12px"}}), "TRANSX", real, 3.0f);
    EXPECT_FLOAT_EQ(real, 12.0f);
    ReadFloatAttribute(Element({{"transx", "px"}}), "transx", real, 3.0f);
    EXPECT_FLOAT_EQ(real, 0.0f);

    // The rightmost digit is bit 0, so "101" is 4 + 1 = 5. Characters other than 0 and 1 are
    // passed over: "1 0 0" is 4 and "x1y" is 1, and "abc" has no digits and gives 0. In the
    // longest string the leading 1 is pushed out of the 32 bits and the last one stays.
    struct MaskCase
    {
        const char* text;
        uint32_t expected;
    } masks[] = {{"0010", 2u},
                 {"", 0xFFFFFFFFu},
                 {"101", 5u},
                 {"1 0 0", 4u},
                 {"x1y", 1u},
                 {"abc", 0u},
                 {"100000000000000000000000000000000001", 1u}};
    for (const auto& c : masks)
        EXPECT_EQ(ParseBitString(c.text), c.expected) << c.text;
    // No text at all means every group, which is why a clip without a group attribute is drawn
    // under each non-zero scene mask.
    EXPECT_EQ(ParseBitString(nullptr), 0xFFFFFFFFu);

    // Names add bits and a leading "!" takes them away, starting from nothing: "!pc" alone is
    // therefore 0, not everything but pc, while "all,!mac" is 0x3B without 0x02, or 0x39. Case and
    // surrounding blanks do not matter, and an unknown name adds nothing.
    struct PlatformCase
    {
        const char* text;
        uint32_t expected;
    } platforms[] = {{"", 0x3Bu},         {"mac", 0x02u},    {"!pc", 0u},     {"PC, Mac", 0x03u},
                     {"all,!mac", 0x39u}, {" pc \t", 0x01u}, {"toaster", 0u}, {"idevice,!ipad", 0x30u}};
    for (const auto& c : platforms)
        EXPECT_EQ(ParsePlatformMask(c.text), c.expected) << c.text;
    EXPECT_EQ(ParsePlatformMask(nullptr), 0x3Bu);
}

// Names are found as the token's map finds them, whatever the tags before them held at the same places: without
// regard to case, or exactly (apart from a sound's "path") in a reader that minds case.
TEST(SceneAttributesTest, NamesAreFoundTagAfterTag)
{
    auto tag = [](bool ignoreCase, std::vector<std::pair<const char*, const char*>> attributes) {
        XMLToken token(ignoreCase);
        for (const auto& attribute : attributes)
            token.SetAttribute(attribute.first, attribute.second);
        return token;
    };
    // Gives a missing attribute a printable form. Building a std::string from a null pointer is
    // undefined, and the marker also keeps "not found" apart from an attribute that is there but
    // holds other text.
    auto text = [](const char* value) { return std::string(value ? value : "(none)"); };
    const struct
    {
        XMLToken token;
        // The expected values, with null where the name must not be found. In the third tag the
        // token minds case, so "TRANSX" does not answer for transx, although the second tag, which
        // ignores case, finds it.
        const char* name;
        const char* transx;
        const char* path;
    } tags[] = {
        {tag(true, {{"name", "a"}, {"transx", "1"}}), "a", "1", nullptr},
        {tag(true, {{"TRANSX", "2"}, {"NAME", "b"}}), "b", "2", nullptr},
        {tag(false, {{"TRANSX", "3"}, {"name", "c"}}), "c", nullptr, nullptr},
        {tag(false, {{"transx", "4"}, {"Name", "d"}, {"path", "p"}}), nullptr, "4", "p"},
        {tag(false, {{"transx", "5"}, {"Path", "P"}}), nullptr, "5", "P"},
        {tag(true, {{"Path", "q"}, {"unknown", "u"}, {"nAmE", "e"}}), "e", nullptr, "q"},
        {tag(true, {{"name", "f"}, {"transx", "6"}}), "f", "6", nullptr},
    };
    // The order of the table is part of the test. Neighbouring tags hold their names at different
    // places or in different cases, so a place remembered from one tag would be wrong for the next
    // and must not change the answer.
    for (const auto& t : tags) {
        const SceneAttributeValues values(t.token);
        EXPECT_EQ(text(values.Get(SceneAttr::kName)), text(t.name)) << text(t.name);
        EXPECT_EQ(text(values.Get(SceneAttr::kTransX)), text(t.transx)) << text(t.name);
        EXPECT_EQ(text(values.Get(SceneAttr::kPath)), text(t.path)) << text(t.name);
    }
}

// Names inside the parser's memory image are compared a word at a time; what is found must not change, whether
// a name is a prefix or an extension of a known one, written in another case, longer than the words, or so close
// to the image's end that the words would pass it.
TEST(SceneAttributesTest, NamesInTheImageAreFoundAsWithout)
{
    // Each row needs three names, since the failure message prints names[0] to names[2]. Rows mix
    // exact names with shorter, longer and differently cased ones, so that a comparison which
    // stops early or runs on gives another result than the plain reading.
    const std::vector<std::vector<const char*>> tags = {
        {"name", "transx", "Path"},
        {"nam", "transxy", "Pat"},
        {"names", "trans", "Paths"},
        {"NAME", "TransX", "path"},
        {"name", "fRotationMinSpeed", "fRotDampingScaleFact"},
        {"fRotationMinSpeedX", "fRotDampingScaleFac", "transx"},
        {"", "name", "transx"},
        {"iStartFrame", "bDrawCenter", "fWaveSpeedX"},
        {"iStartFrameX", "bDrawCenteR", "fWaveSpeed"},
        {"iStartFramE", "bDrawCenter\x01", "fWaveSpeedXY"},
    };
    const SceneAttr slots[] = {SceneAttr::kName,       SceneAttr::kTransX,           SceneAttr::kPath,
                               SceneAttr::kStartFrame, SceneAttr::kDrawCenter,       SceneAttr::kWaveSpeedX,
                               SceneAttr::kRotDamping, SceneAttr::kRotationMinSpeed};
    for (const bool ignoreCase : {true, false}) {
        // The tails are 0, 5, 10, 15 and 20 bytes. With 0 the terminator of the last value is the
        // last byte of the block, which leaves no room at all for reading whole words beyond it.
        for (std::size_t tail = 0; tail < 24; tail += 5) {
            for (const auto& names : tags) {
                // The names and their values cut in place as the parser leaves them, the last value ending `tail`
                // bytes before the image's end.
                std::string image;
                // Offsets and not pointers, because the string may move its storage while it
                // grows. They become addresses only once the text stands in its final block.
                std::vector<std::pair<std::size_t, std::size_t>> at;
                for (const char* name : names) {
                    const std::size_t nameAt = image.size();
                    image += name;
                    image += '\0';
                    const std::size_t valueAt = image.size();
                    // Each value is "v" followed by its own name, so a slot filled from the wrong
                    // attribute differs in its text; equal values would hide such a mix-up.
                    image += std::string("v") + name;
                    image += '\0';
                    at.emplace_back(nameAt, valueAt);
                }
                image.append(tail, 'x');
                // A block of exactly the image's size, so that the sanitizer build sees any read past its end.
                const std::unique_ptr<char[]> block(new char[image.size()]);
                std::memcpy(block.get(), image.data(), image.size());
                // The token is given pointers into the block, so the block has to outlive it. It
                // does, as it is declared first and so destroyed last.
                XMLToken token(ignoreCase);
                for (const auto& [nameAt, valueAt] : at)
                    token.SetAttribute(block.get() + nameAt, block.get() + valueAt);
                // Twice each, so that the second time takes the guess the first left.
                for (int pass = 0; pass < 2; ++pass) {
                    // The image first: the plain reading leaves its own guesses for the next tag.
                    const SceneAttributeValues inImage(token, block.get(), block.get() + image.size());
                    // Reads the same token without the image bounds, and its answers serve as the
                    // expected ones. Both readings must agree for every slot, including the slots
                    // that neither finds.
                    const SceneAttributeValues plain(token);
                    for (const SceneAttr slot : slots) {
                        const char* expected = plain.Get(slot);
                        const char* found = inImage.Get(slot);
                        EXPECT_EQ(std::string(found ? found : "(none)"), std::string(expected ? expected : "(none)"))
                            << names[0] << " " << names[1] << " " << names[2] << " tail " << tail << " slot "
                            << static_cast<int>(slot);
                    }
                }
            }
        }
    }
    // And the plain reading itself finds what it should, so the comparison above is not one of nothing with nothing.
    XMLToken token;
    token.SetAttribute("fRotationMinSpeed", "3");
    token.SetAttribute("NAME", "n");
    const SceneAttributeValues values(token);
    EXPECT_STREQ(values.Get(SceneAttr::kRotationMinSpeed), "3");
    EXPECT_STREQ(values.Get(SceneAttr::kName), "n");
}

// Covers the step from attributes to a clip's transform, then the defaults, and last the offset
// that alignment adds for content of a given size.
TEST(SceneAttributesTest, CommonTransformComposesFlipsScaleRotationAndScreenOffsets)
{
    // Screen alignment adds to the translation on a 1024 x 768 screen: transx 10 with "center"
    // gives 512 + 10 = 522, and transy -8 with "bottom" gives 768 - 8 = 760. Flips make the scale
    // negative, so a scale of 2 becomes -2. A rotation of -90 degrees is stored as 270. Alignment
    // words mind case, so "Bottom" counts as top.
    struct Case
    {
        const char* label;
        std::vector<std::pair<const char*, const char*>> attributes;
        float scaleX, scaleY, rotation, x, y;
    } cases[] = {
        {"ScaleX", {{"ScaleX", "2"}}, 2, 1, 0, 0, 0},
        {"scalex", {{"scalex", "2"}}, 2, 1, 0, 0, 0},
        {"scale and ScaleY", {{"scale", "3"}, {"ScaleY", "0.5"}}, 3, 0.5f, 0, 0, 0},
        {"flips", {{"bFlipH", "1"}, {"bflipv", "true"}, {"scale", "2"}}, -2, -2, 0, 0, 0},
        {"rotate degrees", {{"rotate", "90"}}, 1, 1, kHalfTurn / 2, 0, 0},
        {"negative rotation wraps", {{"rotate", "-90"}}, 1, 1, 3 * kHalfTurn / 2, 0, 0},
        {"centre of the screen",
         {{"transx", "10"}, {"ScreenAlign", "center"}, {"ScreenVAlign", "center"}},
         1,
         1,
         0,
         522,
         384},
        {"right and bottom",
         {{"transy", "-8"}, {"ScreenAlign", "right"}, {"ScreenVAlign", "bottom"}},
         1,
         1,
         0,
         1024,
         760},
        {"other alignments are left and top", {{"ScreenAlign", "middle"}, {"ScreenVAlign", "Bottom"}}, 1, 1, 0, 0, 0},
    };
    for (const auto& c : cases) {
        CommonAttributes common;
        ReadCommonAttributes(Element(c.attributes), common);
        // A new clip for each case, because the expected numbers start from a clip at the origin
        // with scale 1 and no rotation.
        auto clip = Clip::CreateDetached("c");
        ApplyCommonTransform(*clip, common);
        EXPECT_FLOAT_EQ(clip->GetScale().x, c.scaleX) << c.label;
        EXPECT_FLOAT_EQ(clip->GetScale().y, c.scaleY) << c.label;
        EXPECT_NEAR(clip->GetRotation(), c.rotation, 1e-5f) << c.label;
        EXPECT_FLOAT_EQ(clip->GetPosition().x, c.x) << c.label;
        EXPECT_FLOAT_EQ(clip->GetPosition().y, c.y) << c.label;
    }

    // With no attributes the masks are as wide as they go by default: all group bits, and the same
    // 0x3B that ParsePlatformMask gives for null. colorGiven stays false although the colour is
    // opaque white, which lets a reader tell a default from a white that was written out.
    CommonAttributes defaults;
    ReadCommonAttributes(Element({}), defaults);
    EXPECT_TRUE(defaults.visible);
    EXPECT_EQ(defaults.color, 0xFFFFFFFFu);
    EXPECT_FALSE(defaults.colorGiven);
    EXPECT_EQ(defaults.centerColor, 0xFF000000u);
    EXPECT_EQ(defaults.group, 0xFFFFFFFFu);
    EXPECT_EQ(defaults.platform, 0x3Bu);

    // A tag that gives no common attribute but its names reads as one that spells a default out.
    const auto describe = [](const CommonAttributes& a) {
        // Puts the compared fields into one string, so that one check covers them and a failure
        // prints both sides. A new common attribute has to be added here too, or the comparison
        // below will not notice it.
        std::ostringstream out;
        out << a.scaleX << " " << a.scaleY << " " << a.rotate << " " << a.transX << " " << a.transY << " " << a.flipH
            << a.flipV << a.drawCenter << " " << a.centerColor << " " << a.visible << " " << a.color << " "
            << a.colorGiven << a.drawAbsolute << a.absoluteSize << " " << a.platform << " " << a.group << " "
            << a.screenOffsetX << " " << a.screenOffsetY << " [" << a.id << "] [" << a.name << "]";
        return out.str();
    };
    const std::vector<std::pair<const char*, const char*>> namesOnly[] = {
        {}, {{"name", "n"}}, {{"id", "i"}, {"NAME", "n"}}, {{"name", "n"}, {"align", "left"}, {"Path", "p"}}};
    for (auto attributes : namesOnly) {
        CommonAttributes plain;
        ReadCommonAttributes(Element(attributes), plain);
        // "visible" is true by default, so writing it out changes no value but gives the tag one
        // real common attribute. Both readings must then agree. The loop variable is a copy, which
        // leaves the table as it was.
        attributes.push_back({"visible", "1"});
        CommonAttributes spelled;
        ReadCommonAttributes(Element(attributes), spelled);
        EXPECT_EQ(describe(plain), describe(spelled));
    }

    // A left-aligned rectangle 100 wide at x 0 has its centre at 50; scale counts.
    ContentAttributes content;
    CommonAttributes common;
    // For "left" the centre lies half the width to the right: 100 / 2 = 50. The tag gives no
    // height; the expected -1 is half of a height of 1 scaled by ScaleY 2, and it is negative
    // because a bottom-aligned rectangle reaches upwards.
    ReadContentAttributes(Element({{"align", "left"}, {"valign", "bottom"}, {"width", "100"}}), content, 1.0f);
    ReadCommonAttributes(Element({{"ScaleY", "2"}}), common);
    float dx = 0, dy = 0;
    AlignmentOffset(content, common, content.width, content.height, dx, dy);
    EXPECT_FLOAT_EQ(dx, 50.0f);
    EXPECT_FLOAT_EQ(dy, -1.0f);
}

// Loads one file with most of the tree elements and checks that each attribute lands in its own
// field. The numbers in the file differ from one another where possible, so that swapped fields
// show up.
TEST_F(SceneTest, TreesModifiersAndGraphsFollowTheFile)
{
    auto scene = LoadText(
        SceneText(R"(<clip name="Button" transx="5"><clip name="Face"/></clip>)",
                  R"(<clip name="A" transx="10" transy="20" rotate="180" color="0x80FF0000" group="0100" visible="false"
                 bDrawCenter="1" CenterColor="0xFF00FF00" drawAbsolute="1" absoluteSize="T" NAME="ignored">
             <clip name="B" scale="2" scaleY="3" SCALEY="5"/>
           </clip>
           <waver name="W" fWaveSpeedX="1" fWaveSpeedY="2" fWaveScaleX="3" fWaveScaleY="4" fRotateSpeed="5"
                  fRotateScale="6" fXDampingScaleFact="7" fYDampingScaleFact="0.5" fRotDampingScaleFact="-1"
                  bEnabled="0"><clip name="Inner"/></waver>
           <rotator name="R" fRotationSpeed="90" fRotationMinSpeed="2" fRotationDampingFact="-5000"/>
           <scaler name="S" fScaleSpeedX="1" fScaleY="0.25" fXDampingScaleFact="0.5"/>
           <graph name="floor">
             <node name="a" id="Door" transx="0" transy="0"><neighbour name="b" weight="2" group="10"/></node>
             <node name="b" id="Door" transx="3" transy="4" group="1"><neighbour weight="9"/></node>
             <node name="a" transx="99"/>
             <node id="nameless"/>
           </graph>)"));
    ASSERT_TRUE(scene->IsLoaded());
    EXPECT_EQ(scene->GetSectionState(), Scene::kIdle);
    // The graph is missing from the root's children because the scene keeps graphs in a list of
    // their own. The first clip is "A" although its tag has a second NAME, as the first spelling
    // wins.
    EXPECT_EQ(Names(scene->GetRoot()), (std::vector<std::string>{"A", "W", "R", "S"}));
    EXPECT_EQ(Names(scene->GetLibrary()), (std::vector<std::string>{"Button"}));
    EXPECT_EQ(scene->GetRoot()->GetName(), "_root");

    auto a = scene->FindClip("_root.A");
    ASSERT_TRUE(a);
    EXPECT_FLOAT_EQ(a->GetPosition().x, 10.0f);
    EXPECT_NEAR(a->GetRotation(), kHalfTurn, 1e-5f);
    EXPECT_FALSE(a->IsVisible());
    // The group attribute is read as a bit string, so "0100" is 4. The colour is read as alpha,
    // red, green, blue from the top byte down: 0x80FF0000 is alpha 0x80 and red 0xFF.
    EXPECT_EQ(a->GetVariantMask(), 4u);
    EXPECT_EQ(a->GetOwnColor().a, 0x80);
    EXPECT_EQ(a->GetOwnColor().r, 0xFF);
    EXPECT_EQ(a->GetOwnColor().g, 0);
    EXPECT_TRUE(a->GetDrawCenter());
    EXPECT_EQ(a->GetCenterColor(), 0xFF00FF00u);
    EXPECT_TRUE(a->IsDrawAbsolute());
    EXPECT_TRUE(a->IsAbsoluteSize());
    // Colours are set after the children exist, so they reach them.
    auto b = scene->FindClip("_root.A.B");
    ASSERT_TRUE(b);
    // B has no colour attribute; GetColor includes what comes down from the parent, while
    // GetOwnColor above tells only of the clip itself. In the scale, "scale" sets both axes to 2
    // and scaleY then replaces the vertical one with 3.
    EXPECT_EQ(b->GetColor().a, 0x80);
    EXPECT_FLOAT_EQ(b->GetScale().x, 2.0f);
    EXPECT_FLOAT_EQ(b->GetScale().y, 3.0f); // of two spellings of one attribute the first counts
    EXPECT_EQ(b->GetScene(), scene);

    auto waver = std::dynamic_pointer_cast<TWaver>(scene->FindClip("_root.W")->GetTransModifier());
    ASSERT_TRUE(waver);
    EXPECT_FLOAT_EQ(waver->speedX, 1);
    EXPECT_FLOAT_EQ(waver->speedY, 2);
    EXPECT_FLOAT_EQ(waver->amplitudeX, 3);
    EXPECT_FLOAT_EQ(waver->amplitudeY, 4);
    EXPECT_FLOAT_EQ(waver->rotationSpeed, 5);
    EXPECT_FLOAT_EQ(waver->rotationAmplitude, 6);
    // Damping factors of a waver are kept between 0 and 1: the file's 7 becomes 1, 0.5 stays, and
    // -1 becomes 0.
    EXPECT_FLOAT_EQ(waver->GetDampingX(), 1);
    EXPECT_FLOAT_EQ(waver->GetDampingY(), 0.5f);
    EXPECT_FLOAT_EQ(waver->GetRotationDamping(), 0);
    EXPECT_FALSE(waver->enabled);
    EXPECT_TRUE(scene->FindClip("_root.W.Inner"));
    auto rotator = std::dynamic_pointer_cast<TRotator>(scene->FindClip("_root.R")->GetTransModifier());
    ASSERT_TRUE(rotator);
    EXPECT_FLOAT_EQ(rotator->speed, 90);
    EXPECT_FLOAT_EQ(rotator->minSpeed, 2);
    // The rotator has another range than the waver: -5000 is cut to -1000, so negative damping is
    // allowed here.
    EXPECT_FLOAT_EQ(rotator->GetDamping(), -1000);
    EXPECT_TRUE(rotator->enabled);
    auto scaler = std::dynamic_pointer_cast<TScaler>(scene->FindClip("_root.S")->GetTransModifier());
    ASSERT_TRUE(scaler);
    EXPECT_FLOAT_EQ(scaler->speedX, 1);
    // fScaleX is not in the file, so the amplitude stays at its default of 1, while the vertical
    // one is read as 0.25.
    EXPECT_FLOAT_EQ(scaler->amplitudeX, 1);
    EXPECT_FLOAT_EQ(scaler->amplitudeY, 0.25f);
    EXPECT_FLOAT_EQ(scaler->GetDampingX(), 0.5f);

    ASSERT_EQ(scene->GetGraphs().size(), 1u);
    auto graph = scene->FindGraph("floor");
    ASSERT_TRUE(graph);
    // Four node elements leave two nodes. The second "a" is dropped, which is why the first one's
    // x of 0 is still found below, and so is the node without a name. Ids may repeat: both nodes
    // are "Door", since lookup goes by name.
    ASSERT_EQ(graph->GetNodes().size(), 2u);
    auto nodeA = graph->FindNode("a");
    ASSERT_TRUE(nodeA);
    EXPECT_FLOAT_EQ(nodeA->x, 0.0f);
    EXPECT_EQ(nodeA->id, "Door");
    ASSERT_EQ(nodeA->neighbours.size(), 1u);
    EXPECT_FLOAT_EQ(nodeA->neighbours[0]->weight, 10.0f); // factor 2 times the distance 5
    EXPECT_EQ(nodeA->neighbours[0]->groupMask, 2u);
    EXPECT_EQ(graph->FindNode("b")->groupMask, 1u);
    EXPECT_TRUE(graph->FindNode("b")->neighbours.empty()); // a link without a name is dropped
}

TEST_F(SceneTest, PathsFindClipsByExactNames)
{
    auto scene = LoadText(SceneText(R"(<clip name="T"/>)", R"(<clip name="a"><clip name=""><clip name="b"/></clip>
                                                           </clip>)"));
    // A path has to begin with "_root" or "_library" and minds case, so "_ROOT" and "_root.A" find
    // nothing. The result is compared by the clip's own name, not by its path.
    struct Case
    {
        const char* path;
        const char* found; // full name of the clip found, or null
    } cases[] = {{"_root", "_root"},  {"_library", "_library"}, {"_library.T", "T"}, {"_root.a", "a"},
                 {"_root.a.", "a"},   {"_root.a..b", "b"},      {"", nullptr},       {"_ROOT", nullptr},
                 {"root.a", nullptr}, {"_root.A", nullptr},     {".", nullptr},      {"_root.a.b", nullptr}};
    for (const auto& c : cases) {
        auto clip = scene->FindClip(c.path);
        if (!c.found) {
            EXPECT_FALSE(clip) << c.path;
        } else {
            ASSERT_TRUE(clip) << c.path;
            EXPECT_EQ(clip->GetName(), c.found) << c.path;
        }
    }
    // The clip exists but holds no content, and asking for its content gives null instead of
    // failing.
    EXPECT_FALSE(scene->FindClipContent("_root.a"));

    // Far more than 100 names: no fixed buffer.
    std::string body;
    std::string path = "_root";
    // The body and the path grow in step, giving clips n0 to n149 each inside the one before and
    // the path "_root.n0.n1" and so on down to n149. One missing level would make the lookup fail.
    for (int i = 0; i < 150; ++i) {
        body += "<clip name=\"n" + std::to_string(i) + "\">";
        path += ".n" + std::to_string(i);
    }
    for (int i = 0; i < 150; ++i)
        body += "</clip>";
    auto deep = LoadText(SceneText("", body));
    auto last = deep->FindClip(path);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->GetName(), "n149");
}

TEST_F(SceneTest, FailedLoadsAnswerFalseWithTheirMessage)
{
    // The messages are compared word for word, so a change to a text in the loader has to be made
    // here as well. Each text is built to fail at one particular check.
    struct Case
    {
        const char* label;
        std::string text;
        const char* message;
    } cases[] = {
        {"library file as a scene", "<library><clip name=\"x\"/></library>",
         "Oczekiwalem sekcji 'scene'a dostalem 'library'"},
        {"no root", "<scene><library/></scene>", "Brak sekcji 'root' w scenie !"},
        {"two roots", "<scene><root/><root/></scene>", "Nieoczekiwana sekcja 'root' "},
        {"two libraries", "<scene><library/><library/><root/></scene>", "Nieoczekiwana sekcja 'library' "},
        {"unknown section", "<scene><stuff/><root/></scene>", "Nieoczekiwana sekcja 'stuff' "},
        {"include with content", SceneText("<include name=\"x.xml\"><clip/></include>", ""),
         "Brak zamkniecia elementu"},
        {"value with content", SceneText("", "<int name=\"i\"><clip/></int>"), "Brak zamkniecia elementu"},
        {"include with content among the variables",
         "<scene><variables><include name=\"x.xml\"><clip/></include></variables><root/></scene>",
         "Brak zamkniecia elementu"},
        {"skipped clip never closed", SceneText("", "<clip platform=\"mac\"><clip><clip>"), "Brak zamkniecia elementu"},
        {"root for another platform", "<scene><root platform=\"!pc\"/></scene>", "Brak sekcji 'root' w scenie !"},
        {"timeline without id", SceneText("", "<Animation><Timelines><Timeline/></Timelines></Animation>"),
         "Brak atrybutu 'Id' w sekcji 'Timeline'"},
    };
    for (const auto& c : cases) {
        auto scene = LoadText(c.text, false);
        EXPECT_EQ(scene->GetLoadMessage(), c.message) << c.label;
        // A failed load leaves the scene usable: it is not loaded and its section state is idle
        // again, but the root is still there under its usual name and without children, so callers
        // need no null check.
        EXPECT_FALSE(scene->IsLoaded()) << c.label;
        EXPECT_EQ(scene->GetSectionState(), Scene::kIdle) << c.label;
        ASSERT_TRUE(scene->GetRoot()) << c.label;
        EXPECT_EQ(scene->GetRoot()->GetName(), "_root") << c.label;
        EXPECT_EQ(scene->GetRoot()->GetChildCount(), 0) << c.label;
    }

    // No file, an empty one, one that is not XML: false, with empty trees.
    auto missing = Scene::Create();
    EXPECT_FALSE(missing->Load("nothing-here.xml"));
    // The message carries the name of the file as it was asked for.
    EXPECT_EQ(missing->GetLoadMessage(), "Nie mogę otworzyć pliku nothing-here.xml");
    for (const char* text : {"", "<<<>>>", "   "}) {
        auto scene = LoadText(text, false);
        EXPECT_EQ(scene->GetRoot()->GetChildCount(), 0);
        EXPECT_EQ(scene->GetLibrary()->GetChildCount(), 0);
    }

    // The library keeps what was read before an error in the root.
    auto partial = LoadText(SceneText("<clip name=\"kept\"/>", "<bool name=\"b\">x</bool>"), false);
    EXPECT_EQ(Names(partial->GetLibrary()), std::vector<std::string>{"kept"});
}

TEST_F(SceneTest, DamagedFilesLoadWhatTheyCanWithoutCrashing)
{
    // After "root" a syntax error keeps the load (files may rely on it).
    auto scene = LoadText("<scene><root><clip name=\"a\"/></root><library><clip name=\"b\"><<<</scene>");
    EXPECT_EQ(Names(scene->GetRoot()), std::vector<std::string>{"a"});
    EXPECT_EQ(Names(scene->GetLibrary()), std::vector<std::string>{"b"});

    // Every cut of a full scene file answers without crashing or hanging.
    const std::string full =
        SceneText(R"(<clip name="T"><clip name="U"/></clip><include name="lib.xml"/>)",
                  R"(<clip name="a" transx="1"><waver name="w"><clip name="c"/></waver></clip><import id="T" name="t"/>
           <Image Path="x.png"><clip name="child"/></Image><graph name="g"><node name="n"/></graph>
           <Unknown><clip name="u"/></Unknown><int name="i" value="3"/>)");
    Put("lib.xml", "<library><clip name=\"L\"/></library>");
    // The bound is inclusive, so the last round loads the whole file. lib.xml is written before
    // the loop, so cuts that lie after the include do read a second file.
    for (std::size_t cut = 0; cut <= full.size(); ++cut) {
        Put("cut.xml", full.substr(0, cut));
        auto damaged = Scene::Create();
        // The answer is left unchecked on purpose: a cut may load or fail depending on where it
        // falls. What must hold for every cut is that the state is idle again and a root exists.
        damaged->Load("cut.xml");
        EXPECT_EQ(damaged->GetSectionState(), Scene::kIdle);
        ASSERT_TRUE(damaged->GetRoot());
    }

    // Nesting far beyond any real scene: the deep part is skipped, the rest loads.
    std::string deep;
    // 20000 levels would exhaust the stack of a reader that recurses without a limit. The clip
    // after them is only found if the skipped part is passed with its start and end tags matched
    // exactly.
    for (int i = 0; i < 20000; ++i)
        deep += "<clip>";
    for (int i = 0; i < 20000; ++i)
        deep += "</clip>";
    auto nested = LoadText(SceneText("", deep + "<clip name=\"after\"/>"));
    EXPECT_TRUE(nested->FindClip("_root.after"));

    // The same nesting cut short keeps what was read, as any cut-short body does.
    auto cutDeep = LoadText("<scene><root><clip name=\"before\"/>" + deep.substr(0, deep.size() / 4));
    EXPECT_TRUE(cutDeep->FindClip("_root.before"));
}

TEST_F(SceneTest, ElementsOutsideThePlatformAndUnknownElementsKeepTheReadingInStep)
{
    // Every skipped element is followed by a clip that must still arrive, which shows that the
    // reader went past the right end tag. Skipping takes the contents along, so "x", "PIVOT_x" and
    // "lost" do not appear. A sound, text or image that cannot be made adds no clip, yet does not
    // fail the load.
    auto scene = LoadText(SceneText("", R"(<clip name="mac" platform="mac"><clip name="x"/><Image Path="p"/></clip>
               <clip name="both" platform="PC, Mac"/>
               <waver name="nw" platform="!pc"><clip/></waver>
               <int name="ni" platform="iphone"/>
               <Animation name="na" platform="mac"><Timelines><Timeline Id="1"/></Timelines>
                 <clip name="PIVOT_x"/></Animation>
               <clip name="next"/>
               <SoundXAudio name="s" path="null"/><clip name="afterSound"/>
               <text name="t" sFont="NO_SUCH_FONT"/><clip name="afterText"/>
               <Image name="noPath"><clip name="lost"/></Image><clip name="afterImage"/>
               <clip name="outer"><Mystery><clip name="inside"/></Mystery><clip name="sibling"/></clip>)"));
    // The unknown element's children belong to "outer", and its end tag ends "outer"'s body, so "sibling" is
    // read into the root and the end tag of "outer" ends the root.
    EXPECT_EQ(Names(scene->GetRoot()),
              (std::vector<std::string>{"both", "next", "afterSound", "afterText", "afterImage", "outer", "sibling"}));
    EXPECT_EQ(Names(scene->FindClip("_root.outer")), std::vector<std::string>{"inside"});
}

TEST_F(SceneTest, VariantMasksDecideWhatIsDrawn)
{
    auto scene = LoadText(SceneText("", R"(<clip name="shown" group="100"/>)"));
    RecordingGraphics graphics;
    auto clip = scene->FindClip("_root.shown");
    ASSERT_TRUE(clip);
    // The content writes its draw calls into the recording graphics, so an entry in calls means
    // that the clip was drawn.
    clip->SetContentRef(std::make_shared<ProbeContent>("probe", &graphics));
    // The group "100" is 4. A clip is drawn when its mask shares a bit with the scene's: 4 & 4 is
    // not zero, 4 & 2 is.
    struct Case
    {
        uint32_t sceneMask;
        bool drawn;
    } cases[] = {{0xFFFFFFFFu, true}, {4u, true}, {2u, false}};
    for (const auto& c : cases) {
        graphics.calls.clear();
        scene->SetVariantMask(c.sceneMask);
        scene->Draw(graphics);
        EXPECT_EQ(graphics.calls.size(), c.drawn ? 1u : 0u) << c.sceneMask;
    }
}

TEST_F(SceneTest, IncludesReadLibraryFilesAndStopAtCycles)
{
    // a.xml includes b.xml, which includes a.xml and itself again under other spellings ("./" and
    // capitals). The load has to see through these to come to an end.
    Put("lib/a.xml", R"(<library><clip name="A1"/><include name="lib/b.xml"/><clip name="A2"/></library>)");
    Put("lib/b.xml", R"(<library><clip name="B"/><include name="lib/./a.xml"/><include name="lib/B.XML"/></library>)");
    Put("lib/notlib.xml", R"(<scene><clip name="N"/></scene>)");
    auto scene = LoadText(SceneText(R"(<clip name="first"/><include name="missing.xml"/>
                                       <include name="lib/a.xml"/><include name="lib/notlib.xml"/>
                                       <include name="lib/a.xml" platform="mac"/><clip name="last"/>)",
                                    R"(<include name="lib/a.xml"/><clip name="r"/>)"));
    // The clips stand where their include stood: A1, then B from the nested file, then A2. The
    // missing file, the one whose top element is not a library and the one for another platform
    // add nothing, and none of them fails the load.
    EXPECT_EQ(Names(scene->GetLibrary()), (std::vector<std::string>{"first", "A1", "B", "A2", "last"}));
    // Includes count in the library; the one in the root is passed over and only "r" arrives.
    EXPECT_EQ(Names(scene->GetRoot()), std::vector<std::string>{"r"});

    // Inside the variables an include is passed over too.
    auto variables = LoadText(R"(<scene><variables><include name="lib/a.xml"/><var name="a" value="1"/></variables>
                                 <root><clip name="r"/></root></scene>)");
    EXPECT_EQ(variables->GetVariables().at("a")->value, "1");
    EXPECT_EQ(Names(variables->GetLibrary()), std::vector<std::string>{});
    EXPECT_TRUE(variables->FindClip("_root.r"));

    // A file that includes itself.
    Put("self.xml", SceneText("<clip name=\"s\"/><include name=\"self.xml\"/>", ""));
    // Loaded under its own name, not through LoadText, as the include has to name the very file
    // being read.
    auto self = Scene::Create();
    EXPECT_TRUE(self->Load("self.xml"));

    // A chain deeper than any real one stops at the depth cap.
    for (int i = 0; i < 40; ++i)
        Put("chain" + std::to_string(i) + ".xml", "<library><clip name=\"c" + std::to_string(i) +
                                                      "\"/><include name=\"chain" + std::to_string(i + 1) +
                                                      ".xml\"/></library>");
    auto chain = LoadText(SceneText("<include name=\"chain0.xml\"/>", ""));
    // Each of the 40 files adds one clip and includes the next, so the number of children tells
    // how deep the reader went. The bounds are loose, which leaves the exact cap free to change.
    EXPECT_GT(chain->GetLibrary()->GetChildCount(), 5);
    EXPECT_LT(chain->GetLibrary()->GetChildCount(), 40);
}

TEST_F(SceneTest, ImportsCopyTemplatesIndependently)
{
    auto scene = LoadText(SceneText(
        R"(<clip name="Btn" transx="100" scale="2" color="0xFF0000FF"><clip name="Label"/></clip>
           <clip name="Group"><clip name="Deep"/></clip>)",
        R"(<import id="Btn" name="one" transx="5" scale="3" rotate="90" group="10" visible="0"/>
           <import id="Btn" name="two"/><import id="Nope" name="three"/><import name="four"/>
           <import id="Group.Deep" name="five"/><import id="Btn" name="six" platform="mac"/>)"));
    // "three" names an unknown template, "four" names none and "six" is for another platform, so
    // they leave no clip. "five" shows that a dotted id reaches a clip inside a template.
    EXPECT_EQ(Names(scene->GetRoot()), (std::vector<std::string>{"one", "two", "five"}));
    auto one = scene->FindClip("_root.one");
    auto two = scene->FindClip("_root.two");
    auto templ = scene->FindClip("_library.Btn");
    // The import's transform is added to the template's and does not replace it: 100 + 5 = 105 for
    // the position and 2 * 3 = 6 for the scale. The colour comes over unchanged, as the import
    // gives none.
    EXPECT_FLOAT_EQ(one->GetPosition().x, 105.0f);
    EXPECT_FLOAT_EQ(one->GetScale().x, 6.0f);
    EXPECT_NEAR(one->GetRotation(), kHalfTurn / 2, 1e-5f);
    EXPECT_EQ(one->GetVariantMask(), 2u);
    EXPECT_FALSE(one->IsVisible());
    EXPECT_EQ(one->GetOwnColor().b, 0xFF);
    EXPECT_EQ(one->GetOwnColor().r, 0);
    EXPECT_EQ(Names(one), std::vector<std::string>{"Label"});

    // Changes one copy and moves the other, then checks the template and the other copy. Shared
    // children would carry the new name across.
    one->FindChild("Label")->SetName("changed");
    two->SetPosition(1, 1);
    EXPECT_EQ(Names(templ), std::vector<std::string>{"Label"});
    EXPECT_EQ(Names(two), std::vector<std::string>{"Label"});
    EXPECT_FLOAT_EQ(templ->GetPosition().x, 100.0f);

    // A template is found only once it is complete: it cannot import itself or its own parts.
    auto self = LoadText(SceneText(R"(<clip name="A"><clip name="B"/><import id="A.B" name="b2"/>
                                        <import id="A" name="a2"/></clip>)",
                                   R"(<import id="A" name="copy"/>)"));
    // While A is being read, neither "A" nor "A.B" can be found, so both imports inside it come to
    // nothing. The import in the root comes after A is complete and copies it with its one child.
    EXPECT_EQ(Names(self->FindClip("_library.A")), std::vector<std::string>{"B"});
    EXPECT_EQ(Names(self->FindClip("_root.copy")), std::vector<std::string>{"B"});

    // A template that joins the tree before its body (an animation) is found inside it, copied with only its
    // finished clips: the clip being read, and what it holds, is not part of it yet. Copies of the half-read clip
    // would double with each import.
    std::string imports;
    for (int i = 0; i < 20; ++i)
        imports += "<import id=\"A\" name=\"x" + std::to_string(i) + "\"/>";
    auto enclosing = LoadText(SceneText(
        R"(<Animation name="A"><clip name="done"/><clip name="P"><clip name="q"/>)" + imports + "</clip></Animation>", ""));
    EXPECT_EQ(Names(enclosing->FindClip("_library.A.P.x0")), std::vector<std::string>{"done"});
    EXPECT_EQ(Names(enclosing->FindClip("_library.A.P.x19")), std::vector<std::string>{"done"});
    EXPECT_EQ(Names(enclosing->FindClip("_library.A")), (std::vector<std::string>{"done", "P"}));

    // Templates that each import the one before twice double at every step; past a bound the load fails.
    std::string doubling = "<clip name=\"T0\"/>";
    for (int i = 1; i <= 40; ++i)
        doubling += "<clip name=\"T" + std::to_string(i) + "\"><import id=\"T" + std::to_string(i - 1) +
                    "\" name=\"a\"/><import id=\"T" + std::to_string(i - 1) + "\" name=\"b\"/></clip>";
    auto huge = LoadText(SceneText(doubling, ""), false);
    EXPECT_EQ(huge->GetLoadMessage(), "Scene holds more than 250000 clips");
}

// Of siblings that share a name only the first is kept, whatever element made either and however many siblings
// there are (numbered ones differ only at their ends).
TEST_F(SceneTest, ASiblingOfANameTakenIsLeftOut)
{
    // 600 distinct names that share a long beginning, so a check that looks only at the first
    // characters would take different rooms for the same one.
    std::string numbered;
    for (int i = 0; i < 600; ++i)
        numbered += "<clip name=\"room_" + std::to_string(i) + "\"/>";
    struct Case
    {
        std::string root;
        std::size_t children;
        const char* name; // the sibling of a repeated name, or none where empty names repeat
        float x;          // where the one kept stands
    } cases[] = {
        {numbered + R"(<clip name="room_417" transx="5"/>)", 600, "room_417", 0},
        {numbered + R"(<int name="room_0" value="2"/><FilledRect name="room_599" transx="5"/>)", 600, "room_599", 0},
        {R"(<import id="T" name="x"/><clip name="x" transx="5"/><text name="x" sText="a"/>)", 1, "x", 7},
        {R"(<clip name="x" transx="1"/><import id="T" name="x"/><waver name="x"/>)", 1, "x", 1},
        {R"(<import id="G" name="x"/><clip name="x"/><import id="G" name="x" transx="1"/>)", 1, "x", 9},
        {R"(<clip name="x"/><import id="G" name="x"/><import id="G"/><import id="G"/>)", 3, "x", 0},
        {R"(<int name="x" value="1"/><Animation name="x"/><SoundXAudio name="x" path="a.wav"/>)", 1, "x", 0},
        {R"(<clip name="a"/><clip name="b"/><clip name="ab"/><clip name="ba"/><clip name="b" transx="3"/>)", 4,
         "b", 0},
        {R"(<clip name=""/><clip name=""/><clip name="" transx="2"/>)", 3, nullptr, 0},
    };
    for (const auto& c : cases) {
        // The templates stand at 7 and 9, so the position tells which element was kept: 7 or 9 for
        // an import of T or G that came first, and the clip's own number or 0 otherwise. A later
        // element that replaced the first would bring another x.
        auto scene =
            LoadText(SceneText(R"(<clip name="T" transx="7"/><clip name="G" transx="9"><clip name="in"/></clip>)", c.root));
        auto root = scene->GetRoot();
        EXPECT_EQ(root->GetChildCount(), static_cast<int>(c.children)) << c.root.substr(c.root.size() - 80);
        if (!c.name)
            continue;
        auto kept = root->FindChild(c.name);
        ASSERT_TRUE(kept) << c.name;
        EXPECT_FLOAT_EQ(kept->GetPosition().x, c.x) << c.name;
    }
}

TEST_F(SceneTest, MergesBringInClipsThatKeepThisScene)
{
    Put("other.xml", SceneText(R"(<clip name="LibOnly"/>)",
                               R"(<clip name="keep" transx="1"/><clip name="new" group="100" transx="7"/>
                                  <clip name="also"><clip name="under"/></clip>)"));
    // Merges the scene that is being loaded, which closes a circle. The inner merge has to be
    // passed over, while the clip "L" beside it still arrives.
    Put("loop.xml", SceneText("", R"(<clip name="L"/><merge scene="test.xml"/>)"));
    auto scene = LoadText(SceneText(R"(<merge scene="other.xml"/>)",
                                    R"(<clip name="keep" transx="50"/>
                                       <clip name="holder" transx="100"><merge scene="other.xml"/></clip>
                                       <merge scene="missing.xml"/><merge/><merge scene="loop.xml"/>)"));
    // A merge in the library takes the other scene's library, and one in the root or in a clip
    // takes its root. "keep" exists both in the root and under "holder", as names need to be
    // unique only among siblings. A missing file and a merge without a scene name are passed over.
    EXPECT_EQ(Names(scene->GetLibrary()), std::vector<std::string>{"LibOnly"});
    EXPECT_EQ(Names(scene->GetRoot()), (std::vector<std::string>{"keep", "holder", "L"}));
    EXPECT_EQ(Names(scene->FindClip("_root.holder")), (std::vector<std::string>{"keep", "new", "also"}));

    auto moved = scene->FindClip("_root.holder.new");
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->GetScene(), scene);
    EXPECT_EQ(scene->FindClip("_root.holder.also.under")->GetScene(), scene);
    // The clip keeps its own offset and gains that of its new parent: 100 + 7 = 107.
    EXPECT_FLOAT_EQ(moved->GetWorldPosition().x, 107.0f);
    // Kept in this scene, the moved clip follows this scene's variant mask.
    RecordingGraphics graphics;
    // The moved clip has group "100", which is 4. Under mask 2 it must be silent and under mask 4
    // drawn once, judged by this scene's mask and not that of the scene it came from.
    moved->SetContentRef(std::make_shared<ProbeContent>("moved", &graphics));
    scene->SetVariantMask(2u);
    scene->Draw(graphics);
    EXPECT_TRUE(graphics.calls.empty());
    scene->SetVariantMask(4u);
    scene->Draw(graphics);
    EXPECT_EQ(graphics.calls.size(), 1u);
}

TEST_F(SceneTest, PropertiesAreSkippedAndSecondLoadsReplaceTheTrees)
{
    auto scene = LoadText(
        R"(<scene><properties><anything><clip/></anything></properties><root><clip name="a"/></root></scene>)");
    EXPECT_EQ(Names(scene->GetRoot()), std::vector<std::string>{"a"});
    Put("second.xml", SceneText("", R"(<clip name="b"/><graph name="g"/>)"));
    // Keeping the old root alive also makes the comparison below sound: a freed clip's address
    // could be handed out again to the new root.
    auto firstRoot = scene->GetRoot();
    EXPECT_TRUE(scene->Load("second.xml"));
    EXPECT_NE(scene->GetRoot(), firstRoot);
    EXPECT_EQ(Names(scene->GetRoot()), std::vector<std::string>{"b"});
    EXPECT_TRUE(scene->Load("second.xml"));
    EXPECT_EQ(scene->GetGraphs().size(), 2u); // graphs of earlier loads stay
}

TEST(SceneDemoTest, TheDemoSceneLoadsWithItsLibraryAndMergedScene)
{
    ASSERT_TRUE(PakFileSystemInit(nullptr));
    // This test does not use the folder fixture, so it mounts the real data folder itself. The
    // path built from the source directory makes it independent of the working directory.
    ASSERT_TRUE(PakMount(std::string(NIMBO_SOURCE_DIR) + "/data", nullptr, false));
    auto scene = Scene::Create();
    ASSERT_TRUE(scene->Load("properties\\scenes\\demo.xml")) << scene->GetLoadMessage();

    for (const char* path :
         {"_root.Panel", "_root.Tinted", "_root.BadgeA", "_root.Spinner", "_root.Wave.Pulse", "_root.DesktopOnly",
          "_root.Intro.PIVOT_Ball", "_library.Badge.Label", "_library.Marker", "_root.BadgeB.Label"})
        EXPECT_TRUE(scene->FindClip(path)) << path;
    EXPECT_FALSE(scene->FindClip("_root.MacOnly"));
    EXPECT_EQ(scene->FindClip("_root.Stage1")->GetVariantMask(), 2u);

    auto corner = scene->FindClip("_root.Corner");
    // The corner clip is aligned right and bottom and moved 40 back on each axis. The centre clip
    // below is scaled by 2 across and flipped vertically, hence the scale of -1.
    EXPECT_FLOAT_EQ(corner->GetPosition().x, 1024.0f - 40.0f);
    EXPECT_FLOAT_EQ(corner->GetPosition().y, 768.0f - 40.0f);
    auto centre = scene->FindClip("_root.Centre");
    EXPECT_FLOAT_EQ(centre->GetPosition().x, 512.0f);
    EXPECT_FLOAT_EQ(centre->GetScale().x, 2.0f);
    EXPECT_FLOAT_EQ(centre->GetScale().y, -1.0f);
    auto badge = scene->FindClip("_root.BadgeB");
    EXPECT_FLOAT_EQ(badge->GetPosition().x, 700.0f);
    EXPECT_FLOAT_EQ(badge->GetScale().x, 2.0f);

    auto merged = scene->FindClip("_root.Merged");
    EXPECT_EQ(Names(merged), (std::vector<std::string>{"Strip", "Strip2"}));
    EXPECT_EQ(scene->FindClip("_root.Merged.Strip")->GetScene(), scene);
    EXPECT_FLOAT_EQ(scene->FindClip("_root.Merged.Strip2")->GetWorldPosition().y, 400.0f);

    // The "L#" mark stays in a variable's raw value. MergedOnly shows that the merged scene brings
    // in its variables as well as its clips.
    EXPECT_EQ(scene->GetVariables().at("Title")->value, "L#COMMON_TITLE");
    EXPECT_EQ(scene->GetVariables().at("MergedOnly")->value, "7");
    auto lives = std::dynamic_pointer_cast<TClipVar>(scene->FindClipContent("_root.Lives"));
    ASSERT_TRUE(lives);
    EXPECT_EQ(lives->integer, 3);

    // The animation drives its PIVOT_ clip: 100 units to the right over 60 frames.
    auto intro = std::dynamic_pointer_cast<TTimeAnimation>(scene->FindClipContent("_root.Intro"));
    ASSERT_TRUE(intro);
    EXPECT_EQ(intro->GetTimelines().size(), 1u);
    EXPECT_EQ(intro->GetClip(), scene->FindClip("_root.Intro"));
    EXPECT_TRUE(intro->HasNamedFrame("idle"));
    scene->Update(0.5f);
    // Half of the movement is expected, about 50 of the 100 units. The margin of 10 on each side
    // allows for how the frame is rounded or eased.
    const float ballX = scene->FindClip("_root.Intro.PIVOT_Ball")->GetPosition().x;
    EXPECT_GT(ballX, 40.0f);
    EXPECT_LT(ballX, 60.0f);

    auto hall = scene->FindGraph("Hall");
    ASSERT_TRUE(hall);
    EXPECT_EQ(hall->GetNodes().size(), 3u);
    std::vector<std::shared_ptr<TGraphNode>> path;
    // With all bits set every link is open, and the path lists both ends: Door, Desk, Stairs.
    hall->FindPath(path, hall->FindNode("Door"), hall->FindNode("Stairs"), 0xFFFFFFFFu);
    ASSERT_EQ(path.size(), 3u);
    EXPECT_EQ(path[1]->name, "Desk");
    // Emptied so that the check below speaks of the second search and not of nodes left from the
    // first.
    path.clear();
    // The last link is only open to group bit 1.
    hall->FindPath(path, hall->FindNode("Door"), hall->FindNode("Stairs"), 1u);
    EXPECT_TRUE(path.empty());
    PakFileSystemShutdown();
}

TEST_F(SceneTest, ValueElementsAndVariablesSectionsFillTheScene)
{
    Put("vars.xml", "<scene><variables><var name=\"speed\" value=\"9\"/><var name=\"extra\" value=\"x\"/>"
                    "</variables><root/></scene>");
    auto scene = LoadText(SceneText("", R"(<int name="i" value="0x10" group="1"/><int name="letters" value="abc"/>
        <float name="f" value="2.75"/><float name="neg" value="-2.75"/><bool name="b" value="T"/>
        <bool name="yes" value="yes"/><string name="s" value="L#KEEP"/><string name="empty"/>)") +
                          R"(<!-- sections in any order -->)");
    // A value element fills all three forms of its value. "0x10" is 16 in each, 2.75 and -2.75 are
    // cut towards zero to 2 and -2, and the text of a float has six decimals. A bool of "yes" is
    // not recognised and ends up false. A string keeps its "L#" and has 0 as its number.
    struct Case
    {
        const char* path;
        const char* text;
        int32_t integer;
        float real;
    } cases[] = {{"_root.i", "16", 16, 16.0f},      {"_root.letters", "0", 0, 0.0f},
                 {"_root.f", "2.750000", 2, 2.75f}, {"_root.neg", "-2.750000", -2, -2.75f},
                 {"_root.b", "true", 1, 1.0f},      {"_root.yes", "false", 0, 0.0f},
                 {"_root.s", "L#KEEP", 0, 0.0f},    {"_root.empty", "", 0, 0.0f}};
    for (const auto& c : cases) {
        auto clip = scene->FindClip(c.path);
        ASSERT_TRUE(clip) << c.path;
        // Value clips are made invisible, since they carry data and are not meant to be drawn, but
        // they are found by path like other clips.
        EXPECT_FALSE(clip->IsVisible()) << c.path;
        auto value = std::dynamic_pointer_cast<TClipVar>(clip->GetContent());
        ASSERT_TRUE(value) << c.path;
        EXPECT_EQ(value->text, c.text) << c.path;
        EXPECT_EQ(value->integer, c.integer) << c.path;
        EXPECT_FLOAT_EQ(value->real, c.real) << c.path;
    }
    EXPECT_EQ(scene->FindClip("_root.i")->GetVariantMask(), 1u);

    auto withVariables = LoadText(R"(<scene><variables><var name="speed" value="1"/></variables><root/>
        <variables><var name="speed" value="2"/><merge scene="vars.xml"/><struct name="Cfg" Zeta="1" alpha="L#TITLE"/>
        </variables></scene>)");
    const auto& variables = withVariables->GetVariables();
    ASSERT_EQ(variables.count("speed"), 1u);
    // The first definition wins: 1 from the first section stands against 2 from the second and 9
    // from the merged file. "extra" comes from that file because nothing here has its name.
    EXPECT_EQ(variables.at("speed")->value, "1");
    EXPECT_EQ(variables.at("extra")->value, "x");
    // The full list keeps what the map leaves out: speed three times, extra and Cfg make 5.
    EXPECT_EQ(withVariables->GetAllVariables().size(), 5u);
    std::string field;
    // GetString takes the "L#" mark off, unlike the raw value of a variable, which keeps it:
    // "L#TITLE" is read as "TITLE".
    EXPECT_TRUE(variables.at("Cfg")->GetString("alpha", field, ""));
    EXPECT_EQ(field, "TITLE");

    // Broken variables fail the whole load.
    LoadText("<scene><root/><variables><clip/></variables></scene>", false);
}
