/*
 * Answers ASCII characters by plain range checks and hands the rest, within each function's
 * limits, to the C library's locale-taking functions with one shared UTF-8 locale. If no such
 * locale can be made, non-ASCII characters keep their case and count as not alphanumeric.
 */
#include "platform/TextCase.h"

#include <clocale>
#include <cwctype>
#include <locale.h>

namespace Nimbo::Platform {

namespace {

// The process locale is normally "C", whose towlower knows ASCII only; a private UTF-8 locale gives the full
// Unicode table without touching the process locale.
locale_t UnicodeLocale()
{
    // Built by the first caller that needs it, while concurrent callers wait. A null result is
    // kept too, so a failed lookup is not repeated.
    static const locale_t locale = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
        if (!l)
            l = newlocale(LC_CTYPE_MASK, "en_US.UTF-8", static_cast<locale_t>(0));
        return l;
    }();
    return locale;
}

} // namespace

wchar_t ToLowerChar(wchar_t c)
{
    if (c >= L'A' && c <= L'Z')
        return static_cast<wchar_t>(c + (L'a' - L'A'));
    if (c < 0x80 || c > 0x10FFFF)
        return c;
    locale_t locale = UnicodeLocale();
    if (!locale)
        return c;
    return static_cast<wchar_t>(towlower_l(static_cast<wint_t>(c), locale));
}

wchar_t ToUpperChar(wchar_t c)
{
    if (c >= L'a' && c <= L'z')
        return static_cast<wchar_t>(c - (L'a' - L'A'));
    // The limit is lower than in ToLowerChar: U+10428 stays as it is, although its capital is
    // U+10400.
    if (c < 0x80 || c > 0xFFFF)
        return c;
    locale_t locale = UnicodeLocale();
    if (!locale)
        return c;
    const wint_t upper = towupper_l(static_cast<wint_t>(c), locale);
    return upper > 0xFFFF ? c : static_cast<wchar_t>(upper);
}

bool IsAlphanumericChar(wchar_t c)
{
    if ((c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'))
        return true;
    if (c < 0x80 || c > 0x10FFFF)
        return false;
    locale_t locale = UnicodeLocale();
    return locale && iswalnum_l(static_cast<wint_t>(c), locale) != 0;
}

} // namespace Nimbo::Platform
