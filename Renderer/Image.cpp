/*
 * Holds what images have in common: size, place in an atlas, texture corners, pixel copies and hit
 * testing. Sizes come in two kinds, the stored pixel side and the logical side that the resource
 * record may override, and hit tests take logical coordinates. Texture access has empty defaults
 * here, which the other methods accept as an image without a texture. A loader sets size and
 * placement first and then calls FinishLoad, which derives the corners and the tileable flag from
 * them and looks for a mask file.
 */
#include "Renderer/Image.h"

#include "Renderer/ImageDecoders.h"
#include "Renderer/ImageResInfo.h"
#include "Renderer/ImageTexture.h"
#include "engine/core/Log.h"
#include "engine/core/PakFileSystem.h"

#include <algorithm>
#include <cmath>

namespace Nimbo {
namespace {

// The logical side from the record: "W" (or "H") when given, else the pixel side scaled down for the
// phone-specific art, stored back as the record's logical side. A side from the manifest beyond any picture's (a W
// of 3e9, a scale of 1e-30) is held to kMaxLogicalSide, so that it still converts to whole pixels.
constexpr float kMaxLogicalSide = 65536.0f;

// The reference points into the record, so a computed side is kept: 640 pixels at scale 2 store
// 320, and later calls return that 320 without looking at the pixels again. The value -1 marks a
// side not yet set.
float LogicalSide(ImageResInfo* record, float& logical, int pixels)
{
    if (!record)
        return float(pixels);
    if (logical != -1.0f)
        return std::clamp(logical, -kMaxLogicalSide, kMaxLogicalSide);
    if (!record->iPhoneSpecific)
        return float(pixels);
    const float scale = record->iPhoneScale;
    // Written as a negated comparison so that NaN is refused along with zero and negative scales.
    if (!(scale > 0.0f) || !std::isfinite(scale)) {
        NIMBO_LOG(LogWarning, "image: scale %g of a phone-specific image ignored", double(scale));
        return float(pixels);
    }
    logical = std::min(float(pixels) / scale, kMaxLogicalSide);
    return logical;
}

// Scales a logical coordinate into a mask coordinate; -1 when it cannot land inside.
int MaskCoordinate(float value, int maskSide, float logicalSide)
{
    if (!(logicalSide > 0.0f) || !std::isfinite(value))
        return -1;
    // With a logical side of 200 and a mask side of 64, the value 50 gives 16. The range is tested
    // while still a double, so a huge value is never converted to int.
    const double scaled = std::trunc(double(value) * maskSide / logicalSide);
    if (scaled < 0.0 || scaled >= double(maskSide))
        return -1;
    return int(scaled);
}

} // namespace

// Goes back to an empty 1 x 1 image without a record. The atlas placement and the hit mask are not
// touched; ClearAtlasPlacement drops the former.
int Image::Reset()
{
    resource = nullptr;
    loaded = standIn = false;
    textureYOffset = 0;
    sourcePath.clear();
    resourceId.clear();
    width = height = 1;
    tileable = false;
    alphaMode = 0;
    stageCount = 0;
    return 0;
}

// Although const, this can write to the shared record: the first call for a phone-specific image
// may fill in its W.
float Image::GetWidthF() const
{
    return resource ? LogicalSide(resource, resource->W, width) : float(width);
}
float Image::GetHeightF() const
{
    return resource ? LogicalSide(resource, resource->H, height) : float(height);
}
float Image::GetCelWidth() const
{
    return resource ? resource->celWidth : GetWidthF();
}
float Image::GetCelHeight() const
{
    return resource ? resource->celHeight : GetHeightF();
}
int Image::GetHotSpotX() const
{
    return resource ? resource->hotSpotX : 0;
}
int Image::GetHotSpotY() const
{
    return resource ? resource->hotSpotY : 0;
}
int Image::GetAnimationFrame(int hundredths) const
{
    return resource ? resource->animation.GetCel(hundredths) : 0;
}
const CelAnimation* Image::GetAnimationInfo() const
{
    return resource ? &resource->animation : nullptr;
}

int Image::GetWidth() const
{
    // Adding a half rounds a positive size to the nearest whole number: 99.6 gives 100, 99.4 gives
    // 99.
    return int(GetWidthF() + 0.5f);
}
int Image::GetHeight() const
{
    return int(GetHeightF() + 0.5f);
}

// With these defaults GetTextureType returns 0, GetBits fails and UpdateTextureCorners counts in a
// 1 x 1 texture.
std::shared_ptr<ImageTexture> Image::AcquireTexture(int, int)
{
    return nullptr;
}
std::shared_ptr<ImageTexture> Image::GetTexture() const
{
    return nullptr;
}
bool Image::SetTexture(std::shared_ptr<ImageTexture>)
{
    return false;
}
bool Image::GetPixels(int, int, int, int, uint32_t*)
{
    return false;
}

int Image::GetTextureType() const
{
    std::shared_ptr<ImageTexture> texture = GetTexture();
    return texture ? texture->GetType() : 0;
}

std::vector<uint32_t> Image::FallbackPixels()
{
    std::vector<uint32_t> pixels(size_t(kFallbackSide) * kFallbackSide);
    // A checkerboard that alternates on every pixel: (0, 0) gets 0xFFFF0000 and (1, 0) gets
    // 0xFF0000FF.
    for (int y = 0; y < kFallbackSide; ++y)
        for (int x = 0; x < kFallbackSide; ++x)
            pixels[size_t(y) * kFallbackSide + x] = (x + y) % 2 ? 0xFF0000FFu : 0xFFFF0000u;
    return pixels;
}

std::string Image::MaskPathFor(const std::string& path)
{
    const size_t dot = path.rfind('.');
    const size_t separator = path.find_last_of("/\\");
    // A dot in a folder name is no extension: "art/ship.png" gives "art/ship_mask.bmp", and
    // "art.v2/ship" gives "art.v2/ship_mask.bmp".
    if (dot == std::string::npos || (separator != std::string::npos && dot < separator))
        return path + "_mask.bmp";
    return path.substr(0, dot) + "_mask.bmp";
}

void Image::FinishLoad(const std::string& path, const std::string& id)
{
    UpdateTextureCorners();
    stageCount = 1;
    // A power of two shares no bit with the number below it: 64 & 63 is 0, while 96 & 95 is 64.
    // Zero would pass that test too, hence the checks above 0. An atlas picture is left out, as
    // repeating it would run into its neighbours.
    tileable = !inAtlas && width > 0 && height > 0 && (width & (width - 1)) == 0 && (height & (height - 1)) == 0;
    sourcePath = path;
    resourceId = id;
    const std::string maskPath = MaskPathFor(path);
    // A picture without a mask file is normal, so nothing is logged for it.
    if (PakFileExists(maskPath.c_str()))
        LoadHitMask(maskPath);
}

void Image::UpdateTextureCorners()
{
    std::shared_ptr<ImageTexture> texture = GetTexture();
    float tw = texture ? float(texture->GetWidth()) : 1.0f;
    float th = texture ? float(texture->GetHeight()) : 1.0f;
    // Keeps the divisions below from dividing by zero.
    if (!(tw > 0.0f))
        tw = 1.0f;
    if (!(th > 0.0f))
        th = 1.0f;
    const float x = inAtlas ? float(atlasX) : 0.0f;
    const float y = inAtlas ? float(atlasY) : 0.0f;
    if (!rotated) {
        // Corners are fractions of the texture: x 128 and width 64 in a texture 512 wide give 0.25
        // and 0.125.
        textureCorners.SetRect(x / tw, y / th, float(width) / tw, float(height) / th);
        return;
    }
    // Three turns put the rectangle's top right texture corner at the drawn quad's top left.
    textureCorners.SetRect(x / tw, y / th, float(height) / tw, float(width) / th);
    for (int i = 0; i < 3; ++i)
        textureCorners.RotateCorners();
}

// The size is that of the upright picture, even when it lies rotated in the atlas. The corners are
// not recomputed here, so UpdateTextureCorners, or FinishLoad which calls it, has to follow.
void Image::SetAtlasPlacement(int x, int y, bool isRotated, int placedWidth, int placedHeight)
{
    atlasX = x;
    atlasY = y;
    rotated = isRotated;
    inAtlas = true;
    width = placedWidth;
    height = placedHeight;
}

// Width, height and texture corners keep their values from the placement.
void Image::ClearAtlasPlacement()
{
    atlasX = atlasY = 0;
    rotated = false;
    inAtlas = false;
}

bool Image::GetBits(uint32_t* destination, int capacity)
{
    // The capacity is in bytes, four per pixel, and the product is taken in 64 bits so that large
    // sides cannot overflow it.
    if (!destination || width <= 0 || height <= 0 || int64_t(capacity) < int64_t(width) * height * 4)
        return false;
    if (!inAtlas)
        return GetPixels(0, textureYOffset, width, height, destination);
    if (!rotated)
        return GetPixels(atlasX, atlasY, width, height, destination);
    // A rotated picture takes up height columns and width rows in the atlas, so it is read with
    // the sides swapped.
    std::vector<uint32_t> turned(size_t(width) * height);
    if (!GetPixels(atlasX, atlasY, height, width, turned.data()))
        return false;
    // Output row i, column j comes from row j, column height - 1 - i of the turned copy. For a 3 x
    // 2 picture the first output pixel is turned[1], the top right one, in step with the corner
    // turns above.
    for (int i = 0; i < height; ++i)
        for (int j = 0; j < width; ++j)
            destination[size_t(i) * width + j] = turned[size_t(j + 1) * height - 1 - i];
    return true;
}

bool Image::GetLoadedSize(int& loadedWidth, int& loadedHeight) const
{
    if (!HasTexture()) {
        loadedWidth = loadedHeight = 0;
        return false;
    }
    loadedWidth = width;
    loadedHeight = height;
    return true;
}

bool Image::HitTestMask(float x, float y) const
{
    // Without a mask the whole picture counts as hit, whereas TestMaskBit answers false in that
    // case.
    if (!hitMaskLoaded)
        return true;
    const int mx = MaskCoordinate(x, maskWidth, GetWidthF());
    const int my = MaskCoordinate(y, maskHeight, GetHeightF());
    return mx >= 0 && my >= 0 && TestMaskBit(mx, my);
}

bool Image::TestMaskBit(int x, int y) const
{
    if (!hitMaskLoaded || x < 0 || y < 0 || x >= maskWidth || y >= maskHeight)
        return false;
    // Must match the packing in LoadHitMaskBits: with mask width 40, x 5 and y 2 give k 85, which
    // is word 2, bit 21.
    const size_t k = size_t(y) * size_t(maskWidth) + size_t(x);
    return k / 32 < hitMask.size() && ((hitMask[k / 32] >> (k % 32)) & 1u) != 0;
}

bool Image::LoadHitMask(const std::string& maskPath)
{
    int w = 0, h = 0;
    // On failure the old mask size stays behind, but the cleared flag keeps the hit tests from
    // using it.
    hitMaskLoaded = LoadHitMaskBits(maskPath, hitMask, w, h);
    if (hitMaskLoaded) {
        maskWidth = w;
        maskHeight = h;
        PakNoteFirstRead("hit mask", maskPath);
    } else {
        NIMBO_LOG(LogWarning, "hit mask %s not read; the picture has none", maskPath.c_str());
    }
    return hitMaskLoaded;
}

} // namespace Nimbo
