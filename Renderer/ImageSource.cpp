/*
 * Serves reads from a borrowed buffer through a cursor kept between 0 and the size, so the
 * remaining length cannot wrap below zero.
 */
#include "Renderer/ImageSource.h"

#include <cstring>

namespace Nimbo {

size_t MemoryImageSource::Read(void* buffer, size_t size)
{
    size_t n = size_ - pos_ < size ? size_ - pos_ : size;
    if (n > 0) {
        std::memcpy(buffer, data_ + pos_, n);
        pos_ += n;
    }
    return n;
}

bool MemoryImageSource::Seek(int64_t position)
{
    if (position < 0 || static_cast<uint64_t>(position) > size_)
        return false;
    pos_ = static_cast<size_t>(position);
    return true;
}

} // namespace Nimbo
