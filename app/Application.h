#pragma once
// The games' application object over the engine base. So far it names the company and the product, keeps the
// players' profiles and the part of the play state they read, and answers the game's other questions with empty
// results; the menus and screens come with their own classes.

#include "engine/core/NimboAppBase.h"

#include <memory>

class TProfileManager;
class TTrophyManager;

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
    // Empty: this package has no trophies yet.
    std::shared_ptr<TTrophyManager> GetTrophyManager() const { return m_trophyManager; }

    // The play state the profiles read: the chosen level and whether the endless mode is on.
    int GetLevel() const { return m_level; }
    void SetLevel(int level) { m_level = level; }
    bool IsEndlessMode() const { return m_endless; }
    void SetEndlessMode(bool endless) { m_endless = endless; }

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

    std::weak_ptr<TApplication> m_self;
    std::shared_ptr<TProfileManager> m_profileManager;
    std::shared_ptr<TTrophyManager> m_trophyManager;
    int m_level = 0;
    bool m_endless = false;
};

// The package's application factory: leaves the pointer empty when the application cannot be set up.
void CreateGameApplication(std::shared_ptr<NimboAppBase>& application);
