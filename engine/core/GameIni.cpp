#include "engine/core/GameIni.h"

#include "engine/core/Log.h"
#include "engine/core/PakFileSystem.h"
#include "engine/core/TextUtils.h"

#include <algorithm>
#include <cstdint>

namespace {
// Only the first line matters; a larger file is read no further than this.
constexpr std::int64_t kMaxGameIniBytes = 64 * 1024;
} // namespace

std::string ExtractGameTitle(std::string text)
{
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        text.erase(0, 3);
    const auto lineEnd = text.find_first_of("\r\n");
    if (lineEnd != std::string::npos)
        text.resize(lineEnd);
    return Nimbo::TrimText(text, " \t\r\n");
}

bool ReadGameIni(std::string& title, const char* fileName)
{
    if (!Nimbo::PakFileExists(fileName))
        return false;
    Nimbo::PakFile* file = Nimbo::PakFileOpen(fileName, "rb");
    if (!file)
        return false;
    // The stated length, not a seek to the end, which in a compressed entry inflates all of it.
    std::int64_t size = Nimbo::PakFileLength(file);
    if (size < 0) {
        NIMBO_LOG(Nimbo::LogError, "%s: size unknown", fileName);
        size = 0;
    }
    if (size > kMaxGameIniBytes) {
        NIMBO_LOG(Nimbo::LogWarning, "%s: %lld bytes, only the first %lld are read", fileName,
                  static_cast<long long>(size), static_cast<long long>(kMaxGameIniBytes));
        size = kMaxGameIniBytes;
    }
    std::string text(static_cast<std::size_t>(size), '\0');
    const std::size_t got = size > 0 ? Nimbo::PakFileRead(&text[0], 1, text.size(), file) : 0;
    text.resize(std::min(got, text.size()));
    Nimbo::PakFileClose(file);
    title = ExtractGameTitle(std::move(text));
    return true;
}
