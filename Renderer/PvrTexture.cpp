/*
 * Turns PVR texture files into pixel bytes, either copied as stored or, for PVRTC, decoded to
 * 8-bit red, green, blue, alpha. LoadPvrFile reads the whole file into memory and ParsePvr checks
 * the header before it copies or decodes. DecompressPvrtc first unpacks every block into colour
 * and modulation arrays, because each pixel blends colours from up to four blocks, and then writes
 * the pixels. Callers' outputs from parsing are assigned only once every check has passed.
 */
#include "Renderer/ByteSwap.h"
#include "Renderer/CompressedTexture.h"
#include "Renderer/ImageDecoders.h"
#include "Renderer/ImageSource.h"
#include "engine/core/Log.h"
#include "engine/core/PakFileSystem.h"

#include <algorithm>

namespace Nimbo {
namespace {

constexpr uint32_t kCubeMap = 0x1000;
constexpr uint32_t kTwiddled = 0x200;
// 256 MiB, checked before a buffer for the whole file is allocated.
constexpr int64_t kMaxPvrFileBytes = int64_t(1) << 28;

// v & (v - 1) clears the lowest set bit, so only a power of two leaves 0: 12 & 11 gives 8. Zero
// would pass that test too, hence v > 0.
bool IsPowerOfTwo(int v)
{
    return v > 0 && (v & (v - 1)) == 0;
}

// Block index in Morton order: the bits of y and x interleave (y lowest) up to the smaller side.
uint32_t Twiddle(uint32_t x, uint32_t y, uint32_t blocksX, uint32_t blocksY)
{
    const uint32_t smaller = std::min(blocksX, blocksY);
    uint32_t result = 0, bit = 1, shift = 0;
    for (uint32_t sourceBit = 1; sourceBit < smaller; sourceBit <<= 1, bit <<= 2, ++shift) {
        if (y & sourceBit)
            result |= bit;
        if (x & sourceBit)
            result |= bit << 1;
    }
    // Bits of the longer side beyond the square go on top, so a long texture is a run of Morton
    // squares. For x 5, y 2 in 8 x 4 blocks the loop gives 6 and the rest is 1, so the index is 16
    // + 6 = 22. Both sides must be powers of two.
    const uint32_t rest = (blocksY < blocksX ? x : y) >> shift;
    return result | (rest << (2 * shift));
}

// A block colour with red, green and blue of 5 bits and alpha of 4.
struct Colour5
{
    int r = 0, g = 0, b = 0, a = 0;
};

// Repeats the top bit at the bottom so that the full range is reached: 15 becomes 31 and 8 becomes
// 17, where a plain shift would stop at 30.
int Expand4To5(int v)
{
    return (v << 1) | (v >> 3);
}

// Colour a comes from the low half and b from the high half. The top bit of each half chooses
// between an opaque colour and one with fewer colour bits and 3 bits of alpha. Bit 0 of the word
// is the modulation mode, so a's blue has one bit less than b's.
void UnpackColours(uint32_t word, Colour5& a, Colour5& b)
{
    const uint32_t high = word >> 16;
    if (high & 0x8000) {
        b = {int(high >> 10) & 31, int(high >> 5) & 31, int(high) & 31, 15};
    } else {
        // The 3-bit alpha is only shifted, so it ends at 14 of 15: this form never becomes fully
        // opaque.
        b = {Expand4To5(int(high >> 8) & 15), Expand4To5(int(high >> 4) & 15), Expand4To5(int(high) & 15),
             int((high >> 12) & 7) << 1};
    }
    const uint32_t low = word & 0xFFFF;
    if (low & 0x8000) {
        a = {int(low >> 10) & 31, int(low >> 5) & 31, Expand4To5(int(low >> 1) & 15), 15};
    } else {
        // Three bits widen to five by repeating the upper two: 5 (101) becomes 22 (10110), and 7
        // becomes 31.
        const int blue = int(low >> 1) & 7;
        a = {Expand4To5(int(low >> 8) & 15), Expand4To5(int(low >> 4) & 15), (blue << 2) | (blue >> 1),
             int((low >> 12) & 7) << 1};
    }
}

// Shares of colour b in eighths; colour a gets the remainder up to 8.
const int kWeights[4] = {0, 3, 5, 8};
const int kPunchWeights[4] = {0, 4, 4, 8};

struct Modulation
{
    int8_t weight = 0;
    bool punch = false;
    int8_t interpolate = 0; // 2 bits per pixel only: 0 stored, 1 from four neighbours, 2 across, 3 up and down
};

// Writes one block straight into the surface-wide array: block is its top-left pixel and stride
// the length of a surface row. Fields a mode does not use are left alone, so the entries must
// arrive default-initialised.
void UnpackModulation(uint32_t data, bool modeBit, bool twoBits, Modulation* block, int stride)
{
    if (!twoBits) {
        for (int i = 0; i < 16; ++i) {
            const int v = int(data >> (2 * i)) & 3;
            Modulation& m = block[(i / 4) * stride + i % 4];
            m.weight = int8_t(modeBit ? kPunchWeights[v] : kWeights[v]);
            m.punch = modeBit && v == 2;
        }
        return;
    }
    if (!modeBit) {
        for (int i = 0; i < 32; ++i)
            block[(i / 8) * stride + i % 8].weight = int8_t(((data >> i) & 1) ? 8 : 0);
        return;
    }
    int mode = 1;
    // Bit 0 set means that bit 20 picks the direction of interpolation. Bit 20 also belongs to the
    // stored value of pixel (4, 2), so once read it is overwritten with its neighbour, bit 21,
    // leaving that pixel 0 or 3.
    if (data & 1) {
        mode = (data & (1u << 20)) ? 3 : 2;
        data = (data & (1u << 21)) ? data | (1u << 20) : data & ~(1u << 20);
    }
    // Bit 0 served as a flag, so the first pixel keeps one real bit, doubled to 0 or 3, which is
    // weight 0 or 8.
    data = (data & 2) ? data | 1 : data & ~1u;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            Modulation& m = block[y * stride + x];
            // Only half the pixels, in a checkerboard, have stored values: 16 of 2 bits fill the
            // word. The others are worked out once all blocks are unpacked.
            if (((x ^ y) & 1) == 0) {
                m.weight = int8_t(kWeights[data & 3]);
                data >>= 2;
            } else {
                m.interpolate = int8_t(mode);
            }
        }
}

int Wrapped(int v, int size, bool wrap)
{
    // The remainder of a negative number is negative in C++, so size is added before the second
    // one: -1 of 8 gives 7. Without wrapping, -1 gives 0.
    if (wrap)
        return ((v % size) + size) % size;
    return std::clamp(v, 0, size - 1);
}

// One channel interpolated across four blocks to 8 bits; total is the sum of the weights, top the channel maximum.
int Interpolate(int p, int q, int r, int s, int fx, int fy, int blockWidth, int top)
{
    // Half the divisor is added to round to nearest. Midway between 31 and 0 in a block 4 wide (fx
    // 2, fy 2), v is 248 and the result (63240 + 248) / 496 = 128.
    const int total = blockWidth * 4;
    const int v = p * (blockWidth - fx) * (4 - fy) + q * fx * (4 - fy) + r * (blockWidth - fx) * fy + s * fx * fy;
    return (v * 255 + total * top / 2) / (total * top);
}

} // namespace

size_t PvrtcDataSize(bool twoBitsPerPixel, int width, int height)
{
    // Small textures are still stored as at least two blocks each way: 4 x 4 at 4 bits counts as 8
    // x 8, or 32 bytes.
    const int64_t w = std::max<int64_t>(width, twoBitsPerPixel ? 16 : 8);
    const int64_t h = std::max<int64_t>(height, 8);
    return size_t(((twoBitsPerPixel ? 2 : 4) * w * h + 7) / 8);
}

namespace {

// What PVRTC decoding requires of a texture's sides and data.
bool PvrtcDecodable(size_t dataSize, bool twoBitsPerPixel, int width, int height)
{
    return IsPowerOfTwo(width) && IsPowerOfTwo(height) && IsAcceptableImageSize(width, height) &&
           dataSize >= PvrtcDataSize(twoBitsPerPixel, width, height);
}

} // namespace

// The destination must hold width * height * 4 bytes; its size cannot be checked here. Nothing is
// written when false is returned.
bool DecompressPvrtc(const uint8_t* data, size_t dataSize, bool twoBitsPerPixel, int width, int height, bool wrap,
                     uint8_t* destination)
{
    if (!data || !destination || !PvrtcDecodable(dataSize, twoBitsPerPixel, width, height))
        return false;
    const int blockWidth = twoBitsPerPixel ? 8 : 4;
    const int fullWidth = std::max(width, twoBitsPerPixel ? 16 : 8);
    const int fullHeight = std::max(height, 8);
    const int blocksX = fullWidth / blockWidth, blocksY = fullHeight / 4;

    std::vector<Colour5> colourA(size_t(blocksX) * blocksY), colourB(colourA.size());
    std::vector<Modulation> modulation(size_t(fullWidth) * fullHeight);
    for (int by = 0; by < blocksY; ++by)
        for (int bx = 0; bx < blocksX; ++bx) {
            const uint8_t* block = data + size_t(Twiddle(bx, by, blocksX, blocksY)) * 8;
            const uint32_t modulationWord = ReadLe32(block);
            const uint32_t colourWord = ReadLe32(block + 4);
            const size_t index = size_t(by) * blocksX + bx;
            UnpackColours(colourWord, colourA[index], colourB[index]);
            UnpackModulation(modulationWord, colourWord & 1, twoBitsPerPixel,
                             &modulation[size_t(by) * 4 * fullWidth + size_t(bx) * blockWidth], fullWidth);
        }
    // A separate pass, since neighbours may lie in another block. Blocks have even sides, so the
    // checkerboard continues across them and a result written in place never feeds another
    // interpolated pixel.
    if (twoBitsPerPixel) {
        auto at = [&](int x, int y) -> int {
            return modulation[size_t(Wrapped(y, fullHeight, wrap)) * fullWidth + Wrapped(x, fullWidth, wrap)].weight;
        };
        for (int y = 0; y < fullHeight; ++y)
            for (int x = 0; x < fullWidth; ++x) {
                Modulation& m = modulation[size_t(y) * fullWidth + x];
                if (m.interpolate == 1)
                    m.weight = int8_t((at(x - 1, y) + at(x + 1, y) + at(x, y - 1) + at(x, y + 1) + 2) / 4);
                else if (m.interpolate == 2)
                    m.weight = int8_t((at(x - 1, y) + at(x + 1, y) + 1) / 2);
                else if (m.interpolate == 3)
                    m.weight = int8_t((at(x, y - 1) + at(x, y + 1) + 1) / 2);
            }
    }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Block colours are known at block centres and blend bilinearly between them.
            const int u = x - blockWidth / 2, v = y - 2;
            // Division rounds towards zero, so negatives are shifted to round down. At x 0 with
            // blocks 4 wide, u is -2, bx is -1 and fx is 2; plain division would give block 0 and
            // a negative fx.
            const int bx = (u >= 0 ? u : u - blockWidth + 1) / blockWidth;
            const int by = (v >= 0 ? v : v - 3) / 4;
            const int fx = u - bx * blockWidth, fy = v - by * 4;
            const int x0 = Wrapped(bx, blocksX, wrap), x1 = Wrapped(bx + 1, blocksX, wrap);
            const int y0 = Wrapped(by, blocksY, wrap), y1 = Wrapped(by + 1, blocksY, wrap);
            const size_t p = size_t(y0) * blocksX + x0, q = size_t(y0) * blocksX + x1;
            const size_t r = size_t(y1) * blocksX + x0, s = size_t(y1) * blocksX + x1;
            int a[4], b[4];
            const std::vector<Colour5>* sets[2] = {&colourA, &colourB};
            for (int k = 0; k < 2; ++k) {
                const std::vector<Colour5>& c = *sets[k];
                int* out = k == 0 ? a : b;
                out[0] = Interpolate(c[p].r, c[q].r, c[r].r, c[s].r, fx, fy, blockWidth, 31);
                out[1] = Interpolate(c[p].g, c[q].g, c[r].g, c[s].g, fx, fy, blockWidth, 31);
                out[2] = Interpolate(c[p].b, c[q].b, c[r].b, c[s].b, fx, fy, blockWidth, 31);
                out[3] = Interpolate(c[p].a, c[q].a, c[r].a, c[s].a, fx, fy, blockWidth, 15);
            }
            // Modulation rows are fullWidth long but output rows only width, which differ for
            // textures narrower than two blocks.
            const Modulation& m = modulation[size_t(y) * fullWidth + x];
            uint8_t* pixel = destination + (size_t(y) * width + x) * 4;
            for (int channel = 0; channel < 4; ++channel)
                pixel[channel] = uint8_t((a[channel] * (8 - m.weight) + b[channel] * m.weight) / 8);
            if (m.punch)
                pixel[3] = 0;
        }
    return true;
}

// With decode set, PVRTC comes out as PvrRgba8888; otherwise its blocks are copied and format
// keeps the compressed code. Uncompressed formats are copied either way.
bool ParsePvr(const uint8_t* file, size_t size, int& width, int& height, int& format, bool& hasAlpha,
              std::vector<uint8_t>& data, bool decode)
{
    if (!file || size < 44) {
        NIMBO_LOG(LogWarning, "PVR: file too short");
        return false;
    }
    const uint32_t headerSize = ReadLe32(file);
    const uint32_t fileHeight = ReadLe32(file + 4);
    const uint32_t fileWidth = ReadLe32(file + 8);
    const uint32_t flags = ReadLe32(file + 16);
    const uint32_t bitsPerPixel = ReadLe32(file + 24);
    const uint32_t alphaMask = ReadLe32(file + 40);
    bool accepted = false;
    if (headerSize == 52 && size >= 52)
        // The version-2 magic at 44 is not looked at: the header size alone tells the versions apart.
        accepted = ReadLe32(file + 48) == 1 || (ReadLe32(file + 48) == 0 && !(flags & kCubeMap));
    else if (headerSize == 44)
        accepted = !(flags & kCubeMap);
    // A 52-byte header in a shorter file is refused here too, so size - headerSize below cannot
    // wrap round.
    if (!accepted) {
        NIMBO_LOG(LogWarning, "PVR: header refused");
        return false;
    }
    const int pixelType = int(flags & 0xFF);
    static const int kBytesPerPixel[8] = {2, 2, 4, 2, 2, 3, 1, 2};
    // Uncompressed pixels are copied in file order, so twiddled ones are refused; PVRTC blocks are
    // put in order by DecompressPvrtc.
    if (pixelType < 16 || pixelType > 25 || ((flags & kTwiddled) && pixelType < 24)) {
        NIMBO_LOG(LogWarning, "PVR: pixel type %d refused", pixelType);
        return false;
    }
    if (!IsAcceptableImageSize(fileWidth, fileHeight)) {
        NIMBO_LOG(LogWarning, "PVR: bad size %u x %u", fileWidth, fileHeight);
        return false;
    }
    const int w = int(fileWidth), h = int(fileHeight);
    const uint8_t* pixels = file + headerSize;
    const size_t available = size - headerSize;
    int code = pixelType - 16;
    std::vector<uint8_t> out;
    if (code < PvrPvrtc2) {
        const size_t bytes = size_t(w) * h * kBytesPerPixel[code];
        if (bytes > available) {
            NIMBO_LOG(LogWarning, "PVR: %zu bytes of pixels missing", bytes - available);
            return false;
        }
        out.assign(pixels, pixels + bytes);
    } else if (decode) {
        // Checked before the output is allocated: a header alone may declare a quarter of a gigabyte.
        if (!PvrtcDecodable(available, code == PvrPvrtc2, w, h)) {
            NIMBO_LOG(LogWarning, "PVR: PVRTC data of %d x %d refused", w, h);
            return false;
        }
        out.resize(size_t(w) * h * 4);
        if (!DecompressPvrtc(pixels, available, code == PvrPvrtc2, w, h, false, out.data())) {
            NIMBO_LOG(LogWarning, "PVR: PVRTC data of %d x %d refused", w, h);
            return false;
        }
        code = PvrRgba8888;
    } else {
        // Same minimum sides as PvrtcDataSize, but with the header's own bit count. Sides need not
        // be powers of two here, as nothing is decoded.
        const uint64_t minWidth = code == PvrPvrtc2 ? 16 : 8;
        const uint64_t bytes =
            (uint64_t(bitsPerPixel) * std::max<uint64_t>(w, minWidth) * std::max<uint64_t>(h, 8) + 7) / 8;
        if (bitsPerPixel > 32 || bytes > available) {
            NIMBO_LOG(LogWarning, "PVR: compressed data shorter than %llu bytes", (unsigned long long)bytes);
            return false;
        }
        out.assign(pixels, pixels + bytes);
    }
    width = w;
    height = h;
    format = code;
    hasAlpha = alphaMask != 0;
    data.swap(out);
    return true;
}

bool LoadPvrFile(const std::string& path, int& width, int& height, int& format, bool& hasAlpha,
                 std::vector<uint8_t>& data, bool decode)
{
    std::unique_ptr<ImageSource> source = OpenImageSource(path);
    if (!source)
        return false;
    const int64_t length = source->Length();
    if (length < 0 || length > kMaxPvrFileBytes) {
        NIMBO_LOG(LogWarning, "PVR: %s has an unusable length", path.c_str());
        return false;
    }
    std::vector<uint8_t> file(static_cast<size_t>(length));
    if (!source->ReadExact(file.data(), file.size()))
        return false;
    if (!ParsePvr(file.data(), file.size(), width, height, format, hasAlpha, data, decode))
        return false;
    // Reached only after a successful parse, so refused files are not noted.
    PakNoteFirstRead("PVR texture", path);
    return true;
}

} // namespace Nimbo
