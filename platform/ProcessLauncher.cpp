/*
 * Turns an argument list into a spawned child process, then collects its exit status on the
 * calling thread or on a detached one.
 */
#include "platform/ProcessLauncher.h"

#include "platform/ServiceSlot.h"

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace Nimbo::Platform {

namespace {

ServiceSlot<ProcessLauncher> g_slot;

// A signal can interrupt waitpid, so EINTR retries. A child killed by a signal counts as failed,
// like one exiting with 3.
bool WaitForExit(pid_t child)
{
    int status = 0;
    pid_t done;
    do {
        done = ::waitpid(child, &status, 0);
    } while (done < 0 && errno == EINTR);
    return done == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

bool SpawnLauncher::Run(const std::vector<std::string>& arguments, bool wait)
{
    if (arguments.empty() || arguments.front().empty())
        return false;
    // These pointers borrow the strings' own buffers, so `arguments` must stay unchanged until the
    // spawn returns.
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    pid_t child = 0;
    if (::posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    if (wait)
        return WaitForExit(child);
    try {
        // The pid is captured by value because the thread can outlive this call.
        std::thread([child] { WaitForExit(child); }).detach();
    } catch (...) {
        // Without a reaper thread the child stays a zombie until exit; it still ran.
    }
    return true;
}

ProcessLauncher& SystemLauncher()
{
    static SpawnLauncher real;
    return g_slot.Get(real);
}

void SetSystemLauncher(ProcessLauncher* launcher)
{
    g_slot.Set(launcher);
}

} // namespace Nimbo::Platform
