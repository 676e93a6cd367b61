// A sound file of the ".au" form, read through the file layer and decoded whole as the sound manager loads it.
#include "FuzzSupport.h"

#include "engine/audio/SoundFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NimboFuzz::PutFile("sound.au", data, size);
    Nimbo::DecodeAuFile("sound.au");
    return 0;
}
