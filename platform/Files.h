#pragma once
// Files and folders over POSIX. Paths are UTF-8; both "/" and "\" reach here already as "/".

#include <cstdio>
#include <string>
#include <vector>

namespace Nimbo::Platform {

// Creates one folder, readable and writable by the user only. False when it could not be made (also when it exists).
bool MakeFolder(const std::string& path);
bool RemoveFile(const std::string& path);
// fopen with the same modes, except that a file it creates is readable and writable by the user only.
std::FILE* OpenFile(const std::string& path, const char* mode);
bool SetCurrentFolder(const std::string& path);
// Empty when the current folder cannot be read.
std::string CurrentFolder();
// The full path of the running executable, whatever its length; empty when it cannot be read.
std::string ExecutablePath();
// Names (not paths) of the regular files in a folder that match a shell pattern, in the order the folder
// listing gives them.
std::vector<std::string> FindFiles(const std::string& folder, const std::string& pattern);

} // namespace Nimbo::Platform
