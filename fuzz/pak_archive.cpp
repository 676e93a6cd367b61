// A zip pak mounted through the file layer, every file in it listed, opened and read to its end.
#include "FuzzSupport.h"

#include "engine/core/PakFileSystem.h"

#include <physfs.h>

#include <string>
#include <vector>

namespace {

// Walks the mounted tree; bounded so a pak of many tiny entries cannot turn one input into a long run.
void ReadTree(const std::string& folder, int depth, int& budget)
{
    char** names = PHYSFS_enumerateFiles(folder.c_str());
    if (!names)
        return;
    for (char** n = names; *n && budget > 0; ++n, --budget) {
        const std::string path = folder + "/" + *n;
        if (Nimbo::PakFile* file = Nimbo::PakFileOpen(path.c_str(), "rb")) {
            char buffer[4096];
            Nimbo::PakFileLength(file);
            while (Nimbo::PakFileRead(buffer, 1, sizeof buffer, file) == sizeof buffer) {
            }
            Nimbo::PakFileSeek(file, 0, 0);
            Nimbo::PakFileRead(buffer, 1, 16, file);
            Nimbo::PakFileClose(file);
        } else if (depth < 8) {
            ReadTree(path, depth + 1, budget);
        }
    }
    PHYSFS_freeList(names);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string pak = NimboFuzz::ScratchFolder() + "/fuzz.pak";
    NimboFuzz::PutFile("fuzz.pak", data, size);
    if (!Nimbo::PakMount(pak, "pak", false))
        return 0;
    int budget = 256;
    ReadTree("pak", 0, budget);
    // Case-folded names go through the listing cache.
    if (Nimbo::PakFile* file = Nimbo::PakFileOpen("PAK\\Data\\A.XML", "rb"))
        Nimbo::PakFileClose(file);
    PHYSFS_unmount(pak.c_str());
    return 0;
}
