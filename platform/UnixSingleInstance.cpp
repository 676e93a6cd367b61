#include "platform/UnixSingleInstance.h"

#include "platform/Environment.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace Nimbo::Platform {

namespace {

constexpr char kNotice[] = "raise";

bool FillAddress(const std::string& path, sockaddr_un& addr)
{
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path)
        return false;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return true;
}

std::string Errno(const std::string& what)
{
    return what + ": " + std::strerror(errno);
}

} // namespace

UnixSingleInstance::UnixSingleInstance(std::string folder) : folder_(std::move(folder)) {}

UnixSingleInstance::~UnixSingleInstance()
{
    Release();
}

std::string UnixSingleInstance::SafeName(const std::string& name)
{
    std::string out;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                        c == '_' || c == '.';
        out += ok ? c : '_';
        if (out.size() == 64)
            break;
    }
    if (out.empty() || out[0] == '.')
        out.insert(out.begin(), '_');
    return out;
}

namespace {

// Someone else's folder, or one others may write into, cannot hold our claim safely.
bool IsPrivateFolder(const std::string& folder)
{
    struct stat st
    {
    };
    return lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 0022) == 0;
}

} // namespace

bool UnixSingleInstance::ResolveFolder()
{
    if (folder_.empty()) {
        std::string runtime;
        // A runtime folder that is named but cannot hold the claim (a file, a shared folder such as /tmp) counts as
        // none: the claim then lies where every copy without one looks, rather than nowhere, which would let two
        // copies run on one player's files.
        if (SystemEnvironment().Get("XDG_RUNTIME_DIR", runtime) && !runtime.empty() && runtime[0] == '/' &&
            IsPrivateFolder(runtime)) {
            folder_ = runtime;
        } else {
            folder_ = "/tmp/nimbo-" + std::to_string(getuid());
            if (mkdir(folder_.c_str(), 0700) != 0 && errno != EEXIST) {
                lastError_ = Errno("cannot create " + folder_);
                return false;
            }
        }
    }
    if (!IsPrivateFolder(folder_)) {
        lastError_ = "runtime folder " + folder_ + " is missing or not private";
        return false;
    }
    return true;
}

InstanceClaim UnixSingleInstance::Acquire(const std::string& name)
{
    Release();
    if (!ResolveFolder())
        return InstanceClaim::Unavailable;
    const std::string base = folder_ + "/" + SafeName(name);
    lockPath_ = base + ".lock";
    socketPath_ = base + ".sock";

    const auto lock = [this](const std::string& path) {
        if (flock(lockFd_, LOCK_EX | LOCK_NB) == 0)
            return InstanceClaim::First;
        const bool held = errno == EWOULDBLOCK;
        lastError_ = Errno("cannot lock " + path);
        close(lockFd_);
        lockFd_ = -1;
        return held ? InstanceClaim::AlreadyRunning : InstanceClaim::Unavailable;
    };
    lockFd_ = open(lockPath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lockFd_ < 0) {
        lastError_ = Errno("cannot open " + lockPath_);
        // No file can be made for the claim (a runtime folder out of space or inodes): the folder itself, which
        // is this user's alone, is locked in its place, so that two copies still cannot both run on one player's
        // files. Nothing else can be made there either, so a second copy cannot raise this one.
        lockFd_ = open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
        if (lockFd_ < 0)
            return InstanceClaim::Unavailable;
        return lock(folder_);
    }
    if (const InstanceClaim claim = lock(lockPath_); claim != InstanceClaim::First)
        return claim;

    // We hold the lock, so a socket file left here belongs to a copy that is gone.
    sockaddr_un addr{};
    if (!FillAddress(socketPath_, addr)) {
        lastError_ = "socket path too long: " + socketPath_;
        return InstanceClaim::First;
    }
    unlink(socketPath_.c_str());
    socketFd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (socketFd_ < 0 || bind(socketFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        chmod(socketPath_.c_str(), 0600) != 0) {
        lastError_ = Errno("cannot listen on " + socketPath_);
        if (socketFd_ >= 0)
            close(socketFd_);
        socketFd_ = -1;
    }
    return InstanceClaim::First;
}

bool UnixSingleInstance::NotifyFirst()
{
    sockaddr_un addr{};
    if (socketPath_.empty() || !FillAddress(socketPath_, addr))
        return false;
    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        lastError_ = Errno("socket");
        return false;
    }
    const bool sent = sendto(fd, kNotice, sizeof kNotice - 1, MSG_NOSIGNAL | MSG_DONTWAIT,
                             reinterpret_cast<sockaddr*>(&addr), sizeof addr) == ssize_t(sizeof kNotice - 1);
    if (!sent)
        lastError_ = Errno("cannot reach the running copy at " + socketPath_);
    close(fd);
    return sent;
}

bool UnixSingleInstance::TakeNotification()
{
    if (socketFd_ < 0)
        return false;
    bool asked = false;
    char buffer[16];
    for (;;) {
        const ssize_t n = recv(socketFd_, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n < 0)
            break;
        if (n == ssize_t(sizeof kNotice - 1) && std::memcmp(buffer, kNotice, n) == 0)
            asked = true;
    }
    return asked;
}

void UnixSingleInstance::Release()
{
    if (socketFd_ >= 0) {
        close(socketFd_);
        socketFd_ = -1;
        unlink(socketPath_.c_str());
    }
    // The lock file stays: removing it while held would let two copies lock different files.
    if (lockFd_ >= 0) {
        close(lockFd_);
        lockFd_ = -1;
    }
}

} // namespace Nimbo::Platform
