#pragma once
// The claim is a lock file held with flock; the notice travels over a datagram socket beside it. Both live in
// the per-user runtime folder, readable and writable by the user alone.

#include "platform/SingleInstance.h"

#include <string>

namespace Nimbo::Platform {

class UnixSingleInstance : public ISingleInstance
{
public:
    // An empty folder means $XDG_RUNTIME_DIR, else a private folder of this user under /tmp.
    explicit UnixSingleInstance(std::string folder = {});
    ~UnixSingleInstance() override;
    UnixSingleInstance(const UnixSingleInstance&) = delete;
    UnixSingleInstance& operator=(const UnixSingleInstance&) = delete;

    InstanceClaim Acquire(const std::string& name) override;
    bool NotifyFirst() override;
    bool TakeNotification() override;
    void Release() override;
    std::string LastError() const override { return lastError_; }

    const std::string& LockPath() const { return lockPath_; }
    const std::string& SocketPath() const { return socketPath_; }

    // The name reduced to characters that are safe in a file name.
    static std::string SafeName(const std::string& name);

private:
    bool ResolveFolder();

    std::string folder_;
    std::string lockPath_, socketPath_;
    std::string lastError_;
    int lockFd_ = -1;
    int socketFd_ = -1;
};

} // namespace Nimbo::Platform
