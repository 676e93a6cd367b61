// The files of a zip pak read by the engine's own readers, as the game reads its data out of a pak: the XML
// reader, the whole-file stream of the particle reader, "game.ini", sounds and pictures by their
// extension. Unlike the pak archive target these readers size their buffers by the length the pak states.
#include "FuzzSupport.h"

#include "Renderer/ImageDecoders.h"
#include "engine/audio/SoundFiles.h"
#include "engine/core/GameIni.h"
#include "engine/core/PakFileSystem.h"
#include "engine/core/PakStream.h"
#include "engine/core/XMLParser.h"

#include <string>

namespace {

bool EndsWith(const std::string& name, const char* tail)
{
    const std::string end(tail);
    return name.size() >= end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0;
}

void ReadFile(const std::string& path)
{
    Nimbo::XMLParser parser;
    if (parser.OpenFile(path.c_str(), Nimbo::UTFReader::kUtf8, false)) {
        Nimbo::XMLToken token;
        for (int tokens = 0; tokens < 4096 && parser.NextToken(token); ++tokens) {
        }
    }
    if (Nimbo::PakFile* file = Nimbo::PakFileOpen(path.c_str(), "rb")) {
        Nimbo::ipakstream stream;
        stream.LoadAll(file);
        Nimbo::PakFileClose(file);
    }
    std::string title;
    ReadGameIni(title, path.c_str());
    if (EndsWith(path, ".ogg"))
        Nimbo::DecodeOggFile(path);
    else if (EndsWith(path, ".wav"))
        Nimbo::DecodeWavFile(path);
    else if (EndsWith(path, ".au"))
        Nimbo::DecodeAuFile(path);
    else if (EndsWith(path, ".png") || EndsWith(path, ".jpg") || EndsWith(path, ".tga") || EndsWith(path, ".gif"))
        Nimbo::LoadImageFile(path, false);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!NimboFuzz::MountPak("files.pak", data, size, "pak"))
        return 0;
    NimboFuzz::ForEachPakFile("pak", 32, ReadFile);
    NimboFuzz::UnmountPak("files.pak");
    return 0;
}
