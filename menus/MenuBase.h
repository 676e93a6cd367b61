#pragma once
// The base of every screen and dialog: a widget with a layout scene from "properties/menu/", drawn at the origin,
// shown and hidden as the menu manager activates it. Screens override the virtual operations they need.

#include "engine/ui/Widget.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TApplication;
namespace Nimbo {
class Scene;
class TButton;
class TButtonController;
class Variable;
} // namespace Nimbo

class TMenuBase : public Nimbo::Widget
{
public:
    TMenuBase();
    ~TMenuBase() override;

    // Binds the self link, keeps the application, makes an empty scene and keeps the layout path. False when the
    // self link cannot be bound.
    virtual bool Create(const std::shared_ptr<TMenuBase>& self, const std::shared_ptr<TApplication>& app,
                        const std::string& layoutPath);

    // Run once, by the widget, at the first attachment to the widget manager.
    void Load() override;
    // Loads the layout scene; false when the file cannot be loaded (the screen then stays empty).
    bool LoadLayout();

    void OnAddedToManager(Nimbo::WidgetManager* manager) override;
    void OnRemovedFromManager(Nimbo::WidgetManager* manager) override;
    void Tick() override;
    void Update(float frameTime) override;
    void Draw(Nimbo::Graphics& graphics) override;
    // Shown means active: the screen with its buttons.
    void SetShown(bool shown) override { SetActive(shown); }
    virtual void SetActive(bool active);
    // A screen that has left the menu stack takes no more keys (see MarkLeaving).
    void OnKeyDown(int code) override
    {
        if (!m_leaving)
            OnKey(code);
    }
    void GetResourceGroups(std::vector<std::string>& /*groups*/, std::vector<std::string>& /*atlases*/) override {}

    // Empty once the application is gone.
    virtual std::shared_ptr<TApplication> GetApplication() const { return m_app.lock(); }
    virtual std::shared_ptr<Nimbo::Scene> GetScene() const { return m_scene; }
    virtual void OnActivate();
    virtual void OnDeactivate();
    // A text-drawing hook for screens that draw their own outlined texts; the base draws nothing.
    virtual void DrawOutlinedText(Nimbo::Graphics& /*graphics*/) {}
    // Stores a new path; what is loaded stays.
    virtual void SetLayoutPath(const std::string& path) { m_layoutPath = path; }
    const std::string& GetLayoutPath() const { return m_layoutPath; }

    // The button controller's operations, passed through unchanged.
    virtual std::shared_ptr<Nimbo::TButton> CreateButton(const std::string& name, int width, int height,
                                                         const std::shared_ptr<Nimbo::Variable>& definition);
    virtual std::shared_ptr<Nimbo::TButton> CreateButtonFromClip(const std::shared_ptr<Nimbo::Variable>& definition);
    virtual std::shared_ptr<Nimbo::TButton> CreateButtonFromLibrary(const std::string& name, int width, int height);
    virtual std::shared_ptr<Nimbo::TButton> CreateLibraryButton(const std::string& name);
    virtual void RemoveButton(const std::shared_ptr<Nimbo::TButton>& button);
    virtual void RemoveButtonById(const std::string& name);
    virtual int GetButtonId(const std::string& name);
    virtual std::shared_ptr<Nimbo::TButton> FindButtonById(int id);
    virtual std::shared_ptr<Nimbo::TButton> FindButtonByName(const std::string& name);
    virtual std::shared_ptr<Nimbo::TButton> GetButton(const std::string& name) { return FindButtonByName(name); }
    virtual std::vector<std::shared_ptr<Nimbo::TButton>> GetButtons();
    virtual std::shared_ptr<Nimbo::TButtonController> GetButtonController() const { return m_buttons; }

    // The button events: a click on an ordinary button, a click that toggled a check box, the three steps of a
    // slider drag, the pointer entering and leaving a button.
    virtual void OnButtonClick(const std::shared_ptr<Nimbo::TButton>& /*button*/) {}
    virtual void OnButtonCheck(const std::shared_ptr<Nimbo::TButton>& /*button*/) {}
    virtual void OnButtonSlideStart(const std::shared_ptr<Nimbo::TButton>& /*button*/) {}
    virtual void OnButtonSlide(const std::shared_ptr<Nimbo::TButton>& /*button*/) {}
    virtual void OnButtonSlideEnd(const std::shared_ptr<Nimbo::TButton>& /*button*/) {}
    virtual void OnButtonEnter(const std::shared_ptr<Nimbo::TButton>& /*button*/) {}
    virtual void OnButtonLeave(const std::shared_ptr<Nimbo::TButton>& /*button*/) {}
    // Key press and release as Windows virtual-key codes; the release arrives through the widget's OnKeyUp.
    virtual void OnKey(int /*code*/) {}

    // Run once, right after the first load: the work of an opener that needs the layout.
    void SetOnFirstShow(std::function<void()> callback) { m_onFirstShow = std::move(callback); }
    // True from the first attachment to the widget manager on.
    bool IsOnScreen() const { return m_loaded; }
    // Called by the menu manager as it takes the screen off its stack. The screen stays in the screen stack until
    // that stack's next update, and input handled meanwhile (a second click or key of the same pass) would still
    // reach it: its buttons and keys then do nothing, or a second "back" would close the screen beneath.
    void MarkLeaving();
    bool IsLeaving() const { return m_leaving; }

protected:
    // Hides or shows the button widgets with the screen.
    void SetButtonsShown(bool shown);
    // Runs the operation on this screen while it is alive.
    void WithSelf(const std::function<void(TMenuBase&)>& operation) const;

    std::weak_ptr<TApplication> m_app;
    std::shared_ptr<Nimbo::Scene> m_scene;
    std::shared_ptr<Nimbo::TButtonController> m_buttons;
    std::string m_layoutPath;
    std::function<void()> m_onFirstShow;
    bool m_leaving = false;
};
