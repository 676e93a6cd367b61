#pragma once
// The one registry of named resources: images, sound effects, fonts, music tracks and particle systems, declared
// in XML manifests under string ids, each in a resource group, and loaded on demand or group by group. Texture
// atlases change where an image's pixels come from, not how it is looked up.

#include "Renderer/ImageResInfo.h"
#include "engine/content/ResInstance.h"

#include <atomic>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace Nimbo::Platform {
class Thread;
}

namespace Pfx {
class pfxParticleSystem;
}

namespace Nimbo {

class Font;
class Image;
class ImageTexture;
class PakListingCache;
class SimpleFont;
class XMLParser;
class XMLToken;
class cResInstance;

// The flags are read on the main thread while the loader thread sets them.
struct cResGroup
{
    std::string name;
    std::atomic<bool> loaded{false};
    std::atomic<bool> queued{false};
    std::atomic<int> userCount{0};
};

// Thrown by the typed getters; carries the manager's error text as it stood after the failure.
class ResourceManagerException : public std::exception
{
public:
    explicit ResourceManagerException(std::string text) : m_text(std::move(text)) {}
    const char* what() const noexcept override { return m_text.c_str(); }
    const std::string& GetText() const { return m_text; }

private:
    std::string m_text;
};

class ResourceManager : public std::enable_shared_from_this<ResourceManager>
{
public:
    enum ResType
    {
        kImage = 0,
        kSound = 1,
        kFont = 2,
        kMusic = 3,
        kParticle = 4
    };

    // The common record; the whole record of a music track.
    struct BaseRes
    {
        explicit BaseRes(int resourceKind) : kind(resourceKind) {}
        virtual ~BaseRes() = default;
        // Drops what was loaded; the declaration stays.
        virtual void Release() {}

        const int kind;
        std::string id;
        std::string group;
        std::string path;
    };

    // One atlas texture, shared by the placements that lie in it.
    struct AtlasDesc
    {
        std::weak_ptr<ImageTexture> texture; // the images that use it own it
        int width = 1;
        int height = 1;
        int users = 0;
        std::string name;
        bool loadedOk = false;
        bool tried = false; // a load was attempted; a failed texture is not read again for every image
    };

    // The place of one image record in an atlas.
    struct AtlasInfo
    {
        int x = 0;
        int y = 0;
        int w = 0;
        int h = 0;
        bool rotated = false;
        std::shared_ptr<AtlasDesc> atlas;
    };

    using CelAnimation = Nimbo::CelAnimation;

    struct ImageRes : BaseRes, ImageResInfo
    {
        ImageRes() : BaseRes(kImage) {}
        // Drops the record's own image; an image handed out keeps reading its cels, hot spot and size here.
        void Release() override;
        // Cuts every image still alive off this record, which is about to go.
        void Unlink();

        std::shared_ptr<Image> image;
        // Every image linked to this record that may still be held (an atlas read again, a group unloaded and
        // loaded again, an uncached load: each hands out images of its own).
        std::vector<std::weak_ptr<Image>> linked;
        std::shared_ptr<AtlasInfo> atlasInfo;
        bool pcOnly = false;
        bool highQuality = false;
    };

    struct SoundRes : BaseRes
    {
        SoundRes() : BaseRes(kSound) {}
        void Release() override;

        int soundId = -1;
    };

    struct FontRes : BaseRes
    {
        FontRes() : BaseRes(kFont) {}
        void Release() override;

        std::shared_ptr<SimpleFont> font;
        // Its last load failed (a missing or damaged description or picture): the default font stands in for it.
        bool failed = false;
        float corScaleX = 1.0f;
        float corScaleY = 1.0f;
        bool upper = false;
        bool filtering = false;
        bool correctCharWidths = false;
    };

    // The particle system is loaded with the manifest and kept as the template every user copies.
    struct ParticleRes : BaseRes
    {
        ParticleRes() : BaseRes(kParticle) {}

        std::shared_ptr<Pfx::pfxParticleSystem> system;
    };

    using ResMap = std::map<std::string, std::unique_ptr<BaseRes>>;
    using LoadList = std::deque<BaseRes*>;

    ResourceManager();
    virtual ~ResourceManager();
    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;

    // Manifests. A manifest that cannot be read still answers true; the reasons are in the error text and
    // the log.
    virtual bool LoadManifest(const std::string& path);
    std::string GetLastError() const;
    // The manager's own reports never mark it as failed; a derived manager may (SetError).
    bool HadError() const { return m_hadError.load(); }

    // Look-ups.
    std::shared_ptr<Image> GetImage(const std::string& name, bool noAlpha = false);
    Image* GetImagePtr(const std::string& name);
    std::shared_ptr<Image> LoadImageUncached(const std::string& name);
    bool HasImage(const std::string& id) const;
    ImageRes* FindImageRes(const std::string& name);
    ImageRes* RegisterImage(const std::string& name);
    ImageRes* RegisterAndLoadImage(const std::string& name, bool noAlpha = false);
    std::shared_ptr<Image> EnsureImageLoaded(ImageRes& record, bool noAlpha);
    bool LoadLooseImage(ImageRes& record, bool noAlpha);
    int RegisterAndLoadSound(const std::string& name);
    virtual int GetSoundId(const std::string& name);
    // A font whose load failed is stood in for by the default font (null when that has none either).
    Font* FindFont(const std::string& id);
    // The font of "FONT_DEFAULT" when it is loaded, else the loaded font of the lowest id; null when none is loaded.
    virtual Font* GetDefaultFont();
    // A new system copied from the particle record's template; empty for an unknown id or a record without one.
    virtual std::shared_ptr<Pfx::pfxParticleSystem> CreateParticleSystem(const std::string& id);
    // Declares a particle record at run time (no group) and loads its template; false when it has none.
    bool AddParticleSystem(const std::string& id, const std::string& path);

    // Typed getters: a missing id throws ResourceManagerException.
    virtual int GetSound(const std::string& id);
    virtual std::string GetMusic(const std::string& id);
    virtual Font* GetFont(const std::string& id);
    // A declared particle record whose file did not load gives null with a warning instead of throwing.
    virtual std::shared_ptr<Pfx::pfxParticleSystem> GetParticleSystem(const std::string& id);

    // Groups.
    virtual void StartLoadGroup(const std::string& name);
    // One load step of the current group; false at its end.
    virtual bool LoadNextResource();
    virtual bool LoadGroup(const std::string& name);
    // Releases the group's resources (every record for an empty name); the number of names removed from the
    // loaded set.
    virtual int UnloadGroup(const std::string& name);
    virtual void UnloadGroupTable(ResMap& table, const std::string& name);
    int CountGroupResources(const std::string& name) const;
    // The picture files a load of the group would read, in its load order, for the fonts and images it still has
    // to load: each font's glyph picture ("_" + the description's name, beside it, as the demo's fonts name it)
    // and each image's own file with its alpha companion; for images that come out of an atlas, the atlas's texture
    // once, where it still has to be read.
    std::vector<std::string> ListPicturesToLoad(const std::string& name) const;
    bool IsGroupLoaded(const std::string& name) const;
    // The names of the group records in the order they were first asked for, and how many of a group's
    // resources are loaded now.
    std::vector<std::string> GetGroupNames() const;
    int CountLoadedResources(const std::string& name) const;

    // A new handle on the group's record (created when absent): one more user until the handle goes.
    cResInstance AcquireGroupRecord(const std::string& name);
    // Makes a group name known without resources, as an empty manifest section does.
    void DeclareGroup(const std::string& name);
    // The one handle of a declared group, made on first use; empty for an unknown group.
    virtual std::shared_ptr<cResInstance> AcquireGroup(const std::string& name);
    // Used by the group handles.
    virtual bool QueueGroupLoad(const std::shared_ptr<cResGroup>& group);
    virtual void LoadGroupNow(cResGroup& group);
    virtual void TryUnloadGroup(cResGroup& group);
    // Hands the queued groups to the loader thread, which reports the start and the end to the application.
    // Waits first for a running background load to end; an empty queue starts nothing.
    virtual void StartQueuedGroupLoading();
    // A background load runs (from its start until the loader thread has finished its work).
    bool IsLoaderBusy() const { return m_busy.load() != 0; }
    // Resources of the queued groups, counted when each was queued; 0 again once the loader has finished.
    int GetLoadTotal() const { return m_total.load(); }
    // The names of the groups the loader thread is working through; empty while none runs.
    std::vector<std::string> GetLoadingNames() const;
    // Stops a running background load after its current step and waits for the loader thread to end. Run at
    // shutdown, before the manager goes; afterwards loading works again.
    void JoinLoader();

    // Atlases: the descriptions "N.xml", "N_auto_png.xml" and "N_auto_pnghq.xml" of the atlas folder; true when
    // any was read without failure.
    virtual bool LoadAtlases(const std::string& name);
    void SetAtlasFolder(const std::string& folder);
    void SetAtlasImageFolder(const std::string& folder);
    const std::string& GetAtlasFolder() const { return m_atlasFolder; }
    const std::string& GetAtlasImageFolder() const { return m_atlasImageFolder; }

    // The tables, for the tools and tests that list them.
    const ResMap& GetImageTable() const { return m_images; }
    const ResMap& GetSoundTable() const { return m_sounds; }
    const ResMap& GetFontTable() const { return m_fonts; }
    const ResMap& GetMusicTable() const { return m_music; }
    const ResMap& GetParticleTable() const { return m_particles; }

protected:
    // Parsing, one operation per element kind.
    virtual bool ParseCommon(const XMLToken& element, std::unique_ptr<BaseRes> record, ResMap& table);
    virtual bool ParseSound(const XMLToken& element);
    virtual bool ParseMusic(const XMLToken& element);
    virtual bool ParseImage(const XMLToken& element);
    virtual bool ParseFont(const XMLToken& element);
    virtual bool ParseParticle(const XMLToken& element);
    virtual bool ParseSetDefaults(const XMLToken& element);
    virtual bool ParseResources();

    // Loading.
    virtual bool LoadImage(ImageRes& record, bool noAlpha);
    virtual bool LoadFont(FontRes& record);
    // The record's font, or the default font in place of one that failed to load; null while it is not loaded.
    Font* FontOrStandIn(const FontRes& record);
    virtual bool LoadSound(SoundRes& record);
    virtual bool LoadAtlasTexture(const std::shared_ptr<ImageTexture>& texture, const std::string& name, int width,
                                  int height, bool highQuality);
    // Reads the particle description of a record into its template; false when it cannot.
    virtual bool LoadParticleTemplate(ParticleRes& record);
    // A new system copied from the record's template; empty without one.
    virtual std::shared_ptr<Pfx::pfxParticleSystem> CopyParticleTemplate(const ParticleRes& record);

    // Records the error text and returns false (see GetLastError).
    bool Fail(const std::string& message);
    // A failure that also marks the manager as failed, for derived managers.
    void SetError(const std::string& text);

    std::vector<std::shared_ptr<cResGroup>> m_queued;

private:
    bool ReadSections();
    void DeclareAtRunTime(bool (ResourceManager::*parse)(const XMLToken&), const std::string& path,
                          const std::string& id);
    bool NextManifestToken(XMLToken& token);
    bool AtlasBranch(ImageRes& record, bool& outcome);
    bool ReadAtlasFile(XMLParser& parser, const std::string& descriptionPath);
    bool ReadMetaAtlas(XMLParser& parser, const std::string& descriptionPath);
    bool ReadAtlasSet(XMLParser& parser, const std::string& descriptionPath, int setIndex);
    bool ReadAtlas(XMLParser& parser, const XMLToken& element, const std::string& descriptionPath, int setIndex,
                   int atlasIndex);
    bool ReadAtlasImage(XMLParser& parser, const XMLToken& element, const std::shared_ptr<AtlasDesc>& atlas);
    void BindToAtlas(ImageRes& record, const std::shared_ptr<AtlasInfo>& placement,
                     const std::shared_ptr<Image>& image);
    void AddToCurrentList(BaseRes* record);
    // The loader thread's body.
    void GroupLoaderThread();
    void WaitWhileLoaderBusy() const;
    bool IsBeingLoaded(const std::string& name) const;

    // Where one thread's stepping through a group stands: a synchronous load on the main thread and the loader
    // thread each keep their own.
    struct LoadCursor
    {
        LoadList* list = nullptr;
        std::size_t position = 0;
        // The folder listings of this load, made at its first step outside listings its caller holds: most
        // look-ups of a picture (other extensions, its alpha companion, its hit mask) ask for files that are not
        // there. A step within the caller's listings uses those, and the cursor keeps no link to them.
        std::shared_ptr<PakListingCache> listings;
    };
    LoadCursor& CursorOfThisThread();

    ResMap m_images;
    ResMap m_sounds;
    ResMap m_fonts;
    ResMap m_music;
    ResMap m_particles;

    // Written by a synchronous load and the loader thread alike.
    std::string m_lastError;
    mutable std::mutex m_errorLock;
    std::atomic<bool> m_hadError{false};

    // Manifest parsing state; the parser exists only inside LoadManifest.
    XMLParser* m_parser = nullptr;
    bool m_parserEnded = false;
    std::string m_currentGroup;
    std::string m_defaultPath;
    std::string m_idPrefix;

    std::map<std::string, LoadList> m_loadLists;
    LoadList* m_currentList = nullptr; // the list records are declared into while a manifest is read
    std::map<std::thread::id, LoadCursor> m_cursors;
    std::set<std::string> m_loadedGroups;
    mutable std::mutex m_stateLock; // the cursors and the loaded set, touched by both threads

    // The background loader. The loader lock is held by the loader thread for its whole run; the loading names
    // have a small lock of their own so the main thread can ask about them without waiting for the load.
    std::unique_ptr<Platform::Thread> m_loader;
    std::mutex m_loaderLock;
    mutable std::mutex m_loadingNamesLock;
    std::vector<std::string> m_loadingNames;
    std::atomic<int> m_busy{0};
    std::atomic<int> m_total{0};
    std::atomic<bool> m_stopLoading{false};

    std::vector<std::shared_ptr<cResGroup>> m_groups; // in the order they were first asked for
    std::map<std::string, std::weak_ptr<cResInstance>> m_instances;

    std::string m_atlasFolder;
    std::string m_atlasImageFolder;
};

// Starts loading the queued groups of the platform object's resource manager, when there are any.
void StartQueuedGroupLoading();

} // namespace Nimbo
