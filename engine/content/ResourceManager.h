#pragma once
// The resource manager as far as start-up, the application base, the widgets and the fonts need it: group
// records, group handles with their loading, atlases, the default font, sound ids and images by path. It holds
// no group resources yet, so loading a group only records it as loaded.

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace Pfx {
class pfxParticleSystem;
}

namespace Nimbo {

class Font;
class Image;
class cResInstance;

struct cResGroup
{
    std::string name;
    bool loaded = false;
    bool queued = false;
    int userCount = 0;
};

class ResourceManager : public std::enable_shared_from_this<ResourceManager>
{
public:
    ResourceManager();
    virtual ~ResourceManager();

    // Reads the groups a manifest declares; false with the reason in GetLastError when it cannot be read.
    virtual bool LoadManifest(const std::string& path);
    std::string GetLastError() const { return m_lastError; }
    bool HadError() const { return m_hadError; }
    // Synchronous group load: start, then one resource per call while it returns true.
    virtual void StartLoadGroup(const std::string& name);
    virtual bool LoadNextResource();

    // The group's record, created when absent; each call counts one more user.
    std::shared_ptr<cResGroup> AcquireGroupRecord(const std::string& name);
    // Makes a group name known, as a manifest does.
    void DeclareGroup(const std::string& name);
    // The one handle of a known group, made on first use; empty for an unknown group.
    virtual std::shared_ptr<cResInstance> AcquireGroup(const std::string& name);
    // Prefixes of atlas texture files and of atlas description files; "/" is appended to a name that is not empty.
    void SetAtlasImageFolder(const std::string& folder) { m_atlasImageFolder = WithSlash(folder); }
    void SetAtlasFolder(const std::string& folder) { m_atlasFolder = WithSlash(folder); }
    const std::string& GetAtlasImageFolder() const { return m_atlasImageFolder; }
    const std::string& GetAtlasFolder() const { return m_atlasFolder; }
    // Reads the atlas descriptions of that name; true when any was read.
    virtual bool LoadAtlases(const std::string& name);
    // The font with id "FONT_DEFAULT", else the first font, else none.
    virtual Font* GetDefaultFont();
    // The sound manager's id of a sound; -1 while no sound resources are known.
    virtual int GetSoundId(const std::string& name);
    // The image of that path; with loading allowed an unknown path is loaded on the spot through the current
    // renderer. Empty for an empty name, a path it cannot provide or a failed load.
    std::shared_ptr<Image> GetImage(const std::string& name, bool allowLoad);

    // Particle systems: the description at a pak path is loaded once as the template of the id ("Particle file
    // not found" when it cannot be read); users get copies, whose texture is resolved when the template has none.
    bool AddParticleSystem(const std::string& id, const std::string& path);
    // Empty for an id without a loaded template.
    virtual std::shared_ptr<Pfx::pfxParticleSystem> CreateParticleSystem(const std::string& id);

    // Used by the group handles.
    virtual bool QueueGroupLoad(const std::shared_ptr<cResGroup>& group);
    virtual void LoadGroupNow(cResGroup& group);
    virtual void UnloadGroup(cResGroup& group);
    // Loads the queued groups; a background loader reports its start and end to the application.
    virtual void StartQueuedGroupLoading();

protected:
    std::vector<std::shared_ptr<cResGroup>> m_queued;

    void SetError(const std::string& text);

private:
    struct FontRecord
    {
        std::string id;
        std::string path;
    };
    std::vector<FontRecord> m_fontRecords;
    // Loaded on first use; a font that failed is not tried again every frame.
    std::unique_ptr<Font> m_defaultFont;
    bool m_defaultFontTried = false;
    static std::string WithSlash(const std::string& folder) { return folder.empty() ? folder : folder + "/"; }

    std::string m_lastError;
    bool m_hadError = false;
    std::string m_atlasImageFolder;
    std::string m_atlasFolder;
    std::map<std::string, std::shared_ptr<cResGroup>> m_groups;
    std::set<std::string> m_declaredGroups;
    std::map<std::string, std::weak_ptr<cResInstance>> m_instances;
    std::mutex m_imageLock; // the loader thread asks for images too
    std::map<std::string, std::shared_ptr<Image>> m_images;
    std::mutex m_particleLock; // templates may be added by the loader thread
    std::map<std::string, std::shared_ptr<Pfx::pfxParticleSystem>> m_particleSystems;
};

// Starts loading the queued groups of the platform object's resource manager, when there are any.
void StartQueuedGroupLoading();

} // namespace Nimbo
