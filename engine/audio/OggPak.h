#pragma once
// What the sound-effect and music decoders share of Ogg Vorbis: the pak layer as vorbisfile reads it, and the
// channel order of the samples they hand on.

#include <vorbis/vorbisfile.h>

#include <cstddef>

namespace Nimbo {

// The callbacks vorbisfile reads a PakFile through (the file is the data source; closing the stream closes it).
// Offsets stay 64-bit, so streams past 2 GiB seek where they should.
ov_callbacks PakOggCallbacks();

// Puts interleaved 16-bit frames decoded from Vorbis into the channel order of a WAVE buffer (front left, front
// right, centre, low frequency, back, side). Vorbis orders 3, 5, 6, 7 and 8 channels with the centre second, so
// a buffer taken as it comes would play the centre on the right; mono, stereo, quadraphonic and more than eight
// channels are in the same order in both.
void VorbisToWaveChannelOrder(void* samples, std::size_t frames, int channels);

} // namespace Nimbo
