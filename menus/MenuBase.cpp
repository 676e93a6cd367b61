/*
 * Carries a screen from creation through loading and display to removal, and leaves the buttons to
 * a controller made in the constructor. Create has to come first: it binds the self link that the
 * button handlers lock, and makes the scene that LoadLayout later fills and hands to the
 * controller. Button events then arrive at the virtual OnButton methods, while "next" and dialog
 * buttons go straight to the menu manager. The leaving flag and the controller's input lock are
 * changed together, in MarkLeaving and OnAddedToManager.
 */
#include "menus/MenuBase.h"

#include "app/Application.h"
#include "engine/content/Clip.h"
#include "engine/content/Scene.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/ButtonController.h"
#include "engine/ui/ButtonEx.h"
#include "engine/ui/WidgetManager.h"
#include "menus/MenuManager.h"

// The controller exists from the start, so that no operation has to ask for it.
TMenuBase::TMenuBase() : m_buttons(Nimbo::TButtonController::CreateForMenu(this)) {}

TMenuBase::~TMenuBase() = default;

bool TMenuBase::Create(const std::shared_ptr<TMenuBase>& self, const std::shared_ptr<TApplication>& app,
                       const std::string& layoutPath)
{
    // Without a self link WithSelf would drop every button event, so creation stops before
    // anything else is set up.
    if (!BindSelf(self))
        return false;
    m_app = app;
    m_scene = Nimbo::Scene::Create();

    // Each handler reaches the screen through its weak self link: a button event never keeps a closed screen.
    using Event = void (TMenuBase::*)(const std::shared_ptr<Nimbo::TButton>&);
    // A pointer to a virtual method still dispatches on the object, so the override of the derived
    // screen runs. Both lambdas copy what they capture, as the handlers outlive this call.
    auto bind = [this](Event event) {
        return [this, event](const std::shared_ptr<Nimbo::TButton>& button) {
            WithSelf([&](TMenuBase& menu) { (menu.*event)(button); });
        };
    };
    m_buttons->SetClickHandler(bind(&TMenuBase::OnButtonClick));
    m_buttons->SetCheckHandler(bind(&TMenuBase::OnButtonCheck));
    m_buttons->SetSlideStartHandler(bind(&TMenuBase::OnButtonSlideStart));
    m_buttons->SetSlideHandler(bind(&TMenuBase::OnButtonSlide));
    m_buttons->SetSlideEndHandler(bind(&TMenuBase::OnButtonSlideEnd));
    m_buttons->SetEnterHandler(bind(&TMenuBase::OnButtonEnter));
    m_buttons->SetLeaveHandler(bind(&TMenuBase::OnButtonLeave));
    // Navigation needs no override in the screen: the target's name is carried by the button
    // itself. With the application or the menu manager gone, the event does nothing.
    m_buttons->SetNextHandler([this](const std::shared_ptr<Nimbo::TButton>& button) {
        WithSelf([&](TMenuBase& menu) {
            auto app = menu.GetApplication();
            auto manager = app ? app->GetMenuManager() : nullptr;
            if (manager && button)
                manager->SwitchToByName(button->m_next);
        });
    });
    m_buttons->SetDialogHandler([this](const std::shared_ptr<Nimbo::TButton>& button) {
        WithSelf([&](TMenuBase& menu) {
            auto app = menu.GetApplication();
            auto manager = app ? app->GetMenuManager() : nullptr;
            if (manager && button)
                manager->OpenDialogNamed(button->m_dialog);
        });
    });
    m_layoutPath = layoutPath;
    return true;
}

void TMenuBase::WithSelf(const std::function<void(TMenuBase&)>& operation) const
{
    // Held for the whole call: the handler may close this very screen.
    auto self = std::dynamic_pointer_cast<TMenuBase>(LockSelf());
    if (self)
        operation(*self);
}

void TMenuBase::Load()
{
    LoadLayout();
}

bool TMenuBase::LoadLayout()
{
    // A screen without a layout is valid and counts as loaded; its scene stays empty and is not
    // given to the controller.
    if (m_layoutPath.empty())
        return true;
    if (!m_scene || !m_scene->Load(m_layoutPath)) {
        NIMBO_LOG(Nimbo::LogWarning, "menu layout %s not loaded: %s", m_layoutPath.c_str(),
                  m_scene ? m_scene->GetLoadMessage().c_str() : "no scene");
        return false;
    }
    // Reached only with a loaded scene, so the controller never gets a half-read one from here.
    m_buttons->AttachScene(m_scene);
    return true;
}

void TMenuBase::MarkLeaving()
{
    m_leaving = true;
    // The event under way (a click that closed the screen and opens another through the button's own "next")
    // runs to its end; the buttons take no new ones.
    m_buttons->SetInputClosed(true);
}

void TMenuBase::OnAddedToManager(Nimbo::WidgetManager* manager)
{
    if (!manager)
        return;
    // Read before the base call, because the first attachment loads the screen and turns
    // IsOnScreen true. The change from false to true is what limits the callback to the first
    // show.
    const bool wasOnScreen = IsOnScreen();
    // Shown again after it left: it takes input again.
    m_leaving = false;
    m_buttons->SetInputClosed(false);
    Widget::OnAddedToManager(manager);
    if (!wasOnScreen && IsOnScreen() && m_onFirstShow) {
        // A copy: the callback may replace itself.
        auto callback = m_onFirstShow;
        callback();
    }
    // Comes last, so that buttons created by the load or by the first-show callback are already in
    // the controller.
    m_buttons->AttachToManager(manager);
}

void TMenuBase::OnRemovedFromManager(Nimbo::WidgetManager* manager)
{
    if (!manager)
        return;
    Widget::OnRemovedFromManager(manager);
    m_buttons->DetachFromManager(manager);
}

void TMenuBase::Tick()
{
    m_buttons->Tick();
    Widget::Tick();
}

void TMenuBase::Update(float frameTime)
{
    m_buttons->Update(frameTime);
    Widget::Update(frameTime);
    if (m_scene)
        m_scene->Update(frameTime);
    // Asks for a redraw at every update, without checking whether the scene or a button changed.
    MarkDirty();
}

void TMenuBase::Draw(Nimbo::Graphics& graphics)
{
    Widget::Draw(graphics);
    // The layout goes over whatever the base widget draws. A screen without a loaded root draws no
    // layout.
    if (IsShown() && m_scene && m_scene->GetRoot())
        m_scene->GetRoot()->DrawAt(graphics, 0.0f, 0.0f);
}

void TMenuBase::SetActive(bool active)
{
    if (active)
        OnActivate();
    else
        OnDeactivate();
}

void TMenuBase::OnActivate()
{
    // The qualified call is needed: this class's own SetShown leads to SetActive and back here,
    // without end.
    Widget::SetShown(true);
    SetButtonsShown(true);
}

void TMenuBase::OnDeactivate()
{
    Widget::SetShown(false);
    SetButtonsShown(false);
}

void TMenuBase::SetButtonsShown(bool shown)
{
    if (shown) {
        // As far as each button's clip is shown.
        m_buttons->UpdateVisibility(true);
        return;
    }
    // Hiding is unconditional, while showing asks the controller, so a button whose clip is hidden
    // does not reappear with the screen.
    for (const auto& button : m_buttons->GetButtons()) {
        if (button && button->GetWidget())
            button->GetWidget()->SetShown(false);
    }
}

std::shared_ptr<Nimbo::TButton> TMenuBase::CreateButton(const std::string& name, int width, int height,
                                                        const std::shared_ptr<Nimbo::Variable>& definition)
{
    return m_buttons->CreateButton(name, width, height, definition);
}

std::shared_ptr<Nimbo::TButton> TMenuBase::CreateButtonFromClip(const std::shared_ptr<Nimbo::Variable>& definition)
{
    return m_buttons->CreateButtonFromClip(definition);
}

std::shared_ptr<Nimbo::TButton> TMenuBase::CreateButtonFromLibrary(const std::string& name, int width, int height)
{
    return m_buttons->CreateButtonFromLibrary(name, width, height);
}

std::shared_ptr<Nimbo::TButton> TMenuBase::CreateLibraryButton(const std::string& name)
{
    return m_buttons->CreateLibraryButton(name);
}

void TMenuBase::RemoveButton(const std::shared_ptr<Nimbo::TButton>& button)
{
    m_buttons->RemoveButton(button);
}

// The id is the button's name here; the numeric id is the one GetButtonId returns and
// FindButtonById takes.
void TMenuBase::RemoveButtonById(const std::string& name)
{
    m_buttons->RemoveButtonByName(name);
}

int TMenuBase::GetButtonId(const std::string& name)
{
    return m_buttons->GetButtonIdByName(name);
}

std::shared_ptr<Nimbo::TButton> TMenuBase::FindButtonById(int id)
{
    return m_buttons->FindButtonById(id);
}

std::shared_ptr<Nimbo::TButton> TMenuBase::FindButtonByName(const std::string& name)
{
    return m_buttons->FindButtonByName(name);
}

// Returns a copy of the list, so a caller may add or remove buttons while walking it.
std::vector<std::shared_ptr<Nimbo::TButton>> TMenuBase::GetButtons()
{
    return m_buttons->GetButtons();
}
