#include "app/LexicalNumber.h"

#include <charconv>

namespace {

// from_chars takes no "+", the lexical conversion does; a sign after the "+" is still refused.
template <class Number, class... Format> bool Parse(const std::string& text, Number& value, Format... format)
{
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (end - begin > 1 && *begin == '+' && begin[1] != '-' && begin[1] != '+')
        ++begin;
    if (begin == end)
        return false;
    Number parsed{};
    const auto result = std::from_chars(begin, end, parsed, format...);
    if (result.ec != std::errc() || result.ptr != end)
        return false;
    value = parsed;
    return true;
}

} // namespace

bool LexicalInt(const std::string& text, int& value)
{
    return Parse(text, value);
}

bool LexicalFloat(const std::string& text, float& value)
{
    return Parse(text, value, std::chars_format::general);
}
