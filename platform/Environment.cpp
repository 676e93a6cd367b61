#include "platform/Environment.h"
#include "platform/ServiceSlot.h"

#include <clocale>
#include <csignal>
#include <cstdlib>
#include <locale.h>
#include <unistd.h>

namespace Nimbo::Platform {

namespace {

ServiceSlot<Environment> g_slot;

} // namespace

bool ProcessEnvironment::Get(const std::string& name, std::string& value)
{
    const char* found = name.empty() ? nullptr : std::getenv(name.c_str());
    value = found ? found : "";
    return found != nullptr;
}

bool FakeEnvironment::Get(const std::string& name, std::string& value)
{
    auto it = m_values.find(name);
    value = it != m_values.end() ? it->second : "";
    return it != m_values.end();
}

Environment& SystemEnvironment()
{
    static ProcessEnvironment process;
    return g_slot.Get(process);
}

void SetSystemEnvironment(Environment* environment)
{
    g_slot.Set(environment);
}

std::string UserLocaleName(Environment& environment)
{
    std::string name;
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        if (environment.Get(variable, name) && !name.empty())
            break;
    }
    if (name.empty())
        return "C";
    // Ask for the locale object only to learn whether it is installed; the process locale stays as it is.
    locale_t probe = newlocale(LC_ALL_MASK, name.c_str(), static_cast<locale_t>(0));
    if (probe == static_cast<locale_t>(0))
        return "C";
    freelocale(probe);
    return name;
}

unsigned ProcessId()
{
    return static_cast<unsigned>(::getpid());
}

namespace {

extern "C" void QuitOnHangup(int)
{
    // The termination signal's own handler (the window layer's, once it is up) makes it a quit request.
    std::raise(SIGTERM);
}

} // namespace

void KeepRunningOnHangupAndClosedPipes()
{
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
    sigaction(SIGXFSZ, &ignore, nullptr);
    struct sigaction hangup = {};
    hangup.sa_handler = QuitOnHangup;
    sigemptyset(&hangup.sa_mask);
    hangup.sa_flags = SA_RESTART;
    sigaction(SIGHUP, &hangup, nullptr);
}

} // namespace Nimbo::Platform
