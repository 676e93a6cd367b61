#pragma once
// A level of the hotel made from a few lines of scene text: the file is written as "Level_90" into a mounted
// folder, loaded by a bare game screen, and a level (the fake game) answers with that screen and a configuration
// read from the scene's variables. Elevators, receptions and customers are built on it as the levels build them.

#include "tests/Common/FakeGame.h"
#include "tests/app/GameProfileTestSupport.h"
#include "tests/engine/core/PakTestSupport.h"

#include "engine/content/Scene.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

class LevelSceneTest : public Nimbo::Test::GameProfileTest
{
protected:
    void SetUp() override
    {
        GameProfileTest::SetUp();
        ASSERT_TRUE(Nimbo::PakFileSystemInit(nullptr));
        ASSERT_TRUE(Nimbo::PakMount(data.Path().string(), nullptr, true));
    }
    void TearDown() override
    {
        game.reset();
        screen.reset();
        Nimbo::PakFileSystemShutdown();
        GameProfileTest::TearDown();
    }

    // Writes and loads the level; the game then answers with it.
    void LoadLevel(const std::string& variables, const std::string& root, std::uint32_t mask = 0xFFFFFFFFu)
    {
        NimboTest::WriteFile(data.Path() / "properties/level/Level_90.xml", "<scene>\n<variables>\n" + variables +
                                                                                "\n</variables>\n<root>\n" + root +
                                                                                "\n</root>\n</scene>\n");
        screen = NimboTest::SceneGameScreen::Make(app, "Level_90", mask);
        ASSERT_TRUE(screen && screen->levelLoaded) << screen->GetScene()->GetLoadMessage();
        game->screen = screen;
        NimboTest::LoadConfig(game);
    }
    std::shared_ptr<Nimbo::Scene> Scene() const { return screen->GetScene(); }
    // What the engine log wrote so far into the data folder.
    std::string LogText() const
    {
        std::ifstream in(folder / "log.txt", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static int Occurrences(const std::string& text, const std::string& part)
    {
        int count = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++count;
        return count;
    }

    NimboTest::TempDir data;
    std::shared_ptr<NimboTest::SceneGameScreen> screen;
    std::shared_ptr<NimboTest::FakeGame> game = std::make_shared<NimboTest::FakeGame>();
};
