/*
 * Runs a tutorial as an index into a list of steps read from clips: -1 is not started, 0 up to the
 * step count is running, and the count or more is finished. Init collects the steps and takes over
 * two buttons; Next then asks the player, skips or starts. A step ends through Advance, called by
 * the Next button, the timer or outside code, which hides everything, runs the stored callback and
 * shows the following step. Clicks and timers count only while the current step is visible.
 */
#include "Common/Tutorial.h"

#include "Common/GameBase.h"
#include "Common/GameplayLog.h"
#include "Common/IGame.h"
#include "app/Application.h"
#include "app/GameProfile.h"
#include "app/LexicalNumber.h"
#include "app/Profile.h"
#include "app/ProfileManager.h"
#include "engine/content/Clip.h"
#include "engine/content/Scene.h"
#include "engine/core/CommandManager.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/ButtonController.h"
#include "menus/MenuBase.h"
#include "menus/MenuIds.h"
#include "menus/MenuManager.h"
#include "menus/MenuSkipTutorialDialog.h"

#include <climits>

namespace {

// The clip's variant mask shares a bit with the scene's: the clip belongs to the stage being played.
bool InVariant(const std::shared_ptr<Nimbo::Clip>& clip, const std::shared_ptr<Nimbo::Scene>& scene)
{
    // Without a scene all bits are set, so a clip with a non-zero mask matches. Masks 6 and 4
    // share a bit and match; 1 and 4 do not.
    std::uint32_t sceneMask = scene ? scene->GetVariantMask() : 0xFFFFFFFFu;
    return (clip->GetVariantMask() & sceneMask) != 0;
}

// The name of the first child of the named sub-clip: how a scene carries a step's value. Empty when missing.
std::string SubClipValue(const std::shared_ptr<Nimbo::Clip>& clip, const std::string& name, bool& present)
{
    present = false;
    auto sub = clip->FindChild(name);
    if (!sub || sub->GetChildren().empty() || !sub->GetChildren().front())
        return {};
    present = true;
    return sub->GetChildren().front()->GetName();
}

} // namespace

std::shared_ptr<TTutorial> TTutorial::Create(const std::shared_ptr<IGame>& game, const std::string& id,
                                             const std::shared_ptr<TMenuBase>& screen,
                                             const std::shared_ptr<Nimbo::Clip>& clip)
{
    auto tutorial = std::make_shared<TTutorial>();
    if (!tutorial->Init(tutorial, game, id, screen, clip))
        return {};
    return tutorial;
}

TTutorial::~TTutorial() = default;

std::shared_ptr<Nimbo::TButton> TTutorial::FindButton(const std::string& name) const
{
    auto screen = m_screen.lock();
    auto controller = screen ? screen->GetButtonController() : nullptr;
    return controller ? controller->FindButtonByName(name) : nullptr;
}

void TTutorial::BindButton(const std::shared_ptr<Nimbo::TButton>& button, void (TTutorial::*handler)())
{
    if (const auto& widget = button->GetWidget()) {
        // Bound weakly: the button outlives a tutorial that its level has dropped.
        std::weak_ptr<TTutorial> weakSelf = m_self;
        // The handler is stored inside the widget, so a shared pointer to the widget captured here
        // would keep it alive forever.
        std::weak_ptr<Nimbo::TButtonEx> weakWidget = widget;
        widget->m_onLeftRelease = [weakSelf, weakWidget, handler] {
            auto self = weakSelf.lock();
            auto pressed = weakWidget.lock();
            // A release away from the button is no click.
            if (self && pressed && pressed->IsOver())
                ((*self).*handler)();
        };
    }
    button->SetShown(false);
}

bool TTutorial::Init(const std::shared_ptr<TTutorial>& self, const std::shared_ptr<IGame>& game, const std::string& id,
                     const std::shared_ptr<TMenuBase>& screen, const std::shared_ptr<Nimbo::Clip>& clip)
{
    m_self = self;
    m_game = game;
    std::shared_ptr<TMenuBase> host = screen;
    if (!host && game)
        host = game->GetGameScreen();
    m_screen = host;
    m_id = id;

    auto scene = host ? host->GetScene() : nullptr;
    m_clip = clip;
    if (!m_clip && scene && scene->GetRoot())
        m_clip = scene->GetRoot()->FindChild("Tutorial");
    if (!m_clip || !InVariant(m_clip, scene))
        return false;

    // The buttons are found now but bound only once the steps are read: a tutorial that fails must leave them
    // to the one that has them.
    auto nextButton = FindButton("TutorialNextButton");
    if (!nextButton) {
        NIMBO_LOG(Nimbo::LogWarning, "the tutorial has no TutorialNextButton");
        return false;
    }
    auto skipButton = FindButton("TutorialSkipButton");
    if (!skipButton) {
        NIMBO_LOG(Nimbo::LogWarning, "the tutorial has no TutorialSkipButton");
        return false;
    }

    for (const auto& child : m_clip->GetChildren()) {
        if (!child || !InVariant(child, scene))
            continue;
        auto step = std::make_shared<TStep>();
        step->name = child->GetName();
        step->clip = child;
        step->nextClip = child->FindChild("Next");
        bool present = false;
        std::string seconds = SubClipValue(child, "AutoNext", present);
        if (present && !LexicalFloat(seconds, step->autoAdvance)) {
            // A value that is no number advances nothing rather than at a guessed time.
            NIMBO_LOG(Nimbo::LogWarning, "tutorial step %s: AutoNext \"%s\" is no number", step->name.c_str(),
                      seconds.c_str());
            // Negative again, so the check below and the one in ShowCurrentStep both treat the
            // step as untimed.
            step->autoAdvance = -1.0f;
        }
        step->action = SubClipValue(child, "Action", present);
        // The second SubClipValue call overwrote present, so it now tells whether there is an
        // action. A child with AutoNext "abc", no Action and no Next clip is dropped here, before
        // it is hidden.
        if (!present && step->autoAdvance < 0.0f && !step->nextClip)
            continue; // nothing could end it
        child->SetShown(false);
        m_steps.push_back(step);
    }
    if (m_steps.empty())
        return false;
    m_current = -1;
    m_nextButton = nextButton;
    m_skipButton = skipButton;
    BindButton(m_nextButton, &TTutorial::OnNextButton);
    BindButton(m_skipButton, &TTutorial::OnSkipButton);

    // Must follow the reading of the steps, because skipping sets the index to their count. Only
    // the answer for this id is looked at here; the answer for all tutorials is checked in Next.
    if (auto profile = CurrentGameProfile(); profile && profile->IsTutorialSkipped(m_id))
        Skip();
    return true;
}

std::shared_ptr<TGameProfile> TTutorial::CurrentGameProfile() const
{
    auto screen = m_screen.lock();
    auto app = screen ? screen->GetApplication() : nullptr;
    auto profiles = app ? app->GetProfileManager() : nullptr;
    auto profile = profiles ? profiles->GetCurrentProfile() : nullptr;
    return profile ? profile->AsGameProfile() : nullptr;
}

bool TTutorial::AskToSkip(const Callback& onStepEnd)
{
    auto screen = m_screen.lock();
    auto app = screen ? screen->GetApplication() : nullptr;
    auto menus = app ? app->GetMenuManager() : nullptr;
    if (!menus)
        return false;
    auto before = menus->GetTopScreen();
    menus->ShowDialog(ID_SKIP_TUTORIAL_DIALOG);
    // The dialog may not have been made, or the top may be another tutorial's question still open (the manager
    // does not stack a dialog on itself): taking that one over would steal its answer, so nobody is asked.
    auto dialog = menus->GetTopScreenAs<TMenuSkipTutorialDialog>();
    if (!dialog || dialog == before) {
        NIMBO_LOG(Nimbo::LogWarning, "the skip-tutorial dialog did not open; the tutorial starts");
        return false;
    }
    auto self = m_self.lock();
    // A tutorial without an id puts the question for all tutorials; Next checks the matching
    // answer in the profile.
    if (m_id.empty())
        dialog->SetAllTutorials(self);
    else
        dialog->SetTutorial(m_id, self);
    std::weak_ptr<TTutorial> weakSelf = m_self;
    // The index is still -1 while the dialog is open, so closing it enters Next as a first start,
    // which reads the profile again and then starts or skips. If the tutorial is gone by then,
    // nothing happens.
    dialog->SetOnClose([weakSelf, onStepEnd] {
        if (auto tutorial = weakSelf.lock())
            tutorial->Next(onStepEnd);
    });
    return true;
}

// Does not hide the step shown before it; Advance does that first. Only the first start consults
// the profile, and without a profile the tutorial starts unasked.
void TTutorial::Next(Callback onStepEnd)
{
    if (m_current >= 0) {
        // The index may run on past the last step, where the tutorial simply stays finished; the
        // limit keeps the increment from overflowing.
        if (m_current < INT_MAX)
            ++m_current;
    } else if (auto profile = CurrentGameProfile()) {
        bool asked = m_id.empty() ? profile->IsTutorialAllAsked() : profile->IsTutorialAsked(m_id);
        // An earlier choice to skip all tutorials outranks a missing answer for this one, so that
        // player goes to the skip branch unasked.
        if (!asked && !profile->IsTutorialAllSkipped()) {
            if (AskToSkip(onStepEnd))
                return;
            m_current = 0;
        } else if (profile->IsTutorialAllSkipped() || (!m_id.empty() && profile->IsTutorialSkipped(m_id))) {
            Skip();
            return;
        } else {
            m_current = 0;
        }
    } else {
        m_current = 0;
    }
    ShowCurrentStep(std::move(onStepEnd));
}

void TTutorial::ShowCurrentStep(Callback onStepEnd)
{
    // A callback still stored here, as when Next is called without HideAll, is dropped without
    // being run.
    m_onStepEnd = nullptr;
    std::shared_ptr<TStep> step = IsRunning() ? m_steps[static_cast<std::size_t>(m_current)] : nullptr;
    if (step && step->clip)
        step->clip->SetShown(true);

    auto nextButtonClip = m_nextButton ? m_nextButton->GetButtonClip() : nullptr;
    if (step && step->nextClip && nextButtonClip) {
        m_nextButton->SetShown(true);
        auto at = step->nextClip->GetWorldPosition();
        // One button serves all steps and is moved to each step's marker. World coordinates are
        // used so the marker and the button need not share a parent.
        nextButtonClip->SetWorldPosition(at.x, at.y);
        if (const auto& widget = m_nextButton->GetWidget(); widget && widget->GetParent())
            widget->GetParent()->BringToFront(widget.get());
    } else if (m_nextButton) {
        m_nextButton->SetShown(false);
    }

    auto game = m_game.lock();
    auto commands = game ? game->GetCommandList() : nullptr;
    if (step && step->autoAdvance > 0.0f && commands) {
        // Weakly bound, and only for the step that set it: a step ended early must not take the next one with it.
        std::weak_ptr<TTutorial> weakSelf = m_self;
        int index = m_current;
        commands->Add(
            [weakSelf, index] {
                auto self = weakSelf.lock();
                if (self && self->m_current == index && self->IsRunning() && !self->IsStepHidden())
                    self->Advance();
            },
            0.0f, step->autoAdvance);
    }

    if (m_skipButton) {
        if (const auto& widget = m_skipButton->GetWidget(); widget && widget->GetParent())
            widget->GetParent()->BringToFront(widget.get());
        // Shown for every running step; past the last one there is no step and the button goes
        // away.
        m_skipButton->SetShown(step != nullptr);
    }
    m_onStepEnd = std::move(onStepEnd);
}

// The old step's callback runs inside HideAll, while the index still names that step; only Next
// moves it. The callback passed in belongs to the step shown afterwards.
void TTutorial::Advance(Callback onStepEnd)
{
    HideAll();
    Next(std::move(onStepEnd));
}

void TTutorial::HideAll()
{
    for (const auto& step : m_steps) {
        if (step->clip)
            step->clip->SetShown(false);
    }
    if (m_skipButton)
        m_skipButton->SetShown(false);
    if (m_nextButton)
        m_nextButton->SetShown(false);
    // Taken out of the member before the call, so the callback may store a new one through Next
    // without it being cleared here, and a second HideAll does not run the old one again.
    Callback callback = std::move(m_onStepEnd);
    m_onStepEnd = nullptr;
    if (callback)
        callback();
}

void TTutorial::OnSkipButton()
{
    // Before the start, after the end or while the step is hidden, there is no visible step to
    // end, so no callback runs.
    if (IsRunning() && !IsStepHidden())
        HideAll();
    // Set after HideAll, so the skip wins over an index changed by the callback. With 3 steps the
    // index becomes 3: not running, and finished.
    m_current = static_cast<int>(m_steps.size());
    GameplayLog("\tTUTORIAL SKIPPED!");
}

void TTutorial::OnNextButton()
{
    if (IsRunning() && !IsStepHidden())
        Advance();
}

bool TTutorial::IsRunning() const
{
    return m_current >= 0 && static_cast<std::size_t>(m_current) < m_steps.size();
}

bool TTutorial::IsFinished() const
{
    // The index test comes first because -1 cast to an unsigned size would be huge and make an
    // unstarted tutorial look finished.
    return m_current >= 0 && static_cast<std::size_t>(m_current) >= m_steps.size();
}

// True after HideAll until Next shows another step: the index still counts as running, but clicks,
// timers and the current action are ignored. A tutorial that is not running reports false.
bool TTutorial::IsStepHidden() const
{
    if (!IsRunning())
        return false;
    const auto& clip = m_steps[static_cast<std::size_t>(m_current)]->clip;
    return !clip || !clip->IsVisible();
}

std::string TTutorial::GetCurrentAction() const
{
    if (!IsRunning() || IsStepHidden())
        return {};
    return m_steps[static_cast<std::size_t>(m_current)]->action;
}
