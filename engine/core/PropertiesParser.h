#pragma once

#include <functional>
#include <memory>
#include <string>

namespace Nimbo {

class TextStore;
class XMLParser;

// Reads one string table into a text store. Two layouts: a spreadsheet export
// (Workbook/Worksheet/Table/Row/Cell/Data, first cell the key, second the text) and a database export
// (Dataroot/Row/Id/String). Texts read before an error stay in the store.
class PropertiesParser
{
public:
    explicit PropertiesParser(TextStore& store);
    virtual ~PropertiesParser();
    PropertiesParser(const PropertiesParser&) = delete;
    PropertiesParser& operator=(const PropertiesParser&) = delete;

    // True when the file was read without error.
    bool ParseFile(const std::string& path);
    // The first error, "PropertiesParser::" + message + line and file; empty when there was none.
    std::string GetErrorText() const { return m_errorText; }

private:
    bool ParseWorkbook();
    bool ParseWorksheet();
    bool ParseTable();
    bool ParseSheetRow(std::wstring& key, std::wstring& text);
    bool ParseCell(std::wstring& text);
    bool ParseDataroot();
    bool ParseDatabaseRow(std::wstring& key, std::wstring& text);
    bool ParseTextContent(std::wstring& text);
    // Reads an element up to its end: each child of the given name is parsed, a text is an error, and any other
    // element is skipped with its content (spreadsheet layout) or an error (database layout).
    bool ParseChildren(const char* child, const std::function<bool()>& parseChild, bool othersInvalid = false);
    bool SkipElement(const char* name);
    bool OutOfInput();
    bool Error(const std::string& message);
    static std::string Describe(const std::wstring& text);

    TextStore& m_store;
    std::unique_ptr<XMLParser> m_reader;
    std::string m_errorText;
    bool m_failed = false;
};

} // namespace Nimbo
