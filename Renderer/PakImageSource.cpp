/*
 * Serves image bytes from a pak file through ImageSource; the object OpenImageSource returns owns
 * the handle and closes it on destruction.
 */
#include "Renderer/ImageSource.h"
#include "engine/core/PakFileSystem.h"

namespace Nimbo {
namespace {

class PakImageSource : public ImageSource
{
public:
    explicit PakImageSource(PakFile* file) : file_(file) {}
    ~PakImageSource() override { PakFileClose(file_); }
    PakImageSource(const PakImageSource&) = delete;
    PakImageSource& operator=(const PakImageSource&) = delete;

    size_t Read(void* buffer, size_t size) override { return size ? PakFileRead(buffer, 1, size, file_) : 0; }
    bool Seek(int64_t position) override
    {
        // Seeking exactly to the end is allowed, and a negative length_ switches the upper bound
        // off.
        if (position < 0 || (length_ >= 0 && position > length_))
            return false;
        return PakFileSeek(file_, position, 0) != 0;
    }
    int64_t Tell() override { return PakFileTell(file_); }
    int64_t Length() override { return length_; }

private:
    PakFile* file_;
    // Must stay below file_: members initialise in declaration order and this one reads it.
    int64_t length_ = PakFileLength(file_);
};

} // namespace

std::unique_ptr<ImageSource> OpenImageSource(const std::string& path)
{
    PakFile* file = PakFileOpen(path.c_str(), "rb");
    if (!file)
        return nullptr;
    return std::make_unique<PakImageSource>(file);
}

} // namespace Nimbo
