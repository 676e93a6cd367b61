// A layout scene as the loading screen, the intro, the quit question and the in-level dialogs (pause menu, settings,
// briefing and summary) read it: their parts, buttons, sliders, slides and the "Begin"/"End" frames, then a few
// seconds of updates, button events, keys and fades.
#include "FuzzSupport.h"

#include "menus/MenuBase.h"
#include "engine/ui/Button.h"
#include "menus/MenuExitDialog.h"
#include "menus/MenuInGame.h"
#include "menus/MenuIntro.h"
#include "menus/MenuLoading.h"
#include "menus/MenuSettingsDialog.h"
#include "menus/MenuSummaryDialog.h"

#include <memory>

namespace {

void Exercise(const std::shared_ptr<TMenuBase>& screen)
{
    if (!screen)
        return;
    screen->Load();
    for (float dt : {0.0f, 0.016f, 0.5f, 1.0f, 3.0f}) {
        screen->Update(dt);
        screen->OnKeyDown(32);
    }
    for (const auto& button : screen->GetButtons()) {
        button->SetSliderValue(0.5f);
        screen->OnButtonSlide(button);
        screen->OnButtonSlideEnd(button);
        screen->OnButtonCheck(button);
        screen->OnButtonClick(button);
    }
    screen->OnKeyDown(13);
    screen->OnKeyDown(27);
    screen->SetActive(false);
    screen->SetActive(true);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NimboFuzz::DecodingSystem system;
    NimboFuzz::PutFile("layout.xml", data, size);
    // No application: what would switch screens finds no menu manager and does nothing.
    Exercise(TMenuLoading::CreateInstance(nullptr, "layout.xml"));
    auto intro = std::dynamic_pointer_cast<TMenuIntro>(TMenuIntro::CreateInstance(nullptr, "layout.xml"));
    Exercise(intro);
    if (intro) {
        intro->SetFade(0.5f);
        intro->NextSlide();
    }
    Exercise(TMenuExitDialog::CreateInstance(nullptr, "layout.xml"));
    Exercise(TMenuInGame::CreateInstance(nullptr, "layout.xml"));
    Exercise(TMenuSettingsDialog::CreateInstance(nullptr, "layout.xml"));
    Exercise(TMenuSummaryDialog::CreateInstance(nullptr, "layout.xml"));
    return 0;
}
