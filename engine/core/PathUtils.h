#pragma once
// Path helpers. "/" and "\" are both separators on input; joined and cleaned paths are written with "\", and
// whoever opens a file turns those into "/".

#include <string>

namespace Nimbo {

std::string PathFileName(const std::string& path, bool withoutExtension);
std::wstring PathFileNameWide(const std::wstring& path, bool withoutExtension);
std::string RemoveExtension(const std::string& path);
std::string PathDirectory(const std::string& path, bool keepSeparator);
std::wstring PathDirectoryWide(const std::wstring& path, bool keepSeparator);
std::string RemoveTrailingSeparator(const std::string& path);
std::wstring RemoveTrailingSeparatorWide(const std::wstring& path);

// An absolute path ("/..." or "\..." or "X:...") is returned as it is; anything else is joined to the base and
// cleaned of ".", ".." and doubled separators.
std::wstring ResolvePathWide(const std::wstring& path, const std::wstring& base);
std::string ResolvePath(const std::string& path, const std::string& base);
std::wstring ResolvePathFromCurrentFolder(const std::wstring& path);
std::wstring GetCurrentFolderText();
// The path written relative to the base folder, as ".\..\x"; empty when the two share no beginning.
std::wstring MakeRelativePath(const std::wstring& base, const std::wstring& path);
// Removes "." and "x/.." elements from a path that holds "./" or ".\"; other paths stay as they are.
void NormalizePath(std::string& path);
// Compares ignoring case and ignoring every separator.
bool PathsEqual(const std::string& a, const std::string& b);

// Creates every folder along the path (mode 0700 for new folders; existing folders are left alone). Returns why
// files cannot be made in the last one, in words (missing, no folder, not writable); empty when they can.
std::string CreateDirectories(const std::wstring& path);
// The per-user data folder, stored with a trailing separator; empty until start-up sets it.
void SetDataFolder(const std::wstring& path);
std::wstring GetDataFolder();

} // namespace Nimbo
