/*
 * Keeps a texture's pixels in system memory until OpenGL can take them, then lets the device
 * object replace them. Creating, adopting and loading fill the pending buffer and set size and
 * type; Upload later makes the OpenGL name, sends the pixels and frees the buffer. Render targets
 * have no pending stage and get their storage and frame buffer at once. Reading back works from
 * whichever side holds the pixels. State changes run under the renderer's lock, which these
 * methods take again while already holding it, so it has to be re-entrant.
 */
#include "Renderer/Renderer/OpenGl/GlTexture.h"

#include "Renderer/CompressedTexture.h"
#include "Renderer/ImageDecoders.h"
#include "Renderer/RenderVertex.h"
#include "Renderer/Renderer/OpenGl/GlRenderer.h"
#include "engine/core/Log.h"
#include "engine/core/System.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>
#include <new>
#include <vector>

namespace Nimbo {
namespace {

constexpr GLenum kPvrtc4 = 0x8C02; // GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG
constexpr GLenum kPvrtc2 = 0x8C03; // GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG

struct UploadFormat
{
    int type;
    GLenum format;
    GLenum dataType;
    // Used only for byteSize after an upload: a 64 x 32 Rgb565 texture counts 64 * 32 * 2 = 4096
    // bytes.
    int bytesPerPixel;
};

// How each type reaches glTexImage2D.
constexpr UploadFormat kUploadFormats[] = {
    {ImageTexture::Uncompressed, GL_RGBA, GL_UNSIGNED_BYTE, 4},
    {GlTexture::Rgba4444, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 2},
    {GlTexture::Rgba5551, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 2},
    {GlTexture::Rgb565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2},
    {GlTexture::Rgb888, GL_RGB, GL_UNSIGNED_BYTE, 3},
    {GlTexture::Intensity8, GL_LUMINANCE, GL_UNSIGNED_BYTE, 1},
    {GlTexture::IntensityAlpha88, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 2},
};

// The upload of a type; false for types that have no upload path.
bool FormatFor(int type, UploadFormat& out)
{
    for (const UploadFormat& format : kUploadFormats)
        if (format.type == type) {
            out = format;
            return true;
        }
    // A type without a row leaves out as it was, so the result has to be tested before out is
    // used.
    return false;
}

// The texture type of each uncompressed PVR pixel format and of the 2-bit PVRTC one; every other format is
// taken as 4-bit PVRTC.
constexpr int kPvrTypes[][2] = {
    {PvrRgba4444, GlTexture::Rgba4444},
    {PvrRgba5551, GlTexture::Rgba5551},
    {PvrRgba8888, ImageTexture::Uncompressed},
    {PvrRgb565, GlTexture::Rgb565},
    {PvrRgb555, GlTexture::Rgb555},
    {PvrRgb888, GlTexture::Rgb888},
    {PvrIntensity8, GlTexture::Intensity8},
    {PvrAlphaIntensity88, GlTexture::IntensityAlpha88},
    {PvrPvrtc2, GlTexture::Pvrtc2},
};

int TypeForPvrFormat(int format)
{
    for (const auto& [pvr, type] : kPvrTypes)
        if (pvr == format)
            return type;
    return GlTexture::Pvrtc4;
}

} // namespace

// Null both when there is no renderer and when the one in use is not an OpenGL one, so test the
// result before calling through it.
std::shared_ptr<GlRenderer> CurrentGlRenderer()
{
    return std::dynamic_pointer_cast<GlRenderer>(System::GetRenderer());
}

GlTexture::~GlTexture()
{
    Reset();
    m_self.reset();
}

bool GlTexture::IsSizeAllowed(int width, int height, bool nonPowerOfTwo)
{
    std::shared_ptr<Renderer> renderer = System::GetRenderer();
    // Without a renderer the limit is taken as 1024 a side.
    const int maxSize = renderer ? renderer->GetMaxTextureSize() : 1024;
    if (width <= 0 || height <= 0 || width > maxSize || height > maxSize)
        return false;
    // A power of two shares no bit with the number below it: 64 & 63 is 0, while 96 & 95 is 64 and
    // is refused. Zero would pass this test too, but the check above has already turned it away.
    return nonPowerOfTwo || ((width & (width - 1)) == 0 && (height & (height - 1)) == 0);
}

bool GlTexture::CanCreate(int width, int height)
{
    std::shared_ptr<Renderer> renderer = System::GetRenderer();
    return IsSizeAllowed(width, height, renderer && renderer->SupportsNonPowerOfTwo());
}

void GlTexture::FreePending()
{
    m_pendingWords.reset();
    m_pendingBytes.reset();
    m_pendingSize = 0;
}

// Runs under the caller's lock. The size is checked before anything is dropped, so a refused size
// leaves the present content whole. Reset puts the size back to 1 x 1, which is why callers set
// width and height only afterwards.
bool GlTexture::PrepareForData(int newWidth, int newHeight)
{
    if (!CanCreate(newWidth, newHeight))
        return false;
    FreePending();
    if (IsResident() || m_name != 0)
        Reset();
    return true;
}

bool GlTexture::Create(int newWidth, int newHeight)
{
    const TextureContentChange changing;
    ScopedRendererLock lock(CurrentGlRenderer());
    if (!PrepareForData(newWidth, newHeight))
        return false;
    const size_t bytes = size_t(newWidth) * size_t(newHeight) * 4;
    // The trailing parentheses zero the array, so the texture starts transparent black. If memory
    // runs out the result is null instead of an exception, but the former content is already gone
    // by then.
    m_pendingWords.reset(new (std::nothrow) uint32_t[bytes / 4]());
    if (!m_pendingWords)
        return false;
    width = newWidth;
    height = newHeight;
    byteSize = int(bytes);
    type = Uncompressed;
    return true;
}

// Takes ownership only on success; after a refusal the caller's pointer still owns the array. The
// array must hold newWidth * newHeight words. As with Create, no upload is scheduled here.
bool GlTexture::AdoptPixels(std::unique_ptr<uint32_t[]>& pixels, int newWidth, int newHeight)
{
    const TextureContentChange changing;
    ScopedRendererLock lock(CurrentGlRenderer());
    if (!pixels || !PrepareForData(newWidth, newHeight))
        return false;
    m_pendingWords = std::move(pixels);
    width = newWidth;
    height = newHeight;
    byteSize = newWidth * newHeight * 4;
    type = Uncompressed;
    return true;
}

bool GlTexture::LoadDecoded(const std::string& path, int first, int second)
{
    const TextureContentChange changing;
    std::shared_ptr<GlRenderer> renderer = CurrentGlRenderer();
    // The requested size is checked when the caller gives one; the decoded size is checked in any case.
    if (first > 0 && second > 0 && !CanCreate(first, second))
        return false;
    // Decoded before the renderer's lock is taken: a loader thread's decode never holds up the main thread's
    // frame.
    std::unique_ptr<uint32_t[]> pixels;
    // The file decides the final size: asked for 128 x 128, a 200 x 100 picture still ends up 200
    // x 100 if that size is allowed.
    int w = 0, h = 0;
    if (!LoadImageBits(path, pixels, w, h, GlRenderer::kPicturesRedFirst) || !pixels)
        return false;
    // From here on the texture's own fields change, so the lock is needed. The failures before
    // this point leave the old content in place.
    ScopedRendererLock lock(renderer);
    if (!PrepareForData(w, h)) {
        NIMBO_LOG(LogWarning, "texture %s: %d x %d cannot be a texture here", path.c_str(), w, h);
        return false;
    }
    m_pendingWords = std::move(pixels);
    width = w;
    height = h;
    byteSize = w * h * 4;
    type = Uncompressed;
    // With no OpenGL renderer the load still succeeds and the pixels simply stay pending.
    if (renderer)
        renderer->ScheduleUpload(Self());
    return true;
}

bool GlTexture::LoadCompressed(const std::string& path, int, int)
{
    // The extension is appended here, so path comes without it. The two size arguments are
    // ignored; the file sets the size.
    if (!LoadPvr(path + ".pvr"))
        return false;
    if (std::shared_ptr<GlRenderer> renderer = CurrentGlRenderer())
        renderer->ScheduleUpload(Self());
    return true;
}

bool GlTexture::LoadPvr(const std::string& fileName)
{
    const TextureContentChange changing;
    std::shared_ptr<GlRenderer> renderer = CurrentGlRenderer();
    ScopedRendererLock lock(renderer);
    // The old content goes before the file is read, so a failed load leaves the texture without
    // pixels, unlike LoadDecoded.
    FreePending();
    if (m_name != 0)
        Reset();
    int w = 0, h = 0, format = 0;
    bool hasAlpha = false;
    std::vector<uint8_t> data;
    // Decoding is requested when there is no OpenGL renderer or when it lacks PVRTC, since Upload
    // refuses the PVRTC types without that support.
    const bool decode = !(renderer && renderer->SupportsPvrtc());
    if (!LoadPvrFile(fileName, w, h, format, hasAlpha, data, decode) || data.empty())
        return false;
    m_pendingBytes.reset(new (std::nothrow) uint8_t[data.size()]);
    if (!m_pendingBytes)
        return false;
    std::memcpy(m_pendingBytes.get(), data.data(), data.size());
    // The byte count has to be kept because neither the compressed upload nor the DXT decoder is
    // given it any other way; for pending words it stays 0.
    m_pendingSize = int(data.size());
    width = w;
    height = h;
    type = TypeForPvrFormat(format);
    return true;
}

bool GlTexture::Upload()
{
    if (m_name != 0)
        return true;
    // Pixels behind the required version are held back: with loadedVersion 2 and requiredVersion 3
    // nothing is sent and the buffer stays pending.
    if (!Pending() || loadedVersion < requiredVersion)
        return false;
    std::shared_ptr<GlRenderer> renderer = CurrentGlRenderer();
    if (!renderer)
        return false;
    UploadFormat format{};
    const bool plain = FormatFor(type, format);
    const bool compressed = type == Dxt5 || ((type == Pvrtc4 || type == Pvrtc2) && renderer->SupportsPvrtc());
    if (!plain && !compressed)
        return false;
    ScopedRendererLock lock(renderer);
    if (!renderer->HasCurrentContext())
        return false;
    const TextureContentChange changing;
    // Discards an error flagged earlier, which the check after the upload would otherwise blame on
    // this texture.
    glGetError();
    glGenTextures(1, &m_name);
    if (!renderer->BindTextureObject(Self())) {
        // ReleaseDevice and not Reset: the name is given back but the pending pixels and the size
        // survive, so a later call can try again.
        ReleaseDevice();
        return false;
    }
    // A new texture object starts with a minification filter that reads mipmaps. Only level 0 is
    // supplied here, so the filters have to be set explicitly.
    renderer->SetTextureFilters(*this, 0, 0);
    renderer->SetTextureWrap(*this, 1, 1);
    if (plain) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, format.format, format.dataType, Pending());
        byteSize = width * height * format.bytesPerPixel;
    } else {
        const GLenum internal = type == Dxt5 ? GL_COMPRESSED_RGBA_S3TC_DXT5_EXT : (type == Pvrtc4 ? kPvrtc4 : kPvrtc2);
        renderer->CompressedTexImage2D(GL_TEXTURE_2D, 0, internal, width, height, 0, m_pendingSize, Pending());
        byteSize = m_pendingSize;
    }
    const bool ok = GlCheckError();
    renderer->BindTextureObject(nullptr);
    if (!ok) {
        ReleaseDevice();
        return false;
    }
    // OpenGL has copied the pixels by the time the upload call returns, so the buffer can go.
    FreePending();
    return true;
}

bool GlTexture::CreateRenderTarget(int targetWidth, int targetHeight, bool depth)
{
    const TextureContentChange changing;
    std::shared_ptr<GlRenderer> renderer = CurrentGlRenderer();
    ScopedRendererLock lock(renderer);
    Reset();
    // Passing false demands power-of-two sides whatever the driver supports: 800 x 600 is refused,
    // 1024 x 512 passes if within the size limit. The old content is already gone at this point.
    if (!renderer || !IsSizeAllowed(targetWidth, targetHeight, false))
        return false;
    const bool made = depth ? m_framebuffer.CreateWithDepth(targetWidth, targetHeight) : m_framebuffer.Create();
    if (made && m_framebuffer.Bind()) {
        glGetError();
        glGenTextures(1, &m_name);
        width = targetWidth;
        height = targetHeight;
        type = Uncompressed;
        if (renderer->BindTextureObject(Self())) {
            renderer->SetTextureFilters(*this, 2, 2);
            renderer->SetTextureWrap(*this, 1, 1);
            // The null pointer reserves storage with undefined content, which is why the target is
            // cleared once attached.
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, targetWidth, targetHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            const bool attached = GlCheckError() && m_framebuffer.AttachTexture(this);
            // Transparent black from the start: the padding around the picture is never drawn into. Cleared
            // through the frame buffer, the driver's own threads fill it, where pixels handed over would have
            // been made and copied here first.
            if (attached)
                renderer->ClearBoundTarget(0.0f, 0.0f, 0.0f, 0.0f);
            // Unbind stands first so that it runs even when attaching failed; otherwise drawing
            // would stay directed at this frame buffer.
            if (m_framebuffer.Unbind() && attached) {
                byteSize = targetWidth * targetHeight * 4;
                return true;
            }
        } else {
            m_framebuffer.Unbind();
        }
    }
    // Failures after the size check end here, giving back the name and the frame buffer and
    // returning the size to 1 x 1.
    Reset();
    return false;
}

bool GlTexture::ReadPixels(int x, int y, int w, int h, uint32_t* destination)
{
    // The sums are made in 64 bits because x + w can overflow an int: x = 2147483647 with w = 1
    // must be refused, not wrap to a negative number.
    if (!destination || x < 0 || y < 0 || w <= 0 || h <= 0 || int64_t(x) + w > width || int64_t(y) + h > height)
        return false;
    std::shared_ptr<GlRenderer> renderer = CurrentGlRenderer();
    ScopedRendererLock lock(renderer);
    const size_t count = size_t(w) * size_t(h);
    if (IsResident()) {
        if (!renderer || !renderer->HasCurrentContext())
            return false;
        // Relies on the DXT types being numbered without other types between Dxt1 and Dxt5.
        if (type >= Dxt1 && type <= Dxt5) {
            // OpenGL hands back a compressed level only as a whole, so the buffer covers the full
            // surface even for a small rectangle.
            std::vector<uint8_t> blocks(DxtSurfaceBytes(type, width, height));
            if (blocks.empty() || !renderer->BindTextureObject(Self()))
                return false;
            glGetError();
            renderer->GetCompressedTexImage(GL_TEXTURE_2D, 0, blocks.data());
            const bool ok = GlCheckError();
            renderer->BindTextureObject(nullptr);
            BlockRect wanted{x, y, w, h}, aligned;
            AlignRectTo4(x, y, w, h, aligned);
            // Bytes in one row of 4 x 4 blocks, rounded up: a width of 10 gives 3 blocks, or 48
            // bytes with DXT5's 16-byte blocks.
            const int pitch = ((width + 3) / 4) * DxtBlockBytes(type);
            return ok && DecodeDxtBlocks(blocks.data(), blocks.size(), type, pitch, wanted, aligned, destination);
        }
        if (type != Uncompressed)
            return false;
        const std::shared_ptr<GlFramebuffer>& framebuffer = renderer->GetFramebuffer();
        if (!framebuffer || !framebuffer->Bind())
            return false;
        bool ok = framebuffer->AttachTexture(this) && framebuffer->ReadPixels(x, y, w, h, destination);
        // Unbind comes before ok in the expression so that it also runs after a failed attach or
        // read.
        ok = framebuffer->Unbind() && ok;
        if (!ok)
            return false;
        // Converted in place, as the pending path below does, so callers get the same word order
        // wherever the pixels were.
        for (size_t i = 0; i < count; ++i)
            destination[i] = ToDeviceColor(destination[i]);
        return true;
    }
    if (!Pending())
        return false;
    if (type == Uncompressed) {
        const uint8_t* pixels = Pending();
        for (int row = 0; row < h; ++row) {
            for (int column = 0; column < w; ++column) {
                uint32_t word;
                // Copied bytewise because the buffer is reached as bytes. With width 64, x = 2 and
                // y = 3 the first word lies at (3 * 64 + 2) * 4 = 776; the destination is packed
                // at w words a row.
                std::memcpy(&word, pixels + (size_t(y + row) * width + x + column) * 4, 4);
                destination[size_t(row) * w + column] = ToDeviceColor(word);
            }
        }
        return true;
    }
    if (type >= Dxt1 && type <= Dxt5) {
        BlockRect wanted{x, y, w, h}, aligned;
        AlignRectTo4(x, y, w, h, aligned);
        const int pitch = ((width + 3) / 4) * DxtBlockBytes(type);
        return DecodeDxtBlocks(Pending(), size_t(m_pendingSize), type, pitch, wanted, aligned, destination);
    }
    return false;
}

bool GlTexture::SaveBmp(const std::string& path)
{
    if (width <= 0 || height <= 0)
        return false;
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    if (!ReadPixels(0, 0, width, height, pixels.data()))
        return false;
    return WriteBmp24(pixels.data(), width, height, width * 4, path, false);
}

// Gives up the device side only; pending pixels, size and type stay.
void GlTexture::ReleaseDevice()
{
    const TextureContentChange changing;
    std::shared_ptr<GlRenderer> renderer = CurrentGlRenderer();
    ScopedRendererLock lock(renderer);
    if (renderer) {
        // Takes the raw pointer because this also runs from the destructor, when no shared pointer
        // to the texture can be obtained any more.
        renderer->CancelUpload(this);
        if (m_name != 0)
            renderer->DeleteTexture(*this);
    }
    m_name = 0;
    m_framebuffer.Release();
}

void GlTexture::Reset()
{
    ScopedRendererLock lock(CurrentGlRenderer());
    ReleaseDevice();
    FreePending();
    byteSize = 0;
    // An empty texture reports 1 x 1, not 0 x 0, and type keeps its last value, so the size alone
    // does not tell whether there are pixels.
    width = height = 1;
}

} // namespace Nimbo
