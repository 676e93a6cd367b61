#pragma once
// A level scene written at test time, loaded from a mounted temporary folder and shown by a bare game screen
// that a fake game hands out: the ground of the tests of level objects that read the scene (items, luggage,
// point texts, the tutorial) without an application.

#include "Common/GameBase.h"
#include "engine/content/Scene.h"
#include "engine/core/PakFileSystem.h"

#include "tests/Common/FakeGame.h"
#include "tests/engine/core/PakTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace NimboTest {

// A game screen that shows the scene it was handed.
class SceneOnlyScreen : public TGameBase
{
public:
    explicit SceneOnlyScreen(std::shared_ptr<Nimbo::Scene> scene) { m_scene = std::move(scene); }
};

class SceneGameTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Nimbo::PakFileSystemInit(nullptr));
        ASSERT_TRUE(Nimbo::PakMount(dir.Path().string(), nullptr, true));
    }
    void TearDown() override { Nimbo::PakFileSystemShutdown(); }

    // Loads "<scene>" + body + "</scene>" as the level scene of the fake game.
    void LoadScene(const std::string& body)
    {
        WriteFile(dir.Path() / "level.xml", "<scene>\n" + body + "\n</scene>\n");
        scene = Nimbo::Scene::Create();
        ASSERT_TRUE(scene->Load("level.xml")) << scene->GetLoadMessage();
        screen = std::make_shared<SceneOnlyScreen>(scene);
        game->screen = screen;
    }

    TempDir dir;
    std::shared_ptr<Nimbo::Scene> scene;
    std::shared_ptr<SceneOnlyScreen> screen;
    std::shared_ptr<FakeGame> game = std::make_shared<FakeGame>();
};

} // namespace NimboTest
