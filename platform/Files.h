#pragma once
// Files and folders over POSIX. Paths are UTF-8; both "/" and "\" reach here already as "/".

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace Nimbo::Platform {

// Creates one folder, readable and writable by the user only. False when it could not be made (also when it exists).
bool MakeFolder(const std::string& path);
// Why files cannot be made in a folder (it is missing, is no folder, or may not be written), in words; empty when
// they can. Links are followed.
std::string FolderUnusableReason(const std::string& path);
// Makes the folder and every missing folder above it (mode 0700) and returns why files cannot be made in it, as
// FolderUnusableReason does; a folder that could not be made is explained by what stopped its making.
std::string MakeFolderPath(const std::string& folder);
bool RemoveFile(const std::string& path);
// fopen with the same modes, except that a file it creates is readable and writable by the user only.
std::FILE* OpenFile(const std::string& path, const char* mode);
// The last-write time of an existing regular file, in 100-nanosecond units since 1601 as Windows counts file
// times. False (and 0) when the file cannot be read.
bool GetFileWriteTime(const std::string& path, std::uint64_t& fileTime);
bool SetCurrentFolder(const std::string& path);
// Empty when the current folder cannot be read.
std::string CurrentFolder();
// The full path of the running executable, whatever its length; empty when it cannot be read.
std::string ExecutablePath();
// Names (not paths) of the regular files in a folder that match a shell pattern without regard to ASCII case, as
// Windows matches them, sorted by their bytes so that every machine lists them alike (a folder listing's own order
// differs between file systems).
std::vector<std::string> FindFiles(const std::string& folder, const std::string& pattern);

} // namespace Nimbo::Platform
