/*
 * Checks the arithmetic of the vector, quad and rectangle types and of the float helpers on small
 * hand-computed values. Exact comparison is used where a result must be a plain zero or an
 * unchanged input, and tolerant comparison where rounding may enter.
 */
#include "engine/core/NimboVector2.h"
#include "engine/core/Quad.h"
#include "engine/core/Rect.h"
#include "engine/core/Vector3f.h"

#include <gtest/gtest.h>

using namespace Nimbo;

TEST(NimboVector2, ArithmeticAndNormalizeWithZeroGuard)
{
    NimboVector2 a(3, 4), b(1, -2);
    EXPECT_FLOAT_EQ((a + b).x, 4);
    EXPECT_FLOAT_EQ((a - b).y, 6);
    EXPECT_FLOAT_EQ((2.0f * a).y, 8);
    EXPECT_FLOAT_EQ((a / 2.0f).x, 1.5f);
    EXPECT_FLOAT_EQ(a.Dot(b), -5);
    EXPECT_FLOAT_EQ(a.LengthSquared(), 25);
    EXPECT_FLOAT_EQ(a.Length(), 5);
    EXPECT_FLOAT_EQ(a.Magnitude(), 5);
    // A quarter turn takes (x, y) to (-y, x), here (3, 4) to (-4, 3).
    EXPECT_FLOAT_EQ(a.Perpendicular().x, -4);
    EXPECT_FLOAT_EQ(a.Perpendicular().y, 3);
    EXPECT_FLOAT_EQ(a.Normalize().x, 0.6f);
    EXPECT_FLOAT_EQ(a.Normalize().y, 0.8f);
    // The length is 0 here; dividing by it would give NaN, so the zero vector must come back as
    // zero.
    EXPECT_EQ(NimboVector2(0, 0).Normalize().x, 0.0f);
    EXPECT_EQ(NimboVector2(0, 0).Normalize().y, 0.0f);
}

TEST(Vector2f, ArithmeticInPlaceOperationsAndComparison)
{
    Vector2f a(3, 4);
    // (3, 4) * 2 - (1, 1) is (5, 7), and its dot product with a is 15 + 28 = 43.
    Vector2f b = a * 2.0f - Vector2f(1, 1);
    EXPECT_FLOAT_EQ(b.x, 5);
    EXPECT_FLOAT_EQ(b.y, 7);
    EXPECT_FLOAT_EQ(a.Dot(b), 43);
    b.MultiplyComponents({2, 0.5f});
    EXPECT_FLOAT_EQ(b.x, 10);
    EXPECT_FLOAT_EQ(b.y, 3.5f);
    EXPECT_TRUE(a != b);
    EXPECT_FALSE(a != Vector2f(3, 4));
    a.Normalize();
    EXPECT_FLOAT_EQ(a.x, 0.6f);
    a.SetZero();
    EXPECT_FALSE(a != Vector2f());
}

TEST(Vector3f, CrossDotAndNormalize)
{
    Vector3f x(1, 0, 0), y(0, 1, 0);
    Vector3f z = x.Cross(y);
    EXPECT_FLOAT_EQ(z.z, 1);
    EXPECT_FLOAT_EQ(y.Cross(x).z, -1);
    EXPECT_FLOAT_EQ((z - x).Dot(Vector3f(1, 1, 1)), 0);
    Vector3f v(0, 3, 4);
    v.Normalize();
    EXPECT_FLOAT_EQ(v.z, 0.8f);
}

TEST(Quad, CornersRunClockwiseFromTopLeft)
{
    Quad q(10, 20, 30, 40);
    // The quad is built from position and size, so the far corner is 10 + 30 = 40 and 20 + 40 =
    // 60.
    float expected[4][2] = {{10, 20}, {40, 20}, {40, 60}, {10, 60}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(q.Corner(i).x, expected[i][0]);
        EXPECT_EQ(q.Corner(i).y, expected[i][1]);
    }
    // An index outside 0 to 3 gives a zero corner instead of reading past the array.
    for (int bad : {4, -1, 100}) {
        EXPECT_EQ(q.Corner(bad).x, 0.0f);
        EXPECT_EQ(q.Corner(bad).y, 0.0f);
    }
    // Every corner moves on by one index: corner 0 takes the old corner 3 (10, 60) and corner 1
    // the old corner 0 (10, 20).
    q.RotateCorners();
    EXPECT_EQ(q.Corner(0).y, 60);
    EXPECT_EQ(q.Corner(1).x, 10);
    EXPECT_EQ(q.Corner(1).y, 20);
    EXPECT_EQ(Quad().Corner(2).x, 0.0f);
}

TEST(Quad, MapQuadPlacesCoordinatesInsideTheQuad)
{
    Quad target(10, 20, 30, 40);
    Quad unit(0, 0, 1, 1);
    Quad same;
    target.MapQuad(same, unit);
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(same.Corner(i) != target.Corner(i));
    Quad half(0.5f, 0.5f, 0.5f, 0.5f);
    // The result is written over the source, so all corners must be computed from the old values.
    // The start is 10 + 0.5 * 30 = 25 and 20 + 0.5 * 40 = 40.
    target.MapQuad(target, half);
    EXPECT_FLOAT_EQ(target.Corner(0).x, 25);
    EXPECT_FLOAT_EQ(target.Corner(0).y, 40);
    EXPECT_FLOAT_EQ(target.Corner(2).x, 40);
    EXPECT_FLOAT_EQ(target.Corner(2).y, 60);
}

TEST(TRect, ScaleByStretchesPositionAndSize)
{
    TRect r(2, 3, 10, 20);
    r.ScaleBy({2, 0.5f});
    EXPECT_FLOAT_EQ(r.x, 4);
    EXPECT_FLOAT_EQ(r.width, 20);
    EXPECT_FLOAT_EQ(r.y, 1.5f);
    EXPECT_FLOAT_EQ(r.height, 10);
    r.Zero();
    EXPECT_EQ(r.width, 0.0f);
}

TEST(MathF, ClampFloatAndAngleReduction)
{
    struct Case
    {
        // The last two rows have min above max: the lower bound is tested first, so 4 gives 5,
        // while 6 passes it and is cut to 3.
        float value, min, max, expected;
    } cases[] = {{5, 0, 3, 3}, {-1, 0, 3, 0}, {2, 0, 3, 2}, {4, 5, 3, 5}, {6, 5, 3, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(ClampFloat(c.value, c.min, c.max), c.expected);
    EXPECT_FLOAT_EQ(DegreesToRadians(180), kPi);
    EXPECT_NEAR(ReduceAngle(-kPi / 2), 3 * kPi / 2, 1e-6f);
    // Adding a full turn to so small a negative angle rounds to the full turn itself, which must
    // come out as 0.
    EXPECT_EQ(ReduceAngle(-1e-9f), 0.0f);
}
