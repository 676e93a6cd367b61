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
}

class TMenuBase : public Nimbo::Widget
{
public:
    TMenuBase() = default;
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
    void OnKeyDown(int code) override { OnKey(code); }
    void GetResourceGroups(std::vector<std::string>& /*groups*/, std::vector<std::string>& /*atlases*/) override {}

    // Empty once the application is gone.
    virtual std::shared_ptr<TApplication> GetApplication() const { return m_app.lock(); }
    virtual std::shared_ptr<Nimbo::Scene> GetScene() const { return m_scene; }
    virtual void OnActivate();
    virtual void OnDeactivate();
    // Stores a new path; what is loaded stays.
    virtual void SetLayoutPath(const std::string& path) { m_layoutPath = path; }
    const std::string& GetLayoutPath() const { return m_layoutPath; }

    // Key press and release as Windows virtual-key codes; the release arrives through the widget's OnKeyUp.
    virtual void OnKey(int /*code*/) {}

    // Run once, right after the first load: the work of an opener that needs the layout.
    void SetOnFirstShow(std::function<void()> callback) { m_onFirstShow = std::move(callback); }
    // True from the first attachment to the widget manager on.
    bool IsOnScreen() const { return m_loaded; }

protected:
    std::weak_ptr<TApplication> m_app;
    std::shared_ptr<Nimbo::Scene> m_scene;
    std::string m_layoutPath;
    std::function<void()> m_onFirstShow;
};
