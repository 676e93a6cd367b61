#pragma once

#include "engine/core/PakFileSystem.h"

#include <cstdint>
#include <memory>
#include <streambuf>

namespace Nimbo {

// A read-only stream buffer holding one whole file of the pak layer.
class ipakstream : public std::streambuf
{
public:
    // With a handle, loads the whole file; the caller keeps and closes the handle.
    explicit ipakstream(PakFile* file = nullptr);
    ~ipakstream() override;

    // Drops the previous image, opens the file, loads it whole and closes it; true when an image is held.
    bool Open(const wchar_t* path);
    bool LoadAll(PakFile* file);

    std::int32_t Size() const { return m_imageSize; }

protected:
    int_type overflow(int_type c) override;
    int_type underflow() override;
    std::streambuf* setbuf(char_type* s, std::streamsize n) override;
    int sync() override;

private:
    void Drop();

    std::unique_ptr<std::uint8_t[]> m_image;
    std::int32_t m_imageSize = 0;
};

} // namespace Nimbo
