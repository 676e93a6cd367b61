#pragma once
// The place where a test installs a fake in place of a real platform service.

#include <atomic>

namespace Nimbo::Platform {

template <class Interface> class ServiceSlot
{
public:
    Interface& Get(Interface& real) const
    {
        Interface* installed = m_installed.load(std::memory_order_acquire);
        return installed ? *installed : real;
    }
    // nullptr restores the real service. An installed service must outlive its use.
    void Set(Interface* service) { m_installed.store(service, std::memory_order_release); }

private:
    std::atomic<Interface*> m_installed{nullptr};
};

} // namespace Nimbo::Platform
