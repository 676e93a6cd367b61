#include "tests/engine/content/ClipTestSupport.h"
#include "tests/engine/content/ContentTestSupport.h"

#include "Renderer/Image.h"
#include "engine/content/Clip.h"
#include "engine/content/ImageExRenderable.h"
#include "engine/content/Rotator.h"

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include <vector>

using Nimbo::TImageExRenderable;

namespace {

// Pictures load as 64 x 32 (see LoadingImage); the strip's four cels are 16 x 32 each.
class ImageExRenderableTest : public ContentTest
{
protected:
    void SetUp() override
    {
        ContentTest::SetUp();
        Manifest(R"(<Image id="STRIP" path="strip.png" cols="4" anim="once" framedelay="10"/>
<Image id="LOOP" path="loop.png" cols="4" anim="loop" framedelay="10"/>
<Image id="PLAIN" path="plain.png"/>)");
    }

    // The source x of every cel drawn at the given times (seconds since the start).
    std::vector<float> SourcesAt(TImageExRenderable& content, const std::vector<float>& times)
    {
        std::vector<float> sources;
        RecordingGraphics graphics;
        Nimbo::Matrix3 matrix;
        for (float time : times) {
            content.SetTime(time);
            graphics.calls.clear();
            content.Draw(graphics, matrix);
            sources.push_back(graphics.calls.empty() ? -1.0f : graphics.calls.back().source[0]);
        }
        return sources;
    }
};

TEST_F(ImageExRenderableTest, CelsRunInRecordOrderAndBackwardsWhenReversed)
{
    TImageExRenderable content("STRIP");
    EXPECT_EQ(content.GetColumns(), 4);
    EXPECT_EQ(content.GetRows(), 1);
    EXPECT_EQ(content.GetCelCount(), 4);
    EXPECT_EQ(content.GetWidth(), 16);
    EXPECT_EQ(content.GetHeight(), 32);
    content.PlayAnimation();
    ASSERT_TRUE(content.IsAnimating());
    const std::vector<float> times = {0.0f, 0.105f, 0.205f, 0.305f, 5.0f};
    EXPECT_EQ(SourcesAt(content, times), (std::vector<float>{0, 16, 32, 48, 48}));
    content.SetReversed(true);
    EXPECT_EQ(SourcesAt(content, times), (std::vector<float>{48, 32, 16, 0, 0}));

    // A start cel shifts the record's cel, and the column wraps within the grid.
    content.SetReversed(false);
    content.SetStartFrame(1);
    EXPECT_EQ(SourcesAt(content, {0.0f, 0.305f}), (std::vector<float>{16, 0}));
}

TEST_F(ImageExRenderableTest, UpdateAdvancesTimeOnlyWhileAnimatingAndNotPaused)
{
    TImageExRenderable content("LOOP");
    content.Update(1.0f);
    EXPECT_EQ(content.GetTime(), 0.0f);
    content.PlayAnimation();
    content.Update(0.25f);
    EXPECT_FLOAT_EQ(content.GetTime(), 0.25f);
    content.Pause();
    content.Update(0.25f);
    EXPECT_FLOAT_EQ(content.GetTime(), 0.25f);
    content.Resume();
    content.Update(0.25f);
    EXPECT_FLOAT_EQ(content.GetTime(), 0.5f);
    content.Rewind();
    EXPECT_EQ(content.GetTime(), 0.0f);
    content.StopAnimation();
    EXPECT_FALSE(content.IsAnimating());
}

TEST_F(ImageExRenderableTest, OneCelGridNeverAnimates)
{
    TImageExRenderable content("PLAIN");
    content.PlayAnimation();
    EXPECT_FALSE(content.IsAnimating());
    EXPECT_EQ(content.GetCelCount(), 1);
}

TEST_F(ImageExRenderableTest, EndCallbackFiresOnEveryDrawAfterTheEndUntilClearedButNotWhilePaused)
{
    TImageExRenderable content("STRIP");
    int calls = 0;
    content.SetEndCallback([&calls] { ++calls; });
    content.PlayAnimation();
    SourcesAt(content, {0.1f, 0.39f});
    EXPECT_EQ(calls, 0);
    SourcesAt(content, {0.4f, 0.5f});
    EXPECT_EQ(calls, 2);
    content.Pause();
    SourcesAt(content, {0.6f});
    EXPECT_EQ(calls, 2);
    content.Resume();
    // A callback that clears itself runs once.
    content.SetEndCallback([&] {
        ++calls;
        content.SetEndCallback(nullptr);
    });
    SourcesAt(content, {0.6f, 0.7f});
    EXPECT_EQ(calls, 3);

    // Copies carry the callback along.
    content.SetEndCallback([&calls] { calls += 10; });
    auto copy = std::static_pointer_cast<TImageExRenderable>(content.Clone());
    ASSERT_TRUE(copy->HasEndCallback());
    SourcesAt(*copy, {0.5f});
    EXPECT_EQ(calls, 13);
}

// Through a renderer that draws nothing, a picture still runs its cels and reports its end on the same draws.
TEST_F(ImageExRenderableTest, DrawingNothingKeepsCelsAndEnds)
{
    renderer_->drawsNothing = true;
    TImageExRenderable content("STRIP");
    int calls = 0;
    content.SetEndCallback([&calls] { ++calls; });
    content.PlayAnimation();
    EXPECT_EQ(SourcesAt(content, {0.1f, 0.25f}), (std::vector<float>{-1, -1}));
    EXPECT_EQ(content.GetCurrentCel(), 2);
    EXPECT_EQ(calls, 0);
    SourcesAt(content, {0.4f, 0.5f});
    EXPECT_EQ(calls, 2);
}

// The walk of a renderer that draws nothing passes by clips whose pictures stand still; one that starts
// animating, one set back before its start and one added later are reached again on the next draw.
TEST_F(ImageExRenderableTest, DrawingNothingReachesPicturesThatStartAnimatingAgain)
{
    renderer_->drawsNothing = true;
    RecordingGraphics graphics;
    auto root = Nimbo::Clip::CreateDetached("root");
    auto holder = root->CreateChild(nullptr, "holder");
    auto still = std::make_shared<TImageExRenderable>("STRIP");
    holder->CreateChild(still, "still");
    auto rewound = std::make_shared<TImageExRenderable>("PLAIN");
    root->CreateChild(rewound, "rewound");
    int ends = 0;
    still->SetEndCallback([&ends] { ++ends; });
    root->Draw(graphics);
    root->Draw(graphics);
    EXPECT_EQ(ends, 0);

    still->PlayAnimation();
    root->Update(0.25f);
    root->Draw(graphics);
    EXPECT_EQ(still->GetCurrentCel(), 2);
    root->Update(0.25f);
    root->Draw(graphics);
    EXPECT_EQ(ends, 1);

    rewound->SetTime(-1.0f);
    root->Draw(graphics);
    EXPECT_FLOAT_EQ(rewound->GetTime(), 0.0f);

    still->StopAnimation();
    root->Draw(graphics);
    root->Draw(graphics);
    auto late = std::make_shared<TImageExRenderable>("LOOP");
    late->PlayAnimation();
    late->SetTime(0.15f);
    holder->CreateChild(late, "late");
    root->Draw(graphics);
    EXPECT_EQ(late->GetCurrentCel(), 1);

    // A hidden subtree keeps the clips above it out of that walk, and is reached again once shown.
    holder->SetVisible(false);
    root->Draw(graphics);
    root->Draw(graphics);
    late->SetTime(0.25f);
    holder->SetVisible(true);
    root->Draw(graphics);
    EXPECT_EQ(late->GetCurrentCel(), 2);
}

// The walks pass a child by on the marks its parent keeps of it. Those marks go along with the child when the
// children are reordered, inserted before it, taken out before it or replaced, and a child shown again or set
// moving is reached by the next update and the next draw through a renderer that draws nothing.
TEST_F(ImageExRenderableTest, WalksReachAChildThatGainsWorkWhereverItNowStands)
{
    renderer_->drawsNothing = true;
    enum class Change
    {
        BroughtToFront,
        SentToBack,
        MovedAbove,
        InsertedBefore,
        SiblingRemovedBefore,
        ShownAgain,
        Replaced,
    };
    for (const Change change : {Change::BroughtToFront, Change::SentToBack, Change::MovedAbove, Change::InsertedBefore,
                                Change::SiblingRemovedBefore, Change::ShownAgain, Change::Replaced}) {
        SCOPED_TRACE(int(change));
        RecordingGraphics graphics;
        auto root = Nimbo::Clip::CreateDetached("root");
        // A moving sibling keeps its mark set where the target's is clear, so that a mark left in its old place
        // is found on the wrong child.
        auto moving = std::make_shared<TImageExRenderable>("LOOP");
        moving->PlayAnimation();
        auto first = root->CreateChild(moving, "first");
        auto picture = std::make_shared<TImageExRenderable>("STRIP");
        auto target = root->CreateChild(picture, "target");
        auto last = root->CreateChild(std::make_shared<TImageExRenderable>("PLAIN"), "last");
        if (change == Change::ShownAgain)
            target->SetVisible(false);
        for (int i = 0; i < 2; ++i) {
            root->Update(0.1f);
            root->Draw(graphics);
        }
        ASSERT_FALSE(target->HasUpdateWorkBelow());

        switch (change) {
        case Change::BroughtToFront:
            root->BringToFront(first); // target, last, first
            break;
        case Change::SentToBack:
            root->SendToBack(last); // last, first, target
            root->SendToBack(target); // target, last, first
            break;
        case Change::MovedAbove:
            root->MoveAbove(first, last); // target, last, first
            break;
        case Change::InsertedBefore:
            ASSERT_TRUE(root->InsertBefore(first, Nimbo::Clip::CreateDetached("new")));
            break;
        case Change::SiblingRemovedBefore:
            ASSERT_TRUE(root->RemoveChild(first));
            root->AddChild(first); // target, last, first
            break;
        case Change::ShownAgain:
            break;
        case Change::Replaced:
            picture = std::make_shared<TImageExRenderable>("STRIP");
            target = root->ReplaceChildWithNew(picture, "target", true);
            ASSERT_TRUE(target);
            root->Update(0.1f);
            root->Draw(graphics);
            root->Update(0.1f);
            root->Draw(graphics);
            break;
        }
        picture->PlayAnimation();
        target->SetVisible(true);
        root->Update(0.25f);
        root->Draw(graphics);
        EXPECT_FLOAT_EQ(picture->GetTime(), 0.25f);
        EXPECT_EQ(picture->GetCurrentCel(), 2);
    }
}

TEST_F(ImageExRenderableTest, PanningScrollsTileableImagesOnly)
{
    TImageExRenderable content("PLAIN"); // one 64 x 32 cel
    content.SetPanSpeed(40.0f, -20.0f);
    std::vector<float> offsets;
    for (int second = 0; second < 4; ++second) {
        content.Update(1.0f);
        offsets.push_back(content.GetPanU());
    }
    EXPECT_EQ(offsets, (std::vector<float>{40, 16, 56, 32}));
    EXPECT_FLOAT_EQ(content.GetPanV(), -16.0f); // -80 less two whole -32s keeps its sign

    auto image = content.LockImage();
    struct Case
    {
        bool tileable;
        float sourceX, sourceY;
        int wrapMode;
    };
    for (const Case& c : {Case{true, -32.0f, 16.0f, 0}, Case{false, 0.0f, 0.0f, 1}}) {
        image->tileable = c.tileable;
        RecordingGraphics graphics;
        content.Draw(graphics, Nimbo::Matrix3());
        ASSERT_EQ(graphics.calls.size(), 1u) << c.tileable;
        EXPECT_EQ(graphics.calls[0].source[0], c.sourceX) << c.tileable;
        EXPECT_EQ(graphics.calls[0].source[1], c.sourceY) << c.tileable;
        EXPECT_EQ(graphics.wrapMode, c.wrapMode) << c.tileable;
    }
}

TEST_F(ImageExRenderableTest, SnapsToPixelsWhileStandingStill)
{
    TImageExRenderable content("PLAIN");
    RecordingGraphics graphics;
    Nimbo::Matrix3 still;
    still.MakeTranslation(10.5f, 3.25f);
    Nimbo::Matrix3 moved;
    moved.MakeTranslation(11.5f, 3.25f);

    content.Draw(graphics, still);
    EXPECT_TRUE(graphics.pixelSnap) << "an image that stands still is snapped from its first draw";
    content.Draw(graphics, moved);
    EXPECT_FALSE(graphics.pixelSnap);
    for (int draw = 1; draw <= 10; ++draw) {
        content.Draw(graphics, moved);
        EXPECT_EQ(graphics.pixelSnap, draw == 10) << draw;
    }
}

TEST_F(ImageExRenderableTest, ColoursFlagsAndModesReachTheContext)
{
    Nimbo::SetImageForceFlag(false);
    TImageExRenderable content("PLAIN");
    content.SetColor(Nimbo::Color(255, 0, 0, 255));
    content.SetInheritedColor(Nimbo::Color(255, 255, 255, 128));
    content.SetAdditive(true);
    content.SetUseAlpha(false);
    content.SetFiltering(false);
    content.SetColorGiven(true);
    RecordingGraphics graphics;
    content.Draw(graphics, Nimbo::Matrix3());
    EXPECT_EQ(graphics.GetColor(), Nimbo::Color(255, 0, 0, 128));
    EXPECT_FALSE(graphics.imageBlending);
    EXPECT_FALSE(graphics.linearFilter);
    EXPECT_TRUE(graphics.reservedFlag);

    Nimbo::SetImageForceFlag(true);
    content.SetFiltering(false);
    EXPECT_TRUE(content.GetFiltering());
    Nimbo::SetImageForceFlag(false);

    content.SetShown(false);
    graphics.calls.clear();
    content.Draw(graphics, Nimbo::Matrix3());
    EXPECT_TRUE(graphics.calls.empty());
}

TEST_F(ImageExRenderableTest, ReleasedImagesAreFetchedAgainOnlyByPath)
{
    auto image = manager_->GetImage("PLAIN");
    TImageExRenderable fromImage(image);
    TImageExRenderable fromPath("PLAIN");
    EXPECT_EQ(fromImage.GetWidth(), 64);
    image.reset();
    manager_->UnloadGroup("G"); // the manager lets go of its pictures

    RecordingGraphics graphics;
    fromImage.Draw(graphics, Nimbo::Matrix3());
    EXPECT_TRUE(graphics.calls.empty());
    EXPECT_EQ(fromImage.GetWidth(), 0);
    EXPECT_FALSE(fromImage.HitTest(0, 0));

    fromPath.Draw(graphics, Nimbo::Matrix3());
    EXPECT_EQ(graphics.calls.size(), 1u);
    EXPECT_EQ(fromPath.GetWidth(), 64);
    EXPECT_TRUE(fromPath.HitTest(0, 0)) << "an image without hit mask is hit everywhere";
}

TEST_F(ImageExRenderableTest, HitTestAsksTheMaskFromTheTopLeftCorner)
{
    TImageExRenderable content("PLAIN");
    auto image = content.LockImage();
    image->maskWidth = 64;
    image->maskHeight = 32;
    image->hitMask.assign(64 * 32 / 32, 0);
    image->hitMask[0] = 1; // only pixel (0, 0) is solid
    image->hitMaskLoaded = true;
    EXPECT_TRUE(content.HitTest(-31.5f, -15.5f));
    EXPECT_FALSE(content.HitTest(0, 0));
    EXPECT_TRUE(content.HitTestContent(-31.5f, -15.5f));
}

TEST_F(ImageExRenderableTest, SetImagePathKeepsTheAnimationState)
{
    TImageExRenderable content("STRIP");
    content.PlayAnimation();
    content.SetTime(0.15f);
    content.SetReversed(true);
    content.SetImagePath("PLAIN");
    EXPECT_EQ(content.GetImagePath(), "PLAIN");
    EXPECT_TRUE(content.IsAnimating());
    EXPECT_TRUE(content.IsReversed());
    EXPECT_FLOAT_EQ(content.GetTime(), 0.15f);
    EXPECT_EQ(content.GetCelWidth(), 64.0f);
    EXPECT_EQ(content.GetCelCount(), 1);

    // SetImage starts over.
    content.SetImage(manager_->GetImage("STRIP"));
    EXPECT_FALSE(content.IsAnimating());
    EXPECT_FALSE(content.IsReversed());
    EXPECT_EQ(content.GetTime(), 0.0f);
    EXPECT_EQ(content.GetCelCount(), 4);
}

// Cel sizes larger than the picture or of 0 would make a grid of no cels: drawing and reversal divide by it.
TEST_F(ImageExRenderableTest, DegenerateCelSizesGiveOneCel)
{
    for (float celWidth : {0.0f, -5.0f, 200.0f}) {
        TImageExRenderable content("STRIP");
        auto image = content.LockImage();
        image->resource->celWidth = celWidth;
        content.SetImagePath("STRIP");
        EXPECT_EQ(content.GetColumns(), 1) << celWidth;
        EXPECT_EQ(content.GetCelCount(), 1) << celWidth;
        content.SetReversed(true);
        content.SetStartFrame(2);
        RecordingGraphics graphics;
        content.Draw(graphics, Nimbo::Matrix3()); // must not divide by zero
        image->resource->celWidth = 16.0f;
    }
}

TEST_F(ImageExRenderableTest, ClipCopiesGetTheirOwnContent)
{
    auto clip = Nimbo::Clip::CreateDetached("image");
    clip->SetContent(std::make_shared<TImageExRenderable>("STRIP"));
    auto copy = clip->Clone();
    auto original = std::dynamic_pointer_cast<TImageExRenderable>(clip->GetContent());
    auto copied = std::dynamic_pointer_cast<TImageExRenderable>(copy->GetContent());
    ASSERT_TRUE(original && copied);
    EXPECT_NE(original, copied);
    copied->PlayAnimation();
    EXPECT_FALSE(original->IsAnimating());
}

// The update walk passes by a subtree in which nothing moves. Whatever comes to move there is updated from the next
// walk on, and within a walk still on its way to it, exactly as a walk over every clip would update it.
TEST_F(ImageExRenderableTest, UpdateWalkReachesWhatStartsMovingUnderAStillSubtree)
{
    // Runs inside the walk, in a clip the walk reaches before the still subtree.
    struct Hook : ProbeContent
    {
        Hook() : ProbeContent("hook", nullptr) {}
        void Update(float seconds) override
        {
            ProbeContent::Update(seconds);
            if (onUpdate)
                onUpdate();
        }
        std::function<void()> onUpdate;
    };
    enum class Start
    {
        Play,
        Resume,
        Pan,
        DuringTheWalk,
        WhileDetached,
        NewMovingChild,
        Modifier
    };
    for (const Start start : {Start::Play, Start::Resume, Start::Pan, Start::DuringTheWalk, Start::WhileDetached,
                              Start::NewMovingChild, Start::Modifier}) {
        SCOPED_TRACE(int(start));
        auto root = Nimbo::Clip::CreateDetached("root");
        auto hook = std::make_shared<Hook>();
        root->CreateChild(hook, "hook");
        auto group = root->CreateChild(nullptr, "group");
        group->SetShown(false); // hidden clips update all the same
        auto still = group->CreateChild(std::make_shared<TImageExRenderable>("PLAIN"), "still");
        auto picture = std::make_shared<TImageExRenderable>("STRIP");
        auto deep = still->CreateChild(picture, "deep");
        if (start == Start::Resume) {
            picture->PlayAnimation();
            picture->Pause();
        }
        root->Update(0.1f);
        EXPECT_FALSE(group->HasUpdateWorkBelow());
        ASSERT_TRUE(root->HasUpdateWorkBelow()); // the hook

        auto probe = std::make_shared<ProbeContent>("probe", nullptr);
        auto rotator = std::make_shared<Nimbo::TRotator>();
        rotator->speed = 100;
        switch (start) {
        case Start::Play:
            picture->PlayAnimation();
            break;
        case Start::Resume:
            picture->Resume();
            break;
        case Start::Pan:
            picture->SetPanSpeed(4, 0);
            break;
        case Start::DuringTheWalk:
            hook->onUpdate = [&] { picture->PlayAnimation(); };
            break;
        case Start::WhileDetached:
            ASSERT_TRUE(root->RemoveChild(group));
            picture->PlayAnimation();
            ASSERT_TRUE(root->AddChild(group));
            break;
        case Start::NewMovingChild:
            deep->CreateChild(probe, "probe");
            break;
        case Start::Modifier:
            deep->SetTransModifier(rotator);
            break;
        }
        root->Update(0.25f);
        hook->onUpdate = nullptr;
        if (start == Start::Pan)
            EXPECT_FLOAT_EQ(picture->GetPanU(), 1.0f);
        else if (start == Start::NewMovingChild)
            EXPECT_FLOAT_EQ(probe->updated, 0.25f);
        else if (start == Start::Modifier)
            EXPECT_FLOAT_EQ(rotator->angle, 25.0f);
        else
            EXPECT_FLOAT_EQ(picture->GetTime(), 0.25f);
        EXPECT_TRUE(group->HasUpdateWorkBelow());

        // Once it stands still again, the walks pass the subtree by again.
        picture->StopAnimation();
        picture->SetPanSpeed(0, 0);
        deep->SetTransModifier(nullptr);
        deep->RemoveChildByName("probe");
        root->Update(0.1f);
        EXPECT_FALSE(group->HasUpdateWorkBelow());
    }
}

} // namespace
