#pragma once
// What the fuzz targets share: the file layer over a scratch folder, so a loader that reads by file name gets the
// fuzzer's bytes, and a way to carry several files in one input.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Nimbo {
class Image;
}

namespace NimboFuzz {

// Starts the file layer once, with a private scratch folder mounted in front of the search path, and returns that
// folder. Logging stays quiet: no data folder is set, and console lines are dropped.
const std::string& ScratchFolder();

// Writes the bytes as a file of the scratch folder; the loaders read it through the file layer by the same name.
void PutFile(const std::string& name, const void* data, std::size_t size);
void PutFile(const std::string& name, const std::string& bytes);
void RemoveFile(const std::string& name);

// Cuts the input at each occurrence of the marker into at most maxParts parts (the last part keeps any further
// markers), so a seed made of real files joined by the marker reaches loaders that read more than one file.
std::vector<std::string> SplitInput(const std::uint8_t* data, std::size_t size, const std::string& marker,
                                    std::size_t maxParts);
// The marker the multi-file seed corpora are joined with.
extern const char kFileMarker[];

// Writes the bytes as a pak file of the scratch folder and mounts it at the mount point; false when the file layer
// refuses it. Each mounted pak is taken off again by UnmountPak with the same name.
bool MountPak(const std::string& name, const void* data, std::size_t size, const char* mountPoint);
void UnmountPak(const std::string& name);
// Calls the visitor with the path of every file below the folder of the file layer: at most budget entries and
// eight folders deep, so a pak of many tiny entries cannot turn one input into a long run.
void ForEachPakFile(const std::string& folder, int budget, const std::function<void(const std::string&)>& visit);

// Makes a platform object current whose renderer draws nothing but whose images decode their files as a back
// end does (colour, alpha companion, hit mask), with a fresh resource manager. Undone when the object goes.
class DecodingSystem
{
public:
    DecodingSystem();
    ~DecodingSystem();
    DecodingSystem(const DecodingSystem&) = delete;
    DecodingSystem& operator=(const DecodingSystem&) = delete;

private:
    struct State;
    State* m_state;
};

// An image of that renderer; LoadFile runs the whole decoding path and the hit mask.
std::shared_ptr<Nimbo::Image> MakeDecodingImage();

} // namespace NimboFuzz
