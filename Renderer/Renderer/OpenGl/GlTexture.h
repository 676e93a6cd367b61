#pragma once

#include "Renderer/ImageTexture.h"
#include "Renderer/Renderer/OpenGl/GlFramebuffer.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Nimbo {

class GlRenderer;

// One OpenGL texture; until upload its pixels or compressed data wait in memory.
class GlTexture : public ImageTexture
{
public:
    // Types beyond those of the base: how the pending data is laid out.
    enum GlType
    {
        Rgba4444 = 2,
        Rgba5551 = 3,
        Rgb565 = 4,
        Rgb555 = 5,
        Rgb888 = 6,
        Intensity8 = 7,
        IntensityAlpha88 = 8,
        Pvrtc4 = 14,
        Pvrtc2 = 15
    };

    GlTexture() = default;
    ~GlTexture() override;

    bool IsResident() const override { return m_name != 0 && !Pending(); }
    bool Upload() override;
    bool SaveBmp(const std::string& path) override;
    bool Create(int newWidth, int newHeight) override;
    bool LoadCompressed(const std::string& path, int first, int second) override;
    bool LoadDecoded(const std::string& path, int first, int second) override;

    static bool IsSizeAllowed(int width, int height, bool nonPowerOfTwo);
    static bool CanCreate(int width, int height);
    // Takes ownership of a width x height buffer of 32-bit pixels; false, leaving it with the caller, when refused.
    bool AdoptPixels(std::unique_ptr<uint32_t[]>& pixels, int width, int height);
    bool LoadPvr(const std::string& fileName);
    bool CreateRenderTarget(int width, int height, bool depth);
    bool ReadPixels(int x, int y, int width, int height, uint32_t* destination);
    void ReleaseDevice();
    void Reset();

    unsigned GetName() const { return m_name; }
    void SetName(unsigned name) { m_name = name; }
    bool HasPending() const { return Pending() != nullptr; }
    uint8_t* GetPending() { return Pending(); }
    GlFramebuffer& GetFramebuffer() { return m_framebuffer; }
    std::shared_ptr<GlTexture> Self() const { return m_self.lock(); }
    void SetSelf(const std::shared_ptr<GlTexture>& self) { m_self = self; }

    int lastCountedFrame = 0;
    int minFilter = 0, magFilter = 0, addressU = 1, addressV = 1;

private:
    void FreePending();
    bool PrepareForData(int newWidth, int newHeight);

    uint8_t* Pending() const
    {
        return m_pendingWords ? reinterpret_cast<uint8_t*>(m_pendingWords.get()) : m_pendingBytes.get();
    }

    unsigned m_name = 0;
    // Pixels wait as words, compressed data as bytes; at most one of the two is held.
    std::unique_ptr<uint32_t[]> m_pendingWords;
    std::unique_ptr<uint8_t[]> m_pendingBytes;
    int m_pendingSize = 0;
    GlFramebuffer m_framebuffer;
    std::weak_ptr<GlTexture> m_self;
};

// The renderer as an OpenGL renderer, or none when another kind is current.
std::shared_ptr<GlRenderer> CurrentGlRenderer();

} // namespace Nimbo
