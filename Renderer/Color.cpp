#include "Renderer/Color.h"

#include <cstdint>

namespace Nimbo {
namespace {

// The factor is the single-precision 1/255 and the product is taken wider, so results match the stored colours
// of the game's data exactly (255 x 255 stays 255, 128 x 255 stays 128).
int MultiplyChannel(int x, int y)
{
    const long double factor = 0.003921569f;
    return static_cast<int>(x * factor * (y * factor) * 255.0L);
}

// Every product of two channels in 0..255, worked out once: colours multiply down every clip tree a scene load
// builds, and the wide arithmetic above is slow.
struct ChannelProducts
{
    std::uint8_t of[256][256];
    // Whether a channel times 255 is that channel, either way round: then white times a colour is the colour.
    bool whiteKeeps = true;
    ChannelProducts()
    {
        for (int x = 0; x < 256; ++x)
            for (int y = 0; y < 256; ++y)
                of[x][y] = static_cast<std::uint8_t>(MultiplyChannel(x, y));
        for (int x = 0; x < 256; ++x)
            whiteKeeps = whiteKeeps && of[x][255] == x && of[255][x] == x;
    }
};

const ChannelProducts& Products()
{
    static const ChannelProducts products;
    return products;
}

inline int Multiply(const ChannelProducts& products, int x, int y)
{
    if (static_cast<unsigned>(x) < 256u && static_cast<unsigned>(y) < 256u)
        return products.of[x][y];
    return MultiplyChannel(x, y);
}

} // namespace

namespace {

inline bool IsWhite(const Color& c)
{
    return (c.r & c.g & c.b & c.a) == 255 && (c.r | c.g | c.b | c.a) == 255;
}

inline bool InRange(const Color& c)
{
    return ((c.r | c.g | c.b | c.a) & ~0xFF) == 0;
}

} // namespace

Color ColorMultiply(const Color& x, const Color& y)
{
    const ChannelProducts& products = Products();
    // Most clips are white and hand their parent's colour on unchanged.
    if (products.whiteKeeps) {
        if (IsWhite(x) && InRange(y))
            return y;
        if (IsWhite(y) && InRange(x))
            return x;
    }
    return Color(Multiply(products, x.r, y.r), Multiply(products, x.g, y.g), Multiply(products, x.b, y.b),
                 Multiply(products, x.a, y.a));
}

} // namespace Nimbo
