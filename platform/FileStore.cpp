#include "platform/FileStore.h"

#include "platform/ServiceSlot.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Nimbo::Platform {

namespace {

struct FdCloser
{
    int fd;
    ~FdCloser()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

std::string FolderOf(const std::string& path)
{
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// What mkstemp puts in place of "XXXXXX" after the target's name.
const char kTemporaryInfix[] = ".tmp-";
constexpr std::size_t kTemporarySuffixLength = 6;

std::string NameOf(const std::string& path)
{
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsTemporaryOf(const std::string& entry, const std::string& prefix)
{
    if (entry.size() != prefix.size() + kTemporarySuffixLength || entry.compare(0, prefix.size(), prefix) != 0)
        return false;
    return std::all_of(entry.begin() + prefix.size(), entry.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

ServiceSlot<FileStore> g_slot;

} // namespace

FileReadResult PosixFileStore::ReadFile(const std::string& path, std::size_t maxBytes, std::string& bytes)
{
    bytes.clear();
    // Non-blocking so a FIFO or device under a profile name cannot hang the reader; regular files ignore it.
    FdCloser file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    if (file.fd < 0)
        return errno == ENOENT ? FileReadResult::Missing : FileReadResult::Failed;
    struct stat info;
    if (::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode))
        return FileReadResult::Failed;
    if (static_cast<unsigned long long>(info.st_size) > maxBytes)
        return FileReadResult::TooLarge;
    // Read up to one byte past the limit so a file that grew after the size check is still refused.
    const std::size_t limit = maxBytes + 1;
    std::string buffer(std::min<std::size_t>(static_cast<std::size_t>(info.st_size) + 1, limit), '\0');
    std::size_t total = 0;
    while (total < limit) {
        if (total == buffer.size())
            buffer.resize(std::min(buffer.size() * 2, limit));
        ssize_t got = ::read(file.fd, &buffer[total], buffer.size() - total);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return FileReadResult::Failed;
        }
        if (got == 0)
            break;
        total += static_cast<std::size_t>(got);
    }
    if (total > maxBytes)
        return FileReadResult::TooLarge;
    buffer.resize(total);
    bytes.swap(buffer);
    return FileReadResult::Ok;
}

bool PosixFileStore::ReplaceFile(const std::string& path, const std::string& bytes)
{
    // The temporary file stays locked until it has been renamed into place: the clean-up of interrupted saves
    // (another copy of the program starting) passes by a locked one. A temporary removed by such a clean-up between
    // its creation and the lock is made again.
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 3 && fd < 0; ++attempt) {
        temp = path + kTemporaryInfix + std::string(kTemporarySuffixLength, 'X');
        fd = ::mkstemp(&temp[0]);
        if (fd < 0)
            return false;
        ::flock(fd, LOCK_EX);
        struct stat info;
        if (::fstat(fd, &info) == 0 && info.st_nlink == 0) {
            ::close(fd);
            fd = -1;
        }
    }
    if (fd < 0)
        return false;
    FdCloser locked{fd};
    bool ok = ::fchmod(fd, 0600) == 0;
    std::size_t done = 0;
    while (ok && done < bytes.size()) {
        long wrote = WriteSome(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            ok = false;
        else
            done += static_cast<std::size_t>(wrote);
    }
    // Synced before the rename, so the new name never stands for a part of the content.
    ok = ok && SyncFile(fd);
    ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    // Make the rename itself durable; the new content is in place either way.
    FdCloser folder{::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (folder.fd >= 0)
        ::fsync(folder.fd);
    return true;
}

bool PosixFileStore::FileExists(const std::string& path)
{
    struct stat info;
    if (::lstat(path.c_str(), &info) == 0)
        return true;
    return errno != ENOENT && errno != ENOTDIR;
}

bool PosixFileStore::MoveFile(const std::string& from, const std::string& to)
{
    return ::rename(from.c_str(), to.c_str()) == 0;
}

int PosixFileStore::RemoveLeftoverTemporaries(const std::string& path)
{
    const std::string folder = FolderOf(path);
    const std::string prefix = NameOf(path) + kTemporaryInfix;
    DIR* listing = ::opendir(folder.c_str());
    if (!listing)
        return 0;
    std::vector<std::string> found;
    while (const dirent* entry = ::readdir(listing))
        if (IsTemporaryOf(entry->d_name, prefix))
            found.push_back(entry->d_name);
    ::closedir(listing);
    int removed = 0;
    for (const std::string& name : found) {
        const std::string full = folder + "/" + name;
        // Only plain files: a folder or link of a fitting name is not ours. A temporary that a write in progress
        // holds locked (another copy of the program saving) is left to it.
        FdCloser file{::open(full.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
        struct stat opened;
        if (file.fd < 0 || ::fstat(file.fd, &opened) != 0 || !S_ISREG(opened.st_mode) ||
            ::flock(file.fd, LOCK_EX | LOCK_NB) != 0)
            continue;
        // The name must still stand for the file locked here.
        struct stat named;
        if (::lstat(full.c_str(), &named) == 0 && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino &&
            ::unlink(full.c_str()) == 0)
            ++removed;
    }
    return removed;
}

long PosixFileStore::WriteSome(int fd, const char* data, std::size_t size)
{
    return static_cast<long>(::write(fd, data, size));
}

bool PosixFileStore::SyncFile(int fd)
{
    return ::fsync(fd) == 0;
}

FileStore& SystemFileStore()
{
    static PosixFileStore real;
    return g_slot.Get(real);
}

void SetSystemFileStore(FileStore* store)
{
    g_slot.Set(store);
}

} // namespace Nimbo::Platform
