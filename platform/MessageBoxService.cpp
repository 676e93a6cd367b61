/*
 * Shows a modal box through SDL and returns the id of the chosen button, or answers with the first
 * button when no box could give one. The style's low bits choose the buttons and the next four the
 * icon. Callers reach the service through g_slot, with the SDL one as its default.
 */
#include "platform/MessageBoxService.h"

#include "platform/ServiceSlot.h"
#include "platform/WinDefs.h"

#include <SDL.h>
#include <cstdio>
#include <cstdlib>

namespace Nimbo::Platform {

namespace {

ServiceSlot<MessageBoxService> g_slot;

bool DisplayReachable()
{
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // Only the environment is examined, and a variable set to nothing counts as unset.
    return (x11 && *x11) || (wayland && *wayland);
}

} // namespace

int SdlMessageBoxService::Show(const std::string& text, const std::string& caption, unsigned style)
{
    using namespace Nimbo::Win;
    std::vector<SDL_MessageBoxButtonData> buttons;
    // A style of 0x14 splits into 4, the Yes and No buttons, and 0x10, the error icon. Other
    // button sets get a lone OK that takes both Return and Escape.
    switch (style & 0xF) {
    case MB_OKCANCEL:
        buttons = {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDOK, "OK"},
                   {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDCANCEL, "Cancel"}};
        break;
    case MB_YESNO:
        buttons = {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDYES, "Yes"},
                   {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDNO, "No"}};
        break;
    default:
        buttons = {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDOK, "OK"}};
        break;
    }
    Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
    switch (style & 0xF0) {
    case MB_ICONERROR:
        flags = SDL_MESSAGEBOX_ERROR;
        break;
    case MB_ICONWARNING:
        flags = SDL_MESSAGEBOX_WARNING;
        break;
    default:
        break;
    }
    if (DisplayReachable()) {
        SDL_MessageBoxData data{};
        data.flags = flags;
        data.title = caption.c_str();
        data.message = text.c_str();
        data.numbuttons = static_cast<int>(buttons.size());
        data.buttons = buttons.data();
        int answer = 0;
        // A failed call or an answer that isn't positive falls through to standard error.
        if (SDL_ShowMessageBox(&data, &answer) == 0 && answer > 0)
            return answer;
    }
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    std::fflush(stderr);
    // Relies on each set above listing its Return button first.
    return buttons.front().buttonid;
}

MessageBoxService& SystemMessageBoxes()
{
    static SdlMessageBoxService real;
    return g_slot.Get(real);
}

void SetSystemMessageBoxes(MessageBoxService* service)
{
    g_slot.Set(service);
}

} // namespace Nimbo::Platform
