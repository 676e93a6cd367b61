#pragma once

#include "Renderer/DrawChange.h"
#include "Renderer/Material.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Nimbo {

class ImageTexture;
struct CelAnimation;
struct ImageResInfo;

// A drawable picture: possibly a placement inside a shared atlas texture, possibly with a 1-bit hit mask.
class Image : public Material
{
public:
    Image() = default;
    // A content that showed this picture shows another, or none, from now on.
    ~Image() override { NoteDrawChange(); }

    int Reset() override;
    // The logical size of the resource record when it has one; else the pixel size.
    float GetWidthF() const override;
    float GetHeightF() const override;
    int GetWidth() const override;
    int GetHeight() const override;

    virtual std::shared_ptr<ImageTexture> AcquireTexture(int textureWidth, int textureHeight);
    virtual std::shared_ptr<ImageTexture> GetTexture() const;
    virtual bool SetTexture(std::shared_ptr<ImageTexture> texture);
    virtual bool IsUploaded() const { return true; }
    virtual bool LoadFile(const std::string& path, const std::string& alphaPath) = 0;
    virtual bool CreateRenderTarget(int targetWidth, int targetHeight, int flags) = 0;
    virtual bool CreateFromPixels(int pixelWidth, int pixelHeight, const uint32_t* pixels) = 0;
    virtual int GetTextureType() const;
    // Run by the back ends after a successful load: corners, stage count, tileable flag, names and hit mask.
    virtual void FinishLoad(const std::string& path, const std::string& id);
    virtual std::intptr_t Identity(std::intptr_t value) = 0;
    virtual bool IsHidden() const { return hidden; }
    virtual bool GetPixels(int x, int y, int pixelWidth, int pixelHeight, uint32_t* destination);
    virtual bool HasTexture() const { return false; }
    virtual void UpdateTextureCorners();
    virtual void SetHidden(bool on) { hidden = on; }
    virtual void SetUploaded(bool on) { uploaded = on; }

    // The cel grid, hot spot and animation of the resource record; without a record the whole picture is
    // one cel with its hot spot at 0, 0.
    float GetCelWidth() const;
    float GetCelHeight() const;
    int GetHotSpotX() const;
    int GetHotSpotY() const;
    // The cel index at that time in hundredths of a second.
    int GetAnimationFrame(int hundredths) const;
    const CelAnimation* GetAnimationInfo() const;
    // The resource manager has loaded the picture for its record (its own file or its atlas place).
    bool IsLoaded() const { return loaded; }
    void SetLoaded(bool on) { loaded = on; }
    // The picture's file could not be read: the back end's stand-in pattern shows in its place.
    bool IsStandIn() const { return standIn; }
    void SetStandIn(bool on) { standIn = on; }

    bool IsTileable() const { return tileable; }
    void SetAtlasPlacement(int x, int y, bool isRotated, int placedWidth, int placedHeight);
    void ClearAtlasPlacement();
    // Copies the picture's pixels (rows of width words); capacity is in bytes.
    bool GetBits(uint32_t* destination, int capacity);
    bool GetLoadedSize(int& loadedWidth, int& loadedHeight) const;
    // x, y in the image's logical size; every point hits when no mask is loaded.
    bool HitTestMask(float x, float y) const;
    bool TestMaskBit(int x, int y) const;
    bool LoadHitMask(const std::string& maskPath);

    // What a back end shows for a picture that did not decode: 32 x 32 blue and red pixels in a checkerboard.
    static constexpr int kFallbackSide = 32;
    static std::vector<uint32_t> FallbackPixels();

    // The hit-mask file of a picture: the extension (a "." in the file name only) becomes "_mask.bmp".
    static std::string MaskPathFor(const std::string& path);

    ImageResInfo* resource = nullptr; // the resource manager's record, not owned
    int atlasX = 0;
    int atlasY = 0;
    bool rotated = false;
    bool inAtlas = false;
    int textureYOffset = 0; // the texture row where the picture starts
    bool uploaded = false;
    bool hidden = false;
    bool loaded = false;
    bool standIn = false;
    bool hitMaskLoaded = false;
    std::vector<uint32_t> hitMask; // bit (i mod 32) of word i / 32 for pixel i = x + y * maskWidth
    int maskWidth = 0;
    int maskHeight = 0;
};

} // namespace Nimbo
