#include "engine/core/PakStream.h"

#include "engine/core/Log.h"

#include <limits>

namespace Nimbo {

ipakstream::ipakstream(PakFile* file)
{
    if (file)
        LoadAll(file);
}

ipakstream::~ipakstream() = default;

void ipakstream::Drop()
{
    m_image.reset();
    m_imageSize = 0;
    setg(nullptr, nullptr, nullptr);
}

bool ipakstream::Open(const wchar_t* path)
{
    Drop();
    PakFile* file = PakFileOpenWide(path, L"rb");
    if (!file)
        return false;
    LoadAll(file);
    PakFileClose(file);
    return m_image != nullptr;
}

bool ipakstream::LoadAll(PakFile* file)
{
    Drop();
    // The length the pak states, asked for rather than found by a seek to the end: in a compressed entry that seek
    // inflates the whole stated length, which a broken pak states as gigabytes for a few bytes of data.
    const std::int64_t size = PakFileLength(file);
    if (!file || size < 0 || PakFileSeek(file, 0, 0) == 0)
        return false;
    // The image size is 32-bit: larger files are refused rather than cut.
    if (size > std::numeric_limits<std::int32_t>::max()) {
        NIMBO_LOG(LogWarning, "A file of %lld bytes is too large to hold whole", static_cast<long long>(size));
        return false;
    }
    std::size_t got = 0;
    if (!PakFileReadWhole(file, static_cast<std::uint64_t>(size), 1, m_image, got))
        return false;
    m_imageSize = static_cast<std::int32_t>(got);
    char* const image = reinterpret_cast<char*>(m_image.get());
    setg(image, image, image + m_imageSize);
    return true;
}

ipakstream::int_type ipakstream::overflow(int_type)
{
    return traits_type::eof();
}

ipakstream::int_type ipakstream::underflow()
{
    return traits_type::eof();
}

std::streambuf* ipakstream::setbuf(char_type*, std::streamsize)
{
    return nullptr;
}

int ipakstream::sync()
{
    return -1;
}

} // namespace Nimbo
