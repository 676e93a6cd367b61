/*
 * Builds chest clip trees in memory and checks how a chest picks the one variant to show, mirrors
 * carried items into the variants' slots and comes back from eating. The fixture makes the tree, a
 * chest created on it is driven through state and direction, and the visible children are read
 * back by name. The eating test depends on time, which passes when Run advances the clip rather
 * than through a call on the chest.
 */
#include "Common/Chest.h"

#include "Common/Item.h"
#include "engine/content/Clip.h"
#include "engine/content/ImageExRenderable.h"

#include "tests/Common/DoorTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Nimbo::Clip;

std::shared_ptr<TItem> MakeItem(const std::string& clipName)
{
    // BuildClips is given the item's own shared pointer, so the item has to be owned by one before
    // its clips are built.
    auto item = std::make_shared<TItem>();
    auto clip = Clip::CreateDetached(clipName);
    item->BuildClips(item, nullptr, nullptr, "Food", 3, 2, 100, clip, nullptr);
    return item;
}

// "DOOR" (from the door fixture's manifest) is a picture that plays four cels once in 0.4 s.
class TChestTest : public DoorTest
{
protected:
    // A chest with the named variants; each holds "Slots" with that many "SlotNN" clips (none for -1), and the
    // eat variants an animating picture.
    static std::shared_ptr<Clip> ChestClip(const std::vector<std::pair<std::string, int>>& variants)
    {
        auto chest = Clip::CreateDetached("Chest");
        for (const auto& variant : variants) {
            auto clip = chest->CreateChild(nullptr, variant.first);
            // A count of 0 still creates an empty "Slots" clip, which is not the same as -1, where
            // there is no such clip to find.
            if (variant.second >= 0) {
                auto slots = clip->CreateChild(nullptr, "Slots");
                // The name is "Slot0" plus the index, so the two-digit form holds for up to ten
                // slots; index 10 would give "Slot010".
                for (int i = 0; i < variant.second; ++i)
                    slots->CreateChild(nullptr, "Slot0" + std::to_string(i));
            }
            // Searching backwards from position 0 can match only at the start, which makes this a
            // prefix test.
            if (variant.first.rfind("Eat", 0) == 0) {
                // As the scene loader sets a picture going.
                auto picture = std::make_shared<Nimbo::TImageExRenderable>("DOOR");
                picture->SetStartFrame(0);
                clip->CreateChild(picture, "Image");
            }
        }
        return chest;
    }
    // Returns the visible direct children in tree order, so comparing with a single name also
    // proves that no second variant is showing.
    static std::vector<std::string> Shown(const std::shared_ptr<Clip>& chest)
    {
        std::vector<std::string> names;
        for (const auto& child : chest->GetChildren())
            if (child->IsVisible())
                names.push_back(child->GetName());
        return names;
    }
};

TEST_F(TChestTest, TheSlotCountComesFromTheFirstVariantWithSlots)
{
    // "Idle" has no "Slots" and is passed over; the 2 of "IdleRight" then wins over the later 3 of
    // "MoveRight".
    auto clip = ChestClip({{"Idle", -1}, {"IdleRight", 2}, {"MoveRight", 3}});
    auto chest = TChest::Create(nullptr, clip);
    EXPECT_EQ(chest->GetSlotCount(), 2);
    EXPECT_FALSE(clip->IsVisible()) << "the chest starts hidden";
    EXPECT_EQ(chest->GetState(), TChest::kNone);
    EXPECT_TRUE(Shown(clip).empty()) << "state 0 shows no variant";
    chest->SetVisible(true);
    EXPECT_TRUE(clip->IsVisible());

    auto bare = TChest::Create(nullptr, ChestClip({{"Idle", -1}}));
    EXPECT_EQ(bare->GetSlotCount(), 0);
    EXPECT_FALSE(bare->AddItem(MakeItem("Plate")));
    // Without a clip there is still a chest object: changing state and eating must get through,
    // and the item is refused.
    auto none = TChest::Create(nullptr, nullptr);
    ASSERT_TRUE(none);
    none->SetState(TChest::kIdle);
    none->Eat();
    EXPECT_FALSE(none->AddItem(MakeItem("Plate")));
}

TEST_F(TChestTest, TheVariantFallsBackFromTheFullDirectionToTheStateAlone)
{
    // State 1 with direction 5 tries "IdleUpRight", then "IdleRight", then "Idle". The last row
    // has just an Idle variant for state 2, so nothing shows: the fallback drops direction parts
    // but does not cross to another state.
    const struct
    {
        std::vector<std::pair<std::string, int>> variants;
        int state, direction;
        const char* shown;
    } cases[] = {
        {{{"IdleRight", 0}, {"IdleUpRight", 0}}, 1, 5, "IdleUpRight"},
        {{{"Idle", 0}, {"IdleRight", 0}}, 1, 5, "IdleRight"},
        {{{"Idle", 0}}, 1, 5, "Idle"},
        {{{"Move", 0}, {"MoveDown", 0}}, 2, 10, "MoveDown"}, // no MoveDownLeft, no MoveLeft
        {{{"Move", 0}, {"MoveDown", 0}}, 2, 2, "Move"},
        {{{"IdleRight", 0}}, 2, 1, ""},
    };
    for (const auto& row : cases) {
        auto clip = ChestClip(row.variants);
        auto chest = TChest::Create(nullptr, clip);
        chest->SetDirection(row.direction);
        chest->SetState(row.state);
        std::vector<std::string> expected;
        // An empty name stands for an empty list; pushing it would instead expect one child
        // without a name.
        if (*row.shown)
            expected.push_back(row.shown);
        EXPECT_EQ(Shown(clip), expected) << row.shown;
    }
}

TEST_F(TChestTest, EveryVariantShowsTheCarriedItemsInItsSlots)
{
    auto clip = ChestClip({{"IdleRight", 2}, {"MoveRight", 2}, {"Idle", -1}});
    auto chest = TChest::Create(nullptr, clip);
    auto plate = MakeItem("Plate"), cup = MakeItem("Cup");
    chest->AddItem(plate);
    chest->AddItem(cup);
    for (const char* variant : {"IdleRight", "MoveRight"}) {
        auto item0 = clip->FindChild(std::string(variant) + ".Slots.Slot00.Item");
        ASSERT_TRUE(item0) << variant;
        EXPECT_NE(item0, plate->GetItemClip()) << "a copy";
        EXPECT_TRUE(clip->FindChild(std::string(variant) + ".Slots.Slot01.Item"));
    }
    // Removing the plate empties slot 0 in both variants, and the cup stays in slot 1 rather than
    // moving up.
    chest->RemoveItem(plate);
    EXPECT_FALSE(clip->FindChild("IdleRight.Slots.Slot00.Item"));
    EXPECT_FALSE(clip->FindChild("MoveRight.Slots.Slot00.Item"));
    EXPECT_EQ(clip->FindChild("MoveRight.Slots.Slot01")->GetChildCount(), 1);
}

TEST_F(TChestTest, EatingPlaysOnceAndReturnsToTheStateBefore)
{
    auto clip = ChestClip({{"IdleRight", 1}, {"MoveRight", 1}, {"EatRight", 1}});
    auto chest = TChest::Create(nullptr, clip);
    chest->SetVisible(true);
    chest->SetState(TChest::kMove);
    chest->Eat();
    EXPECT_EQ(chest->GetState(), TChest::kEat);
    EXPECT_EQ(Shown(clip), std::vector<std::string>{"EatRight"});
    Run(clip, 0.2f);
    // A second bite while eating neither restarts the picture nor forgets the state to go back to.
    chest->SetDirection(1);
    chest->Eat();
    // Together 0.45 s have passed, more than the picture's 0.4 s. Had the second Eat restarted it,
    // only 0.25 s would have played and the state would still be kEat.
    Run(clip, 0.25f);
    EXPECT_EQ(chest->GetState(), TChest::kMove);
    EXPECT_EQ(Shown(clip), std::vector<std::string>{"MoveRight"});

    // The chest may go while its eat picture still plays: the picture's end then does nothing.
    chest->Eat();
    // The clip tree outlives the chest through the test's own pointer. With the chest gone nothing
    // switches the variant back, so "EatRight" stays visible.
    chest.reset();
    Run(clip, 0.5f);
    EXPECT_EQ(Shown(clip), std::vector<std::string>{"EatRight"});
}

} // namespace
