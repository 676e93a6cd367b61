#pragma once
// A button built from a scene's button definition: the record that keeps the definition's values and links the
// widget that takes the pointer input with the clip subtree that shows it. Also the widget kind buttons use, the
// clip content that draws it in its place in the scene, and the state frames played on the animation above it.

#include "engine/content/WidgetControler.h"
#include "engine/ui/ButtonEx.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Nimbo {

class Clip;
class TButton;

class TButtonEx : public ButtonEx
{
public:
    TButtonEx(int id, ButtonListener* listener) : ButtonEx(id, listener) {}
    ~TButtonEx() override;

    void MapPointForZoom(int& x, int& y) override { ButtonEx::MapPointForZoom(x, y); }

    // The disabled flag as it is, without telling the widget manager.
    void SetDisabledFlag(bool disabled)
    {
        m_disabled = disabled;
        NoteDrawChange();
    }
    void SetButton(const std::weak_ptr<TButton>& button) { m_button = button; }
    std::shared_ptr<TButton> GetButton() const { return m_button.lock(); }

private:
    std::weak_ptr<TButton> m_button;
};

// The content of the inner "Button" clip: draws a button widget that has a normal image, in the clip's place.
class TButtonWidgetControler : public TWidgetControler
{
public:
    explicit TButtonWidgetControler(const std::shared_ptr<Widget>& widget) : TWidgetControler(widget) {}

    void Draw(Graphics& graphics, const Matrix3& matrix) override;
    // A button's look marks its changes (see ButtonWidget); any other widget marks one on every draw.
    bool MarksDrawChanges() const override { return true; }
};

class TButton
{
public:
    enum ESlideType
    {
        kSlideNone = 0,
        kSlideHorizontal = 1,
        kSlideVertical = 2
    };

    TButton(std::int32_t id, const std::string& name) : m_id(id), m_name(name) {}
    TButton(const TButton&) = delete;
    TButton& operator=(const TButton&) = delete;

    std::int32_t GetId() const { return m_id; }
    const std::string& GetName() const { return m_name; }
    const std::shared_ptr<TButtonEx>& GetWidget() const { return m_widget; }
    std::shared_ptr<Clip> GetButtonClip() const { return m_buttonClip.lock(); }
    std::shared_ptr<Clip> GetLayoutClip() const { return m_layoutClip.lock(); }
    // The "Text" clip under the button clip; empty when either is gone.
    std::shared_ptr<Clip> GetTextClip() const;

    void SetShown(bool shown);
    bool IsShown() const;
    bool IsEnabled() const;
    bool IsCheckBox() const;
    bool IsChecked() const { return m_checked; }
    void SetEnabled(bool enable);
    void Check();
    void Uncheck();
    void ToggleCheck();
    void SetTextKey(const std::string& key);
    std::string GetTextKey() const;
    void SetText(const std::wstring& text);
    std::wstring GetText() const;
    void SetSliderValue(float value);
    float GetSliderValue() const;
    // The image a disabled button shows in its current check state.
    const std::string& DisabledStateImage() const;

    std::int32_t m_id;
    std::string m_name;
    std::weak_ptr<TButton> m_self;
    std::shared_ptr<TButtonEx> m_widget;
    std::weak_ptr<Clip> m_buttonClip;
    std::weak_ptr<Clip> m_layoutClip;
    std::string m_clickSound, m_enterSound, m_leaveSound;
    float m_offsetX = 0.0f;
    float m_offsetY = 0.0f;
    std::string m_next, m_dialog;
    float m_pressX = 0.0f;
    float m_pressY = 0.0f;
    std::uint32_t m_color = 0xFF000000u;
    std::uint32_t m_overColor = 0xFF000000u;
    std::uint32_t m_pushColor = 0xFF000000u;
    std::uint32_t m_outlineColor = 0xFFFFFFFFu;
    std::uint32_t m_checkColor = 0xFF000000u;
    float m_outline = 0.0f;
    std::uint32_t m_disabledColor = 0xFF000000u;
    std::string m_disabledImage, m_checkDisabledImage, m_uncheckDisabledImage, m_normalImage, m_checkImage;
    bool m_checked = false;
    std::int32_t m_slideType = kSlideNone;
    float m_slideMin = 0.0f;
    float m_slideMax = 0.0f;
    float m_minValue = 0.0f;
    float m_maxValue = 0.0f;
    std::string m_frameState;
    bool m_background = false;
    bool m_hasOverImage = false;
    bool m_hasPushImage = false;

    // What the controller last made of the button clip for the widget: the widget shown or not, taken at a count
    // of Clip::ShownChanges, for that clip, with the controller attached or not.
    struct ShownDecision
    {
        std::uint64_t changes = 0;
        std::weak_ptr<Clip> clip;
        bool attached = false;
        bool shown = false;
    };
    ShownDecision m_shownDecision;

private:
    // Check and Uncheck: the state, the text colour and the widget's images.
    void ApplyCheck(bool checked);
};

// True when the clip and every clip above it are shown; false for no clip.
bool IsClipShownWithParents(const std::shared_ptr<Clip>& clip);
// Jumps the animation above the button's host clip to the named frame and runs `done` when it reaches the frame
// "End" + name; without such an animation nothing happens, without the two frames `done` runs at once.
void PlayButtonFrame(const std::shared_ptr<TButton>& button, const std::string& frame, std::function<void()> done);
// "Kill" + the last state, "Init" + the state, then the state itself, each started when the one before ends.
void PlayButtonState(const std::string& state, const std::shared_ptr<TButton>& button, std::function<void()> done);

} // namespace Nimbo
