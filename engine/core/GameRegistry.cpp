/*
 * Keeps the package list and the current choice in function-local statics, built on first use, so
 * packages can register during static initialisation in whatever order. Select goes through Find,
 * so an unknown title makes the current package null.
 */
#include "engine/core/GameRegistry.h"

#include "engine/core/GameDescriptor.h"

namespace {
GameDescriptor*& CurrentSlot()
{
    static GameDescriptor* current = nullptr;
    return current;
}
} // namespace

std::vector<GameDescriptor*>& GameRegistry::Instance()
{
    static std::vector<GameDescriptor*> list;
    return list;
}

void GameRegistry::Register(GameDescriptor* descriptor)
{
    if (descriptor)
        Instance().push_back(descriptor);
}

GameDescriptor* GameRegistry::Find(const std::string& title)
{
    for (GameDescriptor* descriptor : Instance()) {
        if (descriptor->title == title)
            return descriptor;
    }
    return nullptr;
}

void GameRegistry::Select(const std::string& title)
{
    CurrentSlot() = Find(title);
}

GameDescriptor* GameRegistry::Current()
{
    return CurrentSlot();
}
