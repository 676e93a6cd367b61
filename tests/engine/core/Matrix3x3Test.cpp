#include "engine/core/Matrix3x3.h"

#include "engine/core/Matrix4x4.h"

#include <gtest/gtest.h>

using namespace Nimbo;

TEST(Matrix3x3, RotationTurnsCounterToMatrix3)
{
    Matrix3x3 m;
    m.MakeRotation(kPi / 2);
    Vector2f p = m.TransformPoint({1, 0});
    EXPECT_NEAR(p.x, 0, 1e-6f);
    EXPECT_NEAR(p.y, 1, 1e-6f);
}

TEST(Matrix3x3, InPlaceOperationsApplyAfterTheExistingTransform)
{
    Matrix3x3 m;
    m.Translate(10, 0);
    m.Scale(2, 3);
    Vector2f p = m.TransformPoint({1, 1});
    EXPECT_FLOAT_EQ(p.x, 22);
    EXPECT_FLOAT_EQ(p.y, 3);
    EXPECT_FLOAT_EQ(m.GetTranslation().x, 20);

    Matrix3x3 other;
    Matrix3x3 product = m.Multiply(other, Matrix3x3::MakeTranslation(1, 1));
    EXPECT_FLOAT_EQ(other.TransformPoint({0, 0}).x, 21);
    EXPECT_FLOAT_EQ(product.m[7], 1);
    m.MultiplyBy(Matrix3x3::MakeTranslation(1, 1));
    EXPECT_FLOAT_EQ(m.m[6], 21);
}

TEST(Matrix3x3, RowAccessReadsConsecutiveElements)
{
    Matrix3x3 m;
    for (int i = 0; i < 9; ++i)
        m.m[i] = float(i);
    EXPECT_EQ(m.At(1, 2), 5.0f);
    EXPECT_EQ(Matrix3x3::Element(m.Row(2), 1), 7.0f);
}

TEST(Matrix4x4, ProductAppliesTheLeftMatrixFirst)
{
    Matrix4x4 translate = Matrix4x4::MakeTranslation(10, 0, 0);
    Matrix4x4 scale;
    scale.MakeScale(2, 3, 4);
    Matrix4x4 both;
    translate.Multiply(both, scale);
    EXPECT_FLOAT_EQ(both.At(3, 0), 20);
    EXPECT_FLOAT_EQ(both.At(2, 2), 4);
    translate.MultiplyBy(scale);
    EXPECT_FLOAT_EQ(translate.Data()[12], 20);
}

TEST(Matrix4x4, RotationZTurnsRowVectorsCounterToMatrix3)
{
    Matrix4x4 filled;
    filled.SetRotationZ(kPi / 2);
    Matrix4x4 made = Matrix4x4::MakeRotationZ(kPi / 2);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(filled.m[i], made.m[i]);
    // (1, 0, 0, 1) * M is row 0 plus row 3.
    EXPECT_NEAR(made.At(0, 0) + made.At(3, 0), 0, 1e-6f);
    EXPECT_NEAR(made.At(0, 1) + made.At(3, 1), 1, 1e-6f);
    EXPECT_EQ(made.At(3, 3), 1.0f);
}
