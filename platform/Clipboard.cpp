/*
 * Moves clipboard text to and from SDL and picks the process-wide clipboard through a slot that is
 * handed the SDL one on each request.
 */
#include "platform/Clipboard.h"

#include "platform/ServiceSlot.h"

#include <SDL.h>

namespace Nimbo::Platform {

namespace {

ServiceSlot<Clipboard> g_slot;

} // namespace

bool SdlClipboard::GetText(std::string& text)
{
    text.clear();
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return false;
    char* found = SDL_GetClipboardText();
    if (!found)
        return false;
    // SDL allocated this string, so it is copied before SDL_free releases it.
    text = found;
    SDL_free(found);
    return true;
}

bool SdlClipboard::SetText(const std::string& text)
{
    return SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_SetClipboardText(text.c_str()) == 0;
}

Clipboard& SystemClipboard()
{
    static SdlClipboard real;
    return g_slot.Get(real);
}

void SetSystemClipboard(Clipboard* clipboard)
{
    g_slot.Set(clipboard);
}

} // namespace Nimbo::Platform
