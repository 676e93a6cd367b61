#pragma once
// Parameter texts: name=value assignments separated by ";", values bare or in double quotes.

#include <string>
#include <utility>
#include <vector>

namespace Nimbo {

struct ParamToken
{
    enum Kind
    {
        Name = 1,
        Equals = 2,
        Semicolon = 3,
        QuotedString = 4,
        BareValue = 5
    };
    Kind kind;
    std::string text;
};

// Splits a parameter text into tokens; false with the error set when a quoted string is not closed.
bool TokenizeParameters(const std::string& text, std::string& error, std::vector<ParamToken>& tokens);

class ParamList : public std::vector<std::pair<std::string, std::string>>
{
public:
    // Clears the list and reads the text; on failure the list is empty and `error` (when given) says why.
    bool Parse(const std::string& text, std::string* error = nullptr);

private:
    struct TokenStream
    {
        const std::vector<ParamToken>& tokens;
        std::size_t cursor;
        std::string error;

        const ParamToken* Current() const { return cursor < tokens.size() ? &tokens[cursor] : nullptr; }
    };

    bool ParseAssignments(TokenStream& stream);
    bool ParseAssignment(TokenStream& stream);
};

} // namespace Nimbo
