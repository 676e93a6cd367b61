/*
 * Creates hotel items from a kind number and checks what each takes from the level: name,
 * category, points and pictures. The fixture loads a small scene whose library and RequestPoints
 * are deliberately incomplete, so found, absent and unreadable entries can be compared. Items look
 * things up in the scene when they are created, which is why tests replace or remove the scene
 * first and then make a new item.
 */
#include "Common/HotelItem.h"

#include "Common/ItemSource.h"
#include "engine/content/Clip.h"

#include "tests/Common/SceneGameTestSupport.h"

#include <gtest/gtest.h>

namespace {

// The library knows the item, request and second request pictures of Food, only the item of Drink.
const char* const kLevel = R"(<variables>
  <struct name="RequestPoints" Food="250" Book="abc"/>
</variables>
<library>
  <clip name="Items">
    <clip name="Food">
      <clip name="Item"><clip name="Plate"/></clip>
      <clip name="Request"><clip name="Bubble"/></clip>
      <clip name="SecondRequest"><clip name="Bubble2"/></clip>
    </clip>
    <clip name="Drink"><clip name="Item"/></clip>
  </clip>
</library>
<root/>)";

class TItemTest : public NimboTest::SceneGameTest
{
protected:
    void SetUp() override
    {
        SceneGameTest::SetUp();
        LoadScene(kLevel);
    }
    // Leaving out the clips makes the item look for its pictures in the level's library.
    std::shared_ptr<THotelItem> Make(int kind, std::shared_ptr<Nimbo::Clip> item = nullptr,
                                     std::shared_ptr<Nimbo::Clip> request = nullptr)
    {
        return THotelItem::Create(game, source, kind, std::move(item), std::move(request));
    }
    std::shared_ptr<TItemSource> source = std::make_shared<TItemSource>();
};

TEST_F(TItemTest, AKindWithoutARequestTypeMakesNoItem)
{
    // One below the range and two above the kinds that have a request type; creation gives null
    // instead of a half-built item.
    for (int kind : {-1, 25, 1000})
        EXPECT_FALSE(Make(kind)) << kind;
    auto food = Make(3);
    ASSERT_TRUE(food);
    EXPECT_EQ(food->GetName(), "Food");
    EXPECT_EQ(food->GetKind(), 3);
    EXPECT_EQ(food->GetCategory(), 2u);
    EXPECT_EQ(food->GetSource(), source);
    EXPECT_EQ(food->GetSelf(), food);
    EXPECT_FALSE(food->GetLuggageSource()) << "the source is no luggage";
    auto laundry = Make(9);
    ASSERT_TRUE(laundry);
    EXPECT_EQ(laundry->GetCategory(), 1u);
}

TEST_F(TItemTest, TheLevelsRequestPointsReplaceTheDefault)
{
    // Food (3) is listed with 250. Drink (2) is not listed and keeps the default of 100, which
    // differs from Book (4), listed but unreadable.
    const struct
    {
        int kind;
        int points;
    } cases[] = {// Book's field is no number and reads as 0, as the scene reader reads numbers.
                 {3, 250},
                 {2, 100},
                 {4, 0}};
    for (const auto& row : cases)
        EXPECT_EQ(Make(row.kind)->GetPoints(), row.points) << row.kind;

    LoadScene("<root/>");
    EXPECT_EQ(Make(3)->GetPoints(), 100) << "a level without RequestPoints";
}

TEST_F(TItemTest, GivenClipsAreKeptAndMissingOnesCopiedFromTheLibrary)
{
    auto own = Nimbo::Clip::CreateDetached("Own");
    auto ownRequest = Nimbo::Clip::CreateDetached("OwnRequest");
    auto given = Make(3, own, ownRequest);
    EXPECT_EQ(given->GetItemClip(), own);
    EXPECT_EQ(given->GetRequestClip(), ownRequest);

    auto food = Make(3);
    ASSERT_TRUE(food->GetItemClip() && food->GetRequestClip() && food->GetSecondRequestClip());
    // Copies matter because several items of one kind can exist at once, and each needs a clip it
    // can change by itself.
    EXPECT_NE(food->GetItemClip(), scene->FindClip("_library.Items.Food.Item")) << "a copy, not the library clip";
    EXPECT_TRUE(food->GetItemClip()->FindChild("Plate"));
    EXPECT_TRUE(food->GetRequestClip()->FindChild("Bubble"));
    EXPECT_TRUE(food->GetSecondRequestClip()->FindChild("Bubble2"));
    EXPECT_NE(Make(3)->GetItemClip(), food->GetItemClip()) << "every item its own copy";

    // Pictures are looked up one by one: Drink has an item clip only, and the absent request clips
    // do not prevent its creation.
    auto drink = Make(2);
    EXPECT_TRUE(drink->GetItemClip());
    EXPECT_FALSE(drink->GetRequestClip());
    EXPECT_FALSE(drink->GetSecondRequestClip());
    // Book has no library entry at all, so even the item clip stays empty.
    auto book = Make(4);
    EXPECT_FALSE(book->GetItemClip());

    // Without a level scene at all the item still exists, without pictures.
    game->screen.reset();
    auto bare = Make(3);
    ASSERT_TRUE(bare);
    EXPECT_FALSE(bare->GetItemClip());
}

} // namespace
