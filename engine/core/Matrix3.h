#pragma once
// The 2-D transform of clips, widgets and drawing contexts: nine floats column by column (translation in
// elements 6 and 7) plus a kept scale and angle. The kept values are bookkeeping set by the builders and
// combined by the product; Invert and SetTranslation leave them alone.
// Composing A with B means B * A: every in-place operation applies the new transform after the existing one.

#include "engine/core/NimboVector2.h"

namespace Nimbo {

struct Matrix3x3;
struct Matrix4x4;

class Matrix3
{
public:
    float m[9];
    float scaleX;
    float scaleY;
    // Radians, always in [0, 2 pi).
    float angle;

    Matrix3() : m{1, 0, 0, 0, 1, 0, 0, 0, 1}, scaleX(1.0f), scaleY(1.0f), angle(0.0f) {}
    // Leaves the numbers unset, for a matrix that is worked out before it is first read.
    struct Unset {};
    explicit Matrix3(Unset) {}

    void SetIdentity();
    Matrix3& InitIdentity();
    void Clear();

    void MakeTranslation(float x, float y);
    void MakeScale(float sx, float sy);
    // (1, 0) turned by 90 degrees gives (0, -1).
    void MakeRotation(float radians);
    void MakeRotationDegrees(float degrees);

    // destination = other * this; scales multiply, angles add. Also returned; safe when destination is an operand.
    Matrix3 Multiply(Matrix3& destination, const Matrix3& other) const;
    void Translate(float x, float y);
    void Scale(float sx, float sy);
    void RotateDegrees(float degrees);
    // Turns the 3 x 3 part about the origin until the kept angle is the one given; the translation stays.
    void SetRotation(float radians);
    void SetRotationDegrees(float degrees);

    void SetTranslation(float x, float y)
    {
        m[6] = x;
        m[7] = y;
    }
    NimboVector2 GetTranslation() const { return {m[6], m[7]}; }
    NimboVector2 GetScale() const { return {scaleX, scaleY}; }
    float GetRotation() const { return angle; }
    NimboVector2 TransformPoint(const NimboVector2& p) const
    {
        return {m[0] * p.x + m[3] * p.y + m[6], m[1] * p.x + m[4] * p.y + m[7]};
    }

    // Inverts the 3 x 3 part in place and returns a copy; a determinant of magnitude below 0.001 counts as +0.001.
    Matrix3 Invert();

    bool SamePlacement(const Matrix3& other) const;
    bool HasNoScaleOrRotation() const { return scaleX == 1.0f && scaleY == 1.0f && angle == 0.0f; }

    void CopyTo3x3(Matrix3x3& target) const;
    void ToMatrix4x4(Matrix4x4& target) const;
};

} // namespace Nimbo
