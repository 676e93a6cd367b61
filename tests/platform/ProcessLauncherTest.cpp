/*
 * Runs small system programs through SpawnLauncher to check how arguments are passed and which
 * outcomes count as success.
 */
#include "platform/ProcessLauncher.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace Nimbo::Platform;

TEST(SpawnLauncher, PassesArgumentsToTheProgramWithoutAShell)
{
    fs::path folder = fs::temp_directory_path() / ("nimbo_spawn_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    // A shell would split, expand or chain these; the program must see one literal name.
    const std::string name = "a b;touch pwned $(id) `id` | x & *";
    SpawnLauncher launcher;
    // The folder is listed straight afterwards, so this run has to have finished by the time Run
    // returns.
    EXPECT_TRUE(launcher.Run({"touch", (folder / name).string()}, true));
    std::vector<std::string> made;
    for (const auto& entry : fs::directory_iterator(folder))
        made.push_back(entry.path().filename().string());
    // Had the name been split at its first space, a file called "a" would stand here instead.
    EXPECT_EQ(made, std::vector<std::string>{name});
    fs::remove_all(folder);
}

TEST(SpawnLauncher, ReportsFailures)
{
    SpawnLauncher launcher;
    // This program starts normally but exits with a non-zero status, which counts as failure too.
    EXPECT_FALSE(launcher.Run({"false"}, true));
    EXPECT_FALSE(launcher.Run({"nimbo-no-such-program"}, true));
    EXPECT_FALSE(launcher.Run({}, true));
    EXPECT_TRUE(launcher.Run({"true"}, false));
}
