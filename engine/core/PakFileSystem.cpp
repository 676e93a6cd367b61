#include "engine/core/PakFileSystem.h"

#include "engine/core/Log.h"
#include "engine/core/TextUtils.h"

#include <physfs.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Nimbo {
namespace {

char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string LowerCaseForm(const std::string& name)
{
    std::string out(name);
    for (char& c : out)
        c = (c == '\\') ? '/' : LowerAscii(c);
    return out;
}

std::string SeparatorForm(const std::string& name)
{
    const std::string sep = PHYSFS_getDirSeparator();
    std::string out;
    out.reserve(name.size());
    for (char c : name) {
        if (c == '\\' || c == '/')
            out += sep;
        else
            out += c;
    }
    return out;
}

// Hands each entry of a folder of the search path to take; false when the layer refused to list it.
template <typename Take> bool ListFolder(const std::string& folder, Take take)
{
    char** names = PHYSFS_enumerateFiles(folder.c_str());
    if (!names)
        return false;
    for (char** n = names; *n; ++n)
        take(*n);
    PHYSFS_freeList(names);
    return true;
}

// The data was written for a case-insensitive file system: when the exact forms miss, each path element is
// matched against the folder listing without regard to case. Listings are cached until the search path changes.
class CaseFolder
{
public:
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_listings.clear();
    }

    bool Resolve(const std::string& lowerName, std::string& actual)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::string path;
        std::size_t start = 0;
        bool any = false;
        while (start <= lowerName.size()) {
            std::size_t end = lowerName.find('/', start);
            if (end == std::string::npos)
                end = lowerName.size();
            const std::string element = lowerName.substr(start, end - start);
            start = end + 1;
            if (element.empty() || element == ".")
                continue;
            const Listing& listing = ListingOf(path);
            auto it = listing.find(element);
            if (it == listing.end())
                return false;
            path = path.empty() ? it->second : path + "/" + it->second;
            any = true;
        }
        if (!any)
            return false;
        actual = path;
        return true;
    }

private:
    using Listing = std::unordered_map<std::string, std::string>;

    const Listing& ListingOf(const std::string& folder)
    {
        auto found = m_listings.find(folder);
        if (found != m_listings.end())
            return found->second;
        Listing& listing = m_listings[folder];
        ListFolder(folder, [&listing](const char* name) { listing.emplace(LowerCaseForm(name), name); });
        return listing;
    }

    std::mutex m_mutex;
    std::unordered_map<std::string, Listing> m_listings;
};

CaseFolder& Folding()
{
    static CaseFolder folding;
    return folding;
}

// Raised whenever the search path changes: listings taken before are dropped.
std::atomic<unsigned> g_searchPathVersion{0};

void SearchPathChanged()
{
    Folding().Clear();
    ++g_searchPathVersion;
}

thread_local PakListingCache* t_listingCache = nullptr;

bool NameAcceptable(const char* name)
{
    return name && *name && std::char_traits<char>::length(name) < kPakMaxNameBytes;
}

template <typename Try> auto TryForms(const char* name, Try attempt) -> decltype(attempt(std::string()))
{
    using Result = decltype(attempt(std::string()));
    if (!PHYSFS_isInit() || !NameAcceptable(name))
        return Result{};
    const std::string given(name);
    const std::string lower = LowerCaseForm(given);
    if (t_listingCache && t_listingCache->ShowsMissing(given))
        return Result{};
    if (Result r = attempt(lower))
        return r;
    // A name without capitals has one form only: asking twice would only ask the search path the same again.
    const std::string separated = SeparatorForm(given);
    if (separated != lower) {
        if (Result r = attempt(separated))
            return r;
    }
    std::string actual;
    if (Folding().Resolve(lower, actual))
        return attempt(actual);
    return Result{};
}

bool IsFile(const std::string& name)
{
    PHYSFS_Stat st;
    return PHYSFS_stat(name.c_str(), &st) != 0 && st.filetype != PHYSFS_FILETYPE_DIRECTORY;
}

// An archive file read through a buffer of its own. PhysicsFS reads a zip directory field by field, a few bytes
// at a time, and asks for the position around each entry: straight on the file that is a system call for each,
// ten thousand for a directory of a few hundred entries, tens of milliseconds at the game's start. Here a read is
// served from the buffer where it can, a seek only moves the position, and a read of a buffer's length or more goes to
// the file directly. Each duplicate (PhysicsFS makes one for every file it opens inside the archive) opens the
// file anew, with its own buffer and position.
class BufferedArchiveFile
{
public:
    // Bytes that the stream serves in place of the file's own at their offset (an archive's directory rewritten).
    struct Patch
    {
        PHYSFS_uint64 offset;
        std::string bytes;
    };
    using Patches = std::shared_ptr<const std::vector<Patch>>;

    // A PhysicsFS stream over the file, or none when it cannot be opened or measured.
    static PHYSFS_Io* Open(const std::string& path, PHYSFS_uint64 position = 0, Patches patches = nullptr)
    {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        if (!file)
            return nullptr;
        // The buffering is ours: the stream's own would copy every byte a second time.
        std::setvbuf(file, nullptr, _IONBF, 0);
        const std::int64_t size = SizeOf(file);
        if (size < 0) {
            std::fclose(file);
            return nullptr;
        }
        auto* stream = new (std::nothrow) BufferedArchiveFile(path, file, static_cast<PHYSFS_uint64>(size));
        auto* io = stream ? new (std::nothrow) PHYSFS_Io : nullptr;
        if (!io) {
            delete stream;
            std::fclose(file);
            return nullptr;
        }
        stream->m_position = std::min(position, stream->m_size);
        stream->m_patches = std::move(patches);
        *io = PHYSFS_Io{0, stream, Read, nullptr, Seek, Tell, Length, Duplicate, nullptr, Destroy};
        return io;
    }

private:
    static constexpr std::size_t kBufferBytes = 32 * 1024;

    BufferedArchiveFile(const std::string& path, std::FILE* file, PHYSFS_uint64 size)
        : m_path(path), m_file(file), m_size(size)
    {
    }
    ~BufferedArchiveFile() { std::fclose(m_file); }

    static std::int64_t SizeOf(std::FILE* file)
    {
        if (std::fseek(file, 0, SEEK_END) != 0)
            return -1;
        const long size = std::ftell(file);
        if (size < 0 || std::fseek(file, 0, SEEK_SET) != 0)
            return -1;
        return size;
    }

    static BufferedArchiveFile& Of(PHYSFS_Io* io) { return *static_cast<BufferedArchiveFile*>(io->opaque); }

    // Reads up to count bytes at offset into out; the count read, or -1 on a failure.
    std::int64_t ReadAt(PHYSFS_uint64 offset, void* out, std::size_t count)
    {
        if (offset > static_cast<PHYSFS_uint64>(std::numeric_limits<long>::max()))
            return -1;
        if (offset != m_filePosition && std::fseek(m_file, static_cast<long>(offset), SEEK_SET) != 0) {
            m_filePosition = std::numeric_limits<PHYSFS_uint64>::max();
            return -1;
        }
        const std::size_t got = std::fread(out, 1, count, m_file);
        if (got < count && std::ferror(m_file)) {
            std::clearerr(m_file);
            m_filePosition = std::numeric_limits<PHYSFS_uint64>::max();
            return got > 0 ? static_cast<std::int64_t>(got) : -1;
        }
        std::clearerr(m_file);
        m_filePosition = offset + got;
        return static_cast<std::int64_t>(got);
    }

    static PHYSFS_sint64 Read(PHYSFS_Io* io, void* buffer, PHYSFS_uint64 length)
    {
        BufferedArchiveFile& self = Of(io);
        const PHYSFS_uint64 start = self.m_position;
        const PHYSFS_sint64 got = ReadFile(self, buffer, length);
        if (got > 0 && self.m_patches)
            for (const Patch& patch : *self.m_patches) {
                // The part of the patch within what was read.
                const PHYSFS_uint64 from = std::max(start, patch.offset);
                const PHYSFS_uint64 to = std::min(start + PHYSFS_uint64(got), patch.offset + patch.bytes.size());
                if (from < to)
                    std::memcpy(static_cast<std::uint8_t*>(buffer) + (from - start),
                                patch.bytes.data() + (from - patch.offset), static_cast<std::size_t>(to - from));
            }
        return got;
    }

    static PHYSFS_sint64 ReadFile(BufferedArchiveFile& self, void* buffer, PHYSFS_uint64 length)
    {
        auto* out = static_cast<std::uint8_t*>(buffer);
        PHYSFS_uint64 done = 0;
        while (done < length && self.m_position < self.m_size) {
            const PHYSFS_uint64 wanted = std::min(length - done, self.m_size - self.m_position);
            if (self.m_position >= self.m_bufferStart && self.m_position < self.m_bufferStart + self.m_bufferBytes) {
                const PHYSFS_uint64 at = self.m_position - self.m_bufferStart;
                const std::size_t take =
                    static_cast<std::size_t>(std::min<PHYSFS_uint64>(wanted, self.m_bufferBytes - at));
                std::memcpy(out + done, self.m_buffer.get() + at, take);
                done += take;
                self.m_position += take;
                continue;
            }
            if (wanted >= kBufferBytes) {
                // A large read goes straight to its destination.
                const std::int64_t got = self.ReadAt(self.m_position, out + done, static_cast<std::size_t>(wanted));
                if (got <= 0)
                    return done > 0 ? static_cast<PHYSFS_sint64>(done) : got < 0 ? Failed() : 0;
                done += static_cast<PHYSFS_uint64>(got);
                self.m_position += static_cast<PHYSFS_uint64>(got);
                continue;
            }
            if (!self.m_buffer) {
                self.m_buffer.reset(new (std::nothrow) std::uint8_t[kBufferBytes]);
                if (!self.m_buffer) {
                    PHYSFS_setErrorCode(PHYSFS_ERR_OUT_OF_MEMORY);
                    return done > 0 ? static_cast<PHYSFS_sint64>(done) : -1;
                }
            }
            self.m_bufferBytes = 0;
            const std::int64_t got = self.ReadAt(self.m_position, self.m_buffer.get(), kBufferBytes);
            if (got <= 0)
                return done > 0 ? static_cast<PHYSFS_sint64>(done) : got < 0 ? Failed() : 0;
            self.m_bufferStart = self.m_position;
            self.m_bufferBytes = static_cast<std::size_t>(got);
        }
        return static_cast<PHYSFS_sint64>(done);
    }

    static PHYSFS_sint64 Failed()
    {
        PHYSFS_setErrorCode(PHYSFS_ERR_IO);
        return -1;
    }

    static int Seek(PHYSFS_Io* io, PHYSFS_uint64 offset)
    {
        BufferedArchiveFile& self = Of(io);
        if (offset > self.m_size) {
            PHYSFS_setErrorCode(PHYSFS_ERR_PAST_EOF);
            return 0;
        }
        self.m_position = offset;
        return 1;
    }

    static PHYSFS_sint64 Tell(PHYSFS_Io* io) { return static_cast<PHYSFS_sint64>(Of(io).m_position); }

    static PHYSFS_sint64 Length(PHYSFS_Io* io) { return static_cast<PHYSFS_sint64>(Of(io).m_size); }

    static PHYSFS_Io* Duplicate(PHYSFS_Io* io)
    {
        const BufferedArchiveFile& self = Of(io);
        PHYSFS_Io* copy = Open(self.m_path, self.m_position, self.m_patches);
        if (!copy)
            PHYSFS_setErrorCode(PHYSFS_ERR_IO);
        return copy;
    }

    static void Destroy(PHYSFS_Io* io)
    {
        delete &Of(io);
        delete io;
    }

    const std::string m_path;
    std::FILE* const m_file;
    const PHYSFS_uint64 m_size;
    PHYSFS_uint64 m_position = 0;
    // Where the file itself stands (a read moves it), so that a read that follows on needs no seek.
    PHYSFS_uint64 m_filePosition = 0;
    std::unique_ptr<std::uint8_t[]> m_buffer;
    PHYSFS_uint64 m_bufferStart = 0;
    std::size_t m_bufferBytes = 0;
    Patches m_patches;
};

// Mounts a path as PhysicsFS's PHYSFS_mount does: an archive file through a buffered stream (serving the patches in
// place of the file's bytes), anything else (a folder, a missing path) by its name. A path that is already in the
// search path is left as it is.
int MountPath(const std::string& path, const char* mountPoint, bool append,
              BufferedArchiveFile::Patches patches = nullptr)
{
    std::error_code error;
    if (PHYSFS_getMountPoint(path.c_str()) || !std::filesystem::is_regular_file(path, error))
        return PHYSFS_mount(path.c_str(), mountPoint, append ? 1 : 0);
    PHYSFS_Io* io = BufferedArchiveFile::Open(path, 0, std::move(patches));
    if (!io)
        return PHYSFS_mount(path.c_str(), mountPoint, append ? 1 : 0);
    if (PHYSFS_mountIo(io, path.c_str(), mountPoint, append ? 1 : 0))
        return 1;
    // A stream PhysicsFS did not take stays ours; its error code is kept for the caller.
    const PHYSFS_ErrorCode code = PHYSFS_getLastErrorCode();
    io->destroy(io);
    PHYSFS_setErrorCode(code);
    return 0;
}

// The end of a zip archive as both checks below read it: the end record (found within the largest comment it may
// have), and the zip64 locator right before it when there is one.
struct ZipTail
{
    static constexpr std::size_t kEndRecordBytes = 22;
    static constexpr std::size_t kLocatorBytes = 20;
    static constexpr std::size_t kZip64RecordBytes = 56;

    std::ifstream in;
    std::string bytes;    // the file's last bytes
    std::uint64_t at = 0; // where they start in the file
    std::size_t end = 0;  // the end record's place in them
    bool zip64 = false;   // a locator lies right before the end record

    // False for a file that cannot be read or holds no end record's signature (the record may be cut short).
    bool Read(const std::string& path)
    {
        in.open(path, std::ios::binary);
        if (!in.seekg(0, std::ios::end))
            return false;
        const std::streamoff size = in.tellg();
        const std::streamoff tail = std::min<std::streamoff>(size, 0xFFFF + kEndRecordBytes + kLocatorBytes);
        if (tail <= 0)
            return false;
        bytes.assign(static_cast<std::size_t>(tail), '\0');
        if (!in.seekg(size - tail) || !in.read(&bytes[0], tail))
            return false;
        at = static_cast<std::uint64_t>(size - tail);
        end = bytes.rfind(std::string("PK\x05\x06", 4));
        if (end == std::string::npos)
            return false;
        zip64 = end >= kLocatorBytes && bytes.compare(end - kLocatorBytes, 4, std::string("PK\x06\x07", 4)) == 0;
        return true;
    }

    // Reads count bytes at a place in the file; false when they are not all there.
    bool ReadAt(std::uint64_t place, char* out, std::size_t count)
    {
        in.clear();
        return in.seekg(static_cast<std::streamoff>(place)) && in.read(out, static_cast<std::streamsize>(count));
    }
};

// A little-endian number of count bytes.
std::uint64_t ReadLittleEndian(const char* p, int count)
{
    std::uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | static_cast<std::uint8_t>(p[i]);
    return value;
}

// True for a zip archive whose zip64 end-of-directory locator states an offset for the zip64 end record beyond
// where that record can lie (before the locator, whose 56 bytes at least end there), or whose record is neither
// there nor right before the locator. PhysicsFS asserts that the offset is not beyond the record it finds, so such
// an archive, broken or cut, would end the program on mounting.
bool Zip64LocatorIsBroken(const std::string& path)
{
    ZipTail zip;
    if (!zip.Read(path) || !zip.zip64)
        return false;
    const std::size_t locator = zip.end - ZipTail::kLocatorBytes;
    const std::uint64_t offset = ReadLittleEndian(&zip.bytes[locator + 8], 8);
    const std::uint64_t locatorAt = zip.at + locator;
    if (locatorAt < ZipTail::kZip64RecordBytes || offset > locatorAt - ZipTail::kZip64RecordBytes)
        return true;
    // The record lies where the locator says, or right before the locator (junk may precede the archive); found
    // anywhere else it could lie before the stated offset.
    const auto recordAt = [&zip](std::uint64_t place) {
        char signature[4] = {};
        return zip.ReadAt(place, signature, 4) && std::string(signature, 4) == std::string("PK\x06\x06", 4);
    };
    return !recordAt(locatorAt - ZipTail::kZip64RecordBytes) && !recordAt(offset);
}

// Writes a number as count little-endian bytes at a place in bytes.
void WriteLittleEndian(std::string& bytes, std::size_t place, std::uint64_t value, int count)
{
    for (int i = 0; i < count; ++i, value >>= 8)
        bytes[place + std::size_t(i)] = static_cast<char>(value & 0xFF);
}

// The central directory of a zip archive, found from its end record (the zip64 one when the archive has it),
// counting back from where that record lies, so that junk before the archive does not matter.
struct ZipDirectory
{
    static constexpr std::size_t kEntryBytes = 46;

    struct Entry
    {
        std::size_t at = 0;    // in bytes
        std::size_t size = 0;  // the whole entry with its name, extra field and comment
        std::string name;      // as PhysicsFS serves it
        std::uint64_t method = 0;
        bool repeated = false; // a later entry has the same name
    };

    std::string bytes;          // the directory as stored
    std::uint64_t place = 0;    // where it starts in the file
    std::string endRecord;      // the end record as stored
    std::uint64_t endRecordAt = 0;
    std::string zip64Record;    // the zip64 end record as stored, when there is one
    std::uint64_t zip64RecordAt = 0;
    std::vector<Entry> entries;

    // False for anything that is not a readable zip.
    bool Read(const std::string& path)
    {
        constexpr std::uint64_t kLargestDirectory = std::uint64_t(64) << 20;
        ZipTail zip;
        if (!zip.Read(path) || zip.bytes.size() - zip.end < ZipTail::kEndRecordBytes)
            return false;
        endRecord = zip.bytes.substr(zip.end, ZipTail::kEndRecordBytes);
        endRecordAt = zip.at + zip.end;
        std::uint64_t directoryBytes = ReadLittleEndian(&endRecord[12], 4);
        std::uint64_t directoryEnd = endRecordAt;
        if (zip.zip64) {
            // The zip64 end record lies right before its locator (Zip64LocatorIsBroken has refused any other
            // place).
            const std::uint64_t locatorAt = directoryEnd - ZipTail::kLocatorBytes;
            zip64Record.assign(ZipTail::kZip64RecordBytes, '\0');
            if (locatorAt < ZipTail::kZip64RecordBytes ||
                !zip.ReadAt(locatorAt - ZipTail::kZip64RecordBytes, &zip64Record[0], ZipTail::kZip64RecordBytes) ||
                zip64Record.compare(0, 4, "PK\x06\x06") != 0)
                return false;
            zip64RecordAt = locatorAt - ZipTail::kZip64RecordBytes;
            directoryBytes = ReadLittleEndian(&zip64Record[40], 8);
            directoryEnd = zip64RecordAt;
        }
        if (directoryBytes == 0 || directoryBytes > directoryEnd || directoryBytes > kLargestDirectory)
            return false;
        bytes.assign(static_cast<std::size_t>(directoryBytes), '\0');
        place = directoryEnd - directoryBytes;
        if (!zip.ReadAt(place, &bytes[0], bytes.size()))
            return false;
        for (std::size_t at = 0; bytes.size() - at >= kEntryBytes && bytes.compare(at, 4, "PK\x01\x02") == 0;) {
            Entry entry;
            entry.at = at;
            entry.method = ReadLittleEndian(&bytes[at + 10], 2);
            const std::size_t nameBytes = static_cast<std::size_t>(ReadLittleEndian(&bytes[at + 28], 2));
            entry.size = kEntryBytes + nameBytes + static_cast<std::size_t>(ReadLittleEndian(&bytes[at + 30], 2)) +
                         static_cast<std::size_t>(ReadLittleEndian(&bytes[at + 32], 2));
            if (entry.size > bytes.size() - at)
                break;
            entry.name = bytes.substr(at + kEntryBytes, nameBytes);
            // An archive made on MS-DOS or Windows (host 0) separates its folders by "\", which PhysicsFS reads as
            // "/".
            if (static_cast<std::uint8_t>(bytes[at + 5]) == 0)
                std::replace(entry.name.begin(), entry.name.end(), '\\', '/');
            entries.push_back(std::move(entry));
            at += entries.back().size;
        }
        return true;
    }

    // Marks each entry whose name a later entry has (a pak added to by a zip tool: PhysicsFS refuses an archive
    // that holds a name twice); returns the names.
    std::vector<std::string> MarkRepeatedNames()
    {
        std::vector<std::string> names;
        std::unordered_set<std::string> later;
        for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry)
            if (!later.insert(entry->name).second) {
                entry->repeated = true;
                names.push_back(entry->name);
            }
        std::reverse(names.begin(), names.end());
        return names;
    }

    // What a stream serves in place of the file's bytes so that the archive holds each name once, from its last
    // entry: the directory without the repeated entries, ending where it ended, and the end records that count it.
    // None when no entry is repeated.
    BufferedArchiveFile::Patches PatchesWithoutRepeatedEntries() const
    {
        if (std::none_of(entries.begin(), entries.end(), [](const Entry& entry) { return entry.repeated; }))
            return nullptr;
        std::string kept;
        std::uint64_t count = 0;
        for (const Entry& entry : entries)
            if (!entry.repeated) {
                kept.append(bytes, entry.at, entry.size);
                ++count;
            }
        // Entries past the last one read (junk at the directory's end) stay as they were.
        const std::size_t read = entries.back().at + entries.back().size;
        kept.append(bytes, read, std::string::npos);
        const std::uint64_t removed = bytes.size() - kept.size();
        auto patches = std::make_shared<std::vector<BufferedArchiveFile::Patch>>();
        patches->push_back({place + removed, kept});
        // An end record with the new count, size and place of the directory; a field that holds its largest value
        // refers to the zip64 record and stays.
        const auto recount = [count, removed, &kept](std::string record, std::size_t countsAt, int countWidth,
                                                     int sizeWidth) {
            const auto set = [&record](std::size_t at, std::uint64_t value, int width) {
                const std::uint64_t largest = width >= 8 ? ~std::uint64_t(0) : (std::uint64_t(1) << (8 * width)) - 1;
                if (ReadLittleEndian(&record[at], width) != largest)
                    WriteLittleEndian(record, at, value, width);
            };
            const std::size_t sizeAt = countsAt + 2 * std::size_t(countWidth);
            const std::uint64_t offset = ReadLittleEndian(&record[sizeAt + sizeWidth], sizeWidth);
            set(countsAt, count, countWidth);
            set(countsAt + countWidth, count, countWidth);
            set(sizeAt, kept.size(), sizeWidth);
            set(sizeAt + sizeWidth, offset + removed, sizeWidth);
            return record;
        };
        patches->push_back({endRecordAt, recount(endRecord, 8, 2, 4)});
        if (!zip64Record.empty())
            patches->push_back({zip64RecordAt, recount(zip64Record, 24, 8, 8)});
        return patches;
    }
};

// The entries stored by a method other than "stored" (0) and deflate (8): PhysicsFS inflates whatever it finds, so
// such an entry (bzip2, LZMA) would read as junk. A repeated entry, which is not read, is left out.
std::vector<std::string> EntriesOfUnknownMethod(const ZipDirectory& directory)
{
    std::vector<std::string> found;
    for (const ZipDirectory::Entry& entry : directory.entries)
        if (!entry.repeated && entry.method != 0 && entry.method != 8)
            found.push_back(entry.name);
    return found;
}

// The entries that PakFileOpen refuses, by archive (as PHYSFS_getRealDir names it) and by the name the search path
// serves them under. Written when an archive is mounted, read by every open on any thread.
struct UnreadableEntries
{
    std::mutex mutex;
    std::atomic<bool> any{false};
    std::unordered_map<std::string, std::unordered_set<std::string>> byArchive;
};

UnreadableEntries& Unreadable()
{
    static UnreadableEntries entries;
    return entries;
}

bool IsUnreadableEntry(const std::string& name)
{
    UnreadableEntries& entries = Unreadable();
    if (!entries.any.load(std::memory_order_acquire))
        return false;
    const char* archive = PHYSFS_getRealDir(name.c_str());
    if (!archive)
        return false;
    std::lock_guard<std::mutex> lock(entries.mutex);
    const auto it = entries.byArchive.find(archive);
    return it != entries.byArchive.end() && it->second.count(name) != 0;
}

// True for an archive that PhysicsFS opens but that lists no entry (junk ending in an empty zip directory, for
// one): mounted, it would serve nothing. The archive is looked at under a mount point of its own, which is then
// dropped; a folder, or a path already in the search path, is not looked at.
bool ArchiveHoldsNothing(const std::string& path, const BufferedArchiveFile::Patches& patches)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error) || PHYSFS_getMountPoint(path.c_str()))
        return false;
    static const char kProbe[] = "/.nimbo-pak-probe";
    if (!MountPath(path, kProbe, true, patches))
        return false;
    bool empty = true;
    if (char** list = PHYSFS_enumerateFiles(kProbe)) {
        empty = list[0] == nullptr;
        PHYSFS_freeList(list);
    }
    PHYSFS_unmount(path.c_str());
    return empty;
}

std::string Join(const std::string& base, const std::string& name)
{
    if (base.empty())
        return name;
    if (base.back() == '/')
        return base + name;
    return base + "/" + name;
}

// The name of the regular file in a folder of the system (not of the search path) that is name without regard to
// ASCII case, the name itself first: the game's archives were named for a file system that ignores case ("Game.pak",
// "Game_" plus a language code as a switch writes it). The name as given when no entry matches.
std::string ExistingCaseOf(const std::string& folder, const std::string& name)
{
    namespace fs = std::filesystem;
    std::error_code error;
    if (fs::is_regular_file(Join(folder, name), error))
        return name;
    const std::string wanted = LowerCaseForm(name);
    std::string found;
    fs::directory_iterator entry(folder.empty() ? std::string(".") : folder, error);
    for (; !error && entry != fs::directory_iterator(); entry.increment(error)) {
        const std::string candidate = entry->path().filename().string();
        // Sorted, so that every machine picks the same of several.
        if (LowerCaseForm(candidate) == wanted && (found.empty() || candidate < found) && entry->is_regular_file(error))
            found = candidate;
    }
    return found.empty() ? name : found;
}

} // namespace

struct PakListingCache::Listings
{
    // One folder's entries in lower case; a folder the layer refused to list vouches for nothing.
    struct Listing
    {
        bool listed = false;
        std::unordered_set<std::string> names;
    };

    const Listing& ListingOf(const std::string& folder)
    {
        auto found = listings.find(folder);
        if (found != listings.end())
            return found->second;
        Listing& listing = listings[folder];
        listing.listed =
            ListFolder(folder, [&listing](const char* name) { listing.names.insert(LowerCaseForm(name)); });
        return listing;
    }

    // The folders each form of a name looks in: its lower-case and its given folder where they are folders, and
    // the folder the case-folding resolves to (from the same listings that form uses).
    const std::vector<std::string>& FoldersFor(const std::string& givenFolder, const std::string& lowerFolder)
    {
        auto found = folders.find(givenFolder);
        if (found != folders.end())
            return found->second;
        std::vector<std::string> candidates;
        auto add = [&candidates](const std::string& folder) {
            if (std::find(candidates.begin(), candidates.end(), folder) == candidates.end())
                candidates.push_back(folder);
        };
        for (const std::string* form : {&lowerFolder, &givenFolder}) {
            PHYSFS_Stat st;
            if (PHYSFS_stat(form->c_str(), &st) != 0 && st.filetype == PHYSFS_FILETYPE_DIRECTORY)
                add(*form);
        }
        std::string resolved;
        if (Folding().Resolve(lowerFolder, resolved))
            add(resolved);
        return folders.emplace(givenFolder, std::move(candidates)).first->second;
    }

    unsigned version = 0;
    std::unordered_map<std::string, Listing> listings;                 // by the folder's path as listed
    std::unordered_map<std::string, std::vector<std::string>> folders; // by the given folder, "/" between folders
};

PakListingCache::PakListingCache() : m_listings(std::make_unique<Listings>())
{
    m_listings->version = g_searchPathVersion.load();
}

PakListingCache::~PakListingCache() = default;

bool PakListingCache::ShowsMissing(const std::string& name)
{
    Listings& data = *m_listings;
    const unsigned version = g_searchPathVersion.load();
    if (version != data.version) {
        data.listings.clear();
        data.folders.clear();
        data.version = version;
    }
    const std::string lower = LowerCaseForm(name);
    // Only names in a folder and made of plain elements: the top folder is not listed (it holds the program
    // folder, which may be large), and empty, "." and ".." elements take the full way.
    const std::size_t slash = lower.rfind('/');
    if (slash == std::string::npos)
        return false;
    for (std::size_t start = 0;;) {
        std::size_t end = lower.find('/', start);
        if (end == std::string::npos)
            end = lower.size();
        const std::size_t length = end - start;
        if (length == 0 || (length == 1 && lower[start] == '.') || (length == 2 && lower.compare(start, 2, "..") == 0))
            return false;
        if (end == lower.size())
            break;
        start = end + 1;
    }
    const std::string file = lower.substr(slash + 1);
    // Separators become "/" one for one in both forms, so the folder ends at the same place in each.
    const std::vector<std::string>& folders =
        data.FoldersFor(SeparatorForm(name).substr(0, slash), lower.substr(0, slash));
    for (const std::string& folder : folders) {
        const Listings::Listing& listing = data.ListingOf(folder);
        if (!listing.listed || listing.names.count(file) != 0)
            return false;
    }
    return true;
}

PakListingScope::PakListingScope(PakListingCache* cache) : m_previous(t_listingCache)
{
    t_listingCache = cache;
}

PakListingScope::~PakListingScope()
{
    t_listingCache = m_previous;
}

PakListingCache* PakListingScope::Current()
{
    return t_listingCache;
}

namespace {

// The kinds of file noted since the layer started.
struct FirstReads
{
    std::mutex mutex;
    std::unordered_set<std::string> kinds;
};

FirstReads& Noted()
{
    static FirstReads noted;
    return noted;
}

} // namespace

bool PakFileSystemInit(const char* programPath)
{
    if (PHYSFS_isInit())
        return true;
    {
        std::lock_guard<std::mutex> lock(Noted().mutex);
        Noted().kinds.clear();
    }
    if (!PHYSFS_init(programPath)) {
        NIMBO_LOG(LogError, "The file layer could not start: %s", PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode()));
        return false;
    }
    SearchPathChanged();
    PHYSFS_mount(".", nullptr, 0);
    return true;
}

bool PakFileSystemIsInit()
{
    return PHYSFS_isInit() != 0;
}

void PakFileSystemShutdown()
{
    // PhysicsFS crashes when shut down twice.
    if (PHYSFS_isInit())
        PHYSFS_deinit();
    SearchPathChanged();
    UnreadableEntries& entries = Unreadable();
    std::lock_guard<std::mutex> lock(entries.mutex);
    entries.byArchive.clear();
    entries.any.store(false, std::memory_order_release);
}

bool PakMount(const std::string& path, const char* mountPoint, bool append)
{
    if (!PHYSFS_isInit() || path.empty())
        return false;
    std::error_code error;
    if (std::filesystem::is_regular_file(path, error) && Zip64LocatorIsBroken(path)) {
        NIMBO_LOG(LogWarning, "Not mounted '%s': its zip64 directory is corrupt", path.c_str());
        return false;
    }
    ZipDirectory directory;
    const bool zip = std::filesystem::is_regular_file(path, error) && directory.Read(path);
    const std::vector<std::string> repeated = zip ? directory.MarkRepeatedNames() : std::vector<std::string>();
    const BufferedArchiveFile::Patches patches = zip ? directory.PatchesWithoutRepeatedEntries() : nullptr;
    if (ArchiveHoldsNothing(path, patches))
        NIMBO_LOG(LogWarning, "Pak archive '%s' holds no files", path.c_str());
    const std::vector<std::string> unknownMethod = zip ? EntriesOfUnknownMethod(directory) : std::vector<std::string>();
    if (MountPath(path, mountPoint, append, patches) == 0) {
        // A missing archive is an ordinary miss of the mount order; one that is there but unreadable is not.
        const PHYSFS_ErrorCode code = PHYSFS_getLastErrorCode();
        NIMBO_LOG(code == PHYSFS_ERR_NOT_FOUND ? LogDebug : LogWarning, "Not mounted '%s': %s", path.c_str(),
                  PHYSFS_getErrorByCode(code));
        return false;
    }
    if (!repeated.empty())
        NIMBO_LOG(LogWarning,
                  "Pak archive '%s' holds %zu file names more than once (the first '%s'); each is read from its last "
                  "entry",
                  path.c_str(), repeated.size(), repeated.front().c_str());
    if (!unknownMethod.empty())
        NIMBO_LOG(LogWarning,
                  "Pak archive '%s': %zu files are compressed by a method other than deflate (the first '%s') and "
                  "cannot be read",
                  path.c_str(), unknownMethod.size(), unknownMethod.front().c_str());
    {
        // Served under the mount point, as the search path names them; an archive mounted again is looked at anew.
        std::string prefix = mountPoint ? mountPoint : "";
        prefix.erase(0, prefix.find_first_not_of('/'));
        if (!prefix.empty() && prefix.back() != '/')
            prefix += '/';
        UnreadableEntries& entries = Unreadable();
        std::lock_guard<std::mutex> lock(entries.mutex);
        entries.byArchive.erase(path);
        if (!unknownMethod.empty()) {
            std::unordered_set<std::string>& names = entries.byArchive[path];
            for (const std::string& name : unknownMethod)
                names.insert(prefix + name);
        }
        entries.any.store(!entries.byArchive.empty(), std::memory_order_release);
    }
    SearchPathChanged();
    return true;
}

void PakWalkSearchPath()
{
    if (char** list = PHYSFS_getSearchPath())
        PHYSFS_freeList(list);
}

std::vector<std::string> PakSearchPath()
{
    std::vector<std::string> out;
    if (char** list = PHYSFS_getSearchPath()) {
        for (char** p = list; *p; ++p)
            out.emplace_back(*p);
        PHYSFS_freeList(list);
    }
    return out;
}

PakFile* PakFileOpen(const char* name, const char* /*mode*/)
{
    return TryForms(name, [](const std::string& form) -> PakFile* {
        if (!IsFile(form))
            return nullptr;
        if (IsUnreadableEntry(form)) {
            NIMBO_LOG(LogWarning, "File '%s' not opened: its archive stores it by a method that cannot be read",
                      form.c_str());
            return nullptr;
        }
        return PHYSFS_openRead(form.c_str());
    });
}

PakFile* PakFileOpenWide(const wchar_t* name, const wchar_t* /*mode*/)
{
    if (!name)
        return nullptr;
    const std::string utf8 = WideToUtf8(name);
    if (utf8.size() >= kPakMaxWideNameBytes) {
        NIMBO_LOG(LogWarning, "File name of %zu bytes refused: %.64s...", utf8.size(), utf8.c_str());
        return nullptr;
    }
    return PakFileOpen(utf8.c_str(), "rb");
}

int PakFileClose(PakFile* file)
{
    if (!file)
        return -1;
    return PHYSFS_close(file) ? 0 : -1;
}

int PakFileSeek(PakFile* file, std::int64_t offset, int origin)
{
    if (!file)
        return -1;
    std::int64_t base = 0;
    switch (origin) {
    case 0:
        break;
    case 1:
        base = PHYSFS_tell(file);
        break;
    case 2:
        base = PHYSFS_fileLength(file);
        break;
    default:
        return -1;
    }
    if (base < 0)
        return 0;
    if ((offset > 0 && base > std::numeric_limits<std::int64_t>::max() - offset) || base + offset < 0)
        return 0;
    // PhysicsFS keeps the position inside a compressed archive entry in 32 bits: a seek to 4 GiB or beyond never
    // arrives there and may spin for ever (a broken pak can state such a length for a few bytes). No data file
    // of ours is that long, so such seeks are refused.
    if (base + offset > std::int64_t(std::numeric_limits<std::uint32_t>::max()))
        return 0;
    return PHYSFS_seek(file, static_cast<PHYSFS_uint64>(base + offset));
}

std::int64_t PakFileTell(PakFile* file)
{
    return file ? PHYSFS_tell(file) : -1;
}

std::int64_t PakFileLength(PakFile* file)
{
    return file ? PHYSFS_fileLength(file) : -1;
}

std::size_t PakFileRead(void* buffer, std::size_t itemSize, std::size_t itemCount, PakFile* file)
{
    if (!file || !buffer || itemSize == 0 || itemCount == 0)
        return 0;
    if (itemCount > std::numeric_limits<std::size_t>::max() / itemSize)
        return 0;
    const std::size_t bytes = itemSize * itemCount;
    const PHYSFS_sint64 got = PHYSFS_readBytes(file, buffer, static_cast<PHYSFS_uint64>(bytes));
    if (got <= 0)
        return 0;
    return static_cast<std::size_t>(got) / itemSize;
}

bool PakFileReadWhole(PakFile* file, std::uint64_t length, std::size_t padding, std::unique_ptr<std::uint8_t[]>& data,
                      std::size_t& size)
{
    data.reset();
    size = 0;
    if (!file || length > std::numeric_limits<std::size_t>::max() - padding)
        return false;
    // One byte past the longest file we take, so that a longer file (or an endless stream) shows itself.
    const std::size_t stated =
        static_cast<std::size_t>(std::min<std::uint64_t>(length, std::uint64_t(kPakLongestFile) + 1));
    std::size_t room = std::min(stated, kPakTrustedLength);
    std::unique_ptr<std::uint8_t[]> image(new (std::nothrow) std::uint8_t[room + padding]);
    std::size_t got = image ? PakFileRead(image.get(), 1, room, file) : 0;
    while (image && got == room && room < stated) {
        const std::size_t grown = room + std::min(room, stated - room);
        std::unique_ptr<std::uint8_t[]> larger(new (std::nothrow) std::uint8_t[grown + padding]);
        if (larger)
            std::memcpy(larger.get(), image.get(), got);
        image = std::move(larger);
        room = grown;
        if (image)
            got += PakFileRead(image.get() + got, 1, room - got, file);
    }
    if (!image) {
        NIMBO_LOG(LogError, "Out of memory reading a file of %llu bytes", static_cast<unsigned long long>(length));
        return false;
    }
    if (got > kPakLongestFile) {
        NIMBO_LOG(LogError, "A file longer than %zu bytes is refused (it states %llu)", kPakLongestFile,
                  static_cast<unsigned long long>(length));
        return false;
    }
    std::memset(image.get() + got, 0, padding);
    data = std::move(image);
    size = got;
    return true;
}

int PakFileEof(PakFile* file)
{
    if (!file)
        return -1;
    return PHYSFS_eof(file) ? -1 : 0;
}

bool PakFileExists(const char* name)
{
    return TryForms(name, [](const std::string& form) { return PHYSFS_exists(form.c_str()) != 0; });
}

const char* PakFileSource(const char* name)
{
    return TryForms(name, [](const std::string& form) -> const char* {
        return IsFile(form) ? PHYSFS_getRealDir(form.c_str()) : nullptr;
    });
}

void PakNoteFirstRead(const char* kind, const std::string& name)
{
    {
        std::lock_guard<std::mutex> lock(Noted().mutex);
        if (!Noted().kinds.insert(kind).second)
            return;
    }
    const char* source = PakFileSource(name.c_str());
    // Pictures decoded ahead on a helper thread are read under a quiet log.
    const LoudLogScope loud;
    NIMBO_LOG(LogInfo, "First %s: %s, read from %s", kind, name.c_str(),
              source ? source : "nowhere in the search path");
}

PakMountResult PakMountGame(const PakMountRequest& request)
{
    const std::string& base = request.baseFolder;
    auto mountEither = [&](const std::string& file) {
        const std::string resources = Join(base, "../Resources/");
        return PakMount(Join(base, ExistingCaseOf(base, file)), nullptr, false) ||
               PakMount(Join(resources, ExistingCaseOf(resources, file)), nullptr, false);
    };

    PakMountResult result;
    result.releaseLayout = mountEither("Game.pak");
    if (result.releaseLayout) {
        std::vector<std::string> candidates = request.pakLanguages;
        if (!request.languageCode.empty())
            candidates.insert(candidates.begin(), request.languageCode);
        bool found = false;
        for (const std::string& code : candidates) {
            if (!code.empty() && mountEither("Game_" + code + ".pak")) {
                result.language = code;
                found = true;
                break;
            }
        }
        if (!found) {
            mountEither("Game_en.pak");
            result.language = "en";
        }
    } else {
        std::string language = request.pakLanguages.empty() ? std::string("en") : request.pakLanguages.front();
        if (!request.languageCode.empty())
            language = request.languageCode;
        const std::string near = "../" + request.gamesFolder + "/" + request.dataFolder;
        const std::string far = "../../../../" + request.gamesFolder + "/" + request.dataFolder;
        for (const std::string& tree : {near, far}) {
            PakMount(Join(base, tree + "/Game_" + language + "/"), nullptr, true);
            PakMount(Join(base, tree + "/Game/"), nullptr, true);
        }
        result.language = language;
    }
    PakWalkSearchPath();
    NIMBO_LOG(LogInfo, "%s layout, language \"%s\"", result.releaseLayout ? "Release" : "Development",
              result.language.c_str());
    return result;
}

} // namespace Nimbo
