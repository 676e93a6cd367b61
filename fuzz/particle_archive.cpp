// A particle description archive, XML or binary (either size layout), read into a description.
#include "FuzzSupport.h"

#include "engine/content/PfxInfoReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Pfx::TPfxParticleSystemInfo info;
    Pfx::pfxInfoReader::Read(reinterpret_cast<const char*>(data), size, info);
    return 0;
}
