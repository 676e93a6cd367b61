#include "engine/core/Matrix3x3.h"

namespace Nimbo {

Matrix3x3 Matrix3x3::Multiply(Matrix3x3& destination, const Matrix3x3& other) const
{
    Matrix3x3 result;
    Product(m, other.m, result.m);
    destination = result;
    return result;
}

void Matrix3x3::Product(const float* before, const float* after, float* out)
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
    r[(column)*3 + (row)] = ((0.0f + a[(row)] * b[(column)*3]) + a[3 + (row)] * b[(column)*3 + 1]) +                   \
                            a[6 + (row)] * b[(column)*3 + 2]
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
