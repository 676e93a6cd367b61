// The game's archives as start-up mounts them: a program folder holding "Game.pak" and a language pak, the
// language chosen from "-lang=" and the paks present, then data files read through the mounted layer. The input
// is split at the file marker: a first part of two lines (the "-lang=" code and the language of the pak file's
// name), then the bytes of "Game.pak", then those of the language pak.
#include "FuzzSupport.h"

#include "engine/core/OSFunctions.h"
#include "engine/core/PakFileSystem.h"

#include <physfs.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::string Line(const std::string& text, int index)
{
    std::size_t from = 0;
    for (int i = 0; i < index && from != std::string::npos; ++i) {
        from = text.find('\n', from);
        if (from != std::string::npos)
            ++from;
    }
    if (from == std::string::npos || from > text.size())
        return {};
    return text.substr(from, text.find('\n', from) - from);
}

void ReadSome(const char* name)
{
    if (!Nimbo::PakFileExists(name))
        return;
    if (Nimbo::PakFile* file = Nimbo::PakFileOpen(name, "rb")) {
        char buffer[4096];
        Nimbo::PakFileLength(file);
        while (Nimbo::PakFileRead(buffer, 1, sizeof buffer, file) == sizeof buffer) {
        }
        Nimbo::PakFileClose(file);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string program = NimboFuzz::ScratchFolder() + "/program";
    std::error_code error;
    std::filesystem::remove_all(program, error);
    std::filesystem::create_directories(program);

    const auto parts = NimboFuzz::SplitInput(data, size, NimboFuzz::kFileMarker, 3);
    const std::string head = parts.empty() ? std::string() : parts[0];
    // Codes pass the checks start-up makes before a code becomes part of a file name.
    std::string option = Line(head, 0);
    if (!option.empty() && !Nimbo::IsValidLanguageCode(option))
        option.clear();
    std::string pakCode = Line(head, 1);
    if (!Nimbo::IsValidLanguageCode(pakCode))
        pakCode = "en";
    if (parts.size() > 1)
        NimboFuzz::PutFile("program/Game.pak", parts[1]);
    if (parts.size() > 2)
        NimboFuzz::PutFile("program/Game_" + pakCode + ".pak", parts[2]);

    const std::vector<std::string> before = Nimbo::PakSearchPath();
    Nimbo::PakMountRequest request;
    request.baseFolder = program;
    request.pakLanguages = {pakCode};
    request.languageCode = option;
    request.dataFolder = "data";
    request.gamesFolder = "Games";
    Nimbo::PakMountGame(request);
    for (const char* name : {"properties/localized/Text.xml", "properties\\Localized\\TextPlatformSpecific.xml",
                             "properties/ResourceManifest.xml", "strings.txt", "game.ini"})
        ReadSome(name);

    // Back to the scratch folder alone for the next input.
    for (const std::string& entry : Nimbo::PakSearchPath())
        if (std::find(before.begin(), before.end(), entry) == before.end())
            PHYSFS_unmount(entry.c_str());
    return 0;
}
