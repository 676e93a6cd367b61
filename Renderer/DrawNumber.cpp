#include "Renderer/DrawNumber.h"

#include "Renderer/Graphics.h"
#include "Renderer/Image.h"
#include "engine/core/Log.h"

namespace Nimbo {

int DigitCount(int64_t number)
{
    int count = 1;
    for (; number >= 10; number /= 10)
        ++count;
    return count;
}

void DrawNumber(Graphics& graphics, int64_t number, float x, float y, const std::shared_ptr<Image>& digits, int spacing)
{
    if (!digits)
        return;
    if (number < 0) {
        NIMBO_LOG(LogWarning, "Negative number %lld drawn as 0", static_cast<long long>(number));
        number = 0;
    }
    const int cell = digits->GetWidth() / 10;
    const float cellHeight = float(digits->GetHeight());
    // 64-bit throughout, and the divisor starts at the leading digit's place: ten digits already pass the
    // 32-bit range, and one place more would pass the 64-bit range for the largest numbers.
    int64_t divisor = 1;
    for (int n = DigitCount(number); n > 1; --n)
        divisor *= 10;
    float offset = 0.0f;
    for (; divisor > 0; divisor /= 10) {
        const int digit = int((number / divisor) % 10);
        graphics.PushState();
        graphics.ClipRect(x + offset, y, float(cell), cellHeight);
        graphics.DrawImage(digits, x + offset - float(digit * cell), y);
        graphics.PopState();
        offset += float(cell + spacing);
    }
}

} // namespace Nimbo
