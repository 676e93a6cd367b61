#include "Renderer/Color.h"

namespace Nimbo {
namespace {

// The factor is the single-precision 1/255 and the product is taken wider, so results match the stored colours
// of the game's data exactly (255 x 255 stays 255, 128 x 255 stays 128).
int MultiplyChannel(int x, int y)
{
    const long double factor = 0.003921569f;
    return static_cast<int>(x * factor * (y * factor) * 255.0L);
}

} // namespace

Color ColorMultiply(const Color& x, const Color& y)
{
    return Color(MultiplyChannel(x.r, y.r), MultiplyChannel(x.g, y.g), MultiplyChannel(x.b, y.b),
                 MultiplyChannel(x.a, y.a));
}

} // namespace Nimbo
