#pragma once
// Numbers inside record keys and list texts are read strictly: the whole text must be the number, with an optional
// sign and nothing around it (no blanks), as the standard lexical conversion reads it. Out-of-range values fail.

#include <string>

bool LexicalInt(const std::string& text, int& value);
// Also takes exponents and "inf"/"nan" as the lexical conversion does.
bool LexicalFloat(const std::string& text, float& value);
