#include "engine/content/Clip.h"
#include "engine/content/Scene.h"
#include "engine/content/TimeAnimation.h"
#include "engine/core/XMLParser.h"
#include "tests/engine/core/PakTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using namespace Nimbo;

namespace {

class TimeAnimationReaderTest : public NimboTest::MountedFolderTest
{
protected:
    // Opens the text and reads tokens up to the first "Timelines" start; the parser then stands inside it.
    bool OpenAtTimelines(const std::string& body)
    {
        reader = std::make_unique<XMLParser>();
        if (!parser().OpenFile(Put("anim.xml", "<Animation>" + body + "</Animation>").c_str()))
            return false;
        while (parser().NextToken(token))
            if (token.GetKind() == XMLToken::kStart && token.NameIs("Timelines"))
                return true;
        return false;
    }

    // The reader holds its file open, so it goes before the file layer shuts down.
    void TearDown() override
    {
        reader.reset();
        MountedFolderTest::TearDown();
    }
    XMLParser& parser() { return *reader; }

    // The keys of the one timeline of the "Timelines" the parser stands at, read into an animation (the copies
    // share their values with the keys read); none when it held other than one timeline.
    TTimeline::Keys ReadOneTimeline()
    {
        auto clip = Clip::CreateDetached("anim");
        auto animation = std::make_shared<TTimeAnimation>();
        clip->SetContentRef(animation);
        ReadTimelines(parser(), token, *clip);
        const auto& timelines = animation->GetTimelines();
        return timelines.size() == 1 ? timelines[0].keys : TTimeline::Keys();
    }

    std::unique_ptr<XMLParser> reader;
    XMLToken token;
};

TEST_F(TimeAnimationReaderTest, KeyFramesAndNamedFramesTakeTheirValuesAndDefaults)
{
    ASSERT_TRUE(OpenAtTimelines(R"(<Timelines Id="unused"><Timeline Id="box">
        <KeyFrame><Time value="4"/><Interpolation value="2"/><Rotation value="1.5"/><Show/><State value="3"/>
          <TextColor value="0x80FF0010"/><Text value="TITLE"/><File value="sounds/bell.ogg"/><Volume/>
          <Position x="12px" y="-3"/><Pivot x="1"/><Scale x="2" y="0.5"/><Opacity/><ImagePath value="img"/></KeyFrame>
        <group><KeyFrame><Time value="0xZZ"/><State value="4"/><Show value="0"/></KeyFrame></group>
      </Timeline>
      <NamedFrames><NamedFrame Name="loop" Time="3" Command="gotoandplay" CommandParams="intro" delay="30"
          random_delay="1"/><NamedFrame Name="odd" Command="Stop" delay="abc" random_delay="maybe"/></NamedFrames>
    </Timelines><after/>)"));
    auto clip = Clip::CreateDetached("anim");
    auto animation = std::make_shared<TTimeAnimation>();
    clip->SetContentRef(animation);
    ASSERT_TRUE(ReadTimelines(parser(), token, *clip));

    ASSERT_EQ(1u, animation->GetTimelines().size());
    const TTimeline& timeline = animation->GetTimelines()[0];
    EXPECT_EQ("box", timeline.id);
    ASSERT_EQ(2u, timeline.keys.size());
    const TKeyframeAttributes& a = timeline.keys[0];
    EXPECT_EQ(4, a.time);
    EXPECT_EQ(2, a.interpolation);
    EXPECT_FLOAT_EQ(1.5f, *a.Rotation());
    EXPECT_TRUE(*a.Show());
    EXPECT_FALSE(a.State()); // 3 leaves the sound alone
    EXPECT_EQ(0x80FF0010u, a.TextColor()->ToArgb());
    EXPECT_EQ("TITLE", *a.Text());
    EXPECT_EQ("sounds/bell.ogg", *a.File());
    EXPECT_FLOAT_EQ(0.0f, *a.Volume());
    EXPECT_FLOAT_EQ(12.0f, a.Position()->x);
    EXPECT_FLOAT_EQ(-3.0f, a.Position()->y);
    EXPECT_FLOAT_EQ(0.0f, a.Pivot()->y);
    EXPECT_FLOAT_EQ(0.5f, a.Scale()->y);
    EXPECT_FLOAT_EQ(1.0f, *a.Opacity());
    EXPECT_EQ("img", *a.ImagePath());
    // Appliers in their order: position and pivot, rotation, scale, image, opacity, text, colour, sound, show.
    EXPECT_EQ(9u, a.appliers.size());
    const TKeyframeAttributes& b = timeline.keys[1]; // found inside another element
    EXPECT_EQ(-1, b.time);
    EXPECT_FALSE(*b.State());
    EXPECT_FALSE(*b.Show());
    EXPECT_FALSE(b.Rotation());
    EXPECT_EQ(0, b.interpolation);
    EXPECT_EQ(2u, b.appliers.size());

    EXPECT_EQ(3, animation->GetNamedFrameTime("loop", 0));
    EXPECT_EQ(-1, animation->GetNamedFrameTime("odd", 0));
    ASSERT_TRUE(parser().NextToken(token)); // the reader stopped at the end of "Timelines"
    EXPECT_TRUE(token.NameIs("after"));
}

TEST_F(TimeAnimationReaderTest, NamedFrameCommandsAreMatchedExactly)
{
    ASSERT_TRUE(OpenAtTimelines(R"(<Timelines><NamedFrames>
        <NamedFrame Name="go" Time="8" Command="gotoandstop" CommandParams="end"/>
        <NamedFrame Name="end" Time="20" Command="Stop"/></NamedFrames></Timelines>)"));
    auto clip = Clip::CreateDetached("anim");
    auto animation = std::make_shared<TTimeAnimation>();
    clip->SetContentRef(animation);
    ReadTimelines(parser(), token, *clip);
    animation->GotoNamedFrame("go");
    EXPECT_EQ(20, animation->GetFrame());
    EXPECT_FALSE(animation->IsPlaying()); // stopped by "gotoandstop"; "Stop" itself is no command
    animation->Play();
    animation->GotoNamedFrame("end");
    EXPECT_TRUE(animation->IsPlaying());
}

// A named frame's attribute names are matched as every attribute name is: without regard to case.
TEST_F(TimeAnimationReaderTest, NamedFrameAttributeNamesIgnoreCase)
{
    ASSERT_TRUE(OpenAtTimelines(R"(<Timelines><NamedFrames>
        <NamedFrame NAME="go" time="8" commandparams="end" COMMAND="gotoandstop"/>
        <NamedFrame nAmE="end" TIME="20"/>
        <NamedFrame Name="tick" Time="0" DELAY="3" Random_Delay="0"/></NamedFrames></Timelines>)"));
    auto clip = Clip::CreateDetached("anim");
    auto animation = std::make_shared<TTimeAnimation>();
    clip->SetContentRef(animation);
    ReadTimelines(parser(), token, *clip);
    EXPECT_EQ(8, animation->GetNamedFrameTime("go", 0));
    EXPECT_EQ(20, animation->GetNamedFrameTime("end", 0));
    int ticks = 0;
    animation->SetFrameCallback("tick", [&ticks] { ++ticks; });
    animation->AdvanceFrames(8); // runs at frame 0, then 3 steps later: a frame of its own delay
    EXPECT_EQ(3, ticks);
    animation->GotoNamedFrame("go");
    EXPECT_EQ(20, animation->GetFrame());
    EXPECT_FALSE(animation->IsPlaying());
}

// A key frame's attribute names are matched without regard to case too; a point takes each of "x" and "y" on its
// own, and names that only start with them are other attributes.
TEST_F(TimeAnimationReaderTest, KeyFramePointsFindTheirCoordinatesInAnyCase)
{
    ASSERT_TRUE(OpenAtTimelines(R"(<Timelines><Timeline Id="box">
        <KeyFrame><Position Y="7" X="-2.5"/><Scale x="" y="3"/><Pivot xx="9" yy="9" X="4"/><OPACITY VALUE="0.25"/>
          </KeyFrame></Timeline></Timelines>)"));
    const TTimeline::Keys keys = ReadOneTimeline();
    ASSERT_EQ(1u, keys.size());
    const TKeyframeAttributes& key = keys[0];
    EXPECT_EQ(-2.5f, key.Position()->x);
    EXPECT_EQ(7.0f, key.Position()->y);
    EXPECT_EQ(0.0f, key.Scale()->x); // empty
    EXPECT_EQ(3.0f, key.Scale()->y);
    EXPECT_EQ(4.0f, key.Pivot()->x);
    EXPECT_EQ(0.0f, key.Pivot()->y);
    EXPECT_FALSE(key.Opacity()); // child names are matched exactly
}

// Frame numbers as they are written: plain digits, and the rest as the integer reader takes it (a hex form, blanks
// and a sign in front, a number cut short by other text; too large or a broken hex form keeps the default).
TEST_F(TimeAnimationReaderTest, KeyFrameTimesReadEveryFormOfNumber)
{
    const struct
    {
        const char* text;
        int time;
    } cases[] = {{"7", 7},
                 {"007", 7},
                 {"123456789", 123456789},
                 {"1234567890", 1234567890},
                 {"2147483647", 2147483647},
                 {"2147483648", -1},
                 {"99999999999", -1},
                 {"-5", -5},
                 {" 12", 12},
                 {"12abc", 12},
                 {"0x10", 16},
                 {"0xZZ", -1},
                 {"abc", 0},
                 {"", -1}};
    std::string body = "<Timelines><Timeline Id=\"box\">";
    for (const auto& c : cases)
        body += std::string("<KeyFrame><Time value=\"") + c.text + "\"/></KeyFrame>";
    ASSERT_TRUE(OpenAtTimelines(body + "</Timeline></Timelines>"));
    const TTimeline::Keys keys = ReadOneTimeline();
    ASSERT_EQ(std::size(cases), keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(cases[i].time, keys[i].time) << '"' << cases[i].text << '"';
}

// Keys with values and keys without them, in timelines of several lengths: each key holds what was read for it, and
// a copy of a key shares its texts alone.
TEST_F(TimeAnimationReaderTest, ManyKeysEachHoldTheirOwnValues)
{
    std::vector<std::string> keys;
    for (int i = 0; i < 40; ++i) {
        const std::string n = std::to_string(i);
        keys.push_back("<KeyFrame><Time value=\"" + n + "\"/>" +
                       (i % 3 == 2 ? "" : "<Position x=\"" + n + "\" y=\"1\"/><Text value=\"t" + n + "\"/>") +
                       "</KeyFrame>");
    }
    for (int count : {1, 5, 16, 17, 40}) {
        SCOPED_TRACE(count);
        // 1, 4, 11, 12 and 27 of them hold values.
        std::string body;
        for (int i = 0; i < count; ++i)
            body += keys[static_cast<std::size_t>(i)];
        ASSERT_TRUE(OpenAtTimelines("<Timelines><Timeline Id=\"box\">" + body + "</Timeline></Timelines>"));
        const TTimeline::Keys read = ReadOneTimeline();
        ASSERT_EQ(static_cast<std::size_t>(count), read.size());
        for (int i = 0; i < count; ++i) {
            const TKeyframeAttributes& key = read[static_cast<std::size_t>(i)];
            EXPECT_EQ(i, key.time);
            if (i % 3 == 2) {
                EXPECT_FALSE(key.Position());
                EXPECT_FALSE(key.Text());
                continue;
            }
            ASSERT_TRUE(key.Position() && key.Text());
            EXPECT_EQ(static_cast<float>(i), key.Position()->x);
            EXPECT_EQ("t" + std::to_string(i), *key.Text());
        }
        TKeyframeAttributes copy = read[0];
        EXPECT_EQ(read[0].Text(), copy.Text());
        EXPECT_EQ(read[0].Position()->x, copy.Position()->x);
        copy.SetPosition(NimboVector2(-1.0f, -1.0f));
        copy.SetText("changed");
        EXPECT_EQ(0.0f, read[0].Position()->x);
        EXPECT_EQ("t0", *read[0].Text());
    }
}

// Names are matched whole: element names exactly, attribute names without regard to the case of their letters
// (a byte that is no letter only matches itself, though it differs from another in the letters' case bit alone),
// or exactly in a token that minds case.
TEST_F(TimeAnimationReaderTest, NamesMatchWholeAndAttributeNamesOnlyInTheCaseOfLetters)
{
    const struct
    {
        const char* keyFrame; // the body of one key frame
        bool ignoreCase;
        int time; // the key's time
    } cases[] = {
        {R"(<Time value="3"/>)", true, 3},
        {R"(<Time VaLuE="3"/>)", true, 3},
        {R"(<Time VaLuE="3"/>)", false, -1},
        {R"(<Time valu="3"/>)", true, -1},
        {R"(<Time values="3"/>)", true, -1},
        {R"(<Tim value="3"/>)", true, -1},
        {R"(<Times value="3"/>)", true, -1},
        {R"(<time value="3"/>)", true, -1},
        {R"(<KeyFrames/><Time value="3"/>)", true, 3},
        {R"(<Time value="3"/><KeyFram/><Time value="4"/>)", true, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.keyFrame) + (c.ignoreCase ? "" : " minding case"));
        ASSERT_TRUE(OpenAtTimelines(std::string("<Timelines><Timeline Id=\"box\"><KeyFrame>") + c.keyFrame +
                                    "</KeyFrame></Timeline><NamedFrames><NamedFrame NAME=\"n\" tImE=\"5\"/>"
                                    "</NamedFrames></Timelines>"));
        XMLToken minding(c.ignoreCase);
        auto clip = Clip::CreateDetached("anim");
        auto animation = std::make_shared<TTimeAnimation>();
        clip->SetContentRef(animation);
        ASSERT_TRUE(ReadTimelines(parser(), token, *clip, minding));
        ASSERT_EQ(1u, animation->GetTimelines().size());
        ASSERT_EQ(1u, animation->GetTimelines()[0].keys.size());
        EXPECT_EQ(c.time, animation->GetTimelines()[0].keys[0].time);
        EXPECT_EQ(c.ignoreCase ? 5 : -1, animation->GetNamedFrameTime("n", 0)); // named "NAME" at "tImE" 5
    }

    // "random_delay" and a name that differs from it in the case bit of its "_" alone.
    const struct
    {
        const char* name;
        bool random;
    } delays[] = {{"random_delay", true}, {"RANDOM_DELAY", true}, {"random\177delay", false}, {"random_dela", false}};
    for (const auto& d : delays) {
        SCOPED_TRACE(d.name);
        ASSERT_TRUE(
            OpenAtTimelines(std::string("<Timelines><NamedFrames><NamedFrame Name=\"n\" Time=\"0\" delay=\"10\" ") +
                            d.name + "=\"1\"/></NamedFrames></Timelines>"));
        auto clip = Clip::CreateDetached("anim");
        auto animation = std::make_shared<TTimeAnimation>();
        clip->SetContentRef(animation);
        ReadTimelines(parser(), token, *clip);
        // A plain delay of 10 runs the frame every 10 steps; a random one draws each wait from 5 to 14 steps.
        std::srand(1);
        std::vector<int> runs;
        int step = 0;
        animation->SetFrameCallback("n", [&] { runs.push_back(step); });
        for (; step < 200; ++step)
            animation->AdvanceFrames(1);
        ASSERT_GE(runs.size(), 10u);
        bool everyTen = true;
        for (std::size_t k = 1; k < runs.size(); ++k)
            everyTen = everyTen && runs[k] - runs[k - 1] == 10;
        EXPECT_EQ(!d.random, everyTen);
    }
}

TEST_F(TimeAnimationReaderTest, TimelineWithoutIdFailsAndOtherClipsDropWhatIsRead)
{
    for (const char* timeline : {"<Timeline/>", "<Timeline Id=''/>"}) {
        ASSERT_TRUE(OpenAtTimelines(std::string("<Timelines>") + timeline + "</Timelines>"));
        auto clip = Clip::CreateDetached("anim");
        try {
            ReadTimelines(parser(), token, *clip);
            ADD_FAILURE() << timeline;
        } catch (const Scene::xSceneException& error) {
            EXPECT_STREQ("Brak atrybutu 'Id' w sekcji 'Timeline'", error.what());
        }
    }

    ASSERT_TRUE(OpenAtTimelines(R"(<Timelines><Timeline Id="a"><KeyFrame><Time value="1"/></KeyFrame></Timeline>
        <NamedFrames><NamedFrame Name="x"/></NamedFrames></Timelines><after/>)"));
    auto plain = Clip::CreateDetached("plain");
    EXPECT_TRUE(ReadTimelines(parser(), token, *plain));
    ASSERT_TRUE(parser().NextToken(token));
    EXPECT_TRUE(token.NameIs("after"));
    EXPECT_FALSE(ReadTimelines(parser(), token, *plain));

    // An animation of a kind made from the animation takes what is read as well.
    struct DerivedAnimation : TTimeAnimation
    {
    };
    ASSERT_TRUE(OpenAtTimelines(R"(<Timelines><Timeline Id="a"><KeyFrame><Time value="1"/></KeyFrame></Timeline>
        <NamedFrames><NamedFrame Name="x" Time="4"/></NamedFrames></Timelines>)"));
    auto derivedClip = Clip::CreateDetached("derived");
    auto derived = std::make_shared<DerivedAnimation>();
    derivedClip->SetContentRef(derived);
    EXPECT_TRUE(ReadTimelines(parser(), token, *derivedClip));
    EXPECT_EQ(1u, derived->GetTimelines().size());
    EXPECT_EQ(4, derived->GetNamedFrameTime("x", 0));
}

} // namespace

namespace {

TEST_F(TimeAnimationReaderTest, SceneAnimationsAreReadJumpedToAndUpdatedWithTheScene)
{
    Put("anim_scene.xml", R"(<scene><root>
        <Animation name="Intro" jumpto="idle">
          <clip name="PIVOT_Ball"><clip name="Ball"/></clip>
          <Timelines><Timeline Id="Ball">
              <KeyFrame><Time value="0"/><Position x="0" y="0"/></KeyFrame>
              <KeyFrame><Time value="60"/><Position x="120" y="30"/></KeyFrame></Timeline>
            <NamedFrames><NamedFrame Name="idle" Time="30" Command="play"/></NamedFrames></Timelines>
        </Animation></root></scene>)");
    auto scene = Scene::Create();
    ASSERT_TRUE(scene->Load("anim_scene.xml"));
    auto clip = scene->FindClip("_root.Intro");
    ASSERT_TRUE(clip);
    auto animation = std::dynamic_pointer_cast<TTimeAnimation>(clip->GetContent());
    ASSERT_TRUE(animation);
    EXPECT_EQ(clip, animation->GetClip());
    EXPECT_EQ(30, animation->GetFrame()); // jumped to "idle" while reading
    auto pivot = scene->FindClip("_root.Intro.PIVOT_Ball");
    EXPECT_FLOAT_EQ(120.0f * 30.0f / 59.0f, pivot->GetPosition().x);
    for (int k = 0; k < 30; ++k) // the last step applies frame 59, where t reaches 1
        scene->Update(TTimeAnimation::kFrameStep);
    EXPECT_EQ(60, animation->GetFrame());
    EXPECT_FLOAT_EQ(120.0f, pivot->GetPosition().x);
    EXPECT_FLOAT_EQ(30.0f, pivot->GetPosition().y);

    Put("no_id.xml", R"(<scene><root><Animation name="A"><Timelines><Timeline/></Timelines></Animation>
        </root></scene>)");
    EXPECT_FALSE(Scene::Create()->Load("no_id.xml"));
}

} // namespace
