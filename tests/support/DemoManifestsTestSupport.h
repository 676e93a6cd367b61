// The build's demo data as tests read it.
#pragma once

#include "engine/content/ResourceManager.h"

#include <gtest/gtest.h>

namespace NimboTest {

// Reads the demo data's picture and font manifests into the manager (the build folder mounted); a failure names
// the manifest and the manager's error. Call it as ASSERT_NO_FATAL_FAILURE(LoadDemoManifests(...)).
inline void LoadDemoManifests(Nimbo::ResourceManager& resources)
{
    for (const char* manifest : {"properties/ResourceManifest.xml", "properties/ResourceManifest_fonts.xml"})
        ASSERT_TRUE(resources.LoadManifest(manifest)) << manifest << ": " << resources.GetLastError();
}

} // namespace NimboTest
