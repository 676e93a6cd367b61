/*
 * Lets vorbisfile read straight from the pak layer: four thin callbacks cast the opaque source
 * pointer back to a PakFile and adapt return values. The channel reordering stands apart from
 * them, working in place on samples already decoded.
 */
#include "engine/audio/OggPak.h"

#include "engine/core/PakFileSystem.h"

#include <cstring>

namespace Nimbo {

namespace {

size_t OggRead(void* out, size_t size, size_t count, void* source)
{
    return PakFileRead(out, size, count, static_cast<PakFile*>(source));
}

int OggSeek(void* source, ogg_int64_t offset, int whence)
{
    // vorbisfile expects 0 for success and -1 for failure, so the pak layer's positive result has
    // to be translated.
    return PakFileSeek(static_cast<PakFile*>(source), offset, whence) > 0 ? 0 : -1;
}

int OggClose(void* source)
{
    return PakFileClose(static_cast<PakFile*>(source));
}

long OggTell(void* source)
{
    return static_cast<long>(PakFileTell(static_cast<PakFile*>(source)));
}

} // namespace

ov_callbacks PakOggCallbacks()
{
    return ov_callbacks{OggRead, OggSeek, OggClose, OggTell};
}

void VorbisToWaveChannelOrder(void* samples, std::size_t frames, int channels)
{
    // For each WAVE position, the Vorbis channel that goes there.
    static const int kThree[] = {0, 2, 1};
    static const int kFive[] = {0, 2, 1, 3, 4};
    // In a 5.1 frame, WAVE position 3 (low frequency) takes Vorbis channel 5, while the back pair
    // moves from 3 and 4 to 4 and 5.
    static const int kSix[] = {0, 2, 1, 5, 3, 4};
    static const int kSeven[] = {0, 2, 1, 6, 5, 3, 4};
    static const int kEight[] = {0, 2, 1, 7, 5, 6, 3, 4};
    const int* from = channels == 3   ? kThree
                      : channels == 5 ? kFive
                      : channels == 6 ? kSix
                      : channels == 7 ? kSeven
                      : channels == 8 ? kEight
                                      : nullptr;
    if (!from)
        return;
    const std::size_t frameBytes = std::size_t(channels) * 2;
    auto* bytes = static_cast<unsigned char*>(samples);
    // Sixteen bytes hold the widest frame, 8 channels of 2 bytes. Without this copy, in-place
    // writes would overwrite channels still to be moved.
    unsigned char frame[16];
    for (std::size_t f = 0; f < frames; ++f, bytes += frameBytes) {
        std::memcpy(frame, bytes, frameBytes);
        for (int c = 0; c < channels; ++c)
            std::memcpy(bytes + 2 * c, frame + 2 * from[c], 2);
    }
}

} // namespace Nimbo
