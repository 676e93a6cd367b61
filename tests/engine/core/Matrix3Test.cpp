/*
 * Checks Matrix3 by moving points through it and by reading the scale and angle it keeps beside
 * its nine elements. Operations apply in call order, each after the transform already there. The
 * kept values are checked separately because they can differ from the elements, as after Invert.
 * Later tests compare the renderer's matrix types with Matrix3 and run products and inverses on
 * several threads.
 */
#include "engine/core/Matrix3.h"

#include "engine/core/Matrix3x3.h"
#include "engine/core/Matrix4x4.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace Nimbo;

namespace {

constexpr float kEps = 1e-5f;

void ExpectPoint(const NimboVector2& p, float x, float y)
{
    EXPECT_NEAR(p.x, x, kEps);
    EXPECT_NEAR(p.y, y, kEps);
}

} // namespace

TEST(Matrix3, BuildersMoveTheUnitPointAndKeepScaleAndAngle)
{
    struct Case
    {
        const char* name;
        Matrix3 matrix;
        float x, y, scaleX, scaleY, angle;
    };
    std::vector<Case> cases;
    Matrix3 m;
    m.MakeRotationDegrees(90);
    // A positive angle takes (1, 0) to (0, -1).
    cases.push_back({"rotate 90 degrees", m, 0, -1, 1, 1, kPi / 2});
    m.MakeRotation(-kPi / 2);
    // The kept angle is brought into one turn, so -pi/2 is reported as 3 pi/2.
    cases.push_back({"rotate -pi/2", m, 0, 1, 1, 1, 3 * kPi / 2});
    m.MakeScale(2, 4);
    cases.push_back({"scale", m, 2, 0, 2, 4, 0});
    m.MakeTranslation(3, -2);
    cases.push_back({"translate", m, 4, -2, 1, 1, 0});
    m.MakeRotationDegrees(270);
    m.RotateDegrees(270);
    // 540 degrees is one turn and a half, so pi is kept.
    cases.push_back({"270 + 270 degrees", m, -1, 0, 1, 1, kPi});
    m.SetIdentity();
    m.Translate(10, 0);
    m.Scale(2, 2);
    // The point moves first and is scaled next: (1 + 10) * 2 = 22.
    cases.push_back({"translate then scale", m, 22, 0, 2, 2, 0});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectPoint(c.matrix.TransformPoint({1, 0}), c.x, c.y);
        EXPECT_FLOAT_EQ(c.matrix.GetScale().x, c.scaleX);
        EXPECT_FLOAT_EQ(c.matrix.GetScale().y, c.scaleY);
        EXPECT_NEAR(c.matrix.GetRotation(), c.angle, kEps);
    }
}

TEST(Matrix3, KeptAngleStaysInsideOneTurn)
{
    // -1e-8 is the hard case: adding a full turn rounds to exactly kTwoPi in float, which is
    // outside the range.
    for (float a : {-1e-8f, -kTwoPi, kTwoPi, 7 * kTwoPi + 1.0f, -0.5f, 100.0f}) {
        Matrix3 m;
        m.MakeRotation(a);
        EXPECT_GE(m.GetRotation(), 0.0f) << a;
        EXPECT_LT(m.GetRotation(), kTwoPi) << a;
    }
}

TEST(Matrix3, ScaleAppliesAfterTranslation)
{
    Matrix3 m;
    m.Translate(10, 0);
    m.Scale(2, 2);
    ExpectPoint(m.TransformPoint({0, 0}), 20, 0);
    EXPECT_FALSE(m.HasNoScaleOrRotation());
    EXPECT_TRUE(Matrix3().HasNoScaleOrRotation());
}

TEST(Matrix3, SetRotationTurnsAboutTheOriginAndKeepsTheTranslation)
{
    Matrix3 m;
    m.MakeTranslation(5, 6);
    m.SetRotationDegrees(90);
    // The turn gives (0, -1), and the kept translation (5, 6) makes it (5, 5). Turning about any
    // other centre would move the translation.
    ExpectPoint(m.TransformPoint({1, 0}), 5, 5);
    EXPECT_NEAR(m.GetRotation(), kPi / 2, kEps);
    // This replaces the 90 degrees; adding to them would give 270 and another point.
    m.SetRotationDegrees(180);
    ExpectPoint(m.TransformPoint({1, 0}), 4, 6);
    m.SetRotation(-kPi);
    EXPECT_NEAR(m.GetRotation(), kPi, kEps);
    ExpectPoint(m.GetTranslation(), 5, 6);
}

TEST(Matrix3, InvertDividesByTheDeterminantWithAFloor)
{
    struct Case
    {
        const char* name;
        // A scale's inverse has m0 = sy / det and m4 = sx / det. The regular case divides by 8: 4
        // / 8 and 2 / 8. The other two have determinants 0 and -0.0005 and divide by 0.001
        // instead, giving 1 / 0.001 = 1000 and -0.0005 / 0.001 = -0.5.
        float sx, sy, m0, m4;
    } cases[] = {
        {"regular", 2, 4, 0.5f, 0.25f},
        {"singular", 0, 1, 1000.0f, 0.0f},
        {"tiny negative determinant turns positive", -0.0005f, 1, 1000.0f, -0.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Matrix3 m;
        m.MakeScale(c.sx, c.sy);
        Matrix3 returned = m.Invert();
        EXPECT_NEAR(m.m[0], c.m0, 1e-3f);
        EXPECT_NEAR(m.m[4], c.m4, 1e-3f);
        // Invert changes the elements but leaves the kept scale as it was before.
        EXPECT_FLOAT_EQ(m.GetScale().x, c.sx);
        EXPECT_FLOAT_EQ(m.GetScale().y, c.sy);
        EXPECT_TRUE(returned.SamePlacement(m));
        EXPECT_EQ(returned.m[0], m.m[0]);
    }
}

TEST(Matrix3, InvertUndoesAGeneralTransform)
{
    Matrix3 m;
    m.MakeRotationDegrees(30);
    m.Scale(2, 3);
    m.Translate(-7, 11);
    Matrix3 inverse = m;
    inverse.Invert();
    for (NimboVector2 p : {NimboVector2(0, 0), NimboVector2(1, 2), NimboVector2(-40, 13)}) {
        NimboVector2 back = inverse.TransformPoint(m.TransformPoint(p));
        EXPECT_NEAR(back.x, p.x, 1e-4f);
        EXPECT_NEAR(back.y, p.y, 1e-4f);
    }
}

TEST(Matrix3, PlacementComparesTranslationScaleAndAngleOnly)
{
    Matrix3 a, b;
    a.MakeRotationDegrees(45);
    b.MakeRotationDegrees(45);
    b.m[0] = 99; // only the kept values and the translation count
    EXPECT_TRUE(a.SamePlacement(b));
    b.SetTranslation(1, 0);
    EXPECT_FALSE(a.SamePlacement(b));
    Matrix3 c;
    // Clear zeroes the corner element and the kept scale too, so the result is not an identity.
    c.Clear();
    EXPECT_EQ(c.GetScale().x, 0.0f);
    EXPECT_EQ(c.m[8], 0.0f);
}

TEST(Matrix3, RendererCopiesTransformPointsAlike)
{
    Matrix3 m;
    m.MakeRotationDegrees(60);
    m.Scale(1.5f, 0.5f);
    m.Translate(3, 4);
    Matrix3x3 copy;
    m.CopyTo3x3(copy);
    Matrix4x4 wide;
    m.ToMatrix4x4(wide);
    NimboVector2 p(2, -5);
    NimboVector2 expected = m.TransformPoint(p);
    Vector2f viaCopy = copy.TransformPoint({p.x, p.y});
    // Points are row vectors here, and the 1 at the end lets the translation in the last row
    // count.
    float row[4] = {p.x, p.y, 0, 1};
    float out[4] = {0, 0, 0, 0};
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            out[c] += row[r] * wide.At(r, c);
    ExpectPoint({viaCopy.x, viaCopy.y}, expected.x, expected.y);
    ExpectPoint({out[0], out[1]}, expected.x, expected.y);
    // A last value of 1 means no division is needed to get the point.
    EXPECT_EQ(out[3], 1.0f);
}

TEST(Matrix3, ProductsAndInversesOnManyThreadsDoNotDisturbEachOther)
{
    std::vector<std::thread> threads;
    // Each thread counts in its own element, so no lock is needed.
    std::vector<int> wrong(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, &wrong] {
            for (int i = 0; i < 2000; ++i) {
                Matrix3 m;
                // The numbers differ per thread, so a temporary shared between threads would show
                // up as another thread's result.
                m.MakeScale(float(t + 1), float(t + 2));
                Matrix3 inverse = m.Invert();
                Matrix3x3 product = Matrix3x3::MakeTranslation(float(t), 0);
                Vector2f moved = Vector2f(1, 1) + Vector2f(float(t), 0) * 2.0f;
                // For t = 2 the expected values are 1/3, 2 and 1 + 2 * 2 = 5.
                if (inverse.m[0] != 1.0f / float(t + 1) || product.m[6] != float(t) || moved.x != 1.0f + 2.0f * t)
                    ++wrong[t];
            }
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}
