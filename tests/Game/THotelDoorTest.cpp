/*
 * Checks the hotel room door and the progress bar against small clip trees built for them, without
 * a full level being played. A door is driven through its target state, and the tests then play
 * its clip for a while and read the result from the pictures: colour, visibility and direction of
 * play. The bar is checked through the scale of its inner clip. Missing optional parts are covered
 * too: a door copes without them, while a bar is not created at all.
 */
#include "Game/HotelDoor.h"
#include "Game/HotelProgressBar.h"

#include "engine/content/ImageExRenderable.h"
#include "engine/content/RectRenderable.h"

#include "tests/Game/HotelObjectTestSupport.h"

#include <gtest/gtest.h>

namespace {

using Nimbo::Clip;

class THotelDoorTest : public HotelTest::HotelObjectTest
{
protected:
    void SetUp() override
    {
        HotelObjectTest::SetUp();
        // Each clip differs by what it lacks. Room01 has every part; Room02 has no frame and no
        // sign, and its plate uses another picture. NoIcon lacks the icon, and NoBar has its Bar
        // directly inside it instead of under Progress, so the expected path is not found.
        LoadLevel("", R"(<clip name="Room01">
  <Image name="Image" Path="DOOR"/>
  <FilledRect name="Frame" width="10" height="10" color="0xFFFFFFFF"/>
  <Image name="Plate" Path="DOOR"/>
  <Image name="DND" Path="DOOR"/>
</clip>
<clip name="Room02"><Image name="Image" Path="DOOR"/><Image name="Plate" Path="ONE"/></clip>
<clip name="Bar">
  <clip name="Progress"><FilledRect name="Bar" width="100" height="10"/></clip>
  <Image name="Icon" Path="DOOR"/>
</clip>
<clip name="NoIcon"><clip name="Progress"><FilledRect name="Bar" width="100" height="10"/></clip></clip>
<clip name="NoBar"><FilledRect name="Bar" width="100" height="10"/><Image name="Icon" Path="DOOR"/></clip>)");
    }
    // Gives null when the clip's content is not an image. The tests use the result unchecked, so
    // pass it image clips.
    static std::shared_ptr<Nimbo::TImageExRenderable> PictureOf(const std::shared_ptr<Clip>& clip)
    {
        return std::dynamic_pointer_cast<Nimbo::TImageExRenderable>(clip->GetContent());
    }
    // Needs a door that has a frame clip with a rectangle in it, as neither step is checked for
    // null; Room02 would not do.
    static Nimbo::Color FrameColor(const THotelDoor& door)
    {
        return std::dynamic_pointer_cast<Nimbo::TRectRenderable>(door.GetFrameClip()->GetContent())
            ->GetInheritedColor();
    }
    static bool Same(const Nimbo::Color& a, const Nimbo::Color& b)
    {
        return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
    }
};

TEST_F(THotelDoorTest, TheFrameShowsTheRoomColourAndTheSignStartsHidden)
{
    auto door = THotelDoor::Create(Find("Room01"), game, TDoorBase::kClosed);
    ASSERT_TRUE(door);
    EXPECT_TRUE(door->IsClosed());
    EXPECT_EQ(door->GetName(), "Room01");
    EXPECT_TRUE(Same(FrameColor(*door), TColorKind().ToColor())) << "the initial room state, white";
    EXPECT_FALSE(door->GetDndClip()->IsVisible());
    EXPECT_FALSE(PictureOf(door->GetPlateClip())->IsAnimating());
    EXPECT_FALSE(PictureOf(door->GetDndClip())->IsAnimating());

    door->SetRoomColor(TColorKind(TColorKind::kBlue));
    EXPECT_TRUE(Same(FrameColor(*door), Nimbo::Color(0, 50, 190)));
    EXPECT_EQ(door->GetRoomColor().Get(), TColorKind::kBlue);

    door->SetDndVisible(true);
    EXPECT_TRUE(door->GetDndClip()->IsVisible());
    door->SetDndVisible(false);
    EXPECT_FALSE(door->GetDndClip()->IsVisible());
}

TEST_F(THotelDoorTest, WithoutAFrameThePictureTakesTheColourAndMissingSignsAreIgnored)
{
    // With no Frame clip the colour goes to the door's own picture, so the room's state can still
    // be seen.
    auto door = THotelDoor::Create(Find("Room02"), game, TDoorBase::kClosed);
    door->SetRoomColor(TColorKind(TColorKind::kRed));
    EXPECT_TRUE(Same(PictureOf(Find("Room02.Image"))->GetInheritedColor(), Nimbo::Color(220, 15, 0)));
    door->SetDndVisible(true);
    EXPECT_FALSE(door->GetDndClip());

    // A door without any clip is still created, and its setters must cope with having nothing to
    // colour or show. Getting through both calls is the whole check.
    auto bare = THotelDoor::Create(nullptr, game, TDoorBase::kClosed);
    ASSERT_TRUE(bare);
    bare->SetRoomColor(TColorKind(TColorKind::kRed));
    bare->SetDndVisible(true);
}

TEST_F(THotelDoorTest, PlateAndSignPlayForwardWhenOpeningAndBackwardWhenClosing)
{
    auto door = THotelDoor::Create(Find("Room01"), game, TDoorBase::kClosed);
    const auto plate = PictureOf(door->GetPlateClip());
    const auto sign = PictureOf(door->GetDndClip());
    // The sign plays along even though it is still hidden, so it is in step with the plate if it
    // is shown later.
    door->SetTargetState(TDoorBase::kOpen);
    EXPECT_TRUE(door->IsOpening());
    EXPECT_TRUE(plate->IsAnimating());
    EXPECT_FALSE(plate->IsReversed());
    EXPECT_TRUE(sign->IsAnimating());
    EXPECT_FALSE(sign->IsReversed());

    // Playing the clip is what carries the door from opening to open; the door itself gets no
    // update call here. The closing half starts from this settled state.
    Run(Find("Room01"), 0.5f);
    EXPECT_TRUE(door->IsOpen());
    door->SetTargetState(TDoorBase::kClosed);
    EXPECT_TRUE(door->IsClosing());
    EXPECT_TRUE(plate->IsReversed());
    EXPECT_TRUE(sign->IsReversed());
    Run(Find("Room01"), 0.5f);
    EXPECT_TRUE(door->IsClosed());

    // A plate of a single cel has nothing to play.
    auto single = THotelDoor::Create(Find("Room02"), game, TDoorBase::kClosed);
    const auto onePlate = PictureOf(single->GetPlateClip());
    const int cel = onePlate->GetCurrentCel();
    single->SetTargetState(TDoorBase::kOpen);
    EXPECT_FALSE(onePlate->IsAnimating());
    EXPECT_EQ(onePlate->GetCurrentCel(), cel);
}

TEST_F(THotelDoorTest, TheBarScalesItsBarClipWithTheClampedProgress)
{
    auto bar = THotelProgressBar::Create(game, Find("Bar"));
    ASSERT_TRUE(bar);
    EXPECT_FLOAT_EQ(bar->GetProgress(), 0.0f);
    // Progress is limited to 0..1 before it becomes the horizontal scale: -0.5 gives 0, 1.7 gives
    // 1, and 0.25 stays as it is. The getter returns the limited value, not the one passed in, and
    // the height keeps its scale of 1.
    const struct
    {
        float set, scale;
    } cases[] = {{-0.5f, 0.0f}, {1.7f, 1.0f}, {0.25f, 0.25f}};
    for (const auto& c : cases) {
        bar->SetProgress(c.set);
        EXPECT_FLOAT_EQ(Find("Bar.Progress.Bar")->GetScale().x, c.scale) << c.set;
        EXPECT_FLOAT_EQ(Find("Bar.Progress.Bar")->GetScale().y, 1.0f);
        EXPECT_FLOAT_EQ(bar->GetProgress(), c.scale);
    }
    bar->SetVisible(false);
    EXPECT_FALSE(bar->IsVisible());
    EXPECT_FALSE(Find("Bar")->IsVisible());
    int runs = 0;
    bar->SetCompletionCallback([&runs] { ++runs; });
    // The stored callback is fetched and called by hand. A count of exactly 1 also shows that
    // setting it did not run it.
    bar->GetCompletionCallback()();
    EXPECT_EQ(runs, 1);

    EXPECT_FALSE(THotelProgressBar::Create(game, Find("NoIcon")));
    EXPECT_FALSE(THotelProgressBar::Create(game, Find("NoBar")));
    EXPECT_FALSE(THotelProgressBar::Create(game, nullptr));
}

} // namespace
