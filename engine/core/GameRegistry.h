#pragma once
// The game packages this executable hosts, in registration order, and the one game.ini selected.

#include <string>
#include <vector>

struct GameDescriptor;

class GameRegistry
{
public:
    // The registry does not own the descriptors; each package keeps its own for the whole process.
    static std::vector<GameDescriptor*>& Instance();
    static void Register(GameDescriptor* descriptor);
    // First registered descriptor whose title equals the text exactly; null when none does.
    static GameDescriptor* Find(const std::string& title);
    static void Select(const std::string& title);
    static GameDescriptor* Current();
};
