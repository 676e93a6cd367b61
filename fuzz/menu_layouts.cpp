// A layout scene as the loading screen, the intro, the quit question, the profile screens, the in-level dialogs
// (pause menu, settings, briefing and summary), the main menu and the small dialogs read it: their parts,
// buttons, sliders, slides, slots and the "Begin"/"End" frames, then a few seconds of updates, button events,
// keys and fades.
#include "FuzzSupport.h"

#include "engine/ui/Button.h"
#include "menus/MenuBase.h"
#include "menus/MenuChooseDifficultyDialog.h"
#include "menus/MenuChooseProfile.h"
#include "menus/MenuConfirmDialog.h"
#include "menus/MenuCreateProfileDialog.h"
#include "menus/MenuExitDialog.h"
#include "menus/MenuInGame.h"
#include "menus/MenuIntro.h"
#include "menus/MenuLoading.h"
#include "menus/MenuMain.h"
#include "menus/MenuReportProfileCorruptionDialog.h"
#include "menus/MenuSettingsDialog.h"
#include "menus/MenuSignInDialog.h"
#include "menus/MenuSummaryDialog.h"
#include "menus/MenuTryExpertModeDialog.h"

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

// Every button of the layout entered and clicked.
void ExerciseButtons(const std::shared_ptr<TMenuBase>& screen)
{
    if (!screen)
        return;
    Exercise(screen);
    for (const auto& button : screen->GetButtons()) {
        screen->OnButtonEnter(button);
        screen->OnButtonClick(button);
    }
    screen->Tick();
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
    auto list =
        std::dynamic_pointer_cast<TMenuChooseProfile>(TMenuChooseProfile::CreateInstance(nullptr, "layout.xml"));
    Exercise(list);
    if (list) {
        list->OnBecameTop();
        for (const auto& slot : list->GetSlots())
            list->OnButtonCheck(slot->button);
        for (const auto& button : list->GetButtons())
            list->OnButtonClick(button);
    }
    auto create = std::dynamic_pointer_cast<TMenuCreateProfileDialog>(
        TMenuCreateProfileDialog::CreateInstance(nullptr, "layout.xml"));
    Exercise(create);
    if (create) {
        bool flag = false;
        create->AcceptText(0, L" Abc ", flag);
        create->OnEditEnter(0, L"Abc");
        for (const auto& button : create->GetButtons())
            create->OnButtonClick(button);
    }
    Exercise(TMenuSignInDialog::CreateInstance(nullptr, "layout.xml"));
    ExerciseButtons(TMenuMain::CreateInstance(nullptr, "layout.xml"));
    ExerciseButtons(TMenuConfirmDialog::CreateInstance(nullptr, "layout.xml"));
    ExerciseButtons(TMenuChooseDifficultyDialog::CreateInstance(nullptr, "layout.xml"));
    ExerciseButtons(TMenuTryExpertModeDialog::CreateInstance(nullptr, "layout.xml"));
    ExerciseButtons(TMenuReportProfileCorruptionDialog::CreateInstance(nullptr, "layout.xml"));
    return 0;
}
