#include "engine/core/Log.h"

#include <cstdarg>
#include <cstdio>

namespace Nimbo {

void Log(const char* sourceFile, int line, const char* function, int level, const char* format, ...)
{
    char message[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format ? format : "", args);
    va_end(args);
    WriteLogText(sourceFile, line, function, level, message);
    WriteLogHtml(sourceFile, line, function, level, message);
    std::fprintf(stderr, "%d: %s\n", level, message);
}

void WriteLogText(const char*, int, const char*, int, const char*) {}
void WriteLogHtml(const char*, int, const char*, int, const char*) {}
void ShowConsole(bool) {}

} // namespace Nimbo
