#include "base/numeric.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace tessaro {
namespace {

constexpr double kPi = 3.14159265358979323846;

TEST(SoundSpeed, UnescoCheckValues) {
    EXPECT_NEAR(SoundSpeedUnesco(0, 0, 0), 1402.388, 0.0005);
    EXPECT_NEAR(SoundSpeedUnesco(40, 40, 10000), 1731.995, 0.0005);
    // Further points of the published table (one decimal).
    EXPECT_NEAR(SoundSpeedUnesco(40, 0, 0), 1455.8, 0.05);
    EXPECT_NEAR(SoundSpeedUnesco(25, 40, 10000), 1719.2, 0.05);
    EXPECT_NEAR(SoundSpeedUnesco(25, 40, 0), 1553.4, 0.05);
    // The square root is taken of the salinity's size.
    EXPECT_TRUE(std::isfinite(SoundSpeedUnesco(-1, 10, 0)));
}

TEST(SoundSpeed, MedwinFormula) {
    EXPECT_DOUBLE_EQ(SoundSpeedMedwin(35, 0, 0), 1449.2);
    EXPECT_NEAR(SoundSpeedMedwin(35, 10, 100), 1449.2 + 46 - 5.5 + 0.29 + 1.6, 1e-9);
}

TEST(RoundedShift, RoundsHalfUpOnTheArithmeticShift) {
    struct Case {
        int64_t x;
        int s;
        int32_t expected;
    };
    const Case cases[] = {{3, 1, 2}, {-3, 1, -1}, {4, 1, 2}, {5, 2, 1}, {6, 2, 2}, {-6, 2, -1},
                          {int64_t(kFixedOne) * kFixedOne, 18, kFixedOne}, {7, 0, 7}};
    for (const Case& c : cases) EXPECT_EQ(RoundedShift(c.x, c.s), c.expected) << c.x << " >> " << c.s;
}

TEST(SaturatingArithmetic, HoldsTheInt64RangeWhereAPlainOperationWouldOverflow) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    const struct {
        int64_t a, b, difference, product, sum;
    } cases[] = {
        {7, 3, 4, 21, 10},
        {-7, 3, -10, -21, -4},
        {kMax, -kMax, kMax, kMin, 0},
        {-kMax, kMax, kMin, kMin, 0},
        {kMin, 1, kMin, kMin, kMin + 1},
        {kMin, -1, kMin + 1, kMax, kMin},
        {kMax, kMax, 0, kMax, kMax},
        {kMin, kMin, 0, kMax, kMin},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + ", " + std::to_string(c.b));
        EXPECT_EQ(SaturatingDifference(c.a, c.b), c.difference);
        EXPECT_EQ(SaturatingProduct(c.a, c.b), c.product);
        EXPECT_EQ(SaturatingSum(c.a, c.b), c.sum);
    }
}

TEST(CompassAngles, LevelSensorPointingNorthAndTheSignOfQ) {
    // Words: 1 = X1, 2 = Y1, 4 = X2, 5 = Y2, 6 = Z, 7 = P, 8 = Q.
    int32_t level[9] = {0, 100, 0, 0, 0, 0, 0, 0, 1000};
    double a[3];
    ComputeCompassAngles(1, level, a);
    EXPECT_NEAR(a[1], 0, 1e-12);
    EXPECT_NEAR(a[2], 0, 1e-12);
    // Q < 0 flips both square roots: a level sensor upside down reads pitch and roll of pi.
    int32_t flipped[9] = {0, 100, 0, 0, 0, 0, 0, 0, -1000};
    ComputeCompassAngles(1, flipped, a);
    EXPECT_NEAR(std::fabs(a[1]), kPi, 1e-12);
    EXPECT_NEAR(std::fabs(a[2]), kPi, 1e-12);
    // Q = 0 counts as positive.
    int32_t edge[9] = {0, 100, 0, 0, 0, 0, 10, 0, 0};
    ComputeCompassAngles(1, edge, a);
    EXPECT_NEAR(a[1], kPi / 2, 1e-12);
    // Mounting 0 negates everything but Z: the heading turns by half a turn.
    int32_t tilted[9] = {0, 300, 400, 0, 50, 70, 0, 100, 900};
    double normal[3], reversed[3];
    ComputeCompassAngles(1, tilted, normal);
    ComputeCompassAngles(0, tilted, reversed);
    EXPECT_NEAR(std::remainder(normal[0] - reversed[0], 2 * kPi), 0, 1e-12);
}

TEST(Matrices, NoTiltGivesTheIdentityAndHeadingTurnsAboutTheVertical) {
    int32_t m[9];
    MakeTiltMatrixFixed(1.0, 0, 0, m, 18);
    const int32_t identity[9] = {kFixedOne, 0, 0, 0, kFixedOne, 0, 0, 0, kFixedOne};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(m[i], identity[i]) << i;
    MakeRotationMatrixFixed(kPi / 2, 0, 0, m, 18);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(m[i], identity[i]) << i;
    // Heading 0 (north): H' = pi/2, a quarter turn about z; z stays.
    MakeRotationMatrixFixed(0, 0, 0, m, 18);
    const int32_t quarter[9] = {0, -kFixedOne, 0, kFixedOne, 0, 0, 0, 0, kFixedOne};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(m[i], quarter[i]) << i;
}

// M x M^T within the rounding of 18-bit factors.
void ExpectOrthogonal(const int32_t m[9], const char* legend) {
    int32_t t[9] = {m[0], m[3], m[6], m[1], m[4], m[7], m[2], m[5], m[8]};
    int32_t p[9];
    MulMatrix3Fixed(m, t, p, 18);
    for (int i = 0; i < 9; ++i) {
        const int32_t expected = (i % 4 == 0) ? kFixedOne : 0;
        EXPECT_NEAR(p[i], expected, 8) << legend << " element " << i;
    }
}

TEST(Matrices, RotationAndTiltAreOrthogonal) {
    const double angles[][3] = {{0.3, 0.1, -0.2}, {2.5, -0.35, 0.25}, {5.9, 0.05, 0.4}};
    for (const auto& a : angles) {
        int32_t m[9];
        MakeRotationMatrixFixed(a[0], a[1], a[2], m, 18);
        ExpectOrthogonal(m, "rotation");
        MakeTiltMatrixFixed(a[0], a[1], a[2], m, 18);
        ExpectOrthogonal(m, "tilt");
    }
}

TEST(Matrices, PitchAloneTurnsAboutY) {
    int32_t m[9];
    MakeTiltMatrixFixed(0, 0.2, 0, m, 18);
    // A vector along x keeps a zero y component and gains only z.
    const int32_t x[3] = {kFixedOne, 0, 0};
    int32_t out[3];
    MulMatrixVectorFixed(x, m, 3, 18, out);
    EXPECT_EQ(out[1], 0);
    EXPECT_NEAR(out[0], std::lround(std::cos(0.2) * kFixedOne), 1);
    EXPECT_NE(out[2], 0);
    // Roll alone leaves x alone.
    MakeTiltMatrixFixed(0, 0, 0.3, m, 18);
    MulMatrixVectorFixed(x, m, 3, 18, out);
    EXPECT_EQ(out[0], kFixedOne);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[2], 0);
}

TEST(Matrices, FloatFormsMatchTheFixedPoint) {
    int32_t fixed[9];
    double d[16];
    MakeRotationMatrixFixed(1.1, 0.2, -0.1, fixed, 18);
    MakeRotationMatrixDouble(1.1, 0.2, -0.1, d);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(d[r * 4 + c] * kFixedOne, fixed[r * 3 + c], 4);
    EXPECT_EQ(d[15], 1.0);
    float f[16];
    MakeTiltMatrixFloat(0.2, 0.1, f);
    MakeTiltMatrixFixed(0, 0.2, 0.1, fixed, 18);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(f[r * 4 + c] * kFixedOne, fixed[r * 3 + c], 1);
}

TEST(Matrices, MountingRows) {
    int32_t m[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    MountRowsFixed(m, 2);
    const int32_t turned[12] = {1, 2, 3, 4, 9, 10, 11, 12, -5, -6, -7, -8};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(m[i], turned[i]);
    float f[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    MountRowsFloat(f, 0);
    EXPECT_EQ(f[0], 1);
    EXPECT_EQ(f[4], -5);
    EXPECT_EQ(f[11], -12);
    int32_t m3[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9}, m4[16];
    Matrix3ToMatrix4Fixed(m3, m4);
    EXPECT_EQ(m4[5], 5);
    EXPECT_EQ(m4[3], 0);
    EXPECT_EQ(m4[15], kFixedOne);
}

TEST(MatrixClass, InvertMultiplyTranspose) {
    const double diag[9] = {2, 0, 0, 0, 4, 0, 0, 0, -8};
    Matrix d(3, 3, diag);
    ASSERT_TRUE(d.Invert());
    EXPECT_DOUBLE_EQ(d.At(0, 0), 0.5);
    EXPECT_DOUBLE_EQ(d.At(1, 1), 0.25);
    EXPECT_DOUBLE_EQ(d.At(2, 2), -0.125);
    EXPECT_EQ(d.Columns(), 3);

    const double singular[4] = {1, 2, 2, 4};
    Matrix s(2, 2, singular);
    EXPECT_FALSE(s.Invert());
    EXPECT_EQ(s.Columns(), 4);  // left augmented

    const double a[6] = {1, 2, 3, 4, 5, 6};
    Matrix m(2, 3, a), inv;
    const double sq[9] = {2, 1, 0, 1, 3, 1, 0, 1, 4};
    Matrix q(3, 3, sq);
    inv = q;
    ASSERT_TRUE(inv.Invert());
    q.Multiply(inv);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(q.At(i, j), i == j ? 1 : 0, 1e-12);
    m.Transpose();
    EXPECT_EQ(m.Rows(), 3);
    EXPECT_EQ(m.At(2, 1), 6);
    Matrix wrong(2, 2);
    EXPECT_FALSE(m.Multiply(Matrix(3, 3)));
    EXPECT_TRUE(m.Multiply(wrong));
    EXPECT_EQ(m.Columns(), 2);
}

}  // namespace
TEST(SaturatingCast, TruncatesAndHoldsToTheRange) {
    EXPECT_EQ(SaturatingCast<int32_t>(2.9), 2);
    EXPECT_EQ(SaturatingCast<int32_t>(-2.9), -2);
    EXPECT_EQ(SaturatingCast<int32_t>(2147483648.0f), INT32_MAX);
    EXPECT_EQ(SaturatingCast<int32_t>(-1e30), INT32_MIN);
    EXPECT_EQ(SaturatingCast<int64_t>(9.3e18f), INT64_MAX);
    EXPECT_EQ(SaturatingCast<int16_t>(std::nan("")), 0);
    EXPECT_EQ(SaturatingCast<uint8_t>(-1.0), 0);
    EXPECT_EQ(SaturatingCast<uint8_t>(300.0), 255);
}

}  // namespace tessaro
