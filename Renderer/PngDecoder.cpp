#include "Renderer/ImageDecoders.h"
#include "Renderer/ImageSource.h"
#include "engine/core/Log.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <png.h>

namespace Nimbo {
namespace {

// Everything libpng's error jump may skip lives here as plain data, owned by the caller's frame.
struct PngRead
{
    png_structp png = nullptr;
    png_infop info = nullptr;
    ImageSource* source = nullptr;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int passes = 1;
    size_t rowBytes = 0;
    uint32_t* pixels = nullptr;
    bool redFirst = false;
    char message[128] = {};
};

void PngReadData(png_structp png, png_bytep data, size_t length)
{
    auto* read = static_cast<PngRead*>(png_get_io_ptr(png));
    if (read->source->Read(data, length) != length)
        png_error(png, "Read Error");
}

void PngError(png_structp png, png_const_charp message)
{
    auto* read = static_cast<PngRead*>(png_get_error_ptr(png));
    snprintf(read->message, sizeof read->message, "%s", message ? message : "");
    png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

// Reads the header and sets the transforms to blue, green, red, alpha bytes of 8 bits (red first when asked).
bool PngReadHeader(PngRead& r)
{
    if (setjmp(png_jmpbuf(r.png)))
        return false;
    png_set_user_limits(r.png, kMaxImageSide, kMaxImageSide);
    png_read_info(r.png, r.info);
    int bitDepth = 0, colourType = 0, interlace = 0;
    png_get_IHDR(r.png, r.info, &r.width, &r.height, &bitDepth, &colourType, &interlace, nullptr, nullptr);
    png_set_expand(r.png);
#ifdef PNG_READ_SCALE_16_TO_8_SUPPORTED
    png_set_scale_16(r.png);
#else
    png_set_strip_16(r.png);
#endif
    png_set_gray_to_rgb(r.png);
    png_set_filler(r.png, 0xFF, PNG_FILLER_AFTER);
    if (!r.redFirst)
        png_set_bgr(r.png);
    r.passes = png_set_interlace_handling(r.png);
    png_read_update_info(r.png, r.info);
    r.rowBytes = png_get_rowbytes(r.png, r.info);
    return true;
}

bool PngReadPixels(PngRead& r)
{
    if (setjmp(png_jmpbuf(r.png)))
        return false;
    for (int pass = 0; pass < r.passes; ++pass)
        for (png_uint_32 y = 0; y < r.height; ++y)
            png_read_row(r.png, reinterpret_cast<png_bytep>(r.pixels + size_t(y) * r.width), nullptr);
    png_read_end(r.png, nullptr);
    return true;
}

// Walks the chunk headers from the signature on: every chunk must fit in the bytes left of the file. libpng
// allocates and clears a buffer of the declared length before it reads a text or profile chunk, so a few bytes
// declaring 2 GiB would cost that much memory before failing. The source is put back where it was.
bool ChunksFitTheFile(ImageSource& source)
{
    const int64_t start = source.Tell();
    const int64_t end = source.Length();
    if (start < 0 || end < 0)
        return true;
    bool fits = true;
    for (int64_t at = start + 8; at + 8 <= end;) {
        uint8_t header[8];
        if (!source.Seek(at) || !source.ReadExact(header, sizeof header))
            break;
        const uint32_t length =
            uint32_t(header[0]) << 24 | uint32_t(header[1]) << 16 | uint32_t(header[2]) << 8 | uint32_t(header[3]);
        // Length, type and checksum take 12 bytes around the data.
        if (int64_t(length) > end - at - 12) {
            fits = false;
            break;
        }
        at += 12 + int64_t(length);
        if (std::memcmp(header + 4, "IEND", 4) == 0)
            break;
    }
    return source.Seek(start) && fits;
}

} // namespace

DecodedImage DecodePng(ImageSource& source)
{
    return DecodePng(source, false);
}

bool ReadPngSize(ImageSource& source, int& width, int& height)
{
    width = height = 0;
    if (!ChunksFitTheFile(source))
        return false;
    PngRead r;
    r.source = &source;
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &r, PngError, PngWarning);
    if (!r.png)
        return false;
    r.info = png_create_info_struct(r.png);
    bool read = false;
    if (r.info) {
        png_set_read_fn(r.png, &r, PngReadData);
        read = PngReadHeader(r) && IsAcceptableImageSize(r.width, r.height) && r.rowBytes == size_t(r.width) * 4;
    }
    png_destroy_read_struct(&r.png, r.info ? &r.info : nullptr, nullptr);
    if (read) {
        width = int(r.width);
        height = int(r.height);
    }
    return read;
}

DecodedImage DecodePng(ImageSource& source, bool redFirst)
{
    if (!ChunksFitTheFile(source)) {
        NIMBO_LOG(LogWarning, "PNG: a chunk is longer than the rest of the file");
        return nullptr;
    }
    PngRead r;
    r.source = &source;
    r.redFirst = redFirst;
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &r, PngError, PngWarning);
    if (!r.png)
        return nullptr;
    r.info = png_create_info_struct(r.png);
    DecodedImage image;
    if (r.info) {
        png_set_read_fn(r.png, &r, PngReadData);
        if (!PngReadHeader(r)) {
            NIMBO_LOG(LogWarning, "PNG: bad header: %s", r.message);
        } else if (!IsAcceptableImageSize(r.width, r.height) || r.rowBytes != size_t(r.width) * 4) {
            NIMBO_LOG(LogWarning, "PNG: unsupported size %u x %u", unsigned(r.width), unsigned(r.height));
        } else {
            std::unique_ptr<uint32_t[]> pixels(new (std::nothrow) uint32_t[size_t(r.width) * r.height]);
            r.pixels = pixels.get();
            if (!pixels)
                NIMBO_LOG(LogWarning, "PNG: out of memory for %u x %u", unsigned(r.width), unsigned(r.height));
            else if (!PngReadPixels(r))
                NIMBO_LOG(LogWarning, "PNG: bad data: %s", r.message);
            else {
                image = std::make_unique<ImageLib::Image>(int(r.width), int(r.height), std::move(pixels));
                image->redFirst = redFirst;
            }
        }
    }
    png_destroy_read_struct(&r.png, r.info ? &r.info : nullptr, nullptr);
    return image;
}

} // namespace Nimbo
