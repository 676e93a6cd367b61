// A resource manifest and an atlas description (two parts split at the file marker) read into a fresh resource
// manager, then every declared image looked up and loaded, its cels measured and its animation asked for frames.
#include "FuzzSupport.h"

#include "Renderer/Image.h"
#include "engine/content/ResourceManager.h"
#include "engine/core/System.h"

#include <set>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NimboFuzz::ScratchFolder();
    const auto parts = NimboFuzz::SplitInput(data, size, NimboFuzz::kFileMarker, 2);
    NimboFuzz::PutFile("manifest.xml", parts[0]);
    if (parts.size() > 1)
        NimboFuzz::PutFile("ui.xml", parts[1]);
    else
        NimboFuzz::RemoveFile("ui.xml");

    NimboFuzz::DecodingSystem system;
    auto manager = Nimbo::System::GetResourceManager();
    manager->LoadManifest("manifest.xml");
    manager->LoadAtlases("ui");
    std::set<std::string> ids, groups;
    for (const auto& entry : manager->GetImageTable()) {
        ids.insert(entry.first);
        groups.insert(entry.second->group);
    }
    for (const auto& id : ids) {
        if (auto image = manager->GetImage(id)) {
            image->GetCelWidth();
            image->GetCelHeight();
            for (int t : {-1, 0, 7, 100, 1 << 30})
                image->GetAnimationFrame(t);
        }
    }
    for (const auto& group : groups) {
        manager->LoadGroup(group);
        manager->UnloadGroup(group);
    }
    return 0;
}
