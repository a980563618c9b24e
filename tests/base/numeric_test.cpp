#include "base/numeric.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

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

void ExpectMatrix3(const float* m, const double (&want)[9], double tolerance, const char* legend) {
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(m[i], want[i], tolerance) << legend << ", element " << i;
}

TEST(EarthTransforms, QuarterTurnAboutTheVerticalAndTheMountings) {
    // Heading pi/2 without tilt makes the rotation the identity, so the result is
    // I^T x Rz(90) = [[0, -1, 0], [1, 0, 0], [0, 0, 1]]; mounting 0 also turns half about
    // the first axis (columns 1 and 2 negated), mounting 2 neither.
    float m[9];
    MakeInstrumentToEarthNormal(kPi / 2, 0, 0, m);
    ExpectMatrix3(m, {0, -1, 0, 1, 0, 0, 0, 0, 1}, 1e-6, "mounting 1");
    MakeInstrumentToEarthFloat(kPi / 2, 0, 0, 0, m);
    ExpectMatrix3(m, {0, 1, 0, 1, 0, 0, 0, 0, -1}, 1e-6, "mounting 0");
    MakeInstrumentToEarthFloat(kPi / 2, 0, 0, 2, m);
    ExpectMatrix3(m, {1, 0, 0, 0, 1, 0, 0, 0, 1}, 1e-6, "mounting 2");

    // Any attitude: (M^T x Rz(90))[r][c] = sum over k of M[k][r] x Rz[k][c], so column 0
    // is M[1][r], column 1 is -M[0][r] and column 2 is M[2][r], M the double rotation.
    double d[16];
    MakeRotationMatrixDouble(0.7, 0.15, -0.05, d);
    MakeInstrumentToEarthFloat(0.7, 0.15, -0.05, 1, m);
    for (int r = 0; r < 3; ++r) {
        EXPECT_NEAR(m[r * 3 + 0], d[1 * 4 + r], 2e-5) << "row " << r;
        EXPECT_NEAR(m[r * 3 + 1], -d[0 * 4 + r], 2e-5) << "row " << r;
        EXPECT_NEAR(m[r * 3 + 2], d[2 * 4 + r], 2e-5) << "row " << r;
    }
    int32_t fixed[9];
    MakeRotationMatrixFixed(0.7, 0.15, -0.05, fixed, 18);
    float fromFixed[9];
    MakeInstrumentToEarthFromFixed(fixed, 1, fromFixed);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(fromFixed[i], m[i]) << i;
}

TEST(EarthTransforms, RotationsAboutTheAxes) {
    float m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    RotateAboutZFloat(m, kPi / 2);
    ExpectMatrix3(m, {0, -1, 0, 1, 0, 0, 0, 0, 1}, 1e-7, "identity x Rz(90)");
    // A matrix with distinct elements: all three angles 0 only transpose it.
    float t[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    TransposeAndRotateFloat(t, 0, 0, 0);
    ExpectMatrix3(t, {1, 4, 7, 2, 5, 8, 3, 6, 9}, 0, "transpose alone");
    // Identity^T x Rz(0) x Ry(90) x Rx(0) = Ry(90) = [[0, 0, 1], [0, 1, 0], [-1, 0, 0]];
    // then Rx(90) = [[1, 0, 0], [0, 0, 1], [0, -1, 0]] on the right: [[0, -1, 0], [0, 0, 1],
    // [-1, 0, 0]].
    float u[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    TransposeAndRotateFloat(u, 0, kPi / 2, 0);
    ExpectMatrix3(u, {0, 0, 1, 0, 1, 0, -1, 0, 0}, 1e-7, "Ry(90)");
    float v[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    TransposeAndRotateFloat(v, 0, kPi / 2, kPi / 2);
    ExpectMatrix3(v, {0, -1, 0, 0, 0, 1, -1, 0, 0}, 1e-7, "Ry(90) x Rx(90)");
}

TEST(BeamTransforms, FourJanusBeamsByHand) {
    // Beams at 20 degrees, azimuths 0, 180, 90 and 270: b1 = (s, 0, c), b2 = (-s, 0, c),
    // b3 = (0, s, c), b4 = (0, -s, c) with s = sin 20, c = cos 20. BtB = diag(2s^2, 2s^2,
    // 4c^2), so the rows are [1, -1, 0, 0] / 2s, [0, 0, 1, -1] / 2s and [1, 1, 1, 1] / 4c.
    // The error row: w x B2..4 = -b1 gives w = (1, -1, -1), e = [1, 1, -1, -1] of length 2,
    // scaled to the length of row 2 (1 / 2c): [1, 1, -1, -1] / 4c.
    const double el = 20 * kDegreesToRadians;
    const double slant[4] = {el, el, el, el};
    const double azimuth[4] = {0, kPi, kPi / 2, 3 * kPi / 2};
    const double a = 1 / (2 * std::sin(el)), b = 1 / (4 * std::cos(el));
    const double want[16] = {a, -a, 0, 0, 0, 0, a, -a, b, b, b, b, b, b, -b, -b};
    float m[16];
    ASSERT_TRUE(BeamTransformFloat(4, slant, azimuth, 1, m));
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(m[i], want[i], 1e-5) << i;
    // Mounting 0 negates rows 1 and 2, the error row stays.
    ASSERT_TRUE(BeamTransformFloat(4, slant, azimuth, 0, m));
    EXPECT_NEAR(m[6], -a, 1e-5);
    EXPECT_NEAR(m[8], -b, 1e-5);
    EXPECT_NEAR(m[12], b, 1e-5);
    // The fixed form of the same full set is the float one in 18 bits.
    ASSERT_TRUE(BeamTransformFloat(4, slant, azimuth, 2, m));
    int32_t fixed[16], expected[16];
    Matrix4FloatToFixed(m, expected);
    ASSERT_TRUE(BeamTransformFixed(4, slant, azimuth, 2, fixed));
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(fixed[i], expected[i], 1) << i;

    // Three beams have no error row; two beams are no set.
    ASSERT_TRUE(BeamTransformFloat(3, slant, azimuth, 1, m));
    for (int i = 12; i < 16; ++i) EXPECT_EQ(m[i], 0.0f);
    EXPECT_FALSE(BeamTransformFloat(2, slant, azimuth, 1, m));
    // Four beams in one vertical plane do not span the y axis.
    const double flat[4] = {0, kPi, 0, kPi};
    EXPECT_FALSE(BeamTransformFloat(4, slant, flat, 1, m));
}

TEST(BeamTransforms, FixedFormLeavesOutAnAxisNoBeamSees) {
    // Three horizontal beams (slant 90 degrees) at azimuths 0, 120 and 240: the vertical
    // components sum to about 1e-16, so z is left out. With B = [(1, 0), (-1/2, r3/2),
    // (-1/2, -r3/2)], BtB = diag(3/2, 3/2) and the rows are (2/3) Bt: [2/3, -1/3, -1/3] and
    // [0, 1/r3, -1/r3]; row 2 and the error row stay zero.
    const double slant[3] = {kPi / 2, kPi / 2, kPi / 2};
    const double azimuth[3] = {0, 2 * kPi / 3, 4 * kPi / 3};
    int32_t m[16];
    ASSERT_TRUE(BeamTransformFixed(3, slant, azimuth, 1, m));
    const double third = kFixedOne / 3.0, root = kFixedOne / std::sqrt(3.0);
    const double want[8] = {2 * third, -third, -third, 0, 0, root, -root, 0};
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(m[i], want[i], 1) << i;
    for (int i = 8; i < 16; ++i) EXPECT_EQ(m[i], 0) << i;
    // The float form cannot fit the missing axis.
    float f[16];
    EXPECT_FALSE(BeamTransformFloat(3, slant, azimuth, 1, f));
}

TEST(RunningFloor, FloorsTheRunningSumAsDoublesAddIt) {
    int16_t out[10];
    RunningFloor(5, 0.5, out);  // 0.5, 1, 1.5, 2, 2.5
    EXPECT_EQ(std::vector<int16_t>(out, out + 5), (std::vector<int16_t>{0, 1, 1, 2, 2}));
    RunningFloor(3, -0.5, out);  // -0.5, -1, -1.5
    EXPECT_EQ(std::vector<int16_t>(out, out + 3), (std::vector<int16_t>{-1, -1, -2}));
    // Ten additions of 0.1 in doubles give 0.9999999999999999, not 1.
    RunningFloor(10, 0.1, out);
    EXPECT_EQ(out[9], 0);
    EXPECT_EQ(CosFloat(0.0f), 1.0f);
    EXPECT_NEAR(SinFloat(float(kPi / 6)), 0.5f, 1e-7f);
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
