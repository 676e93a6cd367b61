/*
 * Runs a screen's buttons between three parties: the scene's clips, the widgets in the widget
 * manager and the handlers the screen sets. Attaching a scene drops the old buttons, makes new
 * ones from its variables and then lays them out. Each tick, update and draw copies clip
 * visibility to the widgets. Widget events arrive by id through the listener wrapper, get their
 * sound, colour and state frame here, and end in a handler. The slider being dragged is shared
 * between the events: a drag sets it, and a press, click or leave ends it.
 */
#include "engine/ui/ButtonController.h"

#include "engine/content/Clip.h"
#include "engine/content/ClipHelpers.h"
#include "engine/content/Scene.h"
#include "engine/content/Variable.h"
#include "engine/core/NimboAppBase.h"
#include "engine/core/System.h"
#include "engine/ui/Button.h"
#include "engine/ui/ButtonWidget.h"
#include "engine/ui/WidgetManager.h"
#include "engine/ui/WidgetServices.h"
#include "engine/ui/ZoomManager.h"

#include <algorithm>

namespace Nimbo {

namespace {

bool EndsWith(const std::string& text, const std::string& suffix)
{
    // The size test comes first because the subtraction is unsigned: "OK" against "Button" would
    // give 2 - 6 and wrap to a huge position. "PlayButton" and "Button" itself match, "Buttons"
    // does not.
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

void PlaySoundByName(const std::string& name)
{
    if (name.empty())
        return;
    if (auto application = System::GetApplication())
        application->PlaySound(name);
}

bool TouchActive()
{
    return GetWidgetServices().IsTouchActive();
}

} // namespace

void ButtonListenerWrapper::OnPress(int id, int buttonIndex, int clickCount)
{
    m_controller->OnButtonPress(id, buttonIndex, clickCount);
}

void ButtonListenerWrapper::OnClick(int id, int buttonIndex)
{
    m_controller->OnButtonClick(id, buttonIndex);
}

void ButtonListenerWrapper::OnEnter(int id)
{
    m_controller->OnButtonEnter(id);
}

void ButtonListenerWrapper::OnLeave(int id)
{
    m_controller->OnButtonLeave(id);
}

void ButtonListenerWrapper::OnDrag(int id, int x, int y)
{
    m_controller->OnButtonDrag(id, x, y);
}

std::shared_ptr<TButtonController> TButtonController::CreateForMenu(Widget* menu)
{
    // The constructor is protected, which rules out std::make_shared here.
    std::shared_ptr<TButtonController> controller(new TButtonController());
    controller->Init(menu);
    return controller;
}

bool TButtonController::Init(Widget* menu)
{
    m_menu = menu;
    // The wrapper keeps a plain pointer to this controller. The controller owns it, so the pointer
    // holds for as long as the wrapper lives.
    m_listener = std::make_unique<ButtonListenerWrapper>(this);
    // An empty scene stands in until AttachScene brings a real one.
    m_scene = Scene::Create();
    m_nextId = 1;
    m_manager = nullptr;
    return true;
}

TButtonController::~TButtonController()
{
    // The widgets leave their parent before the listener is freed below, so no container still
    // holds them when it goes. No handler runs from here: a slider still held is dropped without
    // its slide end.
    for (const auto& button : m_buttons) {
        if (button && button->m_widget)
            button->m_widget->RemoveFromParent();
    }
    m_buttons.clear();
    m_scene.reset();
    m_listener.reset();
    m_onDialog = nullptr;
    m_onNext = nullptr;
    m_onLeave = nullptr;
    m_onEnter = nullptr;
    m_onSlideEnd = nullptr;
    m_onSlide = nullptr;
    m_onSlideStart = nullptr;
    m_onCheck = nullptr;
    m_onClick = nullptr;
    m_heldSlider.reset();
    m_layoutGroups.clear();
}

void TButtonController::Fire(const ButtonHandler& handler, const std::shared_ptr<TButton>& button)
{
    if (!handler)
        return;
    // A handler may replace the handlers or remove the button: run a copy on a kept reference.
    ButtonHandler run = handler;
    // The argument can be m_heldSlider itself, as OnButtonDrag passes it, and a handler that
    // removes the button resets that member while it runs.
    std::shared_ptr<TButton> kept = button;
    run(kept);
}

void TButtonController::AttachScene(const std::shared_ptr<Scene>& scene)
{
    while (!m_buttons.empty()) {
        // Held by value, since RemoveButton erases the list's own entry and the pointer is
        // compared once more afterwards.
        std::shared_ptr<TButton> last = m_buttons.back();
        RemoveButton(last);
        // A button that RemoveButton could not find in the list must not stop the loop.
        if (!m_buttons.empty() && m_buttons.back() == last)
            m_buttons.pop_back();
    }
    m_scene = scene ? scene : Scene::Create();
    // The buttons have to exist before ApplyLayouts can place them.
    ScanSceneForButtons();
    ParseLayouts();
    ApplyLayouts();
}

void TButtonController::LoadScene(const std::string& path)
{
    auto scene = Scene::Create();
    scene->Load(path);
    AttachScene(scene);
}

void TButtonController::ScanSceneForButtons()
{
    if (!m_scene)
        return;
    // A copy: creating buttons never adds variables, but the list belongs to the scene.
    const VariableList variables = m_scene->GetAllVariables();
    for (const auto& variable : variables) {
        std::string name;
        if (variable)
            variable->GetString("name", name, "");
        // CreateButtonByName looks the name up again among the scene's variables, so a "name"
        // field that is no key there makes no button. A variable without a name leaves the string
        // empty and fails the test.
        if (EndsWith(name, "Button"))
            CreateButtonByName(name);
    }
}

std::shared_ptr<TButton> TButtonController::CreateButtonByName(const std::string& name)
{
    return CreateButtonFromLibrary(name, -1, -1);
}

std::shared_ptr<TButton> TButtonController::CreateLibraryButton(const std::string& name)
{
    return CreateButtonFromLibrary(name, -1, -1);
}

std::shared_ptr<TButton> TButtonController::CreateButtonFromLibrary(const std::string& name, std::int32_t width,
                                                                    std::int32_t height)
{
    if (!m_scene)
        return nullptr;
    // The lookup goes by the key in the scene's variable map, while CreateButtonFromClip takes the
    // definition it is handed and reads the name from its "name" field.
    const auto& variables = m_scene->GetVariables();
    auto found = variables.find(name);
    if (found == variables.end())
        return nullptr;
    return CreateButton(name, width, height, found->second);
}

std::shared_ptr<TButton> TButtonController::CreateButtonFromClip(const std::shared_ptr<Variable>& definition)
{
    std::string name;
    if (definition)
        definition->GetString("name", name, "");
    if (name.empty())
        return nullptr;
    return CreateButton(name, -1, -1, definition);
}

// Undoes a button in three places: its widget leaves the manager, its clip leaves the scene and
// its entry leaves the list. The object itself lives on while a caller holds it, but its weak clip
// pointer may then be empty.
void TButtonController::RemoveButton(const std::shared_ptr<TButton>& button)
{
    if (!button)
        return;
    if (m_manager && button->m_widget)
        m_manager->RemoveWidget(button->m_widget.get());
    if (auto clip = button->GetButtonClip()) {
        if (auto parent = clip->GetParent())
            parent->RemoveChild(clip);
    }
    // A removed slider is let go without the slide end handler.
    if (m_heldSlider == button)
        m_heldSlider.reset();
    m_buttons.erase(std::remove(m_buttons.begin(), m_buttons.end(), button), m_buttons.end());
}

void TButtonController::RemoveButtonByName(const std::string& name)
{
    RemoveButton(FindButtonByName(name));
}

std::int32_t TButtonController::GetButtonIdByName(const std::string& name)
{
    auto button = FindButtonByName(name);
    // Init starts m_nextId at 1, which leaves 0 free to mean that there is no such button.
    return button ? button->m_id : 0;
}

std::shared_ptr<TButton> TButtonController::FindButtonById(std::int32_t id)
{
    for (const auto& button : m_buttons) {
        if (button && button->m_id == id)
            return button;
    }
    return nullptr;
}

std::shared_ptr<TButton> TButtonController::FindButtonByName(const std::string& name)
{
    return LookupButtonByName(name);
}

std::shared_ptr<TButton> TButtonController::LookupButtonByName(const std::string& name)
{
    for (const auto& button : m_buttons) {
        if (button && button->m_name == name)
            return button;
    }
    return nullptr;
}

void TButtonController::ShowButtonWidget(TButton& button)
{
    if (!button.m_widget)
        return;
    // Asked three times a frame for every button: while nothing changed that the answer reads, and the widget still
    // shows what it was given, the walk up the clips would give the same again.
    TButton::ShownDecision& kept = button.m_shownDecision;
    // The count is read before the walk and stored with the result, so a change made during
    // SetShown raises the count past the stored one and the next call decides afresh.
    const std::uint64_t changes = Clip::ShownChanges();
    const bool attached = m_manager != nullptr;
    // The two owner_before tests together mean that both weak pointers share one owner. They need
    // no lock and work on expired pointers too, and a new clip at an old clip's address still
    // counts as different.
    if (kept.changes == changes && kept.attached == attached && button.m_widget->IsShown() == kept.shown &&
        !kept.clip.owner_before(button.m_buttonClip) && !button.m_buttonClip.owner_before(kept.clip))
        return;
    // Without a manager the widget is hidden, whatever its clip says.
    const bool shown = attached && IsClipShownWithParents(button.GetButtonClip());
    button.m_widget->SetShown(shown);
    kept = {changes, button.m_buttonClip, attached, shown};
}

void TButtonController::AttachToManager(WidgetContainer* manager)
{
    if (!manager)
        return;
    m_manager = manager;
    // The loop runs over a copy, so a button added or removed by a call made in it cannot
    // invalidate the iteration.
    const ButtonList buttons = m_buttons;
    for (const auto& button : buttons) {
        if (!button || !button->m_widget)
            continue;
        Widget* widget = button->m_widget.get();
        manager->AddWidget(widget);
        // This bypasses m_shownDecision. The next ShowButtonWidget compares the widget's state
        // with its record and decides again if they differ.
        widget->SetShown(IsClipShownWithParents(button->GetButtonClip()));
        // A background button lies directly above its screen instead of on top of everything.
        if (button->m_background && widget->GetManager())
            widget->GetManager()->PutInFront(widget, m_menu);
    }
}

void TButtonController::DetachFromManager(WidgetContainer* manager)
{
    if (!manager)
        return;
    const ButtonList buttons = m_buttons;
    for (const auto& button : buttons) {
        if (!button || !button->m_widget)
            continue;
        manager->RemoveWidget(button->m_widget.get());
        ShowButtonWidget(*button);
    }
    m_manager = manager;
}

void TButtonController::UpdateVisibility(bool /*flag*/)
{
    for (const auto& button : m_buttons) {
        if (button)
            ShowButtonWidget(*button);
    }
}

// Does the same work as Update. Calling both in one frame is cheap for the visibility part, as
// ShowButtonWidget returns early when nothing changed.
void TButtonController::Tick()
{
    UpdateVisibility(true);
    ApplyLayouts();
}

void TButtonController::Update(float /*frameTime*/)
{
    UpdateVisibility(true);
    ApplyLayouts();
}

void TButtonController::Draw(Graphics& graphics)
{
    UpdateVisibility(true);
    if (auto root = m_scene ? m_scene->GetRoot() : nullptr)
        root->DrawAt(graphics, 0, 0);
}

WidgetManager* TButtonController::GetWidgetManager() const
{
    return m_manager ? m_manager->GetManager() : nullptr;
}

// Works in the parent's space because a clip's position is given there, and because the parent
// stays put while the slider moves; in the clip's own space each drag step would shift the
// coordinates it is measured in. With a parent at 100 and a scale of 2, a pointer at 140 comes out
// as 20. On false, x and y are left untouched.
bool TButtonController::PointerInHost(const TButton& button, float& x, float& y) const
{
    auto clip = button.GetButtonClip();
    auto host = clip ? clip->GetParent() : nullptr;
    if (!host)
        return false;
    Matrix3 inverse;
    if (!InvertRegular(host->GetWorldMatrix(), inverse))
        return false;
    NimboVector2 pointer;
    if (auto zoom = System::GetZoomManager()) {
        const ZoomPoint view = zoom->GetPointerPosition();
        pointer = {view.x, view.y};
    } else if (WidgetManager* manager = GetWidgetManager()) {
        pointer = {static_cast<float>(manager->GetLastPointerX()), static_cast<float>(manager->GetLastPointerY())};
    }
    const NimboVector2 local = inverse.TransformPoint(pointer);
    // A NaN would pass the slider's clamp, since both of its comparisons are false for it, and end
    // up as the clip's position.
    if (!std::isfinite(local.x) || !std::isfinite(local.y))
        return false;
    x = local.x;
    y = local.y;
    return true;
}

// The slider still counts as held while the slide end handler runs. The member is compared again
// afterwards because the handler may have removed the button or changed what is held.
void TButtonController::ReleaseHeldSlider()
{
    if (!m_heldSlider)
        return;
    std::shared_ptr<TButton> slider = m_heldSlider;
    FireSlideEnd(slider);
    if (m_heldSlider == slider)
        m_heldSlider.reset();
}

void TButtonController::OnButtonPress(int id, int buttonIndex, int /*clickCount*/)
{
    if (m_inputClosed)
        return;
    if (buttonIndex != 0)
        return;
    if (WidgetManager* manager = GetWidgetManager())
        manager->SetPointerHeld(true);
    auto button = FindButtonById(id);
    auto clip = button ? button->GetButtonClip() : nullptr;
    if (button && button->m_widget && clip) {
        float x = 0;
        float y = 0;
        // The point is taken for every button, not just sliders; OnButtonDrag measures its first
        // step from it. If the pointer cannot be converted, the earlier point stays.
        if (PointerInHost(*button, x, y)) {
            button->m_pressX = x;
            button->m_pressY = y;
        }
    }
    if (button && clip && button->m_widget && !button->m_widget->IsInputDisabled() && !button->GetText().empty())
        SetClipColor(button->GetTextClip(), Color::ColorFromArgb(button->m_pushColor));
    if (button)
        PlaySoundByName(button->m_clickSound);
    PlayButtonState("Press", button, nullptr);
    // Any left press ends a drag left over from before, so the next drag event begins a new slide
    // with its own start handler.
    ReleaseHeldSlider();
}

void TButtonController::OnButtonClick(int id, int buttonIndex)
{
    if (m_inputClosed)
        return;
    if (buttonIndex != 0)
        return;
    if (WidgetManager* manager = GetWidgetManager())
        manager->SetPointerHeld(false);
    auto button = FindButtonById(id);
    // Letting go of a dragged slider is no click.
    if (button && button != m_heldSlider) {
        if (button->m_widget) {
            if (button->IsCheckBox()) {
                // The state flips before the handler runs, so the handler reads the new one. A
                // check box fires the check handler in place of the click handler.
                button->ToggleCheck();
                FireCheck(button);
            } else {
                FireClick(button);
            }
            // Looked at after the handler: a button it has just disabled keeps its colour. The
            // pointer being over the button wins over the checked colour, and that wins over the
            // normal one.
            if (button->GetButtonClip() && button->IsEnabled() && !button->GetText().empty()) {
                std::uint32_t colour = button->m_color;
                if (button->m_widget->IsOver())
                    colour = button->m_overColor;
                else if (button->IsCheckBox() && button->IsChecked())
                    colour = button->m_checkColor;
                SetClipColor(button->GetTextClip(), Color::ColorFromArgb(colour));
            }
        }
        // Dialog and next come after the click or check handler, in that order, and both run when
        // both are set. The local pointer keeps the button valid even if an earlier handler
        // removed it.
        if (!button->m_dialog.empty())
            FireDialog(button);
        if (!button->m_next.empty())
            FireNext(button);
    }
    ReleaseHeldSlider();
}

void TButtonController::OnButtonEnter(int id)
{
    if (m_inputClosed)
        return;
    auto button = FindButtonById(id);
    if (!button)
        return;
    if (button->m_widget)
        FireEnter(button);
    // True when the pointer comes back with the button still pressed; the pressed colour and state
    // then replace the hover ones.
    const bool down = button->m_widget && button->m_widget->IsDown();
    if (button->GetButtonClip() && button->m_widget && !button->m_widget->IsInputDisabled() &&
        !button->GetText().empty())
        SetClipColor(button->GetTextClip(), Color::ColorFromArgb(down ? button->m_pushColor : button->m_overColor));
    // During touch the enter and leave sounds stay silent, while handlers, colours and state
    // frames go on as usual.
    if (!TouchActive())
        PlaySoundByName(button->m_enterSound);
    PlayButtonState(down ? "Press" : "Focus", button, nullptr);
}

void TButtonController::OnButtonLeave(int id)
{
    if (m_inputClosed)
        return;
    auto button = FindButtonById(id);
    if (button) {
        if (button->m_widget)
            FireLeave(button);
        if (button->GetButtonClip() && button->m_widget && !button->m_widget->IsInputDisabled() &&
            !button->GetText().empty()) {
            // A checked box goes back to its check colour, so its text still tells the state once
            // the pointer is gone.
            const bool checked = button->IsCheckBox() && button->IsChecked();
            SetClipColor(button->GetTextClip(), Color::ColorFromArgb(checked ? button->m_checkColor : button->m_color));
        }
        if (!TouchActive())
            PlaySoundByName(button->m_leaveSound);
        PlayButtonState("Normal", button, nullptr);
    }
    // Leaving ends the slide even when the id matches no button. If drag events go on after that,
    // the next one that moves a slider fires the start handler again.
    ReleaseHeldSlider();
}

void TButtonController::OnButtonDrag(int id, int /*x*/, int /*y*/)
{
    if (m_inputClosed)
        return;
    auto button = FindButtonById(id);
    auto clip = button ? button->GetButtonClip() : nullptr;
    if (!button || !button->m_widget || !clip || button->m_slideType == TButton::kSlideNone)
        return;
    // Only the left button moves a slider: a press of another one takes no press point to move it from.
    const WidgetManager* manager = GetWidgetManager();
    if (!manager || manager->GetPressedWidget() != button->m_widget.get() || !(manager->GetPressedButtons() & 1u))
        return;
    float px = 0;
    float py = 0;
    // A host scaled to nothing gives no usable pointer position: the slider stays where it is.
    if (!PointerInHost(*button, px, py))
        return;
    const NimboVector2 position = clip->GetPosition();
    // Moves by the step since the last event. A slider at 40 pressed at 100 with the pointer now
    // at 115 goes to 55, and 115 becomes the new press point. With a maximum of 50 it stops at 50,
    // and moving back to 110 takes it to 45 at once, because the overshoot is not remembered.
    float x = position.x + (px - button->m_pressX);
    float y = position.y + (py - button->m_pressY);
    button->m_pressX = px;
    button->m_pressY = py;
    auto clamp = [&button](float value) {
        if (value < button->m_slideMin)
            return button->m_slideMin;
        if (value > button->m_slideMax)
            return button->m_slideMax;
        return value;
    };
    if (button->m_slideType == TButton::kSlideHorizontal) {
        x = clamp(x);
        // The other axis is set to 0, so a slider lies on its parent's axis after the first drag,
        // wherever it was placed before.
        y = 0;
    } else {
        y = clamp(y);
        x = 0;
    }
    clip->SetPosition(x, y);
    // The start handler runs before m_heldSlider is set but after the clip has moved, so it
    // already sees the first new position. The slide handler follows in the same event.
    if (!m_heldSlider)
        FireSlideStart(button);
    m_heldSlider = button;
    FireSlide(m_heldSlider);
}

} // namespace Nimbo
