#pragma once
// Our own readers of particle description archives, in both encodings the Boost serialization library writes
// (XML and binary, class versions 0 to 5). The library cannot read them itself: its XML reader refuses the
// element names "m_colors[0]" and "m_colors[i]" of old versions, and its binary reader refuses archives written
// with 4-byte lengths and counts. Both 4- and 8-byte binary layouts are read.

#include "engine/content/PfxParticleSystemInfo.h"

#include <cstddef>
#include <string>

namespace Pfx {

class pfxInfoReader
{
public:
    // Each reads one whole archive image. True only when the archive read completely; info is changed only
    // then (fields that an old version does not store keep the values info had).
    static bool ReadXml(const char* data, std::size_t size, TPfxParticleSystemInfo& info);
    static bool ReadBinary(const char* data, std::size_t size, TPfxParticleSystemInfo& info);
    // XML first, binary when that fails.
    static bool Read(const char* data, std::size_t size, TPfxParticleSystemInfo& info);
    // The file of that path through the pak layer; false when it cannot be opened or read.
    static bool LoadFile(const std::string& path, TPfxParticleSystemInfo& info);
};

} // namespace Pfx
