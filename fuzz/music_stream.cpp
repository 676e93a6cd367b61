// A music file opened as a stream (Ogg Vorbis, RIFF WAVE or MPEG audio, told apart by its first bytes) and decoded
// through to its end, with a seek back to the start as a looping track does.
#include "FuzzSupport.h"

#include "engine/audio/MusicFiles.h"
#include "platform/MusicStream.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NimboFuzz::PutFile("music", data, size);
    auto decoder = Nimbo::OpenMusicDecoder("music");
    if (!decoder)
        return 0;
    std::vector<std::int16_t> frames(1024 * std::size_t(decoder->Channels()));
    std::size_t total = 0;
    // Bounded, so a stream that claims hours of silence does not stall the fuzzer.
    while (total < 2000000) {
        const std::size_t got = decoder->Read(frames.data(), 1024);
        if (got == 0)
            break;
        total += got;
    }
    decoder->Seek(0);
    decoder->Read(frames.data(), 1024);
    return 0;
}

// libvorbisfile 1.3.7 leaks 8 bytes when the input is not Ogg Vorbis after all; the library's, not ours.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libvorbisfile.so\n";
}
