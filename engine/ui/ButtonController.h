#pragma once
// The buttons of one screen, built from its layout scene: every struct variable whose "name" ends in "Button"
// becomes a TButton on the clip its "clip" field names. The controller keeps the button widgets in the widget
// manager and in step with their clips, places grouped buttons by the scene's "...Layout" definitions, gives the
// shared feedback (sounds, text colours, state frames) and turns the widgets' events into nine handlers.

#include "engine/ui/ButtonListener.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Nimbo {

class Clip;
class Graphics;
class Scene;
class TButton;
class TButtonController;
class Variable;
class Widget;
class WidgetContainer;
class WidgetManager;

using ButtonHandler = std::function<void(const std::shared_ptr<TButton>&)>;

class ButtonListenerWrapper : public ButtonListener
{
public:
    explicit ButtonListenerWrapper(TButtonController* controller) : m_controller(controller) {}

    void OnPress(int id, int buttonIndex, int clickCount) override;
    void OnClick(int id, int buttonIndex) override;
    void OnEnter(int id) override;
    void OnLeave(int id) override;
    void OnDrag(int id, int x, int y) override;

private:
    TButtonController* m_controller;
};

class TButtonController
{
public:
    using ButtonList = std::vector<std::shared_ptr<TButton>>;

    enum ELayoutType
    {
        kVerticalFlow = 1,
        kHorizontalFlow = 2
    };

    struct LayoutItem
    {
        std::vector<std::string> names;
        std::int32_t placement = 1;
        std::int32_t alignment = 0;
    };

    struct LayoutGroup
    {
        std::int32_t type = 0;
        std::vector<LayoutItem> items;
        float width = 0.0f;
        float height = 0.0f;
        float x = 0.0f;
        float y = 0.0f;
        float offset = 0.0f;
        std::int32_t alignment = 0;
        std::int32_t placement = 1;
    };

    // Never empty.
    static std::shared_ptr<TButtonController> CreateForMenu(Widget* menu);
    virtual ~TButtonController();
    TButtonController(const TButtonController&) = delete;
    TButtonController& operator=(const TButtonController&) = delete;

    bool Init(Widget* menu);

    virtual void AttachScene(const std::shared_ptr<Scene>& scene);
    // The result of reading the file is not checked: whatever the load left in the new scene is attached.
    virtual void LoadScene(const std::string& path);
    virtual std::shared_ptr<Scene> GetScene() const { return m_scene; }
    virtual void AttachToManager(WidgetContainer* manager);
    virtual void DetachFromManager(WidgetContainer* manager);
    virtual void UpdateVisibility(bool flag);
    virtual void Tick();
    virtual void Update(float frameTime);
    virtual void Draw(Graphics& graphics);
    // Empty when no button is made: a name already taken, a restricted or debug definition, or a host clip that
    // already carries a button.
    virtual std::shared_ptr<TButton> CreateButton(const std::string& name, std::int32_t width, std::int32_t height,
                                                  const std::shared_ptr<Variable>& definition);
    virtual std::shared_ptr<TButton> CreateButtonFromClip(const std::shared_ptr<Variable>& definition);
    virtual std::shared_ptr<TButton> CreateButtonFromLibrary(const std::string& name, std::int32_t width,
                                                             std::int32_t height);
    virtual std::shared_ptr<TButton> CreateButtonByName(const std::string& name);
    // The definition of that name at the size of its pictures.
    virtual std::shared_ptr<TButton> CreateLibraryButton(const std::string& name);
    virtual void RemoveButton(const std::shared_ptr<TButton>& button);
    virtual void RemoveButtonByName(const std::string& name);
    virtual std::int32_t GetButtonIdByName(const std::string& name);
    virtual std::shared_ptr<TButton> FindButtonById(std::int32_t id);
    virtual std::shared_ptr<TButton> FindButtonByName(const std::string& name);
    virtual std::shared_ptr<TButton> LookupButtonByName(const std::string& name);
    virtual ButtonList& GetButtons() { return m_buttons; }
    virtual void ScanSceneForButtons();
    virtual void FireClick(const std::shared_ptr<TButton>& button) { Fire(m_onClick, button); }
    virtual void FireCheck(const std::shared_ptr<TButton>& button) { Fire(m_onCheck, button); }
    virtual void FireSlideStart(const std::shared_ptr<TButton>& button) { Fire(m_onSlideStart, button); }
    virtual void FireSlide(const std::shared_ptr<TButton>& button) { Fire(m_onSlide, button); }
    virtual void FireSlideEnd(const std::shared_ptr<TButton>& button) { Fire(m_onSlideEnd, button); }
    virtual void FireEnter(const std::shared_ptr<TButton>& button) { Fire(m_onEnter, button); }
    virtual void FireLeave(const std::shared_ptr<TButton>& button) { Fire(m_onLeave, button); }
    virtual void FireNext(const std::shared_ptr<TButton>& button) { Fire(m_onNext, button); }
    virtual void FireDialog(const std::shared_ptr<TButton>& button) { Fire(m_onDialog, button); }
    virtual void OnButtonPress(int id, int buttonIndex, int clickCount);
    virtual void OnButtonClick(int id, int buttonIndex);
    virtual void OnButtonEnter(int id);
    virtual void OnButtonLeave(int id);
    virtual void OnButtonDrag(int id, int x, int y);

    // A closed controller ignores the input events of its buttons (its screen is going away); one under way when
    // it closes runs to its end.
    void SetInputClosed(bool closed) { m_inputClosed = closed; }
    bool IsInputClosed() const { return m_inputClosed; }
    void SetClickHandler(ButtonHandler handler) { m_onClick = std::move(handler); }
    void SetCheckHandler(ButtonHandler handler) { m_onCheck = std::move(handler); }
    void SetSlideStartHandler(ButtonHandler handler) { m_onSlideStart = std::move(handler); }
    void SetSlideHandler(ButtonHandler handler) { m_onSlide = std::move(handler); }
    void SetSlideEndHandler(ButtonHandler handler) { m_onSlideEnd = std::move(handler); }
    void SetEnterHandler(ButtonHandler handler) { m_onEnter = std::move(handler); }
    void SetLeaveHandler(ButtonHandler handler) { m_onLeave = std::move(handler); }
    void SetNextHandler(ButtonHandler handler) { m_onNext = std::move(handler); }
    void SetDialogHandler(ButtonHandler handler) { m_onDialog = std::move(handler); }

    void ParseLayouts();
    void ApplyLayouts();
    const std::vector<LayoutGroup>& GetLayoutGroups() const { return m_layoutGroups; }

    std::shared_ptr<TButton> GetHeldSlider() const { return m_heldSlider; }
    std::int32_t GetNextId() const { return m_nextId; }
    WidgetContainer* GetManager() const { return m_manager; }
    ButtonListener* GetListener() const { return m_listener.get(); }

protected:
    TButtonController() = default;

private:
    static void Fire(const ButtonHandler& handler, const std::shared_ptr<TButton>& button);
    WidgetManager* GetWidgetManager() const;
    // The pointer in the coordinates of the button clip's parent; false when that clip's transform cannot be
    // undone (scaled to 0) or the button has no clip.
    bool PointerInHost(const TButton& button, float& x, float& y) const;
    // Ends a held slider's drag: the slide end handler, then the slider is let go.
    void ReleaseHeldSlider();
    void ShowButtonWidget(TButton& button);

    std::shared_ptr<Scene> m_scene;
    ButtonList m_buttons;
    std::vector<LayoutGroup> m_layoutGroups;
    std::shared_ptr<TButton> m_heldSlider;
    std::int32_t m_nextId = 1;
    Widget* m_menu = nullptr;
    WidgetContainer* m_manager = nullptr;
    std::unique_ptr<ButtonListenerWrapper> m_listener;
    bool m_inputClosed = false;
    ButtonHandler m_onClick, m_onCheck, m_onSlideStart, m_onSlide, m_onSlideEnd, m_onEnter, m_onLeave, m_onNext,
        m_onDialog;
};

} // namespace Nimbo
