#pragma once
// One running copy per user: the first claims the name, later ones ask it to come forward and end.

#include <string>

namespace Nimbo::Platform {

enum class InstanceClaim
{
    First,          // this process holds the name
    AlreadyRunning, // another process holds it
    Unavailable     // no place to keep the claim; run without the check
};

class ISingleInstance
{
public:
    virtual ~ISingleInstance() = default;
    virtual InstanceClaim Acquire(const std::string& name) = 0;
    // Asks the holder of the name to bring its window forward; false when it could not be reached.
    virtual bool NotifyFirst() = 0;
    // True when a later copy asked since the last call.
    virtual bool TakeNotification() = 0;
    virtual void Release() = 0;
    virtual std::string LastError() const = 0;
};

} // namespace Nimbo::Platform
