#pragma once
// The games' application object over the engine base. So far it names the company and the product, keeps the
// players' profiles and the part of the play state they read, and answers the game's other questions with empty
// results; the menus and screens come with their own classes.

#include "engine/core/NimboAppBase.h"

#include <memory>

class IGame;
class TGameProfile;
class TMenuManager;
class TProfileManager;
class TTrophyManager;
namespace Nimbo {
class TCommandManager;
class Widget;
} // namespace Nimbo

class TApplication : public NimboAppBase
{
public:
    // Empty when there is no current game package.
    static std::shared_ptr<TApplication> Create();
    bool Setup(const std::shared_ptr<TApplication>& self);
    ~TApplication() override;

    // Creates the profile manager and opens the last used profile before the engine base starts.
    bool Init() override;
    // Closes the current profile after the engine base has shut down.
    void Shutdown() override;

    std::shared_ptr<TApplication> GetSelf() const { return m_self.lock(); }
    std::shared_ptr<TProfileManager> GetProfileManager() const { return m_profileManager; }
    std::shared_ptr<TTrophyManager> GetTrophyManager() const { return m_trophyManager; }
    // Every change of screen goes through the menu manager; made by Init.
    std::shared_ptr<TMenuManager> GetMenuManager() const { return m_menuManager; }
    // The application's timed commands; made by Init.
    std::shared_ptr<Nimbo::TCommandManager> GetCommandList() const { return m_commandList; }
    // Shows or hides a screen of the screen stack (for a menu: activates it); nothing for a screen not on it.
    void SetScreenActive(Nimbo::Widget* screen, bool active);

    // The play state that the menus, the levels and the configuration share while the player moves between the
    // level map, the briefing, the level and the cut-scenes. The application stores whatever it is given.
    int GetLevel() const { return m_level; }
    void SetLevel(int level) { m_level = level; }
    int GetStage() const { return m_stage; }
    void SetStage(int stage) { m_stage = stage; }
    bool IsPlaySessionActive() const { return m_playSession; }
    void SetPlaySessionActive(bool active) { m_playSession = active; }
    bool IsEndlessMode() const { return m_endless; }
    void SetEndlessMode(bool endless) { m_endless = endless; }
    // The level is owned by its game screen, so this answers empty as soon as that screen is gone.
    std::shared_ptr<IGame> GetCurrentGame() const { return m_currentGame.lock(); }
    void SetCurrentGame(const std::shared_ptr<IGame>& game) { m_currentGame = game; }
    // The screen that the pseudo target "next" opens.
    int GetNextScreenId() const { return m_nextScreenId; }
    void SetNextScreenId(int id) { m_nextScreenId = id; }
    // Set once the current stage's cut-scene was shown; suppresses both cut-scene files.
    bool IsCutsceneShown() const { return m_cutsceneShown; }
    void SetCutsceneShown(bool shown) { m_cutsceneShown = shown; }
    // A finished stage that the level map has yet to show.
    bool GetLevelMapFlag() const { return m_levelMapFlag; }
    void SetLevelMapFlag(bool flag) { m_levelMapFlag = flag; }
    // "ExpertMode" of the current game profile: false, and not written, without one.
    bool IsExpertMode() const;
    void SetExpertMode(bool expert);

    // The name of a level's scene and records: "Level_07"; the width of two digits is a minimum.
    static std::string FormatLevelName(int level);
    // The current stage's cut-scene file, or empty when there is none to play (no game profile, already shown,
    // endless mode, or no such file in the data).
    std::string GetCutsceneFile() const;
    // The current stage's closing cut-scene file, or empty (already shown, endless mode, or no such file).
    std::string GetPostCutsceneFile() const;

    std::string GetProductName() override;
    // Without screens there is nobody to ask, so a close request ends the game at once.
    void RequestExit() override { Quit(); }
    Nimbo::IconResource GetIconResource() override;
    std::string GetExtraVersionText() const override;
    std::string GetDataFolderName() const override;

    void EndLoadingScreen() override {}
    std::shared_ptr<Nimbo::Widget> BeginLoadingScreen(bool) override { return {}; }
    void GetStartupResourceGroups(std::vector<std::string>& groups, std::vector<std::string>& atlases) override;
    void GetGameResourceGroups(std::vector<std::string>&, std::vector<std::string>&) override {}
    // The string tables of the package's text groups, in the language that pak mounting chose.
    void LoadLocalization() override;
    void LoadResourceManifests() override;
    void ShowFirstScreen() override;
    void GetGamesFolderName(std::string& name) const override { name = "Games"; }
    void GetWindowTitle(std::wstring& title) const override;
    void GetAtlasTextureFolder(std::string& folder) const override { folder = "properties/atlases/textures"; }
    void GetAtlasFolder(std::string& folder) const override { folder = "properties/atlases"; }

private:
    std::string DisplayTitle() const;
    std::shared_ptr<TGameProfile> CurrentGameProfile() const;
    std::string ExistingCutscene(const std::string& path) const;

    std::weak_ptr<TApplication> m_self;
    std::shared_ptr<TProfileManager> m_profileManager;
    std::shared_ptr<TTrophyManager> m_trophyManager;
    std::shared_ptr<TMenuManager> m_menuManager;
    std::shared_ptr<Nimbo::TCommandManager> m_commandList;
    int m_level = 0;
    int m_stage = 0;
    bool m_playSession = false;
    bool m_endless = false;
    std::weak_ptr<IGame> m_currentGame;
    int m_nextScreenId = 0;
    bool m_cutsceneShown = false;
    bool m_levelMapFlag = false;
};

// The package's application factory: leaves the pointer empty when the application cannot be set up.
void CreateGameApplication(std::shared_ptr<NimboAppBase>& application);
