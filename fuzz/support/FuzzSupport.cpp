/*
 * Gives the fuzz targets one temporary folder for the whole process, created and mounted in the
 * engine's file layer at the first call of ScratchFolder. PutFile writes there with ordinary file
 * streams, and engine loaders read the same bytes back through the mount; MountPak goes a step
 * further and mounts the written file itself. DecodingSystem and MakeDecodingImage supply images
 * that decode their files but upload nothing. A failed set-up or write aborts the process, so it
 * cannot pass for a run that simply found nothing.
 */
#include "FuzzSupport.h"

#include "Renderer/Image.h"
#include "Renderer/ImageDecoders.h"
#include "Renderer/NullRenderer.h"
#include "engine/content/ResourceManager.h"
#include "engine/core/Log.h"
#include "engine/core/PakFileSystem.h"
#include "engine/core/System.h"
#include "platform/ConsoleStream.h"

#include <physfs.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace NimboFuzz {

namespace {

class DiscardStream : public Nimbo::Platform::ConsoleStream
{
public:
    bool IsTerminal() override { return false; }
    void Write(const std::string&) override {}
};

// Log records would go to standard error at every run; NIMBO_FUZZ_LOG=1 keeps them for debugging. Set before
// any target runs (the support is linked whole into every target).
[[maybe_unused]] const bool g_quiet = [] {
    // Static, because its address is handed out and must stay valid after this initializer
    // returns.
    static DiscardStream discard;
    if (!std::getenv("NIMBO_FUZZ_LOG"))
        Nimbo::Platform::SetSystemConsoleStream(&discard);
    return true;
}();

struct Scratch
{
    std::string folder;

    Scratch()
    {
        // Every run writes its input as a file: memory-backed /dev/shm keeps that cheap.
        std::error_code ec;
        // A TMPDIR set by the user wins over /dev/shm. The error-code form answers false where
        // /dev/shm does not exist instead of throwing.
        const bool shm = !std::getenv("TMPDIR") && std::filesystem::is_directory("/dev/shm", ec);
        const std::filesystem::path base =
            shm ? std::filesystem::path("/dev/shm") : std::filesystem::temp_directory_path();
        std::string pattern = (base / "nimbo-fuzz-XXXXXX").string();
        // mkdtemp creates the folder and replaces the six X characters in place, so afterwards the
        // pattern holds the real name.
        if (!mkdtemp(pattern.data())) {
            std::perror("nimbo fuzz: no scratch folder");
            std::abort();
        }
        folder = pattern;
        if (!Nimbo::PakFileSystemInit("nimbo_fuzz") || !Nimbo::PakMount(folder, nullptr, false)) {
            std::fprintf(stderr, "nimbo fuzz: the file layer did not start\n");
            std::abort();
        }
    }
    ~Scratch()
    {
        // The file layer is shut down before the folder it has mounted is deleted. The error code
        // keeps a failed removal from throwing out of the destructor.
        Nimbo::PakFileSystemShutdown();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

class DecodingImage : public Nimbo::Image
{
public:
    bool Bind(int) override { return true; }
    bool LoadFile(const std::string& path, const std::string& alphaPath) override
    {
        int w = 0, h = 0;
        // The decoded pixels live only until this function returns; the image keeps the size and
        // counts as uploaded. A failed decode leaves both as they were.
        std::unique_ptr<uint32_t[]> pixels = Nimbo::LoadImageWithAlpha(path, alphaPath, w, h, true);
        if (!pixels)
            return false;
        width = w;
        height = h;
        uploaded = true;
        FinishLoad(path, path);
        return true;
    }
    bool CreateRenderTarget(int, int, int) override { return false; }
    bool CreateFromPixels(int, int, const uint32_t*) override { return false; }
    std::intptr_t Identity(std::intptr_t value) override { return value; }
};

class DecodingRenderer : public Nimbo::NullRenderer
{
public:
    std::shared_ptr<Nimbo::Image> CreateImage() override { return std::make_shared<DecodingImage>(); }
};

class FuzzSystem : public Nimbo::System
{
public:
    FuzzSystem()
    {
        m_renderer = std::make_shared<DecodingRenderer>();
        m_resourceManager = std::make_shared<Nimbo::ResourceManager>();
    }
    // Left empty on purpose: the constructor has already supplied the renderer and the resource
    // manager.
    void CreateServices() override {}
};

} // namespace

const char kFileMarker[] = "\n@@FILE@@\n";

// Keeps the engine's system type out of the header; creating and deleting this object starts and
// ends the system's life.
struct DecodingSystem::State
{
    FuzzSystem system;
};

DecodingSystem::DecodingSystem() : m_state(new State) {}

DecodingSystem::~DecodingSystem()
{
    delete m_state;
}

std::shared_ptr<Nimbo::Image> MakeDecodingImage()
{
    return std::make_shared<DecodingImage>();
}

const std::string& ScratchFolder()
{
    static Scratch scratch;
    return scratch.folder;
}

void PutFile(const std::string& name, const void* data, std::size_t size)
{
    // Truncation matters because targets reuse the same names at every run: the tail of a longer
    // earlier input must not remain.
    std::ofstream out(ScratchFolder() + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) {
        std::fprintf(stderr, "nimbo fuzz: cannot write %s\n", name.c_str());
        std::abort();
    }
}

void PutFile(const std::string& name, const std::string& bytes)
{
    PutFile(name, bytes.data(), bytes.size());
}

void RemoveFile(const std::string& name)
{
    std::error_code ec;
    std::filesystem::remove(ScratchFolder() + "/" + name, ec);
}

bool MountPak(const std::string& name, const void* data, std::size_t size, const char* mountPoint)
{
    PutFile(name, data, size);
    return Nimbo::PakMount(ScratchFolder() + "/" + name, mountPoint, false);
}

void UnmountPak(const std::string& name)
{
    // The path must be spelled exactly as MountPak built it, since PhysicsFS finds the archive by
    // that string.
    PHYSFS_unmount((ScratchFolder() + "/" + name).c_str());
}

namespace {

// The budget is passed by reference, so the whole tree shares it, and a folder costs one entry
// like a file. With a budget of 3, a subfolder of two files followed by a file: the two files
// leave 1, the subfolder itself takes that, and the last file is not visited. It can drop below
// zero on the way back up, hence the test for greater than zero.
void VisitFolder(const std::string& folder, int depth, int& budget,
                 const std::function<void(const std::string&)>& visit)
{
    char** names = PHYSFS_enumerateFiles(folder.c_str());
    if (!names)
        return;
    for (char** n = names; *n && budget > 0; ++n, --budget) {
        const std::string path = folder + "/" + *n;
        PHYSFS_Stat stat;
        // An entry whose stat fails counts as a file and is still visited.
        const bool folder = PHYSFS_stat(path.c_str(), &stat) && stat.filetype == PHYSFS_FILETYPE_DIRECTORY;
        if (!folder)
            visit(path);
        else if (depth < 8)
            VisitFolder(path, depth + 1, budget, visit);
    }
    PHYSFS_freeList(names);
}

} // namespace

void ForEachPakFile(const std::string& folder, int budget, const std::function<void(const std::string&)>& visit)
{
    VisitFolder(folder, 0, budget, visit);
}

std::vector<std::string> SplitInput(const std::uint8_t* data, std::size_t size, const std::string& marker,
                                    std::size_t maxParts)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> parts;
    std::size_t start = 0;
    // One place is kept for the rest of the input. With maxParts 3, "a", "b", "c" and "d" joined
    // by markers give "a", "b" and then "c", marker, "d" as one part. There is at least one part,
    // empty for empty input, and adjacent markers give an empty part, so later parts keep their
    // positions.
    while (parts.size() + 1 < maxParts) {
        const std::size_t at = input.find(marker, start);
        if (at == std::string::npos)
            break;
        parts.push_back(input.substr(start, at - start));
        start = at + marker.size();
    }
    parts.push_back(input.substr(start));
    return parts;
}

} // namespace NimboFuzz
