// A particle description read by file name as a manifest declares it, with the picture its texture name points
// to: the description and the picture are the two parts of the input (split at the file marker), stored as
// "particles/fx.xml" and under the texture name the description gives, relative to its folder. A copy of the
// system is then fired and run for a few steps.
#include "FuzzSupport.h"

#include "Renderer/Graphics.h"
#include "engine/content/PfxInfoReader.h"
#include "engine/content/PfxParticleSystem.h"
#include "engine/content/ResourceManager.h"
#include "engine/core/System.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>

namespace {

// The texture file the description names, kept inside the scratch folder; empty when it would leave it.
std::string TextureFile(const std::string& description)
{
    Pfx::TPfxParticleSystemInfo info;
    if (!Pfx::pfxInfoReader::Read(description.data(), description.size(), info) || info.mTextureName.empty() ||
        info.mTextureName.size() > 64)
        return {};
    std::string name = info.mTextureName;
    for (char& c : name)
        if (c == '\\')
            c = '/';
    // Only plain names of plain folders: no empty, "." or ".." part, nothing but letters, digits and "_-./".
    std::size_t from = 0;
    while (from <= name.size()) {
        const std::size_t slash = std::min(name.find('/', from), name.size());
        const std::string part = name.substr(from, slash - from);
        if (part.empty() || part == "." || part == "..")
            return {};
        from = slash + 1;
    }
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != '.' && c != '/')
            return {};
    return "particles/" + name;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool folder = std::filesystem::create_directories(NimboFuzz::ScratchFolder() + "/particles") || true;
    (void)folder;
    const auto parts = NimboFuzz::SplitInput(data, size, NimboFuzz::kFileMarker, 2);
    const std::string description = parts.empty() ? std::string() : parts[0];
    NimboFuzz::PutFile("particles/fx.xml", description);
    const std::string texture = TextureFile(description);
    const bool textureWritten = parts.size() > 1 && !texture.empty() && texture != "particles/fx.xml";
    if (textureWritten) {
        std::error_code error;
        const std::filesystem::path file = NimboFuzz::ScratchFolder() + "/" + texture;
        std::filesystem::create_directories(file.parent_path(), error);
        if (!std::filesystem::is_directory(file.parent_path(), error) || std::filesystem::is_directory(file, error))
            return 0;
        NimboFuzz::PutFile(texture, parts[1]);
    }

    {
        NimboFuzz::DecodingSystem system;
        auto resources = Nimbo::System::GetResourceManager();
        if (resources && resources->AddParticleSystem("PARTICLE_FUZZ", "particles/fx.xml")) {
            if (auto copy = resources->CreateParticleSystem("PARTICLE_FUZZ")) {
                copy->FireAt(100.0f, 100.0f, 0.0f);
                Nimbo::Graphics graphics;
                for (float dt : {0.0f, 0.016f, 0.1f, 0.5f}) {
                    copy->Update(dt);
                    copy->Render(graphics);
                }
            }
        }
    }
    if (textureWritten)
        NimboFuzz::RemoveFile(texture);
    return 0;
}
