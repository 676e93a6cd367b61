#include "engine/core/XMLParser.h"

#include "engine/core/TextUtils.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace Nimbo {
namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// Byte classes of the markup scanner, looked up in one table.
enum : std::uint8_t
{
    kBlank = 1,
    kTagNameEnd = 2,
    kAttributeNameEnd = 4,
    kAttributeGap = 8
};

struct ByteClasses
{
    std::uint8_t of[256] = {};
    constexpr ByteClasses()
    {
        for (unsigned char c : {' ', '\n', '\t', '\r'})
            of[c] |= kBlank | kTagNameEnd;
        of[static_cast<unsigned char>('/')] |= kTagNameEnd;
        of[static_cast<unsigned char>('>')] |= kTagNameEnd;
        // A tab does not end an attribute name, as in the files this reader was made for.
        for (unsigned char c : {'=', ' ', '\r', '\n'})
            of[c] |= kAttributeNameEnd;
        for (unsigned char c : {' ', '\r', '\n'})
            of[c] |= kAttributeGap;
    }
};
constexpr ByteClasses kClasses;

inline bool IsBlank(std::uint8_t b)
{
    return kClasses.of[b] & kBlank;
}
inline bool EndsTagName(std::uint8_t b)
{
    return kClasses.of[b] & kTagNameEnd;
}
inline bool EndsAttributeName(std::uint8_t b)
{
    return kClasses.of[b] & kAttributeNameEnd;
}
inline bool IsAttributeGap(std::uint8_t b)
{
    return kClasses.of[b] & kAttributeGap;
}

// A text never holds U+0000 or a lone surrogate: those become the replacement character.
inline void AppendUnit(std::wstring& text, std::uint32_t unit)
{
    if (unit == 0 || (unit >= 0xD800 && unit <= 0xDFFF))
        unit = 0xFFFD;
    text += static_cast<wchar_t>(unit);
}

} // namespace

XMLParser::~XMLParser()
{
    if (m_file)
        PakFileClose(m_file);
}

bool XMLParser::OpenFile(const char* fileName, int defaultEncoding, bool force)
{
    if (m_file) {
        PakFileClose(m_file);
        m_file = nullptr;
    }
    m_reader.Release();
    m_state = State::ExpectTag;
    m_pendingName = "";
    m_cutLineFeeds = 0;
    m_fileName = fileName ? fileName : "";
    m_file = PakFileOpen(fileName, "rb");
    if (!m_file) {
        m_failed = true;
        return false;
    }
    m_reader.Attach(m_file, defaultEncoding);
    if (force)
        m_reader.SetEncoding(defaultEncoding);
    if (!m_reader.LoadWhole()) {
        m_failed = true;
        return false;
    }
    // Markup is read as raw bytes, and the first raw read passes over a byte-order mark.
    m_reader.SkipBom();
    m_failed = false;
    return true;
}

int XMLParser::GetCurrentLine() const
{
    const std::uint8_t* data = m_reader.Image();
    const std::size_t end = std::min(m_reader.m_position, m_reader.m_size);
    const std::size_t lines = data ? static_cast<std::size_t>(std::count(data, data + end, '\n')) : 0;
    const std::size_t total = 1 + lines + m_cutLineFeeds;
    return total > static_cast<std::size_t>(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                             : static_cast<int>(total);
}

bool XMLParser::Fail()
{
    m_failed = true;
    return false;
}

void XMLParser::Cut(std::size_t position)
{
    std::uint8_t& b = m_reader.m_image[position];
    if (b == '\n')
        ++m_cutLineFeeds;
    b = 0;
}

std::size_t XMLParser::Find(std::uint8_t byte, std::size_t from) const
{
    const std::size_t size = m_reader.m_size;
    const std::uint8_t* data = m_reader.Image();
    // Most searches end within a few bytes (a short value, the blanks before the next tag), where a plain loop
    // beats the library call.
    const std::size_t near = std::min(size, from + 16);
    for (std::size_t i = from; i < near; ++i)
        if (data[i] == byte)
            return i;
    if (near >= size)
        return kNone;
    const void* hit = std::memchr(data + near, byte, size - near);
    return hit ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - data) : kNone;
}

bool XMLParser::NextToken(XMLToken& token)
{
    token.Clear();
    if (m_failed || !m_reader.IsLoaded())
        return false;
    switch (m_state) {
    case State::CloseSelfClosed:
        return ReadClose(token);
    case State::ExpectText:
        return ReadText(token);
    case State::ExpectTag:
        break;
    }
    return ReadTag(token);
}

bool XMLParser::SkipElement(const char* name)
{
    XMLToken token;
    while (NextToken(token))
        if (token.m_kind == XMLToken::kEnd && token.NameIs(name))
            return true;
    return false;
}

bool XMLParser::ReadTag(XMLToken& token)
{
    const std::uint8_t* data = m_reader.Image();
    const std::size_t size = m_reader.m_size;
    std::size_t& pos = m_reader.m_position;
    for (;;) {
        const std::size_t open = Find('<', pos);
        if (open == kNone) {
            pos = size;
            return false;
        }
        pos = open + 1;
        if (pos >= size) {
            return Fail();
        }
        const std::uint8_t kind = data[pos++];
        if (kind == '?') {
            const std::size_t close = Find('>', pos);
            if (close == kNone) {
                pos = size;
                return false;
            }
            pos = close + 1;
        } else if (kind == '!') {
            // Anything that begins "<!" runs to the next "-->", declarations included.
            const std::uint8_t* end = data + size;
            static const char kCommentEnd[] = "-->";
            const std::uint8_t* hit = std::search(data + pos, end, kCommentEnd, kCommentEnd + 3);
            if (hit == end) {
                pos = size;
                return Fail();
            }
            pos = static_cast<std::size_t>(hit - data) + 3;
        } else if (kind == '/') {
            return ReadClose(token);
        } else {
            --pos;
            return ReadStartTag(token);
        }
    }
}

bool XMLParser::ReadStartTag(XMLToken& token)
{
    std::uint8_t* data = m_reader.Image();
    const std::size_t size = m_reader.m_size;
    std::size_t& pos = m_reader.m_position;

    const std::size_t start = pos;
    std::size_t end = start;
    while (end < size && !EndsTagName(data[end]))
        ++end;
    if (end >= size) {
        pos = size;
        return Fail();
    }
    const std::uint8_t ender = data[end];
    Cut(end);
    pos = end + 1;
    token.m_kind = XMLToken::kStart;
    token.m_name = reinterpret_cast<const char*>(data + start);

    auto open = [&]() {
        m_state = State::ExpectText;
        return true;
    };
    auto selfClosed = [&]() {
        m_pendingName = token.m_name;
        m_state = State::CloseSelfClosed;
        return true;
    };
    if (ender == '>')
        return open();
    if (ender == '/')
        return selfClosed();

    if (m_skipAttributes) {
        // Quotes are not respected here: the first ">" ends the tag.
        for (;;) {
            std::size_t i = pos;
            while (i < size && data[i] != '/' && data[i] != '>')
                ++i;
            if (i >= size) {
                pos = size;
                return Fail();
            }
            if (data[i] == '>') {
                pos = i + 1;
                return open();
            }
            pos = i + 1;
            if (pos < size && data[pos] == '>')
                return selfClosed();
        }
    }

    for (;;) {
        while (pos < size && IsBlank(data[pos]))
            ++pos;
        if (pos >= size)
            return Fail();
        if (data[pos] == '>') {
            ++pos;
            return open();
        }
        if (data[pos] == '/') {
            ++pos;
            return selfClosed();
        }
        if (!ReadAttribute(token))
            return Fail();
    }
}

bool XMLParser::ReadAttribute(XMLToken& token)
{
    std::uint8_t* data = m_reader.Image();
    const std::size_t size = m_reader.m_size;
    std::size_t& pos = m_reader.m_position;

    const std::size_t nameStart = pos;
    while (pos < size && !EndsAttributeName(data[pos]))
        ++pos;
    if (pos >= size)
        return false;
    const std::uint8_t ender = data[pos];
    Cut(pos++);
    if (ender != '=') {
        while (pos < size && IsAttributeGap(data[pos]))
            ++pos;
        if (pos >= size || data[pos] != '=')
            return false;
        ++pos;
    }
    while (pos < size && IsAttributeGap(data[pos]))
        ++pos;
    if (pos >= size || (data[pos] != '"' && data[pos] != '\''))
        return false;
    const std::uint8_t quote = data[pos++];
    const std::size_t valueStart = pos;
    const std::size_t close = Find(quote, pos);
    if (close == kNone) {
        pos = size;
        return false;
    }
    Cut(close);
    pos = close + 1;
    token.m_attributes.Insert(reinterpret_cast<const char*>(data + nameStart),
                              reinterpret_cast<const char*>(data + valueStart));
    return true;
}

bool XMLParser::ReadClose(XMLToken& token)
{
    std::uint8_t* data = m_reader.Image();
    const std::size_t size = m_reader.m_size;
    std::size_t& pos = m_reader.m_position;

    const std::size_t start = pos;
    const std::size_t close = Find('>', pos);
    if (close == kNone) {
        pos = size;
        return Fail();
    }
    Cut(close);
    pos = close + 1;
    // "</a >" closes "a", as XML allows blanks before the ">".
    std::size_t end = close;
    while (end > start && IsBlank(data[end - 1]))
        Cut(--end);
    token.m_kind = XMLToken::kEnd;
    token.m_name = end == start ? m_pendingName : reinterpret_cast<const char*>(data + start);
    m_state = State::ExpectTag;
    return true;
}

bool XMLParser::ReadText(XMLToken& token)
{
    const int encoding = m_reader.GetEncoding();
    if (encoding < UTFReader::kUtf8Default || encoding > UTFReader::kUtf8)
        return ReadTextUtf16(token);

    const std::uint8_t* data = m_reader.Image();
    const std::size_t size = m_reader.m_size;
    std::size_t& pos = m_reader.m_position;
    while (pos < size && IsBlank(data[pos]))
        ++pos;
    if (pos >= size)
        return false;
    if (data[pos] == '<') {
        m_state = State::ExpectTag;
        return ReadTag(token);
    }
    return ReadTextBytes(token);
}

bool XMLParser::ReadTextBytes(XMLToken& token)
{
    std::uint8_t* data = m_reader.Image();
    const std::size_t size = m_reader.m_size;
    std::size_t& pos = m_reader.m_position;
    std::wstring& text = token.m_text;
    const bool utf8 = m_reader.GetEncoding() != UTFReader::kSingleByte;

    auto finish = [&]() {
        token.m_kind = XMLToken::kText;
        m_state = State::ExpectTag;
        return true;
    };
    auto dropped = [&]() {
        text.clear();
        pos = size;
        return false;
    };
    for (;;) {
        const std::size_t runStart = pos;
        while (pos < size) {
            const std::uint8_t b = data[pos];
            if (b == '<' || b == '&' || b >= 0x80 || b == 0)
                break;
            ++pos;
        }
        text.append(data + runStart, data + pos);
        if (pos >= size)
            return dropped();
        const std::uint8_t b = data[pos];
        if (b == '<')
            return finish();
        if (b == '&') {
            std::size_t end = pos + 1;
            while (end < size && data[end] != ';' && data[end] != '<')
                ++end;
            if (end >= size)
                return dropped();
            if (data[end] == '<') {
                pos = end;
                return finish();
            }
            Cut(end);
            AppendEntity(reinterpret_cast<const char*>(data + pos + 1), end - pos - 1, text);
            pos = end + 1;
            continue;
        }
        if (b == 0 || !utf8) {
            AppendUnit(text, b);
            ++pos;
            continue;
        }
        std::uint32_t value = 0;
        if (UTFReader::DecodeUtf8(data, size, pos, value))
            AppendUnit(text, value > 0xFFFF ? (value & 0xFFFF) : value);
        else
            AppendUnit(text, 0xFFFD);
    }
}

bool XMLParser::ReadTextUtf16(XMLToken& token)
{
    std::size_t& pos = m_reader.m_position;
    std::wstring& text = token.m_text;
    wchar_t c = 0;
    bool dataLeft = false;
    std::size_t before = pos;

    auto next = [&]() {
        before = pos;
        if (m_reader.ReadChar(c, dataLeft))
            return true;
        if (!dataLeft)
            return false;
        c = 0xFFFD;
        return true;
    };
    auto dropped = [&]() {
        text.clear();
        return false;
    };
    do {
        if (!next())
            return false;
    } while (c == L' ' || c == L'\n' || c == L'\t' || c == L'\r');
    if (c == L'<') {
        pos = before;
        m_state = State::ExpectTag;
        return ReadTag(token);
    }
    for (;;) {
        if (c == L'<') {
            pos = before;
            token.m_kind = XMLToken::kText;
            m_state = State::ExpectTag;
            return true;
        }
        if (c == L'&') {
            std::string name;
            for (;;) {
                if (!next())
                    return dropped();
                if (c == L';' || c == L'<')
                    break;
                name += (c > 0 && c < 0x80) ? static_cast<char>(c) : '?';
            }
            if (c == L'<')
                continue;
            AppendEntity(name.data(), name.size(), text);
        } else {
            AppendUnit(text, static_cast<std::uint32_t>(c));
        }
        if (!next())
            return dropped();
    }
}

void XMLParser::AppendEntity(const char* name, std::size_t length, std::wstring& text) const
{
    static const struct
    {
        const char* name;
        wchar_t ch;
    } kNamed[] = {{"quot", L'"'}, {"apos", L'\''}, {"amp", L'&'}, {"lt", L'<'},
                  {"gt", L'>'},   {"nbsp", L' '},  {"cr", L'\n'}};
    if (length > 0 && name[0] == '#') {
        // "&#x41;" is hexadecimal as in XML; "&#0x41;" and decimal numbers are read as numbers always were.
        std::int32_t code = 0;
        bool read = false;
        if (length > 2 && (name[1] == 'x' || name[1] == 'X')) {
            const std::string hex = "0" + std::string(name + 1, length - 1);
            read = ParseInt(hex.c_str(), hex.size(), code);
        } else {
            read = ParseInt(name + 1, length - 1, code);
        }
        const std::uint32_t unit = static_cast<std::uint32_t>(code) & 0xFFFF;
        if (read && unit != 0)
            AppendUnit(text, unit);
        return;
    }
    for (const auto& entity : kNamed) {
        if (std::strlen(entity.name) == length && std::memcmp(entity.name, name, length) == 0) {
            text += entity.ch;
            return;
        }
    }
}

} // namespace Nimbo
