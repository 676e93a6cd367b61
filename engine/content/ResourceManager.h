#pragma once
// The resource manager as far as start-up, the application base and the fonts need it: group records, sound ids
// and images by path.

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace Nimbo {

class Image;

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
    // The image of that path; with loading allowed an unknown path is loaded on the spot through the current
    // renderer. Empty for an empty name, a path it cannot provide or a failed load.
    std::shared_ptr<Image> GetImage(const std::string& name, bool allowLoad);

private:
    std::map<std::string, std::shared_ptr<cResGroup>> m_groups;
    std::mutex m_imageLock; // the loader thread asks for images too
    std::map<std::string, std::shared_ptr<Image>> m_images;
};

} // namespace Nimbo
