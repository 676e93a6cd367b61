#pragma once

#include "engine/core/Quad.h"

#include <cstdint>
#include <string>

namespace Nimbo {

// What a renderer can bind to a texture stage: an image or a combiner of two materials.
class Material
{
public:
    Material() = default;
    Material(const Material&) = delete;
    Material& operator=(const Material&) = delete;
    virtual ~Material() = default;

    virtual int Reset() = 0;
    // Binds the material's texture or textures from this stage on.
    virtual bool Bind(int stage) = 0;
    virtual bool IsSame(const Material* other) const { return other == this; }
    virtual float GetWidthF() const { return static_cast<float>(width); }
    virtual float GetHeightF() const { return static_cast<float>(height); }
    virtual int GetWidth() const { return width; }
    virtual int GetHeight() const { return height; }
    virtual Quad GetTextureCorners() const { return textureCorners; }

    int alphaMode = 0; // 0 for images, 2 for combiners
    int width = 1;
    int height = 1;
    std::string sourcePath;
    std::string resourceId;
    Quad textureCorners; // top left, top right, bottom right, bottom left
    bool tileable = false;
    int16_t stageCount = 0; // texture stages taken; 1 once an image has loaded
};

} // namespace Nimbo
