#pragma once
// Environment variables and the user's locale name, read without touching the process locale.

#include <map>
#include <string>

namespace Nimbo::Platform {

class Environment
{
public:
    virtual ~Environment() = default;
    // False (and an empty value) when the variable is not set.
    virtual bool Get(const std::string& name, std::string& value) = 0;
};

class ProcessEnvironment final : public Environment
{
public:
    bool Get(const std::string& name, std::string& value) override;
};

class FakeEnvironment final : public Environment
{
public:
    bool Get(const std::string& name, std::string& value) override;
    void Set(const std::string& name, const std::string& value) { m_values[name] = value; }
    void Unset(const std::string& name) { m_values.erase(name); }

private:
    std::map<std::string, std::string> m_values;
};

// The environment the engine reads; SetSystemEnvironment(nullptr) restores the process environment.
// An installed environment must outlive its use.
Environment& SystemEnvironment();
void SetSystemEnvironment(Environment* environment);

// The name of the user's default locale as the C library would choose it for all categories (LC_ALL, then
// LC_CTYPE, then LANG); "C" when none is set or the named locale is not installed.
std::string UserLocaleName(Environment& environment);

unsigned ProcessId();

// Signals that would end the game without its shutdown (the settings and the profile not written) are turned into
// what it handles: a write to a pipe whose reader has gone (standard error read by a closed terminal or a pager)
// fails with an error instead of killing the process, as does a write past the file-size limit the game was
// started with, and a hang-up (the terminal closed) asks the game to quit as a termination request does. Called
// once at start.
void KeepRunningOnHangupAndClosedPipes();

} // namespace Nimbo::Platform
