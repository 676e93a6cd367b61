// A cut-scene file as the cut-scene player reads and plays it: its slides and their first animations, the
// buttons it makes, then every control (keys, paging, jumps inside a slide, a slide's "finish" reached by
// playing) over a few seconds of updates. The same bytes as the level map's layout and the credits' and sequel
// question's layouts, with their buttons pressed.
#include "FuzzSupport.h"

#include "engine/ui/Button.h"
#include "menus/MenuCredits.h"
#include "menus/MenuCutscene.h"
#include "menus/MenuSelectLevel.h"

#include <memory>

namespace {

void Press(const std::shared_ptr<TMenuBase>& screen)
{
    if (!screen)
        return;
    for (const auto& button : screen->GetButtons()) {
        screen->OnButtonCheck(button);
        screen->OnButtonClick(button);
    }
    screen->OnKeyDown(27);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NimboFuzz::DecodingSystem system;
    NimboFuzz::PutFile("menu_cutscene.xml", data, size);
    // No application: leaving the cut-scene finds no menu manager and does nothing, so every control runs.
    for (int kind : {1, 2}) {
        auto player = std::dynamic_pointer_cast<TMenuCutscene>(TMenuCutscene::CreateInstance(nullptr, ""));
        if (!player)
            continue;
        player->SetCutscene("menu_cutscene.xml", kind);
        player->Load();
        for (float dt : {0.0f, 0.016f, 0.5f, 1.0f, 5.0f}) {
            player->Update(dt);
            for (const char* name : {"SlideJumpButton", "NextButton", "PreviousButton"})
                if (auto button = player->FindButtonByName(name))
                    player->OnButtonClick(button);
            player->OnKeyDown(32);
        }
        player->GotoSlide(player->GetSlideCount() - 1);
        player->Update(1.0f);
        Press(player);
    }
    auto map = TMenuSelectLevel::CreateInstance(nullptr, "menu_cutscene.xml");
    if (map) {
        map->Load();
        map->Update(0.5f);
        Press(map);
    }
    for (auto screen : {TMenuCredits::CreateInstance(nullptr, "menu_cutscene.xml"),
                        TMenuWantSequelDialog::CreateInstance(nullptr, "menu_cutscene.xml")}) {
        if (!screen)
            continue;
        screen->Load();
        screen->Update(0.5f);
        Press(screen);
    }
    return 0;
}
