/*
 * Checks the file and folder helpers against the real file system: pattern search, opening with
 * private permissions, the program's path, the current folder, and the making of nested folders.
 * The fixture's folder carries the process id and is emptied before and after each test, so
 * parallel runs stay apart and a crashed run leaves nothing that counts.
 */
#include "platform/Files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace Nimbo::Platform;

namespace {

class FilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_folder = fs::temp_directory_path() / ("nimbo_files_" + std::to_string(::getpid()));
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
    }
    void TearDown() override { fs::remove_all(m_folder); }

    fs::path m_folder;
};

TEST_F(FilesTest, FindsRegularFilesMatchingAPattern)
{
    // The third name fails on its extension, the fourth on its prefix, and the last because its
    // leading dot stands before "Game_".
    for (const char* name : {"Game_de.pak", "Game_fr.pak", "Game_de.txt", "Other.pak", ".Game_x.pak"})
        std::ofstream(m_folder / name) << "x";
    // Matches the pattern by name but is a folder, so it must not be found.
    fs::create_directories(m_folder / "Game_dir.pak");
    std::vector<std::string> found = FindFiles(m_folder.string(), "Game_*.pak");
    // The order in which a directory lists its entries is not defined, so the names are sorted
    // before the comparison.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{"Game_de.pak", "Game_fr.pak"}));
    EXPECT_TRUE(FindFiles((m_folder / "missing").string(), "*").empty());
}

TEST_F(FilesTest, CreatedFilesAndFoldersArePrivate)
{
    ::mode_t previous = ::umask(0);
    std::string path = (m_folder / "new.txt").string();
    std::FILE* file = OpenFile(path, "wb");
    ::umask(previous);
    ASSERT_TRUE(file);
    std::fputs("abc", file);
    std::fclose(file);
    struct stat info;
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // With the umask at 0 nothing is masked out, so 0600 must come from OpenFile itself; a plain
    // fopen would give 0666 here.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    file = OpenFile(path, "ab");
    ASSERT_TRUE(file);
    std::fputs("d", file);
    std::fclose(file);
    file = OpenFile(path, "r+b");
    ASSERT_TRUE(file);
    char text[8] = {};
    // Four bytes show that "ab" added to the "abc" already there and "r+b" did not truncate. The
    // zeroed buffer ends the string for the comparison below.
    EXPECT_EQ(std::fread(text, 1, sizeof text, file), 4u);
    std::fclose(file);
    EXPECT_STREQ(text, "abcd");
    EXPECT_FALSE(OpenFile((m_folder / "none.txt").string(), "r+b"));
    EXPECT_FALSE(OpenFile(path, "x"));
}

TEST_F(FilesTest, ProgramPathAndCurrentFolder)
{
    EXPECT_EQ(ExecutablePath(), fs::read_symlink("/proc/self/exe").string());
    fs::path previous = fs::current_path();
    // A folder path longer than the old fixed buffers.
    fs::path deep = m_folder;
    for (int i = 0; i < 12; ++i)
        deep /= std::string(100, 'a' + i);
    fs::create_directories(deep);
    ASSERT_TRUE(SetCurrentFolder(deep.string()));
    // The system reports the current folder with symbolic links resolved, so the expected path is
    // resolved too.
    EXPECT_EQ(CurrentFolder(), fs::canonical(deep).string());
    // Leaves the deep folder before TearDown deletes it; otherwise later tests would run in a
    // folder that is gone.
    fs::current_path(previous);
}

// A data folder on a disk with no inode left: the reason given is what stopped its making, not that it is missing.
// Needs the right to mount a small file system (root in a container that allows it); skipped elsewhere.
TEST_F(FilesTest, AFolderThatCouldNotBeMadeIsExplainedByWhatStoppedIt)
{
    EXPECT_EQ(MakeFolderPath((m_folder / "a/b").string()), "");
    EXPECT_TRUE(fs::is_directory(m_folder / "a/b"));

    const fs::path full = m_folder / "full";
    fs::create_directories(full);
    // The root folder of the new file system takes its single inode, so the first folder made
    // inside fails with ENOSPC.
    if (::mount("tmpfs", full.c_str(), "tmpfs", 0, "size=64k,nr_inodes=1") != 0)
        GTEST_SKIP() << "no right to mount a file system here";
    const std::string reason = MakeFolderPath((full / "Tessmark/Murkwell").string());
    const std::string expected = std::strerror(ENOSPC);
    ::umount(full.c_str());
    // Compared only after the unmount, so that a mismatch does not leave the mount behind for
    // TearDown.
    EXPECT_EQ(reason, expected);
}

} // namespace
