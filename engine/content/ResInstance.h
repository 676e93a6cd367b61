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
    // An empty handle: no group, no user.
    cResInstance() = default;
    // Counts one user of the group (when there is one) until the handle goes.
    cResInstance(std::shared_ptr<cResGroup> group, std::weak_ptr<ResourceManager> manager);
    ~cResInstance();
    // A handle counts exactly one user: it moves, leaving an empty handle behind, and is never copied.
    cResInstance(cResInstance&& other) noexcept;
    cResInstance& operator=(cResInstance&& other) noexcept;
    cResInstance(const cResInstance&) = delete;
    cResInstance& operator=(const cResInstance&) = delete;

    // False without a group.
    bool IsLoaded() const;
    // Loads the group on the calling thread when it is not loaded yet.
    void LoadNow();
    // Queues the group for the background loader (once); false when the manager is gone or there is no group.
    bool QueueLoad();
    // The group's name; empty without a group.
    const std::string& GetName() const;
    const std::shared_ptr<cResGroup>& GetGroup() const { return m_group; }

private:
    // Lets the group go: tries to unload it for its last user, then counts one user less.
    void Release();

    std::shared_ptr<cResGroup> m_group;
    std::weak_ptr<ResourceManager> m_manager;
};

} // namespace Nimbo
