#pragma once
// A game level run headless in a test: the level scene is either written at test time as
// "properties/level/Level_00.xml" into a folder of the test (the demo data's menus and texts beneath it) or taken
// from the demo data itself. The run opens the game screen through the menu manager with the null renderer, a fixed
// time step and a seeded random source; the test then steps frames and plays pointer input at virtual coordinates.

#include "Game/HeadlessLevel.h"
#include "app/Application.h"
#include "menus/MenuIds.h"
#include "menus/MenuManager.h"

#include "tests/engine/core/PakTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

namespace NimboTest {

class HeadlessLevelTest : public testing::Test
{
protected:
    void TearDown() override { run.reset(); }

    // A level scene file: the variables, the library and the root sections as given.
    static std::string SceneText(const std::string& variables, const std::string& root, const std::string& library = "")
    {
        return "<scene>\n<variables>\n" + variables + "\n</variables>\n<library>\n" + library +
               "\n</library>\n<root>\n" + root + "\n</root>\n</scene>\n";
    }

    // Starts on the scene as level `options.level` of a folder of this test; false when the run did not start.
    bool StartOn(const std::string& sceneText, Murkwell::THeadlessOptions options = {})
    {
        char name[32];
        std::snprintf(name, sizeof name, "properties/level/Level_%02d.xml", options.level);
        WriteFile(data.Path() / name, sceneText);
        options.folders.insert(options.folders.begin(), data.Path().string());
        options.folders.push_back(DemoData());
        run = Murkwell::THeadlessLevel::Start(options);
        return run != nullptr;
    }
    // Starts on the demo data's own level.
    bool StartDemo(Murkwell::THeadlessOptions options = {})
    {
        options.folders.push_back(DemoData());
        run = Murkwell::THeadlessLevel::Start(options);
        return run != nullptr;
    }
    static std::string DemoData() { return std::string(NIMBO_SOURCE_DIR) + "/data"; }
    // Steps the run until the state comes about, with a short sleep between frames so that the loader thread gets
    // on. How many frames that takes depends on the machine's load (and the sanitizer build), so the bound is wall
    // time, generous enough to end only a test that would never pass; false when it ran out.
    template <class Predicate> bool StepUntil(Predicate done, double seconds = 30.0)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() >= end)
                return false;
            run->Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Steps the run until its level is built (a level that loads its pictures is built once its screen's resource
    // group has loaded on the loader thread).
    bool StepUntilBuilt()
    {
        return StepUntil([&] { return run->GetGame() != nullptr; });
    }

    // Leaves the level for the main menu as the player does, and steps once more after the level has gone so that
    // what it let go is released; false when the level did not go within a second of play.
    bool LeaveToMainMenu()
    {
        run->GetApplication()->GetMenuManager()->SwitchTo(ID_MAIN);
        if (!run->RunUntil([&] { return !run->GetGame(); }, 1.0f))
            return false;
        run->Step();
        return true;
    }

    // What the engine log of the run wrote so far.
    std::string LogText() const
    {
        std::ifstream in(run->GetDataFolder() + "/log.txt", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    TempDir data;
    std::unique_ptr<Murkwell::THeadlessLevel> run;
};

} // namespace NimboTest
