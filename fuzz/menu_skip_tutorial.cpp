// The skip-tutorial layout as the question before a tutorial reads and runs it: its buttons made from the layout,
// each answer given by a click and by the keys, for the main tutorial and for one with an id.
#include "FuzzSupport.h"

#include "engine/ui/Button.h"
#include "engine/ui/ButtonController.h"
#include "menus/MenuSkipTutorialDialog.h"

#include <memory>

namespace {

void Answer(const char* button, int key, bool all)
{
    // No application: the answer finds no profile to store into and no menu manager to close through.
    auto screen = TMenuSkipTutorialDialog::CreateInstance(nullptr, "layout.xml");
    auto dialog = std::dynamic_pointer_cast<TMenuSkipTutorialDialog>(screen);
    if (!dialog)
        return;
    dialog->Load();
    if (all)
        dialog->SetAllTutorials(nullptr);
    else
        dialog->SetTutorial("Upgrades", nullptr);
    int closed = 0;
    dialog->SetOnClose([&closed] { ++closed; });
    for (float dt : {0.0f, 0.016f, 0.5f})
        dialog->Update(dt);
    if (auto controller = dialog->GetButtonController())
        if (auto found = controller->FindButtonByName(button))
            dialog->OnButtonClick(found);
    dialog->OnKey(key);
    dialog->SetActive(false);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NimboFuzz::DecodingSystem system;
    NimboFuzz::PutFile("layout.xml", data, size);
    Answer("YesButton", 13, true);
    Answer("NoButton", 27, false);
    return 0;
}
