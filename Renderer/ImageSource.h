#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Nimbo {

// The bytes of one file as the decoders read them: a pak-layer file in the game, a memory buffer in tests.
class ImageSource
{
public:
    virtual ~ImageSource() = default;
    // Reads up to size bytes; returns how many were read.
    virtual size_t Read(void* buffer, size_t size) = 0;
    virtual bool Seek(int64_t position) = 0;
    virtual int64_t Tell() = 0;
    // The whole length of the file, -1 when unknown.
    virtual int64_t Length() = 0;

    bool ReadExact(void* buffer, size_t size) { return Read(buffer, size) == size; }
    bool Skip(int64_t count) { return count >= 0 && Seek(Tell() + count); }
};

class MemoryImageSource : public ImageSource
{
public:
    MemoryImageSource(const void* data, size_t size) : data_(static_cast<const uint8_t*>(data)), size_(size) {}
    explicit MemoryImageSource(const std::vector<uint8_t>& bytes) : MemoryImageSource(bytes.data(), bytes.size()) {}

    size_t Read(void* buffer, size_t size) override;
    bool Seek(int64_t position) override;
    int64_t Tell() override { return static_cast<int64_t>(pos_); }
    int64_t Length() override { return static_cast<int64_t>(size_); }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// Opens a file of the data through the file layer; empty when it cannot be opened.
std::unique_ptr<ImageSource> OpenImageSource(const std::string& path);

} // namespace Nimbo
