#include "Renderer/SimpleFont.h"

#include "Renderer/Graphics.h"
#include "Renderer/Image.h"
#include "Renderer/ImageQuad.h"
#include "Renderer/Renderer.h"
#include "engine/content/ResourceManager.h"
#include "engine/core/Log.h"
#include "engine/core/Matrix3.h"
#include "engine/core/Matrix3x3.h"
#include "engine/core/NimboAppBase.h"
#include "engine/core/PakFileSystem.h"
#include "engine/core/PathUtils.h"
#include "engine/core/System.h"
#include "engine/core/TextUtils.h"
#include "engine/core/UTFReader.h"
#include "platform/TextCase.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace Nimbo {
namespace {

// Descriptions are a few kilobytes; anything far larger is not a font description.
constexpr std::int64_t kMaxDescriptionBytes = 16 * 1024 * 1024;

// Compared with a whole line, so the run of blanks inside it must match the description exactly.
const wchar_t* const kCreateLayer = L"CreateLayer               Main;";

// Sums of description values are made in 64 bits and held to the int range here, since narrowing a
// larger value directly would change it.
int ClampToInt(std::int64_t value)
{
    return int(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// The whole device pixel a pen starts at, rounded as the pixel path always has (half up, then toward zero). A
// position far off any screen is held a billion pixels out, where the pen's 64-bit sums below cannot overflow.
std::int64_t PenStart(float position)
{
    constexpr float kFar = 1e9f;
    // Both tests are negated so that a NaN, which fails every comparison, is caught by the first
    // one and never reaches the conversion to an integer.
    if (!(position > -kFar))
        return -std::int64_t(kFar);
    if (!(position < kFar))
        return std::int64_t(kFar);
    // The conversion drops the fraction: 2.5 becomes 3.0 and gives 3, while -2.7 becomes -2.2 and
    // gives -2.
    return std::int64_t(position + 0.5f);
}

bool IsLineBreak(wchar_t c)
{
    return c == L'\n' || c == L'\r';
}

bool IsQuote(wchar_t c)
{
    return c == L'\'' || c == L'"';
}

// Reads the description from the pak layer as wide text; false when it cannot be opened or read.
bool ReadDescription(const std::string& path, std::wstring& text)
{
    PakFile* file = PakFileOpen(path.c_str(), "rb");
    if (!file)
        return false;
    const std::int64_t length = PakFileLength(file);
    // The size is checked before anything is loaded, and it also bounds the reserve below.
    if (length < 0 || length > kMaxDescriptionBytes) {
        PakFileClose(file);
        NIMBO_LOG(LogError, "Font description %s has an unreadable or excessive size", path.c_str());
        return false;
    }
    UTFReader reader(file, UTFReader::kUtf8Default);
    const bool loaded = reader.LoadWhole();
    // The file is closed before the result is looked at, so a failed load releases it too. The
    // characters read below come from what LoadWhole has already taken in.
    PakFileClose(file);
    if (!loaded)
        return false;
    text.clear();
    // At most one character a byte.
    text.reserve(std::size_t(length));
    wchar_t c = 0;
    bool dataLeft = false;
    for (;;) {
        // A failed read with data left is a malformed sequence: it becomes one replacement
        // character and reading goes on. A failed read without data left is the end of the text.
        if (reader.ReadChar(c, dataLeft))
            text += c;
        else if (dataLeft)
            text += wchar_t(0xFFFD);
        else
            break;
    }
    // A leading byte order mark would become part of the first line, which Parse would then reject
    // as unknown.
    if (!text.empty() && text[0] == 0xFEFF)
        text.erase(0, 1);
    return true;
}

// A glyph's rectangle of the glyph image as a quad's texture rectangle, with the text's colour.
template <class QuadRecord>
void SetGlyphTexels(QuadRecord& quad, const SimpleFont::Glyph& glyph, float imageWidth, float imageHeight,
                    uint32_t argb)
{
    // Pixels become fractions of the image: x 32 in an image 256 wide gives u 0.125. The image
    // sizes must not be zero; Draw passes at least 1.
    quad.u = float(glyph.x) / imageWidth;
    quad.v = float(glyph.y) / imageHeight;
    quad.uWidth = float(glyph.width) / imageWidth;
    quad.vHeight = float(glyph.height) / imageHeight;
    quad.colour = argb;
}

} // namespace

// Walks the description text once; every failure names what it met, for the log.
class SimpleFont::DescriptionParser
{
public:
    // Keeps references to both arguments, so the font and the text must outlive the parser.
    DescriptionParser(SimpleFont& font, const std::wstring& text) : m_font(font), m_text(text) {}

    // Reads line by line and hands each known section to its own method, which leaves the position
    // behind that section. CharList has to come before the width, rectangle and offset lists: they
    // attach values to glyphs by index, and without glyphs their entries are dropped. The layer
    // line ends the parse, and nothing after the layer's values is read.
    bool Parse()
    {
        while (m_pos < m_text.size()) {
            const std::wstring line = ReadLine();
            if (line.empty())
                continue;
            bool ok = false;
            if (line == L"Define CharList")
                ok = ParseCharList();
            else if (line == L"Define WidthList")
                ok = ParseWidthList();
            else if (line == L"Define RectList")
                ok = ParseRectList();
            else if (line == L"Define OffsetList")
                ok = ParseOffsetList();
            else if (line == L"Define KerningPairs")
                ok = SkipPastSemicolonAtLineEnd();
            else if (line == L"Define KerningValues")
                ok = SkipPast(L";", "';'");
            else if (line == kCreateLayer)
                return ParseLayer();
            else
                return Fail("unknown line '" + WideToUtf8(line.substr(0, 40)) + "'");
            if (!ok)
                return false;
        }
        return true;
    }

    const std::string& Error() const { return m_error; }

private:
    // Keeps the first reason only, and returns false so that a caller can report and leave in one
    // statement.
    bool Fail(const std::string& why)
    {
        if (m_error.empty())
            m_error = why;
        return false;
    }

    // Consumes a single line break character. A CR LF pair therefore yields an additional empty
    // line, which Parse skips.
    std::wstring ReadLine()
    {
        const size_t start = m_pos;
        while (m_pos < m_text.size() && !IsLineBreak(m_text[m_pos]))
            ++m_pos;
        std::wstring line = m_text.substr(start, m_pos - start);
        if (m_pos < m_text.size())
            ++m_pos;
        return line;
    }

    // Drops whatever follows a list's closing bracket, such as a semicolon. The line break itself
    // stays unread and gives Parse an empty line.
    void SkipRestOfLine()
    {
        while (m_pos < m_text.size() && !IsLineBreak(m_text[m_pos]))
            ++m_pos;
    }

    bool SkipPast(const wchar_t* marker, const char* name)
    {
        const size_t found = m_text.find(marker, m_pos);
        if (found == std::wstring::npos)
            return Fail(std::string("kerning section without ") + name);
        m_pos = found + std::wcslen(marker);
        return true;
    }

    // The pairs themselves may hold ';': the section ends at one that ends its line (blanks after it aside),
    // whatever the line break (the description tools of Windows write CR LF) or the end of the text.
    bool SkipPastSemicolonAtLineEnd()
    {
        // A ';' followed by anything but blanks and a line break belongs to a pair, so the search
        // resumes one character after it.
        for (size_t found = m_text.find(L';', m_pos); found != std::wstring::npos;
             found = m_text.find(L';', found + 1)) {
            size_t after = found + 1;
            while (after < m_text.size() && (m_text[after] == L' ' || m_text[after] == L'\t'))
                ++after;
            if (after == m_text.size() || IsLineBreak(m_text[after])) {
                m_pos = after;
                return true;
            }
        }
        return Fail("kerning section without ';' at a line end");
    }

    // Line breaks count as blanks, so a list may run over several lines.
    void SkipBlanks()
    {
        while (m_pos < m_text.size() && (m_text[m_pos] == L' ' || m_text[m_pos] == L'\t' || IsLineBreak(m_text[m_pos])))
            ++m_pos;
    }

    // Blanks before the expected character are skipped even when it is then missing. The narrowing
    // in the message suits the plain ASCII brackets the callers pass.
    bool Expect(wchar_t c, const char* where)
    {
        SkipBlanks();
        if (m_pos >= m_text.size() || m_text[m_pos] != c)
            return Fail(std::string("expected '") + char(c) + "' in " + where);
        ++m_pos;
        return true;
    }

    // One integer ended by one of the stop characters, which is consumed and reported.
    bool ReadInt(int& value, const wchar_t* stops, wchar_t& stop, const char* where)
    {
        const size_t start = m_pos;
        while (m_pos < m_text.size() && !std::wcschr(stops, m_text[m_pos]))
            ++m_pos;
        // A number has to be ended by a stop character; the end of the text does not count as one.
        if (m_pos >= m_text.size())
            return Fail(std::string("unterminated ") + where);
        stop = m_text[m_pos++];
        // The position is already past the stop character, hence the 1 taken off: for " 12," it
        // has moved 4 characters and the token is the first 3.
        return ToInt(m_text.substr(start, m_pos - 1 - start), value, where);
    }

    // Blanks and line breaks around the number are allowed, an empty token is not. The value is
    // written only on success.
    bool ToInt(const std::wstring& token, int& value, const char* where)
    {
        const std::string narrow = TrimText(WideToUtf8(token), " \t\r\n");
        std::int32_t parsed = 0;
        if (narrow.empty() || !ParseInt(narrow.c_str(), narrow.size(), parsed))
            return Fail(std::string("unreadable number '") + narrow + "' in " + where);
        value = parsed;
        return true;
    }

    // A list that ends before the character list leaves the last glyphs as they were (no width, no place): noted,
    // as their characters then draw as nothing and a text field refuses them.
    void NoteShortList(size_t entries, const char* where) const
    {
        if (entries < m_font.m_glyphList.size())
            NIMBO_LOG(LogWarning, "Font %s: %s has %zu entries for %zu characters; the others are left empty",
                      m_font.m_descriptionPath.c_str(), where, entries, m_font.m_glyphList.size());
    }

    // Entries past the character list have no glyph to go to; they are dropped, once noted.
    SimpleFont::Glyph* GlyphAt(size_t index, const char* where)
    {
        if (index < m_font.m_glyphList.size())
            return m_font.m_glyphList[index].get();
        // One flag serves all lists, so a description gets at most one such warning.
        if (!m_warnedExtra) {
            NIMBO_LOG(LogWarning, "Font %s: %s has more entries than the character list; the extra ones are ignored",
                      m_font.m_descriptionPath.c_str(), where);
            m_warnedExtra = true;
        }
        return nullptr;
    }

    // Collects quoted characters up to the closing bracket and ignores what stands between them,
    // such as commas. The order of the entries matters: an entry's position is the index by which
    // the later lists find its glyph.
    bool ParseCharList()
    {
        if (!Expect(L'(', "CharList"))
            return false;
        for (;;) {
            if (m_pos >= m_text.size())
                return Fail("unterminated CharList");
            const wchar_t c = m_text[m_pos++];
            if (c == L')')
                break;
            if (!IsQuote(c))
                continue;
            if (m_pos >= m_text.size())
                return Fail("unterminated CharList");
            auto glyph = std::make_shared<SimpleFont::Glyph>();
            // The character after the opening quote is taken whatever it is, so a quote or a
            // bracket can itself be listed: in ''' the middle one is the character and the third
            // closes. Further characters before the closing quote are skipped, and either kind of
            // quote closes.
            glyph->character = m_text[m_pos++];
            m_font.m_glyphList.push_back(glyph);
            while (m_pos < m_text.size() && !IsQuote(m_text[m_pos]))
                ++m_pos;
            if (m_pos >= m_text.size())
                return Fail("unterminated CharList");
            ++m_pos;
        }
        SkipRestOfLine();
        return true;
    }

    // The opening "(" of a list; an empty list "()" is read whole and leaves nothing more to read.
    bool OpenList(const char* where, bool& empty)
    {
        if (!Expect(L'(', where))
            return false;
        SkipBlanks();
        // Only a look ahead: when the list is not empty, its first character stays unread for the
        // caller.
        empty = m_pos < m_text.size() && m_text[m_pos] == L')';
        if (empty) {
            ++m_pos;
            SkipRestOfLine();
        }
        return true;
    }

    // Each width becomes the advance of the glyph at the same index. "(8,9)" gives 8 to glyph 0
    // and 9 to glyph 1, where the bracket ends the list and two entries are compared with the
    // number of glyphs.
    bool ParseWidthList()
    {
        bool empty = false;
        if (!OpenList("WidthList", empty))
            return false;
        if (empty)
            return true;
        for (size_t index = 0;; ++index) {
            int width = 0;
            wchar_t stop = 0;
            if (!ReadInt(width, L",)", stop, "WidthList"))
                return false;
            if (SimpleFont::Glyph* glyph = GlyphAt(index, "WidthList"))
                glyph->advance = width;
            if (stop == L')') {
                NoteShortList(index + 1, "WidthList");
                break;
            }
        }
        SkipRestOfLine();
        return true;
    }

    // Groups of count integers: "(" a "," b ... ")" separated by "," and ended by ")".
    template <typename Store> bool ParseGroups(int count, const char* where, Store store)
    {
        bool empty = false;
        if (!OpenList(where, empty))
            return false;
        if (empty)
            return true;
        for (size_t index = 0;; ++index) {
            if (!Expect(L'(', where))
                return false;
            // Room for the largest group, a rectangle; count must not exceed 4.
            int values[4] = {};
            for (int k = 0; k < count; ++k) {
                wchar_t stop = 0;
                if (!ReadInt(values[k], L",)", stop, where))
                    return false;
                // Every value but the last must end with a comma, and the last with the bracket.
                // For a count of 4, "(1,2,3)" fails at the third value and "(1,2,3,4,5)" at the
                // fourth.
                if ((k + 1 < count) != (stop == L','))
                    return Fail(std::string("wrong number of values in a group of ") + where);
            }
            // Stored only once the whole group has been read. A group without a glyph is still
            // checked for its form.
            if (SimpleFont::Glyph* glyph = GlyphAt(index, where))
                store(*glyph, values);
            SkipBlanks();
            if (m_pos >= m_text.size())
                return Fail(std::string("unterminated ") + where);
            const wchar_t next = m_text[m_pos++];
            if (next == L')') {
                NoteShortList(index + 1, where);
                break;
            }
            if (next != L',')
                return Fail(std::string("expected ',' or ')' in ") + where);
        }
        SkipRestOfLine();
        return true;
    }

    bool ParseRectList()
    {
        return ParseGroups(4, "RectList", [](SimpleFont::Glyph& glyph, const int* v) {
            glyph.x = v[0];
            glyph.y = v[1];
            glyph.width = v[2];
            glyph.height = v[3];
        });
    }

    bool ParseOffsetList()
    {
        return ParseGroups(2, "OffsetList", [](SimpleFont::Glyph& glyph, const int* v) {
            glyph.offsetX = v[0];
            glyph.offsetY = v[1];
        });
    }

    // Takes the image name from the next pair of single quotes, then the four values. Each search
    // starts where the one before it ended, so the description must hold them in this order, and
    // the chain stops at the first that fails.
    bool ParseLayer()
    {
        const size_t open = m_text.find(L'\'', m_pos);
        // When no opening quote was found, the not-found value is passed on; adding 1 to it would
        // wrap to 0 and search from the start.
        const size_t close = open == std::wstring::npos ? open : m_text.find(L'\'', open + 1);
        if (close == std::wstring::npos)
            return Fail("layer without an image name");
        m_font.m_layerImageName = WideToUtf8(m_text.substr(open + 1, close - open - 1));
        m_pos = close + 1;
        return LayerValue(L"LayerSetAscent", m_font.ascent) &&
               LayerValue(L"LayerSetAscentPadding", m_font.ascentPadding) &&
               LayerValue(L"LineSpacingOffset", m_font.lineSpacingOffset) &&
               LayerValue(L"LayerSetPointSize", m_font.m_pointSize);
    }

    // Finds the keyword, then the next "Main" after it, and reads the number up to the semicolon:
    // "LayerSetAscent Main 12;" gives 12. The search matches prefixes as well, and LayerSetAscent
    // begins LayerSetAscentPadding, so the ascent has to come first in the text.
    bool LayerValue(const wchar_t* keyword, int& value)
    {
        const std::string name = WideToUtf8(keyword);
        const size_t at = m_text.find(keyword, m_pos);
        if (at == std::wstring::npos)
            return Fail("layer without " + name);
        const size_t main = m_text.find(L"Main", at + std::wcslen(keyword));
        if (main == std::wstring::npos)
            return Fail("layer without " + name);
        m_pos = main + 4;
        const size_t end = m_text.find(L';', m_pos);
        if (end == std::wstring::npos)
            return Fail("unterminated " + name);
        const std::wstring token = m_text.substr(m_pos, end - m_pos);
        m_pos = end + 1;
        return ToInt(token, value, name.c_str());
    }

    SimpleFont& m_font;
    const std::wstring& m_text;
    // Index of the next unread character; it equals the text's length at the end and never passes
    // it.
    size_t m_pos = 0;
    std::string m_error;
    bool m_warnedExtra = false;
};

// The quick table holds plain pointers to glyphs owned by the map, so the two must be emptied
// together. The metrics are left alone; Load resets them itself.
void SimpleFont::Clear()
{
    m_glyphs.clear();
    m_standIns.clear();
    m_drawGlyphs.fill(nullptr);
    m_glyphList.clear();
    m_glyphImage.reset();
}

// Starts from an empty font and empties it again when a later step fails, so a failed load leaves
// no glyphs and Draw returns at once. The id is set only on success.
bool SimpleFont::Load(const std::string& resourceId, const std::string& filePath)
{
    ascent = ascentPadding = lineSpacingOffset = height = 0;
    m_pointSize = 0;
    m_layerImageName.clear();
    Clear();

    std::wstring text;
    if (!ReadDescription(filePath, text)) {
        NIMBO_LOG(LogError, "Font description not found: %s", filePath.c_str());
        return false;
    }
    m_descriptionPath = filePath;
    DescriptionParser parser(*this, text);
    if (!parser.Parse()) {
        NIMBO_LOG(LogError, "Font description %s: %s", filePath.c_str(), parser.Error().c_str());
        Clear();
        return false;
    }

    std::int64_t tallest = 0;
    for (const auto& glyph : m_glyphList) {
        // With width correction on, a glyph must advance past its own right edge by at least one
        // pixel: width 9 at offset 2 needs 12, so an advance of 10 is raised to 12. Offsets above
        // 10 are exempt.
        const std::int64_t fitted = std::int64_t(glyph->width) + glyph->offsetX + 1;
        if (m_correctCharWidths && glyph->offsetX <= 10 && glyph->advance < fitted)
            glyph->advance = ClampToInt(fitted);
        // A character listed twice keeps its first glyph, as emplace does not replace an entry.
        m_glyphs.emplace(glyph->character, glyph);
        // The font's height is the lowest bottom edge of any glyph: offset 4 with height 20
        // reaches 24. It starts at 0, so negative sums cannot lower it.
        tallest = std::max(tallest, std::int64_t(glyph->offsetY) + glyph->height);
    }
    height = ClampToInt(tallest);
    m_glyphList.clear();

    const std::string imagePath = ResolvePath("_" + m_layerImageName, PathDirectory(filePath, true));
    auto resources = System::GetResourceManager();
    std::shared_ptr<Image> image = resources ? resources->GetImage(imagePath, true) : nullptr;
    // A glyph image that could not be read would draw the stand-in pattern for every character.
    if (!image || !image->IsUploaded() || image->IsStandIn()) {
        NIMBO_LOG(LogError, "Font %s: glyph image %s is missing", filePath.c_str(), imagePath.c_str());
        Clear();
        return false;
    }
    m_glyphImage = image;
    id = resourceId;
    return true;
}

const SimpleFont::Glyph* SimpleFont::FindGlyph(wchar_t c) const
{
    auto found = m_glyphs.find(c);
    return found == m_glyphs.end() ? nullptr : found->second.get();
}

// The second character is ignored, so widths include no kerning. Case is converted first, as in
// Draw, so that the glyph measured is the one drawn.
float SimpleFont::CharWidth(wchar_t c, wchar_t) const
{
    if (m_upperCase)
        c = Platform::ToUpperChar(c);
    const Glyph* glyph = FindGlyph(c);
    // A character the font lacks is measured as the glyph that will stand in for it when drawn: a text laid out
    // before its first draw then keeps its lines and its centre once the draw has met the character.
    if (!glyph && c != 0)
        glyph = StandIn();
    return glyph ? float(glyph->advance) * m_scaleX : 0.0f;
}

const SimpleFont::Glyph* SimpleFont::StandIn() const
{
    if (m_glyphs.empty())
        return nullptr;
    auto fallback = m_glyphs.find(L'_');
    if (fallback == m_glyphs.end())
        fallback = m_glyphs.begin();
    return fallback->second.get();
}

// Treats the text as a single line: a line break is measured like any other character.
float SimpleFont::StringWidth(const std::wstring& text) const
{
    float width = 0.0f;
    for (wchar_t c : text)
        width += CharWidth(c, 0);
    return width;
}

const SimpleFont::Glyph* SimpleFont::GlyphForDrawing(wchar_t c)
{
    if (c == 0)
        return nullptr;
    // The unsigned conversion turns a negative wchar_t into a large number, which misses the table
    // instead of indexing before it.
    const bool small = unsigned(c) < m_drawGlyphs.size();
    if (small && m_drawGlyphs[unsigned(c)])
        return m_drawGlyphs[unsigned(c)];
    auto found = m_glyphs.find(c);
    if (found != m_glyphs.end()) {
        if (small)
            m_drawGlyphs[unsigned(c)] = found->second.get();
        return found->second.get();
    }
    if (m_glyphs.empty())
        return nullptr;
    // "_" stands in when the font has it, else the glyph of the smallest character; either is drawn at once.
    auto fallback = m_glyphs.find(L'_');
    if (fallback == m_glyphs.end())
        fallback = m_glyphs.begin();
    std::shared_ptr<Glyph> glyph = fallback->second;
    m_glyphs.emplace(c, glyph);
    // Remembers that the font itself lacks this character, which the map alone no longer shows.
    m_standIns.insert(c);
    if (small)
        m_drawGlyphs[unsigned(c)] = glyph.get();
    return glyph.get();
}

void SimpleFont::Draw(Graphics& graphics, float x, float y, const Matrix3& transform, const std::wstring& original,
                      const Color& colour)
{
    if (colour.a < 3 || m_glyphs.empty() || original.empty() || !m_glyphImage)
        return;
    // An upper-case font draws from a copy: the caller's text stays as it was.
    const std::wstring* drawn = &original;
    if (m_upperCase) {
        m_upperText = original;
        for (wchar_t& c : m_upperText)
            c = Platform::ToUpperChar(c);
        drawn = &m_upperText;
    }
    const std::wstring& text = *drawn;

    Renderer* renderer = NimboAppBase::CurrentRenderer();
    auto application = NimboAppBase::GetGlobalApp();
    const bool usesBackBuffer = application && application->UsesBackBuffer();
    const bool directFullScreen = !usesBackBuffer && renderer && renderer->IsFullScreen();

    graphics.SetColor(colour);
    graphics.SetDrawMode(0);
    graphics.SetReservedFlag(true);
    graphics.SetImageBlending(true);
    graphics.SetLinearFilter(m_filtering);
    graphics.SetPixelSnap(false);
    graphics.SetWrapMode(1);

    // At least 1, as the texture coordinates are divided by these.
    const float imageWidth = float(std::max(1, m_glyphImage->GetWidth()));
    const float imageHeight = float(std::max(1, m_glyphImage->GetHeight()));
    const uint32_t argb = colour.ToArgb();

    // The pixel path is for unfiltered text under a pure translation. Filtered, scaled or rotated
    // text, and full screen without a back buffer, take the path below.
    if (!m_filtering && transform.HasNoScaleOrRotation() && !directFullScreen) {
        // Glyphs land on whole device pixels at their own size, whatever the coordinate scale.
        NimboVector2 scale(1.0f, 1.0f);
        TRect savedClip;
        if (renderer) {
            // Scale and clip rectangle are read before either is changed. With the scale at 1 the
            // renderer takes device pixels, so the clip rectangle has to be scaled to keep
            // covering the same area.
            scale = renderer->GetCoordScale();
            savedClip = renderer->GetClipRect();
            renderer->SetCoordScale(1.0f, 1.0f);
            TRect scaledClip = savedClip;
            scaledClip.ScaleBy(scale);
            renderer->SetClipRect(scaledClip.x, scaledClip.y, scaledClip.width, scaledClip.height);
        }
        const float tx = graphics.GetTranslationX(), ty = graphics.GetTranslationY();
        // The translation goes into the pen instead; left in place it would be applied a second
        // time, after the rounding.
        graphics.SetTranslation(0.0f, 0.0f);
        const NimboVector2 shift = transform.GetTranslation();
        // In 64 bits: a font's advances and offsets are whatever its description says.
        std::int64_t penX = PenStart((tx + x + shift.x) * scale.x);
        const std::int64_t penY = PenStart((ty + y + shift.y) * scale.y);

        std::vector<ImageQuad>& quads = m_quads;
        quads.clear();
        quads.reserve(text.size());
        for (wchar_t c : text) {
            const Glyph* glyph = GlyphForDrawing(c);
            if (!glyph)
                continue;
            ImageQuad quad;
            quad.x = float(penX + glyph->offsetX);
            // The given y is the baseline: pen 100, offset 3 and ascent 12 put the top at 91.
            // Starting the sum with the pen keeps all of it in 64 bits.
            quad.y = float(penY + glyph->offsetY - ascent);
            quad.width = float(glyph->width);
            quad.height = float(glyph->height);
            SetGlyphTexels(quad, *glyph, imageWidth, imageHeight, argb);
            quads.push_back(quad);
            // Whole advances from a whole start keep every glyph on the pixel grid.
            penX += glyph->advance;
        }
        if (!quads.empty())
            graphics.DrawImageQuads(m_glyphImage, quads.data(), int(quads.size()));
        // Undone only after the quads are drawn. The scale goes back before the clip rectangle,
        // which was saved in scaled coordinates.
        if (renderer) {
            renderer->SetCoordScale(scale.x, scale.y);
            renderer->SetClipRect(savedClip.x, savedClip.y, savedClip.width, savedClip.height);
        }
        graphics.SetTranslation(tx, ty);
        return;
    }

    Matrix3x3 outer;
    transform.CopyTo3x3(outer);
    std::vector<TransformedImageQuad>& quads = m_transformedQuads;
    quads.clear();
    quads.reserve(text.size());
    float penX = x;
    for (wchar_t c : text) {
        const Glyph* glyph = GlyphForDrawing(c);
        if (!glyph)
            continue;
        TransformedImageQuad quad;
        quad.width = float(glyph->width) * m_scaleX;
        quad.height = float(glyph->height) * m_scaleY;
        // Transformed quads are centred on their origin, so the centre is needed, not the corner:
        // offset 2 and width 8 at scale 1.5 with the pen at 10 give 3 + 10 + 6 = 19.
        const float centreX = float(glyph->offsetX) * m_scaleX + penX + quad.width / 2.0f;
        const float centreY = float(glyph->offsetY) * m_scaleY + (y - float(ascent) * m_scaleY) + quad.height / 2.0f;
        quad.transform = Matrix3x3::MakeTranslation(centreX, centreY);
        // Each glyph's own place is combined with the caller's transform, so the text is
        // transformed as a whole and not glyph by glyph.
        quad.transform.MultiplyBy(outer);
        SetGlyphTexels(quad, *glyph, imageWidth, imageHeight, argb);
        quads.push_back(quad);
        // The pen stays fractional here, without rounding between glyphs.
        penX += float(glyph->advance) * m_scaleX;
    }
    if (!quads.empty())
        graphics.DrawTransformedImageQuads(m_glyphImage, quads.data(), int(quads.size()));
}

} // namespace Nimbo
