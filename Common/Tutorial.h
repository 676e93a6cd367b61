#pragma once
// A level's tutorial: the children of a "Tutorial" clip are its steps, each shown while it runs and ended by a
// game action, the Next button or a timed advance. Before the first step the player may be asked once, through
// the skip-tutorial dialog, whether to play it; the answer lives in the game profile. Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

class IGame;
class TMenuBase;
class TGameProfile;
namespace Nimbo {
class Clip;
class TButton;
} // namespace Nimbo

class TTutorial
{
public:
    using Callback = std::function<void()>;

    struct TStep
    {
        std::string name;
        // The game action that ends the step; empty when none.
        std::string action;
        std::shared_ptr<Nimbo::Clip> clip;
        // Where the Next button goes; empty when the step has no Next button.
        std::shared_ptr<Nimbo::Clip> nextClip;
        // Seconds until the step ends by itself; -1 when it does not.
        float autoAdvance = -1.0f;
    };

    // Screen and clip may be empty: the level's game screen and its "Tutorial" clip are taken then. Empty when the
    // level has no usable tutorial.
    static std::shared_ptr<TTutorial> Create(const std::shared_ptr<IGame>& game, const std::string& id,
                                             const std::shared_ptr<TMenuBase>& screen = {},
                                             const std::shared_ptr<Nimbo::Clip>& clip = {});
    TTutorial() = default;
    TTutorial(const TTutorial&) = delete;
    TTutorial& operator=(const TTutorial&) = delete;
    virtual ~TTutorial();

    virtual bool Init(const std::shared_ptr<TTutorial>& self, const std::shared_ptr<IGame>& game, const std::string& id,
                      const std::shared_ptr<TMenuBase>& screen, const std::shared_ptr<Nimbo::Clip>& clip);

    // Starts the tutorial (asking first when the profile has no answer) or moves to the next step; the callback
    // runs once, when the step now shown ends.
    void Next(Callback onStepEnd = {});
    void Advance(Callback onStepEnd = {});
    // Hides every step and both buttons, then runs the stored step-end callback.
    void HideAll();
    void Skip() { OnSkipButton(); }
    void OnSkipButton();
    void OnNextButton();

    bool IsRunning() const;
    bool IsFinished() const;
    bool IsStepHidden() const;
    // Empty before the start, after the end and while the current step is hidden.
    std::string GetCurrentAction() const;

    int GetCurrentStep() const { return m_current; }
    const std::vector<std::shared_ptr<TStep>>& GetSteps() const { return m_steps; }
    const std::string& GetId() const { return m_id; }

private:
    std::shared_ptr<TGameProfile> CurrentGameProfile() const;
    // False when the skip dialog could not be opened: the caller starts at once.
    bool AskToSkip(const Callback& onStepEnd);
    void ShowCurrentStep(Callback onStepEnd);
    std::shared_ptr<Nimbo::TButton> FindButton(const std::string& name) const;
    // Hands the button's click to the handler (weakly) and hides it.
    void BindButton(const std::shared_ptr<Nimbo::TButton>& button, void (TTutorial::*handler)());

    std::weak_ptr<TTutorial> m_self;
    std::weak_ptr<IGame> m_game;
    std::weak_ptr<TMenuBase> m_screen;
    std::shared_ptr<Nimbo::Clip> m_clip;
    std::string m_id;
    std::vector<std::shared_ptr<TStep>> m_steps;
    int m_current = -1;
    std::shared_ptr<Nimbo::TButton> m_skipButton;
    std::shared_ptr<Nimbo::TButton> m_nextButton;
    Callback m_onStepEnd;
};
