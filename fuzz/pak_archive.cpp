// A zip pak mounted through the file layer, every file in it listed, opened and read to its end.
#include "FuzzSupport.h"

#include "engine/core/PakFileSystem.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!NimboFuzz::MountPak("fuzz.pak", data, size, "pak"))
        return 0;
    NimboFuzz::ForEachPakFile("pak", 256, [](const std::string& path) {
        if (Nimbo::PakFile* file = Nimbo::PakFileOpen(path.c_str(), "rb")) {
            char buffer[4096];
            Nimbo::PakFileLength(file);
            while (Nimbo::PakFileRead(buffer, 1, sizeof buffer, file) == sizeof buffer) {
            }
            Nimbo::PakFileSeek(file, 0, 0);
            Nimbo::PakFileRead(buffer, 1, 16, file);
            Nimbo::PakFileClose(file);
        }
    });
    // Case-folded names go through the listing cache.
    if (Nimbo::PakFile* file = Nimbo::PakFileOpen("PAK\\Data\\A.XML", "rb"))
        Nimbo::PakFileClose(file);
    NimboFuzz::UnmountPak("fuzz.pak");
    return 0;
}
