/*
 * Wraps POSIX file and folder calls so that failure comes back as a value: false, null, an empty
 * string or list, or a reason in words. The functions keep no state of their own, but
 * SetCurrentFolder moves the whole process, and relative paths given to the others resolve from
 * there. MakeFolderPath lets FolderUnusableReason judge the outcome, whatever happened on the way.
 * What is created here is open to the user only: 0700 for folders, 0600 for files.
 */
#include "platform/Files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Nimbo::Platform {

bool MakeFolder(const std::string& path)
{
    return !path.empty() && ::mkdir(path.c_str(), 0700) == 0;
}

std::string FolderUnusableReason(const std::string& path)
{
    struct stat info
    {
    };
    if (path.empty())
        return "no path";
    if (::stat(path.c_str(), &info) != 0)
        return std::strerror(errno);
    if (!S_ISDIR(info.st_mode))
        return "not a folder";
    // Making a file in a folder takes both write and search permission, so either one missing is a
    // reason.
    if (::access(path.c_str(), W_OK | X_OK) != 0)
        return std::strerror(errno);
    return {};
}

std::string MakeFolderPath(const std::string& folder)
{
    // What first stopped the making of a folder on the way (a full disk, no inode left) tells more than the
    // missing folder does afterwards; "exists already" is expected on most of the way.
    int failure = 0;
    // Only the first real error is kept: once one folder fails, those below it fail with ENOENT
    // merely as a consequence.
    const auto make = [&failure](const std::string& path) {
        if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST && failure == 0)
            failure = errno;
    };
    // For "/a/b" the slash at 0 is skipped, the one at 2 makes "/a", and the call after the loop
    // makes "/a/b".
    for (std::size_t pos = folder.find('/'); pos != std::string::npos; pos = folder.find('/', pos + 1))
        if (pos > 0)
            make(folder.substr(0, pos));
    if (!folder.empty())
        make(folder);
    std::string reason = FolderUnusableReason(folder);
    struct stat info
    {
    };
    // The remembered error replaces the reason only if the folder is still missing; one that
    // exists but cannot be written keeps its own reason.
    if (!reason.empty() && failure != 0 && ::stat(folder.c_str(), &info) != 0 && errno == ENOENT)
        reason = std::strerror(failure);
    return reason;
}

bool RemoveFile(const std::string& path)
{
    return !path.empty() && ::unlink(path.c_str()) == 0;
}

bool GetFileWriteTime(const std::string& path, std::uint64_t& fileTime)
{
    fileTime = 0;
    struct stat info
    {
    };
    if (path.empty() || ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    // Seconds between 1601-01-01 and 1970-01-01.
    constexpr std::int64_t kEpochDifference = 11644473600;
    const std::int64_t seconds = static_cast<std::int64_t>(info.st_mtim.tv_sec) + kEpochDifference;
    // A time before 1601 would wrap to a huge value once unsigned.
    if (seconds < 0)
        return false;
    fileTime =
        static_cast<std::uint64_t>(seconds) * 10000000u + static_cast<std::uint64_t>(info.st_mtim.tv_nsec) / 100u;
    return true;
}

std::FILE* OpenFile(const std::string& path, const char* mode)
{
    if (path.empty() || !mode || !*mode)
        return nullptr;
    int flags = std::strchr(mode, '+') ? O_RDWR : (mode[0] == 'r' ? O_RDONLY : O_WRONLY);
    if (mode[0] == 'w')
        flags |= O_CREAT | O_TRUNC;
    else if (mode[0] == 'a')
        flags |= O_CREAT | O_APPEND;
    else if (mode[0] != 'r')
        return nullptr;
    // fopen would create with 0666 less the umask, hence open with an explicit mode.
    int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0600);
    if (fd < 0)
        return nullptr;
    std::FILE* file = ::fdopen(fd, mode);
    // fdopen takes over the descriptor only when it succeeds.
    if (!file)
        ::close(fd);
    return file;
}

bool SetCurrentFolder(const std::string& path)
{
    return !path.empty() && ::chdir(path.c_str()) == 0;
}

std::string CurrentFolder()
{
    std::string buffer(256, '\0');
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size())) {
            buffer.resize(buffer.find('\0'));
            return buffer;
        }
        // ERANGE means the buffer was too small; it doubles from 256 bytes up to a last try at 2
        // MiB.
        if (errno != ERANGE || buffer.size() > (1u << 20))
            return {};
        buffer.resize(buffer.size() * 2);
    }
}

std::string ExecutablePath()
{
    // readlink does not say whether it truncated, so grow until the answer leaves room to spare.
    std::string buffer(256, '\0');
    for (;;) {
        ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0)
            return {};
        // A 256-byte answer in a 256-byte buffer may be cut, so it is read again with 512.
        if (static_cast<size_t>(length) < buffer.size()) {
            buffer.resize(static_cast<size_t>(length));
            return buffer;
        }
        if (buffer.size() > (1u << 20))
            return {};
        buffer.resize(buffer.size() * 2);
    }
}

std::vector<std::string> FindFiles(const std::string& folder, const std::string& pattern)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return names;
    while (dirent* entry = ::readdir(dir)) {
        // FNM_PERIOD keeps "*" from matching names that begin with a dot.
        if (::fnmatch(pattern.c_str(), entry->d_name, FNM_PERIOD | FNM_CASEFOLD) != 0)
            continue;
        std::string path = (folder.empty() ? std::string(".") : folder) + "/" + entry->d_name;
        struct stat info;
        if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
            names.push_back(entry->d_name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace Nimbo::Platform
