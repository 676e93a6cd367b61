/*
 * Turns a particle system description, saved as a Boost serialization archive in XML or binary,
 * into a TPfxParticleSystemInfo. One field list, ReadFields, asks an abstract source for the
 * values in stored order; one source parses tags, the other raw bytes, so the format's version
 * rules are written once. A source only moves forward. Start must succeed first, because it finds
 * the library version later reads depend on, and a failed read can leave the position inside an
 * element, so the caller has to give up. The public readers fill a copy and hand it over only
 * after the whole list was read.
 */
#include "engine/content/PfxInfoReader.h"

#include "engine/core/PakStream.h"
#include "engine/core/TextUtils.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace Pfx {

namespace {

// The classes an archive carries class information for, once each, at their first object.
enum ClassKey
{
    // The values index the per-class arrays in ArchiveSource, so they must run from zero without
    // gaps and kClassCount must stay last.
    kInfoClass,
    kColorClass,
    kVectorClass,
    kPointListClass,
    kPointClass,
    kClassCount
};

// What both encodings offer the field list: named values and objects, in archive order.
class ArchiveSource
{
public:
    virtual ~ArchiveSource() = default;

    // An object of a class; the class version is read at the class's first object and remembered.
    bool BeginObject(const char* name, ClassKey key, unsigned& version)
    {
        // Tells the source whether class information precedes this object. Passing the wrong
        // answer in a binary archive would shift every later read by those bytes.
        const bool first = !m_seen[key];
        if (!OpenObject(name, first, m_versions[key], m_tracked[key]))
            return false;
        // Set only after the object opened, and shared by all objects of the class whatever their
        // name: the second point list is no longer a first object, even though it is another
        // field.
        m_seen[key] = true;
        version = m_versions[key];
        return true;
    }
    virtual bool EndObject(const char* name) = 0;
    // An element that only groups (the arrays); binary archives have nothing for it.
    virtual bool BeginGroup(const char* name) = 0;
    virtual bool EndGroup(const char* name) = 0;
    virtual bool Float(const char* name, float& value) = 0;
    virtual bool Int(const char* name, int& value) = 0;
    virtual bool Bool(const char* name, bool& value) = 0;
    virtual bool String(const char* name, std::string& value) = 0;
    // A collection's item count, bounded by what the rest of the archive can hold at itemBytes each.
    virtual bool Count(std::uint64_t& count, std::size_t itemBytes) = 0;
    // Reads past the version stored ahead of a collection's items. The value does not matter to
    // the callers, but the position must move over it.
    virtual bool ItemVersion() = 0;

    unsigned LibraryVersion() const { return m_libraryVersion; }

protected:
    // When first is true the source fills version and tracked; otherwise both still hold what the
    // class's first object gave, and the binary source needs tracked to know whether an object id
    // follows.
    virtual bool OpenObject(const char* name, bool first, unsigned& version, bool& tracked) = 0;

    // Filled by the derived class's Start; until then it is 0, which would select the oldest
    // layouts.
    unsigned m_libraryVersion = 0;

private:
    bool m_seen[kClassCount] = {};
    unsigned m_versions[kClassCount] = {};
    bool m_tracked[kClassCount] = {};
};

// ---- XML ----

class XmlSource : public ArchiveSource
{
public:
    // Keeps pointers into the caller's buffer and copies nothing, so the buffer must outlive the
    // source.
    XmlSource(const char* data, std::size_t size) : m_p(data), m_end(data + size) {}

    bool Start()
    {
        // The prolog: declarations, a document type and comments before the root element.
        for (;;) {
            SkipBlanks();
            if (!Have(1) || *m_p != '<')
                return false;
            if (Have(2) && (m_p[1] == '?' || m_p[1] == '!')) {
                const char* close = static_cast<const char*>(std::memchr(m_p, '>', m_end - m_p));
                if (!close)
                    return false;
                m_p = close + 1;
                continue;
            }
            break;
        }
        // The root's start tag must carry the archive signature and a library version. Its end tag
        // is not looked for: reading stops after the description's own end tag.
        Attributes attributes;
        bool empty = false;
        if (!StartTag("boost_serialization", attributes, empty) || empty)
            return false;
        if (attributes.signature != "serialization::archive" || !ParseUnsigned(attributes.version, m_libraryVersion))
            return false;
        return true;
    }

    bool EndObject(const char* name) override { return EndTag(name); }
    bool BeginGroup(const char* name) override
    {
        Attributes attributes;
        bool empty = false;
        // A self-closed group is refused, because the item count is expected inside it.
        return StartTag(name, attributes, empty) && !empty;
    }
    bool EndGroup(const char* name) override { return EndTag(name); }

    bool Float(const char* name, float& value) override
    {
        std::string text;
        if (!Element(name, text))
            return false;
        const std::string trimmed = Trimmed(text);
        if (trimmed.empty())
            return false;
        // Independent of the process locale, as the library's own reader is.
        const char* end = trimmed.data() + trimmed.size();
        // The whole text must be one number: from_chars stops at the first character it cannot
        // use, so "1.5" passes while "1.5x" leaves result.ptr short of the end. It also refuses a
        // leading plus sign, and reports a value outside float's range as an error.
        const auto result = std::from_chars(trimmed.data(), end, value);
        return result.ec == std::errc() && result.ptr == end;
    }
    bool Int(const char* name, int& value) override
    {
        std::string text;
        if (!Element(name, text))
            return false;
        return ParseInt(Trimmed(text), value);
    }
    bool Bool(const char* name, bool& value) override
    {
        std::string text;
        if (!Element(name, text))
            return false;
        const std::string trimmed = Trimmed(text);
        if (trimmed == "1" || trimmed == "true")
            value = true;
        else if (trimmed == "0" || trimmed == "false")
            value = false;
        else
            return false;
        return true;
    }
    bool String(const char* name, std::string& value) override { return Element(name, value); }
    bool Count(std::uint64_t& count, std::size_t itemBytes) override
    {
        int parsed = 0;
        if (!Int("count", parsed) || parsed < 0)
            return false;
        // The count is not negative here, so the cast keeps its value. The remaining bytes are
        // measured after the count element has been consumed: with 100 bytes left and itemBytes 8,
        // at most 100 / 8 = 12 items pass. A caller can then loop over the count without running
        // far beyond the data.
        count = static_cast<std::uint64_t>(parsed);
        // Every item is at least an empty element; a count the rest cannot hold is a broken archive.
        return count <= static_cast<std::uint64_t>(m_end - m_p) / (itemBytes ? itemBytes : 1);
    }
    bool ItemVersion() override
    {
        int ignored = 0;
        return Int("item_version", ignored);
    }

protected:
    bool OpenObject(const char* name, bool first, unsigned& version, bool& tracked) override
    {
        Attributes attributes;
        bool empty = false;
        if (!StartTag(name, attributes, empty) || empty)
            return false;
        if (first) {
            // A missing version attribute means version 0, while one that is present but not a
            // number fails. Later objects of the class skip this and keep the remembered version.
            version = 0;
            if (!attributes.version.empty() && !ParseUnsigned(attributes.version, version))
                return false;
            tracked = attributes.tracking == "1";
        }
        return true;
    }

private:
    struct Attributes
    {
        std::string signature, version, tracking;
    };

    // Compares against the bytes left instead of forming m_p + n, which could point beyond the
    // buffer. It relies on m_p never passing m_end.
    bool Have(std::size_t n) const { return static_cast<std::size_t>(m_end - m_p) >= n; }
    static bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
    void SkipBlanks()
    {
        while (m_p < m_end && IsBlank(*m_p))
            ++m_p;
    }
    static std::string Trimmed(const std::string& text)
    {
        std::size_t a = 0, b = text.size();
        while (a < b && IsBlank(text[a]))
            ++a;
        while (b > a && IsBlank(text[b - 1]))
            --b;
        return text.substr(a, b - a);
    }
    static bool ParseInt(const std::string& text, int& value)
    {
        const char* end = text.data() + text.size();
        // Accepts plain decimal digits with an optional minus and nothing around them, so callers
        // trim first. A value that does not fit, such as 3000000000 in a 32-bit int, is an error
        // and is not wrapped.
        const auto result = std::from_chars(text.data(), end, value);
        return !text.empty() && result.ec == std::errc() && result.ptr == end;
    }
    static bool ParseUnsigned(const std::string& text, unsigned& value)
    {
        // Goes through int, so the accepted range is 0 to the largest int, and "-1" is refused
        // where a direct unsigned conversion might wrap.
        int parsed = 0;
        if (!ParseInt(text, parsed) || parsed < 0)
            return false;
        value = static_cast<unsigned>(parsed);
        return true;
    }

    // Skips comments between elements, as any XML reader does.
    void SkipMisc()
    {
        for (;;) {
            SkipBlanks();
            if (Have(4) && std::memcmp(m_p, "<!--", 4) == 0) {
                const char* close = nullptr;
                for (const char* q = m_p + 4; q + 3 <= m_end; ++q)
                    if (std::memcmp(q, "-->", 3) == 0) {
                        close = q;
                        break;
                    }
                if (!close) {
                    // An unclosed comment swallows the rest of the input; the tag readers then
                    // find no bytes left and fail.
                    m_p = m_end;
                    return;
                }
                m_p = close + 3;
                continue;
            }
            return;
        }
    }

    // "<name attr="v" ...>" or "<name .../>"; the name must be the one expected, as the library checks it.
    bool StartTag(const char* name, Attributes& attributes, bool& empty)
    {
        SkipMisc();
        const std::size_t length = std::strlen(name);
        // Only compares the beginning of the name; whether the name ends there is decided in the
        // loop below. The 2 stands for '<' and at least one character after the name.
        if (!Have(length + 2) || *m_p != '<' || std::memcmp(m_p + 1, name, length) != 0)
            return false;
        m_p += 1 + length;
        for (;;) {
            // Noted before the blanks are skipped, because an attribute must be set off by one.
            // With "item" expected and "<item_version>" in the input, the character after the four
            // matched ones is '_': no blank, no '>' and no '/', so the tag is refused.
            const bool blank = m_p < m_end && IsBlank(*m_p);
            SkipBlanks();
            if (!Have(1))
                return false;
            if (*m_p == '>') {
                ++m_p;
                empty = false;
                return true;
            }
            if (*m_p == '/') {
                if (!Have(2) || m_p[1] != '>')
                    return false;
                m_p += 2;
                empty = true;
                return true;
            }
            if (!blank)
                return false; // the name went on: another element
            const char* nameStart = m_p;
            // Also stops at '>' and '/', so a name without a value cannot run on into the text
            // behind the tag; the check for '=' then refuses it.
            while (m_p < m_end && *m_p != '=' && !IsBlank(*m_p) && *m_p != '>' && *m_p != '/')
                ++m_p;
            const std::string attribute(nameStart, m_p);
            SkipBlanks();
            if (!Have(2) || *m_p != '=')
                return false;
            ++m_p;
            SkipBlanks();
            if (!Have(1) || (*m_p != '"' && *m_p != '\''))
                return false;
            // The value ends at the same kind of quote that opened it, so it may contain the other
            // kind.
            const char quote = *m_p++;
            const char* valueEnd = static_cast<const char*>(std::memchr(m_p, quote, m_end - m_p));
            if (!valueEnd || attribute.empty())
                return false;
            std::string value;
            if (!Unescape(m_p, valueEnd, value))
                return false;
            m_p = valueEnd + 1;
            // Other attributes, such as class or object ids, are parsed for their syntax and
            // dropped. If one of these three is repeated, the last value stands.
            if (attribute == "signature")
                attributes.signature = value;
            else if (attribute == "version")
                attributes.version = value;
            else if (attribute == "tracking_level")
                attributes.tracking = value;
        }
    }

    bool EndTag(const char* name)
    {
        SkipMisc();
        const std::size_t length = std::strlen(name);
        if (!Have(length + 3) || m_p[0] != '<' || m_p[1] != '/' || std::memcmp(m_p + 2, name, length) != 0)
            return false;
        // After the name only blanks and '>' may follow, so "</items>" does not close "item".
        m_p += 2 + length;
        SkipBlanks();
        if (!Have(1) || *m_p != '>')
            return false;
        ++m_p;
        return true;
    }

    // "<name>text</name>" (or "<name/>"), the text with its entities resolved.
    bool Element(const char* name, std::string& text)
    {
        Attributes attributes;
        bool empty = false;
        if (!StartTag(name, attributes, empty))
            return false;
        // A self-closed element counts as empty text. String accepts that, while the number and
        // bool readers refuse it.
        text.clear();
        if (empty)
            return true;
        // The text runs to the next '<'. A child element there makes EndTag fail, so only plain
        // text is accepted. Blanks are kept: the number and bool readers trim them, and strings
        // come back as written.
        const char* close = static_cast<const char*>(std::memchr(m_p, '<', m_end - m_p));
        if (!close || !Unescape(m_p, close, text))
            return false;
        m_p = close;
        return EndTag(name);
    }

    static bool Unescape(const char* p, const char* end, std::string& out)
    {
        out.clear();
        out.reserve(static_cast<std::size_t>(end - p));
        while (p < end) {
            if (*p != '&') {
                out += *p++;
                continue;
            }
            // The search stays inside the given range, so a lone '&' fails and does not pair up
            // with a ';' further on in the archive.
            const char* semicolon = static_cast<const char*>(std::memchr(p, ';', end - p));
            if (!semicolon)
                return false;
            const std::string entity(p + 1, semicolon);
            p = semicolon + 1;
            if (entity == "lt")
                out += '<';
            else if (entity == "gt")
                out += '>';
            else if (entity == "amp")
                out += '&';
            else if (entity == "quot")
                out += '"';
            else if (entity == "apos")
                out += '\'';
            else if (entity.size() > 1 && entity[0] == '#') {
                // Decimal and hexadecimal references are both taken: "&#65;" and "&#x41;" each
                // give 'A'.
                const bool hex = entity[1] == 'x' || entity[1] == 'X';
                const std::string digits = entity.substr(hex ? 2 : 1);
                // Eight digits always fit a 32-bit unsigned long, even in hexadecimal, so strtoul
                // cannot overflow and clamp the result.
                if (digits.empty() || digits.size() > 8)
                    return false;
                char* stop = nullptr;
                const unsigned long code = std::strtoul(digits.c_str(), &stop, hex ? 16 : 10);
                // Refuses trailing characters that are not digits, the zero character, and
                // anything above the last Unicode code point.
                if (*stop != '\0' || code == 0 || code > 0x10FFFF)
                    return false;
                out += Nimbo::WideToUtf8(std::wstring(1, static_cast<wchar_t>(code)));
            } else {
                return false;
            }
        }
        return true;
    }

    const char* m_p;
    const char* m_end;
};

// ---- binary ----

class BinarySource : public ArchiveSource
{
public:
    BinarySource(const char* data, std::size_t size)
        : m_p(reinterpret_cast<const unsigned char*>(data)), m_end(m_p + size)
    {
    }

    bool Start()
    {
        // The signature's length tells the width of std::size_t on the writing machine.
        static const char kSignature[] = "serialization::archive";
        // Without the terminating zero, which the archive does not store: 22 characters.
        const std::size_t signatureLength = sizeof kSignature - 1;
        // The two widths cannot be confused. With a 4-byte length, the upper half of the first
        // eight bytes already holds "seri", so the 8-byte value is far from 22 and the second test
        // decides. m_sizeBytes then sets the width of string lengths and of newer counts.
        if (Have(8 + signatureLength) && ReadLittle(m_p, 8) == signatureLength &&
            std::memcmp(m_p + 8, kSignature, signatureLength) == 0)
            m_sizeBytes = 8;
        else if (Have(4 + signatureLength) && ReadLittle(m_p, 4) == signatureLength &&
                 std::memcmp(m_p + 4, kSignature, signatureLength) == 0)
            m_sizeBytes = 4;
        else
            return false;
        m_p += m_sizeBytes + signatureLength;

        // The library version: one byte, followed by a zero byte in every version from 6 on (version 7 wrote
        // it either way).
        if (!Have(1))
            return false;
        m_libraryVersion = *m_p++;
        if (m_libraryVersion == 6 || m_libraryVersion >= 8) {
            if (!Have(1))
                return false;
            ++m_p;
        } else if (m_libraryVersion == 7 && Have(1) && *m_p == 0) {
            // The next byte would otherwise be the size of int, which must be 4, so a zero here
            // can only belong to the version.
            ++m_p;
        }

        // Sizes of int, long, float and double, then 1 as an int: a little-endian machine of this kind.
        if (!Have(8))
            return false;
        const unsigned char intSize = m_p[0], longSize = m_p[1], floatSize = m_p[2], doubleSize = m_p[3];
        m_p += 4;
        // long may be 4 or 8 bytes because no field is read as one; the other sizes must match
        // what the readers below take.
        if (intSize != 4 || (longSize != 4 && longSize != 8) || floatSize != 4 || doubleSize != 8)
            return false;
        std::uint64_t one = 0;
        // Stored little-endian, the 1 is 01 00 00 00. A big-endian writer's 00 00 00 01 would read
        // as 16777216 and is refused.
        return Unsigned(4, one) && one == 1;
    }

    // Binary archives store neither names nor end marks, so these calls consume nothing and the
    // names passed to this source are ignored. Only the order of the calls keeps the reads
    // aligned.
    bool EndObject(const char*) override { return true; }
    bool BeginGroup(const char*) override { return true; }
    bool EndGroup(const char*) override { return true; }

    bool Float(const char*, float& value) override
    {
        std::uint64_t bits = 0;
        if (!Unsigned(4, bits))
            return false;
        // The four bytes are the float's bit pattern, so they are copied as they are; a cast would
        // convert the integer's value.
        const std::uint32_t narrow = static_cast<std::uint32_t>(bits);
        std::memcpy(&value, &narrow, sizeof value);
        return true;
    }
    bool Int(const char*, int& value) override
    {
        std::uint64_t bits = 0;
        if (!Unsigned(4, bits))
            return false;
        value = static_cast<int>(static_cast<std::uint32_t>(bits));
        return true;
    }
    bool Bool(const char*, bool& value) override
    {
        std::uint64_t byte = 0;
        if (!Unsigned(1, byte))
            return false;
        value = byte != 0;
        return true;
    }
    bool String(const char*, std::string& value) override
    {
        std::uint64_t length = 0;
        // The length is compared in 64 bits before it is narrowed, so a huge value cannot shrink
        // to one that seems to fit.
        if (!Unsigned(m_sizeBytes, length) || length > static_cast<std::uint64_t>(m_end - m_p))
            return false;
        value.assign(reinterpret_cast<const char*>(m_p), static_cast<std::size_t>(length));
        m_p += length;
        return true;
    }
    bool Count(std::uint64_t& count, std::size_t itemBytes) override
    {
        // Counts took 4 bytes up to library version 5, then the size of std::size_t.
        if (!Unsigned(m_libraryVersion > 5 ? m_sizeBytes : 4, count))
            return false;
        // Same bound as in the XML source, taken after the count itself was consumed.
        return count <= static_cast<std::uint64_t>(m_end - m_p) / (itemBytes ? itemBytes : 1);
    }
    bool ItemVersion() override
    {
        std::uint64_t ignored = 0;
        return Unsigned(4, ignored);
    }

protected:
    bool OpenObject(const char*, bool first, unsigned& version, bool& tracked) override
    {
        if (first) {
            // Class information comes first, tracking byte before version; the object id follows
            // for every object of a tracked class. With library version 7, the first object of a
            // tracked class has 1 + 1 + 4 = 6 bytes ahead of its fields and later ones 4; for an
            // untracked class it is 2 and then none.
            std::uint64_t value = 0;
            if (!Unsigned(1, value))
                return false;
            tracked = value != 0;
            // The class version's width changed with the library's versions.
            std::size_t width = 4;
            if (m_libraryVersion == 7)
                width = 1;
            else if (m_libraryVersion == 6)
                width = 2;
            else if (m_libraryVersion >= 3 && m_libraryVersion <= 5)
                width = 1;
            if (!Unsigned(width, value))
                return false;
            version = static_cast<unsigned>(value);
        }
        if (tracked) {
            std::uint64_t objectId = 0;
            // The id is read only to step over it.
            return Unsigned(4, objectId);
        }
        return true;
    }

private:
    bool Have(std::size_t n) const { return static_cast<std::size_t>(m_end - m_p) >= n; }
    static std::uint64_t ReadLittle(const unsigned char* p, std::size_t n)
    {
        std::uint64_t value = 0;
        // Starts at the highest byte and shifts down to the lowest, so the result does not depend
        // on the byte order of the reading machine: 2C 01 gives 1 * 256 + 44 = 300. The caller
        // must have checked that n bytes are there, and n may not exceed 8.
        for (std::size_t i = n; i-- > 0;)
            value = (value << 8) | p[i];
        return value;
    }
    bool Unsigned(std::size_t n, std::uint64_t& value)
    {
        // On too few bytes nothing is consumed and value stays untouched.
        if (!Have(n))
            return false;
        value = ReadLittle(m_p, n);
        m_p += n;
        return true;
    }

    // Must stay declared before m_end, because the constructor computes m_end from it and members
    // are initialised in declaration order.
    const unsigned char* m_p;
    const unsigned char* m_end;
    std::size_t m_sizeBytes = 8;
};

// ---- the field list ----

bool ReadColor(ArchiveSource& in, const char* name, pfxColor& colour)
{
    // The version changes nothing in a colour's fields, but BeginObject has to consume it. The &&
    // chain runs left to right, which keeps the reads in stored order and ends them at the first
    // failure.
    unsigned version = 0;
    return in.BeginObject(name, kColorClass, version) && in.Float("r", colour.r) && in.Float("g", colour.g) &&
           in.Float("b", colour.b) && in.Float("a", colour.a) && in.EndObject(name);
}

bool ReadPoints(ArchiveSource& in, const char* name, std::vector<Nimbo::TPoint>& points)
{
    unsigned version = 0;
    std::uint64_t count = 0;
    // 8 is the size of a point's two ints in a binary archive, the least an item can take; in XML
    // an item takes more.
    if (!in.BeginObject(name, kPointListClass, version) || !in.Count(count, 8))
        return false;
    // Collections carry an item version only from library version 4 on; asking for it in an older
    // archive would eat the first item's bytes.
    if (in.LibraryVersion() > 3 && !in.ItemVersion())
        return false;
    points.clear();
    for (std::uint64_t i = 0; i < count; ++i) {
        Nimbo::TPoint point;
        unsigned pointVersion = 0;
        // Class information for points comes with the first point in the whole archive. If the
        // clip polygon is empty, that is the first way point, which the shared class record in the
        // source takes care of.
        if (!in.BeginObject("item", kPointClass, pointVersion) || !in.Int("mX", point.mX) || !in.Int("mY", point.mY) ||
            !in.EndObject("item"))
            return false;
        points.push_back(point);
    }
    return in.EndObject(name);
}

bool ReadFields(ArchiveSource& in, TPfxParticleSystemInfo& i)
{
    unsigned v = 0;
    // A description newer than this reader knows is refused, since its field order is unknown. The
    // names and order of the reads below are the format itself: binary archives depend on the
    // order, XML archives on both.
    if (!in.BeginObject("thePSinfo", kInfoClass, v) || v > kPfxInfoVersion)
        return false;
    if (!in.String("mTextureName", i.mTextureName))
        return false;
    if (v <= 2) {
        // Up to version 2 the emission was a whole number under another name, so 30 becomes 30.0f.
        int emission = 0;
        if (!in.Int("emission", emission))
            return false;
        i.nEmission = static_cast<float>(emission);
    } else if (!in.Float("nEmission", i.nEmission)) {
        return false;
    }
    if (!(in.Float("fLifetime", i.fLifetime) && in.Float("fParticleLifeMin", i.fParticleLifeMin) &&
          in.Float("fParticleLifeMax", i.fParticleLifeMax) && in.Float("fDirection", i.fDirection) &&
          in.Float("fSpread", i.fSpread) && in.Bool("bRelative", i.bRelative) && in.Float("fSpeedMin", i.fSpeedMin) &&
          in.Float("fSpeedMax", i.fSpeedMax) && in.Float("fGravityMin", i.fGravityMin) &&
          in.Float("fGravityMax", i.fGravityMax) && in.Float("fRadialAccelMin", i.fRadialAccelMin) &&
          in.Float("fRadialAccelMax", i.fRadialAccelMax) && in.Float("fTangentialAccelMin", i.fTangentialAccelMin) &&
          in.Float("fTangentialAccelMax", i.fTangentialAccelMax) && in.Float("fSizeStart", i.fSizeStart) &&
          in.Float("fSizeEnd", i.fSizeEnd) && in.Float("fSizeVar", i.fSizeVar) &&
          in.Float("fSpinStart", i.fSpinStart) && in.Float("fSpinEnd", i.fSpinEnd) && in.Float("fSpinVar", i.fSpinVar)))
        return false;

    if (v <= 1) {
        if (!ReadColor(in, "m_colors[0]", i.m_colors[0]) || !ReadColor(in, "m_colors[1]", i.m_colors[1]))
            return false;
        // The constant is a float's bit pattern, so it is copied byte for byte; assigning it would
        // convert the integer instead. Versions 0 and 1 store neither periods nor an active count,
        // so both are set here, and the last two colours keep what the caller's info held.
        std::uint32_t third = 0x3EAAAAAB;
        std::memcpy(&i.m_colTimePeriods[0], &third, sizeof third);
        i.m_colTimePeriods[1] = 0.5f;
        i.m_colorsActive = 2;
    } else if (v <= 4) {
        // Versions 2 to 4 store all elements without a count, each under the same literal name,
        // index letter included.
        for (auto& colour : i.m_colors)
            if (!ReadColor(in, "m_colors[i]", colour))
                return false;
        for (auto& period : i.m_colTimePeriods)
            if (!in.Float("m_colTimePeriods[i]", period))
                return false;
    } else {
        // Arrays store their length; a shorter array fills the first elements, a longer one does not fit.
        std::uint64_t count = 0;
        // 16 is a colour's four floats. The limit of 4, like the 2 for the periods below, keeps
        // the loop inside the fixed array, since count comes from the archive.
        if (!in.BeginGroup("m_colors") || !in.Count(count, 16) || count > 4)
            return false;
        for (std::uint64_t k = 0; k < count; ++k)
            if (!ReadColor(in, "item", i.m_colors[k]))
                return false;
        if (!in.EndGroup("m_colors") || !in.BeginGroup("m_colTimePeriods") || !in.Count(count, 4) || count > 2)
            return false;
        for (std::uint64_t k = 0; k < count; ++k)
            if (!in.Float("item", i.m_colTimePeriods[k]))
                return false;
        if (!in.EndGroup("m_colTimePeriods"))
            return false;
    }
    // Version 1 and older do not store it; the value 2 set above stands.
    if (v >= 2 && !in.Int("m_colorsActive", i.m_colorsActive))
        return false;
    if (!(in.Float("fColorVar", i.fColorVar) && in.Float("fAlphaVar", i.fAlphaVar) &&
          in.Bool("mbAdditiveBlend", i.mbAdditiveBlend)))
        return false;
    unsigned vectorVersion = 0;
    if (!(in.BeginObject("vecLocation", kVectorClass, vectorVersion) && in.Float("x", i.vecLocation.x) &&
          in.Float("y", i.vecLocation.y) && in.EndObject("vecLocation")))
        return false;
    if (!ReadPoints(in, "mPolygonClipPoints", i.mPolygonClipPoints) || !ReadPoints(in, "mWayPoints", i.mWayPoints))
        return false;
    if (!in.Int("mPlayMode", i.mPlayMode) || !in.Float("mPlayTime", i.mPlayTime))
        return false;
    // Version 0 has no emitter shape; the three fields then keep the values the caller's info came
    // with.
    if (v >= 1 && !(in.Int("m_emiterShape", i.m_emiterShape) && in.Float("m_shapeSizeA", i.m_shapeSizeA) &&
                    in.Float("m_shapeSizeB", i.m_shapeSizeB)))
        return false;
    if (v >= 4) {
        if (!(in.String("m_soundStartPath", i.m_soundStartPath) && in.String("m_soundEndPath", i.m_soundEndPath) &&
              in.Bool("m_loopedSound", i.m_loopedSound) && in.Float("m_delaySoundStart", i.m_delaySoundStart)))
            return false;
    } else {
        // Unlike the shape fields, the sound fields are reset for older versions, so an info that
        // is filled a second time does not keep the sounds of the previous description.
        i.m_soundStartPath.clear();
        i.m_soundEndPath.clear();
        i.m_loopedSound = false;
        i.m_delaySoundStart = 0.0f;
    }
    return in.EndObject("thePSinfo");
}

} // namespace

bool pfxInfoReader::ReadXml(const char* data, std::size_t size, TPfxParticleSystemInfo& info)
{
    if (!data)
        return false;
    // A description saved by an editor as UTF-8 "with signature" starts with a byte-order mark.
    if (size >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0) {
        data += 3;
        size -= 3;
    }
    XmlSource source(data, size);
    // Starts from the caller's values, so fields the archive's version lacks keep them. On failure
    // info is unchanged, which Read relies on when it tries the second encoding with the same
    // info.
    TPfxParticleSystemInfo read = info;
    if (!source.Start() || !ReadFields(source, read))
        return false;
    info = std::move(read);
    return true;
}

bool pfxInfoReader::ReadBinary(const char* data, std::size_t size, TPfxParticleSystemInfo& info)
{
    if (!data)
        return false;
    BinarySource source(data, size);
    // Works on a copy for the same reason as ReadXml: a truncated archive must not leave info half
    // filled.
    TPfxParticleSystemInfo read = info;
    if (!source.Start() || !ReadFields(source, read))
        return false;
    info = std::move(read);
    return true;
}

bool pfxInfoReader::Read(const char* data, std::size_t size, TPfxParticleSystemInfo& info)
{
    // The order is harmless to binary archives: their first byte is the signature length, 22,
    // which is neither a blank nor '<', so the XML attempt ends there at once.
    return ReadXml(data, size, info) || ReadBinary(data, size, info);
}

bool pfxInfoReader::LoadFile(const std::string& path, TPfxParticleSystemInfo& info)
{
    Nimbo::ipakstream stream;
    if (path.empty() || !stream.Open(Nimbo::Utf8ToWide(path).c_str()))
        return false;
    // A size of zero or less gives an empty image. Reading into it is skipped, and both encodings
    // then refuse it for lack of a header.
    std::string image(static_cast<std::size_t>(stream.Size() > 0 ? stream.Size() : 0), '\0');
    // A short read counts as a failure, so a partly loaded file is never parsed.
    if (!image.empty() && stream.sgetn(&image[0], static_cast<std::streamsize>(image.size())) !=
                              static_cast<std::streamsize>(image.size()))
        return false;
    return Read(image.data(), image.size(), info);
}

} // namespace Pfx
