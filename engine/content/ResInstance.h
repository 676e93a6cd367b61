#pragma once
// A handle of a resource group. Everyone who needs the group holds a shared pointer to the one handle of
// that name; when the last holder lets go, the group is unloaded.

#include <memory>
#include <string>

namespace Nimbo {

class ResourceManager;
struct cResGroup;

class cResInstance
{
public:
    cResInstance(std::shared_ptr<cResGroup> group, std::weak_ptr<ResourceManager> manager);
    ~cResInstance();
    cResInstance(const cResInstance&) = delete;
    cResInstance& operator=(const cResInstance&) = delete;

    bool IsLoaded() const;
    // Loads the group on the calling thread when it is not loaded yet.
    void LoadNow();
    // Queues the group for the background loader (once); false when the manager is gone.
    bool QueueLoad();
    const std::string& GetName() const;
    const std::shared_ptr<cResGroup>& GetGroup() const { return m_group; }

private:
    std::shared_ptr<cResGroup> m_group;
    std::weak_ptr<ResourceManager> m_manager;
};

} // namespace Nimbo
