/*
 * Writes console text to standard error and picks the process-wide stream through a slot that is
 * handed the stderr one on each request.
 */
#include "platform/ConsoleStream.h"

#include "platform/ServiceSlot.h"

#include <cstdio>
#include <unistd.h>

namespace Nimbo::Platform {

namespace {

ServiceSlot<ConsoleStream> g_slot;

} // namespace

bool StderrConsoleStream::IsTerminal()
{
    return ::isatty(STDERR_FILENO) == 1;
}

void StderrConsoleStream::Write(const std::string& text)
{
    // Written by length, so a zero byte inside the text does not cut it short.
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

ConsoleStream& SystemConsoleStream()
{
    static StderrConsoleStream real;
    return g_slot.Get(real);
}

void SetSystemConsoleStream(ConsoleStream* stream)
{
    g_slot.Set(stream);
}

} // namespace Nimbo::Platform
