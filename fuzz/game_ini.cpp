// "game.ini": the title of the game package on its first line.
#include "FuzzSupport.h"

#include "engine/core/GameIni.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NimboFuzz::PutFile("game.ini", data, size);
    std::string title;
    ReadGameIni(title, "game.ini");
    return 0;
}
