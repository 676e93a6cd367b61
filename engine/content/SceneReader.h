#pragma once
// The scene file reader behind Scene::Load: the sections, the element dispatcher of clip bodies and the elements
// that compose scenes from other files. One reader serves one Load; included library files swap the scene's XML
// reader while they are read.

#include "Renderer/Color.h"
#include "engine/content/Scene.h"
#include "engine/content/SceneAttributes.h"
#include "engine/core/XMLToken.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Nimbo {

class Clip;
class Font;
class Image;
class XMLToken;
struct CommonAttributes;
struct ContentAttributes;

class SceneReader
{
public:
    // Element bodies nest at most this deep; deeper bodies are skipped (the reader recurses per level).
    static constexpr int kMaxNesting = 200;
    // A load builds at most this many clips (imports of imports grow a file's clips exponentially); a file that
    // asks for more fails to load.
    static constexpr std::size_t kMaxClips = 250000;

    explicit SceneReader(Scene& scene) : m_scene(scene) {}

    void ReadSections();
    // With the colour the parent's own colour will have when its body ends, the children get their colours as they
    // are read (see Body).
    void ReadElements(Clip& parent, const Color* ownColour = nullptr);
    // False when the element is not for this platform (its body is then not read). The root has no parent.
    bool ReadClipElement(const XMLToken& token, Clip* parent, bool isRoot);
    bool ReadLibraryFile(const std::string& path);

    // Reads the next token; fails unless it ends an element.
    void ExpectEnd();
    // Skips the element whose start was just read, nested elements included.
    void SkipElement();
    // Skips the rest of a body too deep to read; the end of input ends it as it ends every body being read.
    void SkipBody();

    // Logs a message with the file and line being read.
    void Report(const std::string& message);
    // Logs once per load that elements of this name are passed over.
    void NoteUnknown(const char* name);
    // Logs once per load that elements of this kind cannot be built by this build.
    void NoteNotBuilt(const char* kind);

    // Hands the colours down both trees once the load has succeeded: what the root's children got as each was
    // finished is not handed again.
    void FinishColours();

    // The resource manager's picture of this id or path, or none; stored then points to the name as a string. A
    // name is asked of the manager until it first answers, and then taken from that answer for the rest of the load;
    // the picture and the name stay where they are for the rest of the load.
    const std::shared_ptr<Image>* FindImage(const char* name, const std::string*& stored);
    // The resource manager's font of this id, or none; asked once per id found.
    Font* FindFont(const char* name);

private:
    XMLParser& Parser() { return *m_scene.m_reader; }
    // The attribute values of a start tag the parser read.
    SceneAttributeValues ValuesOf(const XMLToken& token);
    const std::weak_ptr<Scene>& Self() const { return m_scene.m_self; }

    void ReadModifier(const XMLToken& token, Clip& parent);
    void ReadText(const XMLToken& token, Clip& parent);
    void ReadImage(const XMLToken& token, Clip& parent);
    void ReadRectOrFrame(const XMLToken& token, Clip& parent, bool frame);
    void ReadValue(const XMLToken& token, Clip& parent);
    void ReadParticle(const XMLToken& token, Clip& parent);
    void ReadAnimation(const XMLToken& token, Clip& parent);
    // Reads the tokens inside into the start token itself.
    void ReadTimelines(XMLToken& token, Clip& parent);
    void ReadSound(const XMLToken& token, Clip& parent);
    void ReadInclude(const XMLToken& token);
    void ReadImport(const XMLToken& token, Clip& parent);
    void ReadMerge(const XMLToken& token, Clip& parent);
    void ReadGraph(const XMLToken& token);
    void ReadVariablesSection();

    // A new clip of this scene, counted against kMaxClips.
    std::shared_ptr<Clip> NewClip(const char* name);
    // A new clip placed and shown as its common attributes say (transform, draw centre, visibility, absolute
    // drawing), for the elements that make a plain clip of them.
    std::shared_ptr<Clip> NewPlacedClip(const CommonAttributes& common);
    // Adds a clip just made as the last child of the clip whose body is being read; false when it is refused
    // (a sibling has its name). The clip is taken from the pointer when the parent takes it over; a clip refused
    // stays with the caller. A copy that Clone has just made may hold children of its own.
    bool AddToBody(Clip& parent, std::shared_ptr<Clip>&& clip, bool freshCopy = false);
    // Reads the body of a clip that is already attached. Until its end the clip counts as not yet built, so
    // imports do not find it or anything below it.
    void ReadOpenBody(Clip& clip, const Color& ownColour);
    void CountClips(std::size_t count);
    struct Body;
    // Hands the body's colour down each child added to it since the last call.
    void ColourNewChildren(const Clip& parent, Body& body);

    Scene& m_scene;
    std::vector<const Clip*> m_open;
    // What the reader knows of the clip whose body is being read.
    // Its world matrix, worked out once, when its first child is added: nothing read in a body moves the clip that
    // holds it, and every child added takes it as its parent matrix.
    // Its effective colour, where the colours of the whole body can be handed down as it is read: in the root's
    // tree, outside animations. A child is finished when its element has been read; nothing later in the file
    // changes it or reads its colours, so it gets them then, while its clips are fresh in the cache, rather than
    // in a walk over the whole tree at the end. The clip's own colour is known from its start tag. Inside an
    // animation the frame the animation jumps to reads the colours of its clips as they stand (not yet handed
    // down): there the animation gets its colours once it is finished.
    struct Body
    {
        Matrix3 world;
        bool worldKnown = false;
        bool colours = false;
        Color colour;
        // How many of the children have their colours.
        std::size_t coloured = 0;
        // The names of the children as bits of a filter: a clip whose name's bit is clear has no sibling of that
        // name, and is added without a search through the children. The children are taken in as they are found
        // (the last one taken in tells that the list has only grown since: while a body is read, children are
        // only ever appended to it, and no child is renamed). Cleared with the world matrix, when the first child
        // arrives: most bodies get none.
        std::uint64_t names[8];
        std::size_t named;
        const Clip* lastNamed;
    };
    // A hash of a name's length and its first and last bytes (where numbered siblings differ). Multiplicative: its
    // top bits are those every byte of the name reaches.
    static std::uint64_t NameHash(const char* name, std::size_t length)
    {
        std::uint64_t first = 0;
        std::uint64_t last = 0;
        if (length >= 8) {
            std::memcpy(&first, name, 8);
            std::memcpy(&last, name + length - 8, 8);
        } else {
            for (std::size_t k = 0; k < length; ++k)
                first = first << 8 | static_cast<unsigned char>(name[k]);
        }
        return ((first * 0xC2B2AE3D27D4EB4Full) ^ last ^ length) * 0x9E3779B97F4A7C15ull;
    }
    // The bit of a name in a body's filter of 512: the top nine bits of its hash.
    static unsigned NameBit(const std::string& name) { return unsigned(NameHash(name.data(), name.size()) >> 55); }
    const Clip* m_bodyClip = nullptr;
    Body* m_body = nullptr;
    // The clip whose body has just been read with its colours handed down.
    const Clip* m_colouredBody = nullptr;
    std::size_t m_clips = 0;
    int m_nesting = 0;
    std::set<std::string> m_noted;
    // The clips of a template still to be counted, kept between imports.
    std::vector<std::pair<const Clip*, int>> m_pending;
    // The token ExpectEnd reads into, and those of the bodies being read, one per level of nesting.
    XMLToken m_endToken;
    std::vector<std::unique_ptr<XMLToken>> m_tokens;
    // What the names that elements give were found to be, for the rest of the load. A scene names few pictures
    // and fonts, over and over: the table is open addressing on a hash of a name's length and its first and last
    // bytes, and a name's string stays where it is for the whole load.
    template <class T> class FoundNames
    {
    public:
        struct Entry
        {
            std::string name;
            T value;
        };
        const Entry* Find(const char* name, std::size_t length) const
        {
            if (m_slots.empty())
                return nullptr;
            const std::size_t mask = m_slots.size() - 1;
            for (std::size_t at = NameHash(name, length) >> m_shift;; at = (at + 1) & mask) {
                const Entry* entry = m_slots[at];
                if (!entry)
                    return nullptr;
                if (entry->name.size() == length && std::memcmp(entry->name.data(), name, length) == 0)
                    return entry;
            }
        }
        // For a name that Find did not find.
        const Entry& Add(const char* name, std::size_t length, T value)
        {
            m_entries.push_back(std::make_unique<Entry>(Entry{std::string(name, length), std::move(value)}));
            if (m_entries.size() * 2 > m_slots.size()) {
                m_slots.assign(m_slots.empty() ? 64 : m_slots.size() * 2, nullptr);
                m_shift = m_slots.size() == 64 ? 58 : m_shift - 1;
                for (const auto& entry : m_entries)
                    Place(entry.get());
            } else {
                Place(m_entries.back().get());
            }
            return *m_entries.back();
        }

    private:
        void Place(const Entry* entry)
        {
            const std::size_t mask = m_slots.size() - 1;
            std::size_t at = NameHash(entry->name.data(), entry->name.size()) >> m_shift;
            while (m_slots[at])
                at = (at + 1) & mask;
            m_slots[at] = entry;
        }

        std::vector<std::unique_ptr<Entry>> m_entries;
        std::vector<const Entry*> m_slots; // a power of two, at most half full
        unsigned m_shift = 58;              // 64 less the bits of a slot's index
    };
    FoundNames<std::shared_ptr<Image>> m_images;
    FoundNames<Font*> m_fonts;
    // The root as its body ended: the colour its children got, and how many got it.
    const Clip* m_root = nullptr;
    Color m_rootColour;
    std::size_t m_rootColoured = 0;
};

} // namespace Nimbo
