// Layout scenes turned into buttons: definitions, handlers in their order, sounds, text colours, check boxes,
// sliders and state frames, driven through the widget manager's pointer events.
#include "tests/engine/ui/ButtonTestSupport.h"

#include "engine/content/Clip.h"
#include "engine/content/ClipHelpers.h"
#include "engine/content/RenderableString2.h"
#include "engine/content/TimeAnimation.h"
#include "engine/content/Variable.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Nimbo;

namespace {

using Strings = std::vector<std::string>;

// Packs the text colour as 0xAARRGGBB, the layout of the colour fields in the definitions, so a
// test can compare with the same number. A button without a text gives 0.
std::uint32_t TextArgb(const std::shared_ptr<TButton>& button)
{
    auto text = ClipContentAsText(button->GetTextClip());
    if (!text)
        return 0;
    const Color& c = text->GetColor();
    // The casts make the shifts unsigned, so an alpha of 0xFF does not run into the sign bit of an
    // int.
    return (std::uint32_t(c.a) << 24) | (std::uint32_t(c.r) << 16) | (std::uint32_t(c.g) << 8) | std::uint32_t(c.b);
}

// Lists the direct children only, in the clip's own order, so comparisons cover the order as well
// as the names.
Strings ChildNames(const std::shared_ptr<Clip>& clip)
{
    Strings names;
    for (const auto& child : clip->GetChildren())
        names.push_back(child->GetName());
    return names;
}

// Makes the kind of definition a struct element in a scene gives, so a test can call CreateButton
// without writing a scene for it.
std::shared_ptr<Variable> Definition(const std::vector<std::pair<std::string, std::string>>& fields)
{
    auto variable = std::make_shared<Variable>();
    variable->fields = std::make_shared<Variable::Fields>(fields.begin(), fields.end());
    return variable;
}

// Positions add up along the tree: Play lies at (100, 100) and Quit at (100, 200). The tests work
// out their pointer positions from these.
const char* kMenu = R"(<clip name="Menu" transx="100" transy="100">
  <clip name="Play"/>
  <clip name="Quit" transy="100"/>
</clip>)";

} // namespace

TEST_F(ButtonTest, LayoutVariablesBecomeButtonsOnTheirClips)
{
    Pictures({"BTN", "BTN_OVER"});
    Attach(kMenu, R"(
<struct name="PlayButton" clip="Menu.Play" normal="BTN" over="BTN_OVER" text="#Play"/>
<var name="TitleButton" value="a plain value has no name field"/>
<struct name="QuitButton" clip="Menu.Quit" text="#Quit"/>
<struct name="HelpButton" clip="Menu" debug="true"/>
<struct name="Button" x="700" y="700"/>
<struct name="PlayButton" clip="Menu.Quit"/>
<struct name="Options" clip="Menu"/>)");
    Strings names;
    std::vector<int> ids;
    for (const auto& button : controller_->GetButtons()) {
        names.push_back(button->GetName());
        ids.push_back(button->GetId());
    }
    // Three of the seven entries become buttons. The plain value, the entry marked debug and
    // Options, whose name does not end in Button, are passed over. So is the second PlayButton,
    // which repeats a name and asks for a clip that already holds QuitButton.
    EXPECT_EQ(names, (Strings{"PlayButton", "QuitButton", "Button"}));
    // Entries that are passed over use up no id, so the numbers have no gaps.
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3}));

    // The picture button is centred on its clip: 40 x 20 around (100, 100).
    auto play = Button("PlayButton");
    ASSERT_TRUE(play);
    // The host clip from the layout stays as it is; the button adds a clip of its own, named
    // Button, beneath it.
    EXPECT_EQ(play->GetButtonClip()->GetFullPath(), "_root.Menu.Play.Button");
    EXPECT_EQ(ChildNames(play->GetButtonClip()), (Strings{"Button", "Text"}));
    const auto& widget = play->GetWidget();
    // The corner is the centre less half the size: 100 - 20 = 80 across and 100 - 10 = 90 down.
    EXPECT_EQ(widget->GetX(), 80.0f);
    EXPECT_EQ(widget->GetY(), 90.0f);
    EXPECT_EQ(widget->GetWidth(), 40);
    EXPECT_EQ(widget->GetHeight(), 20);
    EXPECT_EQ(widget->GetParent(), manager_.get()) << "button widgets are top-level widgets";
    EXPECT_EQ(play->GetText(), L"Play");

    // A button without clip gets a Dummy host under the root.
    auto dummy = Button("Button");
    ASSERT_TRUE(dummy);
    // Only the first five letters are compared, so the test does not depend on what follows them
    // in the host's name.
    EXPECT_EQ(dummy->GetButtonClip()->GetParent()->GetName().compare(0, 5, "Dummy"), 0);
    EXPECT_EQ(dummy->GetWidget()->GetWidth(), 64) << "no picture, no text, no size: 64 x 64";
    EXPECT_EQ(dummy->GetWidget()->GetX(), 700.0f - 32.0f);

    EXPECT_EQ(controller_->GetButtonIdByName("QuitButton"), 2);
    EXPECT_FALSE(controller_->FindButtonByName("playbutton")) << "names are matched with their case";
    // A name that is not found gives the id 0, which no button has, since ids start at 1.
    EXPECT_EQ(controller_->GetButtonIdByName("Nothing"), 0);

    // Attaching the scene again makes the buttons anew, with new ids.
    controller_->AttachScene(controller_->GetScene());
    // The first three ids are spent, so the new PlayButton gets 4. The variable play still holds
    // the old button, which keeps its widget alive for the next check.
    EXPECT_EQ(Button("PlayButton")->GetId(), 4);
    EXPECT_FALSE(widget->GetParent()) << "the old widget left the manager";
}

TEST_F(ButtonTest, PointerEventsRunTheHandlersSoundsAndColoursInOrder)
{
    Pictures({"BTN"});
    Attach(kMenu, R"(
<struct name="PlayButton" clip="Menu.Play" normal="BTN" text="#Play" click="snd_click" enter="snd_in"
        leave="snd_out" color="0xFF000001" over_color="0xFF000002" push_color="0xFF000003"/>
<struct name="QuitButton" clip="Menu.Quit" text="#Quit" next="ID_BACK" dialog="ID_EXIT"/>)");
    auto play = Button("PlayButton");
    EXPECT_EQ(TextArgb(play), 0xFF000001u);

    // The picture covers x from 80 to 120. At 90 the pointer is over its opaque left half, at 110
    // it would be over the faint right half.
    Move(90, 100);
    EXPECT_EQ(TextArgb(play), 0xFF000002u) << "over colour";
    Press(90, 100);
    EXPECT_EQ(TextArgb(play), 0xFF000003u) << "push colour";
    EXPECT_TRUE(manager_->IsPointerHeld());
    Release(90, 100);
    EXPECT_FALSE(manager_->IsPointerHeld());
    EXPECT_EQ(TextArgb(play), 0xFF000002u) << "released under the pointer: over colour";
    Move(500, 500);
    EXPECT_EQ(TextArgb(play), 0xFF000001u);
    // One sound for each of the three events, with the click sounding once although the button was
    // both pressed and released.
    EXPECT_EQ(app_->sounds, (Strings{"snd_in", "snd_click", "snd_out"}));

    // The right half of the picture is too faint (alpha 100) for a hit: nothing happens there.
    ClickAt(110, 100);
    // Pressed on the button, released elsewhere: no click.
    Move(90, 100);
    Press(90, 100);
    Move(500, 500);
    Release(500, 500);
    // A right click changes nothing.
    Move(90, 100);
    Press(90, 100, -1);
    Release(90, 100, -1);
    Move(500, 500);
    // The three enter and leave pairs come from the full click, the press that was dragged away
    // and the right click. The click on the faint half adds nothing, and only the first visit
    // holds a click.
    EXPECT_EQ(events_, (Strings{"enter PlayButton", "click PlayButton", "leave PlayButton", "enter PlayButton",
                                "leave PlayButton", "enter PlayButton", "leave PlayButton"}));

    events_.clear();
    const auto quit = Button("QuitButton")->GetWidget();
    // QuitButton has no picture, so a point two pixels inside its corner already counts as a hit.
    ClickAt(int(quit->GetX()) + 2, int(quit->GetY()) + 2);
    // The dialog handler runs before the next handler, although the definition names next first.
    EXPECT_EQ(events_, (Strings{"enter QuitButton", "click QuitButton", "dialog QuitButton", "next QuitButton"}));
}

TEST_F(ButtonTest, TouchModeSilencesEnterAndLeaveAndShowsThePushPicture)
{
    // Touch mode is switched on before the scene is attached, so the button's pictures and hit
    // test are chosen with it in force.
    touch_ = true;
    Pictures({"BTN", "BTN_OVER", "BTN_PUSH"});
    Attach(kMenu, R"(
<struct name="PlayButton" clip="Menu.Play" normal="BTN" over="BTN_OVER" push="BTN_PUSH" click="c" enter="e"
        leave="l"/>)");
    auto play = Button("PlayButton");
    // The over state takes the push picture in place of the declared BTN_OVER.
    EXPECT_EQ(play->GetWidget()->m_overImage, "BTN_PUSH");
    EXPECT_FALSE(play->GetWidget()->IsPerPixelHitTest()) << "touch turns per-pixel hits off by default";
    // This is the point that missed the faint half of the picture in the test above. With
    // per-pixel hits off the whole rectangle counts, so the same click now lands.
    ClickAt(110, 100);
    Move(500, 500);
    EXPECT_EQ(app_->sounds, (Strings{"c"}));
    // The handlers for enter and leave still run; touch mode suppresses their sounds alone.
    EXPECT_EQ(events_, (Strings{"enter PlayButton", "click PlayButton", "leave PlayButton"}));
}

TEST_F(ButtonTest, RestrictListsDecideByThisPlatform)
{
    // The scene is empty because the buttons are made by direct calls below.
    Attach("", "");
    // An entry that names this platform stops the button, and a "!" turns the entry around: "pc"
    // makes none, "!pc" makes one. One stopping entry is enough: in "mac,!linux" the first entry
    // does not apply here, but the second stops the button. Case and surrounding blanks do not
    // matter, an empty list stops nothing, and a lone "!" stops the button.
    struct Case
    {
        const char* restrict;
        bool made;
    } cases[] = {
        {"pc", false},         {"!pc", true},      {"!", false}, {" PC  ,mac", false},   {"mac, iphone", true},
        {"mac,!linux", false}, {"Windows", false}, {"", true},   {"!desktop,pc", false},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Each row gets a name of its own, so a refusal comes from its list and not from a button
        // made by an earlier row.
        const std::string name = "R" + std::to_string(n++) + "Button";
        auto made = controller_->CreateButton(name, -1, -1, Definition({{"name", name}, {"restrict", c.restrict}}));
        EXPECT_EQ(bool(made), c.made) << '"' << c.restrict << '"';
    }
}

TEST_F(ButtonTest, TextsSizesAndTextCopies)
{
    Pictures({"BTN"});
    Attach("<clip name=\"A\"/><clip name=\"B\"/><clip name=\"C\"/><clip name=\"D\"/><clip name=\"E\"/>", "");
    app_->AddLocalizedText("KEY_PLAY", L"Spielen");
    // A leading "#" marks the text as literal. Otherwise it is a key, and an unknown key is shown
    // as it stands. A shadow adds one copy of the text and an outline eight, placed before Text in
    // the list of children. Row B gets no outline copies because its outline colour is 0, and row
    // C no shadow because its distance is 0. With an unknown font there is no text clip at all.
    struct Case
    {
        // Each row has its own host, since a clip that already holds a button refuses another.
        const char* clip;
        std::vector<std::pair<std::string, std::string>> fields;
        std::wstring text;
        Strings children;
    } cases[] = {
        {"A", {{"text", "KEY_PLAY"}}, L"Spielen", {"Button", "Text"}},
        {"B",
         {{"text", "UNKNOWN_KEY"}, {"outline", "2"}, {"outline_color", "0"}, {"shadow", "0xFF000000"}},
         L"UNKNOWN_KEY",
         {"Button", "TextShadow", "Text"}},
        {"C", {{"text", "#"}, {"shadow", "0xFF000000"}, {"shadow_distance", "0"}}, L"", {"Button", "Text"}},
        {"D",
         {{"text", "#Hi"}, {"outline", "2"}},
         L"Hi",
         {"Button", "TextShadowLeft", "TextShadowRight", "TextShadowBottom", "TextShadowTop", "TextShadowLeftTop",
          "TextShadowLeftBottom", "TextShadowRightTop", "TextShadowRightBottom", "Text"}},
        {"E", {{"text", "#Hi"}, {"font", "NO_SUCH_FONT"}}, L"", {"Button"}},
    };
    for (const auto& c : cases) {
        // The rows are const here, so the clip is added to a copy of the fields.
        auto fields = c.fields;
        fields.emplace_back("clip", c.clip);
        auto button = controller_->CreateButton(std::string(c.clip) + "Button", -1, -1, Definition(fields));
        ASSERT_TRUE(button) << c.clip;
        EXPECT_EQ(button->GetText(), c.text) << c.clip;
        EXPECT_EQ(ChildNames(button->GetButtonClip()), c.children) << c.clip;
    }
    // The copies follow the text.
    auto outlined = Button("DButton");
    outlined->SetText(L"Ho");
    EXPECT_EQ(ClipContentAsText(outlined->GetButtonClip()->FindChild("TextShadowTop"))->GetWideText(), L"Ho");
    auto copy = outlined->GetButtonClip()->FindChild("TextShadowRightBottom");
    // The outline is 2 wide, so the copy at the lower right is moved by 2 both ways.
    EXPECT_EQ(copy->GetPosition().x, 2.0f);
    EXPECT_EQ(copy->GetPosition().y, 2.0f);
    Button("AButton")->SetTextKey("UNKNOWN_KEY");
    // The key reads back as it was set even though no localized text exists for it.
    EXPECT_EQ(Button("AButton")->GetTextKey(), "UNKNOWN_KEY");
    // Measured from the text: "Spielen" in the default font is wider than the 64 of an empty button.
    EXPECT_GT(Button("AButton")->GetWidget()->GetWidth(), 20);
    EXPECT_NE(Button("AButton")->GetWidget()->GetWidth(), 64);

    // Sizes: the picture's, the definition's, and alignment moving the widget off the clip's centre.
    auto sized = controller_->CreateButton(
        "SizedButton", -1, -1, Definition({{"normal", "BTN"}, {"width", "120"}, {"align", "left"}, {"valign", "top"}}));
    ASSERT_TRUE(sized);
    // The definition gives a width alone, so the height still comes from the picture.
    EXPECT_EQ(sized->GetWidget()->GetWidth(), 120);
    EXPECT_EQ(sized->GetWidget()->GetHeight(), 20);
    // Left alignment moves the widget by half its width, 120 / 2 = 60, and top alignment by half
    // its height, 20 / 2 = 10.
    EXPECT_EQ(sized->m_offsetX, 60.0f);
    EXPECT_EQ(sized->m_offsetY, 10.0f);
    // A host clip holds one button; the refused definition uses up no id.
    const int next = controller_->GetNextId();
    // Clip A still holds AButton from the table above, so this call makes nothing and the next id
    // stays the same.
    EXPECT_FALSE(controller_->CreateButton("OtherButton", -1, -1, Definition({{"clip", "A"}})));
    EXPECT_EQ(controller_->GetNextId(), next);
}

TEST_F(ButtonTest, CheckBoxesToggleAndKeepTheirStateThroughDisabling)
{
    Pictures({"BOX", "BOX_ON", "BOX_OFF_GREY", "BOX_ON_GREY", "GREY"});
    Attach("<clip name=\"A\" transx=\"100\" transy=\"10\"/><clip name=\"B\" transy=\"200\"/><clip name=\"C\"/><clip "
           "name=\"D\"/>",
           R"(
<struct name="SoundButton" clip="A" normal="BOX" check="BOX_ON" text="#Sound" color="0xFF000001"
        check_color="0xFF000002" disabled_color="0xFF000003" over_color="0xFF000004" check_disabled="BOX_ON_GREY"
        uncheck_disabled="BOX_OFF_GREY"/>
<struct name="OnlyCheckedGreyButton" clip="B" normal="BOX" check="BOX_ON" disabled="GREY"
        check_disabled="BOX_ON_GREY" enable="false"/>
<struct name="OnlyUncheckedGreyButton" clip="C" normal="BOX" check="BOX_ON" disabled="GREY"
        uncheck_disabled="BOX_OFF_GREY" enable="false" checked="true"/>
<struct name="MissingCheckButton" clip="D" normal="BOX" check="NO_SUCH_PICTURE"/>)");
    auto box = Button("SoundButton");
    ASSERT_TRUE(box->IsCheckBox());
    // The check picture is what makes a button a check box. When it cannot be found, the button
    // stays a plain one.
    EXPECT_FALSE(Button("MissingCheckButton")->IsCheckBox());

    // The clip lies at (100, 10), so x = 90 is in the opaque left half of the 40 pixel wide
    // picture.
    ClickAt(90, 10);
    // A check box reports check where a plain button reports click.
    EXPECT_EQ(events_, (Strings{"enter SoundButton", "check SoundButton"}));
    EXPECT_TRUE(box->IsChecked());
    EXPECT_EQ(box->GetWidget()->m_normalImage, "BOX_ON");
    EXPECT_EQ(TextArgb(box), 0xFF000004u) << "still under the pointer: over colour";
    Move(500, 500);
    // The over colour ranks above the checked colour, and the checked colour above the normal one,
    // so this value appears only after the pointer has left.
    EXPECT_EQ(TextArgb(box), 0xFF000002u) << "checked colour once the pointer leaves";

    box->SetEnabled(false);
    EXPECT_EQ(box->GetWidget()->m_normalImage, "BOX_ON_GREY");
    EXPECT_TRUE(box->IsChecked());
    EXPECT_EQ(TextArgb(box), 0xFF000002u) << "a disabled check box keeps the colour of its check state";
    // Disabling keeps the pointer out but not the code: Check and Uncheck still work, and the grey
    // picture follows the new state at once.
    box->Uncheck();
    EXPECT_EQ(box->GetWidget()->m_normalImage, "BOX_OFF_GREY");
    EXPECT_EQ(TextArgb(box), 0xFF000001u) << "unchecked while disabled: the normal colour";
    box->Check();
    EXPECT_EQ(TextArgb(box), 0xFF000002u);
    ClickAt(90, 10);
    EXPECT_TRUE(box->IsChecked()) << "a disabled button takes no clicks";
    // The state was held through the disabled spell, so the box returns to the checked picture and
    // not to the normal one.
    box->SetEnabled(true);
    EXPECT_EQ(box->GetWidget()->m_normalImage, "BOX_ON");
    EXPECT_TRUE(box->IsChecked());
    EXPECT_EQ(TextArgb(box), 0xFF000002u);

    // "check_disabled" alone: the unchecked disabled box falls back to the disabled picture instead of none.
    EXPECT_EQ(Button("OnlyCheckedGreyButton")->GetWidget()->m_normalImage, "GREY");
    // Checking it while it is disabled finds the picture declared for that state, so the fallback
    // no longer applies.
    Button("OnlyCheckedGreyButton")->Check();
    EXPECT_EQ(Button("OnlyCheckedGreyButton")->GetWidget()->m_normalImage, "BOX_ON_GREY");
    // "uncheck_disabled" alone is not used: both disabled looks are the disabled picture.
    EXPECT_EQ(Button("OnlyUncheckedGreyButton")->GetWidget()->m_normalImage, "GREY");
    Button("OnlyUncheckedGreyButton")->Uncheck();
    EXPECT_EQ(Button("OnlyUncheckedGreyButton")->GetWidget()->m_normalImage, "GREY");
}

// A normal image no manifest declares leaves the button as one without a picture: sized by its text, and taking
// the pointer over its whole area (there is no picture to build a hit map from).
TEST_F(ButtonTest, AnUndeclaredNormalImageSizesTheButtonByItsText)
{
    Attach(kMenu, R"(
<struct name="PlayButton" clip="Menu.Play" normal="NOT_DECLARED" text="#Quit"/>
<struct name="QuitButton" clip="Menu.Quit" text="#Quit"/>)");
    // Both buttons carry the same text, so equal sizes show that the undeclared picture
    // contributes nothing to the measurement.
    const auto& lost = Button("PlayButton")->GetWidget();
    const auto& plain = Button("QuitButton")->GetWidget();
    EXPECT_GT(lost->GetWidth(), 0);
    EXPECT_EQ(lost->GetWidth(), plain->GetWidth());
    EXPECT_EQ(lost->GetHeight(), plain->GetHeight());
    events_.clear();
    // The click goes to the middle of the widget. Only the click events are counted, so the enter
    // event that comes along does not matter.
    ClickAt(int(lost->GetX()) + lost->GetWidth() / 2, int(lost->GetY()) + lost->GetHeight() / 2);
    EXPECT_EQ(std::count(events_.begin(), events_.end(), "click PlayButton"), 1);
}

TEST_F(ButtonTest, SlidersFollowTheDragAndReportTheirValue)
{
    Pictures({"KNOB"});
    Attach(R"(<clip name="Track" transx="100" transy="300"/>)", R"(
<struct name="VolumeButton" clip="Track" normal="KNOB" slide="horizontal" min="0" max="200" x="50"/>
<struct name="BrokenButton" slide="vertical" min="0" max="10" min_value="2" max_value="1"/>)");
    // The value is the place of x between min and max: (50 - 0) / (200 - 0) = 0.25.
    auto slider = Button("VolumeButton");
    EXPECT_EQ(slider->m_slideType, TButton::kSlideHorizontal);
    EXPECT_FLOAT_EQ(slider->GetSliderValue(), 0.25f);
    // The limits of the value must be in order. With min_value 2 above max_value 1 the button is
    // still made, but without a slide direction.
    EXPECT_EQ(Button("BrokenButton")->m_slideType, TButton::kSlideNone) << "min_value above max_value";

    // The knob's opaque left half lies around (140, 300).
    Move(140, 300);
    // The knob's centre is at 100 + 50 = 150, so its picture runs from 130 to 170. The drag is
    // measured from the point of the press, which keeps the knob from jumping to the pointer.
    Press(140, 300);
    manager_->OnPointerMove(160, 300);
    // The pointer went from 140 to 160, so the knob moves by 20, from 50 to 70.
    EXPECT_EQ(slider->GetButtonClip()->GetPosition().x, 70.0f);
    manager_->OnPointerMove(175, 305);
    // 35 pixels from the press give 50 + 35 = 85. The pointer also moved down by 5, which a
    // horizontal slider ignores, as the next check shows.
    EXPECT_EQ(slider->GetButtonClip()->GetPosition().x, 85.0f);
    EXPECT_EQ(slider->GetButtonClip()->GetPosition().y, 0.0f);
    Release(175, 305);
    // The slide starts with the first move, not with the press. That leaves room for a press and
    // release in one place to count as a click, and a drag ends without one.
    EXPECT_EQ(events_, (Strings{"enter VolumeButton", "slidestart VolumeButton", "slide VolumeButton",
                                "slide VolumeButton", "slideend VolumeButton"}));
    EXPECT_FALSE(controller_->GetHeldSlider());

    // Clicking without moving is a click; dragging past the end stops at "max".
    events_.clear();
    // The knob is now centred at 185 and its opaque half runs from 165 to 185, so 175 hits it.
    Press(175, 305);
    Release(175, 305);
    EXPECT_EQ(events_, (Strings{"click VolumeButton"}));
    Press(175, 305);
    manager_->OnPointerMove(260, 305);
    // From the press at 175 this is 225 pixels, and 85 + 225 = 310 is held at the maximum of 200.
    manager_->OnPointerMove(400, 305);
    EXPECT_EQ(slider->GetButtonClip()->GetPosition().x, 200.0f);
    EXPECT_FLOAT_EQ(slider->GetSliderValue(), 1.0f);
    Release(400, 305);

    // The right or middle button does not drag the knob.
    events_.clear();
    // The knob rests at 100 + 200 = 300, so 290 is on its opaque half and the press does reach it.
    // What is refused is the drag by these buttons.
    for (int code : {-1, 3}) {
        Move(290, 305);
        Press(290, 305, code);
        manager_->OnPointerMove(240, 305);
        Release(240, 305, code);
        EXPECT_EQ(slider->GetButtonClip()->GetPosition().x, 200.0f) << code;
    }
    EXPECT_EQ(std::count(events_.begin(), events_.end(), "slide VolumeButton"), 0);

    // A value above the range is held at its end, so 2.0 leaves the knob at 200. Setting 0.5 next
    // puts it halfway, at 100.
    slider->SetSliderValue(2.0f);
    EXPECT_EQ(slider->GetButtonClip()->GetPosition().x, 200.0f);
    slider->SetSliderValue(0.5f);
    EXPECT_EQ(slider->GetButtonClip()->GetPosition().x, 100.0f);
}

TEST_F(ButtonTest, ASliderUnderAClipScaledToNothingStaysPut)
{
    Pictures({"KNOB"});
    Attach(R"(<clip name="Track" transx="100" transy="300"/>)", R"(
<struct name="VolumeButton" clip="Track" normal="KNOB" slide="horizontal" min="0" max="200" x="50"/>)");
    auto slider = Button("VolumeButton");
    Move(140, 300);
    Press(140, 300);
    // The scale drops to zero between the press and the move. A pointer position cannot be
    // converted back through such a scale, so the knob has to keep its place at 50.
    controller_->GetScene()->GetRoot()->FindChild("Track")->SetScale(0.0f, 0.0f);
    manager_->OnPointerMove(141, 300);
    EXPECT_EQ(slider->GetButtonClip()->GetPosition().x, 50.0f);
    Release(141, 300);
    // Nor does a button scaled to nothing take clicks where its widget still lies.
    const auto& widget = slider->GetWidget();
    // The widget still has its old position, so these coordinates lie inside its rectangle and a
    // hit must be refused because of the scale.
    ClickAt(int(widget->GetX()) + 5, int(widget->GetY()) + 5);
    EXPECT_FALSE(widget->IsOver());
    for (const std::string& event : events_)
        EXPECT_EQ(event.find("click"), std::string::npos) << event;
    // Searching for the bare word also catches slidestart and slideend, so no stage of a drag may
    // have been reported.
    for (const std::string& event : events_)
        EXPECT_EQ(event.find("slide"), std::string::npos) << event;
}

TEST_F(ButtonTest, StateFramesPlayOnTheAnimationAbovetheButton)
{
    Pictures({"BTN"});
    Attach(R"(
<Animation name="Anim" transx="300" transy="300">
  <clip name="PIVOT_Host"><clip name="Host"/></clip>
  <Timelines Id="Anim">
    <Timeline Id="Host"><KeyFrame><Time value="0"/><Position x="0" y="0"/></KeyFrame></Timeline>
    <NamedFrames>
      <NamedFrame Name="Normal" Time="0" Command="stop"/>
      <NamedFrame Name="EndNormal" Time="1" Command="stop"/>
      <NamedFrame Name="InitFocus" Time="5" Command="play"/>
      <NamedFrame Name="EndInitFocus" Time="7" Command="stop"/>
      <NamedFrame Name="Focus" Time="10" Command="play"/>
      <NamedFrame Name="EndFocus" Time="12" Command="stop"/>
    </NamedFrames>
  </Timelines>
</Animation>)",
           R"(<struct name="AnimatedButton" clip="Anim.PIVOT_Host.Host" normal="BTN"/>)");
    auto button = Button("AnimatedButton");
    // The animation is looked up from the host, the parent of the button's own clip. The host sits
    // in a PIVOT_ clip under Anim, and its frames are the ones the button plays.
    auto animation = GetPivotedAnimation(button->GetButtonClip()->GetParent());
    ASSERT_TRUE(animation);
    // With no pointer over it the button starts in Normal.
    EXPECT_EQ(button->m_frameState, "Normal");

    // The animation is at (300, 300), so 290 is on the opaque half of the picture.
    Move(290, 300);
    EXPECT_EQ(button->m_frameState, "Focus") << "the Init frame names the state";
    EXPECT_EQ(animation->GetFrame(), 5) << "Init first";
    // Three sixtieths of a second are enough to run from frame 5 past the end of InitFocus at 7.
    // Focus then begins at 10, and the frame must still lie before its end at 12.
    animation->Update(3.0f / 60.0f);
    EXPECT_GE(animation->GetFrame(), 10) << "the end of InitFocus starts Focus";
    EXPECT_LT(animation->GetFrame(), 12);
}

TEST_F(ButtonTest, WidgetsJoinAndLeaveTheManagerWithTheScreen)
{
    Pictures({"BTN"});
    auto other = std::make_shared<Widget>();
    other->BindSelf(other);
    // This widget joins before the buttons do, so the order below shows which buttons are placed
    // beneath it and which above.
    manager_->AddWidget(other.get());
    Attach(kMenu, R"(
<struct name="PlayButton" clip="Menu.Play" normal="BTN"/>
<struct name="BackdropButton" clip="Menu.Quit" normal="BTN" background="true"/>)");
    const std::vector<Widget*> order(manager_->GetChildren().begin(), manager_->GetChildren().end());
    // The size is asserted first because the checks after it index the list.
    ASSERT_EQ(order.size(), 4u);
    EXPECT_EQ(order[0], screen_.get());
    EXPECT_EQ(order[1], Button("BackdropButton")->GetWidget().get())
        << "a background button lies right above its screen";
    EXPECT_EQ(order[2], other.get());
    EXPECT_EQ(order[3], Button("PlayButton")->GetWidget().get());

    // Hidden clips hide the widget: a hidden host takes no clicks.
    controller_->GetScene()->GetRoot()->FindChild("Menu")->SetShown(false);
    controller_->Tick();
    EXPECT_FALSE(Button("PlayButton")->GetWidget()->IsShown());
    ClickAt(90, 100);
    EXPECT_TRUE(events_.empty());

    // Holding the button here keeps it alive after its removal, so its widget and its id can still
    // be checked.
    auto play = Button("PlayButton");
    controller_->RemoveButtonByName("PlayButton");
    EXPECT_FALSE(controller_->FindButtonByName("PlayButton"));
    EXPECT_FALSE(play->GetWidget()->GetParent());
    // Removal takes the button's own clip out of the scene too, which leaves the host free for the
    // button made next.
    EXPECT_FALSE(controller_->GetScene()->GetRoot()->FindChild("Menu.Play.Button"));

    // The scene's definition makes the button again, at its picture's size; a name it lacks makes nothing.
    auto again = controller_->CreateLibraryButton("PlayButton");
    ASSERT_TRUE(again);
    EXPECT_NE(again->GetId(), play->GetId());
    EXPECT_EQ(again->GetWidget()->GetWidth(), 40);
    EXPECT_EQ(again->GetWidget()->GetHeight(), 20);
    EXPECT_EQ(again->GetWidget()->GetParent(), manager_.get());
    EXPECT_FALSE(controller_->CreateLibraryButton("NoSuchButton"));

    controller_->DetachFromManager(manager_.get());
    // The backdrop button and the one made again both leave; the screen and the other widget were
    // not the controller's and stay.
    EXPECT_EQ(manager_->GetChildren().size(), 2u);
}

// A widget shows what its clip does after every kind of change that decides it, also after frames without one.
TEST_F(ButtonTest, WidgetsFollowEveryChangeOfTheirClipsAfterStillFrames)
{
    Pictures({"BTN"});
    Attach(kMenu, R"(<struct name="PlayButton" clip="Menu.Play" normal="BTN"/>)");
    const auto menu = controller_->GetScene()->GetRoot()->FindChild("Menu");
    const auto play = menu->FindChild("Play");
    const auto widget = Button("PlayButton")->GetWidget();
    // The second tick is a frame in which nothing changes. Each later change therefore comes after
    // a still frame, where a result kept from earlier frames could go stale.
    const auto shownAfterFrames = [&] {
        controller_->Tick();
        controller_->Tick();
        return widget->IsShown();
    };
    ASSERT_TRUE(shownAfterFrames());

    menu->SetShown(false);
    EXPECT_FALSE(shownAfterFrames()) << "a clip above hidden";
    menu->SetShown(true);
    EXPECT_TRUE(shownAfterFrames()) << "shown again";
    // The clip decides: a widget hidden directly is shown again by the next ticks, because its
    // clip is still visible.
    widget->SetShown(false);
    EXPECT_TRUE(shownAfterFrames()) << "a widget hidden by hand";

    auto hidden = Clip::CreateDetached("Hidden");
    hidden->SetShown(false);
    // The clip is taken from its old parent before it joins the new one. The variable play keeps
    // it alive in between, and later while it belongs to no tree.
    menu->RemoveChild(play);
    hidden->AddChild(play);
    EXPECT_FALSE(shownAfterFrames()) << "moved under a hidden clip";
    hidden->RemoveChild(play);
    EXPECT_TRUE(shownAfterFrames()) << "taken out of every tree";
    // This sets the parent on the child directly, without AddChild, so the widget must notice a
    // change made by that route as well.
    play->SetParent(hidden);
    EXPECT_FALSE(shownAfterFrames()) << "given a hidden parent by hand";
    // Dropping the hidden clip while it is still set as the parent leaves nothing above play to
    // hide it, so the widget must come back.
    hidden.reset();
    EXPECT_TRUE(shownAfterFrames()) << "that parent gone";
}
