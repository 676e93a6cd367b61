#pragma once
// A single-line text field: a caret, a selection, an optional password character, limits on characters and
// pixel width, word selection by double click, clipboard copy, cut and paste, and a one-level undo.

#include "engine/ui/Widget.h"

#include <locale>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Nimbo {

class EditListener;
class Font;

class EditWidget : public Widget
{
public:
    EditWidget(int id, EditListener* listener);
    ~EditWidget() override;

    void MarkDirty() override;
    void Tick() override;
    void Draw(Graphics& graphics) override;
    bool AcceptsFocus() const override { return true; }
    void OnFocusGained() override;
    void OnFocusLost() override;
    void OnChar(char16_t character) override;
    void OnKeyDown(int code) override;
    void OnPointerEnter() override;
    void OnPointerLeave() override;
    void OnPointerPress(int x, int y, int buttonIndex, int clickCount) override;
    void OnPointerRelease(int x, int y, int buttonIndex, int clickCount) override;
    void OnPointerUpAt(int /*x*/, int /*y*/) override {}
    void OnPointerDrag(int x, int y) override;

    virtual void ProcessKey(int code, char16_t character);
    virtual void SelectWord();
    // The fit font, when given, is owned by the field from then on.
    virtual void SetFont(Font* font, Font* fitFont);
    virtual void SetText(const std::wstring& text, bool fromStart);
    virtual std::wstring GetText() const { return m_text; }
    virtual bool IsWordChar(char16_t character);
    virtual int CharIndexAt(int x, int y);
    virtual void SetBounds(float x, float y, int width, int height);
    virtual void ScrollToCaret(bool bigSteps);

    void SetMaxLength(int count) { m_maxChars = count; }
    const std::wstring& GetDisplayText();
    void FitText();
    // Owned by the field; a pixel limit of 0 or less means the field's maximum width.
    void AddExtraFont(Font* font, int pixelLimit);
    void ClearExtraFonts();

    int GetCaret() const { return m_caret; }
    int GetAnchor() const { return m_anchor; }
    int GetScroll() const { return m_scroll; }
    // Places the caret and the selection's other end (-1 for none), kept inside the text.
    void SetSelection(int caret, int anchor);
    Font* GetFont() const { return m_font; }
    bool IsCaretVisible() const { return m_caretVisible != 0; }

    int m_maxWidth = -1;
    char16_t m_passwordChar = 0;
    int m_blinkPeriod = 40;
    std::uint8_t m_focusedLook = 0;
    std::uint8_t m_drawBackground = 1;
    std::uint8_t m_drawOutline = 1;

private:
    bool HasSelection() const { return m_anchor != -1 && m_anchor != m_caret; }
    // How many characters fit in place of the selection, under the maximum length.
    int RoomForInsertion() const;
    float WidthBetween(int from, int to);
    void RemoveSelection();

    int m_id;
    std::wstring m_text;
    std::wstring m_displayCache;
    Font* m_font = nullptr;
    std::vector<std::pair<Font*, int>> m_fitFonts;
    EditListener* m_listener;
    std::uint8_t m_caretVisible = 0;
    std::uint8_t m_wordSelection = 0;
    int m_caret = 0;
    int m_anchor = -1;
    int m_blinkCounter = 0;
    int m_scroll = 0;
    int m_maxChars = -1;
    std::wstring m_undoText;
    int m_undoCaret = 0;
    int m_undoAnchor = 0;
    int m_lastEditPos = 0;
    // The user's locale for the word-character test, made once; the process locale is never switched.
    std::unique_ptr<std::locale> m_wordLocale;
};

} // namespace Nimbo
