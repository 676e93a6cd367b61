#pragma once
// The upgrade shop over a running hotel level: one button per upgrade the level offers, labelled with its owned and
// total levels, bought with the point count the profile keeps for the current level. The next level of the upgrade
// under the pointer is previewed in the level scene behind the dialog with a hint panel beside its button; on a
// touch machine a first tap previews and opens a panel whose "BuyButton" buys. A tutorial may run inside the dialog
// the first time a profile opens it. The dialog never closes itself: its layout's buttons do that. The sparkle of a
// purchase is the dialog's own: it shows over the dialog's buttons and goes with the dialog, never staying in the
// level.

#include "menus/MenuBase.h"

#include <memory>
#include <string>
#include <vector>

class IGame;
class TGameProfile;
class TTutorial;
class TUpgrade;
class TUpgradeConfig;
namespace Pfx {
class pfxParticleManager;
}

class TMenuUpgradeDialog : public TMenuBase
{
public:
    static std::shared_ptr<TMenuBase> CreateInstance(const std::shared_ptr<TApplication>& app,
                                                     const std::string& layoutPath);
    ~TMenuUpgradeDialog() override;

    // The layout, the profile, the tutorial (run once per profile, never in endless mode) and the input mode.
    void Load() override;
    void OnAddedToManager(Nimbo::WidgetManager* manager) override;
    void OnRemovedFromManager(Nimbo::WidgetManager* manager) override;
    // Keeps the level behind the dialog moving; in mouse mode previews the upgrade under the pointer.
    void Update(float frameTime) override;
    // The layout, then the dialog's sparkles above its buttons.
    void Draw(Nimbo::Graphics& graphics) override;
    void DrawOverlay(Nimbo::Graphics& graphics) override;
    // Input coming back rebuilds the list: points and levels may have changed under a dialog above.
    void SetInputDisabled(bool disabled) override;
    void OnButtonClick(const std::shared_ptr<Nimbo::TButton>& button) override;
    // Undoes the toggle the button controller made, then acts as a click.
    void OnButtonCheck(const std::shared_ptr<Nimbo::TButton>& button) override;
    // Escape opens the pause menu over the shop when the menu manager allows it.
    void OnKey(int code) override;

    // The shop's reaction to any button of the dialog: reset, purchase, the touch panel's buttons.
    virtual void OnUpgradeButton(const std::shared_ptr<Nimbo::TButton>& button);

    // Empty when no game runs.
    std::shared_ptr<IGame> GetGame() const;
    std::shared_ptr<TTutorial> GetTutorial() const { return m_tutorial; }
    // Lists the upgrades the game's scene offers, puts every record's current level back on the game and shows the
    // points.
    void BuildButtons(const std::shared_ptr<IGame>& game);
    void ClearButtons();
    void RefreshButtons();

    // Previews the record's next level in the level scene, opaque when hovered and translucent otherwise, and asks
    // for its hint panel while hovered.
    void UpdateUpgradeButton(const std::shared_ptr<Nimbo::TButton>& button,
                             const std::shared_ptr<TUpgradeConfig>& record, bool hovered);
    // Hides the hint panels; with show set fills the one for the input mode and the level's price and places it
    // beside the button, inside the screen.
    void ShowHint(bool show, const std::shared_ptr<Nimbo::TButton>& button, const std::shared_ptr<TUpgrade>& level);

    const std::vector<std::shared_ptr<Nimbo::TButton>>& GetUpgradeButtons() const { return m_upgradeButtons; }
    std::shared_ptr<Nimbo::TButton> GetHintedButton() const { return m_hintedButton; }
    bool IsTouchMode() const { return m_touchMode; }
    bool IsTapPanelOpen() const { return m_tapPanelOpen; }
    // The sparkles of purchases; empty before the dialog loaded.
    const std::shared_ptr<Pfx::pfxParticleManager>& GetParticleManager() const { return m_particles; }

private:
    // The points the profile keeps for the current level; 0 without a profile.
    int GetPoints() const;
    // The running game's upgrade record of that name; empty when there is none.
    std::shared_ptr<TUpgradeConfig> FindRecord(const std::string& name) const;
    // A tutorial step is shown that waits for another button than this one.
    bool IsTutorialGating(const std::string& buttonName) const;
    void Purchase(const std::shared_ptr<Nimbo::TButton>& target);
    void UpdateBackButton();

    std::vector<std::shared_ptr<Nimbo::TButton>> m_upgradeButtons;
    std::shared_ptr<TGameProfile> m_profile;
    std::shared_ptr<TTutorial> m_tutorial;
    bool m_touchMode = false;
    bool m_tapPanelOpen = false;
    std::shared_ptr<Nimbo::TButton> m_hintedButton;
    std::shared_ptr<Pfx::pfxParticleManager> m_particles;
};
