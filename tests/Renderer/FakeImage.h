#pragma once

#include "Renderer/Image.h"
#include "Renderer/ImageTexture.h"

#include <vector>

// A back end's image and texture reduced to memory: the texture keeps its pixels, the image reads them.
class FakeTexture : public Nimbo::ImageTexture
{
public:
    FakeTexture(int w, int h) : pixels(size_t(w) * h)
    {
        width = w;
        height = h;
    }
    bool IsResident() const override { return true; }
    bool Upload() override { return true; }
    bool Create(int w, int h) override
    {
        width = w;
        height = h;
        pixels.assign(size_t(w) * h, 0);
        return true;
    }
    bool LoadCompressed(const std::string&, int, int) override { return compressedLoads; }
    bool LoadDecoded(const std::string&, int, int) override { return decodedLoads; }

    std::vector<uint32_t> pixels;
    bool compressedLoads = false;
    bool decodedLoads = false;
};

class FakeImage : public Nimbo::Image
{
public:
    bool Bind(int) override { return true; }
    bool LoadFile(const std::string&, const std::string&) override { return false; }
    bool CreateRenderTarget(int, int, int) override { return false; }
    bool CreateFromPixels(int, int, const uint32_t*) override { return false; }
    std::intptr_t Identity(std::intptr_t value) override { return value; }
    std::shared_ptr<Nimbo::ImageTexture> GetTexture() const override { return texture; }
    bool HasTexture() const override { return texture != nullptr; }
    bool GetPixels(int x, int y, int w, int h, uint32_t* destination) override
    {
        if (!texture || x < 0 || y < 0 || x + w > texture->width || y + h > texture->height)
            return false;
        for (int row = 0; row < h; ++row)
            for (int column = 0; column < w; ++column)
                destination[size_t(row) * w + column] = texture->pixels[size_t(y + row) * texture->width + x + column];
        return true;
    }

    std::shared_ptr<FakeTexture> texture;
};
