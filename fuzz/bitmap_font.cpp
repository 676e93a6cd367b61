// A bitmap font: its description file and, after the file marker, its glyph picture (a PNG), loaded whole through
// the resource manager as the game loads fonts.
#include "FuzzSupport.h"

#include "Renderer/SimpleFont.h"

#include <filesystem>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool folder = std::filesystem::create_directories(NimboFuzz::ScratchFolder() + "/fonts");
    (void)folder;
    const auto parts = NimboFuzz::SplitInput(data, size, NimboFuzz::kFileMarker, 2);
    NimboFuzz::PutFile("fonts/font.txt", parts[0]);
    if (parts.size() > 1)
        NimboFuzz::PutFile("fonts/_glyphs.png", parts[1]);
    else
        NimboFuzz::RemoveFile("fonts/_glyphs.png");
    NimboFuzz::DecodingSystem system;
    Nimbo::SimpleFont font;
    if (font.Load("FONT_FUZZ", "fonts/font.txt")) {
        font.StringWidth(L"Hello, world! _'\"");
        font.GetHeight();
    }
    return 0;
}
