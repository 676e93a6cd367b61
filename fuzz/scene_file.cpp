// A scene file with a library file it may include ("lib.xml") and a scene it may merge ("other.xml"), three parts
// split at the file marker, loaded into a scene with a particle manager; then paths looked up and the tree updated.
#include "FuzzSupport.h"

#include "engine/content/Clip.h"
#include "engine/content/PfxParticleManager.h"
#include "engine/content/Scene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NimboFuzz::ScratchFolder();
    const auto parts = NimboFuzz::SplitInput(data, size, NimboFuzz::kFileMarker, 3);
    const char* names[] = {"scene.xml", "lib.xml", "other.xml"};
    for (std::size_t i = 0; i < 3; ++i) {
        if (i < parts.size())
            NimboFuzz::PutFile(names[i], parts[i]);
        else
            NimboFuzz::RemoveFile(names[i]);
    }
    auto scene = Nimbo::Scene::Create();
    scene->SetParticleManager(std::make_shared<Pfx::pfxParticleManager>());
    scene->Load("scene.xml");
    for (const char* path : {"_root", "_root.a", "_root.a.b", "_library.T", "_root..", "_library.T.x"})
        scene->FindClip(path);
    scene->SetVariantMask(2u);
    scene->Update(1.0f / 60.0f);
    scene->Load("other.xml");
    return 0;
}
