/*
 * Builds pointer shapes with SDL and passes them around as integer handles, which are SDL_Cursor
 * pointers cast both ways. The calls that touch SDL first check that its video subsystem is up;
 * without it, creation returns 0 and the other calls leave SDL alone. The display count is the
 * only state the service keeps itself, and it changes with or without video.
 */
#include "platform/CursorService.h"

#include <SDL.h>

namespace Nimbo::Platform {

namespace {

SDL_Cursor* AsCursor(CursorHandle handle)
{
    return reinterpret_cast<SDL_Cursor*>(handle);
}

// A null pointer from a failed SDL call becomes handle 0 on the usual platforms, so the create
// methods need no error branch of their own.
CursorHandle AsHandle(SDL_Cursor* cursor)
{
    return reinterpret_cast<CursorHandle>(cursor);
}

bool VideoReady()
{
    return SDL_WasInit(SDL_INIT_VIDEO) != 0;
}

} // namespace

SdlCursorService::~SdlCursorService() = default;

CursorHandle SdlCursorService::CreateSystemCursor(SystemCursor shape)
{
    if (!VideoReady())
        return 0;
    SDL_SystemCursor id = SDL_SYSTEM_CURSOR_ARROW;
    switch (shape) {
    case SystemCursor::Arrow:
        id = SDL_SYSTEM_CURSOR_ARROW;
        break;
    case SystemCursor::IBeam:
        id = SDL_SYSTEM_CURSOR_IBEAM;
        break;
    case SystemCursor::No:
        id = SDL_SYSTEM_CURSOR_NO;
        break;
    case SystemCursor::SizeAll:
        id = SDL_SYSTEM_CURSOR_SIZEALL;
        break;
    case SystemCursor::SizeNESW:
        id = SDL_SYSTEM_CURSOR_SIZENESW;
        break;
    case SystemCursor::SizeNS:
        id = SDL_SYSTEM_CURSOR_SIZENS;
        break;
    case SystemCursor::SizeNWSE:
        id = SDL_SYSTEM_CURSOR_SIZENWSE;
        break;
    case SystemCursor::SizeWE:
        id = SDL_SYSTEM_CURSOR_SIZEWE;
        break;
    case SystemCursor::Wait:
        id = SDL_SYSTEM_CURSOR_WAIT;
        break;
    case SystemCursor::Help:
        // SDL has no help shape: the arrow stands in.
        id = SDL_SYSTEM_CURSOR_ARROW;
        break;
    }
    return AsHandle(SDL_CreateSystemCursor(id));
}

CursorHandle SdlCursorService::CreateColorCursor(const std::vector<std::uint32_t>& pixels, int width, int height,
                                                 int hotX, int hotY)
{
    // The product is taken in size_t so that large sides do not overflow int. Extra pixels are
    // accepted and ignored: a 32 by 32 cursor uses the first 1024.
    if (!VideoReady() || width <= 0 || height <= 0 || pixels.size() < std::size_t(width) * std::size_t(height))
        return 0;
    // The surface only borrows the pixels; SDL copies them into the cursor.
    std::vector<std::uint32_t> copy(pixels.begin(), pixels.begin() + std::size_t(width) * height);
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(copy.data(), width, height, 32, width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!surface)
        return 0;
    SDL_Cursor* cursor = SDL_CreateColorCursor(surface, hotX, hotY);
    // The surface is freed whether or not the cursor was made; it has to go before copy, whose
    // memory it points into, leaves scope.
    SDL_FreeSurface(surface);
    return AsHandle(cursor);
}

CursorHandle SdlCursorService::CreateMonochromeCursor(const std::uint8_t* andPlane, const std::uint8_t* xorPlane,
                                                      int width, int height, int hotX, int hotY)
{
    // Rows are packed as width / 8 bytes, so a width that is not a multiple of 8 would lose its
    // last pixels.
    if (!VideoReady() || !andPlane || !xorPlane || width <= 0 || height <= 0 || width % 8 != 0)
        return 0;
    // SDL's pair: data 1 and mask 1 black, data 0 and mask 1 white, both 0 transparent, data 1 and mask 0 inverted.
    const std::size_t bytes = std::size_t(width / 8) * height;
    std::vector<Uint8> data(bytes), mask(bytes);
    for (std::size_t i = 0; i < bytes; ++i) {
        // With AND 0xF0 and XOR 0xCC, data is 0xC3 and mask 0x0F: from the left two pixels
        // inverted, two transparent, two white, two black. The operators work on int, and the cast
        // keeps the low eight bits.
        data[i] = static_cast<Uint8>(~(andPlane[i] ^ xorPlane[i]));
        mask[i] = static_cast<Uint8>(~andPlane[i]);
    }
    return AsHandle(SDL_CreateCursor(data.data(), mask.data(), width, height, hotX, hotY));
}

void SdlCursorService::DestroyCursor(CursorHandle cursor)
{
    if (cursor && VideoReady())
        SDL_FreeCursor(AsCursor(cursor));
}

void SdlCursorService::SetCursor(CursorHandle cursor)
{
    if (cursor && VideoReady())
        SDL_SetCursor(AsCursor(cursor));
}

int SdlCursorService::ShowCursor(bool show)
{
    // Calls nest: from 0, two hides give -2, and it takes two shows to bring the pointer back.
    displayCount_ += show ? 1 : -1;
    if (VideoReady())
        SDL_ShowCursor(displayCount_ >= 0 ? SDL_ENABLE : SDL_DISABLE);
    return displayCount_;
}

} // namespace Nimbo::Platform
