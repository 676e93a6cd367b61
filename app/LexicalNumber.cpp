#include "app/LexicalNumber.h"

#include <boost/lexical_cast.hpp>

namespace {

// The conversion may leave a partial result behind on failure; the caller's value changes only on success.
template <class Number> bool Convert(const std::string& text, Number& value)
{
    Number parsed{};
    if (!boost::conversion::try_lexical_convert(text, parsed))
        return false;
    value = parsed;
    return true;
}

} // namespace

bool LexicalInt(const std::string& text, int& value)
{
    return Convert(text, value);
}

bool LexicalFloat(const std::string& text, float& value)
{
    return Convert(text, value);
}
