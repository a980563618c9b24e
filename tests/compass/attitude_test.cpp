/*
 * Checks how accelerometer and magnetometer vectors become heading, pitch, roll and tilt, and how
 * a magnetometer calibration is applied and undone. The worked cases use an identity alignment and
 * compare degrees; a second test takes a turned alignment and flips just the orientation flag. The
 * calibration test sends one reading through ApplyCalibration and back through RemoveCalibration,
 * then compares the result with the soft-iron matrix, which ComputeSoftIronMatrix derives from the
 * calibration set before it.
 */
#include "compass/attitude.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tessaro {
namespace {

const double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

TEST(ComputeAttitude, WorkedExamples) {
    struct Case {
        const char* legend;
        Vector3 accel, mag;
        int32_t orientation;
        double heading, pitch, roll, tilt;
    };
    // North is 360, not 0, because headings lie above 0 and go up to 360. Tilt combines pitch and
    // roll: sqrt(180^2 + 180^2) = 254.558. The pitched case is atan(0.1 / 1) = 5.711 degrees with
    // a minus sign, and 0x100 has a zero low byte, so it acts like orientation 0.
    const Case cases[] = {
        {"level, north", {0, 0, 1}, {1, 0, 0.5}, 0, 360, 0, 0, 0},
        {"level, west", {0, 0, 1}, {0, 1, 0.5}, 0, 270, 0, 0, 0},
        {"level, south", {0, 0, 1}, {-1, 0, 0.5}, 0, 180, 0, 0, 0},
        {"other way up, north", {0, 0, -1}, {1, 0, 0.5}, 1, 360, 0, 0, 0},
        {"other way up, east", {0, 0, -1}, {0, 1, 0.5}, 1, 90, 0, 0, 0},
        {"flag picks which way up is level", {0, 0, 1}, {1, 0, 0.5}, 1, 360, 180, 180, 254.558},
        {"pitched", {0.1, 0, 1}, {1, 0, 0.5}, 0, 360, -5.711, 0, -5.711},
        {"only the low byte of the orientation counts", {0, 0, 1}, {0, 1, 0.5}, 0x100, 270, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const Attitude a = ComputeAttitude(c.accel, c.mag, kIdentity, c.orientation);
        EXPECT_NEAR(a.heading, c.heading, 1e-3) << c.legend;
        EXPECT_NEAR(std::fabs(a.pitch), std::fabs(c.pitch), 1e-3) << c.legend;
        // 180 and -180 are the same angle, so the sign is compared for the other cases alone.
        if (c.pitch != 180) {
            EXPECT_NEAR(a.pitch, c.pitch, 1e-3) << c.legend;
        }
        EXPECT_NEAR(std::fabs(a.roll), std::fabs(c.roll), 1e-3) << c.legend;
        EXPECT_NEAR(std::fabs(a.tilt), std::fabs(c.tilt), 1e-3) << c.legend;
        EXPECT_GT(a.heading, 0) << c.legend;
        EXPECT_LE(a.heading, 360) << c.legend;
    }
}

TEST(ComputeAttitude, HeadingDoesNotDependOnTheOrientationFlag) {
    const Vector3 accel{0.2, -0.1, 0.97}, mag{0.3, 0.8, 0.4};
    const double align[9] = {0.99, 0.1, 0, -0.1, 0.99, 0, 0, 0, 1};
    EXPECT_DOUBLE_EQ(ComputeAttitude(accel, mag, align, 0).heading, ComputeAttitude(accel, mag, align, 1).heading);
}

TEST(MagCalibration, ApplyAndRemoveAreInverse) {
    MagCalibration cal;
    const Vector3 v{12.5, -40, 300};
    Vector3 w = ApplyCalibration(v, cal);
    EXPECT_DOUBLE_EQ(w.x, v.x);
    EXPECT_DOUBLE_EQ(RemoveCalibration(v, cal).z, v.z);

    const double a = 0.4, b = -0.3;  // an orthonormal axis matrix from two turns
    const double rz[9] = {std::cos(a), std::sin(a), 0, -std::sin(a), std::cos(a), 0, 0, 0, 1};
    const double rx[9] = {1, 0, 0, 0, std::cos(b), std::sin(b), 0, -std::sin(b), std::cos(b)};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double sum = 0;
            for (int k = 0; k < 3; ++k) sum += rx[i * 3 + k] * rz[k * 3 + j];
            cal.axes[i * 3 + j] = sum;
        }
    cal.offset[0] = 30, cal.offset[1] = -45, cal.offset[2] = 7;
    cal.scale[0] = 1.2, cal.scale[1] = 0.8, cal.scale[2] = 1.05;
    w = ApplyCalibration(v, cal);
    const Vector3 back = RemoveCalibration(w, cal);
    EXPECT_NEAR(back.x, v.x, 1e-9);
    EXPECT_NEAR(back.y, v.y, 1e-9);
    EXPECT_NEAR(back.z, v.z, 1e-9);

    // The soft-iron matrix is the same transformation: M (v + o).
    ComputeSoftIronMatrix(cal);
    // The offset is added before the matrix acts: (12.5 + 30, -40 - 45, 300 + 7) = (42.5, -85,
    // 307).
    const double c[3] = {v.x + 30, v.y - 45, v.z + 7};
    const double* m = cal.softIron;
    EXPECT_NEAR(m[0] * c[0] + m[1] * c[1] + m[2] * c[2], w.x, 1e-9);
    EXPECT_NEAR(m[3] * c[0] + m[4] * c[1] + m[5] * c[2], w.y, 1e-9);
    EXPECT_NEAR(m[6] * c[0] + m[7] * c[1] + m[8] * c[2], w.z, 1e-9);

    cal.SetIdentity();
    EXPECT_EQ(cal.scale[1], 1);
    EXPECT_EQ(cal.softIron[4], 1);
    EXPECT_EQ(cal.offset[2], 0);
}

}  // namespace
}  // namespace tessaro
