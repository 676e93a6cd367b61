// A level scene built as a hotel level and played for a moment: the level build reads the scene's variables,
// clips and way-finding graph, then a second of the shift runs headless with clicks on the level's places.
#include "FuzzSupport.h"

#include "Game/HeadlessLevel.h"

#include <filesystem>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool folder =
        std::filesystem::create_directories(NimboFuzz::ScratchFolder() + "/properties/level") || true;
    (void)folder;
    NimboFuzz::PutFile("properties/level/Level_00.xml", data, size);

    Murkwell::THeadlessOptions options;
    // Odd sizes play the endless variant of the same scene.
    options.endless = size % 2 == 1;
    auto run = Murkwell::THeadlessLevel::Start(options);
    if (!run)
        return 0;
    using Event = Murkwell::TPointerEvent;
    std::vector<Event> script;
    for (int i = 0; i < 8; ++i) {
        const int x = 64 + i * 128, y = 96 * (i + 1);
        script.push_back({0.1f * float(i), Event::kPress, x, y, i % 3});
        script.push_back({0.1f * float(i) + 0.05f, Event::kMove, x + 20, y - 10, 0});
        script.push_back({0.1f * float(i) + 0.08f, Event::kRelease, x + 20, y - 10, i % 3});
    }
    run->Script(script);
    run->Run(1.0f);
    run->Key(27);
    run->Run(0.1f);
    return 0;
}
