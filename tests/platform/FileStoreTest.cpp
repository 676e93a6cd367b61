/*
 * Exercises a file store against real folders on disk: whole-file replacement through a temporary
 * and a rename, bounded reads, moves, and the clean-up of temporaries that interrupted saves left
 * behind. The fixture gives each test its own new folder, so counting that folder's entries is
 * enough to show whether a save left something extra. Two subclasses override the store's
 * protected write and sync steps to make a save fail, or to run a clean-up in the middle of it.
 * ReplaceFile itself is the inherited one in both, so the tests follow its real order of steps.
 */
#include "platform/FileStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace Nimbo::Platform;

namespace {

// Fails the write after the first chunk, or the sync, as a full disk or a crash would.
class FailingStore : public PosixFileStore
{
public:
    bool failWrite = false;
    bool failSync = false;

protected:
    long WriteSome(int fd, const char* data, std::size_t size) override
    {
        if (!failWrite)
            return PosixFileStore::WriteSome(fd, data, size);
        // Counts only the writes made while failWrite is set: the first goes through in part, the
        // second reports an error.
        if (++calls > 1)
            return -1;
        // Writes half of what was asked, so the caller has to come back for the rest and meets the
        // failure with a partial temporary on disk: 4096 bytes give 2048 here, then -1. A single
        // byte would halve to 0, so 1 is written instead.
        return PosixFileStore::WriteSome(fd, data, size / 2 ? size / 2 : 1);
    }
    bool SyncFile(int fd) override { return !failSync && PosixFileStore::SyncFile(fd); }

private:
    int calls = 0;
};

// Another copy of the program starts while this one saves: its clean-up of interrupted saves runs between the
// write and the rename.
class CleanedMidwayStore : public PosixFileStore
{
public:
    std::string path;
    // Stays -1 if SyncFile is not reached, which tells that apart from a clean-up that found
    // nothing (0).
    int removed = -1;

protected:
    bool SyncFile(int fd) override
    {
        // A separate store object, so sparing the temporary cannot rest on a member of the store
        // that is saving.
        PosixFileStore other;
        removed = other.RemoveLeftoverTemporaries(path);
        return PosixFileStore::SyncFile(fd);
    }
};

class FileStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "filestore-XXXXXX").string();
        // mkdtemp overwrites the six X characters in place, so it needs a writable buffer;
        // afterwards pattern holds the name of the folder it made.
        ASSERT_NE(::mkdtemp(&pattern[0]), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string Path(const char* name) const { return (dir / name).string(); }
    std::string Read(const std::string& path)
    {
        std::string bytes;
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. The limit of 1 MiB is far above what these tests write.
        EXPECT_EQ(store.ReadFile(path, 1 << 20, bytes), FileReadResult::Ok);
        return bytes;
    }
    // Counts entries of every kind, hidden ones included, but not "." and "..".
    std::size_t EntryCount() const { return std::distance(fs::directory_iterator(dir), fs::directory_iterator()); }

    fs::path dir;
    PosixFileStore store;
};

} // namespace

TEST_F(FileStoreTest, ReplaceCreatesPrivateFileAndReplacesContent)
{
    const std::string path = Path("a.xml");
    ASSERT_TRUE(store.ReplaceFile(path, "first"));
    struct stat info;
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner
    // alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(Read(path), "first");

    ASSERT_TRUE(store.ReplaceFile(path, ""));
    EXPECT_EQ(Read(path), "");
    EXPECT_EQ(EntryCount(), 1u) << "no temporary file may be left behind";
}

TEST_F(FileStoreTest, FailedWriteKeepsOldFileAndLeavesNoTemporary)
{
    const std::string path = Path("a.xml");
    ASSERT_TRUE(store.ReplaceFile(path, "old content"));
    // The first pass breaks the write, the second the sync. Each pass builds a new FailingStore,
    // so the call count starts at 0 again.
    for (bool syncFails : {false, true}) {
        FailingStore failing;
        failing.failWrite = !syncFails;
        failing.failSync = syncFails;
        EXPECT_FALSE(failing.ReplaceFile(path, std::string(4096, 'x')));
        EXPECT_EQ(Read(path), "old content");
        EXPECT_EQ(EntryCount(), 1u);
    }
    // ReplaceFile does not create a missing parent folder; it fails.
    EXPECT_FALSE(store.ReplaceFile(Path("missing-folder/a.xml"), "x"));
}

TEST_F(FileStoreTest, ReadReportsMissingOversizedAndUnreadable)
{
    // Filled beforehand to show that a failed read clears the caller's buffer instead of leaving
    // old bytes in it.
    std::string bytes = "stale";
    EXPECT_EQ(store.ReadFile(Path("none"), 10, bytes), FileReadResult::Missing);
    EXPECT_TRUE(bytes.empty());

    ASSERT_TRUE(store.ReplaceFile(Path("ten"), "0123456789"));
    EXPECT_EQ(store.ReadFile(Path("ten"), 10, bytes), FileReadResult::Ok);
    EXPECT_EQ(bytes, "0123456789");
    // The limit is inclusive: ten bytes pass with a limit of 10 and are too large for 9.
    EXPECT_EQ(store.ReadFile(Path("ten"), 9, bytes), FileReadResult::TooLarge);

    fs::create_directory(dir / "sub");
    EXPECT_EQ(store.ReadFile(Path("sub"), 10, bytes), FileReadResult::Failed);
    // Opening a FIFO for reading normally blocks until some process opens it for writing, so a
    // plain open would hang the test here.
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
    EXPECT_EQ(store.ReadFile(Path("fifo"), 10, bytes), FileReadResult::Failed) << "must not wait for a writer";
}

TEST_F(FileStoreTest, ExistsAndMove)
{
    EXPECT_FALSE(store.FileExists(Path("a")));
    ASSERT_TRUE(store.ReplaceFile(Path("a"), "x"));
    EXPECT_TRUE(store.FileExists(Path("a")));
    EXPECT_TRUE(store.MoveFile(Path("a"), Path("b")));
    EXPECT_FALSE(store.FileExists(Path("a")));
    EXPECT_EQ(Read(Path("b")), "x");
    // The first move took "a" away, so its source no longer exists.
    EXPECT_FALSE(store.MoveFile(Path("a"), Path("c")));
}

TEST_F(FileStoreTest, LeftoverTemporariesOfOneFileAreRemoved)
{
    ASSERT_TRUE(store.ReplaceFile(Path("a.xml"), "kept"));
    // A temporary's name is the exact file name, ".tmp-" and six letters or digits. The entries to
    // be kept each miss one part: five characters, seven, a dot among the six, or another file's
    // name before the suffix.
    struct Entry
    {
        const char* name;
        bool removed;
    } entries[] = {
        {"a.xml.tmp-Ab12Z9", true},   {"a.xml.tmp-000000", true},  {"a.xml.tmp-Ab12Z", false},
        {"a.xml.tmp-Ab12Z99", false}, {"a.xml.tmp-Ab.2Z9", false}, {"b.xml.tmp-Ab12Z9", false},
        {"xa.xml.tmp-Ab12Z9", false}, {"a.xml.unreadable", false},
    };
    for (const Entry& e : entries)
        std::ofstream(dir / e.name) << "partial";
    // "folder" is six letters, so the name fits the pattern; it must survive because it is a
    // directory.
    fs::create_directory(dir / "a.xml.tmp-folder");

    EXPECT_EQ(store.RemoveLeftoverTemporaries(Path("a.xml")), 2);
    for (const Entry& e : entries)
        EXPECT_EQ(fs::exists(dir / e.name), !e.removed) << e.name;
    EXPECT_TRUE(fs::is_directory(dir / "a.xml.tmp-folder"));
    EXPECT_EQ(Read(Path("a.xml")), "kept");
    EXPECT_EQ(store.RemoveLeftoverTemporaries(Path("missing-folder/a.xml")), 0);
}

TEST_F(FileStoreTest, CleanUpLeavesTheTemporaryOfASaveInProgress)
{
    const std::string path = Path("a.xml");
    ASSERT_TRUE(store.ReplaceFile(path, "old"));
    // "Crash1" also has six letters and digits, so by name alone this file and the running save's
    // temporary are both candidates.
    std::ofstream(dir / "a.xml.tmp-Crash1") << "partial";
    CleanedMidwayStore saving;
    saving.path = path;
    EXPECT_TRUE(saving.ReplaceFile(path, "new"));
    EXPECT_EQ(saving.removed, 1) << "only the crashed save's temporary goes";
    EXPECT_EQ(Read(path), "new");
    // One temporary was cleaned up and the other renamed over the old file, which leaves a.xml
    // alone.
    EXPECT_EQ(EntryCount(), 1u);
}
