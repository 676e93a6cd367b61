/*
 * Checks the functions that cut, join, compare and clean path texts, and the few that deal with
 * the current folder, folder creation and the stored data folder. The text functions run from
 * tables and need no files; several are checked in both their UTF-8 and wide forms. Both "/" and
 * "\" count as separators on input, while joined and cleaned results are written with "\".
 * FolderTest supplies a real temporary folder for the test that creates folders and reads their
 * rights.
 */
#include "engine/core/PathUtils.h"

#include "engine/core/TextUtils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace Nimbo;

TEST(PathFileName, TakesTheLastElement)
{
    struct Case
    {
        std::string path;
        bool withoutExtension;
        std::string name;
    } cases[] = {
        {"dir\\file.tar.gz", true, "file.tar"},
        {"dir\\file.tar.gz", false, "file.tar.gz"},
        {"a/b.c.png", true, "b.c"},
        {"a.d/b", true, "b"},
        {"a/b\\c", false, "c"},
        {"a\\b/c", false, "c"},
        {"name.txt", true, "name"},
        {"name", true, "name"},
        {"dir/", false, ""},
        {"", true, ""},
    };
    // The name starts after the last separator of either kind, and the extension is looked for
    // only inside that name. So "a.d/b" gives "b", and "file.tar.gz" loses just ".gz".
    for (const auto& c : cases) {
        EXPECT_EQ(PathFileName(c.path, c.withoutExtension), c.name) << c.path;
        EXPECT_EQ(PathFileNameWide(Utf8ToWide(c.path), c.withoutExtension), Utf8ToWide(c.name)) << c.path;
    }
}

TEST(PathDirectory, CutsBeforeTheLastSeparator)
{
    struct Case
    {
        std::string path;
        bool keep;
        std::string folder;
    } cases[] = {
        {"a/b\\c.png", false, "a/b"},
        {"a/b\\c.png", true, "a/b\\"},
        {"c.png", true, ""},
        {"/x", false, ""},
        {"/x", true, "/"},
    };
    // Without the separator, "/x" gives an empty text, the same as a path with no folder at all. A
    // caller that must tell the root from no folder has to keep the separator.
    for (const auto& c : cases) {
        EXPECT_EQ(PathDirectory(c.path, c.keep), c.folder) << c.path;
        EXPECT_EQ(PathDirectoryWide(Utf8ToWide(c.path), c.keep), Utf8ToWide(c.folder)) << c.path;
    }
}

TEST(RemoveExtension, CutsAtTheLastDot)
{
    // The dot is searched for in the whole text, not just in the last element, so "dir.x/file" is
    // cut to "dir". A dot at the very start or right after another dot cuts nothing.
    struct Case
    {
        std::string path, result;
    } cases[] = {
        {"a/b.png", "a/b"}, {"dir.x/file", "dir"}, {".hidden", ".hidden"},
        {"a..b", "a..b"},   {"noext", "noext"},    {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RemoveExtension(c.path), c.result) << c.path;
}

TEST(RemoveTrailingSeparator, RemovesOneSeparator)
{
    // One call takes away a single separator, so a doubled one leaves one behind, and a lone "/"
    // becomes empty.
    EXPECT_EQ(RemoveTrailingSeparator("a/b/"), "a/b");
    EXPECT_EQ(RemoveTrailingSeparator("a\\\\"), "a\\");
    EXPECT_EQ(RemoveTrailingSeparator("a"), "a");
    EXPECT_EQ(RemoveTrailingSeparator(""), "");
    EXPECT_EQ(RemoveTrailingSeparatorWide(L"/"), L"");
}

TEST(ResolvePath, JoinsAndCleans)
{
    // The first case joins to "data/sub/../x/./y.png"; ".." takes "sub" away, "." drops out, and
    // "data\x\y.png" remains. A path that starts with a separator or a drive ignores the base and
    // keeps its own separators. An empty path stays empty instead of giving the base.
    struct Case
    {
        std::string path, base, result;
    } cases[] = {
        {"../x/./y.png", "data/sub", "data\\x\\y.png"},
        {"C:\\x", "data", "C:\\x"},
        {"/x", "data", "/x"},
        {"\\x\\y", "data", "\\x\\y"},
        {"", "data", ""},
        {"..", "x/a", "x\\a\\.."}, // ".." is only removed when a "/" follows it
        {"../b", "x/a", "x\\b"},
        {"a\\\\b//c", "base/", "base\\a\\b\\c"},
        {"././a", "b", "b\\a"},
        {"../../c", "a/b", "a\\..\\c"}, // stops when no "/" precedes the first "/../"
        {"../../x", "/home/u", "\\x"},
        {"f.png", "", "f.png"}, // no base: the path stays relative
        {"../f.png", "", "..\\f.png"},
        {"\xF0\x9F\x98\x80.png", "d", "d\\\xF0\x9F\x98\x80.png"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResolvePath(c.path, c.base), c.result) << c.path << " against " << c.base;
    EXPECT_EQ(ResolvePathWide(L"../x/./y.png", L"data/sub"), L"data\\x\\y.png");
}

TEST(ResolvePath, FromTheCurrentFolder)
{
    const std::wstring current = GetCurrentFolderText();
    // With an empty base the path would stay relative, and the comparison below could pass without
    // showing any join.
    ASSERT_FALSE(current.empty());
    EXPECT_EQ(ResolvePathFromCurrentFolder(L"x/y"), ResolvePathWide(L"x/y", current));
}

TEST(MakeRelativePath, WritesThePathRelativeToTheBase)
{
    // The result goes up one level for each separator left in the base after the shared folders.
    // For "C:\a\b\" and "C:\a\c\d.txt" the shared part is "C:\a\", "b\" remains, and one ".." is
    // written. Without its trailing separator, "b" does not count as a folder. Case is ignored,
    // and an empty result means that no relative path exists.
    struct Case
    {
        std::wstring base, path, result;
    } cases[] = {
        {L"C:\\a\\b\\", L"C:\\a\\c\\d.txt", L".\\..\\c\\d.txt"},
        {L"C:\\a\\b", L"C:\\a\\c\\d.txt", L".\\c\\d.txt"},
        {L"c:\\A\\b\\", L"C:\\a\\c\\d.txt", L".\\..\\c\\d.txt"},
        {L"C:\\a\\b\\\\c\\", L"C:\\a\\x", L".\\..\\..\\x"}, // a doubled separator counts once
        {L"C:\\a\\", L"C:\\a\\x\\y", L".\\x\\y"},
        {L"x\\", L"y\\z", L""},
        {L"", L"a", L""},
        {L"a", L"", L""},
        // Texts that end inside the common part or share no folder stay within bounds.
        {L"C:\\a\\b\\", L"C:\\a", L".\\..\\..\\a"},
        {L"C:\\a\\", L"c:\\A\\", L".\\"},
        {L"abc", L"abd", L""},
        {L"/home/u/", L"/home/u/data/f", L".\\data/f"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MakeRelativePath(c.base, c.path), c.result) << WideToUtf8(c.base) << " | " << WideToUtf8(c.path);
}

TEST(NormalizePath, RemovesDotElements)
{
    // Separators are rewritten as "\" only when something is removed, so "a/b" stays as it is. A
    // ".." with no folder before it is kept, blanks around an element are dropped during a
    // rewrite, and a final "." with no separator after it stays.
    struct Case
    {
        std::string path, result;
    } cases[] = {
        {"a/./b/../c", "a\\c"},
        {"a/b", "a/b"},
        {"../a/./b", "..\\a\\b"},
        {"a/../../b/./c", "..\\b\\c"},
        {"/./x", "\\x"},
        {"a//./b", "a\\\\b"},
        {".\\a", "a"},
        {"a/ b /./c", "a\\b\\c"},
        {"x/y/.", "x/y/."},
    };
    for (const auto& c : cases) {
        std::string path = c.path;
        NormalizePath(path);
        EXPECT_EQ(path, c.result) << c.path;
    }
}

TEST(PathsEqual, IgnoresCaseAndSeparators)
{
    struct Case
    {
        std::string a, b;
        bool equal;
    } cases[] = {
        {"a/b", "A\\B", true}, {"a/b", "ab", true},    {"a/b/", "a\\b", true}, {"", "//", true},
        {"a/b", "a/c", false}, {"a/b", "a/bc", false}, {"abc", "ab", false},   {"", "a", false},
    };
    // Separators are skipped rather than matched, which makes "a/b" equal to "ab" and "//" equal
    // to an empty text. Both orders are tried because either text may end first.
    for (const auto& c : cases) {
        EXPECT_EQ(PathsEqual(c.a, c.b), c.equal) << c.a << " | " << c.b;
        EXPECT_EQ(PathsEqual(c.b, c.a), c.equal) << c.b << " | " << c.a;
    }
}

// Gives each test its own new folder under /tmp and removes it with its contents afterwards.
class FolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/nimbo_folders_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(root); }

    // Gives only the permission bits. A path that cannot be read gives 0, which matches none of
    // the rights expected below.
    static unsigned Mode(const std::string& path)
    {
        // The word struct is needed because a function is also called stat.
        struct stat info
        {
        };
        return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 0777) : 0;
    }

    std::string root;
};

TEST_F(FolderTest, CreatesEveryFolderPrivately)
{
    // The backslash must split folders as well; to the file system itself it would be an ordinary
    // character in a name.
    const std::string deep = root + "/a\\b/c";
    CreateDirectories(Utf8ToWide(deep));
    for (const char* folder : {"/a", "/a/b", "/a/b/c"}) {
        EXPECT_TRUE(std::filesystem::is_directory(root + folder)) << folder;
        EXPECT_EQ(Mode(root + folder), 0700u) << folder;
    }
    // An existing folder keeps its rights; a trailing separator is harmless.
    ASSERT_EQ(::chmod(root.c_str(), 0755), 0);
    // mkdtemp made the root with rights 0700, the same as new folders get, so only the change to
    // 0755 can show that an existing folder is left alone.
    CreateDirectories(Utf8ToWide(root + "/a/b/c/"));
    EXPECT_EQ(Mode(root), 0755u);
    // An empty path must return without an exception.
    CreateDirectories(L"");
}

TEST(DataFolder, StoresTheFolderWithOneTrailingSeparator)
{
    struct Case
    {
        std::wstring in, stored;
    } cases[] = {
        {L"/home/u/Co/Game", L"/home/u/Co/Game/"},
        {L"/home/u/x/", L"/home/u/x/"},
        {L"C:\\x\\", L"C:\\x\\"},
        {L"", L""},
    };
    // A separator of either kind at the end is enough, so nothing is added after "\". An empty
    // folder stays empty, since adding "/" would turn it into the root. The setting outlives the
    // test, and the last case leaves it empty.
    for (const auto& c : cases) {
        SetDataFolder(c.in);
        EXPECT_EQ(GetDataFolder(), c.stored);
    }
}
