#pragma once
// The menus' links to the publisher's pages. Their addresses come from the string tables, which are data: an
// address is used only when a table holds its key, and only an absolute web address without blanks or control
// characters reaches the desktop's link opener (an argument list, never a shell).

#include <string>

class TApplication;

namespace MenuLinks {

// An absolute "http://" or "https://" address (any letter case) with a host, and no byte below 0x21 or 0x7F.
bool IsWebAddress(const std::string& address);
// The table's address for the key; empty (and the refusal logged) when no table holds the key or its text is no
// web address.
std::string WebAddress(TApplication& app, const std::string& key);
// Opens the key's address; false when it was refused or the opener could not start.
bool OpenWebLink(TApplication& app, const std::string& key, bool flag);

} // namespace MenuLinks
