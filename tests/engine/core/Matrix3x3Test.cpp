#include "engine/core/Matrix3x3.h"

#include "engine/core/Matrix4x4.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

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

// The short roads for matrices without turn or shear (products and translations) give what the full sums give,
// bit for bit: signed zeros, overflow to infinity and tiny products included; matrices with a turn, a shear, a
// non-finite number or another last row take the full sums.
TEST(Matrix3x3, ProductsAndTranslationsOfPlacedAndScaledMatricesAreTheFullProductBitForBit)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float values[] = {0.0f, -0.0f, 1.0f, -1.0f, 2.5f, -3.25f, 1e-30f, -1e-30f, 3e38f, -3e38f, 512.0f, inf, nan};
    const auto bits = [](const float* m) {
        std::vector<std::uint32_t> out(9);
        std::memcpy(out.data(), m, 9 * sizeof(float));
        return out;
    };
    std::mt19937 random(7);
    const auto pick = [&] { return values[random() % (sizeof values / sizeof values[0])]; };
    int shortRoads = 0;
    for (int round = 0; round < 20000; ++round) {
        float operands[2][9];
        for (auto& m : operands) {
            const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
            for (int i = 0; i < 9; ++i)
                m[i] = identity[i];
            // Scale and translation always; now and then a turn, a shear or another last row.
            for (int i : {0, 4, 6, 7})
                m[i] = pick();
            for (int i : {1, 2, 3, 5})
                if (random() % 8 == 0)
                    m[i] = pick();
                else if (random() % 2 == 0)
                    m[i] = -0.0f;
            if (random() % 16 == 0)
                m[8] = pick();
        }
        float fast[9], full[9];
        Matrix3x3::Product(operands[0], operands[1], fast);
        Matrix3x3::ProductInFull(operands[0], operands[1], full);
        ASSERT_EQ(bits(full), bits(fast)) << "round " << round;
        // A translation by the second operand's numbers, as drawing places every picture.
        Matrix3x3 translated;
        std::memcpy(translated.m, operands[0], sizeof translated.m);
        translated.Translate(operands[1][6], operands[1][7]);
        Matrix3x3::ProductInFull(operands[0], Matrix3x3::MakeTranslation(operands[1][6], operands[1][7]).m, full);
        ASSERT_EQ(bits(full), bits(translated.m)) << "round " << round;
        bool plain = true;
        for (const auto& m : operands)
            plain = plain && m[1] == 0 && m[2] == 0 && m[3] == 0 && m[5] == 0 && m[8] == 1 && std::isfinite(m[0]) &&
                    std::isfinite(m[4]) && std::isfinite(m[6]) && std::isfinite(m[7]);
        shortRoads += plain ? 1 : 0;
    }
    // Both roads were taken many times.
    EXPECT_GT(shortRoads, 1000);
    EXPECT_LT(shortRoads, 18000);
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
