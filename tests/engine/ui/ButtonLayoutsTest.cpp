// "...Layout" definitions: columns and rows of buttons that close up over hidden ones.
#include "tests/engine/ui/ButtonTestSupport.h"

#include "engine/content/Clip.h"

#include <gtest/gtest.h>

using namespace Nimbo;

namespace {

// A, B and C share x 300 and start at y 10, 20 and 30, so a later y of 100 or more can only come
// from a layout. D stands at x 500 to show that a vertical flow leaves x alone.
const char* kColumn = R"(<clip name="A" transx="300" transy="10"/><clip name="B" transx="300" transy="20"/>
<clip name="C" transx="300" transy="30"/><clip name="D" transx="500" transy="40"/>
<clip name="Holder" transx="900" transy="5"><clip name="E"/></clip>)";

// EButton names a clip inside Holder and gives Holder as its layout clip, so a flow moves Holder
// and E travels along as its child.
const char* kButtons = R"(
<struct name="AButton" clip="A"/><struct name="BButton" clip="B"/><struct name="CButton" clip="C"/>
<struct name="DButton" clip="D"/><struct name="EButton" clip="Holder.E" layout="Holder"/>)";

} // namespace

TEST_F(ButtonTest, AVerticalFlowStacksTheShownButtonsAndClosesUp)
{
    // Rows start at y 100 and step by 50, giving 100, 150 and 200. The comma puts B and D into one
    // item, and so into one row.
    Attach(kColumn, std::string(kButtons) + R"(
<struct name="MenuLayout" type="vertical_flow" y="100" offset="50" items="item=AButton;item=BButton, DButton;item=CButton"/>)");
    auto worldY = [this](const char* name) { return Button(name)->GetButtonClip()->GetWorldPosition().y; };
    EXPECT_EQ(worldY("AButton"), 100.0f);
    EXPECT_EQ(worldY("BButton"), 150.0f);
    EXPECT_EQ(worldY("DButton"), 150.0f) << "two buttons of one item share the row";
    EXPECT_EQ(worldY("CButton"), 200.0f);
    EXPECT_EQ(Button("DButton")->GetButtonClip()->GetWorldPosition().x, 500.0f) << "x is left alone";
    EXPECT_EQ(Button("DButton")->GetWidget()->GetY(), 150.0f - 32.0f) << "the widget follows its clip";

    // Hiding a button does not show in the positions until the controller runs again, so a Tick or
    // Update comes before each check.
    Button("BButton")->SetShown(false);
    controller_->Tick();
    EXPECT_EQ(worldY("DButton"), 150.0f) << "D alone keeps the row";
    Button("DButton")->SetShown(false);
    controller_->Tick();
    EXPECT_EQ(worldY("CButton"), 150.0f) << "a row of hidden buttons takes no room";
    Button("BButton")->SetShown(true);
    controller_->Update(0.1f);
    EXPECT_EQ(worldY("CButton"), 200.0f);
}

TEST_F(ButtonTest, AHorizontalFlowMovesTheLayoutClip)
{
    Attach(kColumn, std::string(kButtons) + R"(
<struct name="RowLayout" type="horizontal_flow" x="10" offset="0" items="item=EButton;item=AButton"/>)");
    // Holder goes from x 900 to the flow's 10.
    EXPECT_EQ(controller_->GetScene()->GetRoot()->FindChild("Holder")->GetWorldPosition().x, 10.0f);
    EXPECT_EQ(Button("AButton")->GetButtonClip()->GetWorldPosition().x, 10.0f) << "offset 0: one shared place";
    EXPECT_EQ(Button("AButton")->GetButtonClip()->GetWorldPosition().y, 10.0f);
}

TEST_F(ButtonTest, LayoutDefinitionsAreReadByNameTypeAndCodes)
{
    Attach("", R"(
<struct name="Layout" type="vertical_flow"/>
<struct name="MenuLayouts" type="vertical_flow"/>
<struct name="XLayout" type="diagonal_flow"/>
<struct name="NoTypeLayout"/>
<struct name="BadItemsLayout" type="vertical_flow" items="item=&quot;open"/>
<struct name="CodesLayout" type="horizontal_flow" align="right" valign="bottom" placement="position" width="300"
        items="item=A;align=left;valign=middle;item=B, C;placement=position_and_size;placement=odd;item=D;x=1"/>
<struct name="OddAlignLayout" type="vertical_flow" align="middle" placement="odd"/>)");
    const auto& groups = controller_->GetLayoutGroups();
    // Seven definitions go in and two come out: "Layout" and "MenuLayouts" fail by name, two fail
    // by an unknown or absent type, and one by the open quote in its items.
    ASSERT_EQ(groups.size(), 2u);
    const auto& codes = groups[0];
    EXPECT_EQ(codes.type, TButtonController::kHorizontalFlow);
    EXPECT_EQ(codes.alignment, 8 | 2);
    EXPECT_EQ(codes.placement, 0);
    EXPECT_EQ(codes.width, 300.0f);
    ASSERT_EQ(codes.items.size(), 3u);
    EXPECT_EQ(codes.items[0].names, (std::vector<std::string>{"A"}));
    // Codes in the items list act on the items after them: align=left stands before "item=B, C"
    // and is checked there, while the placement codes after it are checked on D.
    EXPECT_EQ(codes.items[1].names, (std::vector<std::string>{"B", "C"}));
    EXPECT_EQ(codes.items[1].alignment, 8 | 2 | 1) << "left added, the unknown valign leaves bottom";
    EXPECT_EQ(codes.items[2].placement, 1) << "an unknown placement leaves the last one";
    // "middle" is no horizontal alignment, so no flag is set, and the unknown placement leaves the
    // default of 1.
    EXPECT_EQ(groups[1].alignment, 0);
    EXPECT_EQ(groups[1].placement, 1);
}
