#pragma once
// Music files opened as streams through the pak layer: Ogg Vorbis through libvorbisfile, MPEG audio through
// libmpg123, told apart by their first bytes. Nothing is decoded ahead; the stream's thread pulls frames.

#include <memory>
#include <string>

namespace Nimbo {

namespace Platform {
class StreamDecoder;
}

// Opens the name as given, else name + ".ogg", else name + ".mp3". Empty (and logged, unless no file exists)
// when no form opens or the file is none of a usable Ogg Vorbis stream, RIFF WAVE file or MPEG audio stream.
std::unique_ptr<Platform::StreamDecoder> OpenMusicDecoder(const std::string& fileName);

} // namespace Nimbo
