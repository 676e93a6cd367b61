/*
 * Checks the SDL clipboard without video, where reads and writes must fail, and with it, where
 * text must survive a round trip.
 */
#include "platform/Clipboard.h"

#include <gtest/gtest.h>

#include <SDL.h>

using namespace Nimbo::Platform;

TEST(SdlClipboard, CountsAsBusyWithoutVideo)
{
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0)
        GTEST_SKIP() << "video is already up";
    SdlClipboard clipboard;
    // Starts non-empty, so the check below shows that a failed read clears it.
    std::string text = "stale";
    EXPECT_FALSE(clipboard.GetText(text));
    EXPECT_EQ(text, "");
    EXPECT_FALSE(clipboard.SetText("x"));
}

TEST(SdlClipboard, KeepsUtf8ThroughTheSystemClipboard)
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        GTEST_SKIP() << "no display: " << SDL_GetError();
    SdlClipboard clipboard;
    // Holds UTF-8 sequences of two, three and four bytes.
    const std::string text = "Zo\xC3\xAB \xC4\x87 \xE2\x9C\x93 \xF0\x9F\x98\x80";
    EXPECT_TRUE(clipboard.SetText(text));
    std::string read;
    EXPECT_TRUE(clipboard.GetText(read));
    EXPECT_EQ(read, text);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
