#pragma once

#include "Renderer/ImageLibImage.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Nimbo {

class ImageSource;

// Untrusted files may claim any size; nothing larger than this is decoded.
constexpr int kMaxImageSide = 16384;
constexpr int64_t kMaxImagePixels = int64_t(1) << 26;

// True when width x height is a size the decoders accept (both sides positive and within the caps).
bool IsAcceptableImageSize(int64_t width, int64_t height);

using DecodedImage = std::unique_ptr<ImageLib::Image>;

DecodedImage DecodeTga(const std::string& path);
DecodedImage DecodePng(const std::string& path);
DecodedImage DecodeJpeg(const std::string& path);
DecodedImage DecodeGif(const std::string& path);

DecodedImage DecodeTga(ImageSource& source);
DecodedImage DecodePng(ImageSource& source);
DecodedImage DecodeJpeg(ImageSource& source);
DecodedImage DecodeGif(ImageSource& source);
// PNG and JPEG read straight into words with red and blue exchanged (0xAABBGGRR) when asked, instead of exchanging
// them in a second pass; the picture's redFirst says so.
DecodedImage DecodePng(ImageSource& source, bool redFirst);
DecodedImage DecodeJpeg(ImageSource& source, bool redFirst);

// Reads only a PNG's header: the size DecodePng gives, false where DecodePng fails before the pixels. Logs nothing.
bool ReadPngSize(ImageSource& source, int& width, int& height);

// Decodes one picture; an empty extension probes ".tga", ".jpg", ".png", ".gif" in that order. With alpha, a
// companion "_" + name (or name + "_") gives the alpha channel.
DecodedImage LoadImageFile(const std::string& path, bool withAlpha);

// Loads a picture into a new pixel array for the caller; swap turns 0xAARRGGBB into 0xAABBGGRR.
bool LoadImageBits(const std::string& path, std::unique_ptr<uint32_t[]>& pixels, int& width, int& height,
                   bool swapRedBlue);

// Pictures decoded ahead on helper threads for a load that then reads them one after another on its own thread,
// each path as LoadImageBits decodes it. While the object lives, LoadImageBits takes a picture decoded ahead
// instead of decoding it again: it waits while a helper is at it, and decodes it itself when no helper has started
// on it yet. A picture that could not be decoded ahead is read again by LoadImageBits, which reports what went
// wrong, so the log reads as without the prefetch. The end joins the helpers and drops what no load took. One
// prefetch at a time: a second one, while the first lives, decodes nothing ahead.
// Made with a lister, the first helper finds the paths itself (and may read files for it) before the helpers
// decode; a load that asks meanwhile waits for the list. The pictures are decoded in the byte order the loads
// will ask for (redFirst: as LoadImageBits with swapRedBlue); a load that asks the other order turns its picture.
class ImagePrefetch
{
public:
    using Lister = std::function<std::vector<std::string>()>;
    ImagePrefetch(const std::vector<std::string>& paths, int helpers, bool redFirst = false);
    ImagePrefetch(Lister lister, int helpers, bool redFirst = false);
    ~ImagePrefetch();
    ImagePrefetch(const ImagePrefetch&) = delete;
    ImagePrefetch& operator=(const ImagePrefetch&) = delete;
    // Pictures that a load took from the prefetch so far.
    int Taken() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

// Loads a colour picture and merges the blue (or, swapped, red) byte of a separate alpha picture into its alpha.
std::unique_ptr<uint32_t[]> LoadImageWithAlpha(const std::string& colourPath, const std::string& alphaPath, int& width,
                                               int& height, bool swapRedBlue);

// A picture whose size was read from its file's header, kept as the file's bytes until its pixels are wanted.
struct DeferredImage
{
    std::string path; // the file the bytes were read from
    std::vector<uint8_t> bytes;
    int width = 0;
    int height = 0;
};

// Reads the size of what LoadImageWithAlpha loads, and keeps the file to decode it from later, when that is a PNG
// found by itself with no alpha picture beside it and no prefetch runs. False otherwise (another kind of file, an
// alpha picture, a header that does not read): the picture is then loaded in full, which reports what went wrong.
bool PeekImageWithAlpha(const std::string& colourPath, const std::string& alphaPath, DeferredImage& deferred);
// The pixels LoadImageWithAlpha gives for a deferred picture; null when they do not decode to the header's size.
std::unique_ptr<uint32_t[]> DecodeDeferred(const DeferredImage& deferred, bool swapRedBlue);

// The colour (0xRRGGBB) given to pictures made from an alpha file alone; white by default.
void SetAlphaOnlyColor(uint32_t rgb);
uint32_t GetAlphaOnlyColor();

// Reads a 1-bit "_mask.bmp" hit mask: a 0 bit (colour index 0) is a hit.
bool LoadHitMaskBits(const std::string& path, std::vector<uint32_t>& mask, int& width, int& height);
bool LoadHitMaskBits(ImageSource& source, std::vector<uint32_t>& mask, int& width, int& height);

// Writes pixels (0xAARRGGBB words, rows stride bytes apart) as a 24-bit BMP; flip writes the last row first.
bool WriteBmp24(const uint32_t* pixels, int width, int height, int stride, const std::string& path, bool flip);

} // namespace Nimbo
