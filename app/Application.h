#pragma once
// The games' application object over the engine base. So far it names the company and the product and answers
// the game's questions with empty results; the menus, profiles and screens come with their own classes.

#include "engine/core/NimboAppBase.h"

#include <memory>

class TApplication : public NimboAppBase
{
public:
    // Empty when there is no current game package.
    static std::shared_ptr<TApplication> Create();
    bool Setup(const std::shared_ptr<TApplication>& self);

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
    void LoadLocalization() override {}
    void LoadResourceManifests() override;
    void ShowFirstScreen() override;
    void GetGamesFolderName(std::string& name) const override { name = "Games"; }
    void GetWindowTitle(std::wstring& title) const override;
    void GetAtlasTextureFolder(std::string& folder) const override { folder = "properties/atlases/textures"; }
    void GetAtlasFolder(std::string& folder) const override { folder = "properties/atlases"; }

private:
    std::string DisplayTitle() const;
};

// The package's application factory: leaves the pointer empty when the application cannot be set up.
void CreateGameApplication(std::shared_ptr<NimboAppBase>& application);
