#pragma once
// Writes particle descriptions with the Boost serialization library itself, for the demo data and as the
// reference the engine's own readers are tested against. The game never writes these files.

#include "engine/content/PfxParticleSystemInfo.h"

#include <string>

namespace PfxTools {

enum class ArchiveKind
{
    Xml,
    Binary,   // the writing machine's own layout (8-byte lengths and counts here)
    Binary32, // as a 32-bit writer lays it out: 4-byte lengths and counts, 4-byte long
};

// The archive bytes of "thePSinfo" stored as the given class version (0 to 5). Older XML versions carry the
// element names of their time ("m_colors[0]", "m_colors[i]"), which Boost itself cannot write, so they are
// written under stand-in names and renamed. Empty on failure.
std::string WriteArchive(const Pfx::TPfxParticleSystemInfo& info, unsigned version, ArchiveKind kind);

} // namespace PfxTools
