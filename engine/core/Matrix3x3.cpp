#include "engine/core/Matrix3x3.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace Nimbo {

Matrix3x3 Matrix3x3::Multiply(Matrix3x3& destination, const Matrix3x3& other) const
{
    Matrix3x3 result;
    Product(m, other.m, result.m);
    destination = result;
    return result;
}

namespace {

// No turn and no shear: zeros (of either sign) off the diagonal of the 2 x 2 part, 0, 0, 1 in the last row, and
// finite scale and translation. Most of a scene's clips are placed and scaled, never turned. Read as bits: this
// runs for every product.
bool IsAxisAligned(const float* m)
{
    std::uint32_t w[9];
    std::memcpy(w, m, sizeof w);
    constexpr std::uint32_t kExponent = 0x7F800000u;
    const std::uint32_t offDiagonal = (w[1] | w[2] | w[3] | w[5]) & 0x7FFFFFFFu;
    const bool finite = ((w[0] & kExponent) != kExponent) & ((w[4] & kExponent) != kExponent) &
                        ((w[6] & kExponent) != kExponent) & ((w[7] & kExponent) != kExponent);
    return (offDiagonal == 0) & (w[8] == 0x3F800000u) & finite;
}

} // namespace

void Matrix3x3::Product(const float* before, const float* after, float* out)
{
    if (IsAxisAligned(before) && IsAxisAligned(after)) {
        // The full sums below come to these for such matrices, bit for bit: every term with a zero factor is a
        // zero that changes nothing after the first addition onto 0, which has already turned a negative zero
        // positive. The inputs are read before anything is stored, as below.
        const float a0 = after[0], a4 = after[4], a6 = after[6], a7 = after[7];
        const float b0 = before[0], b4 = before[4], b6 = before[6], b7 = before[7];
        out[0] = 0.0f + a0 * b0;
        out[1] = 0.0f;
        out[2] = 0.0f;
        out[3] = 0.0f;
        out[4] = 0.0f + a4 * b4;
        out[5] = 0.0f;
        out[6] = (0.0f + a0 * b6) + a6;
        out[7] = (0.0f + a4 * b7) + a7;
        out[8] = 1.0f;
        return;
    }
    ProductInFull(before, after, out);
}

void Matrix3x3::ProductInFull(const float* before, const float* after, float* out)
{
    // Worked out in locals and stored at the end, so the stores cannot alias the inputs and each input is read
    // once; every sum is taken in the same order as a plain loop from 0 would take it.
    float a[9];
    float b[9];
    for (int i = 0; i < 9; ++i) {
        a[i] = after[i];
        b[i] = before[i];
    }
    float r[9];
    // Written out: this runs for every transform change of every clip. Each sum starts from 0 as the loop's did.
#define NIMBO_PRODUCT_CELL(column, row)                                                                                \
    r[(column)*3 + (row)] =                                                                                            \
        ((0.0f + a[(row)] * b[(column)*3]) + a[3 + (row)] * b[(column)*3 + 1]) + a[6 + (row)] * b[(column)*3 + 2]
    NIMBO_PRODUCT_CELL(0, 0);
    NIMBO_PRODUCT_CELL(0, 1);
    NIMBO_PRODUCT_CELL(0, 2);
    NIMBO_PRODUCT_CELL(1, 0);
    NIMBO_PRODUCT_CELL(1, 1);
    NIMBO_PRODUCT_CELL(1, 2);
    NIMBO_PRODUCT_CELL(2, 0);
    NIMBO_PRODUCT_CELL(2, 1);
    NIMBO_PRODUCT_CELL(2, 2);
#undef NIMBO_PRODUCT_CELL
    for (int i = 0; i < 9; ++i)
        out[i] = r[i];
}

void Matrix3x3::Translate(float x, float y)
{
    // Every drawn picture is placed by a translation, most often after a matrix without turn or shear: the short
    // road of Product with the translation's ones on the diagonal, without building the translation matrix.
    if (std::isfinite(x) && std::isfinite(y) && IsAxisAligned(m)) {
        m[0] = 0.0f + m[0];
        m[1] = 0.0f;
        m[2] = 0.0f;
        m[3] = 0.0f;
        m[4] = 0.0f + m[4];
        m[5] = 0.0f;
        m[6] = (0.0f + m[6]) + x;
        m[7] = (0.0f + m[7]) + y;
        m[8] = 1.0f;
        return;
    }
    MultiplyBy(MakeTranslation(x, y));
}

void Matrix3x3::Scale(float sx, float sy)
{
    Matrix3x3 scale;
    scale.m[0] = sx;
    scale.m[4] = sy;
    MultiplyBy(scale);
}

Matrix3x3 Matrix3x3::MakeTranslation(float x, float y)
{
    Matrix3x3 result;
    result.m[6] = x;
    result.m[7] = y;
    return result;
}

void Matrix3x3::MakeRotation(float radians)
{
    float c = std::cos(radians);
    float s = std::sin(radians);
    float values[9] = {c, s, 0, -s, c, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i)
        m[i] = values[i];
}

} // namespace Nimbo
