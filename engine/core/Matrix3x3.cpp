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
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row) {
            float sum = 0.0f;
            for (int k = 0; k < 3; ++k)
                sum += after[k * 3 + row] * before[column * 3 + k];
            out[column * 3 + row] = sum;
        }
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
