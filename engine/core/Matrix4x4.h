#pragma once
// The renderers' 4 x 4 matrix: sixteen floats row by row, for row vectors (v' = v * M), translation in row 3.
// The product A * B applies A first.

namespace Nimbo {

struct Matrix4x4
{
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    float& At(int row, int column) { return m[row * 4 + column]; }
    float At(int row, int column) const { return m[row * 4 + column]; }
    float* Data() { return m; }
    const float* Data() const { return m; }

    // Fills this matrix with diagonal (sx, sy, sz, 1).
    void MakeScale(float sx, float sy, float sz);
    static Matrix4x4 MakeTranslation(float tx, float ty, float tz);
    // (1, 0) turned by pi / 2 gives (0, 1). The first fills this matrix, the second returns a new one.
    void SetRotationZ(float radians);
    static Matrix4x4 MakeRotationZ(float radians);

    // destination = this * other; also returned. Safe when destination is this or other.
    Matrix4x4 Multiply(Matrix4x4& destination, const Matrix4x4& other) const;
    void MultiplyBy(const Matrix4x4& other) { Multiply(*this, other); }
};

} // namespace Nimbo
