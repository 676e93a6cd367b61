// A sound file of the ".wav" form, read through the file layer and decoded whole as the sound manager loads it.
#include "FuzzSupport.h"

#include "engine/audio/SoundFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NimboFuzz::PutFile("sound.wav", data, size);
    Nimbo::DecodeWavFile("sound.wav");
    return 0;
}
