// Building one button from its definition variable: the record, the widget and the clip subtree.
#include "engine/content/ClipHelpers.h"
#include "engine/ui/Button.h"
#include "engine/ui/ButtonController.h"

#include "Renderer/Image.h"
#include "engine/content/Clip.h"
#include "engine/content/RenderableString2.h"
#include "engine/content/ResourceManager.h"
#include "engine/content/Scene.h"
#include "engine/content/Variable.h"
#include "engine/core/Log.h"
#include "engine/core/NimboAppBase.h"
#include "engine/core/System.h"
#include "engine/core/TextUtils.h"
#include "engine/ui/WidgetContainer.h"
#include "engine/ui/WidgetServices.h"

#include <cfloat>
#include <cmath>
#include <set>
#include <vector>

namespace Nimbo {

namespace {

// Stands for a coordinate or range end the definition did not give.
constexpr float kNotGiven = FLT_MAX;

// Every key of a button definition, read in the order the definitions document them.
struct ButtonDefinition
{
    // An empty string in any of these stands for a key the definition did not give.
    std::string normal, over, push, disabled, checkDisabled, uncheckDisabled, clip, layout;
    // A negative width or height means the size is still open; CreateButton then takes it from the
    // picture, the text or 64. Zero is a real size and is kept.
    float x = kNotGiven, y = kNotGiven, width = 0, height = 0;
    std::string font, text;
    std::uint32_t color = 0, overColor = 0, pushColor = 0, outlineColor = 0, checkColor = 0, disabledColor = 0;
    std::uint32_t shadow = 0;
    float shadowDistance = 1.75f, shadowAngle = -45.0f, outline = 0.0f;
    bool visible = true;
    std::string align, valign, textAlign, textValign, enter, leave, click, next, dialog, check;
    bool checked = false;
    std::string slide;
    float min = kNotGiven, max = kNotGiven, minValue = kNotGiven, maxValue = kNotGiven;
    bool enable = true, disableHitMap = false, debug = false;
    std::string restrict;
    bool background = false, filtering = true;

    // widthArgument and heightArgument are only fallbacks: the definition's own "width" and
    // "height" win over what the caller asked for. touch is the default for "disable_hit_map", so
    // on a touch device a button tests its whole rectangle unless the definition says otherwise.
    void Read(const Variable& v, int widthArgument, int heightArgument, bool touch)
    {
        // Variable only hands out signed ints, so an ARGB colour is cast on the way in and back on
        // the way out; 0xFF000000 goes through as a negative int and returns with the same bits.
        auto colour = [&v](const char* key, std::uint32_t fallback) {
            int value = 0;
            v.GetInt(key, value, static_cast<int>(fallback));
            return static_cast<std::uint32_t>(value);
        };
        v.GetString("normal", normal, "");
        v.GetString("over", over, "");
        v.GetString("push", push, "");
        v.GetString("disabled", disabled, "");
        v.GetString("check_disabled", checkDisabled, "");
        v.GetString("uncheck_disabled", uncheckDisabled, "");
        v.GetString("clip", clip, "");
        v.GetString("layout", layout, "");
        v.GetFloat("x", x, kNotGiven);
        v.GetFloat("y", y, kNotGiven);
        v.GetFloat("width", width, static_cast<float>(widthArgument));
        v.GetFloat("height", height, static_cast<float>(heightArgument));
        v.GetString("font", font, "FONT_DEFAULT");
        v.GetString("text", text, "");
        // This colour has to be read before the over, push, check and disabled ones, because they
        // fall back on its value. A definition that gives only "color" gets the same colour in all
        // of those states.
        color = colour("color", 0xFF000000u);
        overColor = colour("over_color", color);
        pushColor = colour("push_color", color);
        outlineColor = colour("outline_color", 0xFFFFFFFFu);
        checkColor = colour("check_color", color);
        disabledColor = colour("disabled_color", color);
        shadow = colour("shadow", 0);
        v.GetFloat("shadow_distance", shadowDistance, 1.75f);
        v.GetFloat("shadow_angle", shadowAngle, -45.0f);
        v.GetFloat("outline", outline, 0.0f);
        v.GetBool("visible", visible, true);
        v.GetString("align", align, "");
        v.GetString("valign", valign, "");
        v.GetString("text_align", textAlign, "");
        v.GetString("text_valign", textValign, "");
        v.GetString("enter", enter, "");
        v.GetString("leave", leave, "");
        v.GetString("click", click, "");
        v.GetString("next", next, "");
        v.GetString("dialog", dialog, "");
        v.GetString("check", check, "");
        v.GetBool("checked", checked, false);
        v.GetString("slide", slide, "");
        v.GetFloat("min", min, kNotGiven);
        v.GetFloat("max", max, kNotGiven);
        v.GetFloat("min_value", minValue, kNotGiven);
        v.GetFloat("max_value", maxValue, kNotGiven);
        v.GetBool("enable", enable, true);
        v.GetBool("disable_hit_map", disableHitMap, touch);
        v.GetBool("debug", debug, false);
        v.GetString("restrict", restrict, "");
        v.GetBool("background", background, false);
        v.GetBool("filtering", filtering, true);
        // Numbers that are no finite value count as not given: they would reach clip positions and int casts.
        for (float* value : {&x, &y, &min, &max, &minValue, &maxValue})
            if (!std::isfinite(*value))
                *value = kNotGiven;
        if (!std::isfinite(width))
            width = static_cast<float>(widthArgument);
        if (!std::isfinite(height))
            height = static_cast<float>(heightArgument);
        if (!std::isfinite(outline))
            outline = 0.0f;
        // A distance of 0 fails the shadowDistance > 0 test in CreateButton, so a shadow with an
        // unusable angle or distance is left out and not drawn at a wrong place.
        if (!std::isfinite(shadowDistance) || !std::isfinite(shadowAngle))
            shadowDistance = 0.0f;
    }
};

// The "restrict" list: the first piece that matches this platform removes the button; "!" turns a piece round.
bool IsRestricted(const std::string& restrict)
{
    // Written in lower case because the list is lowered before it is split; "PC" and "pc"
    // therefore match alike.
    static const std::set<std::string> platform = {"pc", "desktop", "windows"};
    std::vector<std::string> pieces;
    SplitText(ToLowerUtf8(restrict), pieces, ",", true);
    for (const std::string& piece : pieces) {
        // "pc" is listed and not negated, so it removes the button; "!pc" is listed and negated,
        // so it does not. "!android" is negated and not listed, so it removes the button here. An
        // empty piece is neither, which is why an empty list restricts nothing.
        const bool negated = !piece.empty() && piece[0] == '!';
        const bool listed = platform.count(negated ? piece.substr(1) : piece) != 0;
        if (negated != listed)
            return true;
    }
    return false;
}

std::wstring LocalizedText(const std::string& key)
{
    // Without an application there is nobody to translate, so the key itself becomes the text.
    if (auto application = System::GetApplication())
        return application->GetText(key);
    return Utf8ToWide(key);
}

std::shared_ptr<TRenderableString2> MakeText(Font* font, bool literal, const std::wstring& text, const std::string& key,
                                             int hAlign, int vAlign, std::uint32_t colour)
{
    // The string starts out empty and gets its content from exactly one of two setters: a literal
    // goes in as finished wide text, anything else goes in as its key. CreateButton passes both
    // forms, and the unused one is ignored.
    auto content = std::make_shared<TRenderableString2>(std::string(), font);
    if (literal)
        content->SetTextW(text);
    else
        content->SetText(key);
    content->SetHAlign(hAlign);
    content->SetVAlign(vAlign);
    content->SetColor(Color::ColorFromArgb(colour));
    return content;
}

} // namespace

// Builds the record and the widget first, then hangs the clips below a host clip, and registers
// everything only at the end. Null comes back for a missing definition, a name already in use, a
// restricted or debug button, a scene without root, or a host that cannot take the button. On
// those paths m_buttons, the manager and m_nextId are unchanged, so a new early return belongs
// above the registration.
std::shared_ptr<TButton> TButtonController::CreateButton(const std::string& name, std::int32_t width,
                                                         std::int32_t height,
                                                         const std::shared_ptr<Variable>& definition)
{
    if (!definition || LookupButtonByName(name))
        return nullptr;
    const bool touch = GetWidgetServices().IsTouchActive();
    ButtonDefinition d;
    d.Read(*definition, width, height, touch);
    if (IsRestricted(d.restrict) || d.debug)
        return nullptr;

    // A leading '#' marks text to be shown as it stands: "#Play" shows "Play", while "Play" is
    // looked up as a key.
    const bool literal = !d.text.empty() && d.text[0] == '#';
    const std::wstring text = literal ? Utf8ToWide(d.text.substr(1)) : LocalizedText(d.text);
    // On touch the push picture replaces the over picture, whatever "over" said. This must come
    // before the record and the widget copy d.over.
    if (touch)
        d.over = d.push;

    // Record and widget are given the same id, so a listener call that carries the widget's id can
    // be matched to its record.
    auto button = std::make_shared<TButton>(m_nextId, name);
    button->m_self = button;
    button->m_next = d.next;
    button->m_dialog = d.dialog;
    button->m_normalImage = d.normal;
    // The disabled pictures fall back in a chain: "disabled" on the normal picture,
    // "check_disabled" on the result of that. The order of these assignments matters, as each
    // reads the one before.
    button->m_disabledImage = d.disabled.empty() ? d.normal : d.disabled;
    button->m_checkDisabledImage = d.checkDisabled.empty() ? button->m_disabledImage : d.checkDisabled;
    // An unchecked disabled check box without its own picture shows the disabled one instead of nothing.
    button->m_uncheckDisabledImage =
        !d.checkDisabled.empty() && !d.uncheckDisabled.empty() ? d.uncheckDisabled : button->m_disabledImage;
    button->m_checkImage = d.check;
    button->m_checked = d.checked;
    button->m_color = d.color;
    button->m_overColor = d.overColor;
    button->m_pushColor = d.pushColor;
    button->m_outlineColor = d.outlineColor;
    button->m_checkColor = d.checkColor;
    button->m_disabledColor = d.disabledColor;
    button->m_outline = d.outline;
    button->m_background = d.background;
    // These flags tell what the definition gave. They are taken before the widget's empty over and
    // down pictures are filled with the normal one further down, so they must not be derived from
    // the widget.
    button->m_hasOverImage = !d.over.empty();
    button->m_hasPushImage = !d.push.empty();
    button->m_clickSound = d.click;
    button->m_enterSound = d.enter;
    button->m_leaveSound = d.leave;

    auto widget = std::make_shared<TButtonEx>(m_nextId, m_listener.get());
    widget->BindSelf(widget);
    widget->m_normalImage = d.normal;
    widget->m_overImage = d.over;
    widget->m_downImage = d.push;
    auto resources = System::GetResourceManager();
    widget->SetFont(resources ? resources->FindFont(d.font) : nullptr);
    // The inner clip created below presents the widget, so ButtonWidget::Draw has to stay silent.
    widget->SetDrawnByClip(true);
    widget->SetFiltering(d.filtering);
    button->m_widget = widget;

    // Each open side is filled on its own, from the picture if there is one. A definition with
    // width -1 and height 40 over a 200 by 50 picture ends up 200 by 40.
    float buttonWidth = d.width;
    float buttonHeight = d.height;
    const auto normalImage = d.normal.empty() ? nullptr : ButtonWidget::FindStateImage(d.normal);
    if (!d.normal.empty()) {
        if (normalImage) {
            // Turning the per-pixel test on builds a hit map from m_normalImage at once, which is
            // why that name is set on the widget earlier.
            widget->SetPerPixelHitTest(!d.disableHitMap);
            if (buttonWidth < 0)
                buttonWidth = normalImage->GetWidthF();
            if (buttonHeight < 0)
                buttonHeight = normalImage->GetHeightF();
        } else {
            // No picture to size it or to build its hit map from: the text or 64 sizes it, and its whole area
            // takes the pointer.
            NIMBO_LOG(LogWarning, "Button %s: no image %s; sized by its text", name.c_str(), d.normal.c_str());
            widget->SetPerPixelHitTest(false);
        }
        if (widget->m_overImage.empty())
            widget->m_overImage = d.normal;
        if (widget->m_downImage.empty())
            widget->m_downImage = d.normal;
    } else {
        // On touch this call changes nothing and the flag keeps the value it had.
        widget->SetPerPixelHitTestUnlessTouch(false);
    }
    // Also reached when a picture was named but not found, so such a button still gets a size.
    if (!normalImage) {
        if (widget->GetFont() && !text.empty()) {
            // Measures the text as it will be shown, without the '#' or after translation, not the
            // raw key.
            const std::pair<float, float> measured = MeasureTextSize(widget->GetFont(), text);
            if (buttonWidth < 0)
                buttonWidth = measured.first;
            if (buttonHeight < 0)
                buttonHeight = measured.second;
        }
        if (buttonWidth < 0)
            buttonWidth = 64;
        if (buttonHeight < 0)
            buttonHeight = 64;
    }
    // Sizes come from data: anything an int cannot hold leaves the button without area instead of undefined.
    auto toInt = [](float value) {
        return std::isfinite(value) && std::fabs(value) < 1e9f ? static_cast<int>(value) : 0;
    };
    // The bounds start at 0,0 because the clips place the button; only the size matters here, and
    // it also becomes the hit rectangle.
    widget->SetBounds(0, 0, toInt(buttonWidth), toInt(buttonHeight));

    // The offset moves the button's pieces by half its size, so that the named edge and not the
    // centre lies at the clip's position. A button 200 wide with "left" gets +100, with "right"
    // -100; any other word leaves it centred.
    if (d.align == "left")
        button->m_offsetX += buttonWidth / 2;
    else if (d.align == "right")
        button->m_offsetX -= buttonWidth / 2;
    if (d.valign == "top")
        button->m_offsetY += buttonHeight / 2;
    else if (d.valign == "bottom")
        button->m_offsetY -= buttonHeight / 2;
    // The two axes use different codes: horizontal is -1, 0, 1 and vertical is 1 for top and 2 for
    // bottom. Unknown or missing words give 0 on both.
    const int hAlign = d.textAlign == "left" ? -1 : d.textAlign == "right" ? 1 : 0;
    const int vAlign = d.textValign == "top" ? 1 : d.textValign == "bottom" ? 2 : 0;

    // A root implies a scene, so m_scene needs no further check below.
    auto root = m_scene ? m_scene->GetRoot() : nullptr;
    if (!root) {
        NIMBO_LOG(LogWarning, "Button %s: the scene has no _root clip to hold it", name.c_str());
        return nullptr;
    }
    // ApplyLayouts moves this clip if there is one, and the button's own clip otherwise.
    if (!d.layout.empty())
        button->m_layoutClip = root->FindChild(d.layout);
    std::shared_ptr<Clip> host;
    // The named clip is looked for below the root first, then through the whole scene. If neither
    // finds it, or none is named, a new clip is made under the root; id 7 and name "Play" give
    // "Dummy7_Play", and the id keeps such names apart.
    if (!d.clip.empty()) {
        host = root->FindChild(d.clip);
        if (!host)
            host = m_scene->FindClip(d.clip);
    }
    if (!host)
        host = root->CreateChildByValue(nullptr, "Dummy" + std::to_string(m_nextId) + "_" + name);
    // One host holds one button: a second definition that names the same clip finds the "Button"
    // child and is refused.
    if (!host || host->FindChild("Button"))
        return nullptr;

    auto outer = host->CreateChildByValue(nullptr, "Button");
    if (!outer)
        return nullptr;
    // x and y are replaced separately, so a definition with only "x" keeps the clip's own y.
    const NimboVector2 position = outer->GetPosition();
    outer->SetPosition(d.x != kNotGiven ? d.x : position.x, d.y != kNotGiven ? d.y : position.y);
    button->m_buttonClip = outer;
    // The outer clip carries the button's position, and its children carry the alignment offset:
    // the widget here and each text below add m_offsetX and m_offsetY themselves. A new child has
    // to do the same to line up with them.
    auto inner = outer->CreateChildByValue(std::make_shared<TButtonWidgetControler>(widget), "Button");
    if (inner)
        inner->SetPosition(button->m_offsetX, button->m_offsetY);

    if (Font* font = widget->GetFont()) {
        // Outline and shadow exclude each other, and the outline wins when both are given. A
        // colour of 0 switches either of them off.
        if (d.outline > 0.0f && d.outlineColor != 0) {
            static const struct
            {
                const char* name;
                float dx, dy;
            } directions[] = {
                {"ShadowLeft", -1, 0},     {"ShadowRight", 1, 0},       {"ShadowBottom", 0, 1},
                {"ShadowTop", 0, -1},      {"ShadowLeftTop", -1, -1},   {"ShadowLeftBottom", -1, 1},
                {"ShadowRightTop", 1, -1}, {"ShadowRightBottom", 1, 1},
            };
            // The outline is eight copies of the text around the main one. Diagonal copies move
            // the full distance on both axes, so with an outline of 2 "TextShadowLeftTop" sits at
            // -2,-2 from the text.
            for (const auto& direction : directions) {
                auto copy = MakeText(font, literal, text, d.text, hAlign, vAlign, d.outlineColor);
                if (auto clip = outer->CreateChildByValue(copy, std::string("Text") + direction.name))
                    clip->SetPosition(direction.dx * d.outline + button->m_offsetX,
                                      direction.dy * d.outline + button->m_offsetY);
            }
        } else if (d.shadow != 0 && d.shadowDistance > 0.0f) {
            // A unit vector along x is turned by the angle and stretched to the distance. With the
            // defaults, 1.75 at -45 degrees, the copy lies about 1.24 away on each axis.
            Matrix3 turn;
            turn.MakeRotationDegrees(d.shadowAngle);
            const NimboVector2 unit = turn.TransformPoint({1.0f, 0.0f});
            auto copy = MakeText(font, literal, text, d.text, hAlign, vAlign, d.shadow);
            if (auto clip = outer->CreateChildByValue(copy, "TextShadow"))
                clip->SetPosition(unit.x * d.shadowDistance + button->m_offsetX,
                                  unit.y * d.shadowDistance + button->m_offsetY);
        }
        auto main = MakeText(font, literal, text, d.text, hAlign, vAlign, d.color);
        if (auto clip = outer->CreateChildByValue(main, "Text"))
            clip->SetPosition(button->m_offsetX, button->m_offsetY);
    }

    // A slider needs both ends of its travel, "min" and "max", and a value range that is not
    // reversed. With min 100, max 300 and no values given, the travel 100 to 300 stands for 0 to
    // 1. If a condition fails, the button is kept but does not slide.
    if (d.slide == "horizontal" || d.slide == "vertical") {
        button->m_slideType = d.slide == "horizontal" ? TButton::kSlideHorizontal : TButton::kSlideVertical;
        button->m_minValue = d.minValue != kNotGiven ? d.minValue : 0.0f;
        button->m_maxValue = d.maxValue != kNotGiven ? d.maxValue : 1.0f;
        if (d.min != kNotGiven && d.max != kNotGiven && button->m_minValue <= button->m_maxValue) {
            button->m_slideMin = d.min;
            button->m_slideMax = d.max;
        } else {
            button->m_slideType = TButton::kSlideNone;
            button->m_minValue = button->m_maxValue = 0.0f;
        }
    }

    // With no normal picture the id stays empty, and HitTestLocal then accepts the whole
    // rectangle.
    widget->SetHitMapImage(d.normal);
    // The manager is handed a bare pointer, while the record and the inner clip's content were
    // given the shared one.
    if (m_manager)
        m_manager->AddWidget(widget.get());
    m_buttons.push_back(button);
    button->SetShown(d.visible);
    button->SetEnabled(d.enable);
    widget->SetButton(button);
    // Advanced only after the button is registered, so a refused definition uses up no id.
    ++m_nextId;
    PlayButtonFrame(button, "Normal", nullptr);
    return button;
}

} // namespace Nimbo
