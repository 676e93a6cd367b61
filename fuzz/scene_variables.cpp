// The "variables" sections of a scene file, with merges of other files (itself included) followed through.
#include "FuzzSupport.h"

#include "engine/content/Scene.h"
#include "engine/content/SceneVariables.h"
#include "engine/core/XMLParser.h"

namespace {

// Passes itself to ReadVariables as the loader, so a merged file comes back through here with its
// own parser and a fresh scene. The exception is caught at each level: a broken inner file reaches
// the outer read as a null scene, and what was read before the error is dropped.
std::shared_ptr<Nimbo::Scene> LoadVariables(const std::string& path)
{
    auto scene = Nimbo::Scene::Create();
    Nimbo::XMLParser parser;
    if (!parser.OpenFile(path.c_str()))
        return nullptr;
    Nimbo::XMLToken token;
    try {
        while (parser.NextToken(token))
            if (token.GetKind() == Nimbo::XMLToken::kStart && token.NameIs("variables"))
                Nimbo::ReadVariables(parser, *scene, LoadVariables);
    } catch (const Nimbo::Scene::xSceneException&) {
        return nullptr;
    }
    return scene;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NimboFuzz::PutFile("vars.xml", data, size);
    if (auto scene = LoadVariables("vars.xml")) {
        std::string text;
        int number = 0;
        // The values read go unused; the typed reads are made for their conversions of arbitrary
        // text.
        for (const auto& entry : scene->GetVariables()) {
            entry.second->GetString("name", text, "");
            entry.second->GetInt("value", number, 0);
        }
    }
    return 0;
}
