// A scene built from a file that holds every kind of element is written down in full (each clip's numbers,
// matrices, colours, flags, contents, modifiers, key frames and named frames) and compared with the description
// kept beside the file. The loader may be made faster; what it builds must stay what it was.
//
// With NIMBO_WRITE_SCENE_DUMPS set, the test writes the descriptions afresh instead of comparing.
#include "engine/content/Clip.h"
#include "engine/content/ClipVar.h"
#include "engine/content/ImageExRenderable.h"
#include "engine/content/RectRenderable.h"
#include "engine/content/RenderableString2.h"
#include "engine/content/Rotator.h"
#include "engine/content/Scaler.h"
#include "engine/content/Scene.h"
#include "engine/content/TimeAnimation.h"
#include "engine/content/TransModifer.h"
#include "engine/content/Waver.h"
#include "engine/core/PakFileSystem.h"

#include "ContentTestSupport.h"
#include "Renderer/SimpleFont.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

using namespace Nimbo;

namespace {

// Fonts without a glyph file: texts are built, and laid out as empty.
class BareFontResources : public ResourceManager
{
protected:
    // Stands in for reading the font path, so the manifest can name a font file that this override
    // does not open. Returning true with a font set reports the load as successful, and the texts
    // get a font to refer to.
    bool LoadFont(FontRes& record) override
    {
        record.font = std::make_shared<SimpleFont>();
        return true;
    }
};

std::string Number(float value)
{
    char text[32];
    // Nine significant digits are enough to tell any two different floats apart, so a change in
    // the last bit still shows in the dump: 0.1f is written as 0.100000001.
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

std::string Colour(const Color& c)
{
    // std::to_string gives digits even for a byte-sized channel, which a stream would print as a
    // character.
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," + std::to_string(c.a);
}

std::string MatrixText(const Matrix3& m)
{
    std::string text = "[";
    for (int i = 0; i < 9; ++i)
        text += (i ? " " : "") + Number(m.m[i]);
    // The scales and angle stored beside the nine elements are written too, so a change in them
    // shows even when the elements agree.
    return text + " | " + Number(m.scaleX) + " " + Number(m.scaleY) + " " + Number(m.angle) + "]";
}

// Writes one key frame on one line. An attribute appears only if the key holds it, so an unset
// opacity and an opacity of 1 give different descriptions.
void WriteKey(std::ostream& out, const std::string& pad, const TKeyframeAttributes& key)
{
    out << pad << "key time " << key.time << " interpolation " << key.interpolation << " appliers "
        << key.appliers.Bits();
    // This tests whether the key holds the attribute, not its value: a key that hides its clip
    // still gets "show 0".
    if (key.Show())
        out << " show " << *key.Show();
    if (key.Scale())
        out << " scale " << Number(key.Scale()->x) << "," << Number(key.Scale()->y);
    if (key.Position())
        out << " position " << Number(key.Position()->x) << "," << Number(key.Position()->y);
    if (key.Pivot())
        out << " pivot " << Number(key.Pivot()->x) << "," << Number(key.Pivot()->y);
    if (key.Rotation())
        out << " rotation " << Number(*key.Rotation());
    if (key.Opacity())
        out << " opacity " << Number(*key.Opacity());
    if (key.ImagePath())
        out << " image '" << *key.ImagePath() << "'";
    if (key.State())
        out << " state " << *key.State();
    if (key.File())
        out << " file '" << *key.File() << "'";
    if (key.Volume())
        out << " volume " << Number(*key.Volume());
    if (key.Text())
        out << " text '" << *key.Text() << "'";
    if (key.TextColor())
        out << " textColour " << Colour(*key.TextColor());
    out << "\n";
}

// Writes the content of one clip, or nothing if it has none. The casts are tried in order and the
// first match wins, so a type derived from another one tested here must come before its base.
void WriteContent(std::ostream& out, const std::string& pad, const Clip& clip)
{
    const std::shared_ptr<TClipContent> content = clip.GetContent();
    if (!content)
        return;
    // Owners are compared by address, which shows whether the content points back to the clip that
    // holds it. No address is printed, since it would differ from run to run.
    out << pad << "content owned by " << (content->GetOwner().get() == &clip ? "this clip" : "another") << ": ";
    if (auto image = std::dynamic_pointer_cast<TImageExRenderable>(content)) {
        out << "image '" << image->GetImagePath() << "' " << image->GetWidth() << "x" << image->GetHeight()
            << " cel " << Number(image->GetCelWidth()) << "x" << Number(image->GetCelHeight()) << " start "
            << image->GetStartCel() << " current " << image->GetCurrentCel() << " paused " << image->IsPaused()
            << " reversed " << image->IsReversed() << " shown " << image->IsShown() << " filtering "
            << image->GetFiltering() << " alpha " << image->GetUseAlpha() << " mode " << image->GetDrawMode()
            << " own " << Colour(image->GetOwnColor()) << " inherited " << Colour(image->GetInheritedColor())
            << " effective " << Colour(image->GetEffectiveColor()) << "\n";
    } else if (auto text = std::dynamic_pointer_cast<TRenderableString2>(content)) {
        out << "text '" << text->GetTextKey() << "' font " << (text->GetFont() ? "yes" : "no") << " colour "
            << Colour(text->GetColor()) << " inherited " << Colour(text->GetInheritedColor()) << " lines "
            << text->GetLines().size() << "\n";
    } else if (auto frame = std::dynamic_pointer_cast<TFrameRenderable>(content)) {
        out << "frame " << Number(frame->GetWidth()) << "x" << Number(frame->GetHeight()) << " shown "
            << frame->IsShown() << " colour " << Colour(frame->GetColor()) << " inherited "
            << Colour(frame->GetInheritedColor()) << " edged " << frame->HasBorderAndCorner() << "\n";
    } else if (auto rect = std::dynamic_pointer_cast<TRectRenderable>(content)) {
        out << "rect " << Number(rect->GetWidth()) << "x" << Number(rect->GetHeight()) << " shown "
            << rect->IsShown() << " colour " << Colour(rect->GetColor()) << " inherited "
            << Colour(rect->GetInheritedColor()) << "\n";
    } else if (auto value = std::dynamic_pointer_cast<TClipVar>(content)) {
        out << "value '" << value->text << "' " << value->integer << " " << Number(value->real) << "\n";
    } else if (auto animation = std::dynamic_pointer_cast<TTimeAnimation>(content)) {
        out << "animation frame " << animation->GetFrame() << " playing " << animation->IsPlaying() << " drives "
            << (animation->GetClip().get() == &clip ? "this clip" : "another") << "\n";
        // Named frames are looked up by name, so the dump covers the names in this list. A count
        // of zero writes nothing; otherwise the count and the time of the first frame are given.
        for (const char* name : {"idle", "loop", "on", "go"}) {
            const int count = animation->GetNamedFrameCount(name);
            if (count > 0)
                out << pad << "  named '" << name << "' x" << count << " at " << animation->GetNamedFrameTime(name, 0)
                    << "\n";
        }
        for (const TTimeline& timeline : animation->GetTimelines()) {
            out << pad << "  timeline '" << timeline.id << "' keys " << timeline.keys.size() << "\n";
            for (const TKeyframeAttributes& key : timeline.keys)
                WriteKey(out, pad + "    ", key);
        }
    } else {
        // A content type without a branch above still leaves a line, so its presence is compared
        // although its fields are not.
        out << "other\n";
    }
}

// Writes the type of the clip's modifier with its settings, then its matrix, or nothing if the
// clip has no modifier.
void WriteModifier(std::ostream& out, const std::string& pad, const Clip& clip)
{
    const std::shared_ptr<TTransModifer> modifier = clip.GetTransModifier();
    if (!modifier)
        return;
    out << pad << "modifier ";
    if (auto waver = std::dynamic_pointer_cast<TWaver>(modifier))
        out << "waver " << Number(waver->speedX) << " " << Number(waver->amplitudeX) << " " << Number(waver->speedY)
            << " " << Number(waver->amplitudeY) << " " << Number(waver->rotationSpeed) << " "
            << Number(waver->rotationAmplitude) << " " << waver->enabled;
    else if (auto rotator = std::dynamic_pointer_cast<TRotator>(modifier))
        out << "rotator " << Number(rotator->speed) << " " << Number(rotator->minSpeed) << " " << rotator->enabled;
    else if (auto scaler = std::dynamic_pointer_cast<TScaler>(modifier))
        out << "scaler " << Number(scaler->speedX) << " " << Number(scaler->amplitudeX) << " "
            << Number(scaler->speedY) << " " << Number(scaler->amplitudeY) << " " << scaler->enabled;
    else
        out << "other";
    // The dump never updates a modifier, so this is the matrix as it stood once the scene was
    // loaded.
    out << " " << MatrixText(modifier->GetMatrix()) << "\n";
}

// Writes a clip, then its content and modifier, then its children in their stored order, each
// level two spaces further in. The order is part of the description: swapping two children counts
// as a difference.
void WriteClip(std::ostream& out, const std::string& pad, const Clip& clip, const Scene& scene)
{
    const std::shared_ptr<Scene> owner = clip.GetScene();
    // A clip may belong to the scene being described, to another one or to none; the three are
    // kept apart.
    out << pad << "clip '" << clip.GetName() << "' scene " << (owner.get() == &scene ? "this" : owner ? "other" : "none")
        << " visible " << clip.IsVisible() << " centre " << clip.GetDrawCenter() << " " << clip.GetCenterColor()
        << " mask " << clip.GetVariantMask() << " absolute " << clip.IsDrawAbsolute() << " " << clip.IsAbsoluteSize()
        << "\n";
    // Scale, rotation and position stand on a line apart from the matrices, so a diff shows which
    // of them changed.
    out << pad << "  numbers " << Number(clip.GetScale().x) << " " << Number(clip.GetScale().y) << " "
        << Number(clip.GetRotation()) << " " << Number(clip.GetPosition().x) << " " << Number(clip.GetPosition().y)
        << "\n";
    out << pad << "  local " << MatrixText(clip.GetLocalMatrix()) << "\n";
    out << pad << "  parent " << MatrixText(clip.GetParentMatrix()) << "\n";
    out << pad << "  colour own " << Colour(clip.GetOwnColor()) << " inherited " << Colour(clip.GetInheritedColor())
        << "\n";
    WriteContent(out, pad + "  ", clip);
    WriteModifier(out, pad + "  ", clip);
    for (const auto& child : clip.GetChildren()) {
        // This line appears only when the link upwards does not match the link downwards. The
        // child is written below it all the same.
        if (child->GetParent().get() != &clip)
            out << pad << "  (the next child names another parent)\n";
        WriteClip(out, pad + "  ", *child, scene);
    }
}

std::string Describe(const Scene& scene)
{
    std::ostringstream out;
    // The two top clips are taken in a fixed order, and one the scene lacks is skipped.
    for (const auto& top : {scene.FindClip("_root"), scene.FindClip("_library")})
        if (top)
            WriteClip(out, "", *top, scene);
    // Graphs are compared by their number alone.
    out << "graphs " << scene.GetGraphs().size() << "\n";
    return out.str();
}

// Returns the bytes unchanged, as binary mode translates no line ends. A file that cannot be
// opened gives an empty string, which Check relies on to notice an absent description.
std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class SceneDumpTest : public ContentTest
{
protected:
    void SetUp() override
    {
        ContentTest::SetUp();
        // The replacement manager must be in place before the group is loaded, and the system has
        // to point to the same object, so that fonts go through the override above.
        manager_ = std::make_shared<BareFontResources>();
        system_.m_resourceManager = manager_;
        // Mounting the scenes folder lets Check load a scene by its bare file name. If it fails,
        // the test body is not run.
        ASSERT_TRUE(PakMount(std::string(NIMBO_FIXTURES_DIR) + "/scenes", nullptr, false));
        // The image and font ids are declared before the group is loaded.
        Manifest("<Image id=\"IMAGE_A\" path=\"a.png\"/>\n<Font id=\"FONT_DEFAULT\" path=\"f.txt\"/>");
        manager_->LoadGroup("G");
    }

    // The scene as built, against the description kept beside its file.
    void Check(const std::string& name)
    {
        auto scene = Scene::Create();
        ASSERT_TRUE(scene->Load(name + ".xml")) << scene->GetLoadMessage();
        const std::string built = Describe(*scene);
        const std::string expectedPath = std::string(NIMBO_FIXTURES_DIR) + "/scenes/" + name + ".txt";
        // Only the presence of the variable counts, so even an empty value selects writing. The
        // old description is overwritten and nothing is compared in that run.
        if (std::getenv("NIMBO_WRITE_SCENE_DUMPS")) {
            std::ofstream(expectedPath, std::ios::binary) << built;
            return;
        }
        const std::string expected = ReadWhole(expectedPath);
        // An absent or empty description fails here with its path, rather than as a difference on
        // the first line.
        ASSERT_FALSE(expected.empty()) << expectedPath;
        if (built == expected)
            return;
        // The first line that differs, and the whole description beside the build for a diff.
        std::istringstream a(built), b(expected);
        std::string lineA, lineB;
        int line = 1;
        // Both texts advance together and stop at the first mismatch. With three equal lines
        // before it, the counter has gone from 1 to 4, the number of the differing line.
        while (std::getline(a, lineA) && std::getline(b, lineB) && lineA == lineB)
            ++line;
        // The build goes to the binary directory, so a failing run leaves the kept description
        // untouched.
        const std::string builtPath = std::string(NIMBO_BINARY_DIR) + "/" + name + ".built.txt";
        std::ofstream(builtPath, std::ios::binary) << built;
        ADD_FAILURE() << name << " differs at line " << line << ":\n  built:    " << lineA << "\n  expected: " << lineB
                      << "\n(whole description in " << builtPath << ")";
    }
};

TEST_F(SceneDumpTest, EveryElementIsBuiltAsItsDescriptionSays)
{
    // The name stands for a pair of files in the scenes folder: built.xml is loaded and built.txt
    // holds its description.
    Check("built");
}

TEST_F(SceneDumpTest, FloorsOfRoomsAreBuiltAsTheirDescriptionSays)
{
    Check("rooms");
}

} // namespace
