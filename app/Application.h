#pragma once
// The games' application object over the engine base: the package's identity, the services it owns (menu manager,
// profile manager, timed commands, trophy list), its texts, manifests and resource groups, the loading screen, the
// first screen and the exit question, and the play state that menus, levels and records share.

#include "engine/core/NimboAppBase.h"

#include <cstdint>
#include <memory>

class IGame;
class TGameProfile;
class TMenuBase;
class TMenuManager;
class TProfileManager;
class TTrophyManager;
namespace Nimbo {
class TCommandManager;
}

class TApplication : public NimboAppBase
{
public:
    // Empty when there is no current game package.
    static std::shared_ptr<TApplication> Create();
    bool Setup(const std::shared_ptr<TApplication>& self);
    ~TApplication() override;

    // Creates the command list, the menu manager, the trophy list and the profile manager and runs the engine
    // base's start-up. The game groups it queues load with the first screen after the intro that has groups.
    bool Init() override;
    // Releases the menus first and closes the current profile after the engine base has shut down.
    void Shutdown() override;
    // The settings, then the current profile, closed as a quit closes it.
    bool SaveBeforeSuddenEnd() override;
    // Fades the music set out, then ends the main loop.
    void Quit() override;
    // The screen stack's update, then the timed commands, then the menu manager's activation walk.
    void UpdateScreens(float frameTime) override;

    std::shared_ptr<TApplication> GetSelf() const { return m_self.lock(); }
    // Empty before Init and after Shutdown.
    std::shared_ptr<TMenuManager> GetMenuManager() const { return m_menuManager; }
    std::shared_ptr<TProfileManager> GetProfileManager() const { return m_profileManager; }
    std::shared_ptr<TTrophyManager> GetTrophyManager() const { return m_trophyManager; }
    std::shared_ptr<Nimbo::TCommandManager> GetCommandList() const { return m_commandList; }
    int GetProfileNameMaxLength() const;
    int GetMainGameScreenId() const;
    // Seconds since set-up on the millisecond clock.
    float GetSecondsSinceStart() const;
    bool IsLoadingScreenOpen() const { return m_loadingScreenOpen; }
    // Shows or hides the given screen when it is on the screen stack (the menu manager's activation walk).
    void SetScreenActive(Nimbo::Widget* screen, bool active);

    // The play state that the menus, the levels and the configuration share while the player moves between the
    // level map, the briefing, the level and the cut-scenes. The application stores whatever it is given.
    static constexpr int kLastLevel = 4;
    static constexpr int kLastStage = 9;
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
    // The hook a level calls when its shift changed the player's progress; this game has nothing to report to.
    void ReportProgress(int /*value*/) {}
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
    std::string GetCodeName() override { return "Vireo"; }
    std::string GetDistributorProductId() override { return "K7742Q2R2"; }
    // The game may run in a window; the first start is still full screen (StartsFullScreen).
    virtual bool StartsWindowed() const { return true; }
    bool AllowsScreenSaver() override { return true; }
    // The menu manager opens the loading dialog itself, so the screen stack must not push it again.
    bool PushesLoadingScreen() const override { return false; }
    // Asks the player first (the exit dialog) unless the package quits at once; dropped while loading.
    void RequestExit() override;
    void RequestExitByCommand() override { RequestExit(); }
    // "-level=<L>" (0 to 4) and "-stage=<S>" (0 to 9) set the play state that a hotel game opened at start
    // ("-show_test_screen65537") plays; the engine base takes every other switch.
    void HandleArgument(const char* argument) override;
    void OnSuspendInput() override;
    // Off while a level runs.
    bool IsPeriodicTimerEnabled() const override;
    Nimbo::IconResource GetIconResource() override;
    std::string GetExtraVersionText() const override;
    std::string GetDataFolderName() const override;

    // Link texts of the menus: the localised text of the key, or the key itself when no table has it.
    std::string GetLocalizedUrl(const std::string& key);
    std::string GetMoreGamesUrl() { return GetLocalizedUrl("URL_MORE_GAMES"); }
    std::string GetExtrasUrl() { return GetLocalizedUrl("URL_EXTRAS"); }
    std::string GetRateMyAppUrl() { return GetLocalizedUrl("URL_RATE_MY_APP"); }
    // Empty unless the text tables hold an analytics key.
    std::string GetAnalyticsKey();
    // The platform's own rating request, else the rating page; needs a current game profile.
    void OfferRating();
    void OfferRatingHook() { OfferRating(); }

    // Opens the loading dialog and answers the widget the screen stack keeps as its loading screen.
    std::shared_ptr<Nimbo::Widget> BeginLoadingScreen(bool firstLoad) override;
    // Closes the loading dialog; after the first load also sets the cursors and starts the menu music.
    void EndLoadingScreen() override;
    void GetStartupResourceGroups(std::vector<std::string>& groups, std::vector<std::string>& atlases) override;
    void GetGameResourceGroups(std::vector<std::string>& groups, std::vector<std::string>& atlases) override;
    // The string tables of the package's text groups, in the language that pak mounting chose.
    void LoadLocalization() override;
    void LoadResourceManifests() override;
    void GetResourceManifests(std::vector<std::string>& paths) const override;
    void ShowFirstScreen() override;
    void GetGamesFolderName(std::string& name) const override { name = "Games"; }
    void GetWindowTitle(std::wstring& title) const override;
    void GetAtlasTextureFolder(std::string& folder) const override { folder = "properties/atlases/textures"; }
    void GetAtlasFolder(std::string& folder) const override { folder = "properties/atlases"; }

private:
    std::string DisplayTitle() const;
    std::shared_ptr<TGameProfile> CurrentGameProfile() const;
    std::string ExistingCutscene(const std::string& path) const;
    void SetGameCursors();
    void StartMenuMusic();

    std::weak_ptr<TApplication> m_self;
    std::uint32_t m_startTime = 0;
    std::shared_ptr<TMenuManager> m_menuManager;
    std::shared_ptr<TProfileManager> m_profileManager;
    std::shared_ptr<TTrophyManager> m_trophyManager;
    int m_level = 0;
    int m_stage = 0;
    bool m_playSession = false;
    bool m_endless = false;
    std::weak_ptr<IGame> m_currentGame;
    int m_nextScreenId = 0;
    std::shared_ptr<Nimbo::TCommandManager> m_commandList;
    bool m_firstLoad = false;
    bool m_cutsceneShown = false;
    bool m_loadingScreenOpen = false;
    // The loading dialog this load opened: its end closes that dialog only, not what was opened above it since.
    std::weak_ptr<TMenuBase> m_loadingDialog;
    bool m_levelMapFlag = false;
};

// The package's application factory: leaves the pointer empty when the application cannot be set up.
void CreateGameApplication(std::shared_ptr<NimboAppBase>& application);
