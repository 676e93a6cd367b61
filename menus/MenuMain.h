#pragma once
// The main menu: greets the current player, starts a new game or a new endless game (through the profile choice
// when no profile is current), opens the publisher's links, the newsletter sign-up and the tell-a-friend mail, and
// at its first entry walks the player through the start-up questions (damaged profiles, the first profile, the
// difficulty). It stays on the menu stack below the level map and the games, so the same instance comes back.

#include "menus/MenuBase.h"

#include <memory>
#include <string>

namespace Pfx {
class pfxParticleManager;
}

class TMenuMain : public TMenuBase
{
public:
    static std::shared_ptr<TMenuBase> CreateInstance(const std::shared_ptr<TApplication>& app,
                                                     const std::string& layoutPath);
    ~TMenuMain() override;

    bool Create(const std::shared_ptr<TMenuBase>& self, const std::shared_ptr<TApplication>& app,
                const std::string& layoutPath) override;
    void Load() override;
    void OnAddedToManager(Nimbo::WidgetManager* manager) override;
    void Tick() override;
    void Update(float frameTime) override;
    void Draw(Nimbo::Graphics& graphics) override;
    // The scene's clips and the widget's own state mark their changes; live particles mark one on every draw.
    bool MarksDrawChanges() const override { return true; }
    // The screen stack disables the menu when something opens above it and enables it when it is on top again.
    void SetInputDisabled(bool disabled) override;
    void GetResourceGroups(std::vector<std::string>& groups, std::vector<std::string>& atlases) override;
    void OnButtonClick(const std::shared_ptr<Nimbo::TButton>& button) override;
    void OnButtonEnter(const std::shared_ptr<Nimbo::TButton>& button) override;
    void OnKey(int code) override;

    // The start-up questions; does nothing after its first run.
    virtual void OnFirstEntry();

    void UpdateWelcomeText();
    void UpdateProfileNameButton();
    void UpdatePlatformButtons();
    void UpdateButtons();

    bool IsNewGamePending() const { return m_newGamePending; }
    bool IsFirstEntryDone() const { return m_firstEntryDone; }
    const std::shared_ptr<Pfx::pfxParticleManager>& GetParticleManager() const { return m_particleManager; }

    // The welcome line: the first "%1" of the text replaced by the name, taken as it is (never as a format).
    static std::wstring FormatWelcome(const std::wstring& text, const std::wstring& name);

private:
    void StartNewGame(bool endless);
    void AskDifficultyWhenUnset();
    // The current profile's name, or a single blank.
    std::wstring PlayerName() const;
    void ShowButton(const std::string& name, bool shown);

    bool m_newGamePending = false;
    bool m_firstEntryDone = false;
    std::shared_ptr<Pfx::pfxParticleManager> m_particleManager;
};
