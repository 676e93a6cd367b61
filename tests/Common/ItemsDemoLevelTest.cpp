// The demo level's items, luggage, chest and point texts as the running game meets them: the level scene loaded
// with the generated pictures and fonts, drawn through OpenGL. A point text is looked for on screen as it rises
// and after it has gone.
#include "Common/Chest.h"
#include "Common/HotelItem.h"
#include "Common/Luggage.h"
#include "Common/PointEffect.h"
#include "Renderer/Graphics.h"
#include "engine/content/Clip.h"
#include "engine/content/Scene.h"

#include "tests/Common/SceneGameTestSupport.h"
#include "tests/support/DemoManifestsTestSupport.h"
#include "tests/support/GlWindowTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using Nimbo::Clip;

class DemoPointEffect : public TPointEffect
{
public:
    // The same word for any value, so the pixel checks do not depend on which digits a number has.
    std::string FormatValue(int) override { return "POINTS"; }
};

// A luggage owner reduced to its clip, which the test must set before the luggage is created; it
// offers no slot clip.
class DemoGuest : public TLuggageOwner
{
public:
    std::shared_ptr<Clip> GetOwnerClip() const override { return clip; }
    std::shared_ptr<Clip> GetLuggageSlotClip() const override { return nullptr; }
    std::shared_ptr<Clip> clip;
};

class ItemsDemoLevelTest : public GlWindowTest
{
protected:
    ItemsDemoLevelTest() : GlWindowTest(1024, 768, L"items") {}
    void SetUp() override
    {
        GlWindowTest::SetUp();
        // A skip or a fatal failure in the base only returns from the base's SetUp, so it has to
        // be asked for here before the resources are touched.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(NimboTest::LoadDemoManifests(*resources_));
        // The fonts come with the first group, the level's pictures with its own.
        for (const char* group : {"Init", "Level_00"})
            ASSERT_TRUE(resources_->LoadGroup(group)) << group;
        ASSERT_TRUE(scene_->Load("properties/level/Level_00.xml")) << scene_->GetLoadMessage();
        // The game holds its screen weakly, so the fixture's own pointer is what keeps the screen
        // alive during a test.
        screen_ = std::make_shared<NimboTest::SceneOnlyScreen>(scene_);
        game_->screen = screen_;
    }
    void TearDown() override
    {
        // The game, screen and scene go before the base's TearDown, so that the scene's pictures
        // do not outlast the set-up they were loaded in.
        game_.reset();
        screen_.reset();
        scene_.reset();
        GlWindowTest::TearDown();
    }

    // Runs the scene for one step and draws it: the rows [top, bottom] in which the band x0..x1 shows the green
    // of the text; (-1, -1) for none.
    std::pair<int, int> GreenRows(int x0, int x1, float step = 0.0f)
    {
        // With the default step of 0 the scene is drawn as it stands, without moving its time on.
        scene_->Update(step);
        EXPECT_TRUE(renderer_->BeginFrame());
        Nimbo::Graphics g;
        g.SetClipBounds(0, 0, W, H);
        scene_->Draw(g);
        // The pixels are read before EndFrame, while the frame just drawn is still the current
        // one. Only the band is fetched, four bytes a pixel, so a row is x1 - x0 pixels long: in
        // the band 60..180, row 2 and x 5 start at byte (2 * 120 + 5) * 4 = 980.
        std::vector<uint8_t> rgba = ReadRgba(x0, 0, x1 - x0, H);
        EXPECT_TRUE(renderer_->EndFrame());
        int top = -1, bottom = -1;
        for (int row = 0; row < H; ++row) {
            // Rows come bottom-up.
            const int y = H - 1 - row;
            for (int x = 0; x < x1 - x0; ++x) {
                const uint8_t* p = &rgba[(size_t(row) * (x1 - x0) + x) * 4];
                // The text is drawn in pure green; the margins accept slightly blended pixels but
                // leave out white and pale colours.
                if (p[1] > 180 && p[0] < 80 && p[2] < 80) {
                    // The -1 for "none" is smaller than any row, so the first hit must replace it
                    // before min can be used; max copes with it as it is.
                    top = top < 0 ? y : std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        }
        return {top, bottom};
    }

    std::shared_ptr<Nimbo::Scene> scene_ = Nimbo::Scene::Create();
    std::shared_ptr<NimboTest::SceneOnlyScreen> screen_;
    std::shared_ptr<NimboTest::FakeGame> game_ = std::make_shared<NimboTest::FakeGame>();
};

TEST_F(ItemsDemoLevelTest, ARisingPointTextClimbsOnScreenAndGoes)
{
    constexpr float kFrame = 1.0f / 60.0f;
    const std::pair<int, int> none{-1, -1};
    // Without this check, green in the level's own pictures could pass for the text later on.
    ASSERT_EQ(GreenRows(60, 180), none) << "nothing green in the band before the text";

    auto effect = std::make_shared<DemoPointEffect>();
    ASSERT_TRUE(effect->Init(effect, game_, 120, 280, "PointEffect", 0));
    effect->AddValueLine(20, Nimbo::Color(0, 255, 0));
    const std::pair<int, int> first = GreenRows(60, 180);
    ASSERT_GE(first.first, 0) << "the +20 shows";
    // The line hangs from its place, one line of the 24-point font high.
    EXPECT_GE(first.first, 280);
    EXPECT_LE(first.second, 280 + 32);

    // Only the effect is advanced here, 60 frames making one second; the scene is then drawn with
    // a step of 0, so the measured climb comes from the effect alone.
    for (int i = 0; i < 60; ++i)
        effect->Update(kFrame);
    const std::pair<int, int> later = GreenRows(60, 180);
    ASSERT_GE(later.first, 0);
    EXPECT_NEAR(first.first - later.first, 35, 2) << "one second at 35 units a second";
    EXPECT_NEAR(first.second - later.second, 35, 2);

    // With the 60 frames above, the text ends at 1.48 s, about the 89th frame; the limit of 90 in
    // all leaves little slack and keeps a text that never ends from hanging the test.
    for (int i = 0; i < 30 && effect->IsActive(); ++i)
        effect->Update(kFrame);
    EXPECT_FALSE(effect->IsActive());
    EXPECT_EQ(GreenRows(60, 180), none) << "gone after 1.48 s";

    // A zooming text at the right edge is pulled inside the screen.
    auto large = std::make_shared<DemoPointEffect>();
    // The place asked for is 4 units from the right edge of the 1024 wide screen, too near for the
    // word to fit, so the clip has to end up further left.
    ASSERT_TRUE(large->Init(large, game_, 1020, 300, "LargePointEffect", 1));
    large->AddValueLine(-100, Nimbo::Color(0, 255, 0));
    EXPECT_LT(large->GetClip()->GetWorldPosition().x, 1000.0f);
    const std::pair<int, int> edge = GreenRows(900, 1024);
    EXPECT_GE(edge.first, 0) << "the -100 shows whole near the edge";
}

TEST_F(ItemsDemoLevelTest, TheDemoLevelsItemsLuggageAndChest)
{
    // Creating an item does not depend on its pictures: the book has points and is valid although
    // its item clip is missing.
    auto food = THotelItem::Create(game_, nullptr, 3, nullptr, nullptr);
    auto drink = THotelItem::Create(game_, nullptr, 2, nullptr, nullptr);
    auto book = THotelItem::Create(game_, nullptr, 4, nullptr, nullptr);
    ASSERT_TRUE(food && drink && book);
    EXPECT_EQ(food->GetPoints(), 150);
    EXPECT_EQ(drink->GetPoints(), 120);
    EXPECT_EQ(book->GetPoints(), 100);
    EXPECT_TRUE(food->GetItemClip() && food->GetRequestClip() && food->GetSecondRequestClip());
    EXPECT_FALSE(drink->GetSecondRequestClip());
    EXPECT_FALSE(book->GetItemClip()) << "the demo library has no book";

    auto guest = std::make_shared<DemoGuest>();
    // The guest gets a copy, so that the library's own clip stays as loaded.
    guest->clip = scene_->FindClip("_library.GuestLuggage")->Clone();
    auto luggage = TLuggage::Create(game_, guest);
    ASSERT_TRUE(luggage);
    ASSERT_EQ(luggage->GetSlotCount(), 2);
    EXPECT_TRUE(luggage->GetSlotItem(0)->GetRequestClip());
    EXPECT_TRUE(luggage->GetSlotItem(1)->GetRequestClip()) << "the library's luggage picture";
    // The far edges lie outside: a width of 28 covers x 0 to 27 and a height of 22 covers y 0 to
    // 21, so (27, 21) is the last point that hits.
    EXPECT_TRUE(luggage->HitTestLocal(27, 21)) << "the suitcase icon is 28 x 22";
    EXPECT_FALSE(luggage->HitTestLocal(28, 10));

    auto chest = TChest::Create(game_, scene_->FindClip("_root.Chest"));
    EXPECT_EQ(chest->GetSlotCount(), 2);
    chest->SetVisible(true);
    chest->SetState(TChest::kIdle);
    EXPECT_TRUE(scene_->FindClip("_root.Chest.IdleRight")->IsVisible());
    EXPECT_TRUE(chest->AddItem(food));
    EXPECT_TRUE(chest->AddItem(luggage->GetSlotItem(0)));
    // Both slots are taken by the food and the piece of luggage, so a third item is refused.
    EXPECT_FALSE(chest->AddItem(drink));
    EXPECT_TRUE(scene_->FindClip("_root.Chest.Eat.Slots.Slot01.Item"));
    chest->SetState(TChest::kMove);
    chest->SetDirection(2);
    EXPECT_TRUE(scene_->FindClip("_root.Chest.Move")->IsVisible()) << "no MoveLeft: the state alone";
    chest->Eat();
    EXPECT_EQ(chest->GetState(), TChest::kEat);
    // The chest is not updated directly: the bite ends as the scene runs and draws, which
    // GreenRows does here for its side effect, reading a band just one pixel wide. The limit of 40
    // frames, about 0.67 s, stops a bite that never ends.
    for (int i = 0; i < 40 && chest->GetState() == TChest::kEat; ++i)
        GreenRows(0, 1, 1.0f / 60.0f);
    // The chest returns to the state it had before Eat was called.
    EXPECT_EQ(chest->GetState(), TChest::kMove) << "the bite plays once";
}

} // namespace
