#pragma once

#include <string>

namespace Nimbo {

// The device texture behind one image, or behind every image of an atlas.
class ImageTexture
{
public:
    // Type codes: 0 uncompressed 32-bit pixels, 9 to 13 DXT1 to DXT5.
    enum Type
    {
        Uncompressed = 0,
        Dxt1 = 9,
        Dxt2 = 10,
        Dxt3 = 11,
        Dxt4 = 12,
        Dxt5 = 13
    };
    static bool IsKnownType(int type) { return type == Uncompressed || (type >= Dxt1 && type <= Dxt5); }

    ImageTexture() = default;
    ImageTexture(const ImageTexture&) = delete;
    ImageTexture& operator=(const ImageTexture&) = delete;
    virtual ~ImageTexture() = default;

    virtual int GetWidth() const { return width; }
    virtual int GetHeight() const { return height; }
    virtual int GetByteSize() const { return byteSize; }
    // A device texture exists and no pixels wait for upload.
    virtual bool IsResident() const = 0;
    virtual bool Upload() = 0;
    // Tries the compressed file first, then the decoded picture; false, with loaded version 0, when both fail.
    virtual bool LoadFile(const std::string& path, int first, int second, int parameter);
    virtual bool SaveBmp(const std::string& path);
    virtual void SetRequiredVersion(int version) { requiredVersion = version; }
    virtual int GetRequiredVersion() const { return requiredVersion; }
    virtual int GetLoadedVersion() const { return loadedVersion; }
    // A new version of the contents: drawn frames that showed the old one are out of date.
    virtual int BumpLoadedVersion();
    virtual void SetLoadedVersion(int version);
    virtual int GetType() const { return type; }
    virtual bool Resize(int newWidth, int newHeight) { return Create(newWidth, newHeight); }
    virtual bool Create(int newWidth, int newHeight) = 0;
    virtual bool LoadCompressed(const std::string& path, int first, int second) = 0;
    virtual bool LoadDecoded(const std::string& path, int first, int second) = 0;

    int requiredVersion = 0;
    int loadedVersion = 0;
    int width = 1;
    int height = 1;
    int byteSize = 0;
    int loadParameter = 0; // kept for the back end
    int type = Uncompressed;
};

} // namespace Nimbo
