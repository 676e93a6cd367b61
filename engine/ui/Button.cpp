/*
 * Keeps the two halves of a button in step: a clip, held weakly, that carries its text, position
 * and visibility, and a widget whose images are swapped for the checked and disabled states. State
 * changes rewrite the widget's images and the text colour, then mark the widget dirty, and drawing
 * later reads what was left there. Slider values are not stored but converted to and from the
 * clip's position. State animations run on the clip's parent as a chain of named frames, where the
 * callback at one frame's end starts the next.
 */
#include "engine/ui/Button.h"
#include "Renderer/DrawChange.h"

#include "engine/content/Clip.h"
#include "engine/content/ClipHelpers.h"
#include "engine/content/RenderableString2.h"
#include "engine/content/ResourceManager.h"
#include "engine/content/TimeAnimation.h"
#include "engine/core/System.h"

#include <algorithm>

namespace Nimbo {

namespace {

// An empty id counts as not held and is not looked up.
bool ImageIsHeld(const std::string& id)
{
    return !id.empty() && ButtonWidget::FindStateImage(id) != nullptr;
}

} // namespace

TButtonEx::~TButtonEx()
{
    m_button.reset();
}

void TButtonWidgetControler::Draw(Graphics& graphics, const Matrix3& matrix)
{
    // The lock keeps the widget alive until the drawing is done.
    auto widget = m_widget.lock();
    if (!widget)
        return;
    auto* button = dynamic_cast<ButtonEx*>(widget.get());
    if (!button) {
        NoteDrawChange();
        TWidgetControler::Draw(graphics, matrix);
        return;
    }
    // A button without a normal picture shows only its text clips, never the widget's box look.
    if (button->m_normalImage.empty())
        return;
    button->DrawLook(graphics);
}

std::shared_ptr<Clip> TButton::GetTextClip() const
{
    auto clip = m_buttonClip.lock();
    return clip ? clip->FindChild("Text") : nullptr;
}

void TButton::SetShown(bool shown)
{
    if (auto clip = m_buttonClip.lock())
        clip->SetShown(shown);
    if (m_widget)
        m_widget->SetShown(shown);
}

// Goes by the clip and its parents; the widget's own flag is not asked.
bool TButton::IsShown() const
{
    auto clip = m_buttonClip.lock();
    return clip && IsClipShownWithParents(clip);
}

bool TButton::IsEnabled() const
{
    return m_widget && !m_widget->IsInputDisabled();
}

// Worked out anew at each call from the two images, so a button counts as a check box only while
// both can be found.
bool TButton::IsCheckBox() const
{
    return ImageIsHeld(m_normalImage) && ImageIsHeld(m_checkImage);
}

const std::string& TButton::DisabledStateImage() const
{
    if (m_normalImage.empty())
        return m_disabledImage;
    if (IsCheckBox())
        return m_checked ? m_checkDisabledImage : m_uncheckDisabledImage;
    return m_disabledImage;
}

// A button that is no check box cannot become checked, but one still marked as checked gets
// through, so that the mark can be cleared.
void TButton::ApplyCheck(bool checked)
{
    const bool checkBox = IsCheckBox();
    if (!checkBox && !m_checked)
        return;
    // Must come before the image is chosen, since DisabledStateImage reads m_checked.
    m_checked = checked;
    const bool disabled = m_widget && m_widget->IsInputDisabled();
    if (auto text = GetTextClip()) {
        // A check box shows its check state in its text colour, disabled or not (disabling sets the disabled
        // colour, then toggles the box twice); any other button keeps its disabled colour.
        std::uint32_t colour = checkBox && m_checked ? m_checkColor : m_color;
        if (disabled && !checkBox)
            colour = m_disabledColor;
        SetClipColor(text, Color::ColorFromArgb(colour));
    }
    if (!m_widget)
        return;
    const std::string image = disabled ? DisabledStateImage() : (checked ? m_checkImage : m_normalImage);
    m_widget->m_normalImage = image;
    // Without pictures of their own, the over and down looks follow the new image; otherwise
    // hovering would still show the previous check state.
    if (!m_hasOverImage)
        m_widget->m_overImage = image;
    if (!m_hasPushImage)
        m_widget->m_downImage = image;
    NoteDrawChange();
    m_widget->MarkDirty();
}

void TButton::Check()
{
    ApplyCheck(true);
}

void TButton::Uncheck()
{
    ApplyCheck(false);
}

void TButton::ToggleCheck()
{
    if (!IsCheckBox())
        return;
    if (m_checked)
        Uncheck();
    else
        Check();
}

// Needs both the clip and the widget, and does nothing when the button is already in the wanted
// state.
void TButton::SetEnabled(bool enable)
{
    if (!m_buttonClip.lock() || !m_widget)
        return;
    if (enable) {
        if (!m_widget->IsInputDisabled())
            return;
        // The flag changes before the check look is reapplied, because ApplyCheck reads it to
        // choose between enabled and disabled images.
        m_widget->SetDisabledFlag(false);
        SetClipColor(GetTextClip(), Color::ColorFromArgb(IsCheckBox() && m_checked ? m_checkColor : m_color));
        if (IsCheckBox()) {
            // Twice through the check look: the state stays, the images become those of an enabled button.
            if (m_checked) {
                Uncheck();
                Check();
            } else {
                Check();
                Uncheck();
            }
        } else {
            m_widget->m_normalImage = m_normalImage;
        }
    } else {
        if (m_widget->IsInputDisabled())
            return;
        m_widget->SetDisabledFlag(true);
        SetClipColor(GetTextClip(), Color::ColorFromArgb(m_disabledColor));
        if (IsCheckBox()) {
            // The first toggle flips the state and the second restores it, leaving the widget with
            // the disabled image of the original state.
            ToggleCheck();
            ToggleCheck();
        } else {
            m_widget->m_normalImage = DisabledStateImage();
        }
    }
    NoteDrawChange();
    m_widget->MarkDirty();
}

void TButton::SetTextKey(const std::string& key)
{
    if (auto text = GetTextClip())
        SetClipTextKey(text, key);
}

std::string TButton::GetTextKey() const
{
    auto text = ClipContentAsText(GetTextClip());
    return text ? text->GetTextKey() : std::string();
}

void TButton::SetText(const std::wstring& value)
{
    if (auto text = GetTextClip())
        SetClipTextW(text, value);
}

std::wstring TButton::GetText() const
{
    auto text = ClipContentAsText(GetTextClip());
    return text ? text->GetWideText() : std::wstring();
}

// Maps the clamped value linearly onto the track and sets the other axis to 0. With values 0 to
// 100 on a track from 20 to 220, 25 gives 20 + 0.25 * 200 = 70. An empty value range puts the clip
// at the track's start.
void TButton::SetSliderValue(float value)
{
    auto clip = m_buttonClip.lock();
    if (!clip || m_slideType == kSlideNone)
        return;
    value = std::min(std::max(value, m_minValue), m_maxValue);
    const float range = m_maxValue - m_minValue;
    const float position =
        range > 0.0f ? m_slideMin + (value - m_minValue) / range * (m_slideMax - m_slideMin) : m_slideMin;
    if (m_slideType == kSlideHorizontal)
        clip->SetPosition(position, 0.0f);
    else
        clip->SetPosition(0.0f, position);
}

// The inverse of SetSliderValue: on a track from 20 to 220 for values 0 to 100, position 70 gives
// 50 / 200 * 100 = 25. A clip outside the track reads as the nearest limit, and a missing clip as
// -1.
float TButton::GetSliderValue() const
{
    auto clip = m_buttonClip.lock();
    if (!clip)
        return -1.0f;
    if (m_slideType == kSlideNone)
        return m_slideMin;
    const NimboVector2 position = clip->GetPosition();
    const float p = m_slideType == kSlideHorizontal ? position.x : position.y;
    const float distance = m_slideMax - m_slideMin;
    // Written as a negation so that a NaN distance is caught along with zero and negative ones,
    // before the division.
    if (!(distance > 0.0f))
        return m_minValue;
    const float value = m_minValue + (p - m_slideMin) / distance * (m_maxValue - m_minValue);
    return std::min(std::max(value, m_minValue), m_maxValue);
}

bool IsClipShownWithParents(const std::shared_ptr<Clip>& clip)
{
    return clip && clip->IsShownWithParents();
}

// Without a button, parent clip or animation, done is dropped; when the frame or its "End" partner
// is missing, done runs at once, so a chain passes over states that have no such frames.
void PlayButtonFrame(const std::shared_ptr<TButton>& button, const std::string& frame, std::function<void()> done)
{
    auto clip = button ? button->GetButtonClip() : nullptr;
    auto host = clip ? clip->GetParent() : nullptr;
    if (!host)
        return;
    auto animation = GetPivotedAnimation(host);
    if (!animation)
        return;
    std::string state = frame;
    for (const char* prefix : {"Init", "Kill"}) {
        if (state.compare(0, 4, prefix) == 0) {
            state.erase(0, 4);
            break;
        }
    }
    // Recorded without its prefix, even if no frame plays: "InitOver" leaves "Over", from which
    // PlayButtonState later builds "KillOver".
    button->m_frameState = state;
    const std::string end = "End" + frame;
    if (animation->HasNamedFrame(frame) && animation->HasNamedFrame(end)) {
        // The animation holds this callback, so a strong pointer in it would keep the animation
        // alive through itself.
        std::weak_ptr<TTimeAnimation> weak = animation;
        animation->SetFrameCallback(end, [weak, end, done]() {
            // The animation copies the callback before it runs it, so removing it here is safe.
            if (auto owner = weak.lock())
                owner->SetFrameCallback(end, nullptr);
            if (done)
                done();
        });
        animation->GotoNamedFrame(frame);
        return;
    }
    if (done)
        done();
}

// Going from "Normal" to "Over" plays "KillNormal", "InitOver" and "Over" in turn, then runs done.
// If the button is gone when a step is due, the chain stops there and done is not run.
void PlayButtonState(const std::string& state, const std::shared_ptr<TButton>& button, std::function<void()> done)
{
    if (!button)
        return;
    // The chain holds the button weakly: the animation that runs it may outlive the button.
    std::weak_ptr<TButton> weak = button;
    auto third = [weak, state, done]() {
        if (auto self = weak.lock())
            PlayButtonFrame(self, state, done);
    };
    auto second = [weak, state, third]() {
        if (auto self = weak.lock())
            PlayButtonFrame(self, "Init" + state, third);
    };
    PlayButtonFrame(button, "Kill" + button->m_frameState, second);
}

} // namespace Nimbo
