#pragma once
// The settings dialog: music and sound volumes, game cursors, window mode, expert mode and tutorials, a profile
// reset on touch machines, and the credits, support and tell-a-friend links. Every change acts at once; Yes (or
// Enter) keeps the changes, saves the profile and reports what changed; No, Escape and Credits put back what the
// dialog found when it opened.

#include "menus/MenuBase.h"

#include <memory>
#include <string>

class TGameProfile;

class TMenuSettingsDialog : public TMenuBase
{
public:
    static std::shared_ptr<TMenuBase> CreateInstance(const std::shared_ptr<TApplication>& app,
                                                     const std::string& layoutPath);
    // Saves the current profile unless a game is being played (then only Yes saves).
    ~TMenuSettingsDialog() override;

    // The layout, then the opening values, shown on the controls.
    void Load() override;
    void OnButtonClick(const std::shared_ptr<Nimbo::TButton>& button) override;
    void OnButtonCheck(const std::shared_ptr<Nimbo::TButton>& button) override;
    void OnButtonSlide(const std::shared_ptr<Nimbo::TButton>& button) override;
    void OnButtonSlideEnd(const std::shared_ptr<Nimbo::TButton>& button) override;
    // Enter keeps, Escape undoes, each only while the manager allows the Escape key.
    void OnKey(int code) override;

    // Writes a slider's percentage beside it: "Text" and "TextShadow" under the slider's layout group.
    virtual void UpdateSliderText(const std::shared_ptr<Nimbo::TButton>& slider, float value);
    virtual void Accept();
    virtual void Cancel();
    // The confirmation's answer: the current profile starts again (name and times stay). Refused while a game is
    // being played, whose level would go on writing into the emptied profile.
    virtual void ResetProfile();

private:
    std::shared_ptr<TGameProfile> CurrentProfile() const;
    bool InPlay() const;
    // The state the window-mode box stands for: true when the window is (or is asked to be) windowed.
    bool IsWindowed() const;
    void SetWindowed(bool windowed) const;
    bool GameCursorsEnabled() const;
    void SetGameCursorsEnabled(bool enabled) const;
    // Checked and unchecked to match; a missing box is skipped.
    static void SetChecked(const std::shared_ptr<Nimbo::TButton>& box, bool checked);
    // The tutorial box differs from the opening state (checked means the tutorials are shown).
    bool TutorialChanged() const;
    void OpenSupportLink();
    void OpenTellAFriend();
    void AskResetProfile();

    float m_openSoundVolume = 0.0f;
    float m_openMusicVolume = 0.0f;
    bool m_openWindowed = false;
    bool m_openGameCursors = false;
    bool m_openExpert = false;
    bool m_openTutorialSkip = false;
    std::shared_ptr<Nimbo::TButton> m_musicSlider;
    std::shared_ptr<Nimbo::TButton> m_soundSlider;
    std::shared_ptr<Nimbo::TButton> m_fullscreenBox;
    std::shared_ptr<Nimbo::TButton> m_gameCursorsBox;
    std::shared_ptr<Nimbo::TButton> m_difficultyBox;
    std::shared_ptr<Nimbo::TButton> m_tutorialBox;
    std::shared_ptr<Nimbo::TButton> m_fullscreenLabel;
    std::shared_ptr<Nimbo::TButton> m_gameCursorsLabel;
    std::shared_ptr<Nimbo::TButton> m_difficultyLabel;
    std::shared_ptr<Nimbo::TButton> m_tutorialLabel;
};
