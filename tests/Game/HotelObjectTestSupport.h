#pragma once
// A hotel level made from a few lines of scene text for the tests of the level's objects (rooms, doors, the
// player, the luggage store, elevators, Igor): the scene is written as "Level_93" next to the door fixture's
// manifest (pictures load as 64 x 32; "DOOR" is four 16 x 32 cels played once in 0.4 s, "ONE" a single cel), read
// (opaque, so that hit maps can be made) by a bare game screen that records the sounds and particle restarts it is
// asked for, and a fake level answers with that screen and the hotel's configuration read from the scene.

#include "Common/GameBase.h"
#include "app/HotelConfig.h"
#include "engine/content/Clip.h"
#include "engine/content/Graph.h"
#include "engine/content/Scene.h"

#include "tests/Common/DoorTestSupport.h"
#include "tests/Common/FakeGame.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace HotelTest {

class RecordingScreen : public TGameBase
{
public:
    static std::shared_ptr<RecordingScreen> Make(const std::string& levelName, std::uint32_t mask)
    {
        auto screen = std::make_shared<RecordingScreen>();
        if (!screen->Create(screen, nullptr, ""))
            return {};
        screen->SetLevelName(levelName);
        screen->Load();
        screen->loaded = screen->LoadLevelScene(mask);
        return screen;
    }

    using TGameBase::PlaySound;
    void PlaySound(const std::string& soundId) override { sounds.push_back(soundId); }
    void RestartClipParticles(const std::string& path) override
    {
        particles.push_back(path);
        TGameBase::RestartClipParticles(path);
    }

    bool loaded = false;
    std::vector<std::string> sounds;
    std::vector<std::string> particles;
};

class HotelObjectTest : public DoorTest
{
protected:
    HotelObjectTest() { renderer_ = std::make_shared<OpaqueRenderer>(); }
    void TearDown() override
    {
        game.reset();
        screen.reset();
        DoorTest::TearDown();
    }

    // Writes and loads the level; the game then answers with it and its configuration.
    void LoadLevel(const std::string& variables, const std::string& root, const std::string& library = "",
                   std::uint32_t mask = 0xFFFFFFFFu)
    {
        Write("properties/level/Level_93.xml", "<scene>\n<variables>\n" + variables + "\n</variables>\n<library>\n" +
                                                   library + "\n</library>\n<root>\n" + root + "\n</root>\n</scene>\n");
        screen = RecordingScreen::Make("Level_93", mask);
        ASSERT_TRUE(screen && screen->loaded) << screen->GetScene()->GetLoadMessage();
        game->screen = screen;
        config = THotelConfig::Create(game);
        config->SetUpgradeDirty(false);
        game->config = config;
    }

    std::shared_ptr<Nimbo::Scene> Scene() const { return screen->GetScene(); }
    std::shared_ptr<Nimbo::Clip> Find(const std::string& path) const { return Scene()->FindClip("_root." + path); }
    std::shared_ptr<Nimbo::TGraphNode> Node(const std::string& name) const
    {
        return Scene()->GetGraphs().front()->FindNode(name);
    }

    std::shared_ptr<RecordingScreen> screen;
    std::shared_ptr<NimboTest::FakeGame> game = std::make_shared<NimboTest::FakeGame>();
    std::shared_ptr<THotelConfig> config;
};

} // namespace HotelTest
