#include "Renderer/ImageDecoders.h"
#include "Renderer/ImageSource.h"
#include "engine/core/Log.h"
#include "engine/core/PakFileSystem.h"
#include "platform/Clock.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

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

// Asked for red first, a decoder that cannot read straight into that order gives its usual one.
using Decoder = DecodedImage (*)(ImageSource&, bool redFirst);

struct Probe
{
    const char* extension;
    const char* kind;
    Decoder decode;
};

const Probe kProbes[] = {
    {".tga", "TGA picture", [](ImageSource& source, bool) { return DecodeTga(source); }},
    {".jpg", "JPEG picture", [](ImageSource& source, bool redFirst) { return DecodeJpeg(source, redFirst); }},
    {".png", "PNG picture", [](ImageSource& source, bool redFirst) { return DecodePng(source, redFirst); }},
    {".gif", "GIF picture", [](ImageSource& source, bool) { return DecodeGif(source); }},
};

template <typename Fn> DecodedImage DecodeFile(const std::string& path, Fn decode)
{
    std::unique_ptr<ImageSource> source = OpenImageSource(path);
    if (!source)
        return nullptr;
    return decode(*source);
}

// The first of the files the path names that decodes: the path's own extension when it is a decoder's, else each
// decoder's extension in turn after the path.
DecodedImage DecodeProbing(const std::string& path, bool redFirst)
{
    const size_t dot = ExtensionDot(path);
    const std::string extension = dot == std::string::npos ? std::string() : path.substr(dot);
    const std::string base = dot == std::string::npos ? path : path.substr(0, dot);
    for (const Probe& probe : kProbes) {
        if (!extension.empty() && !EqualsIgnoreCase(extension, probe.extension))
            continue;
        DecodedImage image = DecodeFile(base + probe.extension,
                                        [&probe, redFirst](ImageSource& s) { return probe.decode(s, redFirst); });
        if (image) {
            PakNoteFirstRead(probe.kind, base + probe.extension);
            return image;
        }
    }
    return nullptr;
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

struct ImagePrefetch::State
{
    struct Entry
    {
        std::string base;
        std::string key; // the base with forward slashes: a path names the same file with either separator
        enum Stage
        {
            Waiting,
            Decoding,
            Done
        } stage = Waiting;
        DecodedImage image; // empty when the picture did not decode
    };
    std::mutex lock;
    std::condition_variable done;
    std::vector<Entry> entries;
    std::size_t next = 0; // the first entry no one has started on
    int taken = 0;
    bool listed = true;    // false while a lister is still finding the paths
    bool redFirst = false; // the byte order the pictures are decoded in
    bool ending = false;
    std::vector<std::thread> helpers;
    std::vector<std::thread> spawned; // started by the lister's thread, which alone adds to them
};

namespace {

std::mutex g_prefetchLock;
std::shared_ptr<ImagePrefetch::State> g_prefetch;

std::string PrefetchKey(std::string base)
{
    std::replace(base.begin(), base.end(), '\\', '/');
    return base;
}

// The name LoadImageBits decodes a path under: without its extension, or none for the paths it does not decode.
bool PrefetchBase(const std::string& path, std::string& base)
{
    const size_t lastDot = path.rfind('.');
    if (lastDot != std::string::npos) {
        const std::string extension = path.substr(lastDot);
        if (extension == ".bmp" || extension == ".dds")
            return false;
    }
    const size_t dot = ExtensionDot(path);
    base = dot == std::string::npos ? path : path.substr(0, dot);
    return true;
}

void DecodeEntry(ImagePrefetch::State& state, std::unique_lock<std::mutex>& guard, std::size_t index)
{
    state.entries[index].stage = ImagePrefetch::State::Entry::Decoding;
    const std::string base = state.entries[index].base;
    guard.unlock();
    DecodedImage image;
    {
        // A picture that fails is read again by the load that needs it, which reports the failure then.
        const QuietLogScope quiet;
        image = DecodeProbing(base, state.redFirst);
    }
    guard.lock();
    state.entries[index].image = std::move(image);
    state.entries[index].stage = ImagePrefetch::State::Entry::Done;
    state.done.notify_all();
}

// Decodes the first picture no one has started on; false when there is none left.
bool DecodeNextWaiting(ImagePrefetch::State& state, std::unique_lock<std::mutex>& guard)
{
    while (state.next < state.entries.size() && state.entries[state.next].stage != ImagePrefetch::State::Entry::Waiting)
        ++state.next;
    if (state.next == state.entries.size())
        return false;
    DecodeEntry(state, guard, state.next++);
    return true;
}

void PrefetchHelper(const std::shared_ptr<ImagePrefetch::State>& state)
{
    std::unique_lock<std::mutex> guard(state->lock);
    state->done.wait(guard, [&state] { return state->listed || state->ending; });
    while (!state->ending && DecodeNextWaiting(*state, guard)) {
    }
}

// The picture decoded ahead under that name, taken out of the prefetch; empty when none is running, the name is
// not in it or the picture did not decode.
DecodedImage TakePrefetched(const std::string& base)
{
    const std::string key = PrefetchKey(base);
    std::shared_ptr<ImagePrefetch::State> state;
    {
        std::lock_guard<std::mutex> guard(g_prefetchLock);
        state = g_prefetch;
    }
    if (!state)
        return nullptr;
    std::unique_lock<std::mutex> guard(state->lock);
    state->done.wait(guard, [&state] { return state->listed; });
    for (std::size_t i = 0; i < state->entries.size(); ++i) {
        ImagePrefetch::State::Entry& entry = state->entries[i];
        if (entry.key != key || (entry.stage == ImagePrefetch::State::Entry::Done && !entry.image))
            continue;
        if (entry.stage == ImagePrefetch::State::Entry::Waiting)
            DecodeEntry(*state, guard, i);
        // While a helper is still at this picture, the load decodes the next ones no one has started on rather
        // than wait: a helper that the machine keeps waiting holds the load back for one picture at most.
        while (entry.stage != ImagePrefetch::State::Entry::Done) {
            if (!DecodeNextWaiting(*state, guard))
                state->done.wait(guard);
        }
        if (!entry.image)
            return nullptr;
        ++state->taken;
        return std::move(entry.image);
    }
    return nullptr;
}

// The entries for these paths, each picture once, in the order given.
void ListPaths(ImagePrefetch::State& state, const std::vector<std::string>& paths)
{
    for (const std::string& path : paths) {
        ImagePrefetch::State::Entry entry;
        if (!PrefetchBase(path, entry.base))
            continue;
        entry.key = PrefetchKey(entry.base);
        const bool listed =
            std::any_of(state.entries.begin(), state.entries.end(),
                        [&entry](const ImagePrefetch::State::Entry& other) { return other.key == entry.key; });
        if (!listed)
            state.entries.push_back(std::move(entry));
    }
}

// Makes this the running prefetch; false while another one runs.
bool Register(const std::shared_ptr<ImagePrefetch::State>& state)
{
    std::lock_guard<std::mutex> guard(g_prefetchLock);
    if (g_prefetch)
        return false;
    g_prefetch = state;
    return true;
}

// Starts up to count helper threads that decode the listed pictures, none once the prefetch is ending.
void AddHelpers(const std::shared_ptr<ImagePrefetch::State>& state, std::vector<std::thread>& threads, int count)
{
    for (int i = 0; i < count; ++i) {
        try {
            std::lock_guard<std::mutex> guard(state->lock);
            if (state->ending)
                return;
            threads.emplace_back([state] { PrefetchHelper(state); });
        } catch (const std::system_error&) {
            return; // the load decodes what no helper takes
        }
    }
}

// The lister's thread: it starts the other helpers itself (a thread costs its starter the better part of a
// millisecond here, and the caller is on its way to open the window), runs the lister and hands its paths to all.
void StartListing(const std::shared_ptr<ImagePrefetch::State>& state, int count, ImagePrefetch::Lister lister)
{
    try {
        std::lock_guard<std::mutex> guard(state->lock);
        state->helpers.emplace_back([state, count, lister = std::move(lister)] {
            AddHelpers(state, state->spawned, count - 1);
            std::vector<std::string> paths;
            try {
                paths = lister();
            } catch (const std::exception&) {
                paths.clear(); // the loads decode what they need themselves
            }
            {
                std::lock_guard<std::mutex> hold(state->lock);
                ListPaths(*state, paths);
                state->listed = true;
            }
            state->done.notify_all();
            PrefetchHelper(state);
        });
    } catch (const std::system_error&) {
    }
}

} // namespace

ImagePrefetch::ImagePrefetch(const std::vector<std::string>& paths, int helpers, bool redFirst)
    : m_state(std::make_shared<State>())
{
    m_state->redFirst = redFirst;
    ListPaths(*m_state, paths);
    if (Register(m_state))
        AddHelpers(m_state, m_state->helpers, std::min<int>(helpers, int(m_state->entries.size())));
}

ImagePrefetch::ImagePrefetch(Lister lister, int helpers, bool redFirst) : m_state(std::make_shared<State>())
{
    m_state->redFirst = redFirst;
    m_state->listed = false;
    if (!Register(m_state))
        return;
    StartListing(m_state, std::max(1, helpers), std::move(lister));
    std::lock_guard<std::mutex> guard(m_state->lock);
    if (m_state->helpers.empty())
        m_state->listed = true; // no thread for the lister: the loads decode everything themselves
}

ImagePrefetch::~ImagePrefetch()
{
    {
        std::lock_guard<std::mutex> guard(g_prefetchLock);
        if (g_prefetch == m_state)
            g_prefetch.reset();
    }
    {
        std::lock_guard<std::mutex> guard(m_state->lock);
        m_state->ending = true;
    }
    m_state->done.notify_all();
    // The lister's thread first: once it has ended, no helper is added any more.
    for (std::thread& helper : m_state->helpers)
        helper.join();
    for (std::thread& helper : m_state->spawned)
        helper.join();
}

int ImagePrefetch::Taken() const
{
    std::lock_guard<std::mutex> guard(m_state->lock);
    return m_state->taken;
}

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
    DecodedImage colour = DecodeProbing(path, false);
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

    // Read straight into the order asked for where the decoder can: no second pass over the pixels.
    DecodedImage image = TakePrefetched(base);
    if (!image)
        image = DecodeProbing(base, swapRedBlue);
    for (int retry = 0; !image && retry < kJpegRetries; ++retry) {
        if (!OpenImageSource(base + ".jpg"))
            break;
        Platform::SystemClock().SleepMs(1);
        image = DecodeFile(base + ".jpg", [swapRedBlue](ImageSource& s) { return DecodeJpeg(s, swapRedBlue); });
    }
    if (!image || !image->pixels || image->width <= 0 || image->height <= 0)
        return false;
    if (swapRedBlue != image->redFirst)
        SwapRedBlue(image->pixels.get(), size_t(image->width) * image->height);
    width = image->width;
    height = image->height;
    pixels = std::move(image->pixels);
    return true;
}

namespace {
bool AnyProbeOpens(const std::string& path);
}

std::unique_ptr<uint32_t[]> LoadImageWithAlpha(const std::string& colourPath, const std::string& alphaPath, int& width,
                                               int& height, bool swapRedBlue)
{
    // The alpha is taken from the alpha picture's blue byte, read in its own byte order, as for the alpha pictures
    // found beside a file, so every back end takes the same alpha from a picture that is not grey. Merging keeps
    // the colour's low three bytes as they are, so the colour is read straight into the order asked for.
    std::unique_ptr<uint32_t[]> colour;
    if (!LoadImageBits(colourPath, colour, width, height, swapRedBlue)) {
        if (alphaPath.empty() || !LoadImageBits(alphaPath, colour, width, height, false))
            return nullptr;
        // The alpha picture serves as colour and alpha at once.
        if (colour) {
            MergeAlpha(colour.get(), colour.get(), size_t(width) * height);
            if (swapRedBlue)
                SwapRedBlue(colour.get(), size_t(width) * height);
        }
    } else if (colour && alphaPath == colourPath) {
        // A picture named as its own alpha (a font's glyphs, grey on black): each pixel's alpha is its own blue
        // byte, as merging a second reading of the file would give, without reading it twice.
        const unsigned blueShift = swapRedBlue ? 16 : 0;
        uint32_t* pixels = colour.get();
        for (size_t i = 0, count = size_t(width) * height; i < count; ++i)
            pixels[i] = (pixels[i] & 0x00FFFFFFu) | (((pixels[i] >> blueShift) & 0xFFu) << 24);
    } else if (colour && !alphaPath.empty()) {
        std::unique_ptr<uint32_t[]> alpha;
        int alphaWidth = 0, alphaHeight = 0;
        if (LoadImageBits(alphaPath, alpha, alphaWidth, alphaHeight, false) && alpha) {
            if (alphaWidth == width && alphaHeight == height)
                MergeAlpha(colour.get(), alpha.get(), size_t(width) * height);
            else
                NIMBO_LOG(LogWarning, "alpha picture %s is %d x %d, not %d x %d as %s: not used", alphaPath.c_str(),
                          alphaWidth, alphaHeight, width, height, colourPath.c_str());
        } else if (AnyProbeOpens(alphaPath)) {
            // The decoder's own line does not say which file it was.
            NIMBO_LOG(LogWarning, "alpha picture %s not read: %s stays as it is", alphaPath.c_str(),
                      colourPath.c_str());
        }
    }
    return colour;
}

namespace {

bool PrefetchRuns()
{
    std::lock_guard<std::mutex> guard(g_prefetchLock);
    return g_prefetch != nullptr;
}

// Whether LoadImageBits would find a file for the path: the probes it makes, without decoding.
bool AnyProbeOpens(const std::string& path)
{
    const size_t dot = ExtensionDot(path);
    const std::string base = dot == std::string::npos ? path : path.substr(0, dot);
    for (const Probe& probe : kProbes)
        if (OpenImageSource(base + probe.extension))
            return true;
    return false;
}

} // namespace

bool PeekImageWithAlpha(const std::string& colourPath, const std::string& alphaPath, DeferredImage& deferred)
{
    const size_t lastDot = colourPath.rfind('.');
    if (lastDot != std::string::npos) {
        const std::string extension = colourPath.substr(lastDot);
        if (extension == ".bmp" || extension == ".dds")
            return false;
    }
    if (PrefetchRuns())
        return false;
    const size_t dot = ExtensionDot(colourPath);
    const std::string base = dot == std::string::npos ? colourPath : colourPath.substr(0, dot);
    for (const Probe& probe : kProbes) {
        std::unique_ptr<ImageSource> source = OpenImageSource(base + probe.extension);
        if (!source)
            continue;
        // The first file found is the one decoded; only a PNG's size is read from its header here.
        const int64_t length = source->Length();
        if (std::strcmp(probe.extension, ".png") != 0 || length <= 0 || length > kMaxImagePixels)
            return false;
        std::vector<uint8_t> bytes(size_t(length), 0);
        if (!source->ReadExact(bytes.data(), bytes.size()))
            return false;
        MemoryImageSource header(bytes);
        int width = 0, height = 0;
        if (!ReadPngSize(header, width, height))
            return false;
        // An alpha picture beside it is merged in by the full load.
        if (!alphaPath.empty()) {
            const size_t alphaDot = alphaPath.rfind('.');
            const std::string alphaExtension =
                alphaDot == std::string::npos ? std::string() : alphaPath.substr(alphaDot);
            if (alphaExtension != ".bmp" && alphaExtension != ".dds" && AnyProbeOpens(alphaPath))
                return false;
        }
        PakNoteFirstRead(probe.kind, base + probe.extension);
        deferred.path = base + probe.extension;
        deferred.bytes = std::move(bytes);
        deferred.width = width;
        deferred.height = height;
        return true;
    }
    return false;
}

std::unique_ptr<uint32_t[]> DecodeDeferred(const DeferredImage& deferred, bool swapRedBlue)
{
    MemoryImageSource source(deferred.bytes);
    DecodedImage image = DecodePng(source, swapRedBlue);
    if (!image || !image->pixels || image->width != deferred.width || image->height != deferred.height)
        return nullptr;
    if (swapRedBlue != image->redFirst)
        SwapRedBlue(image->pixels.get(), size_t(image->width) * image->height);
    return std::move(image->pixels);
}

} // namespace Nimbo
