#pragma once
// The renderers' 2-D transform: nine floats column by column, translation in elements 6 and 7.
// Composing A with B means B * A: every in-place operation applies the new transform after the existing one.

#include "engine/core/Vector2f.h"

namespace Nimbo {

struct Matrix3x3
{
    float m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

    // Element row * 3 + column of the array, as the renderers index it.
    float& At(int row, int column) { return m[row * 3 + column]; }
    float At(int row, int column) const { return m[row * 3 + column]; }
    float* Row(int i) { return m + 3 * i; }
    const float* Row(int i) const { return m + 3 * i; }
    static float& Element(float* row, int j) { return row[j]; }
    static float Element(const float* row, int j) { return row[j]; }

    Vector2f GetTranslation() const { return {m[6], m[7]}; }
    Vector2f TransformPoint(const Vector2f& p) const
    {
        return {m[0] * p.x + m[3] * p.y + m[6], m[1] * p.x + m[4] * p.y + m[7]};
    }

    // destination = other * this; also returned. Safe when destination is this or other.
    Matrix3x3 Multiply(Matrix3x3& destination, const Matrix3x3& other) const;
    void MultiplyBy(const Matrix3x3& other) { Multiply(*this, other); }
    void Scale(float sx, float sy);
    // MultiplyBy(MakeTranslation(x, y)), bit for bit.
    void Translate(float x, float y);

    static Matrix3x3 MakeTranslation(float x, float y);
    // out = after * before for nine column-major floats; out must not be an operand.
    static void Product(const float* before, const float* after, float* out);
    // The same with every term of every sum: what Product gives, bit for bit, by a shorter road for matrices
    // without turn or shear.
    static void ProductInFull(const float* before, const float* after, float* out);
    // Fills this matrix; (1, 0) turned by pi / 2 gives (0, 1).
    void MakeRotation(float radians);
};

} // namespace Nimbo
