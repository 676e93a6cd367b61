#include "Common/GameplayLog.h"

#include "engine/core/PathUtils.h"
#include "engine/core/TextUtils.h"
#include "platform/Clock.h"
#include "platform/Files.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

bool g_hasTimeBase = false;
std::uint32_t g_timeBase = 0;
char g_formatBuffer[2048];

} // namespace

void GameplayLogf(const char* format, ...)
{
    if (!format)
        return;
    va_list args;
    va_start(args, format);
    std::vsnprintf(g_formatBuffer, sizeof g_formatBuffer, format, args);
    va_end(args);
    GameplayLog(g_formatBuffer);
}

void GameplayLogLine(const char* text)
{
    GameplayLog(text);
}

void GameplayLog(const char* text)
{
    if (!text)
        return;
    const auto now = static_cast<std::uint32_t>(Nimbo::Platform::SystemClock().MonotonicMs());
    if (!g_hasTimeBase) {
        g_timeBase = now;
        g_hasTimeBase = true;
    }
    // Unsigned, so a wrap of the 32-bit clock reads as a long time rather than a negative one.
    const std::uint32_t elapsed = now - g_timeBase;

    // Before start-up knows the data folder there is nowhere the player would look, and writing relative to the
    // working folder would scatter logs; such lines are dropped.
    const std::string folder = Nimbo::WideToSystemPath(Nimbo::GetDataFolder());
    if (folder.empty())
        return;
    std::FILE* file = Nimbo::Platform::OpenFile(folder + "GameplayLog.txt", "a");
    if (!file)
        return;
    std::fprintf(file, "[%3d:%02d.%02d]:%s: %s\n", static_cast<int>(elapsed / 60000),
                 static_cast<int>((elapsed / 1000) % 60), static_cast<int>((elapsed / 10) % 100), " ", text);
    std::fflush(file);
    std::fclose(file);
}

void ResetGameplayLogTimeBase()
{
    g_hasTimeBase = false;
}
