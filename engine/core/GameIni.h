#pragma once
// game.ini names the package to run by its title on its first line.

#include <string>

// The title in the raw file text: byte-order mark dropped, cut at the first line end, blanks trimmed.
std::string ExtractGameTitle(std::string text);

// Reads the file through the pak layer; false when it is missing or cannot be opened.
bool ReadGameIni(std::string& title, const char* fileName);
