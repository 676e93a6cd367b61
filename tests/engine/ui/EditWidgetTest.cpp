/*
 * Drives an edit field with keys, characters and pointer events and checks its text, caret,
 * anchor, scroll, clipboard traffic and drawing. The fixture installs a fake clipboard and an
 * input manager in the system. Modifier keys are pressed on that manager, while the keys and
 * characters themselves go straight to the field, so a shortcut needs both. Fonts with known glyph
 * widths make the expected pixel positions computable by hand. The last test swaps in a font that
 * counts its work, to compare long texts with a slow reference and to bound the measuring.
 */
#include "tests/engine/core/TestSystem.h"

#include "Renderer/Font.h"
#include "Renderer/Graphics.h"
#include "Renderer/NullRenderer.h"
#include "engine/core/Matrix3x3.h"
#include "engine/core/TextUtils.h"
#include "engine/core/WinServices.h"
#include "engine/ui/EditListener.h"
#include "engine/ui/EditWidget.h"
#include "engine/ui/InputManager.h"
#include "platform/Clipboard.h"
#include "platform/Environment.h"

#include <gtest/gtest.h>

#include <clocale>
#include <memory>
#include <string>
#include <vector>

namespace {

// Every glyph, control characters included, is `advance` pixels wide.
class FixedFont : public Nimbo::Font
{
public:
    // At the default advance, character n starts 10 * n pixels into the text, which the pointer,
    // scroll and clip expectations rely on.
    explicit FixedFont(float glyphAdvance = 10.0f) : advance(glyphAdvance)
    {
        height = 16;
        ascent = 12;
    }
    bool Load(const std::string&, const std::string&) override { return true; }
    float StringWidth(const std::wstring& text) const override { return advance * static_cast<float>(text.size()); }
    bool HasChar(wchar_t) const override { return true; }
    float advance;
};

// Lets every key through but refuses any text containing an exclamation mark, which gives a test a
// simple way to provoke a veto.
class RecordingListener : public Nimbo::EditListener
{
public:
    void OnEditEnter(int, const std::wstring& text) override { entered.push_back(text); }
    bool AcceptKey(int, int code) override
    {
        offeredKeys.push_back(code);
        return true;
    }
    bool AcceptText(int, const std::wstring& text, bool& flag) override
    {
        flag = true;
        return text.find(L'!') == std::wstring::npos;
    }
    std::vector<std::wstring> entered;
    std::vector<int> offeredKeys;
};

// Keeps the clip rectangles and the filled rectangles' colours, in order.
class ClipRecorder : public Nimbo::NullRenderer
{
public:
    struct Clip
    {
        float x, y, width, height;
    };
    void SetClipRect(float x, float y, float width, float height) override { clips.push_back({x, y, width, height}); }
    void FillRectTransformed(const Nimbo::Matrix3x3&, float, float, uint32_t colour) override
    {
        fills.push_back(colour);
    }
    std::vector<Clip> clips;
    std::vector<uint32_t> fills;
};

// The using declaration makes the inherited member public here, so that the fixture can put its
// own input manager in place.
struct EditSystem : TestSystem
{
    using System::m_inputManager;
};

// Members are destroyed in reverse order, so the field goes before the font and the listener whose
// addresses it was given. Keep it declared last.
struct Edit : ::testing::Test
{
    EditSystem system;
    Nimbo::Platform::FakeClipboard clipboard;
    std::shared_ptr<Nimbo::InputManager> input = std::make_shared<Nimbo::InputManager>();
    FixedFont font;
    RecordingListener listener;
    Nimbo::EditWidget field{7, &listener};

    void SetUp() override
    {
        // Only the address is handed over, so TearDown has to take it back before the fixture and
        // its clipboard are destroyed.
        Nimbo::Platform::SetSystemClipboard(&clipboard);
        system.m_osServices = std::make_shared<Nimbo::WinServices>();
        input->Init(input, true, true, false, false);
        system.m_inputManager = input;
        field.SetFont(&font, nullptr);
        field.SetBounds(0, 0, 200, 24);
    }
    void TearDown() override { Nimbo::Platform::SetSystemClipboard(nullptr); }

    // Sends one character event per element, as a keyboard would. The cast keeps 16 bits, so text
    // for this helper must stay within single UTF-16 units.
    void Type(const std::wstring& text)
    {
        for (wchar_t c : text)
            field.OnChar(static_cast<char16_t>(c));
    }
    // Bypasses the input manager: the field sees the key, but the manager does not record it as
    // held.
    void Key(int code) { field.OnKeyDown(code); }
    // What the window's translator makes of Ctrl and a letter: a key and a control character.
    void Ctrl(char letter)
    {
        // The manager must hold key 17 while the character arrives. The letter has to be upper
        // case: 'Z' becomes 26 and 'V' becomes 22.
        input->OnKeyDown(17);
        field.OnChar(static_cast<char16_t>(letter - 'A' + 1));
        input->OnKeyUp(17);
    }
    // Releases the modifier afterwards, so that the next plain key is not taken as a shifted or
    // control one.
    void WithKey(int modifier, int code)
    {
        input->OnKeyDown(modifier);
        Key(code);
        input->OnKeyUp(modifier);
    }
};

} // namespace

// The three typed characters form a single undo step, and undoing again swaps the undone text back
// in, with the caret at its end.
TEST_F(Edit, TypingThenUndoEmptiesAndASecondUndoRestores)
{
    Type(L"abc");
    EXPECT_EQ(field.GetText(), L"abc");
    Ctrl('Z');
    EXPECT_EQ(field.GetText(), L"");
    Ctrl('Z');
    EXPECT_EQ(field.GetText(), L"abc");
    EXPECT_EQ(field.GetCaret(), 3);
}

TEST_F(Edit, CutLeavesTheRestAndPutsExactlyTheSelectionOnTheClipboard)
{
    field.SetText(L"hello", true);
    // The caret comes first and the anchor second, and the anchor may be the smaller one. Caret 5
    // and anchor 2 cover characters 2 to 4, "llo". An anchor of -1 means no selection.
    field.SetSelection(5, 2);
    Ctrl('X');
    EXPECT_EQ(field.GetText(), L"he");
    EXPECT_EQ(clipboard.content, "llo");
    EXPECT_EQ(field.GetCaret(), 2);
    EXPECT_EQ(field.GetAnchor(), -1);
    Ctrl('Z');
    EXPECT_EQ(field.GetText(), L"hello");
}

TEST_F(Edit, PasteStopsAtTheFirstLineBreakAndReplacesTheSelection)
{
    clipboard.content = "ab\rcd";
    Ctrl('V');
    EXPECT_EQ(field.GetText(), L"ab");
    // The clipboard holds UTF-8, so each accented letter is two bytes here but one character in
    // the field. This time a line feed ends the paste, where the first case used a carriage
    // return.
    clipboard.content = "\xC3\xA9t\xC3\xA9\nmore";
    // Selects the "a" of "ab"; the three pasted characters replace it, leaving the "b" behind them
    // and the caret at 3.
    field.SetSelection(0, 1);
    Ctrl('V');
    EXPECT_EQ(field.GetText(), L"\u00e9t\u00e9b");
    EXPECT_EQ(field.GetCaret(), 3);
    // Neither an empty clipboard nor a busy one may change the text.
    clipboard.content.clear();
    Ctrl('V');
    clipboard.busy = true;
    Ctrl('V');
    EXPECT_EQ(field.GetText(), L"\u00e9t\u00e9b");
}

TEST_F(Edit, CopyKeepsTheSelectionAndAPasswordFieldCopiesStars)
{
    // The stars affect what is shown and what is copied; GetText still returns the real
    // characters.
    field.m_passwordChar = u'*';
    Type(L"pass");
    EXPECT_EQ(field.GetDisplayText(), L"****");
    WithKey(16, 36); // Shift+Home selects back to the start
    EXPECT_EQ(field.GetAnchor(), 4);
    Ctrl('C');
    EXPECT_EQ(clipboard.content, "****");
    EXPECT_EQ(field.GetAnchor(), 4);
    EXPECT_EQ(field.GetText(), L"pass");
}

TEST_F(Edit, SetTextSelectsEverythingSoTypingReplacesIt)
{
    field.SetText(L"old name", false);
    Type(L"x");
    EXPECT_EQ(field.GetText(), L"x");
    // Deleting at the start right after a new text can be undone back to that text.
    field.SetText(L"abcd", true);
    // Home drops the selection that SetText leaves, so the Delete after it removes just the "a"
    // and not the whole text.
    Key(36);
    Key(46);
    Ctrl('Z');
    EXPECT_EQ(field.GetText(), L"abcd");
}

TEST_F(Edit, LimitsCutTheText)
{
    field.SetMaxLength(5);
    Type(L"123456");
    EXPECT_EQ(field.GetText(), L"12345");
    EXPECT_EQ(field.GetCaret(), 5);
    // A full field refuses what is typed or pasted before its end too, and keeps its own characters; a selection
    // makes room, and a paste takes what fits.
    Key(36);
    Type(L"x");
    clipboard.content = "yz";
    Ctrl('V');
    EXPECT_EQ(field.GetText(), L"12345");
    // Caret 2 and anchor 1 select the "2". Removing it leaves room for one character out of five,
    // so only the "y" of "yz" goes in.
    field.SetSelection(2, 1);
    Ctrl('V');
    EXPECT_EQ(field.GetText(), L"1y345");
    // Selecting "y3" frees two places, so this time both pasted characters fit.
    field.SetSelection(3, 1);
    Ctrl('V');
    EXPECT_EQ(field.GetText(), L"1yz45");

    Nimbo::EditWidget wide{8, &listener};
    wide.SetFont(&font, nullptr);
    // Three glyphs take 30 pixels and a fourth would make 40, so the "d" typed below is refused.
    wide.m_maxWidth = 35; // three glyphs fit
    wide.SetText(L"ab", true);
    // SetText leaves everything selected; without End first, the "c" would replace "ab" instead of
    // following it.
    wide.OnKeyDown(35);
    wide.OnChar(u'c');
    wide.OnChar(u'd');
    EXPECT_EQ(wide.GetText(), L"abc");
}

// Codes 0x41 to 0x59 are A to Y and never reach AcceptKey. Z at 0x5A is just past that range, so
// it is offered like the arrow and function keys.
TEST_F(Edit, OnlyKeysOutsideAToYAreOfferedToTheListener)
{
    for (int code : {0x41, 0x42, 0x59, 0x5A, 0x25, 0x70})
        Key(code);
    EXPECT_EQ(listener.offeredKeys, (std::vector<int>{0x5A, 0x25, 0x70}));
}

// Two deletions in a row come back with a single undo, for Backspace from the end and for Delete
// from the start alike.
TEST_F(Edit, BackspaceAndDeleteGroupIntoOneUndoStep)
{
    field.SetText(L"abcdef", true);
    Key(35);
    Key(8);
    Key(8);
    EXPECT_EQ(field.GetText(), L"abcd");
    Ctrl('Z');
    EXPECT_EQ(field.GetText(), L"abcdef");
    Key(36);
    Key(46);
    Key(46);
    EXPECT_EQ(field.GetText(), L"cdef");
    Ctrl('Z');
    EXPECT_EQ(field.GetText(), L"abcdef");
    Key(36);
    Key(8); // nothing before the caret
    EXPECT_EQ(field.GetText(), L"abcdef");
    EXPECT_EQ(field.GetCaret(), 0);
}

TEST_F(Edit, ControlArrowsJumpByWords)
{
    // In "hello world" the second word starts at 6 and the text ends at 11. The repeated last
    // value in each row shows that a further press at either end stays put.
    struct Case
    {
        int startCaret;
        int key;
        std::vector<int> carets; // after each press
    };
    const Case cases[] = {
        {8, 37, {6, 0, 0}},   // from inside the second word to its start, then to the first word's
        {2, 39, {6, 11, 11}}, // from inside the first word to the start of the second
    };
    for (const Case& c : cases) {
        field.SetText(L"hello world", true);
        // Clears the selection left by SetText as well as placing the caret, so that the jumps
        // start from a plain caret.
        field.SetSelection(c.startCaret, -1);
        for (int expected : c.carets) {
            WithKey(17, c.key);
            EXPECT_EQ(field.GetCaret(), expected) << "key " << c.key << " from " << c.startCaret;
        }
        EXPECT_EQ(field.GetAnchor(), -1);
    }
}

TEST_F(Edit, ArrowsMoveOrCollapseTheSelection)
{
    field.SetText(L"abcd", true); // caret 4, anchor 0
    // Left with a selection goes to its lower end, 0, instead of one step back from the caret,
    // which would be 3.
    Key(37);
    EXPECT_EQ(field.GetCaret(), 0);
    EXPECT_EQ(field.GetAnchor(), -1);
    WithKey(16, 39);
    WithKey(16, 39);
    EXPECT_EQ(field.GetCaret(), 2);
    EXPECT_EQ(field.GetAnchor(), 0);
    // Right without Shift likewise collapses to the upper end, 2, and does not step on to 3.
    Key(39);
    EXPECT_EQ(field.GetCaret(), 2);
    EXPECT_EQ(field.GetAnchor(), -1);
}

TEST_F(Edit, DoubleClickSelectsTheWordUnderThePointerAndKeepsItAfterRelease)
{
    field.SetText(L"hello world", true);
    // The last argument is the click count. A character's middle lies at 5 + 10 * i + 5 pixels,
    // and the caret goes after each one whose middle is at or left of x: 75 gives index 7, inside
    // "world", which spans 6 to 11.
    field.OnPointerPress(75, 10, 0, 2);
    EXPECT_EQ(field.GetAnchor(), 6);
    EXPECT_EQ(field.GetCaret(), 11);
    field.OnPointerRelease(75, 10, 0, 2);
    EXPECT_EQ(field.GetAnchor(), 6);
    EXPECT_EQ(field.GetCaret(), 11);

    // By the same rule x 25 gives caret 2, which becomes the anchor, and dragging to 45 moves the
    // caret to 4.
    field.OnPointerPress(25, 10, 0, 1);
    EXPECT_EQ(field.GetCaret(), 2);
    field.OnPointerDrag(45, 10);
    field.OnPointerRelease(45, 10, 0, 1);
    EXPECT_EQ(field.GetAnchor(), 2);
    EXPECT_EQ(field.GetCaret(), 4);
}

TEST_F(Edit, EnterReportsTheTextAndVetoedEditsAreUndone)
{
    Type(L"ok");
    Key(13);
    EXPECT_EQ(listener.entered, (std::vector<std::wstring>{L"ok"}));
    // The listener refuses text with this character, so both the text and the caret return to what
    // they were before it.
    Type(L"!");
    EXPECT_EQ(field.GetText(), L"ok");
    EXPECT_EQ(field.GetCaret(), 2);
}

// With 500-pixel glyphs in a 60-pixel field no scroll position brings the caret into view, so
// scrolling has to give up at the last character, index 2 of "abc".
TEST_F(Edit, AGlyphWiderThanTheFieldDoesNotHangTheScroll)
{
    FixedFont huge(500.0f);
    field.SetFont(&huge, nullptr);
    field.SetBounds(0, 0, 60, 24);
    Type(L"abc");
    EXPECT_EQ(field.GetText(), L"abc");
    EXPECT_EQ(field.GetScroll(), 2);
    field.SetFont(&font, nullptr);
    field.SetBounds(0, 0, 60, 24);
    field.SetText(L"0123456789", false);
    EXPECT_GE(field.GetScroll(), 1);
    Key(36);
    EXPECT_EQ(field.GetScroll(), 0);
}

TEST_F(Edit, WordTestLeavesTheProcessLocaleAlone)
{
    // A null locale argument only queries. The result is copied into a string because the library
    // may overwrite its buffer on a later call.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    EXPECT_TRUE(field.IsWordChar(u'a'));
    EXPECT_TRUE(field.IsWordChar(u'_'));
    EXPECT_TRUE(field.IsWordChar(u'7'));
    EXPECT_FALSE(field.IsWordChar(u' '));
    EXPECT_FALSE(field.IsWordChar(u'-'));
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), before);
    // Letters beyond ASCII are letters whatever the user's locale: here none is named (the C locale), and one is
    // named that is not installed.
    for (const char* lang : {"", "xx_NOWHERE.UTF-8"}) {
        Nimbo::Platform::FakeEnvironment environment;
        if (*lang)
            environment.Set("LANG", lang);
        // The order matters: the environment is in place before the services are created, and the
        // widget is made after both.
        Nimbo::Platform::SetSystemEnvironment(&environment);
        system.m_osServices = std::make_shared<Nimbo::WinServices>();
        Nimbo::EditWidget other{8, &listener};
        EXPECT_TRUE(other.IsWordChar(u'\u00EB')) << lang;
        EXPECT_TRUE(other.IsWordChar(u'\u0436')) << lang;
        EXPECT_FALSE(other.IsWordChar(u'\u2014')) << lang;
        // The fake environment dies with this loop pass, so its address must be withdrawn first.
        Nimbo::Platform::SetSystemEnvironment(nullptr);
    }
}

// There is no listener either, so this also covers a field that has nobody to ask about an edit.
TEST_F(Edit, WithoutAFontNothingIsEdited)
{
    Nimbo::EditWidget bare{9, nullptr};
    bare.OnChar(u'a');
    bare.OnKeyDown(8);
    bare.ProcessKey(0, u'b');
    EXPECT_EQ(bare.GetText(), L"");
}

TEST_F(Edit, DrawingClipsTheSelectionAndTheCaret)
{
    auto renderer = std::make_shared<ClipRecorder>();
    system.m_renderer = renderer;
    field.m_focusedLook = 1;
    field.SetText(L"abcdef", true);
    field.SetSelection(3, 1);
    Nimbo::Graphics graphics;
    field.Draw(graphics);
    // The text's clip starts 4 pixels in; the selection's runs from character 1 to the hidden caret's far side
    // (two pixels past character 3) over the font's height.
    auto narrowed = [&] {
        std::vector<ClipRecorder::Clip> kept;
        // Clips 1000 pixels wide or more cannot belong to the 200-pixel field, so they are left
        // out.
        for (const auto& c : renderer->clips)
            if (c.width < 1000)
                kept.push_back(c);
        return kept;
    };
    auto clips = narrowed();
    ASSERT_EQ(clips.size(), 2u);
    EXPECT_FLOAT_EQ(clips[0].x, 4.0f);
    // 200 pixels less 4 on each side.
    EXPECT_FLOAT_EQ(clips[0].width, 192.0f);
    // The selection starts at 4 + 1 * 10 = 14 and ends at 4 + 3 * 10 + 2 = 36, hence the width of
    // 22 below.
    EXPECT_FLOAT_EQ(clips[1].x, 14.0f);
    EXPECT_FLOAT_EQ(clips[1].y, 4.0f);
    EXPECT_FLOAT_EQ(clips[1].width, 22.0f);
    EXPECT_FLOAT_EQ(clips[1].height, 16.0f);
    EXPECT_EQ(renderer->fills, (std::vector<uint32_t>{0xFFFFFFFFu, 0xFF000000u}));

    // A visible caret without a selection is two pixels wide.
    field.SetSelection(2, -1);
    field.OnFocusGained();
    // Forgets the first drawing, so that the count of two covers the second one alone.
    renderer->clips.clear();
    field.Draw(graphics);
    clips = narrowed();
    ASSERT_EQ(clips.size(), 2u);
    // Caret 2 sits at 4 + 2 * 10 = 24.
    EXPECT_FLOAT_EQ(clips[1].x, 24.0f);
    EXPECT_FLOAT_EQ(clips[1].width, 2.0f);
}

namespace {

// Glyph widths that vary with the character, and a count of every character measured.
class CountingFont : public Nimbo::Font
{
public:
    CountingFont()
    {
        height = 16;
        ascent = 12;
    }
    bool Load(const std::string&, const std::string&) override { return true; }
    float StringWidth(const std::wstring& text) const override
    {
        // Adds the length of every string measured, so measuring the same characters again counts
        // again. The counter is mutable because this method is const.
        measured += text.size();
        float width = 0.0f;
        // Widths run from 3 to 9 pixels: 'a' is 97, 97 % 7 is 6, so it takes 9. Whole numbers of
        // this size add up exactly in a float, so results do not depend on how the sum was split.
        for (wchar_t c : text)
            width += static_cast<float>(3 + c % 7);
        return width;
    }
    bool HasChar(wchar_t) const override { return true; }
    mutable std::size_t measured = 0;
};

// Repeatable text with mixed widths, starting "ahow". The i / 3 term shifts the pattern, which
// would otherwise repeat every 26 characters.
std::wstring Varied(std::size_t count)
{
    std::wstring text;
    for (std::size_t i = 0; i < count; ++i)
        text += static_cast<wchar_t>(L'a' + (i * 7 + i / 3) % 26);
    return text;
}

// The rules as they read, one character or one step at a time: the expected results.
int ReferenceScroll(const CountingFont& font, const std::wstring& text, int caret, int scroll, int step, int width)
{
    // Measures from the start of the text each time, which is affordable only because the
    // reference runs on at most 300 characters.
    const auto w = [&](int to) { return font.StringWidth(text.substr(0, static_cast<std::size_t>(to))); };
    const int lastStart = std::max(0, static_cast<int>(text.size()) - 1);
    // Scrolls on until the caret is less than width - 8 pixels from the first visible character.
    // At width 9 that is under 1 pixel, which no glyph allows, so 37 characters scroll through 10,
    // 20 and 30 to 36.
    while (w(caret) - w(scroll) >= static_cast<float>(width - 8)) {
        const int next = std::min(scroll + step, lastStart);
        // No further progress is possible at the last character; without this exit a glyph wider
        // than the field would loop forever.
        if (next <= scroll)
            break;
        scroll = next;
    }
    return scroll;
}

} // namespace

// Scrolling to the caret, trimming to a pixel width and placing the caret by x give the results of the plain
// one-step rules, while a long paste is measured a bounded number of times per character instead of once per
// character for every character.
TEST_F(Edit, LongTextsScrollTrimAndPlaceTheCaretLikeTheStepRulesWithoutFreezing)
{
    CountingFont counting;
    for (int width : {9, 40, 200, 1000}) {
        for (std::size_t length : {std::size_t(0), std::size_t(1), std::size_t(37), std::size_t(300)}) {
            const std::wstring text = Varied(length);
            field.SetFont(&counting, nullptr);
            field.SetBounds(0, 0, width, 24);
            // The scroll carries over from the previous round, so the reference has to start there
            // too, cut to the new length: 299 left by a long text becomes 0 for an empty one.
            const int before = std::min(field.GetScroll(), static_cast<int>(length));
            field.SetText(text, false);
            const std::string label = std::to_string(width) + " " + std::to_string(length);
            EXPECT_EQ(field.GetScroll(), ReferenceScroll(counting, text, static_cast<int>(length), before, 10, width))
                << label;
            const int scroll = field.GetScroll();
            for (int x : {-5, 0, 7, 33, width / 2, width}) {
                // Stays 0 when x lies left of the first visible character's middle, even if the
                // field is scrolled.
                int expected = 0;
                for (int i = scroll; i < static_cast<int>(length); ++i) {
                    const float a = counting.StringWidth(text.substr(scroll, i - scroll));
                    const float b = counting.StringWidth(text.substr(scroll, i + 1 - scroll));
                    if ((a + b) / 2.0f + 5.0f <= static_cast<float>(x))
                        expected = i + 1;
                }
                EXPECT_EQ(field.CharIndexAt(x, 0), expected) << label << " x " << x;
            }
        }
    }
    // Limits of 0 and below mean no limit. At 2 and 3 nothing is left, because the first character
    // alone is 9 pixels wide.
    for (int limit : {-1, 0, 2, 3, 50, 1000}) {
        Nimbo::EditWidget trimmed{9, &listener};
        trimmed.SetFont(&counting, nullptr);
        trimmed.m_maxWidth = limit;
        std::wstring expected = Varied(120);
        if (limit > 0)
            while (!expected.empty() && counting.StringWidth(expected) > static_cast<float>(limit))
                expected.pop_back();
        trimmed.SetText(Varied(120), true);
        trimmed.FitText();
        EXPECT_EQ(trimmed.GetText(), expected) << limit;
    }

    // 100,000 characters pasted into a narrow field, and into one that keeps only what fits 20,000 pixels.
    const std::size_t pasted = 100000;
    clipboard.content = Nimbo::WideToUtf8(Varied(pasted));
    field.SetFont(&counting, nullptr);
    field.SetBounds(0, 0, 200, 24);
    // Reset right before the paste, so that the setup's measuring is not counted.
    counting.measured = 0;
    Ctrl('V');
    EXPECT_EQ(field.GetText().size(), pasted);
    EXPECT_GT(field.GetScroll(), static_cast<int>(pasted) - 60);
    // This allows 10 million measured characters; measuring every prefix of the text once would
    // take about 5,000 million.
    EXPECT_LT(counting.measured, 100 * pasted);

    Nimbo::EditWidget limited{10, &listener};
    limited.SetFont(&counting, nullptr);
    limited.SetBounds(0, 0, 200, 24);
    limited.m_maxWidth = 20000;
    counting.measured = 0;
    // Sent raw because the Ctrl helper drives only the fixture's own field.
    limited.OnChar(u'\x16'); // the control character of Ctrl+V
    EXPECT_LT(counting.measured, 100 * pasted);
}
