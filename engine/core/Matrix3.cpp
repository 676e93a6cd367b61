/*
 * Builds, composes and inverts the 2-D transform, carrying a scale and an angle beside the nine
 * elements. Translate, Scale and RotateDegrees each build a matrix in a local and hand it to
 * Multiply with this object as destination, which appends it. The kept values are never worked out
 * from the elements, so SetRotation and SamePlacement depend on what the builders and products
 * recorded.
 */
#include "engine/core/Matrix3.h"

#include "engine/core/Matrix3x3.h"
#include "engine/core/Matrix4x4.h"

#include <cmath>

namespace Nimbo {

void Matrix3::SetIdentity()
{
    *this = Matrix3();
}

Matrix3& Matrix3::InitIdentity()
{
    SetIdentity();
    return *this;
}

// Zeroes m[8] too, so MakeScale and MakeRotation put the 1 back; without it a product would drop
// the translation of a matrix applied afterwards.
void Matrix3::Clear()
{
    for (float& v : m)
        v = 0.0f;
    scaleX = scaleY = angle = 0.0f;
}

void Matrix3::MakeTranslation(float x, float y)
{
    SetIdentity();
    m[6] = x;
    m[7] = y;
}

void Matrix3::MakeScale(float sx, float sy)
{
    Clear();
    m[0] = sx;
    m[4] = sy;
    m[8] = 1.0f;
    scaleX = sx;
    scaleY = sy;
}

void Matrix3::MakeRotation(float radians)
{
    Clear();
    float c = std::cos(radians);
    float s = std::sin(radians);
    m[0] = m[4] = c;
    m[1] = -s;
    m[3] = s;
    m[8] = 1.0f;
    scaleX = scaleY = 1.0f;
    // The elements use the angle as given, but the kept one is reduced: -pi / 2 is stored as 3 pi
    // / 2.
    angle = ReduceAngle(radians);
}

void Matrix3::MakeRotationDegrees(float degrees)
{
    MakeRotation(DegreesToRadians(degrees));
}

Matrix3 Matrix3::Multiply(Matrix3& destination, const Matrix3& other) const
{
    Matrix3 result;
    Matrix3x3::Product(m, other.m, result.m);
    result.scaleX = scaleX * other.scaleX;
    result.scaleY = scaleY * other.scaleY;
    // An angle already in range comes out of the reduction as it went in.
    const float sum = angle + other.angle;
    result.angle = sum >= 0.0f && sum < kTwoPi ? sum : ReduceAngle(sum);
    destination = result;
    return result;
}

void Matrix3::Translate(float x, float y)
{
    Matrix3 translation;
    translation.MakeTranslation(x, y);
    Multiply(*this, translation);
}

void Matrix3::Scale(float sx, float sy)
{
    Matrix3 scale;
    scale.MakeScale(sx, sy);
    Multiply(*this, scale);
}

void Matrix3::RotateDegrees(float degrees)
{
    Matrix3 rotation;
    rotation.MakeRotationDegrees(degrees);
    Multiply(*this, rotation);
}

// Turns by the difference only: a kept angle of 0.5 asked to become 2 is turned by 1.5.
void Matrix3::SetRotation(float radians)
{
    float x = m[6];
    float y = m[7];
    // Taken out first, because the product would swing the translation about the origin too.
    m[6] = m[7] = 0.0f;
    Matrix3 rotation;
    rotation.MakeRotation(radians - angle);
    Multiply(*this, rotation);
    m[6] = x;
    m[7] = y;
    // Set outright, since the product's sum of angles can carry rounding error.
    angle = ReduceAngle(radians);
}

void Matrix3::SetRotationDegrees(float degrees)
{
    SetRotation(DegreesToRadians(degrees));
}

Matrix3 Matrix3::Invert()
{
    auto a = [this](int row, int column) { return m[column * 3 + row]; };
    // inverse(r, c) = adjugate(r, c) / d, stored column by column like the matrix itself.
    float adjugate[3][3] = {
        {a(1, 1) * a(2, 2) - a(1, 2) * a(2, 1), a(0, 2) * a(2, 1) - a(0, 1) * a(2, 2),
         a(0, 1) * a(1, 2) - a(0, 2) * a(1, 1)},
        {a(1, 2) * a(2, 0) - a(1, 0) * a(2, 2), a(0, 0) * a(2, 2) - a(0, 2) * a(2, 0),
         a(0, 2) * a(1, 0) - a(0, 0) * a(1, 2)},
        {a(1, 0) * a(2, 1) - a(1, 1) * a(2, 0), a(0, 1) * a(2, 0) - a(0, 0) * a(2, 1),
         a(0, 0) * a(1, 1) - a(0, 1) * a(1, 0)},
    };
    float d =
        m[0] * (m[4] * m[8] - m[5] * m[7]) + m[1] * (m[5] * m[6] - m[3] * m[8]) + m[2] * (m[3] * m[7] - m[4] * m[6]);
    // A scale of 0.02 both ways has determinant 0.0004, so m[0] becomes 0.02 / 0.001 = 20, not 50.
    if (std::fabs(d) < 0.001f)
        d = 0.001f;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            m[column * 3 + row] = adjugate[row][column] / d;
    return *this;
}

bool Matrix3::SamePlacement(const Matrix3& other) const
{
    return m[6] == other.m[6] && m[7] == other.m[7] && scaleX == other.scaleX && scaleY == other.scaleY &&
           angle == other.angle;
}

void Matrix3::CopyTo3x3(Matrix3x3& target) const
{
    for (int i = 0; i < 9; ++i)
        target.m[i] = m[i];
}

// Columns here become rows there, so the elements keep their order; m[2], m[5] and m[8] are
// dropped.
void Matrix3::ToMatrix4x4(Matrix4x4& target) const
{
    const float values[16] = {m[0], m[1], 0, 0, m[3], m[4], 0, 0, 0, 0, 1, 0, m[6], m[7], 0, 1};
    for (int i = 0; i < 16; ++i)
        target.m[i] = values[i];
}

} // namespace Nimbo
