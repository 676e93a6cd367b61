#pragma once
// Where the debug console's lines go: standard error, coloured when it is a terminal.

#include <string>

namespace Nimbo::Platform {

class ConsoleStream
{
public:
    virtual ~ConsoleStream() = default;
    virtual bool IsTerminal() = 0;
    virtual void Write(const std::string& text) = 0;
};

class StderrConsoleStream final : public ConsoleStream
{
public:
    bool IsTerminal() override;
    void Write(const std::string& text) override;
};

class FakeConsoleStream final : public ConsoleStream
{
public:
    bool IsTerminal() override { return terminal; }
    void Write(const std::string& text) override { written += text; }

    bool terminal = false;
    std::string written;
};

ConsoleStream& SystemConsoleStream();
void SetSystemConsoleStream(ConsoleStream* stream);

} // namespace Nimbo::Platform
