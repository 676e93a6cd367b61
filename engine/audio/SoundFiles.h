#pragma once
// Sound files decoded whole, read through the pak layer: Ogg Vorbis, RIFF WAVE (with the "dep " and "xor "
// chunks of our tools) and Sun audio. A file that is missing gives an empty result quietly; one that exists
// but cannot be used is logged and gives an empty result, so the caller tries the next form.

#include <cstdint>
#include <memory>
#include <string>

namespace Nimbo {

namespace Platform {
class PcmBuffer;
}

std::shared_ptr<const Platform::PcmBuffer> DecodeOggFile(const std::string& fileName);
std::shared_ptr<const Platform::PcmBuffer> DecodeWavFile(const std::string& fileName);
std::shared_ptr<const Platform::PcmBuffer> DecodeAuFile(const std::string& fileName);

// The last-write time of a file named relative to the current folder, as a Windows file time; false and 0 when
// it cannot be read.
bool GetSourceFileTime(const std::string& fileName, std::uint64_t& fileTime);

// One mu-law byte as a signed 16-bit sample, on the scale the sound files of this system were made for (its
// loudest step is 31616).
std::int16_t ExpandMuLaw(std::uint8_t byte);

} // namespace Nimbo
