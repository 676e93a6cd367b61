/*
 * Gives each test a TestSystem whose configuration is a ProfileManager, plus helpers that resolve
 * file names against one shared folder. The folder, the platform object and the manager are filled
 * in by SetUp, so the helpers have nothing to work on before it has run.
 */
#pragma once
// Installs a configuration service in a platform object of its own and points the data folder at a fresh
// temporary folder, restoring both afterwards.

#include "engine/core/CurrentProfile.h"
#include "engine/core/PathUtils.h"
#include "engine/core/ProfileManager.h"
#include "engine/core/System.h"

#include "PakTestSupport.h"
#include "TestSystem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace Nimbo::Test {

class ProfileFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(temp.Path().empty());
        folder = temp.Path();
        SetDataFolder(folder.wstring());
        system = std::make_unique<TestSystem>();
        // The platform object has to exist by now, because Use stores the manager in it.
        Use(std::make_shared<ProfileManager>(1));
    }
    void TearDown() override
    {
        // The current profile is set through a free function and not held by the fixture, so it
        // would otherwise carry over into the next test.
        SetCurrentProfile(nullptr);
        system.reset();
        SetDataFolder(L"");
    }

    void Use(std::shared_ptr<ProfileManager> next)
    {
        manager = std::move(next);
        system->m_configuration = manager;
    }
    std::string PathOf(const std::string& name) const { return (folder / name).string(); }
    bool Exists(const std::string& name) const { return std::filesystem::exists(folder / name); }
    std::string ReadBytes(const std::string& name) const
    {
        // Binary mode keeps line endings as stored. A file that cannot be opened gives an empty
        // string, the same as an empty file.
        std::ifstream in(folder / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void WriteBytes(const std::string& name, const std::string& bytes) const
    {
        NimboTest::WriteFile(folder / name, bytes);
    }

    NimboTest::TempDir temp;
    std::unique_ptr<TestSystem> system;
    std::filesystem::path folder;
    std::shared_ptr<ProfileManager> manager;
};

} // namespace Nimbo::Test
