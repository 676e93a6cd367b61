#include "Renderer/ByteSwap.h"
#include "Renderer/ImageDecoders.h"
#include "Renderer/ImageSource.h"
#include "engine/core/Log.h"

#include <cstring>
#include <new>

namespace Nimbo {
namespace {

constexpr int kMaxCodes = 4096;

// Reads the data sub-blocks of one image as a stream of bytes.
class SubBlockReader
{
public:
    explicit SubBlockReader(ImageSource& source) : source_(source) {}

    // Next data byte, or -1 when the sub-blocks (or the file) have run out.
    int Next()
    {
        if (pos_ == size_) {
            uint8_t length = 0;
            if (done_ || !source_.ReadExact(&length, 1) || length == 0 || !source_.ReadExact(block_, length)) {
                done_ = true;
                return -1;
            }
            size_ = length;
            pos_ = 0;
        }
        return block_[pos_++];
    }

private:
    ImageSource& source_;
    uint8_t block_[255];
    int size_ = 0;
    int pos_ = 0;
    bool done_ = false;
};

// Skips a list of sub-blocks; copies the first one into first (up to 255 bytes) and returns its length.
int SkipSubBlocks(ImageSource& source, uint8_t* first)
{
    int firstLength = -1;
    uint8_t block[255];
    for (;;) {
        uint8_t length = 0;
        if (!source.ReadExact(&length, 1) || length == 0)
            return firstLength < 0 ? 0 : firstLength;
        if (!source.ReadExact(block, length))
            return firstLength < 0 ? 0 : firstLength;
        if (firstLength < 0) {
            firstLength = length;
            if (first)
                std::memcpy(first, block, length);
        }
    }
}

// Places decoded indexes row by row, in interlaced order when asked; never writes past the picture.
class GifPixelWriter
{
public:
    GifPixelWriter(uint32_t* pixels, int width, int height, bool interlaced, const uint32_t* colours, int count,
                   int transparent)
        : pixels_(pixels), width_(width), height_(height), interlaced_(interlaced), colours_(colours), count_(count),
          transparent_(transparent)
    {
    }

    bool Full() const { return y_ >= height_; }

    void Put(int index)
    {
        if (Full())
            return;
        uint32_t colour = 0;
        if (index != transparent_ && index < count_)
            colour = colours_[index];
        pixels_[size_t(y_) * width_ + x_] = colour;
        if (++x_ < width_)
            return;
        x_ = 0;
        if (!interlaced_) {
            ++y_;
            return;
        }
        static const int kStart[4] = {0, 4, 2, 1};
        static const int kStep[4] = {8, 8, 4, 2};
        y_ += kStep[pass_];
        while (y_ >= height_ && pass_ < 3) {
            ++pass_;
            y_ = kStart[pass_];
        }
    }

private:
    uint32_t* pixels_;
    int width_, height_;
    bool interlaced_;
    const uint32_t* colours_;
    int count_;
    int transparent_;
    int x_ = 0, y_ = 0, pass_ = 0;
};

void DecodeLzw(int minCodeSize, SubBlockReader& data, GifPixelWriter& out)
{
    uint16_t prefix[kMaxCodes];
    uint8_t suffix[kMaxCodes];
    uint8_t first[kMaxCodes];
    uint8_t stack[kMaxCodes];
    const int clear = 1 << minCodeSize;
    const int end = clear + 1;
    for (int i = 0; i < clear; ++i) {
        prefix[i] = 0;
        suffix[i] = first[i] = static_cast<uint8_t>(i);
    }
    int next = clear + 2, width = minCodeSize + 1, prev = -1;
    uint32_t bits = 0;
    int bitCount = 0;
    while (!out.Full()) {
        while (bitCount < width) {
            int byte = data.Next();
            if (byte < 0)
                return;
            bits |= uint32_t(byte) << bitCount;
            bitCount += 8;
        }
        const int code = int(bits & ((1u << width) - 1));
        bits >>= width;
        bitCount -= width;

        if (code == clear) {
            next = clear + 2;
            width = minCodeSize + 1;
            prev = -1;
            continue;
        }
        if (code == end || code > next)
            return;
        if (prev < 0) {
            if (code >= clear)
                return;
            out.Put(code);
            prev = code;
            continue;
        }
        // The string of the code, or for the code not yet in the table, the previous string plus its first byte.
        int depth = 0;
        int c = code == next ? prev : code;
        if (code == next)
            stack[depth++] = first[prev];
        while (c >= clear) {
            stack[depth++] = suffix[c];
            c = prefix[c];
        }
        stack[depth++] = static_cast<uint8_t>(c);
        const uint8_t head = static_cast<uint8_t>(c);
        while (depth > 0)
            out.Put(stack[--depth]);
        // A full table is kept as it is until the next clear code.
        if (next < kMaxCodes) {
            prefix[next] = static_cast<uint16_t>(prev);
            suffix[next] = head;
            first[next] = first[prev];
            ++next;
            if (next == (1 << width) && width < 12)
                ++width;
        }
        prev = code;
    }
}

bool ReadColourTable(ImageSource& source, int count, uint32_t* colours)
{
    uint8_t rgb[256 * 3];
    if (!source.ReadExact(rgb, size_t(count) * 3))
        return false;
    for (int i = 0; i < count; ++i)
        colours[i] = 0xFF000000u | (uint32_t(rgb[3 * i]) << 16) | (uint32_t(rgb[3 * i + 1]) << 8) | rgb[3 * i + 2];
    return true;
}

} // namespace

DecodedImage DecodeGif(ImageSource& source)
{
    uint8_t header[13];
    if (!source.ReadExact(header, sizeof header) ||
        (std::memcmp(header, "GIF87", 5) != 0 && std::memcmp(header, "GIF89", 5) != 0)) {
        NIMBO_LOG(LogWarning, "GIF: not a GIF file");
        return nullptr;
    }
    uint32_t globalColours[256];
    int globalCount = 0;
    if (header[10] & 0x80) {
        globalCount = 2 << (header[10] & 7);
        if (!ReadColourTable(source, globalCount, globalColours)) {
            NIMBO_LOG(LogWarning, "GIF: short colour table");
            return nullptr;
        }
    }

    int transparent = -1;
    for (;;) {
        uint8_t byte = 0;
        if (!source.ReadExact(&byte, 1) || byte == 0x3B) {
            NIMBO_LOG(LogWarning, "GIF: no image in the file");
            return nullptr;
        }
        if (byte == 0x2C)
            break;
        if (byte != 0x21)
            continue;
        uint8_t label = 0;
        if (!source.ReadExact(&label, 1))
            continue;
        uint8_t data[255];
        int length = SkipSubBlocks(source, data);
        if (label == 0xF9 && length >= 4 && (data[0] & 1))
            transparent = data[3];
    }

    uint8_t d[9];
    if (!source.ReadExact(d, sizeof d)) {
        NIMBO_LOG(LogWarning, "GIF: short image descriptor");
        return nullptr;
    }
    const int width = ReadLe16(d + 4);
    const int height = ReadLe16(d + 6);
    const bool interlaced = (d[8] & 0x40) != 0;
    if (!IsAcceptableImageSize(width, height)) {
        NIMBO_LOG(LogWarning, "GIF: bad size %d x %d", width, height);
        return nullptr;
    }
    uint32_t localColours[256];
    const uint32_t* colours = globalColours;
    int count = globalCount;
    if (d[8] & 0x80) {
        count = 2 << (d[8] & 7);
        colours = localColours;
        if (!ReadColourTable(source, count, localColours)) {
            NIMBO_LOG(LogWarning, "GIF: short local colour table");
            return nullptr;
        }
    }
    uint8_t minCodeSize = 0;
    if (!source.ReadExact(&minCodeSize, 1) || minCodeSize < 1 || minCodeSize > 11) {
        NIMBO_LOG(LogWarning, "GIF: bad code size %d", minCodeSize);
        return nullptr;
    }
    // Rows a short stream leaves undecoded stay transparent black.
    std::unique_ptr<uint32_t[]> pixels(new (std::nothrow) uint32_t[size_t(width) * height]());
    if (!pixels) {
        NIMBO_LOG(LogWarning, "GIF: out of memory for %d x %d", width, height);
        return nullptr;
    }
    SubBlockReader data(source);
    GifPixelWriter out(pixels.get(), width, height, interlaced, colours, count, transparent);
    DecodeLzw(minCodeSize, data, out);
    return std::make_unique<ImageLib::Image>(width, height, std::move(pixels));
}

} // namespace Nimbo
