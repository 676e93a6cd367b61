// Writes the demo particle descriptions with the Boost serialization library, as the authoring tool did:
//   make_particles <program folder>
// particles/tap.xml is an XML archive (the tap burst), particles/sparkle.xml a binary archive in the 32-bit
// layout under the same kind of name, which readers find after their XML attempt fails; particles/fireworks.xml
// (an XML archive) is the boarding house's burst, particles/twinkle.xml (an XML archive) a short burst of the
// sparkle for a moment's event (a purchase, a wash), which ends by itself.

#include "tools/pfx/PfxArchiveWriter.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace {

Pfx::TPfxParticleSystemInfo TapBurst()
{
    Pfx::TPfxParticleSystemInfo d;
    d.mTextureName = "spark.png";
    d.nEmission = 240.0f;
    d.fLifetime = 0.15f;
    d.fParticleLifeMin = 0.3f;
    d.fParticleLifeMax = 0.6f;
    d.fSpread = 6.2831855f;
    d.fSpeedMin = 3.0f;
    d.fSpeedMax = 7.0f;
    d.fRadialAccelMin = -4.0f;
    d.fRadialAccelMax = 0.0f;
    d.fSizeStart = 0.7f;
    d.fSizeEnd = 0.1f;
    d.fSizeVar = 0.5f;
    d.fSpinStart = 0.0f;
    d.fSpinEnd = 4.0f;
    d.m_colors[0] = {1.0f, 1.0f, 1.0f, 1.0f};
    d.m_colors[1] = {1.0f, 0.9f, 0.3f, 0.9f};
    d.m_colors[2] = {1.0f, 0.4f, 0.1f, 0.0f};
    d.m_colTimePeriods[0] = 0.3f;
    d.m_colTimePeriods[1] = 0.5f;
    d.m_colorsActive = 3;
    d.fColorVar = 0.2f;
    d.mbAdditiveBlend = true;
    return d;
}

Pfx::TPfxParticleSystemInfo Sparkle()
{
    Pfx::TPfxParticleSystemInfo d;
    d.mTextureName = "spark.png";
    d.nEmission = 40.0f;
    d.fLifetime = -1.0f;
    d.fParticleLifeMin = 0.8f;
    d.fParticleLifeMax = 1.6f;
    d.fSpread = 0.6f;
    d.fSpeedMin = 0.5f;
    d.fSpeedMax = 1.5f;
    d.fTangentialAccelMin = -2.0f;
    d.fTangentialAccelMax = 2.0f;
    d.fSizeStart = 0.3f;
    d.fSizeEnd = 0.6f;
    d.fSizeVar = 0.3f;
    d.m_colors[0] = {0.4f, 0.8f, 1.0f, 0.0f};
    d.m_colors[1] = {0.6f, 0.9f, 1.0f, 1.0f};
    d.m_colors[2] = {1.0f, 1.0f, 1.0f, 0.8f};
    d.m_colors[3] = {0.5f, 0.3f, 1.0f, 0.0f};
    d.m_colTimePeriods[0] = 0.2f;
    d.m_colTimePeriods[1] = 0.6f;
    d.m_colorsActive = 4;
    d.fColorVar = 0.3f;
    d.fAlphaVar = 0.2f;
    d.mbAdditiveBlend = true;
    d.m_emiterShape = 1;
    d.m_shapeSizeA = 40.0f;
    d.m_shapeSizeB = 20.0f;
    return d;
}

// The sparkle's look, emitted for a moment only.
Pfx::TPfxParticleSystemInfo Twinkle()
{
    Pfx::TPfxParticleSystemInfo d = Sparkle();
    d.nEmission = 120.0f;
    d.fLifetime = 0.3f;
    d.fParticleLifeMin = 0.4f;
    d.fParticleLifeMax = 0.8f;
    d.fSpread = 6.2831855f;
    d.fSpeedMin = 1.0f;
    d.fSpeedMax = 2.5f;
    return d;
}

// A burst of coloured sparks that flies out, falls a little and fades: the boarding house's fireworks.
Pfx::TPfxParticleSystemInfo Fireworks()
{
    Pfx::TPfxParticleSystemInfo d = TapBurst();
    d.nEmission = 600.0f;
    d.fLifetime = 0.2f;
    d.fParticleLifeMin = 0.8f;
    d.fParticleLifeMax = 1.4f;
    d.fSpeedMin = 6.0f;
    d.fSpeedMax = 12.0f;
    d.fGravityMin = 1.0f;
    d.fGravityMax = 2.0f;
    d.fRadialAccelMin = -6.0f;
    d.fRadialAccelMax = -2.0f;
    d.fSizeStart = 0.6f;
    d.fSizeEnd = 0.2f;
    d.m_colors[0] = {1.0f, 1.0f, 0.8f, 1.0f};
    d.m_colors[1] = {1.0f, 0.3f, 0.5f, 1.0f};
    d.m_colors[2] = {0.3f, 0.6f, 1.0f, 0.0f};
    d.fColorVar = 0.5f;
    return d;
}

bool Write(const std::filesystem::path& path, const std::string& bytes)
{
    if (bytes.empty())
        return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: make_particles <program folder>\n";
        return 2;
    }
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / "particles";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    using PfxTools::ArchiveKind;
    if (!Write(folder / "tap.xml", PfxTools::WriteArchive(TapBurst(), Pfx::kPfxInfoVersion, ArchiveKind::Xml)) ||
        !Write(folder / "sparkle.xml",
               PfxTools::WriteArchive(Sparkle(), Pfx::kPfxInfoVersion, ArchiveKind::Binary32)) ||
        !Write(folder / "fireworks.xml", PfxTools::WriteArchive(Fireworks(), Pfx::kPfxInfoVersion, ArchiveKind::Xml)) ||
        !Write(folder / "twinkle.xml", PfxTools::WriteArchive(Twinkle(), Pfx::kPfxInfoVersion, ArchiveKind::Xml))) {
        std::cerr << "make_particles: cannot write into " << folder << "\n";
        return 1;
    }
    return 0;
}
