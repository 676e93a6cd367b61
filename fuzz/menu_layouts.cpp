// A layout scene as the loading screen, the intro and the quit question read it: their parts, buttons, slides and
// the "Begin"/"End" frames, then a few seconds of updates, keys and fades.
#include "FuzzSupport.h"

#include "menus/MenuBase.h"
#include "menus/MenuExitDialog.h"
#include "menus/MenuIntro.h"
#include "menus/MenuLoading.h"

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
    return 0;
}
