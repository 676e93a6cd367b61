#pragma once
// One scene drawn through a renderer back end and checked pixel by pixel, so that every back end is held to the
// same colours at the same positions.

#include "Renderer/ImageTestTools.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace Nimbo {
class Image;
class Renderer;
} // namespace Nimbo

namespace ReferenceScene {

struct Backend
{
    Nimbo::Renderer* renderer = nullptr;
    // A new image of the back end, kept alive by the caller's fixture.
    std::function<std::shared_ptr<Nimbo::Image>()> newImage;
    // The pixel at (x, y), y downwards, of the frame being drawn, as 0xAARRGGBB.
    std::function<uint32_t(int, int)> pixel;
    // A folder mounted in the pak layer, where the scene's pictures are written.
    const ImageTestTools::TempDir* dir = nullptr;
    // When set, called once the scene is drawn, before the frame ends: it may draw more and keep the frame.
    std::function<void()> frameDrawn;
};

// Largest difference of the red, green and blue bytes of two 0xAARRGGBB pixels.
int ChannelDistance(uint32_t a, uint32_t b);

#define EXPECT_COLOUR(actual, expected, tolerance)                                                                     \
    EXPECT_LE(ReferenceScene::ChannelDistance((actual), (expected)), (tolerance))                                      \
        << std::hex << "got 0x" << (actual) << ", want 0x" << (expected)

// Draws the scene into a window of at least 256 x 128 pixels and checks it; failures are reported by gtest.
void DrawAndCheck(const Backend& backend);

} // namespace ReferenceScene
