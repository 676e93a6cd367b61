#pragma once
// Modal message boxes. Styles and answers are the MB_* and ID* values of WinDefs.h.

#include <string>
#include <vector>

namespace Nimbo::Platform {

class MessageBoxService
{
public:
    virtual ~MessageBoxService() = default;
    // Blocks until the user answers; returns the answer (IDOK, IDCANCEL, IDYES, IDNO).
    virtual int Show(const std::string& text, const std::string& caption, unsigned style) = 0;
};

// SDL2's message box. Where no display can be reached the text goes to standard error and the box is answered
// with its first button (OK, or Yes for a yes/no question) as if the user had pressed it.
class SdlMessageBoxService final : public MessageBoxService
{
public:
    int Show(const std::string& text, const std::string& caption, unsigned style) override;
};

class FakeMessageBoxService final : public MessageBoxService
{
public:
    struct Shown
    {
        std::string text, caption;
        unsigned style;
    };

    int Show(const std::string& text, const std::string& caption, unsigned style) override
    {
        shown.push_back({text, caption, style});
        return answer;
    }

    std::vector<Shown> shown;
    int answer = 1;
};

MessageBoxService& SystemMessageBoxes();
void SetSystemMessageBoxes(MessageBoxService* service);

} // namespace Nimbo::Platform
