/*
 * Builds scale, translation and Z-rotation matrices from the identity and multiplies them for row
 * vectors, so a point meets the left operand first.
 */
#include "engine/core/Matrix4x4.h"

#include <cmath>

namespace Nimbo {

void Matrix4x4::MakeScale(float sx, float sy, float sz)
{
    *this = Matrix4x4();
    m[0] = sx;
    m[5] = sy;
    m[10] = sz;
}

Matrix4x4 Matrix4x4::MakeTranslation(float tx, float ty, float tz)
{
    Matrix4x4 result;
    result.m[12] = tx;
    result.m[13] = ty;
    result.m[14] = tz;
    return result;
}

void Matrix4x4::SetRotationZ(float radians)
{
    *this = Matrix4x4();
    float c = std::cos(radians);
    float s = std::sin(radians);
    At(0, 0) = c;
    At(0, 1) = s;
    At(1, 0) = -s;
    At(1, 1) = c;
}

Matrix4x4 Matrix4x4::MakeRotationZ(float radians)
{
    Matrix4x4 result;
    result.SetRotationZ(radians);
    return result;
}

// Summed into a local, so destination may be an operand. A translation by 5 times a scale of 2
// gives m[12] = 10; in the other order it stays 5.
Matrix4x4 Matrix4x4::Multiply(Matrix4x4& destination, const Matrix4x4& other) const
{
    Matrix4x4 result;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += At(row, k) * other.At(k, column);
            result.At(row, column) = sum;
        }
    destination = result;
    return result;
}

} // namespace Nimbo
