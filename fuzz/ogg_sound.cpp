// A sound file of the ".ogg" form, read through the file layer and decoded whole as the sound manager loads it.
#include "FuzzSupport.h"

#include "engine/audio/SoundFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NimboFuzz::PutFile("sound.ogg", data, size);
    Nimbo::DecodeOggFile("sound.ogg");
    return 0;
}

// libvorbisfile 1.3.7 loses the list of stream serial numbers it was collecting when the input turns out not to be
// Ogg Vorbis (8 bytes); that is the library's, not a fault of the decoder above it.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libvorbisfile.so\n";
}
