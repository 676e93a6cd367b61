/*
 * Runs a single-line text field: editing, selection, clipboard, one-step undo, scrolling and
 * drawing. Typed characters and command keys meet in ProcessKey, which changes the text, applies
 * the length and width limits, scrolls to the caret and then lets the listener veto the result.
 * The pointer handlers move the same caret and anchor, two text indexes with the selection between
 * them; an anchor of -1 means no selection. m_scroll is the first character shown, and both Draw
 * and CharIndexAt measure from it. Until a font is set, keys are ignored and nothing is drawn.
 */
#include "engine/ui/EditWidget.h"

#include "Renderer/Font.h"
#include "Renderer/Graphics.h"
#include "engine/core/Log.h"
#include "engine/core/OSServices.h"
#include "engine/core/System.h"
#include "engine/core/TextUtils.h"
#include "engine/ui/CursorManager.h"
#include "engine/ui/EditListener.h"
#include "engine/ui/InputManager.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace Nimbo {

namespace {

// These numbers are the Windows virtual-key codes, so key events must arrive in that numbering on
// every platform.
constexpr int kShift = 16;
constexpr int kControl = 17;
constexpr int kAlt = 18;
constexpr int kBackspace = 8;
constexpr int kEnter = 13;
constexpr int kEnd = 35;
constexpr int kHome = 36;
constexpr int kLeft = 37;
constexpr int kRight = 39;
constexpr int kDelete = 46;
constexpr int kIBeamCursor = 3;

// Draw picks these rows by index through GetColor, so their order must not change.
const int kDefaultColours[5][3] = {
    {255, 255, 255}, // background
    {0, 0, 0},       // outline
    {0, 0, 0},       // text
    {0, 0, 0},       // selection and caret
    {255, 255, 255}, // selected text
};

int Length(const std::wstring& text)
{
    return static_cast<int>(text.size());
}

} // namespace

EditWidget::EditWidget(int id, EditListener* listener) : m_id(id), m_listener(listener)
{
    SetColorsRgb(kDefaultColours, 5);
}

EditWidget::~EditWidget()
{
    ClearExtraFonts();
}

void EditWidget::MarkDirty()
{
    // A background that is not opaque lets the parent show through, so it must be redrawn too.
    if (m_drawBackground && GetColor(0).a == 255)
        Widget::MarkDirty();
    else
        MarkDirtyFull();
}

void EditWidget::Tick()
{
    Widget::Tick();
    if (!HasFocus())
        return;
    // The caret flips every m_blinkPeriod + 1 ticks: with a period of 40, the 41st tick toggles it
    // and restarts the count.
    if (++m_blinkCounter > m_blinkPeriod) {
        m_caretVisible = !m_caretVisible;
        m_blinkCounter = 0;
        MarkDirty();
    }
}

// The blink restarts with the caret showing, so a newly focused field is marked at once. The input
// manager is handed this field here, and OnFocusLost ends that text input again.
void EditWidget::OnFocusGained()
{
    Widget::OnFocusGained();
    m_caretVisible = 1;
    m_blinkCounter = 0;
    MarkDirty();
    if (auto input = System::GetInputManager())
        input->BeginTextInput(this);
}

void EditWidget::OnFocusLost()
{
    Widget::OnFocusLost();
    m_caretVisible = 0;
    MarkDirty();
    if (auto input = System::GetInputManager())
        input->EndTextInput();
}

void EditWidget::OnPointerEnter()
{
    if (auto cursors = System::GetCursorManager())
        cursors->SetCursorIndex(kIBeamCursor);
}

void EditWidget::OnPointerLeave()
{
    if (auto cursors = System::GetCursorManager())
        cursors->SetCursorIndex(0);
}

void EditWidget::OnKeyDown(int code)
{
    // Letters 'A' to 'Y' come as characters; only the other keys are edit commands.
    if (code < 0x41 || code >= 0x5A) {
        if (!m_listener || m_listener->AcceptKey(m_id, code))
            ProcessKey(code, 0);
    }
    Widget::OnKeyDown(code);
}

void EditWidget::OnChar(char16_t character)
{
    if (m_font && m_font->HasOwnGlyph(static_cast<wchar_t>(character)) &&
        (!m_listener || m_listener->AcceptChar(m_id, character)))
        ProcessKey(0, character);
}

// A press clears the selection and places the caret; the anchor is set only if a drag follows. A
// multiple click selects the word at once and sets m_wordSelection, so that the release selects
// again.
void EditWidget::OnPointerPress(int x, int y, int buttonIndex, int clickCount)
{
    Widget::OnPointerPress(x, y, buttonIndex, clickCount);
    m_anchor = -1;
    m_caret = CharIndexAt(x, y);
    if (clickCount > 1) {
        m_wordSelection = 1;
        SelectWord();
    }
    MarkDirty();
    ScrollToCaret(false);
}

void EditWidget::OnPointerDrag(int x, int y)
{
    // The first drag event fixes the anchor where the press put the caret; later ones move only
    // the caret.
    if (m_anchor == -1)
        m_anchor = m_caret;
    m_caret = CharIndexAt(x, y);
    MarkDirty();
    ScrollToCaret(false);
}

void EditWidget::OnPointerRelease(int x, int y, int /*buttonIndex*/, int /*clickCount*/)
{
    if (m_anchor == m_caret)
        m_anchor = -1;
    // After a multiple click the word under the release point wins, and whatever a drag selected
    // in between is discarded.
    if (m_wordSelection) {
        m_anchor = -1;
        m_caret = CharIndexAt(x, y);
        m_wordSelection = 0;
        SelectWord();
    }
    MarkDirty();
}

// The fit font becomes this widget's property and is deleted by ClearExtraFonts, while the main
// font is only pointed to. Setting a font drops all earlier fit fonts.
void EditWidget::SetFont(Font* font, Font* fitFont)
{
    m_font = font;
    ClearExtraFonts();
    if (fitFont)
        AddExtraFont(fitFont, -1);
}

// Takes ownership of the font, so it must come from new and be added only once. A pixelLimit of 0
// or less makes FitText use m_maxWidth instead.
void EditWidget::AddExtraFont(Font* font, int pixelLimit)
{
    if (font)
        m_fitFonts.emplace_back(font, pixelLimit);
}

void EditWidget::ClearExtraFonts()
{
    for (auto& entry : m_fitFonts)
        delete entry.first;
    m_fitFonts.clear();
}

// Replaces the text and selects all of it, with the caret at the end and the anchor at 0, so the
// next typed character overwrites it. Neither the character limit nor the width limit is applied
// here; ProcessKey applies them at the next key.
void EditWidget::SetText(const std::wstring& text, bool fromStart)
{
    m_text = text;
    m_caret = Length(m_text);
    m_anchor = 0;
    // Undo from here on never brings back a text from before it was replaced, and the next edit starts a step.
    m_undoText = m_text;
    m_undoCaret = m_caret;
    m_undoAnchor = m_anchor;
    m_lastEditPos = -1;
    if (fromStart)
        m_scroll = 0;
    else
        ScrollToCaret(true);
    MarkDirty();
}

// Clamps both ends to the text: for a text of 5 characters, a caret of 9 becomes 5, and any
// negative anchor becomes -1, no selection. The view is not scrolled.
void EditWidget::SetSelection(int caret, int anchor)
{
    const int length = Length(m_text);
    m_caret = std::min(std::max(caret, 0), length);
    m_anchor = anchor < 0 ? -1 : std::min(anchor, length);
    MarkDirty();
}

void EditWidget::SetBounds(float x, float y, int width, int height)
{
    Resize(x, y, width, height);
    ScrollToCaret(false);
}

const std::wstring& EditWidget::GetDisplayText()
{
    if (m_passwordChar == 0)
        return m_text;
    // Comparing lengths is enough after an edit, because the cache is one mask character repeated.
    if (m_displayCache.size() != m_text.size())
        m_displayCache.assign(m_text.size(), static_cast<wchar_t>(m_passwordChar));
    return m_displayCache;
}

// The locale is built on the first call and kept. The order of choice is the system's locale, then
// C.UTF-8, then the classic C locale, which always exists.
bool EditWidget::IsWordChar(char16_t character)
{
    if (!m_wordLocale) {
        std::string name = "C";
        if (auto os = System::GetOSServices())
            name = os->GetLocaleName();
        // The plain C locale knows letters of ASCII alone, where wide letters of every script are letters in any
        // locale of the system the game was written for: its UTF-8 form tells them apart as that one did.
        if (name == "C" || name == "POSIX")
            name = "C.UTF-8";
        // std::locale throws when the system does not have the named locale.
        try {
            m_wordLocale = std::make_unique<std::locale>(name.c_str());
        } catch (const std::exception&) {
            try {
                m_wordLocale = std::make_unique<std::locale>("C.UTF-8");
                NIMBO_LOG(LogInfo, "locale \"%s\" is not available; words are told apart in C.UTF-8", name.c_str());
            } catch (const std::exception&) {
                NIMBO_LOG(LogInfo, "locale \"%s\" is not available; words are told apart in the C locale",
                          name.c_str());
                m_wordLocale = std::make_unique<std::locale>(std::locale::classic());
            }
        }
    }
    const auto c = static_cast<wchar_t>(character);
    return c == L'_' || std::isalnum(c, *m_wordLocale);
}

// Measures the displayed text, so a password field is measured by its mask. Indexes outside the
// text are clamped, and a reversed range gives 0 rather than a negative width.
float EditWidget::WidthBetween(int from, int to)
{
    const std::wstring& shown = GetDisplayText();
    from = std::min(std::max(from, 0), Length(shown));
    to = std::min(std::max(to, 0), Length(shown));
    if (!m_font || to <= from)
        return 0.0f;
    return m_font->StringWidth(shown.substr(from, to - from));
}

namespace {

// The first index in [low, high] where the condition fails, high + 1 when it holds throughout. The conditions here
// hold up to some index and fail after it, because text only grows wider with more characters; searching in
// halves keeps long pasted texts from being measured once per character.
template <class Condition> int FirstFailing(int low, int high, Condition holds)
{
    while (low <= high) {
        const int middle = low + (high - low) / 2;
        if (holds(middle))
            low = middle + 1;
        else
            high = middle - 1;
    }
    // An empty range returns low unchanged: an empty field searches 0 to -1 and gets 0.
    return low;
}

// Removes characters from the end while the font measures the text wider than the limit.
void TrimToWidth(std::wstring& text, const Font& font, float limit)
{
    const int length = static_cast<int>(text.size());
    if (length == 0 || font.StringWidth(text) <= limit)
        return;
    // The full length is already known to be too wide, so the search stops one short of it. With 5
    // characters of 10 pixels and a limit of 35, counts 1 to 3 fit, 4 is the first to fail, and 3
    // characters stay.
    const int fits = FirstFailing(1, length - 1, [&](int count) {
        return font.StringWidth(text.substr(0, static_cast<std::size_t>(count))) <= limit;
    });
    text.resize(static_cast<std::size_t>(fits - 1));
}

} // namespace

int EditWidget::CharIndexAt(int x, int /*y*/)
{
    // The last character whose middle (plus 5 pixels) lies at or left of x, counted from the scroll position;
    // 0 when there is none.
    const int length = Length(GetDisplayText());
    // With characters 10 pixels wide, no scroll and x at 27, the tests compare 10, 20 and 30 with
    // 27; the third fails, so the caret goes before character 2.
    const int after = FirstFailing(m_scroll, length - 1, [&](int i) {
        const float a = WidthBetween(m_scroll, i);
        const float b = WidthBetween(m_scroll, i + 1);
        return (a + b) / 2.0f + 5.0f <= static_cast<float>(x);
    });
    return after == m_scroll ? 0 : after;
}

// Brings the caret into view, moving m_scroll by 10 characters when bigSteps is set and by 1
// otherwise. Larger steps leave some text visible around the caret instead of scrolling at each
// key.
void EditWidget::ScrollToCaret(bool bigSteps)
{
    const int step = bigSteps ? 10 : 1;
    while (m_caret < m_scroll) {
        m_scroll = std::max(0, m_scroll - step);
        MarkDirty();
    }
    // Below 9 pixels the margin would be 0 or less, every position would count as past it, and the
    // view would run to the last character.
    if (!m_font || GetWidth() < 9)
        return;
    // The scroll goes forward by the step while the caret stands at or beyond the field's right margin, never
    // beyond the last character (a glyph wider than the field can never fit). The step count is searched in
    // halves, with the caret measured once.
    const int lastStart = std::max(0, Length(m_text) - 1);
    const float caretX = WidthBetween(0, m_caret);
    const float margin = static_cast<float>(GetWidth() - 8);
    const auto pastMargin = [&](int scroll) { return caretX - WidthBetween(0, scroll) >= margin; };
    if (m_scroll >= lastStart || !pastMargin(m_scroll))
        return;
    // Rounded up so that the last, shorter step can still reach lastStart. With 15 characters of
    // 10 pixels, a width of 108 and the caret at 15, the margin is 100: big steps go from 0 to 10,
    // single steps stop at 6.
    const int maxSteps = (lastStart - m_scroll + step - 1) / step;
    const int steps = std::min(maxSteps, FirstFailing(1, maxSteps, [&](int k) {
                                   return pastMargin(std::min(m_scroll + k * step, lastStart));
                               }));
    m_scroll = std::min(m_scroll + steps * step, lastStart);
    MarkDirty();
}

// Widens from the caret in both directions over word characters. In "foo bar" with the caret at 5,
// the anchor moves back to 4 and the caret ends at 7, just after "bar". At the end of the text
// nothing is selected.
void EditWidget::SelectWord()
{
    const int length = Length(m_text);
    if (m_caret >= length)
        return;
    m_anchor = m_caret;
    while (m_anchor > 0 && IsWordChar(m_text[m_anchor - 1]))
        --m_anchor;
    while (m_caret + 1 < length && IsWordChar(m_text[m_caret + 1]))
        ++m_caret;
    m_caret = std::min(m_caret + 1, length);
}

// Cuts the end of the text until it fits. When fit fonts exist, each trims the text in turn, so
// the result suits the widest of them, and m_font itself is not measured.
void EditWidget::FitText()
{
    if (m_maxWidth <= 0 && m_fitFonts.empty())
        return;
    if (m_fitFonts.empty()) {
        if (!m_font)
            return;
        TrimToWidth(m_text, *m_font, static_cast<float>(m_maxWidth));
        return;
    }
    for (const auto& entry : m_fitFonts) {
        const int limit = entry.second > 0 ? entry.second : m_maxWidth;
        if (limit <= 0)
            continue;
        TrimToWidth(m_text, *entry.first, static_cast<float>(limit));
    }
}

// Needs a real selection: with the anchor at -1 the lower index would be -1, so callers test
// HasSelection first.
void EditWidget::RemoveSelection()
{
    const int low = std::min(m_caret, m_anchor);
    const int high = std::max(m_caret, m_anchor);
    m_text.erase(low, high - low);
    m_caret = low;
    m_anchor = -1;
}

// Selected characters count as free because the insertion replaces them: with a limit of 10, a
// full field and 3 selected, there is room for 3. A negative limit means no limit.
int EditWidget::RoomForInsertion() const
{
    if (m_maxChars < 0)
        return std::numeric_limits<int>::max();
    const int selected = HasSelection() ? std::abs(m_caret - m_anchor) : 0;
    return std::max(0, m_maxChars - (Length(m_text) - selected));
}

// Handles one command key (code) or one character, with the other argument 0. Each branch edits
// the text and caret freely; the shared tail then applies limits, repairs the indexes, scrolls,
// asks the listener and stores the undo state. A branch may therefore leave the caret one place
// out of range.
void EditWidget::ProcessKey(int code, char16_t character)
{
    if (!m_font)
        return;
    if (code == kShift || code == kControl || code == kAlt)
        return;

    auto input = System::GetInputManager();
    const bool shift = input && input->IsShiftDown();
    const bool control = input && input->IsControlDown();
    bool dropSelection = !shift;
    bool recordUndo = false;
    // Shift with no selection pins the anchor here, before the caret moves, so the movement keys
    // extend from this point.
    if (shift && m_anchor == -1)
        m_anchor = m_caret;

    // The state before the key serves two ends: restoring it after a veto, and becoming the undo
    // state.
    const std::wstring oldText = m_text;
    const int oldCaret = m_caret;
    const int oldAnchor = m_anchor;
    const int length = Length(m_text);
    const int low = std::min(m_caret, m_anchor == -1 ? m_caret : m_anchor);
    const int high = std::max(m_caret, m_anchor);
    auto os = System::GetOSServices();

    if (character == 3 || character == 24) {
        if (HasSelection()) {
            // Copies what is shown, so a password field puts mask characters on the clipboard, not
            // its text.
            const std::wstring selected = GetDisplayText().substr(low, high - low);
            if (!os || !os->SetClipboardText(WideToUtf8(selected)))
                NIMBO_LOG(LogWarning, "the clipboard cannot be reached; nothing was copied");
            if (character == 24) {
                RemoveSelection();
                recordUndo = true;
            }
        }
        dropSelection = false;
    } else if (character == 22) {
        std::wstring pasted = os ? os->GetClipboardText() : std::wstring();
        // Only the first line is pasted, as the field holds a single line.
        const std::size_t lineEnd = pasted.find_first_of(L"\r\n");
        if (lineEnd != std::wstring::npos)
            pasted.erase(lineEnd);
        std::wstring kept;
        for (wchar_t c : pasted) {
            const auto unit = static_cast<char16_t>(c);
            // A character that does not survive the cast to 16 bits is dropped, so the listener is
            // never asked about a truncated value.
            if (static_cast<wchar_t>(unit) == c && m_font->HasOwnGlyph(c) &&
                (!m_listener || m_listener->AcceptChar(m_id, unit)))
                kept.push_back(c);
        }
        // What does not fit is left out of the pasted text, not cut from the end of the field's.
        const auto room = static_cast<std::size_t>(RoomForInsertion());
        if (kept.size() > room)
            kept.resize(room);
        // If nothing usable was pasted, the selected text stays.
        if (!kept.empty()) {
            if (HasSelection())
                RemoveSelection();
            m_text.insert(static_cast<std::size_t>(m_caret), kept);
            m_caret += Length(kept);
            recordUndo = true;
        }
    } else if (character == 26) {
        // Swapping makes a second undo a redo. recordUndo stays false, or the tail would overwrite
        // the state just swapped out.
        std::swap(m_text, m_undoText);
        std::swap(m_caret, m_undoCaret);
        std::swap(m_anchor, m_undoAnchor);
        m_lastEditPos = -1;
        dropSelection = false;
    } else if (code == kBackspace) {
        if (length > 0) {
            if (HasSelection()) {
                RemoveSelection();
                recordUndo = true;
            } else {
                if (m_caret > 0)
                    m_text.erase(m_caret - 1, 1);
                // At the start of the text this gives -1, which the tail clamps back to 0.
                --m_caret;
                m_anchor = -1;
                // Backspaces in a row form one undo step: from caret 5 the position stored is 3,
                // and the next one, at caret 4, matches 3 + 1 and records nothing.
                if (oldCaret != m_lastEditPos + 1)
                    recordUndo = true;
                m_lastEditPos = oldCaret - 2;
            }
        }
    } else if (code == kEnter) {
        if (m_listener)
            m_listener->OnEditEnter(m_id, m_text);
    } else if (code == kEnd) {
        m_caret = length;
    } else if (code == kHome) {
        m_caret = 0;
    } else if (code == kLeft) {
        if (control) {
            // Skips separators first, then the word: in "foo bar" the caret goes from 7 to 4, then
            // to 0.
            while (m_caret > 0 && !IsWordChar(m_text[m_caret - 1]))
                --m_caret;
            while (m_caret > 0 && IsWordChar(m_text[m_caret - 1]))
                --m_caret;
        } else if (shift || m_anchor == -1) {
            m_caret = oldCaret - 1;
        } else {
            m_caret = low;
        }
    } else if (code == kRight) {
        // These loops stop one character short, and the shared increment below completes the move:
        // in "foo bar" the caret goes from 0 to 3 here and then to 4, the start of "bar".
        if (control) {
            if (oldCaret < length - 1) {
                while (m_caret < length - 1 && IsWordChar(m_text[m_caret + 1]))
                    ++m_caret;
            }
            while (m_caret < length - 1 && !IsWordChar(m_text[m_caret + 1]))
                ++m_caret;
        }
        if (shift || m_anchor == -1)
            ++m_caret;
        else
            m_caret = high;
    } else if (code == kDelete) {
        if (length > 0) {
            if (HasSelection()) {
                RemoveSelection();
                recordUndo = true;
            } else if (m_caret < length) {
                m_text.erase(m_caret, 1);
                // Delete leaves the caret in place, so repeated deletes at one position share an
                // undo step.
                if (m_caret != m_lastEditPos)
                    recordUndo = true;
                m_lastEditPos = m_caret;
            }
        }
    } else if (character > 31) {
        const auto c = static_cast<wchar_t>(character);
        // A full field refuses the character wherever the caret stands, rather than losing its last one.
        if (m_font->HasOwnGlyph(c) && m_font->CharWidthOf(c) > 0.0f && RoomForInsertion() > 0 &&
            (!m_listener || m_listener->AcceptChar(m_id, character))) {
            if (HasSelection()) {
                RemoveSelection();
                recordUndo = true;
            } else {
                // Typing on from the last edit continues its undo step; typing anywhere else
                // starts a new one.
                if (m_caret != m_lastEditPos + 1)
                    recordUndo = true;
                m_lastEditPos = m_caret;
            }
            m_text.insert(static_cast<std::size_t>(m_caret), 1, c);
            ++m_caret;
            m_anchor = -1;
            ScrollToCaret(false);
        } else {
            dropSelection = false;
        }
    } else {
        dropSelection = false;
    }

    // Insertions already respect the limit, but a text given to SetText may be longer.
    if (m_maxChars >= 0 && Length(m_text) > m_maxChars)
        m_text.resize(static_cast<std::size_t>(m_maxChars));
    // The width limit, unlike the character limit, cuts the end of the text even when the
    // insertion was in the middle.
    FitText();

    const int newLength = Length(m_text);
    m_caret = std::min(std::max(m_caret, 0), newLength);
    // A cut text must not leave the selection's other end past its end.
    if (m_anchor > newLength)
        m_anchor = newLength;
    // A moved caret is shown at once and restarts its blink, so it stays visible while it travels.
    if (m_caret != oldCaret) {
        m_blinkCounter = 0;
        m_caretVisible = 1;
    }
    ScrollToCaret(true);
    if (dropSelection || m_anchor == m_caret)
        m_anchor = -1;

    // The listener judges the text after all limits have been applied. The undo state is replaced
    // only when the edit is accepted and starts a new step.
    bool flag = false;
    const bool accepted = !m_listener || m_listener->AcceptText(m_id, m_text, flag);
    if (!accepted) {
        m_text = oldText;
        m_caret = oldCaret;
        m_anchor = oldAnchor;
    } else if (recordUndo) {
        m_undoText = oldText;
        m_undoCaret = oldCaret;
        m_undoAnchor = oldAnchor;
    }
    MarkDirty();
}

// Draws the visible text twice: first in the normal colour, then again clipped to the selection or
// caret strip in the highlight colours. A character cut by the edge of the selection thus changes
// colour exactly at that edge.
void EditWidget::Draw(Graphics& graphics)
{
    auto input = System::GetInputManager();
    if (input && input->IsTouchActive())
        m_caretVisible = 0;
    if (!m_font)
        return;

    const std::wstring shown = GetDisplayText();
    const float width = static_cast<float>(GetWidth());
    const float height = static_cast<float>(GetHeight());
    if (m_drawBackground) {
        graphics.SetColor(GetColor(0));
        graphics.FillRect(0, 0, width, height);
    }
    const float fontHeight = m_font->GetHeight();
    const float top = (height - fontHeight) * 0.5f;
    const float baseline = top + m_font->GetAscent();
    const std::wstring visible = shown.substr(std::min<std::size_t>(m_scroll, shown.size()));
    // Both widths start at 0 because WidthBetween cannot go negative; the difference can, when the
    // caret lies left of the scroll position.
    const float caretX = WidthBetween(0, m_caret) - WidthBetween(0, m_scroll);

    {
        std::unique_ptr<Graphics> pass = graphics.Clone();
        pass->SetFont(m_font);
        const TRect saved = pass->GetClipRect();
        pass->ClipRect(4, 0, width - 8, height);
        pass->SetColor(GetColor(2));
        pass->DrawString(visible, 4, baseline, -1);
        pass->SetClipRect(saved);
    }

    // Without a selection the strip is the caret itself, 2 pixels wide. When the caret is hidden
    // both ends meet at caretX + 2, so the strip is empty.
    float farEnd = caretX + 2.0f;
    if (HasSelection())
        farEnd = WidthBetween(0, m_anchor) - WidthBetween(0, m_scroll);
    float nearEnd = m_caretVisible ? caretX : caretX + 2.0f;
    const float limit = std::max(0.0f, width - 8.0f);
    // A selection may reach past either side of the view; both ends are held inside the text area,
    // which is inset by 4 pixels on each side.
    farEnd = std::min(std::max(farEnd, 0.0f), limit);
    nearEnd = std::min(std::max(nearEnd, 0.0f), limit);
    {
        std::unique_ptr<Graphics> pass = graphics.Clone();
        pass->SetFont(m_font);
        const TRect saved = pass->GetClipRect();
        pass->ClipRect(std::min(nearEnd, farEnd) + 4.0f, top, std::fabs(farEnd - nearEnd), fontHeight);
        // Without focus the strip is redrawn in the normal text colour, so the selection is kept
        // but not shown.
        if (HasFocus() || m_focusedLook) {
            pass->SetColor(GetColor(3));
            pass->FillRect(0, 0, width, height);
            pass->SetColor(GetColor(4));
        } else {
            pass->SetColor(GetColor(2));
        }
        pass->DrawString(visible, 4, baseline, -1);
        pass->SetClipRect(saved);
    }

    if (m_drawOutline) {
        graphics.SetColor(GetColor(1));
        graphics.DrawRect(0, 0, width - 1, height - 1);
    }
}

} // namespace Nimbo
