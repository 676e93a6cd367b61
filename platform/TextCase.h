#pragma once
// Locale-independent case mapping of single characters, the role of the C runtime's towlower.

namespace Nimbo::Platform {

// The Unicode simple lower-case form of c (characters without one, and values outside Unicode, are returned
// as they are). Safe from any thread; does not depend on the process locale.
wchar_t ToLowerChar(wchar_t c);
// The simple upper-case form, the role of towupper; results outside 16 bits are not given (c stays).
wchar_t ToUpperChar(wchar_t c);
// A letter or digit of any script, as the wide-character classification of a UTF-8 locale calls it (the role of
// iswalnum under the user's locale). Does not depend on the process locale, which stays "C".
bool IsAlphanumericChar(wchar_t c);

} // namespace Nimbo::Platform
