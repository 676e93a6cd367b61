#pragma once

#include "engine/core/PakFileSystem.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace NimboTest {

namespace fs = std::filesystem;

// A folder under the system's temporary folder, removed with everything in it.
class TempDir
{
public:
    TempDir()
    {
        std::string pattern = (fs::temp_directory_path() / "nimbo-pak-XXXXXX").string();
        if (char* made = mkdtemp(pattern.data()))
            m_path = made;
    }
    ~TempDir()
    {
        std::error_code ec;
        if (!m_path.empty())
            fs::remove_all(m_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& Path() const { return m_path; }

private:
    fs::path m_path;
};

inline fs::path PakFixtures()
{
    return fs::path(NIMBO_FIXTURES_DIR) / "pak";
}

inline std::string ReadFileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteFile(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Runs a tool with an argument list (no shell) inside a folder; true when it exits with 0. The tool runs in the C
// locale: ImageMagick, for one, upper-cases format names by the locale's rules and knows no "XC" under Turkish ones.
inline bool RunTool(const fs::path& folder, const std::vector<std::string>& args)
{
    // Made before the fork: the child only calls what is safe there.
    std::vector<std::string> variables;
    for (char** entry = environ; *entry; ++entry)
        if (std::string(*entry).rfind("LC_ALL=", 0) != 0)
            variables.emplace_back(*entry);
    variables.emplace_back("LC_ALL=C");
    std::vector<char*> argv, envp;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& v : variables)
        envp.push_back(const_cast<char*>(v.c_str()));
    envp.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        const int devNull = open("/dev/null", O_WRONLY);
        if (devNull >= 0)
            dup2(devNull, STDOUT_FILENO);
        if (chdir(folder.c_str()) != 0)
            _exit(127);
        execvpe(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Packs the contents of a folder into a zip archive with the real zip tool.
inline bool MakeZip(const fs::path& folder, const fs::path& archive)
{
    fs::create_directories(archive.parent_path());
    return RunTool(folder, {"zip", "-q", "-r", "-X", fs::absolute(archive).string(), "."});
}

inline bool ZipAvailable()
{
    return RunTool(".", {"zip", "-v"});
}

// Packs one file of a folder into a zip64 archive with the real zip tool, then makes the archive state the given
// uncompressed length for it (in its local and its central header), as a broken pak may.
inline bool MakeZipStatingLength(const fs::path& folder, const std::string& file, const fs::path& archive,
                                 std::uint64_t length)
{
    fs::create_directories(archive.parent_path());
    if (!RunTool(folder, {"zip", "-q", "-X", "-fz", fs::absolute(archive).string(), file}))
        return false;
    std::string zip = ReadFileBytes(archive);
    const auto le16 = [&zip](std::size_t i) {
        return std::size_t(std::uint8_t(zip[i])) | std::size_t(std::uint8_t(zip[i + 1])) << 8;
    };
    const struct
    {
        const char* signature;
        std::size_t nameLengthAt;
        std::size_t fixedBytes;
    } headers[] = {{"PK\x03\x04", 26, 30}, {"PK\x01\x02", 28, 46}};
    for (const auto& header : headers) {
        const std::size_t at = zip.find(header.signature);
        if (at == std::string::npos || at + header.fixedBytes > zip.size())
            return false;
        // The name, then the zip64 field: its id 1, its length, the uncompressed length first.
        const std::size_t extra = at + header.fixedBytes + le16(at + header.nameLengthAt);
        if (extra + 12 > zip.size() || le16(extra) != 1)
            return false;
        for (int i = 0; i < 8; ++i)
            zip[extra + 4 + i] = static_cast<char>(length >> (8 * i));
    }
    std::ofstream(archive, std::ios::binary | std::ios::trunc) << zip;
    return true;
}

// The whole file read through the pak layer, or "<missing>".
inline std::string PakRead(const std::string& name)
{
    Nimbo::PakFile* f = Nimbo::PakFileOpen(name.c_str(), "rb");
    if (!f)
        return "<missing>";
    std::string out(static_cast<std::size_t>(Nimbo::PakFileLength(f)), '\0');
    out.resize(Nimbo::PakFileRead(out.data(), 1, out.size(), f));
    Nimbo::PakFileClose(f);
    return out;
}

// A test with the pak layer started and a fresh temporary folder mounted in front of the search path.
class MountedFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_tmp.Path().empty());
        ASSERT_TRUE(Nimbo::PakFileSystemInit(nullptr));
        ASSERT_TRUE(Nimbo::PakMount(m_tmp.Path().string(), nullptr, false));
    }
    void TearDown() override { Nimbo::PakFileSystemShutdown(); }

    // Writes a file into the mounted folder and returns its name in the layer.
    std::string Put(const std::string& name, const std::string& bytes)
    {
        WriteFile(m_tmp.Path() / name, bytes);
        return name;
    }

    TempDir m_tmp;
};

} // namespace NimboTest
