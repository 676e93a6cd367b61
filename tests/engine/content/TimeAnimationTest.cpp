#include "engine/content/TimeAnimation.h"

#include "engine/content/Clip.h"
#include "engine/content/KeyframeTargets.h"
#include "engine/content/SoundXAudio.h"
#include "tests/engine/content/SoundClipTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace Nimbo;

namespace {

constexpr float kStep = TTimeAnimation::kFrameStep;

// An image content as the animation sees it: a cel size and the paths it was asked to load.
class FakeImage : public TUpdatable, public IKeyframeImageTarget
{
public:
    FakeImage(float width, float height) : celWidth(width), celHeight(height) {}
    std::shared_ptr<TClipContent> Clone() const override { return std::make_shared<FakeImage>(*this); }
    void SetImagePath(const std::string& path) override { paths.push_back(path); }
    float GetCelWidth() const override { return celWidth; }
    float GetCelHeight() const override { return celHeight; }

    float celWidth, celHeight;
    std::vector<std::string> paths;
};

class FakeText : public TRenderable, public IKeyframeTextTarget
{
public:
    std::shared_ptr<TClipContent> Clone() const override { return std::make_shared<FakeText>(*this); }
    void SetText(const std::string& key) override { shown.push_back("key " + key); }
    void SetTextW(const std::wstring& text) override
    {
        shown.push_back("literal " + std::string(text.begin(), text.end()));
    }
    std::vector<std::string> shown;
};

TKeyframeAttributes Key(int time, int mode, const std::function<void(TKeyframeAttributes&)>& fill = {})
{
    TKeyframeAttributes key;
    key.time = time;
    key.interpolation = mode;
    if (fill)
        fill(key);
    return key;
}

std::function<void(TKeyframeAttributes&)> Rotation(float value)
{
    return [value](TKeyframeAttributes& key) { key.SetRotation(value); };
}

TNamedFrame Named(const std::string& name, int time, TNamedFrame::ECommand command = TNamedFrame::kNone,
                  const std::string& parameters = "", int delay = 0)
{
    TNamedFrame frame;
    frame.name = name;
    frame.time = time;
    frame.command = command;
    frame.parameters = parameters;
    frame.delay = delay;
    return frame;
}

// An animation clip with one "PIVOT_" + id clip holding the id clip for each timeline it is given.
struct Rig
{
    explicit Rig(const std::vector<std::string>& ids = {"box"}, std::shared_ptr<TClipContent> targetContent = nullptr)
    {
        clip->SetContentRef(animation);
        animation->SetClip(clip);
        for (const std::string& id : ids) {
            auto pivot = clip->CreateChild(nullptr, "PIVOT_" + id);
            pivot->CreateChild(targetContent, id);
        }
    }
    std::shared_ptr<Clip> Pivot(const std::string& id = "box") const { return clip->FindChild("PIVOT_" + id); }
    std::shared_ptr<Clip> Target(const std::string& id = "box") const { return Pivot(id)->FindChild(id); }
    void Add(const std::string& id, std::vector<TKeyframeAttributes> keys)
    {
        TTimeline timeline;
        timeline.id = id;
        timeline.keys.assign(keys.begin(), keys.end());
        animation->AddTimeline(std::move(timeline));
    }
    float Rotation() const { return Pivot()->GetRotation(); }

    std::shared_ptr<Clip> clip = Clip::CreateDetached("anim");
    std::shared_ptr<TTimeAnimation> animation = std::make_shared<TTimeAnimation>();
};

TEST(KeyframeMathTest, FractionsAndInterpolationModes)
{
    EXPECT_FLOAT_EQ(1.0f / 3.0f, KeyframeFraction(3, 0, 10));
    EXPECT_FLOAT_EQ(1.0f, KeyframeFraction(9, 0, 10));
    EXPECT_FLOAT_EQ(0.0f, KeyframeFraction(0, 0, 1));    // keys one frame apart
    EXPECT_FLOAT_EQ(0.0f, KeyframeFraction(10, 10, 10)); // the last key

    struct Case
    {
        float p0, p1, p2, p3, t;
        int curMode, nextMode;
        float expected;
    };
    const float t = 5.0f / 9.0f;
    for (const Case& c :
         std::vector<Case>{{0, 0, 9, 9, 1.0f / 3.0f, 0, 0, 3.0f},       // linear
                           {0, 0, 9, 9, 1.0f / 3.0f, 1, 0, 0.0f},       // hold on cur
                           {0, 0, 9, 9, 0.9f, 0, 1, 0.0f},              // hold on next
                           {0, 0, 9, 9, 1.0f / 3.0f, 2, 2, 2.6666667f}, // two keys: outer points are the keys, eases in
                           {0, 10, 30, 30, t, 2, 2, 21.934156f},        // all four points
                           {0, 10, 30, 30, t, 0, 2, 22.482853f},        // prev mirrored: 2 x 10 - 30
                           {0, 10, 30, 30, t, 2, 0, 20.562414f},        // next2 mirrored: 2 x 30 - 10
                           {0, 10, 30, 30, 0.0f, 2, 2, 10.0f},
                           {0, 10, 30, 30, 1.0f, 2, 2, 30.0f},
                           {0, 0, 9, 9, 0.5f, 7, 0, 4.5f}}) { // unknown modes act as linear
        EXPECT_NEAR(c.expected, InterpolateScalar(c.p0, c.p1, c.p2, c.p3, c.t, c.curMode, c.nextMode), 1e-4f)
            << c.p1 << ".." << c.p2 << " t " << c.t << " modes " << c.curMode << "," << c.nextMode;
    }
    const NimboVector2 point = InterpolatePoint({0, 0}, {0, 10}, {9, 20}, {9, 20}, 1.0f / 3.0f, 0, 0);
    EXPECT_FLOAT_EQ(3.0f, point.x);
    EXPECT_FLOAT_EQ(13.333333f, point.y);
}

TEST(KeyframeTest, CopiesShareTheirTextsUntilOneIsSet)
{
    TKeyframeAttributes key = Key(4, 0, [](TKeyframeAttributes& k) {
        k.SetOpacity(0.5f);
        k.SetText("HELLO");
    });
    EXPECT_EQ(key.present, TKeyframeAttributes::kOpacity | TKeyframeAttributes::kText);
    EXPECT_FALSE(key.Position());
    EXPECT_FALSE(key.File()); // a text of another kind is absent though the key holds texts

    TKeyframeAttributes copy = key;
    EXPECT_EQ(copy.values.texts, key.values.texts);
    copy.SetOpacity(0.25f);
    copy.SetFile("bell.ogg");
    EXPECT_FLOAT_EQ(*key.Opacity(), 0.5f);
    EXPECT_FALSE(key.File());
    EXPECT_FLOAT_EQ(*copy.Opacity(), 0.25f);
    EXPECT_EQ(*copy.Text(), "HELLO");
    EXPECT_EQ(*copy.File(), "bell.ogg");
}

TEST(TimeAnimationTest, StepsWholeFramesCarriesTheRestAndDropsStepsBeyondTheCap)
{
    Rig rig;
    rig.animation->Update(0.04f);
    EXPECT_EQ(2, rig.animation->GetFrame());
    rig.animation->Update(0.01f); // 0.0067 carried + 0.01 is still short of a step
    EXPECT_EQ(2, rig.animation->GetFrame());
    rig.animation->Update(0.001f);
    EXPECT_EQ(3, rig.animation->GetFrame());
    rig.animation->Update(2.5f);
    EXPECT_EQ(3 + 61, rig.animation->GetFrame());
    rig.animation->Update(kStep * 0.9f); // the surplus of 2.5 s was dropped, not carried
    EXPECT_EQ(64, rig.animation->GetFrame());
    rig.animation->Update(std::nanf(""));
    rig.animation->Update(kStep);
    EXPECT_EQ(65, rig.animation->GetFrame());
    // The last frame an int holds is as far as it goes: the animation stops there.
    rig.animation->SetFrame(std::numeric_limits<int>::max() - 1);
    rig.animation->Update(kStep * 3.5f);
    EXPECT_EQ(std::numeric_limits<int>::max(), rig.animation->GetFrame());
    EXPECT_FALSE(rig.animation->IsPlaying());
}

TEST(TimeAnimationTest, LinearKeysGiveTheWorkedValuesAndNothingAfterTheLastKey)
{
    Rig rig;
    rig.Add("box", {Key(0, 0, Rotation(0)), Key(10, 0, Rotation(9))});
    for (int frame : {3, 9, 10}) {
        rig.animation->SetFrame(frame);
        EXPECT_FLOAT_EQ(frame == 3 ? 3.0f : 9.0f, rig.Rotation()) << frame;
    }
    rig.Pivot()->SetRotation(100);
    rig.animation->SetFrame(11);
    EXPECT_FLOAT_EQ(100.0f, rig.Rotation());

    Rig close;
    close.Add("box", {Key(0, 0, Rotation(4)), Key(1, 0, Rotation(8))});
    close.animation->SetFrame(0);
    EXPECT_FLOAT_EQ(4.0f, close.Rotation());
}

TEST(TimeAnimationTest, CatchUpStepsApplyOnlyExactKeysAndTheLastStep)
{
    auto image = std::make_shared<FakeImage>(0, 0);
    Rig rig({"box"}, image);
    auto path = [](const char* p) {
        return [p](TKeyframeAttributes& key) {
            key.SetImagePath(p);
            key.SetRotation(key.time * 2.0f);
        };
    };
    rig.Add("box", {Key(0, 0, path("a")), Key(2, 0, path("b")), Key(20, 0, path("c"))});
    rig.animation->Update(5 * kStep); // frames 0..4: 0 and 2 are keys, 4 is the last step
    EXPECT_EQ(5, rig.animation->GetFrame());
    EXPECT_EQ((std::vector<std::string>{"a", "b", "b"}), image->paths);
    EXPECT_FLOAT_EQ(4.0f + (40.0f - 4.0f) * 2.0f / 17.0f, rig.Rotation());

    image->paths.clear();
    rig.animation->AdvanceFrames(3); // every step skips unless on a key
    EXPECT_TRUE(image->paths.empty());
}

TEST(TimeAnimationTest, PositionAndPivotPlaceTheImageCornerAtTheKey)
{
    auto image = std::make_shared<FakeImage>(40, 20);
    Rig rig({"box"}, image);
    rig.Add("box", {Key(0, 0, [](TKeyframeAttributes& key) {
                key.SetPosition(NimboVector2(100, 50));
                key.SetPivot(NimboVector2(10, 5));
            })});
    rig.animation->SetFrame(0);
    EXPECT_FLOAT_EQ(110.0f, rig.Pivot()->GetPosition().x);
    EXPECT_FLOAT_EQ(55.0f, rig.Pivot()->GetPosition().y);
    EXPECT_FLOAT_EQ(10.0f, rig.Target()->GetPosition().x); // half the cel minus the pivot
    EXPECT_FLOAT_EQ(5.0f, rig.Target()->GetPosition().y);

    // Without a pivot the target stays where it is and the pivot clip carries the rest.
    Rig plain;
    plain.Target()->SetPosition(3, 4);
    plain.Add("box",
              {Key(0, 0, [](TKeyframeAttributes& key) { key.SetPosition(NimboVector2(100, 50)); })});
    plain.animation->SetFrame(0);
    EXPECT_FLOAT_EQ(97.0f, plain.Pivot()->GetPosition().x);
    EXPECT_FLOAT_EQ(46.0f, plain.Pivot()->GetPosition().y);
    EXPECT_FLOAT_EQ(3.0f, plain.Target()->GetPosition().x);
}

TEST(TimeAnimationTest, ScaleOpacityColourShowTextAndImageFromTheirKeys)
{
    auto text = std::make_shared<FakeText>();
    Rig rig({"box"}, text);
    rig.Pivot()->SetColor(Color(10, 20, 30, 255));
    rig.Add("box", {Key(0, 0,
                        [](TKeyframeAttributes& key) {
                            key.SetScale(NimboVector2(1, 2));
                            key.SetOpacity(1.0f);
                            key.SetTextColor(Color(0, 100, 200, 255));
                            key.SetText("Hello");
                            key.SetShow(false);
                        }),
                    Key(10, 2, [](TKeyframeAttributes& key) {
                        key.SetScale(NimboVector2(3, 2));
                        key.SetOpacity(0.0f);
                        key.SetTextColor(Color(255, 100, 0, 0));
                        key.SetText("Bye");
                        key.SetShow(true);
                    })});
    rig.animation->SetFrame(5); // t = 5/9, eased: both keys Catmull-Rom, so the outer points are the keys
    const float eased = InterpolateScalar(0, 0, 1, 1, 5.0f / 9.0f, 0, 2);
    EXPECT_NEAR(1.0f + 2.0f * eased, rig.Pivot()->GetScale().x, 1e-5f);
    EXPECT_FLOAT_EQ(2.0f, rig.Pivot()->GetScale().y);
    const Color own = rig.Pivot()->GetOwnColor();
    EXPECT_EQ(255, own.r); // opacity makes the pivot's colour white
    EXPECT_EQ(static_cast<int>((1.0f - eased) * 255.0f), own.a);
    const Color colour = rig.Target()->GetOwnColor();
    EXPECT_EQ(static_cast<int>(255.0f * eased), colour.r);
    EXPECT_NEAR(100, colour.g, 1);          // eased between equal values, then truncated
    EXPECT_FALSE(rig.Pivot()->IsVisible()); // show and text come from cur, the key at 0
    EXPECT_EQ((std::vector<std::string>{"literal Hello"}), text->shown);
    rig.animation->SetFrame(10);
    EXPECT_TRUE(rig.Pivot()->IsVisible());
    EXPECT_EQ("literal Bye", text->shown.back());
}

TEST(TimeAnimationTest, SoundKeysPlayStopRetargetAndFade)
{
    SoundClipServices services;
    auto sound = std::make_shared<TSoundXAudio>("SND_DOOR");
    Rig rig({"box"}, sound);
    rig.Add("box", {Key(0, 0,
                        [](TKeyframeAttributes& key) {
                            key.SetVolume(0.0f);
                            key.SetState(true);
                        }),
                    Key(10, 0,
                        [](TKeyframeAttributes& key) {
                            key.SetVolume(0.9f);
                            key.SetFile("sounds/bell.ogg");
                        }),
                    Key(12, 0, [](TKeyframeAttributes& key) { key.SetState(false); })});
    auto& instances = services.sounds->instances;
    rig.animation->AdvanceFrames(1); // frame 0: played at volume 0
    EXPECT_TRUE(sound->IsPlaying());
    EXPECT_EQ((std::vector<std::string>{"volume 0.00", "play auto"}), instances[0]->calls);
    rig.animation->SetFrame(5); // between keys only the volume moves
    EXPECT_FLOAT_EQ(0.5f, instances[0]->volume);
    EXPECT_EQ(2u + 1u, instances[0]->calls.size());
    rig.animation->SetFrame(10); // the file key swaps the sound
    ASSERT_EQ(2u, instances.size());
    EXPECT_EQ("sounds/bell.ogg", sound->GetPath());
    EXPECT_FALSE(sound->IsPlaying());
    rig.animation->SetFrame(12);
    EXPECT_EQ("stop", instances[1]->calls.back());
}

TEST(TimeAnimationTest, BrokenTimelinesAreSkippedAndTheOthersStillApply)
{
    Rig rig({"box", "lonely"});
    rig.Pivot("lonely")->RemoveChildByName("lonely");
    rig.Add("empty", {});
    rig.Add("nowhere", {Key(0, 0, Rotation(1))});
    rig.Add("lonely", {Key(0, 0, Rotation(2))});
    rig.Add("box", {Key(0, 0, Rotation(3))});
    rig.animation->Update(3 * kStep);
    rig.animation->SetFrame(0);
    EXPECT_FLOAT_EQ(3.0f, rig.Rotation());
    EXPECT_FLOAT_EQ(0.0f, rig.Pivot("lonely")->GetRotation());
}

TEST(TimeAnimationTest, StopFrameStopsAfterApplyingItAndPlayResumesWithTheNextFrame)
{
    Rig rig;
    rig.Add("box", {Key(0, 0, Rotation(0)), Key(10, 0, Rotation(9))});
    rig.animation->AddNamedFrame(Named("halt", 5, TNamedFrame::kStop));
    rig.animation->AdvanceFrames(6);
    EXPECT_FALSE(rig.animation->IsPlaying());
    EXPECT_EQ(6, rig.animation->GetFrame());
    rig.animation->Update(10 * kStep);
    EXPECT_EQ(6, rig.animation->GetFrame());
    rig.animation->Play();
    rig.animation->Update(kStep);
    EXPECT_FLOAT_EQ(6.0f, rig.Rotation());
    EXPECT_EQ(7, rig.animation->GetFrame());
}

TEST(TimeAnimationTest, GotoLoopsAndDelayedFramesRepeat)
{
    Rig loop;
    loop.animation->AddNamedFrame(Named("loop", 0));
    loop.animation->AddNamedFrame(Named("back", 20, TNamedFrame::kGoto, "loop"));
    int loops = 0;
    ASSERT_TRUE(loop.animation->SetFrameCallback("loop", [&loops] { ++loops; }));
    std::vector<int> frames;
    for (int k = 0; k < 45; ++k) {
        frames.push_back(loop.animation->GetFrame());
        loop.animation->AdvanceFrames(1);
    }
    EXPECT_EQ(20, frames[20]);
    EXPECT_EQ(1, frames[21]); // frame 0 ran inside the goto; the next step is frame 1
    EXPECT_EQ(20, frames[40]);
    EXPECT_EQ(3, loops);

    Rig delayed;
    delayed.animation->AddNamedFrame(Named("again", 10, TNamedFrame::kNone, "", 30));
    int runs = 0;
    delayed.animation->SetFrameCallback("again", [&runs] { ++runs; });
    delayed.animation->AdvanceFrames(11);
    EXPECT_EQ(1, runs);
    EXPECT_EQ(11, delayed.animation->GetFrame());
    delayed.animation->AdvanceFrames(29);
    EXPECT_EQ(40, delayed.animation->GetFrame());
    delayed.animation->AdvanceFrames(1); // 30 steps after it ran
    EXPECT_EQ(2, runs);
    EXPECT_EQ(11, delayed.animation->GetFrame());
    delayed.animation->Stop(); // delays count down while stopped too, and the jump does not start playing
    delayed.animation->AdvanceFrames(30);
    EXPECT_EQ(3, runs);
    EXPECT_EQ(10, delayed.animation->GetFrame());

    std::srand(7);
    Rig random;
    TNamedFrame blink = Named("blink", 0, TNamedFrame::kNone, "", 10);
    blink.randomDelay = true;
    random.animation->AddNamedFrame(blink);
    std::vector<int> steps;
    int step = 0;
    random.animation->SetFrameCallback("blink", [&] { steps.push_back(step); });
    for (step = 0; step < 300; ++step)
        random.animation->AdvanceFrames(1);
    ASSERT_GT(steps.size(), 10u);
    for (size_t k = 1; k < steps.size(); ++k) {
        EXPECT_GE(steps[k] - steps[k - 1], 5);
        EXPECT_LE(steps[k] - steps[k - 1], 14);
    }

    // A random delay as long as an int holds: each run draws one, up to half again as long, and none wraps round.
    Rig longest;
    TNamedFrame rare = Named("rare", 0, TNamedFrame::kNone, "", std::numeric_limits<int>::max());
    rare.randomDelay = true;
    longest.animation->AddNamedFrame(rare);
    for (int run = 0; run < 64; ++run)
        longest.animation->GotoNamedFrameIndex("rare", 0);
    longest.animation->AdvanceFrames(3);
    EXPECT_EQ(3, longest.animation->GetFrame());
}

// A fast-forward of many frames ends where as many single steps end: the frame, whether it plays, the clips the
// keys drive, the callbacks run, and the delays still counting (seen in the seconds played after it). The rigs
// hold the stretches that are passed at once: quiet frames between keys, loops with and without keys, delays
// while playing and while stopped, random delays, and a frame that goes to itself at the last frame there is.
TEST(TimeAnimationTest, AFastForwardEndsWhereSingleStepsEnd)
{
    constexpr int kLast = std::numeric_limits<int>::max();
    const auto delayed = [](const std::string& name, int time, int delay, TNamedFrame::ECommand command,
                            const std::string& target = "", bool random = false) {
        TNamedFrame frame = Named(name, time, command, target, delay);
        frame.randomDelay = random;
        return frame;
    };
    struct Case
    {
        const char* name;
        std::function<void(Rig&)> build;
        int frames;
        // Single steps taken in its place when the count is too large to step through: a count that ends in the
        // same place of the animation's last cycle.
        int singleFrames = 0;
    };
    const Case cases[] = {
        {"keys, then a stop",
         [](Rig& rig) {
             rig.Add("box", {Key(0, 0, Rotation(0)), Key(50, 0, Rotation(5)), Key(120, 2, Rotation(2)),
                             Key(400, 2, Rotation(9))});
             rig.animation->AddNamedFrame(Named("halt", 300, TNamedFrame::kStop));
         },
         1000},
        {"a loop over keys",
         [](Rig& rig) {
             rig.Add("box", {Key(0, 0, Rotation(0)), Key(20, 1, Rotation(3)), Key(40, 0, Rotation(1))});
             rig.animation->AddNamedFrame(Named("loop", 0));
             rig.animation->AddNamedFrame(Named("back", 40, TNamedFrame::kGoto, "loop"));
         },
         5000},
        {"a loop past the keys",
         [](Rig& rig) {
             rig.Add("box", {Key(0, 0, Rotation(0)), Key(50, 0, Rotation(5))});
             rig.animation->AddNamedFrame(Named("b", 90));
             rig.animation->AddNamedFrame(Named("a", 100, TNamedFrame::kGoto, "b"));
         },
         30000},
        {"delays while playing",
         [&](Rig& rig) {
             rig.Add("box", {Key(10, 0, Rotation(1)), Key(12, 0, Rotation(2)), Key(500, 0, Rotation(3))});
             rig.animation->AddNamedFrame(delayed("blink", 10, 30, TNamedFrame::kNone));
             rig.animation->AddNamedFrame(delayed("other", 15, 7, TNamedFrame::kNone));
         },
         3000},
        {"random delays",
         [&](Rig& rig) {
             rig.Add("box", {Key(0, 0, Rotation(0)), Key(9, 0, Rotation(4))});
             rig.animation->AddNamedFrame(delayed("twitch", 5, 9, TNamedFrame::kNone, "", true));
         },
         2000},
        {"a delay that wakes a stopped animation",
         [&](Rig& rig) {
             rig.Add("box", {Key(0, 0, Rotation(0)), Key(3, 0, Rotation(6))});
             rig.animation->AddNamedFrame(delayed("wake", 0, 50, TNamedFrame::kPlay));
             rig.animation->AddNamedFrame(Named("sleep", 1, TNamedFrame::kStop));
         },
         20000},
        {"a delay that wakes it past the keys",
         [&](Rig& rig) {
             rig.Add("box", {Key(0, 0, Rotation(0)), Key(3, 0, Rotation(6))});
             rig.animation->AddNamedFrame(delayed("wake", 20, 50, TNamedFrame::kPlay));
             rig.animation->AddNamedFrame(Named("sleep", 21, TNamedFrame::kStop));
         },
         20000},
        {"a frame that goes to itself at the last frame",
         [](Rig& rig) {
             rig.Add("box", {Key(0, 0, Rotation(0)), Key(10, 0, Rotation(7))});
             rig.animation->AddNamedFrame(Named("finish", kLast, TNamedFrame::kGoto, "finish"));
             rig.animation->SetFrame(kLast - 5);
         },
         20000},
        // Frames 21 to 30 over and over: the largest count there is ends where 1007 steps end.
        {"a loop for the largest count there is",
         [](Rig& rig) {
             rig.Add("box", {Key(0, 0, Rotation(0)), Key(10, 0, Rotation(7))});
             rig.animation->AddNamedFrame(Named("spin", 20));
             rig.animation->AddNamedFrame(Named("spin back", 30, TNamedFrame::kGoto, "spin"));
         },
         kLast, 1007},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The state of a rig after its run: the animation, the clip its keys drive and the callbacks run.
        const auto run = [&c](bool single) {
            Rig rig;
            c.build(rig);
            std::vector<std::string> seen;
            for (const char* name :
                 {"halt", "loop", "back", "a", "b", "blink", "other", "twitch", "wake", "sleep", "finish"})
                rig.animation->SetFrameCallback(name, [&seen, &rig, name] {
                    seen.push_back(std::string(name) + "@" + std::to_string(rig.animation->GetFrame()));
                });
            std::srand(11);
            if (single)
                for (int i = 0; i < (c.singleFrames ? c.singleFrames : c.frames); ++i)
                    rig.animation->AdvanceFrames(1);
            else
                rig.animation->AdvanceFrames(c.frames);
            const auto state = [&rig] {
                return std::to_string(rig.animation->GetFrame()) + (rig.animation->IsPlaying() ? " playing " : " ") +
                       std::to_string(rig.Rotation());
            };
            std::string text = state();
            // Delays still counting show in what comes next.
            for (int i = 0; i < 120; ++i) {
                rig.animation->Update(kStep);
                text += " | " + state();
            }
            for (const std::string& call : seen)
                text += " " + call;
            return text;
        };
        EXPECT_EQ(run(false), run(true));
    }
}

TEST(TimeAnimationTest, NamedFrameLookupsAndGotos)
{
    Rig rig;
    rig.Add("box", {Key(0, 0, Rotation(0)), Key(100, 0, Rotation(100))});
    rig.animation->AddNamedFrame(Named("mark", 10));
    rig.animation->AddNamedFrame(Named("mark", 50));
    rig.animation->AddNamedFrame(Named("jump", 70, TNamedFrame::kGotoAndStop, "mark"));
    EXPECT_EQ(2, rig.animation->GetNamedFrameCount("mark"));
    EXPECT_EQ(-1, rig.animation->GetNamedFrameCount("none"));
    EXPECT_EQ(50, rig.animation->GetNamedFrameTime("mark", 1));
    EXPECT_EQ(-1, rig.animation->GetNamedFrameTime("mark", 2));
    EXPECT_EQ(-1, rig.animation->GetNamedFrameTime("none", 0));
    EXPECT_FALSE(rig.animation->SetFrameCallback("none", [] {}));
    EXPECT_EQ(-1, rig.animation->GotoNamedFrame("none"));

    rig.animation->SetFrame(20);
    EXPECT_EQ(1, rig.animation->GotoNamedFrame("mark"));
    EXPECT_EQ(50, rig.animation->GetFrame());
    EXPECT_FLOAT_EQ(100.0f * 50.0f / 99.0f, rig.Rotation()); // a goto applies the frame in full
    rig.animation->SetFrame(60);
    EXPECT_EQ(0, rig.animation->GotoNamedFrame("mark"));
    EXPECT_EQ(10, rig.animation->GetFrame());

    // A callback on a goto frame runs after the jump.
    int seen = -1;
    rig.animation->SetFrameCallback("jump", [&] { seen = rig.animation->GetFrame(); });
    rig.animation->GotoNamedFrame("jump");
    EXPECT_EQ(10, seen);
    EXPECT_FALSE(rig.animation->IsPlaying());
    rig.animation->SetFrameCallback("jump", nullptr);
    seen = -1;
    rig.animation->GotoNamedFrameIndex("jump", 0);
    EXPECT_EQ(-1, seen);
}

TEST(TimeAnimationTest, GotosThatChainInACircleStop)
{
    Rig rig;
    rig.animation->AddNamedFrame(Named("a", 5, TNamedFrame::kGoto, "b"));
    rig.animation->AddNamedFrame(Named("b", 7, TNamedFrame::kGoto, "a"));
    int runs = 0;
    rig.animation->SetFrameCallback("a", [&runs] { ++runs; });
    rig.animation->GotoNamedFrame("a");
    EXPECT_GT(runs, 0);
    EXPECT_LE(runs, TTimeAnimation::kMaxChainedRuns);
    rig.animation->SetFrame(0);
    rig.animation->AdvanceFrames(6); // reaching frame 5 by stepping is caught the same way
    EXPECT_EQ(6, rig.animation->GetFrame());
}

// A frame that goes to itself is there already: it runs once, not once for every goto the chain would allow.
TEST(TimeAnimationTest, AFrameThatGoesToItselfRunsOnce)
{
    Rig rig;
    rig.animation->AddNamedFrame(Named("loop", 5, TNamedFrame::kGotoAndPlay, "loop"));
    int runs = 0;
    rig.animation->SetFrameCallback("loop", [&runs] { ++runs; });
    rig.animation->Stop();
    EXPECT_EQ(0, rig.animation->GotoNamedFrame("loop"));
    EXPECT_EQ(1, runs);
    EXPECT_EQ(5, rig.animation->GetFrame());
    EXPECT_TRUE(rig.animation->IsPlaying());
}

TEST(TimeAnimationTest, JumpToNamedFrameOnAdding)
{
    Rig named;
    named.animation->SetJumpTo("start");
    named.animation->AddNamedFrame(Named("other", 40));
    named.animation->AddNamedFrame(Named("start", 30));
    EXPECT_EQ(30, named.animation->GetFrame());

    Rig nameless; // no jump-to name: a frame without name is jumped to
    nameless.animation->AddNamedFrame(Named("", 12));
    EXPECT_EQ(12, nameless.animation->GetFrame());

    // Every frame of the name counts, wherever among the names the new one is put: from frame 30 the next frame of
    // "start" after it is none, so the jump goes to its first, and from frame 20 to the one at 30.
    Rig among;
    among.animation->SetJumpTo("start");
    among.animation->AddNamedFrame(Named("a", 5));
    among.animation->AddNamedFrame(Named("z", 7));
    among.animation->AddNamedFrame(Named("start", 30));
    EXPECT_EQ(30, among.animation->GetFrame());
    among.animation->AddNamedFrame(Named("start", 10));
    EXPECT_EQ(30, among.animation->GetFrame());
    among.animation->SetFrame(20);
    among.animation->AddNamedFrame(Named("start", 60));
    EXPECT_EQ(30, among.animation->GetFrame());
}

TEST(TimeAnimationTest, PlayAndStopReachAnimationsInsidePivotClipsOnly)
{
    Rig rig({"inner"});
    auto inner = std::make_shared<TTimeAnimation>();
    rig.Target("inner")->SetContentRef(inner);
    // Names that only begin with some letters of "PIVOT_", or lack its underscore, are not pivot clips.
    std::vector<std::shared_ptr<TTimeAnimation>> others;
    for (const char* name : {"PIV", "PIVOTS"}) {
        others.push_back(std::make_shared<TTimeAnimation>());
        rig.clip->CreateChild(nullptr, name)->CreateChild(others.back(), "x");
    }

    rig.animation->Stop();
    EXPECT_FALSE(inner->IsPlaying());
    for (const auto& other : others)
        EXPECT_TRUE(other->IsPlaying());
    inner->AdvanceFrames(3);
    rig.animation->PlayFromStart();
    EXPECT_TRUE(inner->IsPlaying());
    EXPECT_EQ(0, inner->GetFrame());

    TTimeAnimation loose; // no clip: nothing happens
    loose.Stop();
    EXPECT_TRUE(loose.IsPlaying());
}

// The first timeline and named frame live inside the animation and move out when a second one comes: every count
// keeps the frames in name order and reading order within a name, also in a copy.
TEST(TimeAnimationTest, NamedFramesAndTimelinesKeepTheirOrderAtEveryCountAndInCopies)
{
    const std::vector<std::pair<std::string, int>> added = {{"m", 1}, {"b", 2}, {"m", 3}, {"a", 4}, {"b", 5}};
    for (std::size_t count = 0; count <= added.size(); ++count) {
        SCOPED_TRACE(count);
        Rig rig({"box", "bar"});
        for (std::size_t i = 0; i < count && i < 2; ++i)
            rig.Add(i == 0 ? "box" : "bar", {Key(0, 0, Rotation(0)), Key(10, 0, Rotation(10.0f * (i + 1)))});
        rig.animation->Stop();
        for (std::size_t i = 0; i < count; ++i)
            rig.animation->AddNamedFrame(Named(added[i].first, added[i].second));
        const auto copy = std::dynamic_pointer_cast<TTimeAnimation>(rig.animation->Clone());
        for (const TTimeAnimation* animation : {rig.animation.get(), copy.get()}) {
            ASSERT_EQ(std::min<std::size_t>(count, 2), animation->GetTimelines().size());
            for (std::size_t i = 0; i < animation->GetTimelines().size(); ++i)
                EXPECT_EQ(i == 0 ? "box" : "bar", animation->GetTimelines()[i].id);
            for (const char* name : {"a", "b", "m"}) {
                std::vector<int> expected;
                for (std::size_t i = 0; i < count; ++i)
                    if (added[i].first == name)
                        expected.push_back(added[i].second);
                std::vector<int> found;
                for (int k = 0; k < animation->GetNamedFrameCount(name); ++k)
                    found.push_back(animation->GetNamedFrameTime(name, k));
                EXPECT_EQ(expected, found) << name;
            }
        }
        if (count >= 2) {
            // The copy's own frames: a goto there moves the copy only.
            copy->GotoNamedFrameIndex("b", 0);
            EXPECT_EQ(2, copy->GetFrame());
            EXPECT_EQ(0, rig.animation->GetFrame());
        }
    }
}

TEST(TimeAnimationTest, ClonedClipsAnimateOnTheirOwn)
{
    Rig rig;
    rig.Add("box", {Key(0, 0, Rotation(0)), Key(10, 0, Rotation(9))});
    auto copy = rig.clip->Clone();
    auto copied = std::dynamic_pointer_cast<TTimeAnimation>(copy->GetContent());
    ASSERT_TRUE(copied);
    EXPECT_EQ(copy, copied->GetClip());
    copied->SetFrame(5);
    EXPECT_FLOAT_EQ(5.0f, copy->FindChild("PIVOT_box")->GetRotation());
    EXPECT_FLOAT_EQ(0.0f, rig.Rotation());
    EXPECT_EQ(0, rig.animation->GetFrame());
}

} // namespace
