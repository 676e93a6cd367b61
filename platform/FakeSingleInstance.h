#pragma once
// A single-instance service for tests: the claim's answer is set by the test, notices are counted.

#include "platform/SingleInstance.h"

namespace Nimbo::Platform {

class FakeSingleInstance : public ISingleInstance
{
public:
    InstanceClaim answer = InstanceClaim::First;
    bool reachable = true;
    std::string claimedName;
    int notifiesSent = 0;
    int pendingNotices = 0;
    bool held = false;

    InstanceClaim Acquire(const std::string& name) override
    {
        claimedName = name;
        held = answer == InstanceClaim::First;
        return answer;
    }
    bool NotifyFirst() override
    {
        ++notifiesSent;
        return reachable;
    }
    bool TakeNotification() override
    {
        const bool asked = pendingNotices > 0;
        pendingNotices = 0;
        return asked;
    }
    void Release() override { held = false; }
    std::string LastError() const override { return reachable ? "" : "not reachable"; }
};

} // namespace Nimbo::Platform
