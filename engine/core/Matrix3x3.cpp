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
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row) {
            float sum = 0.0f;
            sum += a[row] * b[column * 3];
            sum += a[3 + row] * b[column * 3 + 1];
            sum += a[6 + row] * b[column * 3 + 2];
            r[column * 3 + row] = sum;
        }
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
