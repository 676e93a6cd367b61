#include "Renderer/ImageDecoders.h"
#include "Renderer/ImageSource.h"
#include "engine/core/Log.h"
#include "platform/Clock.h"

#include <atomic>
#include <cctype>

namespace Nimbo {
namespace {

// A ".jpg" that exists but does not decode may still be being written; it is tried this many more times.
constexpr int kJpegRetries = 3;

std::atomic<uint32_t> g_alphaOnlyColor{0xFFFFFF};

size_t LastSeparator(const std::string& path)
{
    size_t slash = path.rfind('/'), backslash = path.rfind('\\');
    if (slash == std::string::npos)
        return backslash;
    if (backslash == std::string::npos)
        return slash;
    return slash > backslash ? slash : backslash;
}

// The position of the extension's "." when it lies in the file name, else npos.
size_t ExtensionDot(const std::string& path)
{
    size_t dot = path.rfind('.');
    size_t sep = LastSeparator(path);
    if (dot == std::string::npos || (sep != std::string::npos && dot < sep))
        return std::string::npos;
    return dot;
}

bool EqualsIgnoreCase(const std::string& a, const char* b)
{
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return i == a.size() && !b[i];
}

using Decoder = DecodedImage (*)(const std::string&);

struct Probe
{
    const char* extension;
    Decoder decode;
};

const Probe kProbes[] = {
    {".tga", static_cast<Decoder>(DecodeTga)},
    {".jpg", static_cast<Decoder>(DecodeJpeg)},
    {".png", static_cast<Decoder>(DecodePng)},
    {".gif", static_cast<Decoder>(DecodeGif)},
};

template <typename Fn> DecodedImage DecodeFile(const std::string& path, Fn decode)
{
    std::unique_ptr<ImageSource> source = OpenImageSource(path);
    if (!source)
        return nullptr;
    return decode(*source);
}

void SwapRedBlue(uint32_t* pixels, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        uint32_t p = pixels[i];
        pixels[i] = (p & 0xFF00FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
    }
}

// Every pixel's alpha byte takes the lowest byte of the alpha picture's pixel.
void MergeAlpha(uint32_t* colour, const uint32_t* alpha, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        colour[i] = (colour[i] & 0x00FFFFFFu) | (alpha[i] << 24);
}

} // namespace

void SetAlphaOnlyColor(uint32_t rgb)
{
    g_alphaOnlyColor = rgb & 0xFFFFFFu;
}
uint32_t GetAlphaOnlyColor()
{
    return g_alphaOnlyColor;
}

DecodedImage DecodeTga(const std::string& path)
{
    return DecodeFile(path, [](ImageSource& s) { return DecodeTga(s); });
}
DecodedImage DecodePng(const std::string& path)
{
    return DecodeFile(path, [](ImageSource& s) { return DecodePng(s); });
}
DecodedImage DecodeJpeg(const std::string& path)
{
    return DecodeFile(path, [](ImageSource& s) { return DecodeJpeg(s); });
}
DecodedImage DecodeGif(const std::string& path)
{
    return DecodeFile(path, [](ImageSource& s) { return DecodeGif(s); });
}

bool LoadHitMaskBits(const std::string& path, std::vector<uint32_t>& mask, int& width, int& height)
{
    std::unique_ptr<ImageSource> source = OpenImageSource(path);
    return source && LoadHitMaskBits(*source, mask, width, height);
}

DecodedImage LoadImageFile(const std::string& path, bool withAlpha)
{
    const size_t dot = ExtensionDot(path);
    const std::string extension = dot == std::string::npos ? std::string() : path.substr(dot);
    const std::string base = dot == std::string::npos ? path : path.substr(0, dot);

    DecodedImage colour;
    for (const Probe& probe : kProbes) {
        if (!extension.empty() && !EqualsIgnoreCase(extension, probe.extension))
            continue;
        colour = probe.decode(base + probe.extension);
        if (colour)
            break;
    }
    if (!withAlpha)
        return colour;

    const size_t sep = LastSeparator(path);
    const size_t nameStart = sep == std::string::npos ? 0 : sep + 1;
    DecodedImage alpha = LoadImageFile(path.substr(0, nameStart) + "_" + path.substr(nameStart), false);
    if (!alpha)
        alpha = LoadImageFile(path + "_", false);
    if (!alpha)
        return colour;
    const size_t count = size_t(alpha->width) * alpha->height;
    if (!colour) {
        const uint32_t rgb = g_alphaOnlyColor;
        for (size_t i = 0; i < count; ++i)
            alpha->pixels[i] = (alpha->pixels[i] << 24) | rgb;
        return alpha;
    }
    if (colour->width == alpha->width && colour->height == alpha->height)
        MergeAlpha(colour->pixels.get(), alpha->pixels.get(), count);
    return colour;
}

bool LoadImageBits(const std::string& path, std::unique_ptr<uint32_t[]>& pixels, int& width, int& height,
                   bool swapRedBlue)
{
    pixels.reset();
    width = height = 0;
    const size_t lastDot = path.rfind('.');
    if (lastDot != std::string::npos) {
        const std::string extension = path.substr(lastDot);
        if (extension == ".bmp")
            return false;
        if (extension == ".dds")
            return true;
    }
    const size_t dot = ExtensionDot(path);
    const std::string base = dot == std::string::npos ? path : path.substr(0, dot);

    DecodedImage image = LoadImageFile(base, false);
    for (int retry = 0; !image && retry < kJpegRetries; ++retry) {
        if (!OpenImageSource(base + ".jpg"))
            break;
        Platform::SystemClock().SleepMs(1);
        image = DecodeJpeg(base + ".jpg");
    }
    if (!image || !image->pixels || image->width <= 0 || image->height <= 0)
        return false;
    if (swapRedBlue)
        SwapRedBlue(image->pixels.get(), size_t(image->width) * image->height);
    width = image->width;
    height = image->height;
    pixels = std::move(image->pixels);
    return true;
}

std::unique_ptr<uint32_t[]> LoadImageWithAlpha(const std::string& colourPath, const std::string& alphaPath, int& width,
                                               int& height, bool swapRedBlue)
{
    // Both pictures are read in their own byte order and the alpha is taken from the alpha picture's blue byte,
    // as for the alpha pictures found beside a file; only then are red and blue exchanged for the back ends that
    // want it, so every back end takes the same alpha from a picture that is not grey.
    std::unique_ptr<uint32_t[]> colour;
    if (!LoadImageBits(colourPath, colour, width, height, false)) {
        if (alphaPath.empty() || !LoadImageBits(alphaPath, colour, width, height, false))
            return nullptr;
        // The alpha picture serves as colour and alpha at once.
        if (colour)
            MergeAlpha(colour.get(), colour.get(), size_t(width) * height);
    } else if (colour && !alphaPath.empty()) {
        std::unique_ptr<uint32_t[]> alpha;
        int alphaWidth = 0, alphaHeight = 0;
        if (LoadImageBits(alphaPath, alpha, alphaWidth, alphaHeight, false) && alpha && alphaWidth == width &&
            alphaHeight == height)
            MergeAlpha(colour.get(), alpha.get(), size_t(width) * height);
    }
    if (colour && swapRedBlue)
        SwapRedBlue(colour.get(), size_t(width) * height);
    return colour;
}

} // namespace Nimbo
