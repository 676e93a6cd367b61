/*
 * Turns text such as a=1;b="two words" into an ordered list of name and value pairs. It works in
 * two passes: TokenizeParameters cuts the whole text into tokens, then ParamList::Parse has
 * ParseAssignments and ParseAssignment walk them through one TokenStream, which carries the shared
 * cursor and error text. An unclosed quote therefore fails before a single pair is stored. After
 * either kind of failure the list is empty.
 */
#include "engine/core/ParamList.h"

#include "engine/core/TextUtils.h"

namespace Nimbo {

namespace {

// Character classes of the "C" locale, whatever the process locale is.
bool IsBlank(unsigned char c)
{
    // The range from tab to carriage return also takes in newline, vertical tab and form feed.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool IsLetter(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsNameChar(unsigned char c)
{
    return IsLetter(c) || (c >= '0' && c <= '9') || c == '_';
}

// The default covers quote, apostrophe and backslash, which stand for themselves.
char EscapedChar(char c)
{
    switch (c) {
    case 'n':
        return '\n';
    case 'r':
        return '\r';
    case 't':
        return '\t';
    default:
        return c;
    }
}

} // namespace

// On failure, tokens keeps what was cut before the open quote; error is written only then.
bool TokenizeParameters(const std::string& text, std::string& error, std::vector<ParamToken>& tokens)
{
    enum class Mode
    {
        Between,
        Name,
        Bare,
        Quoted
    };
    tokens.clear();
    Mode mode = Mode::Between;
    // Set by "=" and cleared only by ";". While it is set a letter starts a bare value, so
    // "a=true" gives the value "true" rather than a second Name, which ParseAssignment would not
    // take as a value.
    bool afterEquals = false;
    std::string current;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        const auto byte = static_cast<unsigned char>(c);
        switch (mode) {
        case Mode::Between:
            ++i;
            if (IsBlank(byte)) {
            } else if (c == '=') {
                tokens.push_back({ParamToken::Equals, "="});
                afterEquals = true;
            } else if (c == ';') {
                tokens.push_back({ParamToken::Semicolon, ";"});
                afterEquals = false;
            } else if (c == '"') {
                current.clear();
                mode = Mode::Quoted;
            } else if (!afterEquals && (IsLetter(byte) || c == '_')) {
                current.assign(1, c);
                mode = Mode::Name;
            } else {
                // A name run straight into other characters was the start of a bare value ("abc.def").
                current.clear();
                // Blanks after the name are already skipped here, so "abc .def" also becomes
                // "abc.def".
                if (!tokens.empty() && tokens.back().kind == ParamToken::Name) {
                    current = tokens.back().text;
                    tokens.pop_back();
                }
                current += c;
                mode = Mode::Bare;
            }
            break;
        case Mode::Name:
            if (IsNameChar(byte)) {
                current += c;
                ++i;
            } else {
                // The character is not consumed: Between reads it again, so the "=" of "a=1" still
                // becomes a token.
                tokens.push_back({ParamToken::Name, current});
                mode = Mode::Between;
            }
            break;
        case Mode::Bare:
            // Only ";" ends a bare value; blanks, "=" and quotes inside belong to it, so "a= x y
            // ;" gives "x y " with its trailing blank.
            if (c == ';') {
                tokens.push_back({ParamToken::BareValue, current});
                mode = Mode::Between;
            } else {
                current += c;
                ++i;
            }
            break;
        case Mode::Quoted:
            // An escape is decided by the raw preceding byte, so "\\" followed by a quote escapes the quote too.
            if (text[i - 1] != '\\') {
                if (c == '"') {
                    tokens.push_back({ParamToken::QuotedString, current});
                    mode = Mode::Between;
                } else {
                    current += c;
                }
            } else if (!current.empty() && (c == '"' || c == '\'' || c == '\\' || c == 'n' || c == 'r' || c == 't')) {
                // The backslash was stored as an ordinary character one step earlier, so it is
                // overwritten, not appended to.
                current.back() = EscapedChar(c);
            } else {
                // An unknown escape keeps its backslash: "\q" stays two characters.
                current += c;
            }
            ++i;
            break;
        }
    }
    switch (mode) {
    case Mode::Name:
        tokens.push_back({ParamToken::Name, current});
        break;
    case Mode::Bare:
        tokens.push_back({ParamToken::BareValue, current});
        break;
    case Mode::Quoted:
        error = FormatText("Failed to parse parameters \"%s\". Nimbo::String \"%s\" is not closed.", text.c_str(),
                           current.c_str());
        return false;
    case Mode::Between:
        break;
    }
    return true;
}

bool ParamList::Parse(const std::string& text, std::string* error)
{
    clear();
    std::vector<ParamToken> tokens;
    std::string tokenError;
    if (!TokenizeParameters(text, tokenError, tokens)) {
        if (error)
            *error = tokenError;
        return false;
    }
    // Empty or blank text is a valid, empty list.
    if (tokens.empty())
        return true;
    TokenStream stream{tokens, 0, std::string()};
    if (!ParseAssignments(stream)) {
        clear();
        if (error)
            *error = stream.error;
        return false;
    }
    return true;
}

bool ParamList::ParseAssignments(TokenStream& stream)
{
    for (;;) {
        if (!ParseAssignment(stream))
            return false;
        const ParamToken* token = stream.Current();
        // Whatever follows a finished assignment without a ";" is ignored.
        if (!token || token->kind != ParamToken::Semicolon)
            return true;
        ++stream.cursor;
        // A closing ";" is allowed, but "a=1;;b=2" fails, as the second ";" is not a name.
        if (!stream.Current())
            return true;
    }
}

bool ParamList::ParseAssignment(TokenStream& stream)
{
    const ParamToken* token = stream.Current();
    if (!token || token->kind != ParamToken::Name)
        return false;
    std::string name = token->text;
    ++stream.cursor;
    token = stream.Current();
    if (!token || token->kind != ParamToken::Equals) {
        stream.error = "Syntax error: unexpected symbol.";
        return false;
    }
    ++stream.cursor;
    std::string value;
    token = stream.Current();
    // The value is optional: "a=;b=2" stores an empty string for a.
    if (token && (token->kind == ParamToken::QuotedString || token->kind == ParamToken::BareValue)) {
        value = token->text;
        ++stream.cursor;
    }
    // A repeated name is appended again, in text order.
    emplace_back(std::move(name), std::move(value));
    return true;
}

} // namespace Nimbo
