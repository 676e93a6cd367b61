#pragma once

#include <cstdint>
#include <memory>

namespace Nimbo {

class Graphics;
class Image;

// The number of decimal digits of a non-negative number (1 for 0 to 9).
int DigitCount(int64_t number);

// Draws a non-negative number from a horizontal strip of the ten digits 0 to 9, one cell per digit, cells
// spacing pixels apart. Each digit is clipped to its cell; the context's clip is restored afterwards.
void DrawNumber(Graphics& graphics, int64_t number, float x, float y, const std::shared_ptr<Image>& digits,
                int spacing);

} // namespace Nimbo
