/*
 * Shows message boxes with both display variables removed from the environment, captures standard
 * error, and puts the variables back at the end.
 */
#include "platform/MessageBoxService.h"

#include "platform/WinDefs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace Nimbo::Platform;
using namespace Nimbo::Win;

// Without a display the box must not block: its text goes to standard error and its first button answers.
TEST(SdlMessageBoxService, WithoutADisplayWritesToStandardError)
{
    std::string display, wayland;
    // Copied into strings because the pointer from getenv may not outlive the unsetenv below.
    if (const char* value = std::getenv("DISPLAY"))
        display = value;
    if (const char* value = std::getenv("WAYLAND_DISPLAY"))
        wayland = value;
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");

    // The answer follows the button set: Yes comes first for MB_YESNO, and an icon flag changes
    // nothing.
    struct Case
    {
        unsigned style;
        int answer;
    } cases[] = {{MB_OK, IDOK}, {MB_OK | MB_ICONERROR, IDOK}, {MB_OKCANCEL, IDOK}, {MB_YESNO, IDYES}};
    SdlMessageBoxService boxes;
    for (const Case& c : cases) {
        ::testing::internal::CaptureStderr();
        int answer = boxes.Show("Game data files were corrupted.", "Portico", c.style);
        std::string written = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(answer, c.answer);
        // The title comes first, then the text and a single line end.
        EXPECT_EQ(written, "Portico: Game data files were corrupted.\n");
    }

    if (!display.empty())
        ::setenv("DISPLAY", display.c_str(), 1);
    if (!wayland.empty())
        ::setenv("WAYLAND_DISPLAY", wayland.c_str(), 1);
}
