#pragma once

#include "engine/core/PakFileSystem.h"
#include "engine/core/UTFReader.h"
#include "engine/core/XMLToken.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace Nimbo {

// The pull reader of every data file: loads a whole file from the pak layer and hands out tokens. Names and
// attribute values are cut in place with zero bytes inside the memory image, so tokens point into it and stay
// valid while the parser lives. No document type declarations, CDATA sections, namespaces or validation.
class XMLParser
{
public:
    XMLParser() = default;
    virtual ~XMLParser();
    XMLParser(const XMLParser&) = delete;
    XMLParser& operator=(const XMLParser&) = delete;

    // A byte-order mark overrides the default encoding unless force is set.
    bool OpenFile(const char* fileName, int defaultEncoding = UTFReader::kUtf8, bool force = false);
    // False at the end of the data or on a syntax error (then HasFailed tells).
    bool NextToken(XMLToken& token);
    // Reads up to an end token with exactly this name; nesting is not counted.
    bool SkipElement(const char* name);
    bool HasFailed() const { return m_failed; }
    int GetCurrentLine() const;
    std::string GetFileName() const { return m_fileName; }
    void SetSkipAttributes(bool skip) { m_skipAttributes = skip; }
    // The memory image that tokens' names and values point into, as its first byte and the one past its last
    // (both null before a file is open).
    const char* ImageBegin() const { return reinterpret_cast<const char*>(m_reader.Image()); }
    const char* ImageEnd() const { return ImageBegin() ? ImageBegin() + m_reader.Size() : nullptr; }

private:
    enum class State
    {
        ExpectTag,
        CloseSelfClosed,
        ExpectText
    };

    // A tag from the read position on: markup passed over, then a start or end tag.
    bool ReadTag(XMLToken& token);
    bool ReadTagAt(XMLToken& token, std::size_t pos);
    // The rest of a start tag whose name runs from start to end (a scan's end: the size when none was found).
    bool ReadStartTag(XMLToken& token, std::size_t start, std::size_t end);
    // An end tag whose name starts at start (or the end of a self-closed element).
    bool ReadClose(XMLToken& token, std::size_t start);
    bool ClearSpilledAndRead(XMLToken& token);
    bool ReadText(XMLToken& token);
    // A text whose first byte, at pos, is neither a blank nor "<".
    bool ReadTextBytes(XMLToken& token, std::size_t pos);
    bool ReadTextWide(XMLToken& token, std::size_t pos);
    enum class TextStep
    {
        kGoOn,
        kEnd,
        kDropped
    };
    // The most characters one step of a text's byte loop writes, and the room its buffer keeps past them.
    static constexpr std::size_t kTextStep = 16;
    static constexpr std::size_t kTextSlack = 64;
    static TextStep ReadTextByte(std::uint8_t* data, std::size_t size, std::size_t& pos, wchar_t*& out, bool utf8);
    wchar_t* TextBuffer();
    wchar_t* GrowTextBuffer(wchar_t* out);
    bool EndText(XMLToken& token, std::size_t pos, const wchar_t* out);
    bool DropText();
    bool ReadTextUtf16(XMLToken& token);
    // The character an entity's name stands for; 0 for none (unknown names, unreadable numbers).
    static wchar_t EntityCharacter(const char* name, std::size_t length);
    bool Fail();
    void Cut(std::size_t position);

    UTFReader m_reader;
    std::string m_fileName;
    PakFile* m_file = nullptr;
    bool m_failed = false;
    bool m_skipAttributes = false;
    State m_state = State::ExpectTag;
    const char* m_pendingName = "";
    // Line feeds overwritten by zero bytes, so line numbers still count them.
    std::size_t m_cutLineFeeds = 0;
    // Texts are decoded here before the token takes them: room for m_wideRoom characters.
    std::unique_ptr<wchar_t[]> m_wide;
    std::size_t m_wideRoom = 0;
};

} // namespace Nimbo
