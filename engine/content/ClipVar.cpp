#include "engine/content/ClipVar.h"

#include "engine/core/TextUtils.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace Nimbo {

TClipVar::TClipVar(bool value) : text(value ? "true" : "false"), integer(value ? 1 : 0), real(value ? 1.0f : 0.0f) {}

namespace {

// The same digits as "%d", without a formatted print: scenes hold thousands of integer values.
std::string DecimalText(int value)
{
    char digits[16];
    const std::to_chars_result written = std::to_chars(digits, digits + sizeof digits, value);
    return std::string(digits, written.ptr);
}

} // namespace

TClipVar::TClipVar(int value) : text(DecimalText(value)), integer(value), real(static_cast<float>(value)) {}

TClipVar::TClipVar(float value) : text(FormatText("%f", static_cast<double>(value))), real(value)
{
    // Truncated toward zero; a value outside the integer range (or not a number) would be undefined to convert.
    const float truncated = std::trunc(value);
    if (truncated >= -2147483648.0f && truncated < 2147483648.0f)
        integer = static_cast<std::int32_t>(truncated);
    else if (truncated > 0)
        integer = std::numeric_limits<std::int32_t>::max();
    else if (truncated < 0)
        integer = std::numeric_limits<std::int32_t>::min();
}

TClipVar::TClipVar(const std::string& value) : text(value) {}

std::shared_ptr<TClipContent> TClipVar::Clone() const
{
    return std::make_shared<TClipVar>(*this);
}

} // namespace Nimbo
