/*
 * Decodes a JPEG into 32-bit words with libjpeg, fed from an ImageSource in blocks. The work runs
 * in three steps, create, header and pixels, which share one JpegRead. A fatal libjpeg error jumps
 * back into the step that is running, which then returns false. DecodeJpeg owns all the buffers
 * outside those steps, so a jump skips no destructor, and it destroys the decoder on each way out
 * after creation was tried.
 */
#include "Renderer/ImageDecoders.h"
#include "Renderer/ImageSource.h"
#include "engine/core/Log.h"

#include <csetjmp>
#include <cstdio>
#include <new>
// jpeglib.h needs size_t and FILE declared first.
#include <jerror.h>
#include <jpeglib.h>

namespace Nimbo {
namespace {

constexpr size_t kJpegBufferSize = 4096;

// libjpeg's source manager over one file of the data.
struct JpegPakSource
{
    // Must stay the first member: libjpeg hands the callbacks a pointer to pub, and they cast it
    // back to the whole struct.
    jpeg_source_mgr pub;
    ImageSource* source;
    bool atStart;
    JOCTET buffer[kJpegBufferSize];
};

void JpegInitSource(j_decompress_ptr cinfo)
{
    reinterpret_cast<JpegPakSource*>(cinfo->src)->atStart = true;
}

// An empty file is a fatal error, but a file that ends early gets a made-up end-of-image marker.
// The decoder then finishes with a warning and the rows it has, instead of asking for more bytes
// endlessly.
boolean JpegFillInputBuffer(j_decompress_ptr cinfo)
{
    auto* src = reinterpret_cast<JpegPakSource*>(cinfo->src);
    size_t n = src->source->Read(src->buffer, kJpegBufferSize);
    if (n == 0) {
        if (src->atStart)
            ERREXIT(cinfo, JERR_INPUT_EMPTY);
        WARNMS(cinfo, JWRN_JPEG_EOF);
        src->buffer[0] = 0xFF;
        src->buffer[1] = JPEG_EOI;
        n = 2;
    }
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = n;
    src->atStart = false;
    return TRUE;
}

void JpegSkipInputData(j_decompress_ptr cinfo, long count)
{
    auto* src = reinterpret_cast<JpegPakSource*>(cinfo->src);
    if (count <= 0)
        return;
    // Skips past whole buffers by reading them. With 1000 bytes left, a skip of 10000 leaves 9000,
    // then 4904, then 808 after three full refills, and the last 808 are stepped over inside the
    // buffer. At the end of the file each refill still supplies 2 bytes, so the loop ends.
    while (count > long(src->pub.bytes_in_buffer)) {
        count -= long(src->pub.bytes_in_buffer);
        JpegFillInputBuffer(cinfo);
    }
    src->pub.next_input_byte += count;
    src->pub.bytes_in_buffer -= size_t(count);
}

// Nothing to release, since the source belongs to the caller of DecodeJpeg.
void JpegTermSource(j_decompress_ptr) {}

// Everything the error jump may skip lives here as plain data, owned by the caller's frame.
struct JpegRead
{
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    jmp_buf jump;
    JpegPakSource src;
    char message[JMSG_LENGTH_MAX];
    bool warned;
    int width;
    int height;
    int components;
    bool adobe;
    bool redFirst; // words 0xAABBGGRR instead of 0xAARRGGBB
    uint32_t* pixels;
    JSAMPLE* row;
};

// libjpeg requires that this handler does not return. The message is formatted first, because the
// caller logs it after the jump.
void JpegErrorExit(j_common_ptr cinfo)
{
    auto* read = reinterpret_cast<JpegRead*>(cinfo->client_data);
    cinfo->err->format_message(cinfo, read->message);
    longjmp(read->jump, 1);
}

// Keeps the text for the log instead of letting libjpeg print it to stderr; decoding carries on.
void JpegOutputMessage(j_common_ptr cinfo)
{
    auto* read = reinterpret_cast<JpegRead*>(cinfo->client_data);
    cinfo->err->format_message(cinfo, read->message);
    read->warned = true;
}

bool JpegCreate(JpegRead& r)
{
    // Each step sets its own jump point, as a jump into a function that has already returned is
    // undefined. Locals in these steps must stay free of destructors for the same jump.
    if (setjmp(r.jump))
        return false;
    jpeg_create_decompress(&r.cinfo);
    return true;
}

bool JpegReadHeader(JpegRead& r)
{
    if (setjmp(r.jump))
        return false;
    jpeg_read_header(&r.cinfo, TRUE);
    switch (r.cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE:
        r.components = 1;
        break;
    case JCS_CMYK:
    case JCS_YCCK:
        // Four components cannot go into the three-byte path; they are turned into RGB here.
        r.cinfo.out_color_space = JCS_CMYK;
        r.components = 4;
        break;
    default:
        r.components = 3;
        break;
    }
#ifdef JCS_EXTENSIONS
    // With these colour spaces the library writes finished four-byte pixels, grey pictures
    // included, so no row conversion is needed. On a little-endian machine the bytes B, G, R, A
    // read as 0xAARRGGBB.
    if (r.components != 4)
        r.cinfo.out_color_space = r.redFirst ? JCS_EXT_RGBA : JCS_EXT_BGRA;
#else
    if (r.components == 1)
        r.cinfo.out_color_space = JCS_GRAYSCALE;
    else if (r.components == 3)
        r.cinfo.out_color_space = JCS_RGB;
#endif
    // Has to follow the choice of output colour space, because it also works out
    // output_components, from which DecodeJpeg sizes the row buffer.
    jpeg_calc_output_dimensions(&r.cinfo);
    r.width = int(r.cinfo.output_width);
    r.height = int(r.cinfo.output_height);
    r.adobe = r.cinfo.saw_Adobe_marker;
    return true;
}

inline uint32_t Opaque(uint32_t red, uint32_t green, uint32_t blue, bool redFirst)
{
    return redFirst ? 0xFF000000u | (blue << 16) | (green << 8) | red : 0xFF000000u | (red << 16) | (green << 8) | blue;
}

void JpegConvertRow(const JpegRead& r, uint32_t* out)
{
    const JSAMPLE* in = r.row;
    if (r.components == 1) {
        // The multiplication copies the grey level into all three colour bytes: 0x80 gives
        // 0xFF808080.
        for (int x = 0; x < r.width; ++x)
            out[x] = 0xFF000000u + in[x] * 0x010101u;
    } else if (r.components == 3) {
        for (int x = 0; x < r.width; ++x, in += 3)
            out[x] = Opaque(in[0], in[1], in[2], r.redFirst);
    } else {
        // Adobe files store the inks inverted; others store them as they are.
        for (int x = 0; x < r.width; ++x, in += 4) {
            uint32_t c = in[0], m = in[1], y = in[2], k = in[3];
            if (!r.adobe) {
                c = 255 - c;
                m = 255 - m;
                y = 255 - y;
                k = 255 - k;
            }
            // Here 255 means no ink, so colour times black gives the light left. Adding 127 rounds
            // to nearest: 130 and 200 give 26127 / 255 = 102, where plain division would give 101.
            out[x] = Opaque((c * k + 127) / 255, (m * k + 127) / 255, (y * k + 127) / 255, r.redFirst);
        }
    }
}

bool JpegReadPixels(JpegRead& r)
{
    if (setjmp(r.jump))
        return false;
    jpeg_start_decompress(&r.cinfo);
    while (r.cinfo.output_scanline < r.cinfo.output_height) {
        // Taken before the read, which advances output_scanline. Without a row buffer the library
        // writes straight into the picture.
        uint32_t* out = r.pixels + size_t(r.cinfo.output_scanline) * r.width;
        JSAMPROW target = r.row ? r.row : reinterpret_cast<JSAMPROW>(out);
        if (jpeg_read_scanlines(&r.cinfo, &target, 1) != 1)
            return false;
        if (r.row)
            JpegConvertRow(r, out);
    }
    jpeg_finish_decompress(&r.cinfo);
    return true;
}

} // namespace

DecodedImage DecodeJpeg(ImageSource& source)
{
    return DecodeJpeg(source, false);
}

DecodedImage DecodeJpeg(ImageSource& source, bool redFirst)
{
    // The parentheses zero the struct, so warned starts false and message starts as an empty
    // string.
    std::unique_ptr<JpegRead> r(new (std::nothrow) JpegRead());
    if (!r)
        return nullptr;
    r->cinfo.err = jpeg_std_error(&r->err);
    r->err.error_exit = JpegErrorExit;
    r->err.output_message = JpegOutputMessage;
    // Set before JpegCreate, as libjpeg's create call clears the struct but keeps err and
    // client_data. The source manager is attached afterwards for the same reason.
    r->cinfo.client_data = r.get();
    r->redFirst = redFirst;
    if (!JpegCreate(*r)) {
        NIMBO_LOG(LogWarning, "JPEG: cannot start the decoder: %s", r->message);
        jpeg_destroy_decompress(&r->cinfo);
        return nullptr;
    }
    r->src.pub.init_source = JpegInitSource;
    r->src.pub.fill_input_buffer = JpegFillInputBuffer;
    r->src.pub.skip_input_data = JpegSkipInputData;
    r->src.pub.resync_to_restart = jpeg_resync_to_restart;
    r->src.pub.term_source = JpegTermSource;
    // An empty buffer makes the library call the fill function on its first read.
    r->src.pub.bytes_in_buffer = 0;
    r->src.pub.next_input_byte = nullptr;
    r->src.source = &source;
    r->cinfo.src = &r->src.pub;

    DecodedImage image;
    std::unique_ptr<JSAMPLE[]> row;
    std::unique_ptr<uint32_t[]> pixels;
    if (!JpegReadHeader(*r)) {
        NIMBO_LOG(LogWarning, "JPEG: bad header: %s", r->message);
    } else if (!IsAcceptableImageSize(r->width, r->height)) {
        NIMBO_LOG(LogWarning, "JPEG: unsupported size %d x %d", r->width, r->height);
    } else {
        const size_t outputBytes = size_t(r->cinfo.output_components) * r->width;
        // CMYK rows also take four bytes per pixel, so the size alone cannot tell them from
        // finished pixels.
        bool direct = outputBytes == size_t(r->width) * 4 && r->components != 4;
        if (!direct)
            row.reset(new (std::nothrow) JSAMPLE[outputBytes]);
        pixels.reset(new (std::nothrow) uint32_t[size_t(r->width) * r->height]);
        r->row = row.get();
        r->pixels = pixels.get();
        if (!pixels || (!direct && !row))
            NIMBO_LOG(LogWarning, "JPEG: out of memory for %d x %d", r->width, r->height);
        else if (!JpegReadPixels(*r))
            NIMBO_LOG(LogWarning, "JPEG: bad data: %s", r->message);
        else {
            image = std::make_unique<ImageLib::Image>(r->width, r->height, std::move(pixels));
            image->redFirst = redFirst;
        }
    }
    // A warning does not discard the picture: a truncated file can still return an image.
    if (r->warned)
        NIMBO_LOG(LogWarning, "JPEG: %s", r->message);
    jpeg_destroy_decompress(&r->cinfo);
    return image;
}

} // namespace Nimbo
