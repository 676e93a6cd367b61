// The first shift's tutorial as a new player meets it: the demo level in a real window, the question answered with
// Yes, and every lesson done with the pointer as its hint asks: the first guest dragged onto the red room, its
// suitcase fetched from the store and carried up, its drink fetched from the bar and served. Each hint's box is
// whole on the screen, nothing of the level drawn over it. Frames are kept as "hotel_tutorial_*.png" in the build
// folder.
#include "Common/GameBase.h"
#include "Common/Tutorial.h"
#include "Game/HotelCustomer.h"
#include "Game/HotelImpl.h"
#include "Game/HotelRoom.h"
#include "Game/LuggageStore.h"
#include "engine/content/Clip.h"
#include "engine/content/RenderableString2.h"
#include "engine/content/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/ButtonController.h"
#include "menus/MenuIds.h"
#include "menus/MenuManager.h"

#include "tests/Game/HotelWindowTestSupport.h"

#include <cctype>
#include <string>

namespace {

// Demo level 0 (data/properties/level/Level_00.xml): every hint stands in a box at (200, 148), 420 x 98, with a
// golden edge, the Next button inside it; room 1 (red) is the ground floor's room at 700, 540; the drinks bar
// stands at 160, 332.
constexpr int kHintLeft = 200, kHintTop = 148, kHintWidth = 420, kHintHeight = 98;
constexpr uint32_t kHintFace = 0x283848;
constexpr int kRoom1X = 700, kRoom1Y = 560;
constexpr int kBarX = 160, kBarY = 332;

class HotelTutorialWindowTest : public NimboTest::HotelWindowTest
{
protected:
    std::string CurrentStep() const
    {
        const auto tutorial = hotel ? hotel->GetTutorial() : nullptr;
        if (!tutorial || !tutorial->IsRunning())
            return {};
        return tutorial->GetSteps()[static_cast<size_t>(tutorial->GetCurrentStep())]->name;
    }
    bool AwaitStep(const std::string& name, float seconds)
    {
        return run->RunUntil([&] { return CurrentStep() == name; }, seconds);
    }
    void ClickAt(int x, int y)
    {
        Send({Motion(x, y)});
        Send({Button(true, x, y)});
        Send({Button(false, x, y)});
    }
    void ClickButton(const std::shared_ptr<TMenuBase>& on, const std::string& name)
    {
        const auto button = on ? on->FindButtonByName(name) : nullptr;
        ASSERT_TRUE(button) << name;
        const auto& widget = button->GetWidget();
        const Nimbo::WidgetPoint at = widget->GetAbsolutePosition();
        ClickAt(at.x + widget->GetWidth() / 2, at.y + widget->GetHeight() / 2);
    }
    // The step's hint is whole on the screen: its face shows all along its edge, nothing of the level drawn over it,
    // and its text fits its box. The level's texts are hidden for the picture (this window's drawing stops at a text
    // of the loaded fonts).
    void ExpectWholeHint(const std::string& step)
    {
        const auto root = hotel->GetGameScreen()->GetScene()->GetRoot();
        const auto text = Nimbo::ClipContentAsText(root->FindChild("Tutorial." + step + ".Hint.Text"));
        ASSERT_TRUE(text) << step;
        text->Layout();
        EXPECT_LE(text->GetWidestLine(), kHintWidth - 20) << step;
        // Two lines at most: the Next button stands below them.
        EXPECT_LE(text->GetTextHeight(), kHintHeight / 2) << step;
        HideTexts(root);
        run->Draw();
        std::string name = step;
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        Screenshot("tutorial_" + name);
        int covered = 0;
        for (int x = kHintLeft + 3; x < kHintLeft + kHintWidth - 3; x += 2)
            for (const int y : {kHintTop + 3, kHintTop + kHintHeight - 4})
                covered += Near(Pixel(x, y), kHintFace, 8) ? 0 : 1;
        for (int y = kHintTop + 3; y < kHintTop + kHintHeight - 3; y += 2)
            for (const int x : {kHintLeft + 3, kHintLeft + kHintWidth - 4})
                covered += Near(Pixel(x, y), kHintFace, 8) ? 0 : 1;
        EXPECT_EQ(covered, 0) << step << ": " << std::hex << Pixel(kHintLeft + 20, kHintTop + 20);
    }

    std::shared_ptr<THotelImpl> hotel;
};

} // namespace

TEST_F(HotelTutorialWindowTest, TheFirstShiftsTutorialTeachesTheShiftOnItsFirstGuest)
{
    ASSERT_TRUE(StartBuilt(0, 0));
    hotel = std::dynamic_pointer_cast<THotelImpl>(run->GetGame());
    ASSERT_TRUE(hotel);
    const auto menus = run->GetApplication()->GetMenuManager();
    ASSERT_TRUE(run->RunUntil([&] { return menus->GetTopScreenId() == ID_SKIP_TUTORIAL_DIALOG; }, 2.0f));
    run->Step();
    ClickButton(menus->GetTopScreen(), "YesButton");
    ASSERT_TRUE(AwaitStep("Welcome", 1.0f)) << CurrentStep();
    // No guest before the tutorial lets the first one in.
    EXPECT_TRUE(hotel->GetCustomers().empty());
    ExpectWholeHint("Welcome");
    ClickButton(hotel->GetGameScreen(), "TutorialNextButton");

    ASSERT_TRUE(AwaitStep("CheckIn", 1.0f)) << CurrentStep();
    ASSERT_EQ(hotel->GetCustomers().size(), 1u);
    const auto guest = hotel->GetCustomers().front();
    ASSERT_TRUE(run->RunUntil([&] { return !guest->IsWalking(); }, 10.0f));
    ExpectWholeHint("CheckIn");
    const auto at = guest->GetClip()->GetWorldPosition();
    PressAndMove(static_cast<int>(at.x), static_cast<int>(at.y) - 30, kRoom1X, kRoom1Y);
    Send({Button(false, kRoom1X, kRoom1Y)});
    ASSERT_EQ(guest->GetRoom(), hotel->GetRooms().at(1));
    // The vampire likes red: the red room pays its colour bonus.
    EXPECT_EQ(hotel->GetTotalPoints(), 20);

    ASSERT_TRUE(AwaitStep("ToRoom", 1.0f)) << CurrentStep();
    ExpectWholeHint("ToRoom");
    ASSERT_TRUE(AwaitStep("Suitcase", 30.0f)) << CurrentStep();
    ExpectWholeHint("Suitcase");
    const auto slot = guest->GetLuggageSlot();
    ASSERT_TRUE(slot && slot->slotClip);
    const auto suitcase = slot->slotClip->GetWorldPosition();
    ClickAt(static_cast<int>(suitcase.x), static_cast<int>(suitcase.y));

    ASSERT_TRUE(AwaitStep("CarryUp", 20.0f)) << CurrentStep();
    ExpectWholeHint("CarryUp");
    ClickAt(kRoom1X, kRoom1Y);
    ASSERT_TRUE(AwaitStep("Drink", 30.0f)) << CurrentStep();
    ExpectWholeHint("Drink");
    ClickAt(kBarX, kBarY);
    ASSERT_TRUE(AwaitStep("Serve", 30.0f)) << CurrentStep();
    ExpectWholeHint("Serve");
    ClickAt(kRoom1X, kRoom1Y);
    ASSERT_TRUE(AwaitStep("Done", 30.0f)) << CurrentStep();
    ExpectWholeHint("Done");
    // The suitcase and the drink were served: the colour bonus and two services scored.
    EXPECT_GE(hotel->GetTotalPoints(), 40);
    ClickButton(hotel->GetGameScreen(), "TutorialNextButton");
    EXPECT_TRUE(hotel->GetTutorial()->IsFinished());
}
