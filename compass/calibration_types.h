// The records the compass calibration works on: vectors, calibration samples, attitudes
// and the magnetometer calibration model. Plain values; no unit conversion happens
// anywhere in the calibration (samples are the compass's raw readings as doubles).
#pragma once

#include <cmath>

namespace tessaro {

struct Vector3 {
    double x = 0, y = 0, z = 0;

    void Set(double a, double b, double c) { x = a, y = b, z = c; }
    void Zero() { x = y = z = 0; }
    double Length() const { return std::sqrt(x * x + y * y + z * z); }
    Vector3 Plus(const Vector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vector3 Minus(const Vector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    void Add(const Vector3& o) { x += o.x, y += o.y, z += o.z; }
    Vector3 Scaled(double k) const { return {x * k, y * k, z * k}; }
    Vector3 Divided(double k) const { return {x / k, y / k, z / k}; }
    // Component by component.
    Vector3 Times(const Vector3& o) const { return {x * o.x, y * o.y, z * o.z}; }
    Vector3 DividedBy(const Vector3& o) const { return {x / o.x, y / o.y, z / o.z}; }
    // M v and M^T v for a 3 x 3 matrix row by row.
    Vector3 MultiplyMatrix(const double m[9]) const {
        return {m[0] * x + m[1] * y + m[2] * z, m[3] * x + m[4] * y + m[5] * z, m[6] * x + m[7] * y + m[8] * z};
    }
    Vector3 MultiplyTransposed(const double m[9]) const {
        return {m[0] * x + m[3] * y + m[6] * z, m[1] * x + m[4] * y + m[7] * z, m[2] * x + m[5] * y + m[8] * z};
    }
};
static_assert(sizeof(Vector3) == 24);

// Accelerometer x, y, z, then magnetometer x, y, z.
struct CalibrationSample {
    Vector3 accel;
    Vector3 mag;
};
static_assert(sizeof(CalibrationSample) == 48);

// Degrees. The heading lies in (0, 360]; the tilt carries the sign of pitch + roll.
struct Attitude {
    double heading = 0, pitch = 0, roll = 0, tilt = 0;
};
static_assert(sizeof(Attitude) == 32);

// Hard-iron offsets (added to a raw vector), scales along the axes of R, the axis matrix
// R (row k is the direction of axis k in raw coordinates) and the soft-iron matrix M,
// all matrices row by row. M = R^T diag(scales) R unless it was read from a record.
struct MagCalibration {
    double offset[3] = {0, 0, 0};
    double scale[3] = {1, 1, 1};
    double axes[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    double softIron[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

    // Offsets 0, scales 1, both matrices the identity.
    void SetIdentity() { *this = MagCalibration(); }
};
static_assert(sizeof(MagCalibration) == 192);

}  // namespace tessaro
