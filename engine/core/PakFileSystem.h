#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// PhysicsFS's read handle; callers pass it through and never look inside.
struct PHYSFS_File;

namespace Nimbo {

using PakFile = PHYSFS_File;

// Names of this length or longer are refused as not found.
constexpr std::size_t kPakMaxNameBytes = 360;
// The same limit for names given as wide text, measured after conversion to UTF-8.
constexpr std::size_t kPakMaxWideNameBytes = 512;

bool PakFileSystemInit(const char* programPath);
void PakFileSystemShutdown();
// True between a successful start and the shutdown.
bool PakFileSystemIsInit();
// Mounts an archive or folder at the front of the search path, or at its end when append is set.
bool PakMount(const std::string& path, const char* mountPoint, bool append);
void PakWalkSearchPath();
// The search path, first entry first (for logs and tests).
std::vector<std::string> PakSearchPath();

// Names may use "\" or "/" and any letter case; the mode is ignored, files are always opened for reading.
PakFile* PakFileOpen(const char* name, const char* mode);
PakFile* PakFileOpenWide(const wchar_t* name, const wchar_t* mode);
int PakFileClose(PakFile* file);
// Origin 0 start, 1 current, 2 end; any other origin gives -1 without moving. Non-zero when the position was set.
int PakFileSeek(PakFile* file, std::int64_t offset, int origin);
std::int64_t PakFileTell(PakFile* file);
std::int64_t PakFileLength(PakFile* file);
// Returns the number of whole items read.
std::size_t PakFileRead(void* buffer, std::size_t itemSize, std::size_t itemCount, PakFile* file);
// -1 at the end of the file, else 0.
int PakFileEof(PakFile* file);
// Reads the file from its position to its end, of the given length (what the layer states), into a new buffer
// followed by padding zero bytes; size is what was read. The stated length is taken on trust up to
// kPakTrustedLength; beyond that the buffer grows as the data comes, since a broken pak may state gigabytes for
// a few bytes. A file longer than kPakLongestFile is refused: a broken entry may also give bytes without end (the
// inflater of PhysicsFS does for some corrupt deflate streams), and no data file of ours comes near it. False (and
// logged) when memory runs out or the file is longer.
constexpr std::size_t kPakTrustedLength = std::size_t(16) << 20;
constexpr std::size_t kPakLongestFile = std::size_t(64) << 20;
bool PakFileReadWhole(PakFile* file, std::uint64_t length, std::size_t padding, std::unique_ptr<std::uint8_t[]>& data,
                      std::size_t& size);
bool PakFileExists(const char* name);
// The archive or folder of the search path that serves the name; null when none does. The text stays valid while
// that entry is mounted.
const char* PakFileSource(const char* name);
// The first time after the layer started that a file of this kind (a format: "JPEG picture", "AU sound") is read,
// logs which file it was and where it came from, so the log shows every format the game reads and from which pak.
void PakNoteFirstRead(const char* kind, const std::string& name);

// The folder listings of one load. While a cache is in use on a thread, a look-up on that thread whose name is in
// none of the folders its forms look in (in any letter case) is answered "not there" at once, instead of asking
// every entry of the search path for each form of the name; a name the listings do hold, or one they cannot
// vouch for, is looked up as without the cache, so what is found stays the same. Each folder is listed on first
// use, once for the cache's life (all entries of the search path together, loose files beside a pak among them);
// a mount drops the listings. A group load keeps one for its run, so a file put in place between two loads is
// seen by the next, unless the loads run within a scope of a cache of their caller's.
class PakListingCache
{
public:
    PakListingCache();
    ~PakListingCache();
    PakListingCache(const PakListingCache&) = delete;
    PakListingCache& operator=(const PakListingCache&) = delete;

    // True when the listings show that no form of the name can be found.
    bool ShowsMissing(const std::string& name);

private:
    struct Listings;
    std::unique_ptr<Listings> m_listings;
};

// Puts a cache in use on this thread for the scope's life (a null cache: none); the one in use before comes back.
class PakListingScope
{
public:
    explicit PakListingScope(PakListingCache* cache);
    ~PakListingScope();
    // The cache in use on this thread, or null.
    static PakListingCache* Current();
    PakListingScope(const PakListingScope&) = delete;
    PakListingScope& operator=(const PakListingScope&) = delete;

private:
    PakListingCache* m_previous;
};

// The game's archives as the application mounts them before anything else is read.
struct PakMountRequest
{
    std::string baseFolder;                // where the relative names start; empty for the current folder
    std::vector<std::string> pakLanguages; // the OS services' list of pak languages
    std::string languageCode;              // "-lang=" value; empty when not given
    std::string dataFolder = "data";       // the package's data folder
    std::string gamesFolder;               // the games folder of the development tree
};

struct PakMountResult
{
    bool releaseLayout = false; // Game.pak was mounted
    std::string language;       // the chosen language (in the development layout the OS services keep theirs)
};

// Release layout (Game.pak found): language pak, Game.pak, program folder.
// Development layout: program folder, then the language and common folders of the near and far trees.
PakMountResult PakMountGame(const PakMountRequest& request);

} // namespace Nimbo
