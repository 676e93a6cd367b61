/*
 * Turns one XML string table into key/text pairs in a TextStore by recursive descent over a pull
 * reader. ParseFile picks the layout from the root element, and nested parse methods then pull
 * tokens from the one shared reader, so each must consume its element's end before returning. The
 * first error sets a flag that ends the top loop, while false results unwind the nested calls.
 * Pairs go to the store as soon as their row is complete.
 */
#include "engine/core/PropertiesParser.h"

#include "engine/core/TextStore.h"
#include "engine/core/TextUtils.h"
#include "engine/core/XMLParser.h"

#include <functional>

namespace Nimbo {

PropertiesParser::PropertiesParser(TextStore& store) : m_store(store) {}

PropertiesParser::~PropertiesParser() = default;

bool PropertiesParser::ParseFile(const std::string& path)
{
    m_reader = std::make_unique<XMLParser>();
    // String tables are UTF-8 whatever they declare.
    m_reader->OpenFile(path.c_str(), UTFReader::kUtf8, true);
    m_reader->SetSkipAttributes(true);
    if (!m_reader->HasFailed()) {
        XMLToken token;
        // The results of the two layout parsers are not checked here, since every failure below
        // goes through Error, which sets m_failed and ends this loop.
        while (!m_failed && m_reader->NextToken(token)) {
            if (token.GetKind() == XMLToken::kStart) {
                if (token.NameIs("Dataroot"))
                    ParseDataroot();
                else if (token.NameIs("Workbook"))
                    ParseWorkbook();
                else
                    Error(std::string("Invalid Section '") + token.GetName() + "'");
            } else if (token.GetKind() == XMLToken::kText) {
                Error("Element Not Expected '" + Describe(token.Text()) + "'");
            }
        }
    }
    // Covers a file that could not be opened and input that broke outside any element. If a more
    // specific error is already recorded, this call changes nothing.
    if (m_reader->HasFailed())
        Error("");
    // Released only after the last possible Error call, which asks the reader for line and file
    // name.
    m_reader.reset();
    return !m_failed;
}

bool PropertiesParser::Error(const std::string& message)
{
    // The first error is nearest the cause, so later ones raised while the calls unwind must not
    // overwrite it.
    if (m_failed)
        return false;
    m_errorText = "PropertiesParser::" + message;
    if (m_reader) {
        const int line = m_reader->GetCurrentLine();
        if (line > 0)
            m_errorText += FormatText(" on Line %d", line);
        const std::string file = m_reader->GetFileName();
        if (!file.empty())
            m_errorText += " in File '" + file + "'";
    }
    m_failed = true;
    return false;
}

// Input that ends inside an element is a file that is not well formed; without this a cut-off table would
// load partly and report success.
bool PropertiesParser::OutOfInput()
{
    return Error("");
}

std::string PropertiesParser::Describe(const std::wstring& text)
{
    constexpr std::size_t kShown = 32;
    const std::wstring trimmed = TrimWideText(text, L" \t\r\n");
    // A text of 40 characters after trimming shows its first 32 and "...", one of exactly 32 is
    // shown whole.
    return WideToUtf8(trimmed.substr(0, kShown)) + (trimmed.size() > kShown ? "..." : "");
}

// Called just after the parent's start token. The parseChild callback must read through the
// child's own end, because the next end token seen here is taken as the parent's and stops the
// loop.
bool PropertiesParser::ParseChildren(const char* child, const std::function<bool()>& parseChild, bool othersInvalid)
{
    XMLToken token;
    while (m_reader->NextToken(token)) {
        if (token.GetKind() == XMLToken::kEnd)
            return true;
        if (token.GetKind() == XMLToken::kText)
            return Error("Element Not Expected '" + Describe(token.Text()) + "'");
        if (token.NameIs(child)) {
            if (!parseChild())
                return false;
        } else if (othersInvalid) {
            return Error(std::string("Invalid Section '") + token.GetName() + "'");
        } else if (!SkipElement(token.GetName())) {
            return false;
        }
    }
    return OutOfInput();
}

bool PropertiesParser::SkipElement(const char* name)
{
    return m_reader->SkipElement(name) || OutOfInput();
}

bool PropertiesParser::ParseWorkbook()
{
    return ParseChildren("Worksheet", [this] { return ParseWorksheet(); });
}

bool PropertiesParser::ParseWorksheet()
{
    return ParseChildren("Table", [this] { return ParseTable(); });
}

bool PropertiesParser::ParseTable()
{
    return ParseChildren("Row", [this] {
        std::wstring key, text;
        if (!ParseSheetRow(key, text))
            return false;
        // Blank or spacer rows leave the key empty and are dropped without an error.
        if (!key.empty())
            m_store.AddLocalizedText(WideToUtf8(key), text);
        return true;
    });
}

bool PropertiesParser::ParseSheetRow(std::wstring& key, std::wstring& text)
{
    int cell = 0;
    return ParseChildren("Cell", [&] {
        // Cells after the second, such as notes columns, are skipped but still consumed, so the
        // row's end is found correctly.
        if (cell >= 2)
            return SkipElement("Cell");
        // The increment happens before parsing: cell 0 fills the key, cell 1 the text. A row with
        // one cell stores an empty text.
        return ParseCell(cell++ == 0 ? key : text);
    });
}

bool PropertiesParser::ParseCell(std::wstring& text)
{
    return ParseChildren("Data", [&] { return ParseTextContent(text); });
}

bool PropertiesParser::ParseDataroot()
{
    return ParseChildren(
        "Row",
        [this] {
            std::wstring key, text;
            if (!ParseDatabaseRow(key, text))
                return false;
            m_store.AddLocalizedText(WideToUtf8(key), text);
            return true;
        },
        true);
}

// Id and String may come in either order; if one is repeated, the later one wins.
bool PropertiesParser::ParseDatabaseRow(std::wstring& key, std::wstring& text)
{
    XMLToken token;
    while (m_reader->NextToken(token)) {
        if (token.GetKind() == XMLToken::kEnd)
            return true;
        if (token.GetKind() == XMLToken::kText)
            return Error("Unexpected Element: '" + Describe(token.Text()) + "'");
        if (token.NameIs("Id")) {
            if (!ParseTextContent(key))
                return false;
        } else if (token.NameIs("String")) {
            if (!ParseTextContent(text))
                return false;
        } else {
            return Error(std::string("Invalid Section '") + token.GetName() + "'");
        }
    }
    return OutOfInput();
}

bool PropertiesParser::ParseTextContent(std::wstring& text)
{
    // An element without content yields no text token, so clearing first makes it an empty string.
    text.clear();
    XMLToken token;
    while (m_reader->NextToken(token)) {
        if (token.GetKind() == XMLToken::kEnd)
            return true;
        if (token.GetKind() == XMLToken::kStart)
            return Error(std::string("Unexpected Section: '") + token.GetName() + "'");
        text = token.Text();
    }
    return OutOfInput();
}

} // namespace Nimbo
