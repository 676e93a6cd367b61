#pragma once
// Starts helper programs (the desktop's link opener) from an argument list; no shell ever reads the arguments.

#include <string>
#include <vector>

namespace Nimbo::Platform {

class ProcessLauncher
{
public:
    virtual ~ProcessLauncher() = default;
    // arguments[0] is the program, looked up on PATH. With wait set, true only when it ran and exited with 0;
    // without it, true once it started (it is reaped in the background).
    virtual bool Run(const std::vector<std::string>& arguments, bool wait) = 0;
};

class SpawnLauncher final : public ProcessLauncher
{
public:
    bool Run(const std::vector<std::string>& arguments, bool wait) override;
};

class FakeLauncher final : public ProcessLauncher
{
public:
    bool Run(const std::vector<std::string>& arguments, bool wait) override
    {
        runs.push_back({arguments, wait});
        return result;
    }

    struct RunRecord
    {
        std::vector<std::string> arguments;
        bool wait;
    };
    std::vector<RunRecord> runs;
    bool result = true;
};

ProcessLauncher& SystemLauncher();
void SetSystemLauncher(ProcessLauncher* launcher);

} // namespace Nimbo::Platform
