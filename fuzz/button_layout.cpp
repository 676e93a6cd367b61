// Layout scenes turned into buttons: every "...Button" and "...Layout" definition read with whatever values the
// input holds, then the pointer pressed, dragged and released over each button the way a player would.
#include "FuzzSupport.h"

#include "Renderer/Graphics.h"
#include "engine/content/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/ButtonController.h"
#include "engine/ui/Widget.h"
#include "engine/ui/WidgetManager.h"

#include <memory>

// Loads the input through a controller built on a bare screen widget, then sends each pointer
// gesture through the manager rather than to the button itself. After the gesture the button's
// check, enabled and slider states are changed directly and one update runs. A single draw and the
// detach follow once the whole list has been visited.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NimboFuzz::DecodingSystem system;
    NimboFuzz::PutFile("layout.xml", data, size);
    auto manager = std::make_shared<Nimbo::WidgetManager>(nullptr);
    manager->SetScreenArea({0, 0, 1024, 768}, {0, 0, 1024, 768});
    auto screen = std::make_shared<Nimbo::Widget>();
    screen->BindSelf(screen);
    manager->AddWidget(screen.get());
    {
        auto controller = Nimbo::TButtonController::CreateForMenu(screen.get());
        controller->LoadScene("layout.xml");
        controller->AttachToManager(manager.get());
        controller->Tick();
        const auto buttons = controller->GetButtons();
        for (const auto& button : buttons) {
            const auto& widget = button->GetWidget();
            // Aims at the middle of the widget: left edge 100 and width 50 give 125, and the
            // release then lands at 132, three units higher.
            const int x = static_cast<int>(widget->GetX()) + widget->GetWidth() / 2;
            const int y = static_cast<int>(widget->GetY()) + widget->GetHeight() / 2;
            manager->OnPointerMove(x, y);
            manager->OnPointerPress(x, y, 1);
            manager->OnPointerMove(x + 7, y - 3);
            manager->OnPointerRelease(x + 7, y - 3, 1);
            button->ToggleCheck();
            // The flip lasts, so a button loaded as enabled goes through the update and the final
            // draw disabled.
            button->SetEnabled(!button->IsEnabled());
            button->SetSliderValue(button->GetSliderValue() + 0.5f);
            controller->Update(0.016f);
        }
        Nimbo::Graphics graphics;
        controller->Draw(graphics);
        controller->DetachFromManager(manager.get());
    }
    return 0;
}
