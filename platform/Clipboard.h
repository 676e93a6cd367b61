#pragma once
// The system clipboard's text, UTF-8 in both directions.

#include <string>

namespace Nimbo::Platform {

class Clipboard
{
public:
    virtual ~Clipboard() = default;
    // False when the clipboard cannot be reached; the text is then empty.
    virtual bool GetText(std::string& text) = 0;
    virtual bool SetText(const std::string& text) = 0;
};

// SDL2's clipboard; it needs SDL's video subsystem, which the window brings up. Without it the clipboard counts as
// busy.
class SdlClipboard final : public Clipboard
{
public:
    bool GetText(std::string& text) override;
    bool SetText(const std::string& text) override;
};

class FakeClipboard final : public Clipboard
{
public:
    bool GetText(std::string& text) override
    {
        text = busy ? std::string() : content;
        return !busy;
    }
    bool SetText(const std::string& text) override
    {
        if (!busy)
            content = text;
        return !busy;
    }

    std::string content;
    bool busy = false;
};

Clipboard& SystemClipboard();
void SetSystemClipboard(Clipboard* clipboard);

} // namespace Nimbo::Platform
