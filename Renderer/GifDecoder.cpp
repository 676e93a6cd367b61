#include "Renderer/ByteSwap.h"
#include "Renderer/ImageDecoders.h"
#include "Renderer/ImageSource.h"
#include "engine/core/Log.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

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

// Collects the decoded indexes in the order the stream gives them, growing with what the stream holds rather than
// with the size the file declares; never more than the picture's pixels.
class GifIndexSink
{
public:
    explicit GifIndexSink(size_t total) : total_(total) { indexes_.reserve(std::min<size_t>(total, kFirstReserve)); }

    bool Full() const { return indexes_.size() >= total_; }
    void Put(int index)
    {
        if (!Full())
            indexes_.push_back(static_cast<uint8_t>(index));
    }
    const std::vector<uint8_t>& Indexes() const { return indexes_; }

private:
    static constexpr size_t kFirstReserve = 64 * 1024;
    size_t total_;
    std::vector<uint8_t> indexes_;
};

// The picture's row that the n-th decoded row fills: rows in order, or for an interlaced image every eighth row
// from 0, every eighth from 4, every fourth from 2, then every other row from 1.
std::vector<int> RowOrder(int height, bool interlaced)
{
    std::vector<int> rows;
    rows.reserve(size_t(height));
    if (!interlaced) {
        for (int y = 0; y < height; ++y)
            rows.push_back(y);
        return rows;
    }
    static const int kStart[4] = {0, 4, 2, 1};
    static const int kStep[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int y = kStart[pass]; y < height; y += kStep[pass])
            rows.push_back(y);
    return rows;
}

void DecodeLzw(int minCodeSize, SubBlockReader& data, GifIndexSink& out)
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
    // The indexes first: a picture whose data ends early is found out before its declared size is ever allocated.
    const size_t total = size_t(width) * size_t(height);
    SubBlockReader data(source);
    GifIndexSink sink(total);
    try {
        DecodeLzw(minCodeSize, data, sink);
    } catch (const std::bad_alloc&) {
        NIMBO_LOG(LogWarning, "GIF: out of memory for the data of %d x %d", width, height);
        return nullptr;
    }
    const std::vector<uint8_t>& indexes = sink.Indexes();
    if (indexes.size() < total) {
        NIMBO_LOG(LogWarning, "GIF: the image data ends after %zu of %zu pixels (%d x %d); not loaded", indexes.size(),
                  total, width, height);
        return nullptr;
    }
    std::unique_ptr<uint32_t[]> pixels(new (std::nothrow) uint32_t[total]);
    if (!pixels) {
        NIMBO_LOG(LogWarning, "GIF: out of memory for %d x %d", width, height);
        return nullptr;
    }
    const std::vector<int> rows = RowOrder(height, interlaced);
    for (size_t n = 0; n < rows.size(); ++n) {
        const uint8_t* in = indexes.data() + n * size_t(width);
        uint32_t* out = pixels.get() + size_t(rows[n]) * size_t(width);
        for (int x = 0; x < width; ++x)
            out[x] = int(in[x]) != transparent && in[x] < count ? colours[in[x]] : 0u;
    }
    return std::make_unique<ImageLib::Image>(width, height, std::move(pixels));
}

} // namespace Nimbo
