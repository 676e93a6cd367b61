/*
 * Makes the abstract engine application usable in tests, which build one with Create or derive
 * from it and then read back the switches the command line produced.
 */
#pragma once
// A bare application over the engine base for tests: the game's pure operations do nothing, switches are recorded.

#include "engine/core/NimboAppBase.h"

#include <string>
#include <utility>
#include <vector>

class TestApplication : public NimboAppBase
{
public:
    static std::shared_ptr<TestApplication> Create()
    {
        auto app = std::make_shared<TestApplication>();
        // SetUp is given the shared pointer that owns the object, so it can only follow
        // construction; a derived class needs the same two steps by hand.
        app->SetUp(app);
        return app;
    }

    void HandleSwitch(const std::string& name, const std::string& value) override
    {
        // Recorded before the base acts, so switches it may not know are kept as well, in the
        // order they came.
        switches.emplace_back(name, value);
        NimboAppBase::HandleSwitch(name, value);
    }

    void EndLoadingScreen() override {}
    std::shared_ptr<Nimbo::Widget> BeginLoadingScreen(bool) override { return {}; }
    void GetStartupResourceGroups(std::vector<std::string>&, std::vector<std::string>&) override {}
    void GetGameResourceGroups(std::vector<std::string>&, std::vector<std::string>&) override {}
    void LoadLocalization() override {}
    void LoadResourceManifests() override {}
    void ShowFirstScreen() override {}
    void GetGamesFolderName(std::string& name) const override { name = "Games"; }
    void GetWindowTitle(std::wstring& title) const override { title = L"Test"; }
    void GetAtlasTextureFolder(std::string& folder) const override { folder.clear(); }
    void GetAtlasFolder(std::string& folder) const override { folder.clear(); }

    // Call this before a run, since the data folder's path is built from both names.
    void SetNames(const std::string& company, const std::string& product)
    {
        m_companyName = company;
        m_productName = product;
    }

    std::vector<std::pair<std::string, std::string>> switches;
};
