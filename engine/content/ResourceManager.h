#pragma once
// The resource manager as far as start-up and the application base need it: group records and sound ids.

#include <map>
#include <memory>
#include <string>

namespace Nimbo {

struct cResGroup
{
    std::string name;
    bool loaded = false;
    bool queued = false;
    int userCount = 0;
};

class ResourceManager
{
public:
    // The group's record, created when absent; each call counts one more user.
    std::shared_ptr<cResGroup> AcquireGroupRecord(const std::string& name);
    // The sound manager's id of a sound; -1 while no sound resources are known.
    int GetSoundId(const std::string& name);

private:
    std::map<std::string, std::shared_ptr<cResGroup>> m_groups;
};

} // namespace Nimbo
