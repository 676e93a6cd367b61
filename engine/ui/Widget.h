#pragma once
// The widget: a node of the tree with a place on screen, visibility, an enabled state, focus and pointer state,
// a colour list, a press callback and the resource groups it holds. Screens, dialogs, buttons and edit fields
// are widgets.

#include "Renderer/Color.h"
#include "Renderer/DrawChange.h"
#include "engine/ui/ScreenLayout.h"
#include "engine/ui/WidgetContainer.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Nimbo {

class Image;
class cResInstance;

struct WidgetInsets
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

class Widget : public WidgetContainer
{
public:
    using PressCallback = std::function<void(Widget*)>;

    Widget() = default;
    ~Widget() override;

    bool BindSelf(const std::shared_ptr<WidgetContainer>& self) override;
    void OnAddedToManager(WidgetManager* manager) override;
    void Draw(Graphics& graphics) override;
    // The drawing state every widget starts from (white, normal blending, linear filtering, the default font);
    // also used by what draws outside the widget tree.
    static void ResetDrawState(Graphics& graphics);
    void DrawAll(std::uint32_t flags, Graphics& graphics) override;

    virtual void OnCovered(Widget* /*newScreen*/) {}
    virtual void OnBecameTop() {}
    virtual void OnAnyRightPress() {}
    virtual void OnOrderChanged() {}
    virtual void SetShown(bool shown);
    virtual bool IsShown() const { return m_visible; }
    // Four ints r, g, b, a per colour.
    virtual void SetColors(const int (*colours)[4], int count);
    // Three ints r, g, b per colour, alpha 255.
    virtual void SetColorsRgb(const int (*colours)[3], int count);
    virtual void SetColor(int index, const Color& colour);
    virtual Color GetColorOr(int index, const Color& fallback) const;
    virtual const Color& GetColor(int index) const;
    virtual void SetInputDisabled(bool disabled);
    virtual void SetPointerCursor(bool hand);
    virtual void ResizeToRect(const WidgetRect& rect);
    virtual void Resize(float x, float y, int width, int height);
    virtual void MoveTo(float x, float y);
    virtual bool AcceptsFocus() const { return m_wantsFocus; }
    virtual void DrawOverlayPass(Graphics& graphics, int priority);
    virtual void DrawOverlay(Graphics& /*graphics*/) {}
    virtual void OnFocusGained()
    {
        m_hasFocus = true;
        NoteDrawChange();
    }
    virtual void OnFocusLost()
    {
        m_hasFocus = false;
        NoteDrawChange();
    }
    virtual void OnChar(char16_t /*character*/) {}
    virtual void OnKeyDown(int /*code*/) {}
    virtual void OnKeyUp(int /*code*/) {}
    virtual void OnPointerEnter() {}
    virtual void OnPointerLeave() {}
    virtual void OnPointerMove(int /*x*/, int /*y*/) {}
    virtual void OnPointerPress(int x, int y, int buttonIndex, int clickCount);
    virtual void OnPointerDown(int x, int y, int code);
    virtual void OnPointerRelease(int /*x*/, int /*y*/, int /*buttonIndex*/, int /*clickCount*/) {}
    virtual void OnPointerUp(int x, int y, int code);
    virtual void OnPointerUpAt(int /*x*/, int /*y*/) {}
    virtual void OnPointerDrag(int /*x*/, int /*y*/) {}
    virtual void OnWheel(int /*delta*/) {}
    virtual bool HitTestLocal(int /*x*/, int /*y*/) { return true; }
    virtual void SetHandCursor(bool hand) { m_handCursor = hand; }
    virtual bool WantsHandCursor() const { return m_handCursor; }
    virtual void OnNotify(int /*a*/, int /*b*/) {}
    virtual int DigitCount(int number) const;
    virtual void DrawNumber(Graphics& graphics, int number, float x, float y, const std::shared_ptr<Image>& digits,
                            float spacing);
    virtual bool ContainsPoint(float x, float y) const;
    virtual WidgetRect GetInsetRect() const;
    virtual bool InsetContainsPoint(int x, int y) const;
    virtual void MapPointForZoom(int& /*x*/, int& /*y*/) {}
    virtual ScreenLayout GetScreenLayout() const;
    virtual bool UsesScreenLayout() const { return false; }
    virtual void GetResourceGroups(std::vector<std::string>& /*groups*/, std::vector<std::string>& /*atlases*/) {}
    virtual void GetFirstTimeResourceGroups(std::vector<std::string>& /*groups*/, std::vector<std::string>& /*atlases*/)
    {
    }

    std::shared_ptr<Widget> GetSharedSelf() const;
    void RequestOverlayPass(int priority);
    // The parent when it is a widget that is still alive; empty for a root, the manager or an unbound parent.
    std::shared_ptr<Widget> GetParentWidget() const;
    void LoadResourceGroups();
    void ReleaseResourceGroups();
    // Drops every group handle; true when at least one of those groups was loaded.
    bool ReleaseAllGroups();
    void RemoveFromParent();

    bool IsInputDisabled() const { return m_disabled; }
    bool HasFocus() const { return m_hasFocus; }
    bool IsDown() const { return m_isDown; }
    void SetDown(bool down)
    {
        m_isDown = down;
        NoteDrawChange();
    }
    bool IsOver() const { return m_isOver; }
    void SetOver(bool over)
    {
        m_isOver = over;
        NoteDrawChange();
    }
    bool IsHitTestable() const { return m_hitTestable; }
    void SetHitTestable(bool hitTestable) { m_hitTestable = hitTestable; }
    void SetWantsFocus(bool wantsFocus) { m_wantsFocus = wantsFocus; }
    void SetInsets(const WidgetInsets& insets) { m_insets = insets; }
    void SetPressCallback(PressCallback callback) { m_pressCallback = std::move(callback); }
    const std::vector<Color>& GetColors() const { return m_colors; }
    const std::map<std::string, std::shared_ptr<cResInstance>>& GetHeldGroups() const { return m_resourceGroups; }
    bool IsFirstActivation() const { return m_firstActivation; }

protected:
    bool m_handCursor = false;
    bool m_visible = true;
    bool m_hitTestable = true;
    bool m_disabled = false;
    bool m_hasFocus = false;
    bool m_isDown = false;
    bool m_isOver = false;
    std::vector<Color> m_colors;
    WidgetInsets m_insets;
    bool m_wantsFocus = false;
    PressCallback m_pressCallback;
    std::map<std::string, std::shared_ptr<cResInstance>> m_resourceGroups;
    bool m_firstActivation = true;
};

} // namespace Nimbo
